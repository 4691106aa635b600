#!/usr/bin/python3
"""Writes the VTK legacy fixtures with VTK's own writers, in file versions 4.2 and the default,
and beside each file what VTK's own reader finds in it (<file>.expected), so the filter's reading
is checked against an independent reading of the same bytes.  Run with Debian's /usr/bin/python3."""
import os
import sys
import vtk
from vtk.util import numpy_support  # noqa: F401  (fails early when the bindings are incomplete)

HERE = os.path.dirname(os.path.abspath(__file__))


def data_array(cls, name, ncomp, values):
    a = cls()
    a.SetName(name)
    a.SetNumberOfComponents(ncomp)
    for v in values:
        a.InsertNextValue(v)
    return a


def string_array(name, n):
    s = vtk.vtkStringArray()
    s.SetName(name)
    for i in range(n):
        s.InsertNextValue("label%d" % i)
    return s


def add_arrays(ds, npts, ncells):
    pd = ds.GetPointData()
    pd.SetScalars(data_array(vtk.vtkFloatArray, "temperature", 1, [0.5 * i - 1.0 for i in range(npts)]))
    pd.SetVectors(data_array(vtk.vtkDoubleArray, "velocity", 3,
                             [((i * 7 + c * 3) % 11) * 0.25 - c for i in range(npts) for c in range(3)]))
    pd.AddArray(data_array(vtk.vtkIntArray, "flag", 2, [(i * 5 + c) % 9 for i in range(npts) for c in range(2)]))
    pd.AddArray(string_array("names", npts))
    cd = ds.GetCellData()
    cd.SetScalars(data_array(vtk.vtkFloatArray, "pressure", 1, [10.0 + 1.5 * i for i in range(ncells)]))
    cd.AddArray(data_array(vtk.vtkDoubleArray, "stress", 2, [i * 0.125 - c for i in range(ncells) for c in range(2)]))
    cd.AddArray(string_array("cellnames", ncells))


def points(coords):
    p = vtk.vtkPoints()
    for c in coords:
        p.InsertNextPoint(*c)
    return p


def mixed_grid():
    g = vtk.vtkUnstructuredGrid()
    coords = [(x * 1.0, y * 1.0, z * 1.0) for z in range(3) for y in range(2) for x in range(3)]
    coords += [(0.5, 0.5, 2.5), (3.0, 0.0, 0.0), (3.0, 1.0, 0.0)]
    g.SetPoints(points(coords))
    def P(x, y, z):
        return z * 6 + y * 3 + x
    cells = [
        (vtk.VTK_HEXAHEDRON, [P(0,0,0), P(1,0,0), P(1,1,0), P(0,1,0), P(0,0,1), P(1,0,1), P(1,1,1), P(0,1,1)]),
        (vtk.VTK_VOXEL, [P(1,0,0), P(2,0,0), P(1,1,0), P(2,1,0), P(1,0,1), P(2,0,1), P(1,1,1), P(2,1,1)]),
        (vtk.VTK_TETRA, [P(0,0,1), P(1,0,1), P(0,1,1), P(0,0,2)]),
        (vtk.VTK_TETRA, [P(1,0,1), P(1,1,1), P(0,1,1), P(1,1,2)]),
        (vtk.VTK_WEDGE, [P(1,0,1), P(2,0,1), P(1,1,1), P(1,0,2), P(2,0,2), P(1,1,2)]),
        (vtk.VTK_PYRAMID, [P(0,0,2), P(1,0,2), P(1,1,2), P(0,1,2), 18]),
        (vtk.VTK_TRIANGLE, [P(2,0,0), 19, 20]),
        (vtk.VTK_QUAD, [P(2,0,0), 19, 20, P(2,1,0)]),
        (vtk.VTK_PIXEL, [P(0,0,0), P(1,0,0), P(0,0,1), P(1,0,1)]),
        (vtk.VTK_LINE, [P(2,1,2), 18]),
        (vtk.VTK_VERTEX, [P(2,0,2)]),
        (vtk.VTK_TETRA, [P(2,0,1), P(2,1,1), P(1,1,1), P(2,1,2)]),
    ]
    for t, ids in cells:
        g.InsertNextCell(t, len(ids), ids)
    add_arrays(g, len(coords), len(cells))
    return g, vtk.vtkUnstructuredGridWriter


def tetra_grid():
    g = vtk.vtkUnstructuredGrid()
    coords = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 1), (2, 0, 1)]
    g.SetPoints(points(coords))
    for ids in ([0, 1, 2, 3], [1, 2, 3, 4], [1, 3, 4, 5]):
        g.InsertNextCell(vtk.VTK_TETRA, 4, ids)
    add_arrays(g, len(coords), 3)
    return g, vtk.vtkUnstructuredGridWriter


