#!/usr/bin/python3
"""An associative dimension in the real program, with real pointer input: a
line drawn, DIMLINEAR placed by three clicks (the first two snapped to the
line's end points), then the line's end dragged by its grip and the whole
line moved. Each time the dimension's definition points follow the line,
read back through the control channel, and the screen shows its new text.
Last, DIMBASELINE stacks one dimension on it, and Enter asks for the next
base dimension, picked by a click, instead of ending the command.

Usage: dimension_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
from workflow_test import PointerCase, xy

LINE = ((0.0, 0.0), (10.0, 0.0))
DIM_AT = (5.0, 4.0)
STRETCHED_END = (16.0, 0.0)
MOVE_BY = (0.0, -3.0)
# The view every screenshot is taken in: the whole dimension with room about it.
VIEW_CENTER = (8.0, 2.0)
VIEW_HEIGHT = 24.0


class DimensionChannel(PointerCase):
    view_center = VIEW_CENTER
    view_height = VIEW_HEIGHT

    # --- helpers ---

    def entity(self, handle):
        return next(e for e in self.entities() if e["handle"] == handle)

    def of_type(self, kind):
        return [e for e in self.entities() if e["type"] == kind]

    def with_osmode(self, value):
        before = self.run_command("getvar", {"name": "OSMODE"})["value"]
        self.run_command("setvar", {"name": "OSMODE", "value": value})
        self.addCleanup(self.run_command, "setvar", {"name": "OSMODE", "value": before})

    def dimension(self):
        dims = self.of_type("Dimension")
        self.assertEqual(len(dims), 1, dims)
        return dims[0]

    def points_of(self, dim):
        g = dim["geometry"]
        return xy(g["p13"]), xy(g["p14"]), xy(g["defpt"])

    def text_box(self, p13, p14):
        """A drawing rectangle round the middle of the dimension line, where
        its text stands."""
        mid = (p13[0] + p14[0]) / 2
        return (mid - 3.0, DIM_AT[1] - 1.5), (mid + 3.0, DIM_AT[1] + 1.5)

    # --- the tests, in order on one drawing ---

    def test_0_the_drawing_is_empty(self):
        self.assert_drawing_empty()

    def test_1_three_clicks_place_a_dimension_on_the_line(self):
        before = {e["handle"] for e in self.entities()}
        self.type_lines(["line", "%g,%g" % LINE[0], "%g,%g" % LINE[1], ""])
        self.assertTrue(self.idle(), self.state())
        lines = [e for e in self.of_type("Line") if e["handle"] not in before]
        self.assertEqual(len(lines), 1)

        self.with_osmode(1)  # Endpoint alone
        view, canvas = self.show()
        self.type_lines(["dimlinear"])
        self.assertTrue(self.wait_until(
            lambda: "first extension line origin" in self.state()["prompt"]), self.state())
        # A few pixels off each end: the snap puts the origins exactly there.
        for end in LINE:
            p = self.window_point(view, canvas, *end)
            self.ok("ui.click", {"x": p["x"] + 3, "y": p["y"] - 2})
        self.assertTrue(self.wait_until(
            lambda: "dimension line location" in self.state()["prompt"]), self.state())
        self.ok("ui.click", self.window_point(view, canvas, *DIM_AT))
        self.assertTrue(self.idle(), self.state())
        # A new drawing measures in the Standard style, to four places.
        self.assertIn("Dimension text = 10.0000", self.state()["history"])

        p13, p14, defpt = self.points_of(self.dimension())
        self.assertEqual((p13, p14), LINE)
        self.assertAlmostEqual(defpt[0], DIM_AT[0], delta=0.1)
        self.assertAlmostEqual(defpt[1], DIM_AT[1], delta=0.1)
        shot = self.shot()
        self.assertGreater(shot.ink_in(*self.text_box(p13, p14)), 20)

    def test_2_dragging_the_line_end_takes_the_dimension_along(self):
        line = self.of_type("Line")[0]["handle"]
        p13, p14, defpt = self.points_of(self.dimension())
        before = self.shot()
        box = self.text_box(p13, STRETCHED_END)

        view, canvas = self.show()
        self.ok("cmdline.key", {"key": "escape"})
        self.ok("ui.click", self.window_point(view, canvas, 3.0, 0.0))
        self.assertTrue(self.wait_until(
            lambda: line in self.ok("ui.inspect")["session"]["selection"]), self.state())
        # A click on the end grip makes it hot; the new end is typed.
        self.ok("ui.click", self.window_point(view, canvas, *LINE[1]))
        self.assertTrue(self.wait_until(lambda: self.state()["running"] == "grip"),
                        self.state())
        self.type_lines(["%g,%g" % STRETCHED_END])
        self.assertTrue(self.idle(), self.state())
        geometry = self.entity(line)["geometry"]
        self.assertEqual((xy(geometry["a"]), xy(geometry["b"])), (LINE[0], STRETCHED_END))

        new13, new14, new_defpt = self.points_of(self.dimension())
        self.assertEqual((new13, new14), (LINE[0], STRETCHED_END))
        self.assertAlmostEqual(new_defpt[1], defpt[1], delta=1e-9)

        # The first frame that shows the drawing at its new revision shows
        # the new text.
        after = self.shot()
        self.assertNotEqual(after.crop(*box), before.crop(*box),
                            "the text region did not change on the screen")
        self.assertGreater(after.ink_in(*box), 20)

    def test_3_moving_the_whole_line_moves_the_dimension(self):
        line = self.of_type("Line")[0]["handle"]
        p13, p14, _ = self.points_of(self.dimension())
        before = self.shot()
        self.run_command("move", {"handles": [line], "delta": list(MOVE_BY)})
        new13, new14, _ = self.points_of(self.dimension())
        moved = lambda p: (p[0] + MOVE_BY[0], p[1] + MOVE_BY[1])
        self.assertEqual((new13, new14), (moved(p13), moved(p14)))
        after = self.shot()
        # The line and the foot of the first extension line are now down there.
        low = ((p13[0] - 0.5, MOVE_BY[1] - 0.2), (p13[0] + 0.5, MOVE_BY[1] + 1.0))
        self.assertGreater(after.ink_in(*low), before.ink_in(*low))

    def test_4_enter_at_dimbaseline_asks_for_the_next_base(self):
        [first] = self.of_type("Dimension")
        p13, p14, defpt = self.points_of(first)
        self.with_osmode(0)
        self.type_lines(["dimbaseline"])
        self.assertTrue(self.prompt_has("Specify a second extension line origin"), self.state())
        self.type_lines(["%g,%g" % (p14[0] + 4.0, p14[1])])
        self.assertTrue(self.wait_until(lambda: len(self.of_type("Dimension")) == 2), self.state())
        second = next(d for d in self.of_type("Dimension") if d["handle"] != first["handle"])
        spaced = xy(second["geometry"]["defpt"])[1]
        self.assertGreater(spaced, defpt[1])

        # Enter asks for the dimension to go on from instead of ending.
        self.type_lines([""])
        self.assertTrue(self.wait_until(
            lambda: self.state()["prompt"] == "DIMBASELINE Select base dimension:"), self.state())
        # A click on the first dimension's line, near its first origin.
        view, canvas = self.show()
        self.ok("ui.click", self.window_point(view, canvas, p13[0] + 1.0, defpt[1]))
        self.assertTrue(self.prompt_has("Specify a second extension line origin"), self.state())
        self.type_lines(["%g,%g" % (p14[0] + 8.0, p14[1])])
        self.assertTrue(self.wait_until(lambda: len(self.of_type("Dimension")) == 3), self.state())
        # Stacked on the first again: at the second one's level, not beyond it.
        third = next(d for d in self.of_type("Dimension")
                     if d["handle"] not in (first["handle"], second["handle"]))
        self.assertEqual(xy(third["geometry"]["p13"]), p13)
        self.assertAlmostEqual(xy(third["geometry"]["defpt"])[1], spaced, delta=1e-9)

        # Enter at the base prompt ends the command.
        self.type_lines([""])
        self.assertTrue(self.wait_until(
            lambda: self.state()["prompt"] == "DIMBASELINE Select base dimension:"), self.state())
        self.type_lines([""])
        self.assertTrue(self.idle(), self.state())
        self.assertEqual(len(self.of_type("Dimension")), 3)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
