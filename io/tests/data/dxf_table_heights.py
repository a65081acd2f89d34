"""Reads one DXF file with the independent reader and prints, as a JSON
array, each ACAD_TABLE record of the file in file order: its "handle", its
override "flags" (93, null without one) and the "heights" its table part
gives before its first cell (the 140 groups from the "AcDbTable" marker to
the first 171 group), as numbers. Prints the audit's errors instead and
exits 1 when the file fails to load or audits with errors."""
import json
import sys

from dxf_save_census import own_handle, raw_records
from independent_read import read_audited

read_audited(sys.argv[1])
out = []
for kind, body in raw_records(sys.argv[1]):
    if kind != "ACAD_TABLE":
        continue
    flags, heights, in_table = None, [], False
    for code, value in body:
        if code == 100:
            in_table = value.strip() == "AcDbTable"
        elif not in_table:
            continue
        elif code == 171:
            break
        elif code == 93 and flags is None:
            flags = int(value)
        elif code == 140:
            heights.append(float(value))
    out.append({"handle": own_handle(body), "flags": flags, "heights": heights})
print(json.dumps(out))
