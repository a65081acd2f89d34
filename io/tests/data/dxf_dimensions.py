"""The dimensions of one DXF file as the independent reader reads them, for
the tests that check a save keeps what each dimension measures: the file must
load and audit clean; prints a JSON array of one object mapping the handle of
every DIMENSION record of model space and the layouts (upper-case hex) to
- "type": its dimension type (70) without the flag bits 32, 64 and 128;
- "user_text": whether bit 128 (text placed by the user) is set;
- "measurement": the measurement (42), null when the record has none;
- "text": the text middle point (11) as [x, y, z];
- "block": the name of the block that draws it (2), null without one;
- "block_found": whether the file defines a block of that name."""
import json
import sys

from independent_read import read_audited


def dimensions(doc):
    out = {}
    layouts = [doc.modelspace()] + [doc.layouts.get(name) for name in doc.layouts.names()
                                    if name.upper() != "MODEL"]
    for layout in layouts:
        for dim in layout.query("DIMENSION"):
            dxf = dim.dxf
            kind = dxf.get("dimtype", 0)
            block = dxf.get("geometry", None)
            text = dxf.get("text_midpoint", None)
            measurement = dxf.get("actual_measurement", None)
            out[dxf.handle.upper()] = {
                "type": kind & ~(32 | 64 | 128),
                "user_text": bool(kind & 128),
                "measurement": None if measurement is None else float(measurement),
                "text": None if text is None else [float(v) for v in text],
                "block": block or None,
                "block_found": bool(block) and block in doc.blocks,
            }
    return out


if __name__ == "__main__":
    print(json.dumps([dimensions(read_audited(sys.argv[1]))]))
