#!/usr/bin/python3
"""The window's first moment with nothing to do prepares the first drawing's
frame, in the real program: once the loop has waited for input or a timer,
and before any drawing is opened, the canvas's GL programs are all linked
(the first frame of a drawing with wide lines or a kept picture would
otherwise link and build them), and a drawing opened then is shown. The
control channel opens only once the window is laid out and those programs
are linked: its first answer comes from a window that has drawn.

Usage: first_rest_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import os
import sys
import tempfile
import unittest

import control_channel_test as channel

# The line, wide-line, picture copy and picture stretch programs.
CANVAS_PROGRAMS = 4

# A wide line (0.50 mm) and a thin one.
WIDE_LINES_DXF = "\n".join([
    "0", "SECTION", "2", "ENTITIES",
    "0", "LINE", "8", "0", "370", "50",
    "10", "0.0", "20", "0.0", "11", "100.0", "21", "50.0",
    "0", "LINE", "8", "0",
    "10", "0.0", "20", "50.0", "11", "100.0", "21", "0.0",
    "0", "ENDSEC", "0", "EOF"]) + "\n"


class FirstRest(channel.AppCase):
    def inspect(self):
        return self.ok("ui.inspect")

    def active_title(self, state):
        for d in state["session"]["documents"]:
            if d["active"]:
                return d["title"]
        return None

    def first(self, check):
        """The first inspection for which check holds, or None after a while."""
        found = []

        def look():
            state = self.inspect()
            if check(state):
                found.append(state)
                return True
            return False

        self.wait_until(look)
        return found[0] if found else None

    def test_the_canvas_programs_are_linked_before_the_first_drawing_opens(self):
        state = self.first(lambda s: s["loopBefore"] != "working")
        self.assertIsNotNone(state, "the window's loop never waited")
        if state["perf"]["renderer"] != "gpu":
            self.skipTest("the canvas draws without its GPU pipelines here")
        self.assertEqual(len(state["session"]["documents"]), 1, "a drawing was opened")
        self.assertEqual(state["perf"]["programs"], CANVAS_PROGRAMS, state["perf"])

        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "wide.dxf")
            with open(path, "w", encoding="ascii") as f:
                f.write(WIDE_LINES_DXF)
            self.ok("app.open", {"path": path})
        shown = self.first(lambda s: self.active_title(s) == "wide.dxf" and
                           (s["perf"]["prims"] or 0) > 0)
        self.assertIsNotNone(shown, "the opened drawing never came on the canvas")
        self.assertEqual(shown["perf"]["programs"], CANVAS_PROGRAMS)


class ChannelOpensLaidOut(channel.AppCase):
    def test_the_first_answer_comes_from_a_window_drawn_and_ready_for_a_drawing(self):
        state = self.ok("ui.inspect")
        self.assertGreaterEqual(state["perf"]["drawnWhole"], 1,
                                "the channel answered before the window's first frame")
        if state["perf"]["renderer"] != "gpu":
            self.skipTest("the canvas draws without its GPU pipelines here")
        self.assertEqual(state["perf"]["programs"], CANVAS_PROGRAMS,
                         "the channel answered before the canvas's programs were linked")


class ChannelOpensWithANamedDrawing(channel.AppCase):
    """With a drawing named on the command line the channel opens with the
    first frame, which is where that drawing is first shown."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.addClassCleanup(cls.folder.cleanup)
        path = os.path.join(cls.folder.name, "named.dxf")
        with open(path, "w", encoding="ascii") as f:
            f.write(WIDE_LINES_DXF)
        named = channel.FIXTURE
        channel.FIXTURE = path
        try:
            super().setUpClass()
        finally:
            channel.FIXTURE = named

    def test_the_first_answer_comes_after_the_first_frame_and_the_drawing_follows(self):
        state = self.ok("ui.inspect")
        self.assertGreaterEqual(state["perf"]["drawnWhole"], 1,
                                "the channel answered before the window's first frame")
        titles = []

        def named_is_active():
            docs = self.ok("ui.inspect")["session"]["documents"]
            titles[:] = [d["title"] for d in docs if d["active"]]
            return titles == ["named.dxf"]

        self.assertTrue(self.wait_until(named_is_active),
                        "the drawing named was never the active one: %s" % titles)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
