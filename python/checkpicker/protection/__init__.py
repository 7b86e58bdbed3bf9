"""A protected circuit: its checks, its stim and Qiskit circuits, and the rates that judge them."""

from checkpicker.protection._aer import Judged
from checkpicker.protection._postselect import PostSelected
from checkpicker.protection._protection import AerEstimate, Check, CheckLetter, Estimate, Protection
from checkpicker.protection._sampling import Rates

__all__ = ["AerEstimate", "Check", "CheckLetter", "Estimate", "Judged", "PostSelected", "Protection", "Rates"]
