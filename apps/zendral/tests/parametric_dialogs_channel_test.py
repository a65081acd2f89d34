#!/usr/bin/python3
"""A constrained rectangle in the real program, driven like a user: four
lines typed, AUTOCONSTRAIN typed over all of them, an aligned distance d1
put on the bottom side; PARAMETERS typed opens the Parameters Manager, whose
New User Parameter button makes user1, typed 25, and d1's expression is
typed over as user1 * 2: the rectangle follows to 50 wide. The manager is
closed, a corner's grip is dragged, and the constraints still hold. The
screen shows the bars and the coincident markers, and the Constraint
Settings window, opened by CSETTINGS, hides the bars when its box is
clicked.

Usage: parametric_dialogs_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import math
import sys
import unittest

import control_channel_test as channel
import parametric_overlay_channel_test as overlay
from workflow_test import PointerCase, xy

CORNERS = [(0.0, 0.0), (40.0, 0.0), (40.0, 20.0), (0.0, 20.0)]
NEW_PARAMETER = "\u0192x  New User Parameter"
EPS = 1e-6


class ParametricDialogs(PointerCase):
    view_center = (30.0, 12.0)
    view_height = 60.0

    def setUp(self):
        super().setUp()
        before = self.run_command("getvar", {"name": "OSMODE"})["value"]
        self.run_command("setvar", {"name": "OSMODE", "value": 0})
        self.addCleanup(self.run_command, "setvar", {"name": "OSMODE", "value": before})

    # --- helpers ---

    def lines(self):
        """The rectangle's sides by handle: their two ends."""
        return {e["handle"]: (xy(e["geometry"]["a"]), xy(e["geometry"]["b"]))
                for e in self.entities() if e["type"] == "Line"}

    def side(self, handle):
        return self.lines()[handle]

    def length(self, handle):
        (ax, ay), (bx, by) = self.side(handle)
        return math.hypot(bx - ax, by - ay)

    def inspect(self):
        return self.run_command("constraints.inspect")

    def parameter(self, name):
        rows = [r for r in self.run_command("parameters")["parameters"] if r["name"] == name]
        return rows[0] if rows else None

    def edit_field(self, name, text):
        """Clicks the manager's expression field of that row, types the text
        over what it shows and leaves it with Enter."""
        self.replace_text(name, text)

    def bar_pixels(self, shot, world):
        fill = overlay.over_background(overlay.BAR_FILL, overlay.FADE)
        return overlay.ParametricOverlay.bar_pixels(self, shot, world, fill, 22)

    def marker_pixels(self, shot, world):
        colour = overlay.over_background(overlay.COINCIDENT, overlay.FADE)
        return overlay.ParametricOverlay.square_pixels(self, shot, world, colour)

    def middles(self):
        return [((a[0] + b[0]) / 2, (a[1] + b[1]) / 2) for a, b in self.lines().values()]

    # --- the tests, in order on one drawing ---

    def test_0_the_drawing_is_empty(self):
        self.assert_drawing_empty()
        self.hide_palettes()

    def test_1_the_typed_rectangle_is_constrained_automatically(self):
        self.show()
        self.type_lines(["line"] + ["%g,%g" % p for p in CORNERS] + ["c"])
        self.assertTrue(self.idle(), self.state())
        self.assertEqual(len(self.lines()), 4, self.entities())
        self.type_lines(["autoconstrain", "all", ""])
        self.assertTrue(self.idle(), self.state())
        self.assertIn("constraint(s) applied to 4 object(s)", " ".join(self.state()["history"]))
        found = self.inspect()
        kinds = [c["kind"] for c in found["constraints"]]
        self.assertEqual(kinds.count("coincident"), 4, kinds)
        self.assertTrue(found["satisfied"])
        # The geometry was already exact: nothing moved.
        for (a, b) in self.lines().values():
            self.assertIn(a, CORNERS)
            self.assertIn(b, CORNERS)

    def test_2_the_rectangle_follows_an_expression_typed_in_the_manager(self):
        bottom = next(h for h, (a, b) in self.lines().items() if a[1] == b[1] == 0.0)
        added = self.run_command("dcaligned", {"h1": bottom, "p1": "start",
                                               "h2": bottom, "p2": "end"})
        self.assertEqual(self.parameter("d1")["expr"], "40", added)

        self.type_lines(["PARAMETERS"])
        self.settled("d1", "field")
        self.assertTrue(self.visible("Dimensional Constraint Parameters", "text"))
        self.click(self.settled(NEW_PARAMETER, "button"))
        self.assertTrue(self.wait_until(lambda: self.parameter("user1")), self.state())
        self.assertEqual(self.parameter("user1")["expr"], "1")

        self.edit_field("user1", "25")
        self.assertTrue(self.wait_until(lambda: self.parameter("user1")["expr"] == "25"),
                        self.state())
        self.edit_field("d1", "user1 * 2")
        self.assertTrue(self.wait_until(lambda: abs(self.length(bottom) - 50.0) < EPS),
                        (self.state(), self.lines()))
        d1 = self.parameter("d1")
        self.assertEqual((d1["expr"], d1["value"]), ("user1 * 2", 50.0))
        found = self.inspect()
        self.assertTrue(found["satisfied"], found)
        # The whole rectangle followed: both horizontal sides are 50 long.
        widths = sorted(abs(b[0] - a[0]) for a, b in self.lines().values() if a[1] == b[1])
        self.assertEqual(len(widths), 2, self.lines())
        for w in widths:
            self.assertAlmostEqual(w, 50.0, delta=EPS)
        # The manager shows the new value.
        self.assertTrue(self.wait_until(lambda: self.visible("50", "text")))

        self.type_lines(["parametersclose"])
        self.assertTrue(self.wait_until(lambda: not self.visible("d1", "field")))

    def test_3_a_dragged_corner_keeps_the_constraints(self):
        view, canvas = self.show()
        before = self.inspect()["constraints"]
        lines = self.lines()
        # The right side: the vertical one further right.
        right = max((h for h, (a, b) in lines.items() if a[0] == b[0]),
                    key=lambda h: lines[h][0][0])
        (ax, ay), (bx, by) = lines[right]
        top = (ax, ay) if ay > by else (bx, by)
        self.ok("cmdline.key", {"key": "escape"})
        mid = self.window_point(view, canvas, (ax + bx) / 2, (ay + by) / 2)
        self.ok("ui.click", mid)
        self.assertTrue(self.wait_until(
            lambda: self.ok("ui.inspect")["session"]["selection"] == [right]))
        grip = self.window_point(view, canvas, *top)
        to = self.window_point(view, canvas, top[0] + 10.0, top[1] + 8.0)
        self.ok("ui.drag", {"x": grip["x"], "y": grip["y"], "to": [to["x"], to["y"]]})
        self.assertTrue(self.wait_until(lambda: self.lines() != lines), self.state())
        self.assertTrue(self.idle(), self.state())
        self.ok("cmdline.key", {"key": "escape"})

        found = self.inspect()
        self.assertEqual(found["constraints"], before)
        self.assertTrue(found["satisfied"], found)
        moved = self.lines()
        (cx, cy), (dx, dy) = moved[right]
        self.assertAlmostEqual(cx, dx, delta=EPS)  # still vertical
        self.assertGreater(max(cy, dy), top[1] + 1.0)  # the corner went up
        bottom = min((h for h, (a, b) in moved.items() if a[1] == b[1]),
                     key=lambda h: moved[h][0][1])
        self.assertAlmostEqual(self.length(bottom), 50.0, delta=EPS)

    def test_4_bars_and_markers_are_on_the_screen(self):
        shot = self.shot()
        for middle in self.middles():
            self.assertGreater(self.bar_pixels(shot, middle), 100, middle)
        corners = [xy(g["anchors"][0]) for g in self.inspect()["glyphs"]
                   if g["kind"] == "Coincident"]
        self.assertEqual(len(corners), 4, corners)
        for corner in corners:
            self.assertGreater(self.marker_pixels(shot, corner), 10, corner)

    def test_5_constraint_settings_hide_the_bars(self):
        self.type_lines(["CSETTINGS"])
        box = self.settled("Show constraint bars", "checkbox")
        self.assertTrue(box["selected"])
        self.click(box)
        self.assertTrue(self.wait_until(
            lambda: not self.inspect()["settings"]["barsVisible"]), self.state())
        self.assertFalse(self.settled("Show constraint bars", "checkbox")["selected"])
        self.ok("ui.menu.invoke", {"command": "ui.dialog.close"})
        self.assertTrue(self.wait_until(
            lambda: not self.visible("Show constraint bars", "checkbox")))
        shot = self.shot()
        for middle in self.middles():
            self.assertEqual(self.bar_pixels(shot, middle), 0, middle)
        # One undo brings them back.
        self.run_command("undo")
        self.assertTrue(self.inspect()["settings"]["barsVisible"])
        shot = self.shot()
        for middle in self.middles():
            self.assertGreater(self.bar_pixels(shot, middle), 100, middle)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
