#!/usr/bin/python3
"""A sheet set up the way a drafter does it, in the real program: a new
layout, a viewport opened by MVIEW with two clicks on the sheet, its scale set
to 1:50 from the status bar's scale list, and one layer frozen in that
viewport alone with VPLAYER. The screenshot of the sheet shows the model at
1:50 inside the viewport, without the frozen layer.

Usage: layout_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
from workflow_test import PointerCase

# Model space: a circle on layer Shown and a rectangle round it on layer
# Hidden, both centred on the origin (millimetres).
CIRCLE_RADIUS = 1000.0
RECT_HALF = (3000.0, 2000.0)
# The viewport's corners on the sheet, clicked on the canvas.
CORNER_A = (20.0, 20.0)
CORNER_B = (180.0, 120.0)
SHEET_MIDDLE = (100.0, 70.0)
SHEET_VIEW_HEIGHT = 150.0
SCALE = 1.0 / 50.0


def box_round(center, half):
    return (center[0] - half, center[1] - half), (center[0] + half, center[1] + half)


class LayoutChannel(PointerCase):
    view_center = SHEET_MIDDLE
    view_height = SHEET_VIEW_HEIGHT

    def setUp(self):
        super().setUp()
        # The viewport's corners lie wider apart than the sheet view is high.
        self.hide_palettes()

    def viewports(self):
        """The user viewports of the current layout, as `viewport.set`
        describes them."""
        found = [e for e in self.entities() if e["type"] == "Viewport"]
        return [e for e in found if e["geometry"].get("id") != 1]

    def the_viewport(self):
        vps = self.viewports()
        self.assertEqual(len(vps), 1, vps)
        return vps[0]

    def sheet_point(self, vp, model):
        """Where a model point shows on the sheet through the viewport."""
        g = vp["geometry"]
        k = g["height"] / g["viewHeight"]
        c, vc = g["center"], g["viewCenter"]
        return (c["x"] + (model[0] - vc["x"]) * k, c["y"] + (model[1] - vc["y"]) * k)

    def ring_ink(self, screen, center, radius):
        """Ink at four points of a circle on the sheet."""
        total = 0
        for dx, dy in ((radius, 0), (-radius, 0), (0, radius), (0, -radius)):
            total += screen.ink_in(*box_round((center[0] + dx, center[1] + dy), 1.5))
        return total

    def click_sheet(self, point):
        view, canvas = self.show()
        self.ok("ui.click", self.window_point(view, canvas, *point))

    def element(self, label):
        visible = self.wait_until(lambda: [
            w for w in self.call("ui.elements", {"label": label})["result"]
            if w.get("visible", True)])
        self.assertTrue(visible, "no control labelled %r" % label)
        return visible[0]

    def click_element(self, label):
        x, y, w, h = self.element(label)["rect"]
        self.ok("ui.click", {"x": x + w / 2, "y": y + h / 2})

    # --- the tests, in order on one drawing ---

    def test_0_the_drawing_is_empty(self):
        self.assert_drawing_empty()

    def test_1_model_and_a_new_layout(self):
        self.run_command("layer.new", {"name": "Shown", "current": True})
        self.run_command("circle", {"center": [0, 0], "radius": CIRCLE_RADIUS})
        self.run_command("layer.new", {"name": "Hidden", "current": True})
        rx, ry = RECT_HALF
        self.run_command("rectang", {"p1": [-rx, -ry], "p2": [rx, ry]})
        self.run_command("layer.current", {"name": "0"})

        made = self.run_command("layout.new", {"name": "Sheet", "viewport": False})
        self.assertEqual(made, {"name": "Sheet", "viewport": None})
        self.run_command("layout.set", {"name": "Sheet"})
        self.assertEqual(self.viewports(), [])

    def test_2_mview_by_two_clicks(self):
        self.type_lines(["mview"])
        self.assertTrue(self.prompt_has("Specify corner of viewport"), self.state())
        self.click_sheet(CORNER_A)
        self.assertTrue(self.prompt_has("Specify opposite corner"), self.state())
        self.click_sheet(CORNER_B)
        self.assertTrue(self.idle(), self.state())
        g = self.the_viewport()["geometry"]
        self.assertAlmostEqual(g["center"]["x"], SHEET_MIDDLE[0], delta=0.5)
        self.assertAlmostEqual(g["center"]["y"], SHEET_MIDDLE[1], delta=0.5)
        self.assertAlmostEqual(g["width"], CORNER_B[0] - CORNER_A[0], delta=1.0)
        self.assertAlmostEqual(g["height"], CORNER_B[1] - CORNER_A[1], delta=1.0)
        # A new viewport shows the whole model, so not yet at 1:50.
        self.assertNotAlmostEqual(g["height"] / g["viewHeight"], SCALE, places=4)

    def test_3_scale_from_the_status_bar(self):
        vp = self.the_viewport()
        self.run_command("mspace", {"handle": vp["handle"]})
        self.click_element("Viewport scale")
        self.click_element("1:50")
        g = channel.wait_for(lambda: self.the_viewport()["geometry"],
                             lambda g: abs(g["height"] / g["viewHeight"] - SCALE) < 1e-9)
        self.assertLess(abs(g["height"] / g["viewHeight"] - SCALE), 1e-9, g)
        self.run_command("pspace")

    def test_4_a_layer_frozen_in_that_viewport_only(self):
        vp = self.the_viewport()
        sheet_circle = self.sheet_point(vp, (0.0, 0.0))
        radius = CIRCLE_RADIUS * SCALE
        corner = self.sheet_point(vp, RECT_HALF)
        before = self.shot()
        self.assertGreater(self.ring_ink(before, sheet_circle, radius), 0)
        self.assertGreater(before.ink_in(*box_round(corner, 2.0)), 0)

        self.run_command("mspace", {"handle": vp["handle"]})
        self.type_lines(["vplayer", "freeze", "Hidden", "current", ""])
        self.assertTrue(self.idle(), self.state())
        self.run_command("pspace")
        g = self.the_viewport()["geometry"]
        self.assertEqual(g["frozenLayers"], ["Hidden"])
        # Frozen in the viewport only: the layer itself stays thawed.
        layers = self.run_command("layer")["layers"]
        hidden = [l for l in layers if l["name"] == "Hidden"]
        self.assertEqual(len(hidden), 1, layers)
        self.assertFalse(hidden[0]["frozen"])

        after = self.shot()
        # The circle still shows at 1:50: a 20 mm ring round its place ...
        self.assertGreater(self.ring_ink(after, sheet_circle, radius), 0)
        self.assertEqual(self.ring_ink(after, sheet_circle, radius * 1.3), 0)
        # ... and the rectangle's corner on the frozen layer is gone.
        self.assertEqual(after.ink_in(*box_round(corner, 2.0)), 0)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
