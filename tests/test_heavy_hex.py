"""The 127-qubit heavy-hex coupling map of IBM Eagle that device benchmarks run on."""

import rustworkx
from heavy_hex import heavy_hex_127
from qiskit.providers.fake_provider import GenericBackendV2

from checkpicker import Device

# The edges through the bridge qubits, as IBM's Eagle devices list them (14 between 0 and 18, ...).
EAGLE_BRIDGE_EDGES = {
    (0, 14), (14, 18), (4, 15), (15, 22), (8, 16), (16, 26), (12, 17), (17, 30),
    (20, 33), (33, 39), (24, 34), (34, 43), (28, 35), (35, 47), (32, 36), (36, 51),
    (37, 52), (52, 56), (41, 53), (53, 60), (45, 54), (54, 64), (49, 55), (55, 68),
    (58, 71), (71, 77), (62, 72), (72, 81), (66, 73), (73, 85), (70, 74), (74, 89),
    (75, 90), (90, 94), (79, 91), (91, 98), (83, 92), (92, 102), (87, 93), (93, 106),
    (96, 109), (109, 114), (100, 110), (110, 118), (104, 111), (111, 122), (108, 112), (112, 126),
}


def graph(edges):
    result = rustworkx.PyGraph()
    result.add_nodes_from(range(1 + max(max(edge) for edge in edges)))
    result.add_edges_from_no_data([tuple(edge) for edge in edges])
    return result


def test_heavy_hex_127_has_eagles_size_degree_and_connection():
    edges = heavy_hex_127()
    pairs = {frozenset(edge) for edge in edges}
    assert len(edges) == len(pairs) == 144
    assert all(len(pair) == 2 for pair in pairs)
    eagle = graph(edges)
    assert eagle.num_nodes() == 127 and set().union(*pairs) == set(range(127))
    assert max(eagle.degree(qubit) for qubit in range(127)) == 3
    assert rustworkx.is_connected(eagle)


def test_heavy_hex_127_is_seven_rows_joined_by_four_bridges_each():
    edges = heavy_hex_127()
    chain_edges = {tuple(sorted(edge)) for edge in edges} & {(a, a + 1) for a in range(126)}
    assert {tuple(sorted(edge)) for edge in edges} - chain_edges == EAGLE_BRIDGE_EDGES
    # A bridge qubit has no neighbour in a chain.
    in_chains = {qubit for edge in chain_edges for qubit in edge}
    bridges = {qubit for edge in EAGLE_BRIDGE_EDGES for qubit in edge} - in_chains
    assert len(bridges) == 24
    rows_graph = graph(edges)
    rows_graph.remove_nodes_from(sorted(bridges))
    rows = sorted((sorted(row) for row in rustworkx.connected_components(rows_graph)), key=min)
    assert [len(row) for row in rows] == [14, 15, 15, 15, 15, 15, 14]
    assert all(row == list(range(row[0], row[-1] + 1)) for row in rows), "a row is a chain of consecutive qubits"
    row_of = {qubit: index for index, row in enumerate(rows) for qubit in row}
    joined = sorted(tuple(sorted(row_of[q] for q in graph(edges).neighbors(bridge))) for bridge in bridges)
    assert joined == [(row, row + 1) for row in range(6) for _ in range(4)]


def test_a_seeded_generic_backend_on_it_is_a_calibrated_device():
    device = Device.from_target(GenericBackendV2(num_qubits=127, coupling_map=heavy_hex_127(), seed=3))
    assert device.num_qubits == 127
    assert {frozenset(pair) for pair in device.coupling_map} == {frozenset(edge) for edge in heavy_hex_127()}
    assert device.noise().gate_wise
