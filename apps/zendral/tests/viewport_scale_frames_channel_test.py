#!/usr/bin/python3
"""A viewport's scale picked from the status bar's scale list, in the real
program: on a layout of a small drawing, with the viewport selected on the
sheet or worked through, the pick of 1:200 shows in the frames right after
it, drawn for the new scale, not the old picture stretched until something
else asks for a frame.

Usage: viewport_scale_frames_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import time
import unittest

import control_channel_test as channel
import layout_channel_test
from workflow_test import PointerCase, screenshot, Screen

# Model space: a circle round the origin and a row of short lines above it
# (twenty objects in all, millimetres), clear of the circle's rings at both
# scales.
CIRCLE_RADIUS = 1000.0
LINES = 19
# The viewport on the sheet, first at 1:125: 1:200 is a scale within the
# area its picture was built for, to which it could be stretched.
CORNER_A = (20.0, 20.0)
CORNER_B = (180.0, 120.0)
BEFORE = 1.0 / 125.0
AFTER = 1.0 / 200.0
# The frames after the one that answered with the new scale that are looked
# at: none of them may show the old picture stretched to it.
FRAMES_LOOKED_AT = 3


class ViewportScaleFrames(PointerCase):
    view_center = layout_channel_test.LayoutChannel.view_center
    view_height = layout_channel_test.LayoutChannel.view_height
    viewports = layout_channel_test.LayoutChannel.viewports
    the_viewport = layout_channel_test.LayoutChannel.the_viewport
    sheet_point = layout_channel_test.LayoutChannel.sheet_point
    ring_ink = layout_channel_test.LayoutChannel.ring_ink
    element = layout_channel_test.LayoutChannel.element
    click_element = layout_channel_test.LayoutChannel.click_element

    def setUp(self):
        super().setUp()
        self.hide_palettes()

    def scale_of(self, vp):
        g = vp["geometry"]
        return g["height"] / g["viewHeight"]

    def frames_after(self, after_change):
        """The frames drawn after `after_change`, up to FRAMES_LOOKED_AT of
        them as the answers name them, each with whether it showed a picture
        stretched in place of the one still to be drawn."""
        seen = {}
        end = time.monotonic() + channel.WAIT_S
        while len(seen) < FRAMES_LOOKED_AT:
            state = self.ok("ui.inspect")
            if state["frame"] > after_change:
                seen.setdefault(state["frame"], state["perf"]["stretched"])
            self.assertLess(time.monotonic(), end, "no frames came; saw %r" % seen)
        return sorted(seen.items())

    def pick_after(self, layout, select):
        """Sets up `layout` with its viewport at BEFORE, makes it the one
        the status bar's scale works on (`select` it on the sheet, or work
        through it), picks 1:200, checks that the frames after the one that
        answered with the new scale draw it rather than stretch the old
        picture, and gives the viewport."""
        self.run_command("layout.new", {"name": layout, "viewport": False})
        self.run_command("layout.set", {"name": layout})
        self.run_command("mview", {"p1": list(CORNER_A), "p2": list(CORNER_B)})
        vp = self.the_viewport()
        self.run_command("viewport.set", {"handle": vp["handle"], "scale": BEFORE,
                                          "center": [0.0, 0.0]})
        self.shot()
        if select:
            self.run_command("select", {"handles": [vp["handle"]]})
        else:
            self.run_command("mspace", {"handle": vp["handle"]})
        self.click_element("Viewport scale")
        self.click_element("1:200")
        # Looked at without pauses, so that the frames right after the
        # change are the ones looked at.
        end = time.monotonic() + channel.WAIT_S
        while True:
            changed = abs(self.scale_of(self.the_viewport()) - AFTER) < 1e-9
            after_change = self.ok("ui.inspect")["frame"]
            if changed:
                break
            self.assertLess(time.monotonic(), end, self.the_viewport())
        frames = self.frames_after(after_change)
        self.assertEqual([f for f, stretched in frames if stretched], [],
                         "frames after %d showed the old picture stretched: %r"
                         % (after_change, frames))
        return self.the_viewport()

    def test_a_scale_picked_from_the_status_bar_is_drawn_in_the_next_frame(self):
        self.run_command("circle", {"center": [0, 0], "radius": CIRCLE_RADIUS})
        for i in range(LINES):
            x = -1800.0 + 200.0 * i
            self.run_command("line", {"points": [[x, 2500.0], [x, 2600.0]]})

        # Selected on the sheet: the sheet's picture holds the viewport's.
        vp = self.pick_after("Selected", True)
        screen = self.shot()
        centre = self.sheet_point(vp, (0.0, 0.0))
        self.assertGreater(self.ring_ink(screen, centre, CIRCLE_RADIUS * AFTER), 0)
        self.assertEqual(self.ring_ink(screen, centre, CIRCLE_RADIUS * BEFORE), 0)

        # Worked through: its picture is drawn apart from the sheet's, and
        # the frame shows the model in the viewport's new view.
        self.run_command("pspace")
        vp = self.pick_after("Active", False)
        self.ok("ui.move", {"x": 2, "y": 2})
        _, _, rows, shows = screenshot(self)
        # The canvas shows the sheet's height in model units at the new scale.
        shown = self.view_height / self.scale_of(vp)
        self.assertAlmostEqual(shows["view"]["height"], shown, delta=1e-6 * shown)
        model = Screen(rows, shows["view"], shows["canvasRect"])
        near = CIRCLE_RADIUS * 0.05
        self.assertGreater(model.ink_in((CIRCLE_RADIUS - near, -near),
                                        (CIRCLE_RADIUS + near, near)), 0)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
