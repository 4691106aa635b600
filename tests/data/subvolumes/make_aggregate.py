#!/usr/bin/python3
# Writes the aggregate and step-aggregate fixtures of the subvolume reader tests with Python's own
# packing, independently of the tests' C++ writer. Run once from this directory:
#   /usr/bin/python3 make_aggregate.py
# Three prism subvolumes, three components, steps 1 and 2. Numbers follow the tests' formulas:
# connection i of subvolume j is (7 i + j) mod N_j, coordinate i is 1000 j + i, value i of step t is
# 10000 t + 100 j + i.
import struct

ELEMENT_TYPE = 6  # prism, 6 nodes per cell
NODES_PER_CELL = 6
COMPONENTS = 3
START, END = 1, 2
NODES = [6, 9, 7]
CELLS = [1, 2, 3]
S = len(NODES)


def gvi(file_type, data_files):
    out = struct.pack("<9i", sum(NODES), sum(CELLS), ELEMENT_TYPE, file_type, data_files, COMPONENTS, START, END, S)
    out += struct.pack("<6f", 0, 0, 0, 1, 1, 1)
    out += struct.pack("<%di" % S, *NODES) + struct.pack("<%di" % S, *CELLS)
    for j in range(S):
        out += struct.pack("<6f", j, 0, 0, j + 1, 1, 1)
    for t in range(START, END + 1):
        for k in range(COMPONENTS):
            out += struct.pack("<2f", -t, t + k)
    return out


def connections(j):
    n = NODES_PER_CELL * CELLS[j]
    return struct.pack("<%dI" % n, *[(7 * i + j) % NODES[j] for i in range(n)])


def coords(j):
    n = 3 * NODES[j]
    return struct.pack("<%df" % n, *[1000.0 * j + i for i in range(n)])


def values(t, j):
    n = COMPONENTS * NODES[j]
    return struct.pack("<%df" % n, *[10000.0 * t + 100.0 * j + i for i in range(n)])


def put(name, data):
    with open(name, "wb") as f:
        f.write(data)


# Aggregate layout: file 1 holds subvolume 0, file 2 holds subvolumes 1 and 2.
put("aggregate.gvi", gvi(1, 2))
for number, (first, last) in enumerate([(0, 0), (1, 2)], start=1):
    data = struct.pack("<2i", first, last)
    for j in range(first, last + 1):
        data += connections(j) + coords(j)
    for t in range(START, END + 1):
        for j in range(first, last + 1):
            data += values(t, j)
    put("aggregate_%07d_%07d.dat" % (number, 2), data)

# Step-aggregate layout.
put("stepaggregate.gvi", gvi(2, 1))
put("stepaggregate_connect.dat", b"".join(connections(j) for j in range(S)))
put("stepaggregate_coord.dat", b"".join(coords(j) for j in range(S)))
for t in range(START, END + 1):
    put("stepaggregate_%05d_value.dat" % t, b"".join(values(t, j) for j in range(S)))
