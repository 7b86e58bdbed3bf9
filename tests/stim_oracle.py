"""stim as the oracle of the evaluation loop.

Our circuits become stim circuits; noise is written as independent Pauli errors on wires, each acting
with probability p = (1 - exp(-2 r)) / 2 for its rate r; checks become detectors and logical
observables become stim observables. Gamma is then read off stim's detector error model: stim merges
errors with equal symptoms by p = p1 (1 - p2) + p2 (1 - p1), which keeps the product of (1 - 2p),
so the product of 1 / (1 - 2p) over the undetected errors that flip an observable equals
exp(2 * the sum of their rates).

A wire is (g, k), the wire after gate g at operand position k (the gate's only qubit for a one-qubit
gate), or (-1, q), the input wire of qubit q. An error on it acts right after gate g (at the start).
"""

import math

import stim

STIM_NAMES = {"CNOT": "CX", "CZ": "CZ", "H": "H", "S": "S", "Sd": "S_DAG", "SqrtX": "SQRT_X", "SqrtXd": "SQRT_X_DAG"}
TWO_QUBIT = ("CNOT", "CZ")
LETTERS = "_XYZ"


def random_circuit(rng, nqubits, ngates):
    """A circuit in list form over the seven gate kinds; two-qubit gates on distinct qubits."""
    names = list(STIM_NAMES) if nqubits > 1 else [n for n in STIM_NAMES if n not in TWO_QUBIT]
    circuit = []
    for _ in range(ngates):
        name = rng.choice(names)
        circuit.append((name, rng.sample(range(nqubits), 2 if name in TWO_QUBIT else 1)))
    return circuit


def inverse(circuit):
    """The circuit of U† in list form."""
    swapped = {"S": "Sd", "Sd": "S", "SqrtX": "SqrtXd", "SqrtXd": "SqrtX"}
    return [(swapped.get(name, name), list(qubits)) for name, qubits in reversed(circuit)]


def to_stim(circuit):
    result = stim.Circuit()
    for name, qubits in circuit:
        result.append(STIM_NAMES[name], qubits)
    return result


def wire_qubit(circuit, wire):
    """The qubit of a wire: a two-qubit gate's second operand for any position but 0."""
    gate, position = wire
    if gate == -1:
        return position
    name, qubits = circuit[gate]
    return qubits[1] if name in TWO_QUBIT and position != 0 else qubits[0]


def last_wire(circuit, qubit):
    """The wire after the last gate of any kind on the qubit, or its input wire."""
    for g in reversed(range(len(circuit))):
        name, qubits = circuit[g]
        if qubit in qubits:
            return (g, qubits.index(qubit) if name in TWO_QUBIT else 0)
    return (-1, qubit)


def probability(rate):
    return -math.expm1(-2 * rate) / 2


def uniform_depolarizing_errors(circuit, proba):
    """The 15 two-qubit Paulis after every CNOT and CZ, each alone at rate -ln(1 - proba / 3) / 4."""
    rate = -0.25 * math.log(1 - proba / 3)
    errors = []
    for g, (name, _) in enumerate(circuit):
        if name in TWO_QUBIT:
            for a in range(4):
                for b in range(4):
                    pauli = {wire: letter for wire, letter in (((g, 0), a), ((g, 1), b)) if letter}
                    if pauli:
                        errors.append((pauli, rate))
    return errors


def readout_errors(circuit, nqubits, error_rate):
    """X on the last wire of every qubit, at rate -ln(1 - 2 error_rate) / 2."""
    rate = -0.5 * math.log(1 - 2 * error_rate)
    return [({last_wire(circuit, q): 1}, rate) for q in range(nqubits)]


def check_observable(nqubits, ancilla, vzs):
    """Z on the ancilla and on each virtual Z (a qubit listed twice, or the ancilla itself, counts once)."""
    observable = stim.PauliString(nqubits)
    for qubit in {ancilla, *vzs}:
        observable[qubit] = "Z"
    return observable


