#!/usr/bin/python3
# Writes the UCD binary fixtures of the filter's reader tests from the record layout of the format
# (keyword, version, title, step, time, nodes, elements, connections, node data, element data), with
# and without record markers, in both node layouts and all four value layouts, and the node rows the
# reader must produce (element values averaged onto the nodes with numpy, null values left out).
# Run once from this directory: /usr/bin/python3 make_binary_fixtures.py
import os
import struct

import numpy as np

NULL_SPARSE = np.float32(-1.0e8)

# The tetrahedra of a 2 x 2 x 1 grid of cubes (six per cube), as in the text fixtures.
nx, ny, nz = 3, 3, 2
points = np.array([[0.5 * i, 0.75 * j, 1.25 * k] for k in range(nz) for j in range(ny) for i in range(nx)],
                  dtype=np.float32)
def node(i, j, k):
    return i + nx * (j + ny * k)
tets = []
for j in range(ny - 1):
    for i in range(nx - 1):
        c = [node(i + a, j + b, d) for d in (0, 1) for b in (0, 1) for a in (0, 1)]
        for p in ((1, 3), (3, 2), (2, 6), (6, 4), (4, 5), (5, 1)):
            tets.append([c[0], c[p[0]], c[p[1]], c[7]])
tets = np.array(tets)
nn, ne = len(points), len(tets)
node_ids = np.arange(1, nn + 1) * 10          # 10, 20, 30 ...
elem_ids = np.arange(ne) * 2 + 5              # 5, 7, 9 ...
materials = np.arange(ne) % 3

class Writer:
    def __init__(self, markers, order):
        self.markers, self.order, self.out = markers, order, bytearray()
    def rec(self, payload):
        if self.markers:
            self.out += struct.pack(self.order + "i", len(payload))
        self.out += payload
        if self.markers:
            self.out += struct.pack(self.order + "i", len(payload))
    def ints(self, values):
        self.rec(np.asarray(values, dtype=self.order + "i4").tobytes())
    def floats(self, values):
        self.rec(np.asarray(values, dtype=self.order + "f4").tobytes())
    def text(self, s, n):
        self.rec(s.encode().ljust(n, b" ")[:n])

def step_values(s):
    pressure = (points[:, 0] * 3.0 - points[:, 1] + 0.125 * s).astype(np.float32)
    pressure[3] = -999.0                                   # the null value of pressure
    velocity = np.stack([points[:, 2] + s, -2.0 * points[:, 0], np.arange(nn) * 0.5 - s], axis=1).astype(np.float32)
    density = (np.arange(ne) * 1.25 + 10.0 * s).astype(np.float32)
    density[5] = -777.0                                    # the null value of density
    flux = np.stack([np.arange(ne) % 5 - 2.0 + s, np.arange(ne) * -0.75], axis=1).astype(np.float32)
    return [pressure[:, None], velocity], [density[:, None], flux]

NODE_COMPONENTS = [("pressure", "Pa", 1, -999.0), ("velocity", "m/s", 3, None)]
ELEM_COMPONENTS = [("density", "kg/m3", 1, -777.0), ("flux", "W", 2, None)]
# Sparse sections name a subset; element id 9999 is no element's.
node_named = [j for j in range(nn) if j % 5 != 2]
elem_named = [e for e in range(ne) if e % 4 != 3]

def data_section(w, components, arrays, layout, count, ids_of):
    w.ints([len(components)])
    w.ints([layout])
    for (label, unit, veclen, null), _ in zip(components, arrays):
        body = label.encode().ljust(16, b" ") + unit.encode().ljust(16, b" ") + struct.pack(w.order + "i", veclen)
        if layout <= 2:
            body += struct.pack(w.order + "if", 1 if null is not None else 0, null if null is not None else 0.0)
        w.rec(body)
    table = np.hstack(arrays)
    if layout == 1:
        for r in table:
            w.floats(r)
    elif layout == 2:
        for k in range(table.shape[1]):
            w.floats(table[:, k])
    else:
        named = node_named if count == nn else elem_named
        for a in arrays:
            entries = [(ids_of(i), a[i]) for i in named]
            if count == ne:
                entries.append((9999, np.full(a.shape[1], 12345.0)))
            w.ints([len(entries)])
            if layout == 3:
                for i, v in entries:
                    w.rec(struct.pack(w.order + "i", i) + np.asarray(v, dtype=w.order + "f4").tobytes())
            else:
                w.ints([i for i, _ in entries])
                for k in range(a.shape[1]):
                    w.floats([v[k] for _, v in entries])

