"""Reads one DXF file with an independent DXF reader and prints, as one JSON
array, every HATCH of model space, of the layouts and of the block
definitions: its handle, island style, whether it is solid, and each boundary
path (polyline and edge paths alike) flattened by the reader into a list of
points in world coordinates."""
import json
import sys

import ezdxf
from ezdxf import path as ezpath

# Chord distance of the flattening, in drawing units; the corpus hatches are
# tens of units across, drawn a few hundred pixels wide.
FLATTEN = 0.001

doc = ezdxf.readfile(sys.argv[1])
out = []
for layout in doc.layouts_and_blocks():
    for hatch in layout.query("HATCH"):
        loops = []
        for p in ezpath.from_hatch(hatch):
            loops.append([[v.x, v.y] for v in p.flattening(FLATTEN)])
        out.append({
            "handle": hatch.dxf.handle,
            "style": hatch.dxf.hatch_style,
            "solid": bool(hatch.dxf.solid_fill),
            "paths": len(hatch.paths),
            "loops": loops,
        })
print(json.dumps(out))
