#!/usr/bin/python3
"""Writes each numpy grid twice: as an AVS field set (a .fld header with its coordinate and value
files, in the layouts the header can name) and as a VTK legacy file written by VTK's own writers.
Beside each it writes <name>.expected, what VTK's own reader finds in the VTK file: the points
(i fastest), the arrays "k<kind>_s<step>" and the bounds. The filter's reading of the field set is
checked against that.  Run with Debian's /usr/bin/python3 (VTK and numpy); with --check it writes
into a scratch directory and compares with the committed files instead (exit 77 without VTK)."""
import os
import shutil
import sys
import tempfile

try:
    import numpy as np
    import vtk
    from vtk.util import numpy_support
except ImportError:
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = HERE
KINDS, STEPS = 2, 2


def path(name):
    return os.path.join(OUT, name)


def values(rng, n):
    # values[s][k]: one float per node, i fastest.
    return [[rng.uniform(-50, 50, n).astype(np.float32) for _ in range(KINDS)] for _ in range(STEPS)]


def text(array, per_line):
    lines = []
    for at in range(0, len(array), per_line):
        lines.append(" ".join(repr(float(v)) for v in array[at:at + per_line]))
    return "\n".join(lines) + "\n"


def add_arrays(ds, vals, dtype):
    for s in range(STEPS):
        for k in range(KINDS):
            a = numpy_support.numpy_to_vtk(vals[s][k].astype(dtype), deep=1)
            a.SetName("k%d_s%d" % (k, s))
            ds.GetPointData().AddArray(a)


def write_vtk(ds, name, writer):
    w = writer()
    w.SetFileName(path(name + ".vtk"))
    w.SetInputData(ds)
    w.SetFileTypeToBinary()
    w.Write()


def describe(name):
    r = vtk.vtkDataSetReader()
    r.SetFileName(path(name + ".vtk"))
    r.ReadAllScalarsOn()
    r.ReadAllFieldsOn()
    r.Update()
    ds = r.GetOutput()
    with open(path(name + ".expected"), "w") as out:
        out.write("points %d\n" % ds.GetNumberOfPoints())
        for i in range(ds.GetNumberOfPoints()):
            out.write("%r %r %r\n" % ds.GetPoint(i))
        for s in range(STEPS):
            for k in range(KINDS):
                a = ds.GetPointData().GetArray("k%d_s%d" % (k, s))
                out.write("values %d %d %s\n" % (s, k, " ".join(repr(a.GetValue(i)) for i in range(a.GetNumberOfTuples()))))
        out.write("bounds %s\n" % " ".join(repr(b) for b in ds.GetBounds()))


def value_files(prefix, vals, dtype, text_kind):
    """Kind 0: one binary file holding both steps, kept open between them (8 bytes ahead of each).
    Kind `text_kind` (if any): one text file per step with a title line and 3 numbers a line."""
    lines = []
    with open(path(prefix + "_k0.bin"), "wb") as f:
        for s in range(STEPS):
            f.write(b"\0" * 8)
            f.write(vals[s][0].astype(dtype).tobytes())
    for s in range(STEPS):
        lines.append("variable 1 file=%s_k0.bin filetype=binary skip=8 close=0" % prefix)
        for k in range(1, KINDS):
            if k == text_kind:
                name = "%s_k%d_s%d.txt" % (prefix, k, s)
                with open(path(name), "w") as f:
                    f.write("title of step %d\n" % s + text(vals[s][k], 3))
                lines.append("variable %d file=%s filetype=text-ascii skip=1" % (k + 1, name))
            else:
                name = "%s_k%d.bin" % (prefix, k)
                with open(path(name), "ab" if s else "wb") as f:
                    f.write(vals[s][k].astype(dtype).tobytes())
                lines.append("variable %d file=%s filetype=binary skip=%d" % (k + 1, name, s * len(vals[s][k]) * np.dtype(dtype).itemsize))
        lines.append("EOT")
    return "\n".join(lines) + "\n"


def header(name, dims, data, field, extra, body):
    with open(path(name + ".fld"), "w") as f:
        f.write("# AVS field file\nnstep=%d\nndim=%d\n" % (STEPS, len(dims)))
        for a, d in enumerate(dims):
            f.write("dim%d=%d\n" % (a + 1, d))
        f.write("nspace=3\nveclen=%d\ndata=%s\nfield=%s\n%s%s" % (KINDS, data, field, extra, body))


def uniform(rng):
    name, dims = "uniform", (4, 3, 2)
    lo, hi = np.array([-1.0, 0.5, 2.0]), np.array([2.0, 1.5, 3.25])
    vals = values(rng, int(np.prod(dims)))
    img = vtk.vtkStructuredPoints()
    img.SetDimensions(*dims)
    img.SetOrigin(*lo)
    img.SetSpacing(*((hi - lo) / (np.array(dims) - 1)))
    add_arrays(img, vals, np.float32)
    write_vtk(img, name, vtk.vtkStructuredPointsWriter)
    header(name, dims, "float", "uniform", "min_ext=%r %r %r\nmax_ext=%r %r %r\n" % (tuple(lo) + tuple(hi)),
           value_files(name, vals, np.float32, 1))
    describe(name)


