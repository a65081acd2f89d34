"""Reads each DXF file named on the command line with an independent DXF
reader and prints every error its audit finds; exits 1 when any file fails
to load or has audit errors, 0 otherwise."""
import sys

import ezdxf

failed = False
for path in sys.argv[1:]:
    try:
        doc = ezdxf.readfile(path)
    except Exception as e:  # a file the reader cannot load at all
        print(f"{path}: cannot be read: {e}")
        failed = True
        continue
    auditor = doc.audit()
    for err in auditor.errors:
        print(f"{path}: audit error {err.code}: {err.message}")
        failed = True
sys.exit(1 if failed else 0)
