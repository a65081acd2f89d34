"""Reads one DXF file with an independent DXF reader and prints, as a JSON
array of one object, the handles of model space and of each layout's
entities in the order the reader draws them (the sort table of the space's
block record applied, entities it does not name by their own handle), and
the number of audit errors."""
import json
import sys

import ezdxf
from ezdxf import reorder

doc = ezdxf.readfile(sys.argv[1])
errors = len(doc.audit().errors)
spaces = {}
for layout in doc.layouts:
    drawn = reorder.ascending(list(layout), layout.get_redraw_order())
    spaces[layout.name] = [e.dxf.handle for e in drawn]
print(json.dumps([{"spaces": spaces, "errors": errors}]))
