#!/usr/bin/python3
"""A multileader and quick dimensions in the real program, with real pointer
input: MLEADER placed by two clicks (arrowhead, then landing) and its text
typed at the command line, then QDIM over three circles picked one by one.
What they made is read back through the control channel and the screen
shows their lines and text.

Usage: leader_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
from workflow_test import PointerCase, xy

ARROW = (0.0, 0.0)
LANDING = (2.0, 1.5)
NOTE = "NOTE"
# The view every screenshot is taken in: the leader and its text with room
# about them, large enough that the default 0.18 text is many pixels high.
VIEW_CENTER = (1.8, 1.0)
VIEW_HEIGHT = 4.0
# Three circles below the multileader for QDIM, and the view that shows them.
CIRCLES = [((0.0, -2.5), 0.6), ((2.0, -2.5), 0.6), ((4.0, -2.5), 0.6)]
QDIM_VIEW_CENTER = (2.0, -2.0)
QDIM_VIEW_HEIGHT = 6.0
# Where the radius dimensions are pointed: above the middle circle, clear of
# the command-line history that may cover the bottom of the canvas.
QDIM_AT = (2.0, -0.8)
# How far a click may land from the point it aims at, in drawing units.
CLICK_SLACK = 0.05


class LeaderChannel(PointerCase):
    view_center = VIEW_CENTER
    view_height = VIEW_HEIGHT

    def setUp(self):
        super().setUp()
        # The leader's view reaches further sideways than up and down.
        self.hide_palettes()

    # --- helpers ---

    def without_snaps(self):
        before = self.run_command("getvar", {"name": "OSMODE"})["value"]
        self.run_command("setvar", {"name": "OSMODE", "value": 0})
        self.addCleanup(self.run_command, "setvar", {"name": "OSMODE", "value": before})

    def assert_near(self, got, want):
        self.assertAlmostEqual(got[0], want[0], delta=CLICK_SLACK)
        self.assertAlmostEqual(got[1], want[1], delta=CLICK_SLACK)

    # --- the tests, in order on one drawing ---

    def test_0_the_drawing_is_empty(self):
        self.assert_drawing_empty()

    def test_1_two_clicks_and_text_place_a_multileader(self):
        self.without_snaps()
        empty = self.shot()
        view, canvas = self.show()
        self.ok("cmdline.input", {"text": "mleader"})
        self.assertTrue(self.prompt_has("Specify leader arrowhead location"), self.state())
        self.ok("ui.click", self.window_point(view, canvas, *ARROW))
        self.assertTrue(self.prompt_has("Specify leader landing location"), self.state())
        self.ok("ui.click", self.window_point(view, canvas, *LANDING))
        self.assertTrue(self.prompt_has("Enter leader text"), self.state())
        self.ok("cmdline.input", {"text": NOTE})
        self.assertTrue(self.idle(), self.state())

        found = [e for e in self.entities() if e["type"] == "Multileader"]
        self.assertEqual(len(found), 1, self.entities())
        g = found[0]["geometry"]
        self.assertEqual(len(g["leaders"]), 1)
        self.assertEqual(len(g["leaders"][0]), 1)
        arrow, landing = xy(g["leaders"][0][0]), xy(g["landing"])
        self.assert_near(arrow, ARROW)
        self.assert_near(landing, LANDING)
        # A new drawing's style: a 0.36 landing, the text 0.09 beyond it.
        self.assertAlmostEqual(g["dogleg"], 0.36)
        self.assertEqual(g["text"]["contents"], NOTE)
        self.assertEqual(g["text"]["attach"], 4)
        insert = xy(g["text"]["insert"])
        self.assertAlmostEqual(insert[0], landing[0] + 0.45, delta=1e-9)
        self.assertAlmostEqual(insert[1], landing[1], delta=1e-9)

        shot = self.shot()
        # The leader line is drawn between the arrowhead and the landing...
        for t in (0.3, 0.5, 0.7):
            p = (arrow[0] + t * (landing[0] - arrow[0]), arrow[1] + t * (landing[1] - arrow[1]))
            self.assertTrue(shot.drawn_near(*p), p)
            self.assertFalse(empty.drawn_near(*p), p)
        # ... the landing line runs right from the landing ...
        self.assertTrue(shot.drawn_near(landing[0] + 0.18, landing[1]))
        # ... and the text stands right of it, middle left on the landing.
        text_box = ((insert[0], insert[1] - 0.15), (insert[0] + 0.8, insert[1] + 0.15))
        self.assertGreater(shot.ink_in(*text_box), 20)
        self.assertEqual(empty.ink_in(*text_box), 0)

    def test_2_qdim_gives_each_picked_circle_a_radius_dimension(self):
        self.without_snaps()
        circles = [self.run_command("circle", {"center": list(c), "radius": r})["handle"]
                   for c, r in CIRCLES]
        empty = self.shot(QDIM_VIEW_CENTER, QDIM_VIEW_HEIGHT)
        view, canvas = self.show(QDIM_VIEW_CENTER, QDIM_VIEW_HEIGHT)
        self.ok("cmdline.input", {"text": "qdim"})
        self.assertTrue(self.prompt_has("Select geometry to dimension"), self.state())
        for (cx, cy), r in CIRCLES:
            # Each circle is picked on its left quadrant, away from the others.
            self.ok("ui.click", self.window_point(view, canvas, cx - r, cy))
        self.wait_until(lambda: len(self.ok("ui.inspect")["session"]["selection"]) == 3)
        self.ok("cmdline.input", {"text": ""})
        self.assertTrue(self.prompt_has("Specify dimension line position"), self.state())
        self.ok("cmdline.input", {"text": "r"})
        self.assertTrue(self.prompt_has("<Radius>"), self.state())
        self.ok("ui.click", self.window_point(view, canvas, *QDIM_AT))
        self.assertTrue(self.idle(), self.state())

        dims = [e for e in self.entities() if e["type"] == "Dimension"]
        self.assertEqual(len(dims), 3, dims)
        shot = self.shot(QDIM_VIEW_CENTER, QDIM_VIEW_HEIGHT)
        for (c, r), handle in zip(CIRCLES, circles):
            # The circle's dimension measures from its centre to the point of
            # the circle facing the picked position.
            mine = [d for d in dims if self.assert_radius_of(d, c, r)]
            self.assertEqual(len(mine), 1, (handle, dims))
            # Its arrowhead and leader stand just outside the circle there.
            on = xy(mine[0]["geometry"]["p15"])
            u = ((on[0] - c[0]) / r, (on[1] - c[1]) / r)
            beyond = (on[0] + 0.2 * u[0], on[1] + 0.2 * u[1])
            self.assertTrue(shot.drawn_near(*beyond), beyond)
            self.assertFalse(empty.drawn_near(*beyond), beyond)

    def assert_radius_of(self, dim, center, radius):
        g = dim["geometry"]
        if g.get("kind") != "radius":
            return False
        c, on = xy(g["defpt"]), xy(g["p15"])
        if abs(c[0] - center[0]) > 1e-9 or abs(c[1] - center[1]) > 1e-9:
            return False
        self.assertAlmostEqual(((on[0] - c[0]) ** 2 + (on[1] - c[1]) ** 2) ** 0.5, radius,
                               delta=1e-9)
        # Facing the picked position: above the centre, leaning towards it.
        self.assertGreater(on[1], c[1])
        return True


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
