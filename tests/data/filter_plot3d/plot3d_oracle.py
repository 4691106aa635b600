#!/usr/bin/python3
"""PLOT3D test files written from the record layout, and VTK's reading of them.

    plot3d_oracle.py DIR CASE...     writes every case into DIR and reads it back with VTK

A case is a comma-separated list of key=value settings (see Case below). For case NAME the script
writes NAME.xyz, NAME.q (or NAMEq000001.q ... per step), NAME.f likewise, NAME.conf (the PLOT3D
configuration) and NAME.param (the filter parameter file), and, read by VTK's multi-block PLOT3D
reader, NAME.vtk.txt: per step and block the lines

    block STEP B D0 D1 D2
    array NAME COUNT v0 v1 ...

with the points, Density, Momentum, StagnationEnergy and the function arrays. Run it with
/usr/bin/python3, whose VTK is the oracle.
"""
import math
import os
import struct
import sys


class Case:
    def __init__(self, text):
        s = dict(kv.split("=") for kv in text.split(","))
        self.name = s["name"]
        self.binary = s.get("binary", "1") == "1"
        self.double = s.get("double", "1") == "1"
        self.markers = s.get("markers", "1") == "1" and self.binary
        self.big = s.get("big", "0") == "1"
        self.blockcount = s.get("blockcount", "1") == "1"
        self.iblanks = s.get("iblanks", "0") == "1"
        self.solution = s.get("solution", "1") == "1"
        self.nvars = int(s.get("nvars", "2"))
        self.first, self.last = (int(v) for v in s.get("steps", "0-0").split("-"))
        self.dims = [tuple(int(d) for d in b.split("x")) for b in s.get("blocks", "3x4x2/2x3x5").split("/")]
        if not self.blockcount:
            self.dims = self.dims[:1]
        self.kind = "d" if self.double else "f"
        self.endian = ">" if self.big else "<"

    def steps(self):
        return list(range(self.first, self.last + 1))

    def step_name(self, prefix, suffix, step):
        if self.first + self.last <= 0:
            return "%s.%s" % (prefix, suffix)
        return "%s%06d.%s" % (prefix, step, suffix)


def points(dims, b):
    out = []
    di, dj, dk = dims
    for k in range(dk):
        for j in range(dj):
            for i in range(di):
                # Values that single precision cannot hold, so a reader's precision shows.
                out.append((1.5 * i + b + 0.1234567891 * math.sin(i + 2 * j),
                            0.75 * j - 0.3333333333 * k + b,
                            2.0 * k - 0.25 * i + 0.0001234567 * j))
    return out


def quantities(dims, b, step):
    n = dims[0] * dims[1] * dims[2]
    q = [[], [], [], [], []]
    for p in range(n):
        q[0].append(1.0 + 0.01 * p + 0.1 * b + step / 7.0)
        q[1].append(0.5 * math.cos(p) - step / 3.0)
        q[2].append(-0.25 * p / 3.0 + b)
        q[3].append(math.sqrt(p + 1.0) / 9.0)
        q[4].append(2.5 + p / 11.0 + step)
    return q


def functions(dims, b, step, nvars):
    n = dims[0] * dims[1] * dims[2]
    return [[(v + 1) * 0.1 * p - b / 3.0 + step * 0.01 for p in range(n)] for v in range(nvars)]


class Writer:
    """Numbers into one file, in records (binary) or words (text)."""

    def __init__(self, case, path):
        self.case = case
        self.f = open(path, "wb" if case.binary else "w")

    def record(self, ints=(), reals=()):
        c = self.case
        if c.binary:
            data = struct.pack(c.endian + "%di" % len(ints), *ints) + struct.pack(c.endian + "%d%s" % (len(reals), c.kind), *reals)
            if c.markers:
                data = struct.pack(c.endian + "i", len(data)) + data + struct.pack(c.endian + "i", len(data))
            self.f.write(data)
        else:
            words = [str(v) for v in ints] + [repr(v) if c.double else "%.9g" % v for v in reals]
            for at in range(0, len(words), 6):
                self.f.write(" ".join(words[at:at + 6]) + "\n")

    def close(self):
        self.f.close()


