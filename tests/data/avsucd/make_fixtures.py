#!/usr/bin/python3
# Writes the AVS UCD fixtures of the reader tests with an independent writer (meshio).
# Run once from this directory: /usr/bin/python3 make_fixtures.py
import meshio
import numpy as np

# Two hexahedra sharing a face; the first data component is a 3-vector, so the reader has to hand on
# its values component-major.
hex_points = np.array(
    [[x, y, z] for z in (0.0, 1.5) for y in (0.0, 1.0) for x in (0.0, 1.0, 2.25)], dtype=np.float64)
hex_cells = [("hexahedron", np.array([[0, 1, 4, 3, 6, 7, 10, 9], [1, 2, 5, 4, 7, 8, 11, 10]]))]
n = len(hex_points)
velocity = np.array([[i + 0.5, -2.0 * i, 100.0 + i] for i in range(n)], dtype=np.float64)
temperature = np.array([10.0 * i - 3.25 for i in range(n)], dtype=np.float64)
meshio.write("meshio_hex.inp",
             meshio.Mesh(hex_points, hex_cells, point_data={"velocity": velocity, "temperature": temperature}),
             file_format="avsucd")

# Three tetrahedra with one scalar.
tet_points = np.array([[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1], [1, 1, 1], [-1, 0.5, 0.25]], dtype=np.float64)
tet_cells = [("tetra", np.array([[0, 1, 2, 3], [1, 2, 3, 4], [0, 2, 3, 5]]))]
pressure = np.array([0.125, 1.0, 2.5, -4.0, 1e3, 7.75], dtype=np.float64)
meshio.write("meshio_tet.inp", meshio.Mesh(tet_points, tet_cells, point_data={"pressure": pressure}),
             file_format="avsucd")
