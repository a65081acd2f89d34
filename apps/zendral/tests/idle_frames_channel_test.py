#!/usr/bin/python3
"""A window showing a drawing with nothing happening draws no frames, in the
real program: once the command line's caret has stopped blinking, the window's
loop rests with no repaint scheduled, so that only input, a wake or a request
ends its wait (each request is answered by a frame that says what the loop did
before it); a request that needs a frame still gets one at once, and input
starts the caret blinking again: the loop then waits on a timer, until the
blinking stops and it rests once more.

Usage: idle_frames_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
from kept_picture_channel_test import kept_picture_grid_dxf
from workflow_test import PointerCase, frame_shot


class IdleFrames(PointerCase):
    # The caret blinks for two seconds after input rather than ten, so that
    # the waits for the loop to rest are short; what is checked stays.
    app_env = {"ZENDRAL_CARET_BLINK_SECONDS": "2"}

    def loop_before(self):
        """What the window's loop did before the frame that answers this."""
        return self.ok("ui.inspect")["loopBefore"]

    def rested(self):
        """Waits until a request finds the loop resting; the deadline only
        fails a window that never comes to rest."""
        return self.wait_until(lambda: self.loop_before() == "resting")

    def test_an_idle_window_draws_no_frames_until_something_happens(self):
        self.open_text(kept_picture_grid_dxf(), "grid.dxf")
        view = self.run_command("view.get")
        frame_shot(self, view)
        self.assertTrue(self.rested(), "the window never stopped drawing frames")

        # A request that needs a frame gets it while the window rests: the
        # zoom is shown in a settled screenshot.
        self.run_command("zoom", {"mode": "center", "center": [300.0, 505.0],
                                  "height": view["height"] / 2})
        _, _, _, shows = frame_shot(self, self.run_command("view.get"))
        self.assertTrue(shows["settled"])

        # Input starts the caret blinking again: the loop waits on the
        # blink's timer for a while, and then rests.
        self.assertTrue(self.call("ui.move", {"x": 5, "y": 5})["ok"])
        self.assertTrue(self.wait_until(lambda: self.loop_before() == "timer"),
                        "the caret did not blink after input")
        self.assertTrue(self.rested(), "the caret never stopped blinking")


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