def write_case(directory, c):
    base = os.path.join(directory, c.name)
    g = Writer(c, base + ".xyz")
    if c.blockcount:
        g.record(ints=[len(c.dims)])
    g.record(ints=[d for dims in c.dims for d in dims])
    for b, dims in enumerate(c.dims):
        pts = points(dims, b)
        n = len(pts)
        reals = [p[0] for p in pts] + [p[1] for p in pts] + [p[2] for p in pts]
        if c.iblanks:
            # Ints after reals in one record: written by hand so the record stays one.
            blanks = [1 if p % 3 else 0 for p in range(n)]
            if c.binary:
                data = struct.pack(c.endian + "%d%s" % (len(reals), c.kind), *reals) + struct.pack(c.endian + "%di" % n, *blanks)
                if c.markers:
                    data = struct.pack(c.endian + "i", len(data)) + data + struct.pack(c.endian + "i", len(data))
                g.f.write(data)
            else:
                g.record(reals=reals)
                g.record(ints=blanks)
        else:
            g.record(reals=reals)
    g.close()

    for step in c.steps():
        if c.solution:
            q = Writer(c, os.path.join(directory, c.step_name(c.name + "q", "q", step)))
            if c.blockcount:
                q.record(ints=[len(c.dims)])
            q.record(ints=[d for dims in c.dims for d in dims])
            for b, dims in enumerate(c.dims):
                q.record(reals=[0.5 + b, 1.25, 1000.0 + step, 0.125 * step])
                q.record(reals=[v for arr in quantities(dims, b, step) for v in arr])
            q.close()
        if c.nvars > 0:
            f = Writer(c, os.path.join(directory, c.step_name(c.name + "f", "f", step)))
            if c.blockcount:
                f.record(ints=[len(c.dims)])
            f.record(ints=[v for dims in c.dims for v in list(dims) + [c.nvars]])
            for b, dims in enumerate(c.dims):
                f.record(reals=[v for arr in functions(dims, b, step, c.nvars) for v in arr])
            f.close()

    mode = "Binary" if c.binary else "Ascii"
    lines = []
    sections = [("coordinate", c.name, "xyz")]
    if c.solution:
        sections.append(("solution", c.name + "q", "q"))
    if c.nvars > 0:
        sections.append(("function", c.name + "f", "f"))
    for section, prefix, suffix in sections:
        lines += ["%s_file_prefix=%s" % (section, prefix), "%s_file_suffix=%s" % (section, suffix),
                  "%s_read_mode=%s" % (section, mode),
                  "%s_mode_precision=%s" % (section, "Double" if c.double else "Float"),
                  "%s_mode_endian=%s" % (section, "Big" if c.big else "Little"),
                  "%s_mode_usebytecount=%d" % (section, 1 if c.markers else 0),
                  "%s_mode_useblockcount=%d" % (section, 1 if c.blockcount else 0)]
    lines.append("coordinate_mode_iblanks=%d" % (1 if c.iblanks else 0))
    with open(base + ".conf", "w") as out:
        out.write("# written by plot3d_oracle.py\n" + "\n".join(lines) + "\n")
    with open(base + ".param", "w") as out:
        out.write("in_dir=%s\nplot3d_config_file=%s.conf\nstart_step=%d\nend_step=%d\nout_dir=%s\n"
                  % (directory, c.name, c.first, c.last, directory))


def vtk_read(directory, c, out):
    import vtk
    from vtk.util.numpy_support import vtk_to_numpy
    for step in c.steps():
        r = vtk.vtkMultiBlockPLOT3DReader()
        r.SetAutoDetectFormat(0)
        r.SetXYZFileName(os.path.join(directory, c.name + ".xyz"))
        if c.solution:
            r.SetQFileName(os.path.join(directory, c.step_name(c.name + "q", "q", step)))
        if c.nvars > 0:
            r.SetFunctionFileName(os.path.join(directory, c.step_name(c.name + "f", "f", step)))
        r.SetBinaryFile(1 if c.binary else 0)
        r.SetMultiGrid(1 if c.blockcount else 0)
        r.SetHasByteCount(1 if c.markers else 0)
        r.SetIBlanking(1 if c.iblanks else 0)
        r.SetTwoDimensionalGeometry(0)
        r.SetDoublePrecision(1 if c.double else 0)
        if c.big:
            r.SetByteOrderToBigEndian()
        else:
            r.SetByteOrderToLittleEndian()
        r.Update()
        blocks = r.GetOutput().GetBlock(0) if r.GetOutput().GetNumberOfBlocks() == 1 and \
            r.GetOutput().GetBlock(0).IsA("vtkMultiBlockDataSet") else r.GetOutput()
        for b in range(blocks.GetNumberOfBlocks()):
            grid = blocks.GetBlock(b)
            out.write("block %d %d %d %d %d\n" % ((step, b) + tuple(grid.GetDimensions())))
            arrays = [("Points", grid.GetPoints().GetData())]
            pd = grid.GetPointData()
            for k in range(pd.GetNumberOfArrays()):
                name = pd.GetArrayName(k)
                if name in ("Density", "Momentum", "StagnationEnergy") or name.startswith("Function"):
                    arrays.append((name, pd.GetArray(k)))
            for name, data in arrays:
                values = vtk_to_numpy(data).reshape(-1)
                out.write("array %s %d %s\n" % (name, len(values), " ".join(repr(float(v)) for v in values)))


def main():
    directory = sys.argv[1]
    for text in sys.argv[2:]:
        c = Case(text)
        write_case(directory, c)
        with open(os.path.join(directory, c.name + ".vtk.txt"), "w") as out:
            vtk_read(directory, c, out)


if __name__ == "__main__":
    main()
