"""Seeds derived from one: every random choice of the package takes one, and one seed fixes them all."""

from __future__ import annotations

_MASK = (1 << 64) - 1


def check_seed(seed: object) -> None:
    """Raises ValueError unless `seed` is None or a whole number in [0, 2^64)."""
    if seed is not None and not (isinstance(seed, int) and not isinstance(seed, bool) and 0 <= seed < 2**64):
        raise ValueError(f"seed must be None or a whole number in [0, 2^64), got {seed!r}")


def derived_seeds(seed: int | None, count: int) -> list[int | None]:
    """`count` independent 64-bit seeds from one; None (fresh randomness) stays None."""
    if seed is None:
        return [None] * count
    # The seed is mixed before it is counted from, so that the seeds of nearby seeds (s and s + 1)
    # share none of their draws rather than the same ones shifted by one.
    base = _splitmix64(seed)
    return [_splitmix64((base + index + 1) & _MASK) for index in range(count)]


def _splitmix64(value: int) -> int:
    """One step of splitmix64: nearby inputs give unrelated outputs."""
    z = (value * 0x9E3779B97F4A7C15) & _MASK
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & _MASK
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & _MASK
    return z ^ (z >> 31)
