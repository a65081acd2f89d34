#!/usr/bin/python3
"""LENGTHEN's dynamic mode in the real program, with real pointer input on the
canvas: a line picked by a click near its end, the rubber band following the
pointer, the end dragged to its new place; checked in the drawing and on the
screen, then undone as one step. Escape while the end follows the pointer
leaves the line as it was.

Usage: lengthen_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
from workflow_test import pointer_screen, still_screen, view_on

LINE = ((0.0, 0.0), (10.0, 0.0))
CHANGE = "LENGTHEN Select an object to change or [Undo]:"
END_POINT = "LENGTHEN Specify new end point:"


def xy(p):
    if isinstance(p, dict):
        return (p["x"], p["y"])
    return (p[0], p[1])


class LengthenDynamic(channel.EmptyDrawingCase):
    def setUp(self):
        super().setUp()
        # The view below reaches further sideways than up and down.
        self.hide_palettes()

    # --- helpers ---

    def line_ends(self, handle):
        geometry = next(e for e in self.entities() if e["handle"] == handle)["geometry"]
        return xy(geometry["a"]), xy(geometry["b"])

    # --- the tests, in order on one drawing ---

    def test_0_the_drawing_is_empty(self):
        self.assert_drawing_empty()

    def test_1_an_end_dragged_in_the_dynamic_mode(self):
        added = self.run_command("line", {"points": [list(p) for p in LINE]})
        self.assertEqual(len(added["handles"]), 1, added)
        handle = added["handles"][0]
        osmode = self.run_command("getvar", {"name": "OSMODE"})["value"]
        self.run_command("setvar", {"name": "OSMODE", "value": 0})
        try:
            view, to_window = view_on(self, (10.0, 2.0), 16.0)
            beyond = [(12.0, 0.0), (14.0, 0.0), (15.5, 0.0)]
            self.assertEqual(still_screen(self, view).drawn(beyond), [])

            self.ok("cmdline.key", {"key": "escape"})
            self.type_lines(["lengthen"])
            self.prompt_is("LENGTHEN Select an object to measure or "
                           "[DElta/Percent/Total/DYnamic] <DYnamic>:")
            # Enter takes the dynamic mode; a click near the end picks the line.
            self.type_lines([""])
            self.prompt_is(CHANGE)
            self.ok("ui.click", dict(zip(("x", "y"), to_window(8.0, 0.0))))
            self.prompt_is(END_POINT)

            # The rubber band runs to the pointer's projection onto the line;
            # the line itself has not changed yet. (The pointer stays below the
            # line, so that what is drawn beside it keeps clear of the points
            # looked at.)
            px, py = to_window(16.0, -3.0)
            self.ok("ui.move", {"x": px, "y": py})
            screen = pointer_screen(self, view)
            self.assertEqual(screen.drawn(beyond), beyond)
            self.assertEqual(screen.drawn([(13.0, 1.5), (17.5, 0.0)]), [])
            self.assertEqual(self.line_ends(handle), LINE)

            # Pressed on the end, dragged and released below (17, 0): the
            # release is the new end point, projected onto the line.
            sx, sy = to_window(10.0, 0.0)
            tx, ty = to_window(17.0, -2.5)
            self.ok("ui.drag", {"x": sx, "y": sy, "to": [tx, ty]})
            self.assertTrue(self.wait_until(lambda: self.line_ends(handle) != LINE),
                            self.state())
            (a, b) = self.line_ends(handle)
            self.assertEqual(a, LINE[0])
            # The release lands on the canvas's pixel grid: within a pixel.
            self.assertAlmostEqual(b[0], 17.0, delta=0.1)
            self.assertEqual(b[1], 0.0)
            self.prompt_is(CHANGE)
            self.type_lines([""])
            self.assertTrue(self.wait_until(lambda: self.state()["running"] is None),
                            self.state())

            screen = still_screen(self, view)
            self.assertEqual(screen.drawn(beyond + [(16.5, 0.0)]), beyond + [(16.5, 0.0)])
            self.assertEqual(screen.drawn([(18.0, 0.0), (19.0, 0.0)]), [])

            # The whole command is one undo step.
            self.type_lines(["u"])
            self.assertTrue(self.wait_until(lambda: self.line_ends(handle) == LINE),
                            self.state())
            self.assertEqual(still_screen(self, view).drawn(beyond), [])
        finally:
            self.ok("cmdline.key", {"key": "escape"})
            self.run_command("setvar", {"name": "OSMODE", "value": osmode})

    def test_2_escape_while_the_end_follows_changes_nothing(self):
        handle = next(e["handle"] for e in self.entities() if e["type"] == "Line")
        self.assertEqual(self.line_ends(handle), LINE)
        osmode = self.run_command("getvar", {"name": "OSMODE"})["value"]
        self.run_command("setvar", {"name": "OSMODE", "value": 0})
        try:
            view, to_window = view_on(self, (10.0, 2.0), 16.0)
            self.ok("cmdline.key", {"key": "escape"})
            self.type_lines(["lengthen", "dy"])
            self.prompt_is(CHANGE)
            self.ok("ui.click", dict(zip(("x", "y"), to_window(9.0, 0.0))))
            self.prompt_is(END_POINT)
            px, py = to_window(15.0, -2.0)
            self.ok("ui.move", {"x": px, "y": py})
            self.assertEqual(pointer_screen(self, view).drawn([(13.0, 0.0)]), [(13.0, 0.0)])
            self.ok("cmdline.key", {"key": "escape"})
            self.assertTrue(self.wait_until(lambda: self.state()["running"] is None),
                            self.state())
            self.assertEqual(self.line_ends(handle), LINE)
            self.assertEqual(still_screen(self, view).drawn([(12.0, 0.0), (13.0, 0.0)]), [])
        finally:
            self.ok("cmdline.key", {"key": "escape"})
            self.run_command("setvar", {"name": "OSMODE", "value": osmode})


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
