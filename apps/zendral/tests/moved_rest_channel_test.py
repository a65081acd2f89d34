#!/usr/bin/python3
"""A large drawing saved, zoomed into, all of it selected and moved, in the
real program: the moved drawing and the highlight of all of it are both
pictures drawn over frames, and both get whole. The window then comes to
rest: no frame shows a picture still being drawn, nothing is built, and the
loop waits for input with no repaint scheduled. Moved by typing, the caret
of the command line blinks on over the resting canvas, and each blink draws
only the caret's pixels again, never the whole window.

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


class TypedMoveBlinks(PointerCase):
    # The caret blinks for ten minutes after input, far longer than any wait
    # here, so that the blinks the test counts come in any case.
    app_env = {"ZENDRAL_CARET_BLINK_SECONDS": "600"}

    def perf(self):
        return self.ok("ui.inspect")["perf"]

    def type_line(self, text):
        for ch in text:
            self.ok("ui.text", {"text": ch})
        self.ok("ui.key", {"key": "enter"})

    def test_the_caret_blinks_over_the_resting_canvas_without_drawing_it_again(self):
        savetime = self.run_command("getvar", {"name": "SAVETIME"})["value"]
        self.run_command("setvar", {"name": "SAVETIME", "value": 0})
        self.addCleanup(self.run_command, "setvar", {"name": "SAVETIME", "value": savetime})
        self.open_text(grid_dxf(), "grid.dxf")
        self.assertTrue(self.wait_until(lambda: self.perf()["prims"] == COLUMNS * ROWS),
                        "the drawing never came on the canvas")
        if self.perf()["renderer"] != "gpu":
            self.skipTest("the canvas draws without its GPU pipelines here")
        with tempfile.TemporaryDirectory() as tmp:
            self.ok("app.save", {"path": os.path.join(tmp, "saved.dxf")})
        self.run_command("selectall")
        self.type_line("move")
        self.type_line("0,0")
        self.type_line("10,0")
        self.assertTrue(self.wait_until(lambda: self.state()["running"] is None),
                        "the typed move never ended")

        # The moved drawing whole on the canvas, with nothing left to build,
        # and two looks in a row finding no frame drawn whole between them.
        seen = []

        def whole_and_still():
            perf = self.perf()
            seen.append(perf)
            if perf["stretched"] or perf["building"]:
                return None
            if len(seen) > 1 and seen[-2]["drawnWhole"] == perf["drawnWhole"]:
                return perf
            return None

        rested = self.wait_until(whole_and_still)
        self.assertTrue(rested, "the canvas never came to rest after the typed move; the last "
                        "answers: %r" % [{k: p[k] for k in ("stretched", "building", "drawnWhole")}
                                         for p in seen[-3:]])
        # The next frames drawn are the caret's blinks: dark, lit, dark.
        drawn = lambda p: p["drawnWhole"] + p["drawnInPart"]
        later = channel.wait_for(self.perf, lambda p: drawn(p) >= drawn(rested) + 3)
        self.assertGreaterEqual(drawn(later), drawn(rested) + 3,
                                "the caret never blinked over the resting canvas")
        self.assertEqual(later["drawnWhole"], rested["drawnWhole"],
                         "the caret's blinks drew the whole window again: %d frames whole, %d "
                         "in part" % (later["drawnWhole"] - rested["drawnWhole"],
                                      later["drawnInPart"] - rested["drawnInPart"]))


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
