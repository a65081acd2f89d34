#!/usr/bin/python3
"""Draw order on the canvas of the real program: a red rectangle outline
from (0, 0) to (20, 10), then a second rectangle from (5, -5) to (15, 15)
filled with a solid blue hatch over the outline's top and bottom edges. A
new hatch goes behind everything: the red edges show over the fill.
DRAWORDER through the channel brings the hatch to the front and the fill
covers them; typed HATCHTOBACK sends it behind again, and undo brings it
back over them.

Usage: draworder_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
from workflow_test import PointerCase

RED, BLUE = (255, 0, 0), (0, 0, 255)
# Points on the outline's edges that the hatch covers, and on one it does not.
COVERED = ((10.0, 0.0), (10.0, 10.0), (7.0, 0.0), (13.0, 10.0))
OUTSIDE = (2.0, 0.0)
INSIDE = (10.0, 5.0)


class DrawOrderChannel(PointerCase):
    view_center = (10.0, 5.0)
    view_height = 30.0

    def coloured_near(self, shot, wx, wy, rgb):
        """Whether a pixel within one of the point has about this colour."""
        sx, sy = shot.pixel(wx, wy)
        return any(all(abs(shot.rows[sy + dy][sx + dx][i] - rgb[i]) < 60 for i in range(3))
                   for dx in (-1, 0, 1) for dy in (-1, 0, 1))

    def assert_on_top(self, outline_on_top, what):
        shot = self.shot()
        self.assertTrue(self.coloured_near(shot, *OUTSIDE, RED), what)
        self.assertTrue(self.coloured_near(shot, *INSIDE, BLUE), what)
        for p in COVERED:
            self.assertEqual(self.coloured_near(shot, *p, RED), outline_on_top, (what, p))
            # Whichever is below, the fill is all around the edge.
            self.assertTrue(self.coloured_near(shot, p[0], p[1] + 0.6, BLUE), (what, p))

    def order(self):
        return [e["type"] for e in self.entities()]

    def test_hatch_brought_over_the_outline_and_sent_behind(self):
        self.hide_palettes()
        outline = self.run_command("rectang", {"p1": [0, 0], "p2": [20, 10]})["handle"]
        self.run_command("properties.set", {"handles": [outline], "color": 1})
        frame = self.run_command("rectang", {"p1": [5, -5], "p2": [15, 15]})["handle"]
        self.run_command("hatch", {"handles": [frame], "pattern": "SOLID"})
        hatch = [e["handle"] for e in self.entities() if e["type"] == "Hatch"]
        self.assertEqual(len(hatch), 1, self.entities())
        self.run_command("properties.set", {"handles": hatch, "color": 5})
        # A new hatch goes behind everything.
        self.assertEqual(self.order(), ["Hatch", "Polyline", "Polyline"])
        self.assert_on_top(True, "a new hatch")

        moved = self.run_command("draworder", {"handles": hatch, "order": "front"})
        self.assertEqual(moved, {"moved": 1})
        self.assertEqual(self.order(), ["Polyline", "Polyline", "Hatch"])
        self.assert_on_top(False, "after DRAWORDER front")

        self.type_lines(["hatchtoback"])
        self.assertTrue(self.idle(), self.state())
        self.assertIn("1 hatch object(s) sent to back.", self.state()["history"])
        self.assertEqual(self.order(), ["Hatch", "Polyline", "Polyline"])
        self.assert_on_top(True, "after HATCHTOBACK")

        self.type_lines(["u"])
        self.assertTrue(self.idle(), self.state())
        self.assertEqual(self.order(), ["Polyline", "Polyline", "Hatch"])
        self.assert_on_top(False, "after undo")


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
