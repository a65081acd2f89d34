"""Loading a DXF file with the independent reader for the scripts beside this
one: a file that fails to load or whose audit finds errors is reported on
standard output and ends the script with status 1."""
import sys

import ezdxf


def read_audited(path):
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
    return doc