def poly_data():
    p = vtk.vtkPolyData()
    coords = [(x * 0.5, y * 0.25, (x * y) % 3 * 0.1) for y in range(3) for x in range(4)]
    p.SetPoints(points(coords))
    polys = vtk.vtkCellArray()
    for y in range(2):
        for x in range(3):
            a = y * 4 + x
            if (x + y) % 2:
                polys.InsertNextCell(4, [a, a + 1, a + 5, a + 4])
            else:
                polys.InsertNextCell(3, [a, a + 1, a + 5])
                polys.InsertNextCell(3, [a, a + 5, a + 4])
    p.SetPolys(polys)
    add_arrays(p, len(coords), polys.GetNumberOfCells())
    return p, vtk.vtkPolyDataWriter


def structured_points():
    s = vtk.vtkStructuredPoints()
    s.SetDimensions(3, 4, 5)
    s.SetOrigin(-1.0, 0.5, 2.0)
    s.SetSpacing(0.5, 0.25, 2.0)
    add_arrays(s, 60, 24)
    return s, vtk.vtkStructuredPointsWriter


def structured_grid(dims):
    s = vtk.vtkStructuredGrid()
    s.SetDimensions(*dims)
    coords = [(i + 0.1 * j, j + 0.2 * k * k, k - 0.05 * i) for k in range(dims[2]) for j in range(dims[1])
              for i in range(dims[0])]
    s.SetPoints(points(coords))
    add_arrays(s, s.GetNumberOfPoints(), s.GetNumberOfCells())
    return s, vtk.vtkStructuredGridWriter


def rectilinear_grid():
    r = vtk.vtkRectilinearGrid()
    r.SetDimensions(3, 2, 4)
    r.SetXCoordinates(data_array(vtk.vtkFloatArray, "x", 1, [0.0, 0.5, 2.0]))
    r.SetYCoordinates(data_array(vtk.vtkDoubleArray, "y", 1, [-1.0, 1.0]))
    r.SetZCoordinates(data_array(vtk.vtkFloatArray, "z", 1, [0.0, 0.1, 0.3, 0.7]))
    add_arrays(r, 24, 6)
    return r, vtk.vtkRectilinearGridWriter


KINDS = {"structured_points": 0, "rectilinear_grid": 1, "structured_grid": 2, "flat_grid": 2,
         "poly_data": 3, "mixed_grid": 4, "tetra_grid": 4}


def describe(path, out):
    """What VTK's reader finds: kind, dimensions, points, cells and the data arrays (string arrays
    have no numbers and are left out)."""
    r = vtk.vtkDataSetReader()
    r.SetFileName(path)
    r.ReadAllScalarsOn()
    r.ReadAllVectorsOn()
    r.ReadAllFieldsOn()
    r.Update()
    ds = r.GetOutput()
    w = out.write
    if ds.IsA("vtkStructuredPoints") or ds.IsA("vtkImageData") or ds.IsA("vtkRectilinearGrid") \
            or ds.IsA("vtkStructuredGrid"):
        w("dims %d %d %d\n" % tuple(ds.GetDimensions()))
    w("points %d\n" % ds.GetNumberOfPoints())
    for i in range(ds.GetNumberOfPoints()):
        w("p %r %r %r\n" % tuple(ds.GetPoint(i)))
    w("cells %d\n" % ds.GetNumberOfCells())
    for i in range(ds.GetNumberOfCells()):
        c = ds.GetCell(i)
        ids = [c.GetPointId(k) for k in range(c.GetNumberOfPoints())]
        w("c %d %d %s\n" % (c.GetCellType(), len(ids), " ".join(str(x) for x in ids)))
    for tag, data in (("pointarrays", ds.GetPointData()), ("cellarrays", ds.GetCellData())):
        arrays = [data.GetArray(i) for i in range(data.GetNumberOfArrays())]
        arrays = [a for a in arrays if a is not None]
        w("%s %d\n" % (tag, len(arrays)))
        for a in arrays:
            n, m = a.GetNumberOfTuples(), a.GetNumberOfComponents()
            w("a %s %d %d\n" % (a.GetName(), m, n))
            for c in range(m):
                lo, hi = a.GetRange(c)
                w("r %r %r\n" % (lo, hi))
            for t in range(n):
                w("v %s\n" % " ".join(repr(x) for x in a.GetTuple(t)))


def main():
    makers = {"mixed_grid": mixed_grid, "tetra_grid": tetra_grid, "poly_data": poly_data,
              "structured_points": structured_points, "structured_grid": lambda: structured_grid((3, 3, 2)),
              "flat_grid": lambda: structured_grid((4, 3, 1)), "rectilinear_grid": rectilinear_grid}
    for name, make in makers.items():
        for version, binary in ((42, False), (51, False), (51, True)):
            if binary and name not in ("mixed_grid", "structured_grid"):
                continue
            ds, writer_class = make()
            file_name = "%s_%d%s.vtk" % (name, version, "_bin" if binary else "")
            path = os.path.join(HERE, file_name)
            w = writer_class()
            w.SetFileName(path)
            w.SetInputData(ds)
            if version == 42:
                w.SetFileVersion(42)
            if binary:
                w.SetFileTypeToBinary()
            if not w.Write():
                sys.exit("cannot write " + path)
            with open(path + ".expected", "w") as out:
                out.write("kind %d\n" % KINDS[name])
                describe(path, out)


if __name__ == "__main__":
    main()
