"""Reads one DXF file with an independent DXF reader and prints, as a JSON
array, each model-space entity: its type; for a POLYLINE its mode, flags,
vertex and face counts, mesh size and curve type (75), the flags of its
vertices (face records left out) in ascending order and the vertex numbers
each face record names (its 71 to 74 groups that are not 0); for a dimension the block it names and
how many entities that block holds (-1 when the file has no such block); for
an INSERT the same of the block it references; for a table record the same
of the block its reference part names, and its insertion point.
Prints the audit's errors instead and exits 1 when the file fails to load or
audits with errors."""
import json
import sys

from independent_read import read_audited

path = sys.argv[1]
doc = read_audited(path)

out = []
for e in doc.modelspace():
    item = {"type": e.dxftype()}
    if e.dxftype() == "POLYLINE":
        item["mode"] = e.get_mode()
        item["flags"] = e.dxf.flags
        item["vertices"] = sum(1 for v in e.vertices if not v.is_face_record)
        item["faces"] = sum(1 for v in e.vertices if v.is_face_record)
        item["m"] = e.dxf.get("m_count", 0)
        item["n"] = e.dxf.get("n_count", 0)
        item["curveType"] = e.dxf.get("smooth_type", 0)
        item["vertexFlags"] = sorted(v.dxf.flags for v in e.vertices if not v.is_face_record)
        item["faceRecords"] = [
            [n for n in (v.dxf.get(k, 0) for k in ("vtx0", "vtx1", "vtx2", "vtx3")) if n != 0]
            for v in e.vertices
            if v.is_face_record
        ]
    if e.dxftype() in ("DIMENSION", "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION"):
        name = e.dxf.get("geometry", "")
        block = doc.blocks.get(name) if name else None
        item["block"] = name
        item["blockEntities"] = -1 if block is None else len(block)
    if e.dxftype() == "INSERT":
        block = doc.blocks.get(e.dxf.name)
        item["block"] = e.dxf.name
        item["blockEntities"] = -1 if block is None else len(block)
    if e.dxftype() == "ACAD_TABLE":
        ref = e.xtags.get_subclass("AcDbBlockReference")
        name = ref.get_first_value(2, "")
        block = doc.blocks.get(name) if name else None
        item["block"] = name
        item["blockEntities"] = -1 if block is None else len(block)
        item["insert"] = list(ref.get_first_value(10, (0.0, 0.0, 0.0)))
    out.append(item)
print(json.dumps(out))
