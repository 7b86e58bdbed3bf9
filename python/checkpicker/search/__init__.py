"""The search for checks: `protect()`, its strategies, and the supports a check may act on.

A strategy is a callable ``strategy(picker, round_) -> Candidate | None`` (`Strategy`); `plain` is
the engine's own pick and `Rerank` the default. A support is a callable
``support(picker, data_qubits) -> (wires, letters)`` (`SupportStrategy`), `every_wire` the default.
"""

from checkpicker.search._protect import protect
from checkpicker.search._rerank import Effort, Rerank
from checkpicker.search._round import Candidate, Round, Strategy, plain
from checkpicker.search._strategies import STRATEGIES
from checkpicker.search._supports import SupportStrategy, Wire, every_wire
from checkpicker.search._worth import worth

__all__ = ["STRATEGIES", "Candidate", "Effort", "Rerank", "Round", "Strategy", "SupportStrategy", "Wire",
           "every_wire", "plain", "protect", "worth"]
