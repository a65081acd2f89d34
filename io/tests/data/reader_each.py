"""Runs one of the independent reader's scripts over several DXF files in a
single Python process, as if it were started once for each file: starting
Python and importing the reader takes longer than most of the readings.
Arguments: the script, then the files. For each file, in order, prints a
line "<exit status> <byte count>" and then that many bytes: what the script
printed for that file."""
import contextlib
import io
import runpy
import sys
import traceback

script = sys.argv[1]
for path in sys.argv[2:]:
    printed = io.StringIO()
    status = 0
    sys.argv = [script, path]
    with contextlib.redirect_stdout(printed), contextlib.redirect_stderr(printed):
        try:
            runpy.run_path(script, run_name="__main__")
        except SystemExit as e:
            if isinstance(e.code, int):
                status = e.code
            elif e.code is not None:
                print(e.code)
                status = 1
        except Exception:
            traceback.print_exc()
            status = 1
    data = printed.getvalue().encode("utf-8", "replace")
    sys.stdout.buffer.write(b"%d %d\n" % (status, len(data)) + data)
    sys.stdout.buffer.flush()
