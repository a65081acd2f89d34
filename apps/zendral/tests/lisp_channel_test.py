#!/usr/bin/python3
"""Lisp in the real program, driven through its control channel: a start-up
file in the configuration folder's support folder defines the command BOX,
the user types box and two corners, and the drawing and a screenshot show the
four sides of the box. A typed expression echoes its value.

Usage: lisp_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import os
import sys
import tempfile
import unittest

import control_channel_test as channel
from workflow_test import line_ends, shot_of_extents

# Every drawing runs acaddoc.lsp when it starts; this one teaches it BOX.
ACADDOC = r"""
(defun c:box (/ a b)
  (setq a (getpoint "\nFirst corner: "))
  (setq b (getcorner a "\nOther corner: "))
  (command "line" a (list (car b) (cadr a)) b (list (car a) (cadr b)) "close")
  (princ))
(setq box-loaded t)
"""

CORNERS = ((10.0, 5.0), (50.0, 25.0))


class LispChannel(channel.AppCase):
    @classmethod
    def setUpClass(cls):
        if not os.environ.get("DISPLAY"):
            raise unittest.SkipTest("no display")
        cls.config = tempfile.TemporaryDirectory()
        support = os.path.join(cls.config.name, "support")
        os.makedirs(support)
        with open(os.path.join(support, "acaddoc.lsp"), "w", encoding="utf-8") as f:
            f.write(ACADDOC)
        channel.FIXTURE = None
        try:
            cls.app = channel.App(config=cls.config.name)
        except BaseException:
            cls.config.cleanup()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            cls.config.cleanup()

    def type(self, text):
        reply = self.call("cmdline.input", {"text": text})
        self.assertTrue(reply["ok"], (text, reply))
        return reply["result"]

    def wait_for_startup(self):
        """The start-up file runs in the first frames of the new drawing."""
        def loaded():
            return self.type("!box-loaded")["output"][-1:] == ["T"]

        self.assertTrue(self.wait_until(loaded), self.ok("cmdline.state")["history"])

    def test_0_a_typed_expression_echoes_its_value(self):
        self.wait_for_startup()
        self.assertEqual(self.type("(+ 1 2)")["output"][-1:], ["3"])

    def test_1_box_from_the_startup_file_draws_four_sides(self):
        self.wait_for_startup()
        first = self.type("box")
        self.assertEqual(first["prompt"], "First corner: ", first)
        second = self.type("%g,%g" % CORNERS[0])
        self.assertEqual(second["prompt"], "Other corner: ", second)
        done = self.type("%g,%g" % CORNERS[1])
        self.assertIsNone(done["running"], done)
        self.assertFalse([l for l in done["history"] if "error" in l], done["history"])

        (x0, y0), (x1, y1) = CORNERS
        corners = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
        want = {tuple(sorted((corners[i], corners[(i + 1) % 4]))) for i in range(4)}
        lines = [e for e in self.entities() if e["type"] == "Line"]
        got = {tuple(sorted(line_ends(e["geometry"]))) for e in lines}
        self.assertEqual(got, want, lines)

        # The sides are on screen: pixels along each differ from the paper
        # in the middle of the box.
        width, height, rows, to_screen = shot_of_extents(self)
        cx, cy = to_screen((x0 + x1) / 2, (y0 + y1) / 2)
        paper = rows[int(cy)][int(cx)]

        def drawn(wx, wy):
            sx, sy = (int(round(v)) for v in to_screen(wx, wy))
            return any(sum(abs(rows[sy + dy][sx + dx][i] - paper[i]) for i in range(3)) > 60
                       for dy in (-1, 0, 1) for dx in (-1, 0, 1))

        for (ax, ay), (bx, by) in zip(corners, corners[1:] + corners[:1]):
            for t in (0.25, 0.5, 0.75):
                point = (ax + (bx - ax) * t, ay + (by - ay) * t)
                self.assertTrue(drawn(*point), point)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
