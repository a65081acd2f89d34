#!/usr/bin/python3
"""A large drawing saved, zoomed into, all of it selected and moved, in the
real program: the moved drawing and the highlight of all of it are both
pictures drawn over frames, and both get whole. The window then comes to
rest: no frame shows a picture still being drawn, nothing is built, and the
loop waits for input with no repaint scheduled.

Usage: moved_rest_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import os
import sys
import tempfile
import unittest

import control_channel_test as channel
from sharp_landing_channel_test import COLUMNS, HEIGHT, ROWS, WIDTH, grid_dxf
from workflow_test import PointerCase


class MovedRest(PointerCase):
    # The caret blinks for two seconds after input rather than ten, so that
    # the wait for the loop to rest is short; what is checked stays.
    app_env = {"ZENDRAL_CARET_BLINK_SECONDS": "2"}

    def wait_for_rest(self, after):
        """Waits until a request finds the canvas showing whole pictures
        with nothing to build and the loop resting; the deadline only fails
        a window that never comes to rest, and the failure says what the
        last answers showed."""
        seen = []

        def look():
            state = self.ok("ui.inspect")
            perf = state["perf"]
            seen.append({"frame": state["frame"], "stretched": perf["stretched"],
                         "building": perf["building"], "loopBefore": state["loopBefore"]})
            return (not perf["stretched"] and not perf["building"] and
                    state["loopBefore"] == "resting")

        self.assertTrue(self.wait_until(look),
                        "the window never came to rest after %s (whole pictures, nothing "
                        "built, the loop resting); the last answers: %r" % (after, seen[-3:]))

    def test_the_window_rests_after_all_of_a_saved_large_drawing_is_moved(self):
        # With autosave on, a changed drawing has the loop wait on the
        # autosave's timer rather than rest.
        savetime = self.run_command("getvar", {"name": "SAVETIME"})["value"]
        self.run_command("setvar", {"name": "SAVETIME", "value": 0})
        self.addCleanup(self.run_command, "setvar", {"name": "SAVETIME", "value": savetime})
        self.open_text(grid_dxf(), "grid.dxf")
        self.assertTrue(self.wait_until(
            lambda: self.ok("ui.inspect")["perf"]["prims"] == COLUMNS * ROWS),
            "the drawing never came on the canvas")
        if self.ok("ui.inspect")["perf"]["renderer"] != "gpu":
            self.skipTest("the canvas draws without its GPU pipelines here")
        with tempfile.TemporaryDirectory() as tmp:
            self.ok("app.save", {"path": os.path.join(tmp, "saved.dxf")})
        self.wait_for_rest("the save")
        # Each view and the highlight leave a whole picture kept, so that the
        # pictures of the move have to take the places of others.
        self.run_command("zoom", {"mode": "window", "p1": [0.0, 0.0],
                                  "p2": [WIDTH / 2, HEIGHT / 2]})
        self.wait_for_rest("the zoom")
        self.run_command("zoom", {"mode": "extents"})
        self.wait_for_rest("the zoom to the extents")
        self.run_command("selectall")
        self.assertEqual(len(self.ok("ui.inspect")["session"]["selection"]), COLUMNS * ROWS)
        self.wait_for_rest("select all")
        self.run_command("move", {"delta": [10.0, 0.0]})
        self.wait_for_rest("the move of everything")


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
