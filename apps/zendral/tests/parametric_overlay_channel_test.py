#!/usr/bin/python3
"""The parametric overlay in the real program, on a DXF drawing that holds
two lines meeting at a corner and a circle, with a horizontal, a vertical, a
coincident and a fix constraint and two dimensional ones (d1 = 8 on the
first line, rad1 = 1.5 on the circle). Opened, the canvas shows a
constraint bar beside each constrained object with its glyphs, the blue
coincident square at the corner and the labels of the dimensional
constraints; the bars follow a zoom and a pan; hiding all bars takes them
off the screen while the labels stay; a double click on the label d1 opens
its editor, and 10 typed with Enter makes the line 10 long; neither that
double click nor the edit leaves a selection window behind on the canvas.

Usage: parametric_overlay_channel_test.py <zendral executable> <fixture DXF>
Run under xvfb-run; without a display the tests are skipped."""

import math
import os
import shutil
import sys
import tempfile
import unittest

import control_channel_test as channel
from workflow_test import PointerCase, frame_shot, pointer_screen, Screen, xy

FIXTURE = None

# The fixture: line 100 from (0, 0) to (8, 0), horizontal; line 101 from
# (8, 0) to (8, 5), vertical; they meet at (8, 0) (coincident); circle 102
# at (3, 3) of radius 1.5, its centre fixed.
ANCHOR_A = (4.0, 0.0)   # the middle of line 100
ANCHOR_B = (8.0, 2.5)   # the middle of line 101
ANCHOR_C = (3.0, 3.0)   # the circle's centre
CORNER = (8.0, 0.0)

# Premultiplied colours at the default transparency (50 %: faded by 0.625),
# laid over the dark model background (34, 40, 47).
BACKGROUND = (34, 40, 47)
BAR_FILL = (185, 190, 198)
COINCIDENT = (61, 139, 253)
GLYPH = (38, 43, 51)
FADE = 0.625


def over_background(rgb, f, background=BACKGROUND):
    """A colour faded by f and laid over a background (the model's)."""
    alpha = int(255 * f + 0.5) / 255
    return tuple(min(255, round(int(c * f + 0.5) + b * (1 - alpha)))
                 for c, b in zip(rgb, background))


def near(p, q, tolerance=14):
    return all(abs(a - b) <= tolerance for a, b in zip(p, q))


