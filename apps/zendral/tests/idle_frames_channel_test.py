#!/usr/bin/python3
"""A window showing a drawing with nothing happening draws no frames, in the
real program: once the command line's caret has stopped blinking, a long
stretch without input passes with no frame but those the channel's own
requests cause, while a request that needs a frame still gets one at once and
input starts the caret blinking again.

Usage: idle_frames_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import os
import sys
import tempfile
import time
import unittest

import control_channel_test as channel
from kept_picture_channel_test import kept_picture_grid_dxf
from workflow_test import PointerCase, frame_shot

# How long the caret goes on blinking after the last input, in seconds.
CARET_BLINKS_S = 10.0
# The frames one request may cause in an idle window: the one that answers
# it and the two after it in which the toolkit settles its layout.
FRAMES_PER_REQUEST = 3
# The idle stretch looked at.
STRETCH_S = 4.0


class IdleFrames(PointerCase):
    def frame(self):
        return self.ok("ui.inspect")["frame"]

    def frames_over(self, seconds):
        """The frames drawn over a stretch of `seconds` with no input and no
        request, between two looks. Resting is only seen over a stretch of
        time, so the stretch is what is measured, not a guess at how long
        something takes; every conclusion drawn from it waits for its state
        with the shared deadline."""
        first = self.frame()
        time.sleep(seconds)
        return self.frame() - first

    def rested(self):
        """Waits until a stretch passes with no frame but the looks' own; the
        deadline only fails a window that never comes to rest."""
        return self.wait_until(lambda: self.frames_over(STRETCH_S) <= FRAMES_PER_REQUEST)

    def test_an_idle_window_draws_no_frames_until_something_happens(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "grid.dxf")
            with open(path, "w", encoding="ascii") as f:
                f.write(kept_picture_grid_dxf())
            self.ok("app.open", {"path": path})
        view = self.run_command("view.get")
        frame_shot(self, view)
        self.assertTrue(self.rested(), "the window never stopped drawing frames")

        # A request that needs a frame gets it while the window rests: the
        # zoom is shown in a settled screenshot.
        self.run_command("zoom", {"mode": "center", "center": [300.0, 505.0],
                                  "height": view["height"] / 2})
        _, _, _, shows = frame_shot(self, self.run_command("view.get"))
        self.assertTrue(shows["settled"])

        # Input starts the caret blinking again: frames come without any
        # request for a while, and then stop.
        self.assertTrue(self.call("ui.move", {"x": 5, "y": 5})["ok"])
        self.assertTrue(
            self.wait_until(lambda: self.frames_over(STRETCH_S) > FRAMES_PER_REQUEST + 2),
            "the caret did not blink after input")
        self.assertTrue(self.rested(), "the caret never stopped blinking")


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
