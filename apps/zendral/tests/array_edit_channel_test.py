#!/usr/bin/python3
"""ARRAYEDIT in the real program: an associative rectangular array made by
JSON, its column count changed by ARRAYEDIT typed at the command line with the
array clicked on the canvas, then its source opened with ARRAYEDIT Source on a
clicked item, moved, and saved with ARRAYCLOSE. Each change is checked in the
drawing (exported as DXF and read by the independent reader) and in a settled
screenshot.

Usage: array_edit_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import os
import sys
import tempfile
import unittest

import control_channel_test as channel
from workflow_test import PointerCase, line_ends

import ezdxf

# The source: one line from (100, 100) to (104, 100), the array's base point
# at its start (away from the origin and what is drawn there); items 10 apart
# in columns and 20 apart in rows.
X0, Y0 = 100.0, 100.0
SOURCE = ((X0, Y0), (X0 + 4.0, Y0))
COL, ROW = 10.0, 20.0
OPTIONS = ("ARRAYEDIT Enter an option or [Source/REPlace/Base point/Rows/Columns/Levels/RESet/"
           "eXit] <eXit>:")


class ArrayEditChannel(PointerCase):
    view_center = (X0 + 17.0, Y0 + 10.0)
    view_height = 44.0

    def setUp(self):
        super().setUp()
        self.hide_palettes()
        osmode = self.run_command("getvar", {"name": "OSMODE"})["value"]
        self.run_command("setvar", {"name": "OSMODE", "value": 0})
        self.addCleanup(self.run_command, "setvar", {"name": "OSMODE", "value": osmode})
        self.addCleanup(self.ok, "cmdline.key", {"key": "escape"})

    # --- helpers ---

    def prompt_is(self, prompt):
        self.assertTrue(self.wait_until(lambda: self.state()["prompt"] == prompt), self.state())

    def click_at(self, wx, wy):
        view, canvas = self.show()
        self.ok("ui.click", self.window_point(view, canvas, wx, wy))

    def array_handle(self):
        inserts = [e["handle"] for e in self.entities() if e["type"] == "Block Reference"]
        self.assertEqual(len(inserts), 1, self.entities())
        return inserts[0]

    def exported(self):
        """The drawing as our DXF writer saves it, read by the independent
        reader, with the array reference."""
        folder = tempfile.mkdtemp(prefix="zendral_arrayedit_")
        path = os.path.join(folder, "array.dxf")
        self.run_command("export", {"path": path, "format": "dxf"})
        doc = ezdxf.readfile(path)
        auditor = doc.audit()
        self.assertEqual(len(auditor.errors), 0, [str(e) for e in auditor.errors])
        refs = [e for e in doc.modelspace() if e.dxftype() == "INSERT"]
        self.assertEqual(len(refs), 1)
        return doc, refs[0]

    def items(self, doc, ref):
        """The item references of the array block: (x, y) of each, sorted,
        and the name of the block the first one names."""
        block = doc.blocks.get(ref.dxf.name)
        placed = [e for e in block if e.dxftype() == "INSERT"]
        return (sorted((round(e.dxf.insert.x, 6), round(e.dxf.insert.y, 6)) for e in placed),
                placed[0].dxf.name)

    def drawn(self, screen, points):
        return [p for p in points if screen.drawn_near(*p)]

    @staticmethod
    def middles(cols, rows, dy=0.0):
        return [(X0 + COL * i + 2.0, Y0 + ROW * j + dy) for j in range(rows)
                for i in range(cols)]

    # --- the tests, in order on one drawing ---

    def test_0_the_drawing_is_empty(self):
        self.assert_drawing_empty()

    def test_1_typed_arrayedit_changes_the_column_count(self):
        added = self.run_command("line", {"points": [list(p) for p in SOURCE]})
        made = self.run_command("arrayrect", {
            "handles": added["handles"], "cols": 3, "rows": 2, "colSpacing": COL,
            "rowSpacing": ROW, "base": [X0, Y0], "associative": True})
        self.assertTrue(made["associative"], made)
        handle = made["handle"]
        self.assertEqual(self.array_handle(), handle)
        screen = self.shot()
        self.assertEqual(self.drawn(screen, self.middles(3, 2)), self.middles(3, 2))
        fourth = [(X0 + COL * 3 + 2.0, Y0), (X0 + COL * 3 + 2.0, Y0 + ROW)]
        self.assertEqual(self.drawn(screen, fourth), [])

        self.ok("cmdline.key", {"key": "escape"})
        self.type_lines(["arrayedit"])
        self.prompt_is("ARRAYEDIT Select array:")
        self.click_at(X0 + 12.0, Y0)
        self.prompt_is(OPTIONS)
        self.type_lines(["c"])
        self.prompt_is("ARRAYEDIT Enter the number of columns <3>:")
        self.type_lines(["4"])
        self.prompt_is("ARRAYEDIT Specify the distance between columns or [Total] <10.0000>:")
        self.type_lines([""])
        self.prompt_is(OPTIONS)
        self.type_lines([""])
        self.assertTrue(self.idle(), self.state())

        # The same reference, now four columns of two rows.
        self.assertEqual(self.array_handle(), handle)
        doc, ref = self.exported()
        self.assertEqual(ref.dxf.handle, handle)
        points, _ = self.items(doc, ref)
        self.assertEqual(points, sorted((COL * i, ROW * j) for i in range(4) for j in range(2)))
        screen = self.shot()
        self.assertEqual(self.drawn(screen, self.middles(4, 2)), self.middles(4, 2))

    def test_2_a_source_edit_saved_changes_every_item(self):
        handle = self.array_handle()
        self.ok("cmdline.key", {"key": "escape"})
        self.type_lines(["arrayedit"])
        self.prompt_is("ARRAYEDIT Select array:")
        self.click_at(X0 + 2.0, Y0)
        self.prompt_is(OPTIONS)
        self.type_lines(["s"])
        self.prompt_is("ARRAYEDIT Select item in array:")
        # Item [1, 1, 0]: its copy of the line is placed 10 right and 20 up, and
        # selected.
        self.click_at(X0 + 12.0, Y0 + ROW)
        self.assertTrue(self.idle(), self.state())
        copies = [e for e in self.entities() if e["handle"] != handle]
        self.assertEqual(len(copies), 1, copies)
        self.assertEqual(line_ends(copies[0]["geometry"]),
                         ((X0 + COL, Y0 + ROW), (X0 + COL + 4.0, Y0 + ROW)))
        self.assertEqual(self.ok("ui.inspect")["session"]["selection"], [copies[0]["handle"]])

        # Moved 3 up with the selection, then saved with ARRAYCLOSE's Enter (Yes).
        self.run_command("move", {"delta": [0, 3]})
        self.type_lines(["arrayclose"])
        self.prompt_is("ARRAYCLOSE Save changes to array? [Yes/No] <Yes>:")
        self.type_lines([""])
        self.assertTrue(self.idle(), self.state())

        self.assertEqual([e["handle"] for e in self.entities()], [handle])
        doc, ref = self.exported()
        points, source = self.items(doc, ref)
        self.assertEqual(len(points), 8)
        lines = [e for e in doc.blocks.get(source) if e.dxftype() == "LINE"]
        self.assertEqual([((l.dxf.start.x, l.dxf.start.y), (l.dxf.end.x, l.dxf.end.y))
                          for l in lines], [((0.0, 3.0), (4.0, 3.0))])
        screen = self.shot()
        self.assertEqual(self.drawn(screen, self.middles(4, 2, 3.0)), self.middles(4, 2, 3.0))
        self.assertEqual(self.drawn(screen, self.middles(4, 2)), [])


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
