"""Reads one DXF file with the independent reader and prints, as a JSON
array, each attribute of every block reference of model space and the
layouts, in file order: its "handle", its "reference"'s handle and layer
("reference_layer"), its "tag" and its own "layer". Prints the audit's
errors instead and exits 1 when the file fails to load or audits with
errors."""
import json
import sys

from independent_read import read_audited

doc = read_audited(sys.argv[1])
out = []
for layout in doc.layouts:
    for ref in layout.query("INSERT"):
        for a in ref.attribs:
            out.append({"handle": a.dxf.handle, "reference": ref.dxf.handle,
                        "reference_layer": ref.dxf.layer, "tag": a.dxf.tag,
                        "layer": a.dxf.layer})
print(json.dumps(out))
