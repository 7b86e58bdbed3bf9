"""IBM Eagle's 127-qubit heavy-hex coupling map, for tests and benchmarks of devices.

Seven rows of 14, 15, 15, 15, 15, 15 and 14 qubits (a 7 x 15 grid whose first row lacks its last
column and whose last row lacks its first), joined by four bridge qubits between consecutive rows:
at columns 0, 4, 8 and 12 below rows 0, 2 and 4, at columns 2, 6, 10 and 14 below rows 1, 3 and 5.
Qubits are numbered as on the devices: a row left to right, then the bridges below it.
`GenericBackendV2(num_qubits=127, coupling_map=heavy_hex_127(), seed=...)` is then a calibrated
Eagle-sized device.
"""

ROWS = 7
COLUMNS = 15


def heavy_hex_127():
    """The 144 undirected edges, each as [a, b] with a < b."""
    edges = []
    numbered = 0
    bridges = {}  # column -> bridge qubit below the previous row
    for row in range(ROWS):
        columns = [c for c in range(COLUMNS) if not (row == 0 and c == COLUMNS - 1 or row == ROWS - 1 and c == 0)]
        qubit_at = {column: numbered + offset for offset, column in enumerate(columns)}
        numbered += len(columns)
        edges += [[qubit_at[c], qubit_at[c] + 1] for c in columns[:-1]]
        edges += [[bridge, qubit_at[column]] for column, bridge in bridges.items()]
        if row < ROWS - 1:
            bridge_columns = range(0, COLUMNS, 4) if row % 2 == 0 else range(2, COLUMNS, 4)
            bridges = {column: numbered + offset for offset, column in enumerate(bridge_columns)}
            numbered += len(bridges)
            edges += [[qubit_at[column], bridge] for column, bridge in bridges.items()]
    return edges
