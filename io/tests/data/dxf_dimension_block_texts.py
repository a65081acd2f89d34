"""The texts of the blocks that draw one DXF file's dimensions, as the
independent reader reads them: the file must load and audit clean; prints a
JSON array of one object mapping the handle of every DIMENSION record of
model space (upper-case hex) to the contents of each MTEXT of its block,
formatting codes and all, in the block's order, with the file's escapes (a
caret written as "^ ", \\U+XXXX for characters an older release cannot
hold) read by the reader's own decoders."""
import json
import sys

from ezdxf.lldxf.encoding import decode_dxf_unicode
from ezdxf.tools.text import caret_decode

from independent_read import read_audited


def block_texts(doc):
    out = {}
    for dim in doc.modelspace().query("DIMENSION"):
        name = dim.dxf.get("geometry", None)
        block = doc.blocks.get(name) if name else None
        out[dim.dxf.handle.upper()] = [] if block is None else [
            caret_decode(decode_dxf_unicode(m.text)) for m in block.query("MTEXT")]
    return out


if __name__ == "__main__":
    print(json.dumps([block_texts(read_audited(sys.argv[1]))]))