def ucd_file(markers, order, node_layout, value_layout, s, geometry, elem_types=None, conns=None):
    w = Writer(markers, order)
    w.text("AVS UCD", 7)
    w.floats([1.0])
    w.text("step %d of the tetrahedra" % s, 70)
    w.ints([s])
    w.floats([0.5 * s])
    if geometry:
        w.ints([nn])
        w.ints([node_layout])
        if node_layout == 1:
            for j in range(nn):
                w.rec(struct.pack(order + "i", int(node_ids[j])) + points[j].astype(order + "f4").tobytes())
        else:
            w.ints(node_ids)
            for a in range(3):
                w.floats(points[:, a])
        w.ints([ne])
        w.ints(elem_ids)
        w.ints(materials)
        w.rec(bytes([4] * ne))
        w.ints(node_ids[tets].ravel())
    node_arrays, elem_arrays = step_values(s)
    data_section(w, NODE_COMPONENTS, node_arrays, value_layout, nn, lambda j: j + 1)
    data_section(w, ELEM_COMPONENTS, elem_arrays, value_layout, ne, lambda e: int(elem_ids[e]))
    return bytes(w.out)

def expected_rows(value_layout, s):
    node_arrays, elem_arrays = step_values(s)
    nodes = np.hstack(node_arrays).astype(np.float64)
    elems = np.hstack(elem_arrays).astype(np.float64)
    null_n = [-999.0, 0.0, 0.0, 0.0] if value_layout <= 2 else [NULL_SPARSE] * 4
    null_e = [-777.0, 0.0, 0.0] if value_layout <= 2 else [NULL_SPARSE] * 3
    flag_e = [1, 0, 0] if value_layout <= 2 else [1, 1, 1]
    if value_layout >= 3:
        keep = np.zeros(nn, bool); keep[node_named] = True
        nodes[~keep] = NULL_SPARSE
        keep = np.zeros(ne, bool); keep[elem_named] = True
        elems[~keep] = NULL_SPARSE
    rows = np.zeros((nn, 7))
    rows[:, :4] = nodes
    for k in range(3):
        for j in range(nn):
            vals = [elems[e, k] for e in range(ne) if j in tets[e]]
            if flag_e[k]:
                vals = [v for v in vals if np.float32(v) != np.float32(null_e[k])]
            rows[j, 4 + k] = np.mean(np.array(vals, dtype=np.float64)) if vals else null_e[k]
    return rows

# name: markers, byte order, node layout, value layout, whether step 2 repeats the geometry.
variants = {
    "marked_nodes1_values1": (True, "<", 1, 1, False),
    "bare_nodes4_values2": (False, "<", 4, 2, False),
    "marked_nodes4_values3": (True, "<", 4, 3, True),
    "bare_nodes1_values4": (False, "<", 1, 4, False),
    "big_nodes1_values1": (True, ">", 1, 1, False),
}
for name, (markers, order, node_layout, value_layout, geometry2) in variants.items():
    os.makedirs(name, exist_ok=True)
    for s in (1, 2):
        with open(os.path.join(name, "ucd%05d.bin" % s), "wb") as f:
            f.write(ucd_file(markers, order, node_layout, value_layout, s, s == 1 or geometry2))
        with open(os.path.join(name, "expected%d.txt" % s), "w") as f:
            for r in expected_rows(value_layout, s):
                f.write(" ".join("%.9g" % v for v in r) + "\n")

# Five hexahedra in a row, each with two tetrahedra on its corners, no data: a model of two types.
grid = [(i, j, k) for k in range(2) for j in range(2) for i in range(6)]
def gnode(i, j, k):
    return 1 + i + 6 * (j + 2 * k)
w = Writer(True, "<")
w.text("AVS UCD", 7)
w.floats([1.0])
w.text("hexahedra and tetrahedra", 70)
w.ints([1])
w.floats([0.0])
w.ints([len(grid)])
w.ints([1])
for n, (i, j, k) in enumerate(grid):
    w.rec(struct.pack("<ifff", n + 1, float(i), float(j), float(k)))
types, conns = [], []
for i in range(5):
    c = [gnode(i + a, b, d) for d in (0, 1) for b in (0, 1) for a in (0, 1)]
    types += [7, 4, 4]
    conns += [c[0], c[1], c[3], c[2], c[4], c[5], c[7], c[6]] + [c[0], c[1], c[3], c[7]] + [c[0], c[3], c[2], c[7]]
w.ints([len(types)])
w.ints(range(1, len(types) + 1))
w.ints([1] * len(types))
w.rec(bytes(types))
w.ints(conns)
w.ints([0])
w.ints([0])
os.makedirs("mixed", exist_ok=True)
with open(os.path.join("mixed", "ucd00001.bin"), "wb") as f:
    f.write(bytes(w.out))
