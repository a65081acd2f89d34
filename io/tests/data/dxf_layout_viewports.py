"""Reads one DXF file with an independent DXF reader and prints, as one JSON
array in tab order, every layout but the model: its name, tab order, paper
size, margins, rotation, paper units (group 72) and plot style table, and each of its VIEWPORT
entities with the handle, ID, status, centre, size, view, lock and off
flags, the clipping boundary (handle and entity type, only when the
viewport is flagged as clipped by a boundary) and the names of the frozen
layers."""
import json
import sys

import ezdxf

# Viewport flags (group 90).
LOCKED = 16384
CLIPPED = 65536
OFF = 131072

doc = ezdxf.readfile(sys.argv[1])
out = []
for layout in sorted(doc.layouts, key=lambda l: l.dxf_layout.dxf.taborder):
    if layout.is_modelspace:
        continue
    lay = layout.dxf_layout.dxf
    viewports = []
    for vp in layout.query("VIEWPORT"):
        flags = vp.dxf.get("flags", 0)
        clip = None
        clip_type = None
        if flags & CLIPPED:
            clip = vp.dxf.get("clipping_boundary_handle")
            boundary = doc.entitydb.get(clip) if clip else None
            clip_type = boundary.dxftype() if boundary is not None else None
        viewports.append({
            "handle": vp.dxf.handle,
            "id": vp.dxf.get("id", 0),
            "status": vp.dxf.get("status", 0),
            "center": [vp.dxf.center.x, vp.dxf.center.y],
            "width": vp.dxf.width,
            "height": vp.dxf.height,
            "view_center": [vp.dxf.view_center_point.x, vp.dxf.view_center_point.y],
            "view_height": vp.dxf.view_height,
            "locked": bool(flags & LOCKED),
            "off": bool(flags & OFF),
            "clip": clip,
            "clip_type": clip_type,
            "frozen": list(vp.frozen_layers),
        })
    out.append({
        "name": layout.name,
        "taborder": lay.taborder,
        "paper_width": lay.paper_width,
        "paper_height": lay.paper_height,
        "margins": [lay.left_margin, lay.bottom_margin, lay.right_margin, lay.top_margin],
        "rotation": lay.plot_rotation,
        "paper_units": lay.get("plot_paper_units", 0),
        "style_sheet": lay.current_style_sheet,
        "viewports": viewports,
    })
print(json.dumps(out))
