"""Reads one DXF file with an independent DXF reader and prints, as a JSON
array of one object, the header variables named after the file (given
without their leading "$", which a shell would take; null for one the
header lacks). Prints the audit's errors
instead and exits 1 when the file fails to load or audits with errors."""
import json
import sys

from independent_read import read_audited

path = sys.argv[1]
doc = read_audited(path)
out = {}
for name in sys.argv[2:]:
    value = doc.header.get("$" + name, None)
    out[name] = list(value) if isinstance(value, tuple) else value
print(json.dumps([out]))
