"""Reads one DXF file with an independent DXF reader and prints, as a JSON
array of one object, the names of its layers ("layers", in table order) and
the contents of its TEXT and MTEXT entities in model space ("texts", in file
order), as the reader decodes them from the file's code page, with the
\\U+XXXX escapes (which the reader keeps in entity texts) read by the
reader's own decoder. Prints the audit's errors instead and exits 1 when
the file fails to load or audits with errors."""
import json
import sys

from ezdxf.lldxf.encoding import decode_dxf_unicode

from independent_read import read_audited

doc = read_audited(sys.argv[1])
texts = []
for e in doc.modelspace():
    if e.dxftype() == "TEXT":
        texts.append(decode_dxf_unicode(e.dxf.text))
    elif e.dxftype() == "MTEXT":
        texts.append(decode_dxf_unicode(e.text))
print(json.dumps([{"layers": [layer.dxf.name for layer in doc.layers], "texts": texts}]))
