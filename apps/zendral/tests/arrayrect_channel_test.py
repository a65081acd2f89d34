#!/usr/bin/python3
"""ARRAYRECT typed in the real program on a few objects, with real pointer
input on the canvas: the grips of the array shown at the option prompt, the
column-count grip picked and dragged to a new place while the preview follows
the pointer, the array finished; then its parameters read back through the
control channel (the array block's items, the reference, and the "ARRAY"
parameters of a saved DXF file) and its items seen on a settled screenshot.

Usage: arrayrect_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import json
import os
import sys
import tempfile
import unittest

import control_channel_test as channel
from workflow_test import pointer_screen, still_screen, view_on

# A 4 × 2 box of four lines: the array spaces its columns 6 apart and its
# rows 3 apart (one and a half times its size) about its centre (2, 1).
BOX = [(0.0, 0.0), (4.0, 0.0), (4.0, 2.0), (0.0, 2.0), (0.0, 0.0)]
OPTIONS = ("ARRAYRECT Select grip to edit array or "
           "[ASsociative/Base point/COUnt/Spacing/COLumns/Rows/Levels/eXit] <eXit>:")
COLUMN_POINT = "ARRAYRECT Specify the point for the number of columns:"


def bottom_of(column, row):
    """A point on the bottom edge of the item at (column, row), away from its
    corners."""
    return (6.0 * column + 1.0, 3.0 * row)


def dxf_pairs(dxf_text):
    lines = dxf_text.splitlines()
    return [(lines[i].strip(), lines[i + 1]) for i in range(0, len(lines) - 1, 2)]


def block_inserts(dxf_text):
    """The number of block references in each block definition of a DXF
    file, by block name."""
    counts, name, inside, expect_name = {}, None, False, False
    for code, value in dxf_pairs(dxf_text):
        if code == "0":
            expect_name = value == "BLOCK"
            if value == "BLOCK":
                inside, name = True, None
            elif value == "ENDBLK":
                inside = False
            elif value == "INSERT" and inside and name is not None:
                counts[name] = counts.get(name, 0) + 1
        elif code == "2" and expect_name:
            name = value
            counts.setdefault(name, 0)
            expect_name = False
    return counts


def array_payload(dxf_text):
    """The JSON parameters of the first "ARRAY" extended data in a DXF file:
    the 1000 groups between its "{" and "}", joined."""
    pairs = dxf_pairs(dxf_text)
    for n, (code, value) in enumerate(pairs):
        if code == "1000" and value == "ARRAY" and n + 1 < len(pairs) and \
                pairs[n + 1] == ("1002", "{"):
            pieces = []
            for code2, value2 in pairs[n + 2:]:
                if code2 == "1002":
                    break
                pieces.append(value2)
            return json.loads("".join(pieces))
    return None


class ArrayRectGrips(channel.EmptyDrawingCase):
    def setUp(self):
        super().setUp()
        self.hide_palettes()

    def state(self):
        return self.ok("cmdline.state")

    def prompt_is(self, prompt):
        self.assertTrue(self.wait_until(lambda: self.state()["prompt"] == prompt),
                        self.state())

    def test_0_the_drawing_is_empty(self):
        self.assert_drawing_empty()

    def test_1_the_column_count_dragged_by_its_grip(self):
        added = self.run_command("line", {"points": [list(p) for p in BOX]})
        lines = added["handles"]
        self.assertEqual(len(lines), 4, added)
        osmode = self.run_command("getvar", {"name": "OSMODE"})["value"]
        self.run_command("setvar", {"name": "OSMODE", "value": 0})
        try:
            view, to_window = view_on(self, (22.0, 3.0), 36.0)
            # Seven columns of three rows when done; the fourth to seventh
            # columns are not there before.
            first_four = [bottom_of(c, r) for c in range(4) for r in range(3)]
            more = [bottom_of(c, r) for c in range(4, 7) for r in range(3)]
            beyond = [bottom_of(7, 0), bottom_of(7, 2)]
            self.assertEqual(still_screen(self, view).drawn(first_four[1:] + more), [])

            self.ok("cmdline.key", {"key": "escape"})
            self.run_command("select", {"handles": lines})
            self.ok("cmdline.input", {"text": "arrayrect"})
            self.prompt_is(OPTIONS)

            # The preview at the option prompt: four columns and three rows,
            # with the grips (the column-count grip on item (3, 0), whose base
            # point is (20, 1)).
            px, py = to_window(30.0, 13.0)
            self.ok("ui.move", {"x": px, "y": py})
            screen = pointer_screen(self, view)
            self.assertEqual(screen.drawn(first_four), first_four)
            self.assertEqual(screen.drawn(more), [])
            # A grip is a square outline of the grip size (5 pixels) about its
            # point; the item's own box is 1 away from it.
            half = 5.0 / screen.scale
            self.assertTrue(screen.drawn_near(20.0 + half, 1.0))
            self.assertFalse(screen.drawn_near(20.0, 1.0))

            # A click on it takes the grip; the preview follows the pointer:
            # 36 along the columns is six spacings, seven columns.
            gx, gy = to_window(20.0, 1.0)
            self.ok("ui.click", {"x": gx, "y": gy})
            self.prompt_is(COLUMN_POINT)
            tx, ty = to_window(38.0, -3.0)
            self.ok("ui.move", {"x": tx, "y": ty})
            screen = pointer_screen(self, view)
            self.assertEqual(screen.drawn(more), more)
            self.assertEqual(screen.drawn(beyond), [])
            # Nothing is made while the grip is held.
            self.assertEqual(len(self.entities()), 4)

            # Dragged from the grip and released there: the release sets the
            # count and the option prompt comes back.
            self.ok("ui.drag", {"x": gx, "y": gy, "to": [tx, ty]})
            self.prompt_is(OPTIONS)
            self.ok("cmdline.input", {"text": ""})
            self.assertTrue(self.wait_until(lambda: self.state()["running"] is None),
                            self.state())

            # One associative array in place of the four lines.
            found = self.entities()
            self.assertEqual([e["type"] for e in found], ["Block Reference"], found)
            ref = found[0]["geometry"]
            self.assertTrue(ref["block"].startswith("*U"), ref)

            # Saved, the array block holds one reference per item and carries
            # the array's parameters.
            with tempfile.TemporaryDirectory() as tmp:
                path = os.path.join(tmp, "array.dxf")
                self.ok("app.save", {"path": path})
                with open(path, encoding="utf-8", errors="replace") as f:
                    saved = f.read()
            self.assertIn(7 * 3, block_inserts(saved).values(), block_inserts(saved))
            params = array_payload(saved)
            self.assertIsNotNone(params)
            kind = params["kind"]
            self.assertEqual(kind["type"], "rect")
            self.assertEqual((kind["cols"], kind["rows"]), (7, 3), params)
            self.assertEqual((kind["colSpacing"], kind["rowSpacing"]), (6, 3), params)
            self.assertEqual(params["levels"], 1)

            # The settled screen shows every item and nothing beyond.
            screen = still_screen(self, view)
            self.assertEqual(screen.drawn(first_four + more), first_four + more)
            self.assertEqual(screen.drawn(beyond), [])
        finally:
            self.ok("cmdline.key", {"key": "escape"})
            self.run_command("setvar", {"name": "OSMODE", "value": osmode})


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
