"""Reads one DXF file with the independent reader and prints, as a JSON array
of one object, the unit settings of its header: $LUNITS, $LUPREC, $AUNITS,
$AUPREC, $ANGBASE, $ANGDIR and $INSUNITS (null when absent). Prints the
audit's errors instead and exits 1 when the file fails to load or audits with
errors."""
import json
import sys

from independent_read import plain, read_audited

doc = read_audited(sys.argv[1])
names = ("LUNITS", "LUPREC", "AUNITS", "AUPREC", "ANGBASE", "ANGDIR", "INSUNITS")
print(json.dumps([{name: plain(doc.header.get("$" + name, None)) for name in names}]))
