"""A protected circuit: its checks, its stim circuits, and the rates that judge them."""

from checkpicker.protection._protection import Check, CheckLetter, Estimate, Protection
from checkpicker.protection._sampling import Rates

__all__ = ["Check", "CheckLetter", "Estimate", "Protection", "Rates"]
