"""Reads one DXF file with an independent DXF reader and prints, as one JSON
array, every model-space entity of the planar kinds with its extrusion and
its defining points taken through its object coordinate system into world
coordinates: centres and arc ends, polyline vertices (with their widths),
insertion points, hatch boundary vertices, dimension definition points with
the measurement and the size of the block. The reader's audit must find no error."""
import json
import math
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
if doc.audit().errors:
    for err in doc.audit().errors:
        print(f"audit error {err.code}: {err.message}")
    sys.exit(1)


def world(e, p):
    q = e.ocs().to_wcs(p)
    return [round(q[0], 9), round(q[1], 9), round(q[2], 9)]


out = []
for e in doc.modelspace():
    kind = e.dxftype()
    item = {"type": kind, "extrusion": [round(c, 9) for c in e.dxf.get("extrusion", (0, 0, 1))]}
    if kind in ("CIRCLE", "ARC"):
        c = e.dxf.center
        item["center"] = world(e, c)
        item["radius"] = e.dxf.radius
        if kind == "ARC":
            r = e.dxf.radius
            for key, a in (("start", e.dxf.start_angle), ("end", e.dxf.end_angle)):
                t = math.radians(a)
                item[key] = world(e, (c[0] + r * math.cos(t), c[1] + r * math.sin(t), c[2]))
    elif kind == "LWPOLYLINE":
        z = e.dxf.elevation
        item["points"] = [world(e, (x, y, z)) for x, y, *_ in e.get_points("xy")]
    elif kind == "POLYLINE":
        item["mode"] = e.get_mode()
        item["points"] = [world(e, v.dxf.location) for v in e.vertices]
        item["widths"] = [[v.dxf.get("start_width", e.dxf.default_start_width),
                           v.dxf.get("end_width", e.dxf.default_end_width)] for v in e.vertices]
    elif kind == "HATCH":
        z = e.dxf.elevation[2]
        item["points"] = [world(e, (v[0], v[1], z)) for path in e.paths for v in path.vertices]
    elif kind == "MTEXT":
        # Its insertion point and direction are world coordinates already.
        item["insert"] = [round(c, 9) for c in e.dxf.insert]
        d = e.dxf.text_direction.normalize()
        item["direction"] = [round(c, 9) for c in d]
    elif kind == "DIMENSION":
        # Its definition points are world coordinates; its block lies in
        # the plane of its extrusion.
        item["points"] = [[round(c, 9) for c in e.dxf.get(key)]
                          for key in ("defpoint", "defpoint2", "defpoint3")]
        item["measurement"] = round(e.dxf.get("actual_measurement", 0.0), 9)
        block = doc.blocks.get(e.dxf.get("geometry", ""))
        item["block"] = len(block) if block is not None else 0
    elif kind in ("TEXT", "INSERT"):
        item["insert"] = world(e, e.dxf.insert)
    else:
        continue
    out.append(item)
print(json.dumps(out))