def rectilinear(rng):
    name, dims = "rectilinear", (4, 3, 2)
    axes = [np.sort(rng.uniform(-10, 10, d)).astype(np.float32) for d in dims]
    vals = values(rng, int(np.prod(dims)))
    g = vtk.vtkRectilinearGrid()
    g.SetDimensions(*dims)
    g.SetXCoordinates(numpy_support.numpy_to_vtk(axes[0], deep=1))
    g.SetYCoordinates(numpy_support.numpy_to_vtk(axes[1], deep=1))
    g.SetZCoordinates(numpy_support.numpy_to_vtk(axes[2], deep=1))
    add_arrays(g, vals, np.float32)
    write_vtk(g, name, vtk.vtkRectilinearGridWriter)
    # x: binary after 12 bytes; y: text, two lines of head, a number passed over, every second
    # number taken; z: binary, every third float.
    with open(path(name + "_x.bin"), "wb") as f:
        f.write(b"\1" * 12 + axes[0].tobytes())
    with open(path(name + "_y.txt"), "w") as f:
        f.write("y axis\nunits\n-999 " + " ".join("%r 0" % float(v) for v in axes[1]) + "\n")
    with open(path(name + "_z.bin"), "wb") as f:
        f.write(np.array([[v, 7, 7] for v in axes[2]], dtype=np.float32).tobytes())
    coords = ("coord 1 file=%s_x.bin filetype=binary skip=12\n"
              "coord 2 file=%s_y.txt filetype=text-ascii skip=2 offset=1 stride=2\n"
              "coord 3 file=%s_z.bin filetype=binary stride=3\n") % (name, name, name)
    header(name, dims, "float", "rectilinear", coords, value_files(name, vals, np.float32, 1))
    describe(name)


def curved(dims, rng):
    full = tuple(dims) + (1,) * (3 - len(dims))
    i, j, k = np.meshgrid(*[np.arange(d, dtype=np.float64) for d in full], indexing="ij")
    x = i + 0.3 * np.sin(j) + 0.05 * k
    y = j * (1.0 + 0.1 * i) - 0.2 * k
    z = (0.5 * k + 0.1 * i * j - 3.0) if len(dims) == 3 else 0.25 * i * j
    # i fastest: Fortran order of the (i, j, k) arrays.
    pts = np.stack([c.ravel(order="F") for c in (x, y, z)], axis=1).astype(np.float32)
    return pts + rng.uniform(-0.01, 0.01, pts.shape).astype(np.float32)


def structured(name, dims, pts, vals, dtype):
    g = vtk.vtkStructuredGrid()
    g.SetDimensions(*(tuple(dims) + (1,) * (3 - len(dims))))
    p = vtk.vtkPoints()
    p.SetData(numpy_support.numpy_to_vtk(pts.astype(dtype), deep=1))
    g.SetPoints(p)
    add_arrays(g, vals, dtype)
    write_vtk(g, name, vtk.vtkStructuredGridWriter)


def interleaved_field(name, dims, dtype, text_kind, rng):
    # x, y, z of each node after each other: doubles are read coordinate by coordinate with
    # stride 3, floats in one go.
    pts = curved(dims, rng)
    vals = values(rng, len(pts))
    structured(name, dims, pts, vals, dtype)
    with open(path(name + "_xyz.bin"), "wb") as f:
        f.write(pts.astype(dtype).tobytes())
    size = np.dtype(dtype).itemsize
    coords = "".join("coord %d file=%s_xyz.bin filetype=binary skip=%d stride=3\n" % (a + 1, name, size * a) for a in range(3))
    header(name, dims, "double" if dtype == np.float64 else "float", "irregular", coords,
           value_files(name, vals, dtype, text_kind))
    describe(name)


def irregular(rng):
    interleaved_field("irregular", (4, 3, 2), np.float64, 1, rng)


def interleaved(rng):
    interleaved_field("interleaved", (3, 4, 2), np.float32, None, rng)


def flat(rng):
    # A 2-D irregular field whose nodes leave the plane z = 0; per-axis text files.
    name, dims = "flat", (5, 4)
    pts = curved(dims, rng)
    vals = values(rng, len(pts))
    structured(name, dims, pts, vals, np.float32)
    coords = ""
    for a in range(3):
        with open(path("%s_%d.txt" % (name, a)), "w") as f:
            f.write(text(pts[:, a], 4))
        coords += "coord %d file=%s_%d.txt filetype=text-ascii\n" % (a + 1, name, a)
    header(name, dims, "float", "irregular", coords, value_files(name, vals, np.float32, 1))
    describe(name)


def main():
    global OUT
    check = "--check" in sys.argv[1:]
    if check:
        OUT = tempfile.mkdtemp()
    try:
        rng = np.random.default_rng(20261226)
        for make in (uniform, rectilinear, irregular, interleaved, flat):
            make(rng)
        if check:
            written = sorted(os.listdir(OUT))
            committed = sorted(n for n in os.listdir(HERE) if n != os.path.basename(__file__) and n != "__pycache__")
            differ = [n for n in written if not os.path.exists(os.path.join(HERE, n))
                      or open(os.path.join(OUT, n), "rb").read() != open(os.path.join(HERE, n), "rb").read()]
            if written != committed or differ:
                print("differ from the committed fixtures:", differ, sorted(set(written) ^ set(committed)))
                return 1
    finally:
        if check:
            shutil.rmtree(OUT)
    return 0


if __name__ == "__main__":
    sys.exit(main())
