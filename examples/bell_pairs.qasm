// Three Bell pairs linked into a chain, turned by a few Clifford gates and
// measured: a small circuit for checkpicker to protect.
OPENQASM 2.0;
include "qelib1.inc";
qreg q[6];
creg c[6];
// the Bell pairs (0, 1), (2, 3) and (4, 5)
h q[0];
h q[2];
h q[4];
cx q[0],q[1];
cx q[2],q[3];
cx q[4],q[5];
// link them
cz q[1],q[2];
cz q[3],q[4];
// turn some qubits
s q[0];
sdg q[5];
h q[1];
y q[3];
measure q -> c;
