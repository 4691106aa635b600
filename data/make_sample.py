#!/usr/bin/env python3
"""Writes the sample data set: a warm blob drifting through a box meshed with tetrahedra.

The box (0,0,0)-(4,4,2) is cut into 12 x 12 x 4 cubes of six tetrahedra each (3456 cells), divided
into four subvolumes of 6 x 6 x 4 cubes (2 x 2 in x and y), over three time steps. Each subvolume
and step is one split QIVML file whose arrays are raw little-endian files beside it, described by
sample.gvi. sample.param is the server parameter file of a batch run over it.

    make_sample.py [--out DIR]    write the files (default: the folder sample/ beside this script)
    make_sample.py --check DIR    exit 1 unless DIR holds exactly what would be written
"""

import math
import os
import struct
import sys

CUBES = (12, 12, 4)
SIZE = (4.0, 4.0, 2.0)
PARTS = (2, 2)  # subvolumes along x and y
STEPS = (0, 1, 2)
NAME = "sample"
TETRAHEDRA = 4  # element type code of the information file

# The six tetrahedra of a cube along its main diagonal, as corner numbers (bit 0 x, 1 y, 2 z):
# they meet face to face across neighbouring cubes.
KUHN = [(0, 1, 3, 7), (0, 1, 5, 7), (0, 2, 3, 7), (0, 2, 6, 7), (0, 4, 5, 7), (0, 4, 6, 7)]


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def value(p, step):
    """A blob of radius about 1 that moves from x = 1 to x = 3 over the steps, on a weak ramp in z."""
    cx = 1.0 + 1.0 * step
    d2 = (p[0] - cx) ** 2 + (p[1] - 2.0) ** 2 + (p[2] - 1.0) ** 2
    return f32(0.9 * math.exp(-d2) + 0.1 * p[2] / SIZE[2])


def signed_volume(a, b, c, d):
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    w = [d[i] - a[i] for i in range(3)]
    return (u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0])
            + u[2] * (v[0] * w[1] - v[1] * w[0]))


def subvolume(ix, iy):
    """Nodes and cells of one subvolume: its own copy of the nodes on its faces."""
    nx, ny, nz = CUBES[0] // PARTS[0], CUBES[1] // PARTS[1], CUBES[2]
    h = [SIZE[a] / CUBES[a] for a in range(3)]
    x0, y0 = ix * nx, iy * ny
    index = {}
    nodes = []
    for k in range(nz + 1):
        for j in range(ny + 1):
            for i in range(nx + 1):
                index[(i, j, k)] = len(nodes)
                nodes.append((f32((x0 + i) * h[0]), f32((y0 + j) * h[1]), f32(k * h[2])))
    cells = []
    for k in range(nz):
        for j in range(ny):
            for i in range(nx):
                corner = [index[(i + (c & 1), j + ((c >> 1) & 1), k + ((c >> 2) & 1))] for c in range(8)]
                for t in KUHN:
                    cell = [corner[c] for c in t]
                    # Positive orientation, so every cell's volume comes out positive.
                    if signed_volume(*[nodes[n] for n in cell]) < 0:
                        cell[1], cell[2] = cell[2], cell[1]
                    cells.append(cell)
    return nodes, cells


def split_document(base, nnodes, ncells, vmin, vmax):
    return ('<?xml version="1.0" ?>\n'
            "<QIVML>\n"
            '<Object type="UnstructuredVolumeObject">\n'
            '<UnstructuredVolumeObject cell_type="tetrahedra">\n'
            f'<Node nnodes="{nnodes}">\n'
            f'<Value veclen="1" min_value="{vmin:.9g}" max_value="{vmax:.9g}">\n'
            f'<DataArray type="float" format="binary" file="{base}_value.dat"/>\n'
            "</Value>\n"
            "<Coord>\n"
            f'<DataArray type="float" format="binary" file="{base}_coord.dat"/>\n'
            "</Coord>\n"
            "</Node>\n"
            f'<Cell ncells="{ncells}">\n'
            "<Connection>\n"
            f'<DataArray type="uint" format="binary" file="{base}_connect.dat"/>\n'
            "</Connection>\n"
            "</Cell>\n"
            "</UnstructuredVolumeObject>\n"
            "</Object>\n"
            "</QIVML>\n").encode()


