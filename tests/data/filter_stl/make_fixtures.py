#!/usr/bin/python3
# Writes the STL fixtures with two independent writers (VTK's and meshio's), in text and binary form,
# and expected.txt: for every file, the triangles that VTK's own reader (merging off) finds, as the
# bit patterns of their float coordinates. Run with Debian's /usr/bin/python3 (python3-vtk9,
# python3-meshio) from this folder.
import struct
import sys

import meshio
import numpy
import vtk


def surface():
    sphere = vtk.vtkSphereSource()
    sphere.SetCenter(1.25, -2.5, 3.75)
    sphere.SetRadius(0.7)
    sphere.SetThetaResolution(9)
    sphere.SetPhiResolution(7)
    tri = vtk.vtkTriangleFilter()
    tri.SetInputConnection(sphere.GetOutputPort())
    tri.Update()
    return tri.GetOutput()


def write_vtk(poly, name, binary):
    writer = vtk.vtkSTLWriter()
    writer.SetInputData(poly)
    writer.SetFileName(name)
    if binary:
        writer.SetFileTypeToBinary()
    else:
        writer.SetFileTypeToASCII()
    writer.Write()


def write_meshio(poly, name, binary):
    points = numpy.array([poly.GetPoint(i) for i in range(poly.GetNumberOfPoints())])
    cells = []
    ids = vtk.vtkIdList()
    for c in range(poly.GetNumberOfCells()):
        poly.GetCellPoints(c, ids)
        cells.append([ids.GetId(k) for k in range(3)])
    mesh = meshio.Mesh(points, [("triangle", numpy.array(cells))])
    meshio.write(name, mesh, file_format="stl", binary=binary)


def expected(name):
    reader = vtk.vtkSTLReader()
    reader.SetFileName(name)
    reader.MergingOff()
    reader.ScalarTagsOff()
    reader.Update()
    out = reader.GetOutput()
    lines = ["file %s %d" % (name, out.GetNumberOfCells())]
    ids = vtk.vtkIdList()
    for c in range(out.GetNumberOfCells()):
        out.GetCellPoints(c, ids)
        words = []
        for k in range(ids.GetNumberOfIds()):
            for x in out.GetPoint(ids.GetId(k)):
                words.append("%08x" % struct.unpack("<I", struct.pack("<f", x))[0])
        lines.append(" ".join(words))
    return lines


def main():
    poly = surface()
    files = [("vtk_ascii.stl", write_vtk, False), ("vtk_binary.stl", write_vtk, True),
             ("meshio_ascii.stl", write_meshio, False), ("meshio_binary.stl", write_meshio, True)]
    lines = []
    for name, write, binary in files:
        write(poly, name, binary)
        lines += expected(name)
    with open("expected.txt", "w") as out:
        out.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
