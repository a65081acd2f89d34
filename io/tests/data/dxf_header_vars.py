"""Reads one DXF file with an independent DXF reader and prints, as a JSON
array of one object, the header variables named after the file (given
without their leading "$", which a shell would take; null for one the
header lacks). Prints the audit's errors
instead and exits 1 when the file fails to load or audits with errors."""
import json
import sys

import ezdxf

path = sys.argv[1]
try:
    doc = ezdxf.readfile(path)
except Exception as e:  # a file the reader cannot load at all
    print(f"{path}: cannot be read: {e}")
    sys.exit(1)
auditor = doc.audit()
if auditor.errors:
    for err in auditor.errors:
        print(f"{path}: audit error {err.code}: {err.message}")
    sys.exit(1)
out = {}
for name in sys.argv[2:]:
    value = doc.header.get("$" + name, None)
    out[name] = list(value) if isinstance(value, tuple) else value
print(json.dumps([out]))
