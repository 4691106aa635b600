#!/usr/bin/python3
# Writes the text UCD fixtures of the filter's reader tests: each step is a standard single-step UCD
# file written by meshio, wrapped in the step list (cycles 1 to 3), whose data sections begin with
# their two data counts. The node values expected from the
# element data are computed by VTK (cell data averaged onto the points), independently of the reader.
# Run once from this directory: /usr/bin/python3 make_ascii_fixtures.py
import io
import os
import tempfile

import meshio
import numpy as np
import vtk
from vtk.util import numpy_support

# A 2 x 2 x 1 grid of cubes, each cut into six tetrahedra: nodes are shared by up to twelve cells.
nx, ny, nz = 3, 3, 2
points = np.array([[0.5 * i, 0.75 * j, 1.25 * k] for k in range(nz) for j in range(ny) for i in range(nx)])
def node(i, j, k):
    return i + nx * (j + ny * k)
tets = []
for k in range(nz - 1):
    for j in range(ny - 1):
        for i in range(nx - 1):
            c = [node(i + a, j + b, k + d) for d in (0, 1) for b in (0, 1) for a in (0, 1)]
            # The six tetrahedra around the diagonal c0-c7.
            for p in ((1, 3), (3, 2), (2, 6), (6, 4), (4, 5), (5, 1)):
                tets.append([c[0], c[p[0]], c[p[1]], c[7]])
tets = np.array(tets)
nn, ne = len(points), len(tets)

def step_data(s):
    pressure = points[:, 0] * 3.0 - points[:, 1] + 0.125 * s
    velocity = np.stack([points[:, 2] + s, -2.0 * points[:, 0], np.arange(nn) * 0.5 - s], axis=1)
    density = np.arange(ne) * 1.25 + 10.0 * s
    flux = np.stack([np.arange(ne) % 5 - 2.0 + s, np.arange(ne) * -0.75], axis=1)
    return pressure, velocity, density, flux

def ucd_text(s):
    pressure, velocity, density, flux = step_data(s)
    mesh = meshio.Mesh(points, [("tetra", tets)], point_data={"pressure": pressure, "velocity": velocity},
                       cell_data={"density": [density], "flux": [flux]})
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "step.inp")
        meshio.write(path, mesh, file_format="avsucd")
        return open(path).read()

def split(text):
    # A single-step file: its header (node, cell and data counts), the node and cell lines, and the
    # data. In the step list the data of a step begin with a line of their own two data counts.
    lines = [l for l in text.splitlines(True) if not l.startswith("#")]
    counts = lines[0].split()
    n, e = int(counts[0]), int(counts[1])
    return lines[0], "".join(lines[1:1 + n + e]), "%s %s\n" % (counts[2], counts[3]) + "".join(lines[1 + n + e:])

def block(text, geometry=True):
    head, mesh, data = split(text)
    return (head + mesh if geometry else "") + data

def cell_to_point(values):
    grid = vtk.vtkUnstructuredGrid()
    pts = vtk.vtkPoints()
    for p in points:
        pts.InsertNextPoint(*p)
    grid.SetPoints(pts)
    for t in tets:
        ids = vtk.vtkIdList()
        for v in t:
            ids.InsertNextId(int(v))
        grid.InsertNextCell(vtk.VTK_TETRA, ids)
    array = numpy_support.numpy_to_vtk(np.ascontiguousarray(values, dtype=np.float64), deep=1)
    array.SetName("v")
    grid.GetCellData().AddArray(array)
    f = vtk.vtkCellDataToPointData()
    f.SetInputData(grid)
    f.Update()
    return numpy_support.vtk_to_numpy(f.GetOutput().GetPointData().GetArray("v")).reshape(nn, -1)

steps = (1, 2, 3)
texts = {s: ucd_text(s) for s in steps}
with open("cycle1.inp", "w") as f:
    f.write("# three steps, geometry and data in every block\n3\ndata_geom\n")
    for s in steps:
        f.write("step%d\n" % s + block(texts[s]))
with open("cycle2.inp", "w") as f:
    f.write("3\ndata\n")
    for s in steps:
        f.write("step%d comment of step %d\n" % (s, s) + block(texts[s], s == 1))
with open("cycle3.inp", "w") as f:
    f.write("2\ngeom\n")
    for s in steps[:2]:
        f.write("step%d\n" % s + block(texts[s]))

with open("mesh.txt", "w") as f:
    f.write("%d %d\n" % (nn, ne))
    for p in points:
        f.write("%r %r %r\n" % tuple(p))
    for t in tets:
        f.write(" ".join(str(v) for v in t) + "\n")
with open("expected.txt", "w") as f:
    # Per step, one row per node: pressure, velocity, then density and flux averaged onto the node.
    for s in steps:
        pressure, velocity, density, flux = step_data(s)
        rows = np.hstack([pressure[:, None], velocity, cell_to_point(density), cell_to_point(flux)])
        for r in rows:
            f.write(" ".join("%.9g" % v for v in r) + "\n")
