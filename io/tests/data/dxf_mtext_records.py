"""Reads one DXF file with an independent DXF reader and prints, as one JSON
array, every MTEXT of model space: its handle, its text as stored and as
plain text, its background fill settings, whether its extended data
still names linked column records, and the records it links as its further
columns (each with its text, insertion point and attachment). Exits 1 when
the file does not load or its audit finds an error."""
import json
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
if auditor.errors:
    for err in auditor.errors:
        print(f"audit error {err.code}: {err.message}")
    sys.exit(1)
out = []
for m in doc.modelspace().query("MTEXT"):
    linked = False
    if m.xdata and "ACAD" in m.xdata:
        linked = any(t.value == "ACAD_MTEXT_COLUMNS_BEGIN" for t in m.xdata.get("ACAD"))
    out.append({
        "handle": m.dxf.handle,
        "text": m.text,
        "plain": m.plain_text(fast=False),
        "bg_fill": m.dxf.get("bg_fill", 0),
        "bg_fill_color": m.dxf.get("bg_fill_color"),
        "bg_fill_true_color": m.dxf.get("bg_fill_true_color"),
        "box_fill_scale": m.dxf.get("box_fill_scale"),
        "linked_columns": linked,
        "columns": [{"text": c.text, "insert": [c.dxf.insert.x, c.dxf.insert.y],
                     "attach": c.dxf.attachment_point}
                    for c in (m.columns.linked_columns if m.has_columns else [])],
    })
print(json.dumps(out))
