"""Reads one DXF file with an independent DXF reader and prints, as a JSON
array, each model-space entity: its type; for a POLYLINE its mode, flags,
vertex and face counts and mesh size; for a dimension the block it names and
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
