"""A protected circuit: its checks, its stim and Qiskit circuits, the rates that judge them, and
expectation values extrapolated in the number of checks."""

from checkpicker.protection._aer import Judged
from checkpicker.protection._extrapolation import Extrapolation
from checkpicker.protection._postselect import PostSelected
from checkpicker.protection._protection import AerEstimate, Check, CheckLetter, Estimate, Protection
from checkpicker.protection._sampling import Rates

__all__ = ["AerEstimate", "Check", "CheckLetter", "Estimate", "Extrapolation", "Judged", "PostSelected", "Protection",
           "Rates"]
