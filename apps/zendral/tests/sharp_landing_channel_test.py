#!/usr/bin/python3
"""A drawing of 200,000 lines in the real program: after a zoom, the sharp
picture of the new view takes frame after frame to draw while the window
goes on answering. Requests sent one after another while it is drawn are
each answered in a frame that still shows the last whole picture in its
place (the canvas says "stretched", with no build left), several such frames
in a row, and the frame that settles shows what a fresh full draw (REGEN)
shows.

Usage: sharp_landing_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import time
import unittest

import control_channel_test as channel
from kept_picture_channel_test import KeptPicture
from workflow_test import PointerCase

# Rows of short horizontal lines: far more than a frame draws at once on a
# rasteriser that runs on the processor.
COLUMNS = 1000
ROWS = 200
PITCH_X = 2.0
PITCH_Y = 10.0
LENGTH = 1.0
WIDTH = COLUMNS * PITCH_X
HEIGHT = ROWS * PITCH_Y
# Frames that showed the last whole picture while the new one was drawn,
# seen by the requests; drawn in one frame, none but the zoom's own are.
FRAMES_WHILE_DRAWN = 3


def grid_dxf():
    out = ["0", "SECTION", "2", "ENTITIES"]
    for row in range(ROWS):
        y = repr(row * PITCH_Y)
        for col in range(COLUMNS):
            x = col * PITCH_X
            out += ["0", "LINE", "8", "0", "10", repr(x), "20", y, "30", "0.0",
                    "11", repr(x + LENGTH), "21", y, "31", "0.0"]
    out += ["0", "ENDSEC", "0", "EOF"]
    return "\n".join(out) + "\n"


class SharpLanding(PointerCase):
    settled_canvas = KeptPicture.settled_canvas
    assert_as_fresh_draw = KeptPicture.assert_as_fresh_draw

    def test_the_window_answers_in_frame_after_frame_while_a_zoom_is_drawn_sharp(self):
        self.open_text(grid_dxf(), "grid.dxf")
        self.run_command("zoom", {"mode": "extents"})
        self.settled_canvas()
        self.assertEqual(self.ok("ui.inspect")["perf"]["prims"], COLUMNS * ROWS)

        view = self.run_command("view.get")
        self.run_command("zoom", {"mode": "center", "center": [WIDTH * 0.4, HEIGHT * 0.5],
                                  "height": view["height"] / 1.7})
        # One request at a time, each answered between two frames, until a
        # frame shows the sharp picture with nothing left to build.
        first = None
        while_drawn = set()
        seen = []
        end = time.monotonic() + channel.WAIT_S
        while True:
            state = self.ok("ui.inspect")
            frame, perf = state["frame"], state["perf"]
            seen.append((frame, perf["stretched"], perf["building"]))
            if first is None:
                first = frame
            if perf["stretched"] and not perf["building"]:
                while_drawn.add(frame)
            if frame > first and not perf["stretched"] and not perf["building"]:
                break
            self.assertLess(time.monotonic(), end,
                            "the zoom never came to rest; the last answers: %r" % seen[-5:])
        self.assertGreaterEqual(len(while_drawn), FRAMES_WHILE_DRAWN, seen)

        zoomed, _ = self.settled_canvas()
        self.assert_as_fresh_draw(zoomed, "the zoom")


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