class ParametricOverlay(PointerCase):
    view_center = (4.0, 2.5)
    view_height = 10.0

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.tmp = tempfile.TemporaryDirectory()
        cls.path = os.path.join(cls.tmp.name, "constrained.dxf")
        shutil.copyfile(FIXTURE, cls.path)

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.tmp.cleanup()

    # --- helpers ---

    def bar_pixels(self, shot, world, colour, width=40):
        """Pixels of the colour in the rectangle where a bar anchored at the
        world point stands: 8 points right of and below its screen point,
        22 high."""
        sx, sy = shot.pixel(*world)
        found = 0
        for y in range(sy + 9, sy + 29):
            for x in range(sx + 9, sx + 8 + width):
                if near(shot.rows[y][x][:3], colour):
                    found += 1
        return found

    def square_pixels(self, shot, world, colour):
        sx, sy = shot.pixel(*world)
        return sum(1 for y in range(sy - 2, sy + 3) for x in range(sx - 2, sx + 3)
                   if near(shot.rows[y][x][:3], colour))

    def label(self, text):
        return self.settled(text, "button")

    def line_length(self, handle):
        for e in self.entities():
            if e["handle"] == handle:
                g = e["geometry"]
                (ax, ay), (bx, by) = xy(g["a"]), xy(g["b"])
                return math.hypot(bx - ax, by - ay)
        self.fail("no line %s" % handle)

    # Up and left of the sketch: empty canvas, and the stretch between it
    # and the sketch.
    FAR = (-3.0, 4.5)
    STRETCH = ((-2.5, 1.0), (-0.5, 4.0))

    def stretch_with_pointer_far(self, view, canvas):
        """The pixels of the empty stretch with the pointer moved far up and
        left of the sketch, as a settled frame shows them."""
        self.ok("ui.move", self.window_point(view, canvas, *self.FAR))
        shot = pointer_screen(self, view)
        return [shot.rows[py][px][:3] for px, py in shot.area(*self.STRETCH)]

    def assert_no_window_follows(self, view, canvas, before):
        """Finds the empty stretch as it was (`before`) with the pointer far
        up and left, then clicks there and finds nothing selected. A window
        left pending by clicks on a label would follow the pointer as a
        tinted band over the stretch, and the click would finish it,
        selecting what it crosses."""
        now = self.stretch_with_pointer_far(view, canvas)
        self.assertEqual(len(now), len(before))
        changed = sum(1 for p, q in zip(now, before) if not near(p, q, 4))
        self.assertEqual(changed, 0, "a selection window follows the pointer")
        self.ok("ui.click", self.window_point(view, canvas, *self.FAR))
        # A click on empty canvas starts a window of its own: Escape ends it.
        self.addCleanup(self.ok, "cmdline.key", {"key": "escape"})
        frame_shot(self)
        self.assertEqual(self.ok("ui.inspect")["session"]["selection"], [])

    # --- the tests, in order on one drawing ---

    def test_0_the_fixture_opens_with_its_constraints(self):
        self.hide_palettes()
        self.run_command("open", {"path": self.path})
        self.assertTrue(self.wait_until(lambda: len(self.entities()) == 3), self.entities())
        inspected = self.run_command("constraints.inspect")
        self.assertEqual(len(inspected["glyphs"]), 6)
        self.assertTrue(inspected["satisfied"])

    def test_1_bars_markers_and_labels_are_on_the_canvas(self):
        shot = self.shot()
        fill = over_background(BAR_FILL, FADE)
        # Line 100 has one glyph (Horizontal): a bar 22 wide.
        self.assertGreater(self.bar_pixels(shot, ANCHOR_A, fill, 22), 100)
        self.assertGreater(self.bar_pixels(shot, ANCHOR_A, GLYPH, 22), 8)
        self.assertGreater(self.bar_pixels(shot, ANCHOR_B, fill, 22), 100)
        self.assertGreater(self.bar_pixels(shot, ANCHOR_C, fill, 22), 100)
        self.assertGreater(self.square_pixels(shot, CORNER, over_background(COINCIDENT, FADE)),
                           10)
        # Where no object is constrained there is no bar.
        self.assertEqual(self.bar_pixels(shot, (0.0, 4.0), fill), 0)
        # The labels of both dimensional constraints, with their values.
        for text in ("d1=8.0000", "rad1=1.5000"):
            x, y, w, h = self.label(text)["rect"]
            inked = sum(1 for py in range(int(y), int(y + h)) for px in range(int(x), int(x + w))
                        if not near(shot.rows[py][px][:3], BACKGROUND, 30))
            self.assertGreater(inked, 20, text)

    def test_2_the_bars_follow_zoom_and_pan(self):
        fill = over_background(BAR_FILL, FADE)
        for center, height in (((0.0, 0.0), 20.0), ((6.0, 1.0), 6.0)):
            shot = self.shot(center, height)
            self.assertGreater(self.bar_pixels(shot, ANCHOR_A, fill, 22), 100, (center, height))
            self.assertGreater(self.square_pixels(shot, CORNER,
                                                  over_background(COINCIDENT, FADE)), 10)

    def test_3_hiding_all_bars_keeps_the_labels(self):
        fill = over_background(BAR_FILL, FADE)
        self.run_command("constraintbar.hideall")
        shot = self.shot()
        self.assertEqual(self.bar_pixels(shot, ANCHOR_A, fill, 22), 0)
        self.assertEqual(self.square_pixels(shot, CORNER, over_background(COINCIDENT, FADE)), 0)
        self.label("d1=8.0000")
        self.run_command("constraintbar.showall")
        self.assertGreater(self.bar_pixels(self.shot(), ANCHOR_A, fill, 22), 100)

    def test_4_a_layout_sheet_shows_no_bars(self):
        self.run_command("layout.set", {"name": "Layout1"})
        shot = self.shot()
        fill = over_background(BAR_FILL, FADE, shot.paper[:3])
        for anchor in (ANCHOR_A, ANCHOR_B, ANCHOR_C):
            self.assertEqual(self.bar_pixels(shot, anchor, fill, 22), 0, anchor)
        self.assertEqual(self.visible("d1=8.0000", "button"), [])
        self.run_command("layout.set", {"name": "Model"})
        shot = self.shot()
        self.assertGreater(self.bar_pixels(shot, ANCHOR_A, over_background(BAR_FILL, FADE), 22),
                           100)

    def test_5_a_double_click_on_a_label_edits_its_value(self):
        view, canvas = self.show()
        self.assertAlmostEqual(self.line_length("100"), 8.0, places=6)
        self.assertEqual(self.ok("ui.inspect")["session"]["selection"], [])
        before = self.stretch_with_pointer_far(view, canvas)
        x, y = self.middle(self.label("d1=8.0000"))
        self.ok("ui.click", {"x": x, "y": y, "count": 2})
        self.settled("d1", "textfield")
        self.ok("ui.text", {"text": "10"})
        self.ok("ui.key", {"key": "Enter"})
        self.assertTrue(self.wait_until(lambda: abs(self.line_length("100") - 10.0) < 1e-6),
                        (self.state(), self.entities()))
        self.label("d1=10.0000")
        self.assertEqual(self.visible("d1", "textfield"), [])
        # The clicks on the label were the label's alone.
        self.assert_no_window_follows(view, canvas, before)
        # One step undoes it.
        self.run_command("undo")
        self.assertAlmostEqual(self.line_length("100"), 8.0, places=6)

    def test_6_a_fit_and_the_freedom_box_stay_clear_of_the_command_line(self):
        bar = self.settled("Command line", "field")
        bar_top = bar["rect"][1]
        # A tall line beside the sketch, so that the drawing's height decides
        # the fit whatever the window's shape.
        self.run_command("line", {"points": [[-2.0, -20.0], [-2.0, 25.0]]})
        self.addCleanup(self.run_command, "undo")
        self.run_command("zoom", {"mode": "extents"})
        _, _, rows, shows = frame_shot(self)
        shot = Screen(rows, shows["view"], shows["canvasRect"])
        # The lowest point of the drawing stands above the command line.
        self.assertLess(shot.pixel(-2.0, -20.0)[1], bar_top, (shows, bar))
        # Still a fit: the top of the drawing is near the canvas's top.
        self.assertLess(shot.pixel(-2.0, 25.0)[1] - shows["canvasRect"][1],
                        0.1 * shows["canvasRect"][3], shows)

        def freedom_box():
            found = [e for e in self.call("ui.elements", {"role": "text"})["result"]
                     if e["visible"] and e["label"].startswith("Degrees of freedom")]
            return found[0] if len(found) == 1 else None

        box = self.wait_until(freedom_box)
        self.assertIsNotNone(box, "no degrees-of-freedom box among the texts")
        x, y, w, h = box["rect"]
        self.assertLessEqual(y + h, bar_top, (box, bar))


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    FIXTURE = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
