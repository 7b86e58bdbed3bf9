"""The engine's codes of Pauli letters: 0 is the identity (written `_` or `I`), then X, Y and Z."""

#: The letter of each code, as stim writes a Pauli string.
LETTERS = "_XYZ"

#: The code of each letter, the identity under both of its names.
CODES = {"_": 0, "I": 0, "X": 1, "Y": 2, "Z": 3}
