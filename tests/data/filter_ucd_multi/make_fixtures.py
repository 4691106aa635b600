#!/usr/bin/python3
# Writes the multi-element UCD fixture: two hexahedra sharing a face, two tetrahedra standing on the
# top face of the first, and a triangle surface under both; node ids are not 1 .. n, one node is in no
# element. The steps are single-step UCD files written by meshio, wrapped in a step list (cycle
# "data"). expected.txt holds VTK's per-type extraction of each step (vtkExtractCellsByType), its
# points by their original position, with the element values averaged onto the nodes over the whole
# model (vtkCellDataToPointData) before the split.
# Run once from this directory: /usr/bin/python3 make_fixtures.py
import os
import tempfile

import meshio
import numpy as np
import vtk
from vtk.util import numpy_support

points = np.array([
    [0.0, 0.0, 0.0], [1.0, 0.0, 0.0], [1.0, 1.0, 0.0], [0.0, 1.0, 0.0],
    [0.0, 0.0, 1.0], [1.0, 0.0, 1.0], [1.0, 1.0, 1.0], [0.0, 1.0, 1.0],
    [2.0, 0.0, 0.0], [2.0, 1.0, 0.0], [2.0, 0.0, 1.0], [2.0, 1.0, 1.0],
    [0.5, 0.5, 1.75], [0.25, 1.5, 1.25], [-3.0, -3.0, -3.0]])
hexes = np.array([[0, 1, 2, 3, 4, 5, 6, 7], [1, 8, 9, 2, 5, 10, 11, 6]])
tets = np.array([[4, 5, 6, 12], [4, 6, 7, 12], [7, 6, 13, 12]])
tris = np.array([[0, 2, 1], [0, 3, 2], [1, 2, 9], [1, 9, 8]])
cells = [("triangle", tris), ("tetra", tets), ("hexahedron", hexes)]
ucd_codes = {"triangle": 2, "tetra": 4, "hexahedron": 7}
vtk_types = {"triangle": vtk.VTK_TRIANGLE, "tetra": vtk.VTK_TETRA, "hexahedron": vtk.VTK_HEXAHEDRON}
# File ids of the nodes: neither 1 .. n nor ascending.
node_ids = [40 + 7 * ((4 * i) % len(points)) for i in range(len(points))]
ncells = sum(len(c) for _, c in cells)


def step_data(s):
    temp = points[:, 0] * 2.0 - points[:, 2] + 0.5 * s
    pressure = np.arange(ncells) * 1.5 - 2.0 + 10.0 * s
    return temp, pressure


def ucd_text(s):
    temp, pressure = step_data(s)
    offsets = np.cumsum([0] + [len(c) for _, c in cells])
    mesh = meshio.Mesh(points, cells, point_data={"temp": temp},
                       cell_data={"pressure": [pressure[offsets[i]:offsets[i + 1]] for i in range(len(cells))]})
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "step.inp")
        meshio.write(path, mesh, file_format="avsucd")
        text = open(path).read()
    # Node ids of the file in place of meshio's 1 .. n, on node, cell and node data lines.
    lines = [l for l in text.splitlines() if not l.startswith("#")]
    n, e = int(lines[0].split()[0]), int(lines[0].split()[1])
    out = [lines[0]]
    for l in lines[1:1 + n]:
        w = l.split()
        out.append(" ".join([str(node_ids[int(w[0]) - 1])] + w[1:]))
    for l in lines[1 + n:1 + n + e]:
        w = l.split()
        out.append(" ".join(w[:3] + [str(node_ids[int(v) - 1]) for v in w[3:]]))
    data = lines[1 + n + e:]
    # The node data lines follow the component line and the label line.
    for i in range(2, 2 + n):
        w = data[i].split()
        data[i] = " ".join([str(node_ids[int(w[0]) - 1])] + w[1:])
    counts = lines[0].split()
    return out[0] + "\n", "\n".join(out[1:]) + "\n", "%s %s\n" % (counts[2], counts[3]) + "\n".join(data) + "\n"


def whole_grid(s):
    temp, pressure = step_data(s)
    grid = vtk.vtkUnstructuredGrid()
    pts = vtk.vtkPoints()
    for p in points:
        pts.InsertNextPoint(*p)
    grid.SetPoints(pts)
    for name, block in cells:
        for c in block:
            ids = vtk.vtkIdList()
            for v in c:
                ids.InsertNextId(int(v))
            grid.InsertNextCell(vtk_types[name], ids)
    t = numpy_support.numpy_to_vtk(temp.astype(np.float64), deep=1)
    t.SetName("temp")
    grid.GetPointData().AddArray(t)
    p = numpy_support.numpy_to_vtk(pressure.astype(np.float64), deep=1)
    p.SetName("pressure")
    grid.GetCellData().AddArray(p)
    return grid


def extract(s):
    averaged = vtk.vtkCellDataToPointData()
    averaged.SetInputData(whole_grid(s))
    averaged.PassCellDataOn()
    ids = vtk.vtkIdFilter()
    ids.SetInputConnection(averaged.GetOutputPort())
    ids.PointIdsOn()
    ids.SetPointIdsArrayName("original")
    lines = []
    for name, _ in cells:
        by_type = vtk.vtkExtractCellsByType()
        by_type.SetInputConnection(ids.GetOutputPort())
        by_type.AddCellType(vtk_types[name])
        by_type.Update()
        out = by_type.GetOutput()
        original = out.GetPointData().GetArray("original")
        temp = out.GetPointData().GetArray("temp")
        pressure = out.GetPointData().GetArray("pressure")
        lines.append("type %d %d %d" % (ucd_codes[name], out.GetNumberOfPoints(), out.GetNumberOfCells()))
        for i in range(out.GetNumberOfPoints()):
            x = out.GetPoint(i)
            lines.append("point %d %r %r %r %.9g %.9g" % (original.GetTuple1(i), x[0], x[1], x[2], temp.GetTuple1(i),
                                                          pressure.GetTuple1(i)))
        cell_ids = vtk.vtkIdList()
        for c in range(out.GetNumberOfCells()):
            out.GetCellPoints(c, cell_ids)
            lines.append("cell " + " ".join("%d" % original.GetTuple1(cell_ids.GetId(k))
                                             for k in range(cell_ids.GetNumberOfIds())))
    return lines


steps = (1, 2)
with open("mixed.inp", "w") as f:
    f.write("2\ndata\n")
    for s in steps:
        head, mesh, data = ucd_text(s)
        f.write("step%d\n" % s + (head + mesh if s == 1 else "") + data)
with open("expected.txt", "w") as f:
    for s in steps:
        f.write("step %d\n" % s)
        f.write("\n".join(extract(s)) + "\n")
