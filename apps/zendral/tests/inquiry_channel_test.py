#!/usr/bin/python3
"""The inquiry commands in the real program, with real pointer input: AREA
of a square's corners clicked on the canvas, AREA of a rectangle less the
circle inside it picked in the Add and Subtract modes, and CAL typed
transparently at CIRCLE's radius prompt, and COUNT of the block references
of a corpus drawing opened beside. What each says is read word for
word in the command history, what it makes (or leaves alone) in the drawing
through the control channel, and the circle on the screen.

Each test starts on a drawing cleared of what the one before made, with its
own figures and view.

Usage: inquiry_channel_test.py <zendral executable>
Run under cmake/with_display.sh; without a display the tests are skipped."""

import math
import os
import shutil
import sys
import tempfile
import unittest

import control_channel_test as channel
from workflow_test import PointerCase, xy

# A square of side 5 standing on a corner, so that neither its sides nor its
# diagonals run along the axes: area 25, perimeter 20.
SQUARE = [(0.0, 0.0), (4.0, 3.0), (1.0, 7.0), (-3.0, 4.0)]
SQUARE_VIEW = ((0.5, 3.0), 12.0)
# A point clicked by mistake and taken back with Undo.
STRAY = (0.5, 3.5)

# A 10 by 5 rectangle with a circle of radius 1 well inside it, and where
# each is picked: on the rectangle's right side, on the circle's left
# quadrant, far from each other.
RECT = ((0.0, 0.0), (10.0, 5.0))
HOLE = ((5.0, 2.5), 1.0)
RECT_PICK = (10.0, 2.5)
HOLE_PICK = (4.0, 2.5)
RECT_VIEW = ((5.0, 2.5), 10.0)

# The circle whose radius CAL works out: its value is shown to ten places
# and handed to CIRCLE in full.
CAL_CENTER = (3.0, -2.0)
CAL_EXPR = "sqrt(2)*2"
CAL_RADIUS = math.sqrt(2) * 2
CAL_TEXT = "2.8284271247"
CAL_VIEW = (CAL_CENTER, 10.0)

# A corpus drawing with named and anonymous block references (the anonymous
# ones are dynamic block variants, counted under the block they vary), and
# the box of its MyBlock reference.
CORPUS = os.environ.get("ZENDRAL_CORPUS", "/work/shared/corpus")
COUNTED = "sample_AC1018_ascii.dxf"
MYBLOCK_BOX = ((906.2, 1.9), (935.2, 30.8))

# The snap modes: Endpoint alone, or none.
ENDPOINT, NO_SNAP = 1, 0


