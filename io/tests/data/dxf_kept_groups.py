"""Reads one DXF file with the independent reader and prints, as a JSON array
of one object, what a save must keep of records the drawing model holds only
in part:
- "arrowheads": name -> the entities of every block whose name is that of a
  built-in arrowhead (any letter case), each as [type, start, end] for a
  LINE and [type] otherwise, in block order;
- "dimension_overrides": handle -> the dimension variables (lower-case
  names) and values that every DIMENSION's "DSTYLE" list overrides, as the
  reader reads them (absent for a dimension without one);
- "multileaders": handle -> "leader_type" (170), the "background" of the
  context data's text as [colour (91), scale (141), transparency (92),
  291 switch, 292 switch] (null without text), and the "lines": the vertices
  of each leader line of each leader, as [x, y];
- "viewports": handle -> the pointer groups of every VIEWPORT's own
  "AcDbViewport" part but the clipping boundary (340) and frozen layers (331,
  341), each as [code, type of the record named] (null when the file has no
  record of that handle), in file order;
- "polylines": handle -> "flags" of every two-dimensional POLYLINE of model
  space and its "vertices", each as [x, y, flags, tangent] (tangent in
  degrees, null when the vertex gives none).
Prints the audit's errors instead and exits 1 when the file fails to load or
audits with errors."""
import json
import sys

from dxf_save_census import ARROWHEADS, POINTER_CODES, own_handle, raw_records
from independent_read import read_audited


def xy(v):
    return [v[0], v[1]]


def viewport_pointers(body, kind_of):
    out = []
    in_part = False
    in_group = False
    for code, value in body:
        if code >= 1000:
            break
        if code == 100:
            in_part = value.strip() == "AcDbViewport"
            continue
        if code == 102:
            in_group = value.strip().startswith("{")
            continue
        if not in_part or in_group or code not in POINTER_CODES or code in (330, 331, 340, 341):
            continue
        out.append([code, kind_of.get(value.strip().upper())])
    return out


path = sys.argv[1]
doc = read_audited(path)
records = raw_records(path)
kind_of = {}
for kind, body in records:
    h = own_handle(body)
    if h is not None:
        kind_of.setdefault(h, kind)

out = {"arrowheads": {}, "dimension_overrides": {}, "multileaders": {}, "viewports": {},
       "polylines": {}}
for block in doc.blocks:
    if block.name.upper() not in ARROWHEADS:
        continue
    entities = []
    for e in block:
        if e.dxftype() == "LINE":
            entities.append([e.dxftype(), xy(e.dxf.start), xy(e.dxf.end)])
        else:
            entities.append([e.dxftype()])
    out["arrowheads"][block.name] = entities
for kind, body in records:
    h = own_handle(body)
    if kind == "VIEWPORT":
        out["viewports"][h] = viewport_pointers(body, kind_of)
for e in doc.entitydb.values():
    if e.dxftype() == "DIMENSION":
        overridden = e.override().dimstyle_attribs
        if overridden:
            out["dimension_overrides"][e.dxf.handle] = overridden
    if e.dxftype() != "MULTILEADER":
        continue
    context = e.context
    text = context.mtext
    out["multileaders"][e.dxf.handle] = {
        "leader_type": e.dxf.get("leader_type"),
        "background": None if text is None else [
            text.bg_color, text.bg_scale_factor, text.bg_transparency,
            text.use_window_bg_color, text.has_bg_fill],
        "lines": [[[xy(v) for v in line.vertices] for line in leader.lines]
                  for leader in context.leaders],
    }
for e in doc.modelspace().query("POLYLINE"):
    if not e.is_2d_polyline:
        continue
    out["polylines"][e.dxf.handle] = {
        "flags": e.dxf.flags,
        "vertices": [[v.dxf.location[0], v.dxf.location[1], v.dxf.flags, v.dxf.get("tangent")]
                     for v in e.vertices],
    }
print(json.dumps([out]))