def parameter_file():
    r = 256
    # Cold blue through white to hot red; opacity rises with the value.
    colors = []
    for i in range(r):
        t = i / (r - 1)
        red = round(255 * min(1.0, 2 * t))
        blue = round(255 * min(1.0, 2 * (1 - t)))
        green = round(255 * (1 - abs(2 * t - 1)))
        colors += [red, green, blue]
    opacities = [f"{0.02 + 0.98 * (i / (r - 1)) ** 2:.4f}" for i in range(r)]
    lines = [
        "# Batch run over the sample data set; run from the repository's top folder.",
        f"GVI_PATH_SERVER=data/{NAME}/{NAME}.gvi",
        "PARTICLE_LIMIT=200000",
        "RESOLUTION_WIDTH=620",
        "RESOLUTION_HEIGHT=620",
        "# Colour from heat, opacity from glow, both over the value q1.",
        f"TF_RESOLUTION={r}",
        "TF_NUMBER=1",
        "TF_SYNTH_C=heat",
        "TF_SYNTH_O=glow",
        "TF_NAME1_C=heat",
        "TF_NAME1_MIN_C=0",
        "TF_NAME1_MAX_C=1",
        "TF_NAME1_VAR_C=q1",
        "TF_NAME1_TABLE_C=" + ",".join(str(c) for c in colors),
        "TF_NAME1_O=glow",
        "TF_NAME1_MIN_O=0",
        "TF_NAME1_MAX_O=1",
        "TF_NAME1_VAR_O=q1",
        "TF_NAME1_TABLE_O=" + ",".join(opacities),
    ]
    return ("\n".join(lines) + "\n").encode()


def files():
    """Every file of the data set by name."""
    out = {}
    count = PARTS[0] * PARTS[1]
    parts = [subvolume(ix, iy) for iy in range(PARTS[1]) for ix in range(PARTS[0])]
    ranges = []
    for step in STEPS:
        lo, hi = math.inf, -math.inf
        for s, (nodes, cells) in enumerate(parts):
            base = f"{NAME}_{step:05d}_{s + 1:07d}_{count:07d}"
            values = [value(p, step) for p in nodes]
            lo, hi = min(lo, min(values)), max(hi, max(values))
            out[base + "_value.dat"] = struct.pack(f"<{len(values)}f", *values)
            out[base + "_coord.dat"] = struct.pack(f"<{3 * len(nodes)}f", *[c for p in nodes for c in p])
            out[base + "_connect.dat"] = struct.pack(f"<{4 * len(cells)}I", *[n for c in cells for n in c])
            out[base + ".qivml"] = split_document(base, len(nodes), len(cells), min(values), max(values))
        ranges.append((lo, hi))

    gvi = struct.pack("<9i", sum(len(n) for n, _ in parts), sum(len(c) for _, c in parts), TETRAHEDRA, 0, count,
                      1, STEPS[0], STEPS[-1], count)
    gvi += struct.pack("<6f", 0, 0, 0, *SIZE)
    gvi += struct.pack(f"<{count}i", *[len(n) for n, _ in parts])
    gvi += struct.pack(f"<{count}i", *[len(c) for _, c in parts])
    for nodes, _ in parts:
        gvi += struct.pack("<6f", *[min(p[a] for p in nodes) for a in range(3)],
                           *[max(p[a] for p in nodes) for a in range(3)])
    for lo, hi in ranges:
        gvi += struct.pack("<2f", lo, hi)
    out[NAME + ".gvi"] = gvi
    out[NAME + ".param"] = parameter_file()
    return out


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    if len(argv) == 2 and argv[0] == "--check":
        want = files()
        have = sorted(os.listdir(argv[1]))
        if have != sorted(want):
            print("files differ: extra", sorted(set(have) - set(want)), "missing", sorted(set(want) - set(have)))
            return 1
        for name, data in want.items():
            with open(os.path.join(argv[1], name), "rb") as f:
                if f.read() != data:
                    print("differs:", name)
                    return 1
        return 0
    out = argv[1] if len(argv) == 2 and argv[0] == "--out" else os.path.join(here, NAME)
    if argv and not (len(argv) == 2 and argv[0] == "--out"):
        print(__doc__)
        return 2
    os.makedirs(out, exist_ok=True)
    for name, data in sorted(files().items()):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