class InquiryChannel(PointerCase):
    def setUp(self):
        super().setUp()
        # The views are wider than they are high.
        self.hide_palettes()
        self.osmode = self.run_command("getvar", {"name": "OSMODE"})["value"]
        self.addCleanup(self.run_command, "setvar", {"name": "OSMODE", "value": self.osmode})
        self.seen = self.state()["history"]

    # --- helpers ---

    def snaps(self, mode):
        self.run_command("setvar", {"name": "OSMODE", "value": mode})

    def clear_drawing(self):
        """Erases what earlier tests drew; the drawing is then empty."""
        handles = [e["handle"] for e in self.entities()]
        if handles:
            self.run_command("erase", {"handles": handles})
        self.assertEqual(self.entities(), [])

    def revision(self):
        docs = self.ok("ui.inspect")["session"]["documents"]
        return next(d for d in docs if d["active"])["revision"]

    def new_lines(self):
        """The history lines added since the last call (the state's history
        is its last lines: the new ones follow the longest end of what was
        seen before that it begins with)."""
        history = self.state()["history"]
        seen = self.seen
        start = next((i for i in range(len(seen))
                      if history[:len(seen) - i] == seen[i:]), len(seen))
        self.seen = history
        return history[len(seen) - start:]

    def typed(self, text, prompt):
        """Types a line, then waits for the command line to ask this."""
        self.ok("cmdline.input", {"text": text})
        self.prompt_is(prompt)

    def last_point(self):
        return tuple(self.run_command("getvar", {"name": "LASTPOINT"})["value"][:2])

    def click_point(self, view, canvas, at, off=(0, 0)):
        """A click at a drawing point, `off` window points away from it; the
        command has taken it once LASTPOINT is where it was meant to land."""
        p = self.window_point(view, canvas, *at)
        self.ok("ui.click", {"x": p["x"] + off[0], "y": p["y"] + off[1]})
        self.assertTrue(self.wait_until(lambda: self.last_point() == at), self.last_point())

    def pick(self, view, canvas, at, said):
        """A click on an object at a "Select objects" prompt; the command has
        taken it once the history ends with what it says."""
        self.ok("ui.click", self.window_point(view, canvas, *at))
        self.assertTrue(self.wait_until(lambda: self.state()["history"][-len(said):] == said),
                        self.state())

    # --- the tests, in order on one drawing ---

    def test_0_the_drawing_is_empty(self):
        self.assert_drawing_empty()

    def test_1_area_of_clicked_corners(self):
        self.clear_drawing()
        self.run_command("pline", {"vertices": [list(p) for p in SQUARE], "closed": True})
        self.snaps(ENDPOINT)
        view, canvas = self.show(*SQUARE_VIEW)
        before = self.revision()
        self.new_lines()

        self.typed("area", "AREA Specify first corner point or [Object/Add area/Subtract area] "
                   "<Object>:")
        # A few points off each corner: the snap puts the corner itself.
        self.click_point(view, canvas, SQUARE[0], (3, -2))
        self.prompt_is("AREA Specify next point or [Arc/Length/Undo]:")
        for corner in SQUARE[1:]:
            self.click_point(view, canvas, corner, (3, -2))
            self.prompt_is("AREA Specify next point or [Arc/Length/Undo/Total] <Total>:")
        # A fifth point in the middle, far from every end, taken back.
        self.ok("ui.click", self.window_point(view, canvas, *STRAY))
        self.assertTrue(self.wait_until(lambda: self.last_point() != SQUARE[-1]))
        self.typed("u", "AREA Specify next point or [Arc/Length/Undo/Total] <Total>:")
        # Enter takes the default, Total: the square alone is measured.
        self.ok("cmdline.input", {"text": ""})
        self.assertTrue(self.idle(), self.state())

        self.assertEqual(self.new_lines(),
                         ["Command: AREA", "Area = 25.0000, Perimeter = 20.0000"])
        self.assertEqual(self.revision(), before)
        self.assertEqual(len(self.entities()), 1)

    def test_2_area_of_a_rectangle_less_the_circle_inside(self):
        self.clear_drawing()
        (x0, y0), (x1, y1) = RECT
        rect = self.run_command("rectang", {"p1": [x0, y0], "p2": [x1, y1]})["handle"]
        center, radius = HOLE
        hole = self.run_command("circle", {"center": list(center), "radius": radius})["handle"]
        self.snaps(NO_SNAP)
        view, canvas = self.show(*RECT_VIEW)
        before = self.revision()
        self.new_lines()

        self.typed("area", "AREA Specify first corner point or [Object/Add area/Subtract area] "
                   "<Object>:")
        self.typed("a", "AREA Specify first corner point or [Object/Subtract area]:")
        self.typed("o", "AREA (ADD mode) Select objects:")
        self.pick(view, canvas, RECT_PICK,
                  ["Area = 50.0000, Perimeter = 30.0000", "Total area = 50.0000"])
        # Still adding: Enter goes back to corners, in the same mode.
        self.typed("", "AREA Specify first corner point or [Object/Subtract area]:")
        self.typed("s", "AREA Specify first corner point or [Object/Add area]:")
        self.typed("o", "AREA (SUBTRACT mode) Select objects:")
        self.pick(view, canvas, HOLE_PICK,
                  ["Area = 3.1416, Perimeter = 6.2832", "Total area = 46.8584"])
        self.typed("", "AREA Specify first corner point or [Object/Add area]:")
        # Enter with no corners ends the command.
        self.ok("cmdline.input", {"text": ""})
        self.assertTrue(self.idle(), self.state())

        self.assertEqual(self.new_lines(), [
            "Command: AREA",
            "Area = 50.0000, Perimeter = 30.0000", "Total area = 50.0000",
            "Area = 3.1416, Perimeter = 6.2832", "Total area = 46.8584",
        ])
        self.assertEqual(self.revision(), before)
        self.assertEqual(sorted(e["handle"] for e in self.entities()), sorted([rect, hole]))

    def test_3_cal_at_the_radius_prompt_gives_the_circle_its_radius(self):
        self.clear_drawing()
        empty = self.shot(*CAL_VIEW)
        self.new_lines()

        self.typed("circle", "CIRCLE Specify center point for circle or "
                   "[3P/2P/Ttr (tan tan radius)]:")
        self.typed("%g,%g" % CAL_CENTER, "CIRCLE Specify radius of circle or [Diameter]:")
        self.typed("'cal", ">>CAL >> Expression:")
        self.ok("cmdline.input", {"text": CAL_EXPR})
        self.assertTrue(self.idle(), self.state())

        self.assertEqual(self.new_lines(), ["Command: CIRCLE", ">>CAL", CAL_TEXT,
                                            "Resuming CIRCLE command."])
        circles = self.entities()
        self.assertEqual([e["type"] for e in circles], ["Circle"], circles)
        g = circles[0]["geometry"]
        self.assertEqual(xy(g["center"]), CAL_CENTER)
        # The value in full, not the ten places shown.
        self.assertEqual(g["radius"], CAL_RADIUS)

        shot = self.shot(*CAL_VIEW)
        cx, cy = CAL_CENTER

        def ring(r):
            return [(cx + r * math.cos(a * math.pi / 12), cy + r * math.sin(a * math.pi / 12))
                    for a in range(24)]

        on = ring(CAL_RADIUS)
        self.assertEqual(shot.drawn(on), on)
        self.assertEqual(empty.drawn(on), [])
        # Nothing a little inside or outside it: not a circle of the radius
        # rounded to a tenth either way.
        for r in (CAL_RADIUS - 0.3, CAL_RADIUS + 0.3):
            self.assertEqual(shot.drawn(ring(r)), [], r)

    def test_4_count_lists_the_block_references_of_a_corpus_drawing(self):
        source = os.path.join(CORPUS, COUNTED)
        if not os.path.isfile(source):
            self.skipTest("no corpus drawing")
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, COUNTED)
        shutil.copyfile(source, path)
        self.run_command("open", {"path": path})
        self.addCleanup(self.run_command, "close")
        before = self.revision()
        self.new_lines()

        self.typed("count", "COUNT Select object to count or [List/Spaces] <List>:")
        # Enter takes the default, the list of every block in model space.
        self.ok("cmdline.input", {"text": ""})
        self.assertTrue(self.idle(), self.state())
        self.assertEqual(self.new_lines(), [
            "Command: COUNT",
            "Block references in model space:",
            "  MyBlock: 1", "  my_block: 1", "  my_block_v2: 2", "  Total: 4",
        ])
        self.assertEqual(self.revision(), before)

        # Counting one block selects its references: MyBlock's one, drawn
        # where the view shows it.
        (x0, y0), (x1, y1) = MYBLOCK_BOX
        center = ((x0 + x1) / 2, (y0 + y1) / 2)
        one = self.run_command("count", {"block": "MyBlock", "highlight": True})
        self.assertEqual((one["block"], len(one["handles"])), ("MyBlock", 1), one)
        self.assertEqual(self.ok("ui.inspect")["session"]["selection"], one["handles"])
        shot = self.shot(center, 2 * (y1 - y0))
        self.assertGreater(shot.ink_in(*MYBLOCK_BOX), 0)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
