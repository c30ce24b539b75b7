#!/usr/bin/env python3
"""Writes assets/models/bonanza_vtail.obj and .mtl: the replay's low-poly V-tail single.

Metres, nose towards -z, top towards +y, right wing towards +x, origin near the centre of
gravity. About 8 m long and 10 m in span. Run from the repository root; the output is
committed, so the build needs no Python.
"""
import math
import os

verts = []
faces = []  # (material, [1-based vertex indices])


def vert(x, y, z):
    verts.append((x, y, z))
    return len(verts)


def face(material, *idx):
    faces.append((material, list(idx)))


# Fuselage: elliptic sections lofted along z. (z, half width, half height, centre height)
SIDES = 10
sections = [
    (-3.70, 0.36, 0.36, -0.02),
    (-3.30, 0.50, 0.48, -0.02),
    (-2.40, 0.58, 0.58, 0.00),
    (-1.50, 0.62, 0.70, 0.08),
    (-0.40, 0.62, 0.72, 0.10),
    (0.80, 0.52, 0.60, 0.06),
    (2.20, 0.32, 0.40, 0.06),
    (3.60, 0.14, 0.20, 0.10),
    (4.20, 0.06, 0.09, 0.12),
]
rings = []
for z, hw, hh, cy in sections:
    ring = []
    for s in range(SIDES):
        a = 2 * math.pi * s / SIDES
        ring.append(vert(round(hw * math.sin(a), 4), round(cy + hh * math.cos(a), 4), z))
    rings.append(ring)

for i in range(len(rings) - 1):
    z0 = sections[i][0]
    for s in range(SIDES):
        a, b = rings[i][s], rings[i][(s + 1) % SIDES]
        c, d = rings[i + 1][(s + 1) % SIDES], rings[i + 1][s]
        # The cabin glazing: the upper sides between the windscreen and the rear windows.
        upper = s in (0, 1, SIDES - 1, SIDES - 2)
        lower = s in (4, 5, 6)
        if upper and -1.6 < z0 < 0.7:
            material = "glass"
        elif lower and i >= 1:
            material = "trim"
        else:
            material = "body"
        face(material, a, b, c, d)

# Tail cap and spinner.
tail = vert(0.0, 0.12, 4.30)
for s in range(SIDES):
    face("body", rings[-1][s], rings[-1][(s + 1) % SIDES], tail)
spinner_tip = vert(0.0, -0.02, -4.15)
for s in range(SIDES):
    face("spinner", rings[0][(s + 1) % SIDES], rings[0][s], spinner_tip)

# Propeller disc just behind the spinner tip.
PROP_SIDES = 16
hub = vert(0.0, -0.02, -3.78)
rim = [vert(round(1.0 * math.sin(2 * math.pi * s / PROP_SIDES), 4), round(-0.02 + 1.0 * math.cos(2 * math.pi * s / PROP_SIDES), 4), -3.78)
       for s in range(PROP_SIDES)]
for s in range(PROP_SIDES):
    face("prop", hub, rim[s], rim[(s + 1) % PROP_SIDES])


def lofted_surface(root, tip, material, tip_material):
    """A surface between two four-point aerofoil sections (leading edge, top, trailing edge,
    bottom), closed at the tip."""
    r = [vert(*p) for p in root]
    t = [vert(*p) for p in tip]
    for k in range(4):
        face(material, r[k], r[(k + 1) % 4], t[(k + 1) % 4], t[k])
    face(tip_material, t[0], t[1], t[2], t[3])


def aerofoil(x, y, z_le, chord, thickness, slope=0.0):
    """Leading edge, upper surface at 30 % chord, trailing edge, lower surface at 30 %. slope
    tilts the section's thickness direction (for the tail)."""
    up = (math.sin(slope) * thickness / 2, math.cos(slope) * thickness / 2)
    mid = z_le + 0.3 * chord
    return [
        (x, y, z_le),
        (x - up[0], y + up[1], mid),
        (x, y, z_le + chord),
        (x + up[0], y - up[1], mid),
    ]


# Wings: low, tapered, 6 degrees of dihedral.
DIHEDRAL = math.radians(6)
for side in (1, -1):
    root_x, tip_x = 0.55 * side, 5.0 * side
    rise = (abs(tip_x) - abs(root_x)) * math.tan(DIHEDRAL)
    root = aerofoil(root_x, -0.38, -1.55, 2.00, 0.26)
    tip = aerofoil(tip_x, -0.38 + rise, -1.05, 1.20, 0.12)
    if side < 0:
        root, tip = [root[0], root[3], root[2], root[1]], [tip[0], tip[3], tip[2], tip[1]]
    lofted_surface(root, tip, "body", "trim")

# V-tail: two surfaces 33 degrees above the horizontal.
V_ANGLE = math.radians(33)
for side in (1, -1):
    span = 1.85
    root = aerofoil(0.10 * side, 0.16, 2.95, 1.15, 0.10, slope=V_ANGLE * side)
    tip = aerofoil((0.10 + span * math.cos(V_ANGLE)) * side, 0.16 + span * math.sin(V_ANGLE), 3.55, 0.65, 0.05, slope=V_ANGLE * side)
    if side < 0:
        root, tip = [root[0], root[3], root[2], root[1]], [tip[0], tip[3], tip[2], tip[1]]
    lofted_surface(root, tip, "body", "trim")

materials = {
    "body": (0.93, 0.93, 0.90),
    "trim": (0.16, 0.32, 0.66),
    "glass": (0.16, 0.22, 0.30),
    "spinner": (0.80, 0.12, 0.10),
    "prop": (0.18, 0.18, 0.20),
}

root_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "models")
os.makedirs(root_dir, exist_ok=True)
with open(os.path.join(root_dir, "bonanza_vtail.mtl"), "w") as f:
    f.write("# Quillmarsh replay aircraft materials (scripts/make_bonanza_model.py)\n")
    for name, (r, g, b) in materials.items():
        f.write(f"newmtl {name}\nKd {r:.2f} {g:.2f} {b:.2f}\n\n")
with open(os.path.join(root_dir, "bonanza_vtail.obj"), "w") as f:
    f.write("# Quillmarsh replay aircraft: low-poly V-tail single (scripts/make_bonanza_model.py)\n")
    f.write("# metres; nose -z, top +y, right wing +x\n")
    f.write("mtllib bonanza_vtail.mtl\no bonanza_vtail\n")
    for x, y, z in verts:
        f.write(f"v {x:.4f} {y:.4f} {z:.4f}\n")
    current = None
    for material, idx in faces:
        if material != current:
            f.write(f"usemtl {material}\n")
            current = material
        f.write("f " + " ".join(str(i) for i in idx) + "\n")
triangles = sum(len(idx) - 2 for _, idx in faces)
print(f"{len(verts)} vertices, {len(faces)} faces, {triangles} triangles")