def noisy_circuit(circuit, nqubits, errors, checks, measured=(), stabilizers=()):
    """The circuit with its errors, one detector per check and one observable per logical.

    checks: (ancilla, virtual Zs) pairs, each a detector on the combined final Z outcomes.
    measured: qubits whose final Z outcome is a logical observable.
    stabilizers: stim.PauliString operators of the input state; each one carried to the output and
    measured there (MPP) is a logical observable. stim lets an error on an input wire flip these,
    while stabilizer-derived logicals ignore such errors by definition: leave them out here.
    """
    located = {}
    for pauli, rate in errors:
        gates = {gate for gate, _ in pauli}
        assert len(gates) == 1, "an error acts at one point in time"
        located.setdefault(gates.pop(), []).append((pauli, rate))
    result = stim.Circuit()

    def add_errors(gate):
        for pauli, rate in located.get(gate, []):
            targets = [stim.target_x, stim.target_y, stim.target_z]
            result.append("E", [targets[letter - 1](wire_qubit(circuit, wire)) for wire, letter in pauli.items()],
                          probability(rate))

    add_errors(-1)
    for g, (name, qubits) in enumerate(circuit):
        result.append(STIM_NAMES[name], qubits)
        add_errors(g)
    unitary = to_stim(circuit)
    observables = 0
    for stabilizer in stabilizers:
        result.append("MPP", stim.target_combined_paulis(stabilizer.after(unitary)))
        result.append("OBSERVABLE_INCLUDE", [stim.target_rec(-1)], observables)
        observables += 1
    read = sorted({q for ancilla, vzs in checks for q in (ancilla, *vzs)} | set(measured))
    result.append("M", read)

    def record(qubit):
        return stim.target_rec(read.index(qubit) - len(read))

    for ancilla, vzs in checks:
        result.append("DETECTOR", [record(q) for q in {ancilla, *vzs}])
    for qubit in measured:
        result.append("OBSERVABLE_INCLUDE", [record(qubit)], observables)
        observables += 1
    return result


def gamma(circuit):
    """Product of 1 / (1 - 2p) over the errors of the detector error model that no detector sees and
    that flip some observable."""
    result = 1.0
    for instruction in circuit.detector_error_model().flattened():
        if instruction.type != "error":
            continue
        targets = instruction.targets_copy()
        if not any(t.is_relative_detector_id() for t in targets) and any(t.is_logical_observable_id() for t in targets):
            result /= 1 - 2 * instruction.args_copy()[0]
    return result


def post_selected_logical_error_rate(circuit, nshots, seed):
    """(logical error rate among the shots no detector flags, number of those shots, logical error
    rate of all shots)."""
    detectors, observables = circuit.compile_detector_sampler(seed=seed).sample(nshots, separate_observables=True)
    accepted = ~detectors.any(axis=1)
    logical = observables.any(axis=1)
    naccepted = int(accepted.sum())
    return (logical & accepted).sum() / naccepted, naccepted, logical.mean()



def random_outcome_count(circuit):
    """How many outcomes of a stim circuit's `M`s are random, measured one after another by stim's
    tableau simulator: the measured qubits less the dimension of the parities the circuit fixes."""
    simulator = stim.TableauSimulator()
    count = 0
    for instruction in circuit.flattened():
        if instruction.name == "M":
            for target in instruction.targets_copy():
                count += simulator.peek_z(target.value) == 0
                simulator.measure(target.value)
        else:
            simulator.do(instruction)
    return count


def f2_rank(rows):
    """The rank over F2 of sets of bit positions (each row a set of ints)."""
    rank, rows = 0, [sum(1 << bit for bit in set(row)) for row in rows]
    while rows:
        pivot = rows.pop()
        if pivot:
            rank += 1
            low = pivot & -pivot
            rows = [row ^ pivot if row & low else row for row in rows]
    return rank
