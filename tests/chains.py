"""A GHZ chain on a device, for the tests that place checks on one."""

from checkpicker import Circuit


def laid_out_chain(backend, length):
    """A GHZ chain along a path of the backend's coupling map (from qubit 0, each step to the lowest
    neighbour not yet taken), on physical qubits, measured."""
    graph = {q: set() for q in range(backend.num_qubits)}
    for a, b in backend.coupling_map.get_edges():
        graph[a].add(b)
        graph[b].add(a)
    path = [0]
    while len(path) < length:
        path.append(min(q for q in graph[path[-1]] if q not in path))
    gates = [("H", [path[0]])] + [("CNOT", [a, b]) for a, b in zip(path, path[1:], strict=False)]
    return Circuit(gates, backend.num_qubits, measured=path)
