"""Reads one DXF file with an independent DXF reader and prints, as one JSON
array, the pattern of every HATCH in model space: its name and its line
families as the reader understood them (angle, base point, offset, dashes),
whether it is a solid fill, and its gradient (name, rotation in degrees and
whether it is centred) or null."""
import json
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
out = []
for hatch in doc.modelspace().query("HATCH"):
    lines = []
    if hatch.pattern is not None:
        for line in hatch.pattern.lines:
            lines.append({
                "angle": line.angle,
                "base": [line.base_point[0], line.base_point[1]],
                "offset": [line.offset[0], line.offset[1]],
                "dashes": list(line.dash_length_items),
            })
    gradient = None
    if hatch.gradient is not None:
        g = hatch.gradient
        gradient = {"name": g.name, "rotation": g.rotation, "centered": g.centered}
    out.append({"name": hatch.dxf.pattern_name, "lines": lines,
                "solid": bool(hatch.dxf.solid_fill), "gradient": gradient})
print(json.dumps(out))
