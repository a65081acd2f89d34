#!/usr/bin/python3
"""SPLINEDIT in the real program with real clicks on the canvas: a spline is
picked, the fit data's Move option marks its second fit point, a click puts
the point somewhere else and the command ends. The drawing holds the moved
fit point, the screen shows the curve through its new place and not through
the old one, and one U takes the whole command back.

Usage: splinedit_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
from workflow_test import PointerCase, xy

FIT = [(0.0, 0.0), (10.0, 10.0), (20.0, 0.0), (30.0, 10.0)]
TARGET = (10.0, 16.0)


class SplineditChannel(PointerCase):
    view_center = (15.0, 7.0)
    view_height = 30.0

    def splines(self):
        return [e for e in self.entities() if e["type"] == "Spline"]

    def fit_points(self, handle):
        spline = next(e for e in self.splines() if e["handle"] == handle)
        return [xy(p) for p in spline["geometry"]["fit"]]

    def test_moving_a_fit_point_by_clicks(self):
        self.hide_palettes()
        self.assert_drawing_empty()
        self.run_command("spline", {"fit": [list(p) for p in FIT]})
        splines = self.splines()
        self.assertEqual(len(splines), 1, splines)
        handle = splines[0]["handle"]
        osmode = self.run_command("getvar", {"name": "OSMODE"})["value"]
        self.run_command("setvar", {"name": "OSMODE", "value": 0})
        try:
            view, canvas = self.show()
            scale = canvas[3] / view["height"]
            self.type_lines(["splinedit"])
            self.assertTrue(self.prompt_has("SPLINEDIT Select spline"), self.state())
            # A fit point lies on the curve: the click there picks the spline.
            self.ok("ui.click", self.window_point(view, canvas, *FIT[1]))
            self.assertTrue(self.prompt_has("Enter an option"), self.state())
            self.assertEqual(self.ok("ui.inspect")["session"]["selection"], [handle])
            self.type_lines(["f", "m", "n"])
            self.assertTrue(self.wait_until(
                lambda: self.state()["prompt"] == "SPLINEDIT Specify new location or "
                                                  "[Next/Previous/Select point/eXit] <N>:"),
                self.state())

            self.ok("ui.click", self.window_point(view, canvas, *TARGET))
            moved = self.wait_until(lambda: self.fit_points(handle)[1] != FIT[1])
            self.assertTrue(moved, self.state())
            self.type_lines(["x", "x", ""])
            self.assertTrue(self.idle(), self.state())

            fit = self.fit_points(handle)
            self.assertEqual(len(fit), 4, fit)
            self.assertEqual([fit[0], fit[2], fit[3]], [FIT[0], FIT[2], FIT[3]])
            # A click lands on the canvas's pixel grid: within a pixel.
            self.assertAlmostEqual(fit[1][0], TARGET[0], delta=1.0 / scale)
            self.assertAlmostEqual(fit[1][1], TARGET[1], delta=1.0 / scale)

            screen = self.shot()
            self.assertTrue(screen.drawn_near(*TARGET), "the curve is not through its new point")
            self.assertFalse(screen.drawn_near(*FIT[1]), "the curve still runs through the old point")
            for p in (FIT[0], FIT[2], FIT[3]):
                self.assertTrue(screen.drawn_near(*p), p)

            # The whole command is one undo step.
            self.type_lines(["u"])
            self.assertTrue(self.wait_until(lambda: self.fit_points(handle) == FIT),
                            self.fit_points(handle))
            screen = self.shot()
            self.assertTrue(screen.drawn_near(*FIT[1]))
            self.assertFalse(screen.drawn_near(*TARGET))
        finally:
            self.ok("cmdline.key", {"key": "escape"})
            self.run_command("setvar", {"name": "OSMODE", "value": osmode})


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
