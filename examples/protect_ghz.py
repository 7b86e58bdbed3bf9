"""Protect a small circuit with three checks and print what each one buys.

The circuit prepares a GHZ state on four qubits and scrambles it with a few fixed Cliffords; the
data qubits are measured at the end. Each round picks a support (every wire of every data qubit),
sets the noise and the metric, lets the decoder propose candidates and commits the best one on a
fresh ancilla.
"""

from _internal_r import CheckPicker, NoiseModel, PyMetric

DATA_QUBITS = 4
CHECKS = 3

CIRCUIT = [
    ("H", [0]),
    ("CNOT", [0, 1]),
    ("CNOT", [1, 2]),
    ("CNOT", [2, 3]),
    ("S", [1]),
    ("SqrtX", [2]),
    ("CZ", [0, 3]),
    ("H", [3]),
    ("CNOT", [3, 1]),
    ("Sd", [0]),
]

NOISE = [NoiseModel.uniform_depolarizing(0.01), NoiseModel.readout(0.005)]


def support(picker: CheckPicker) -> list[tuple[int, int]]:
    return [wire for qubit in range(DATA_QUBITS) for wire in picker.get_wires(qubit)]


SHOTS = 200_000


def logical_error_rate(picker: CheckPicker) -> float:
    # The current energy does not insert a check, so the ancilla argument plays no part here.
    picker.set_evaluation_data(NOISE, PyMetric.logical_error_rate(SHOTS), 0)
    return picker.get_current_energy()


def main() -> None:
    picker = CheckPicker(CIRCUIT, DATA_QUBITS + CHECKS, list(range(DATA_QUBITS)), None, None, None)
    picker.set_evaluation_data(NOISE, PyMetric.gamma(), DATA_QUBITS)
    print(f"unprotected: gamma = {picker.get_current_energy():.6f}, "
          f"sampled logical error rate = {logical_error_rate(picker):.5f}")
    for round_ in range(CHECKS):
        ancilla = DATA_QUBITS + round_
        picker.set_support(support(picker), [1, 2, 3], seed=round_)
        picker.set_evaluation_data(NOISE, PyMetric.gamma(), ancilla)
        found = picker.find_good_checks()
        if found is None:
            print(f"check {round_ + 1}: no candidate improved the circuit")
            break
        picker, energy = found
        gadget = [gate for gate in picker.get_circuit() if ancilla in gate[1]]
        print(f"check {round_ + 1} on ancilla {ancilla}: gamma = {energy:.6f}")
        print(f"  virtual Zs: {picker.get_virtual_zs()[-1]}")
        print(f"  gadget: {gadget}")
    print(f"protected: {len(picker.get_circuit())} gates, sampled logical error rate after "
          f"post-selection = {logical_error_rate(picker):.5f}")


if __name__ == "__main__":
    main()
