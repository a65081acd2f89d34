#!/usr/bin/python3
"""Texts far larger than the screen in the real program: a single-line text
of a million characters and a one-word multiline text of as many, made with
the TEXT and MTEXT commands in the new drawing's standard (stroke font)
style. Seen whole, the canvas draws each as a few bars, not a primitive per
stroke; zoomed into the middle it draws the few dozen letters in view, and
the screen shows them.

Usage: long_text_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
from workflow_test import PointerCase

CHARS = 1_000_000
HEIGHT = 2.5


def letters(blanks):
    return "".join(" " if blanks and i % 6 == 5 else chr(ord("a") + (i * 7) % 26)
                   for i in range(CHARS))


class LongText(PointerCase):
    def seen(self, center, height):
        """The screen in that view, once a settled frame shows the drawing
        there, and the primitives of the canvas's display list then."""
        screen = self.shot(center, height)
        perf = self.ok("ui.inspect")["perf"]
        self.assertFalse(perf["building"], perf)
        return screen, perf["prims"]

    def check(self, command, params, whole, middle, band):
        for e in self.entities():
            self.run_command("erase", {"handles": [e["handle"]]})
        self.run_command(command, params)
        self.assertEqual(len(self.entities()), 1)
        # Seen whole: the line is thousands of times wider than the screen,
        # and a few bars stand for it.
        screen, prims = self.seen(*whole)
        self.assertLessEqual(prims, 16)
        self.assertGreater(screen.ink_in(*band(whole)), 0)
        # Fifty units across the middle: the letters there, each drawn.
        screen, prims = self.seen(*middle)
        self.assertGreaterEqual(prims, 20)
        self.assertLessEqual(prims, 2000)
        self.assertGreater(screen.ink_in(*band(middle)), 20)

    def test_0_single_line_text(self):
        # Stroke-font letters advance a little under a height each.
        width = 0.85 * HEIGHT * CHARS

        def band(view):
            (cx, _), h = view
            return (cx - h / 4, 0.0), (cx + h / 4, HEIGHT)

        self.check("text", {"at": [0, 0], "text": letters(True), "height": HEIGHT},
                   ((width / 2, 0.0), width), ((width / 2, HEIGHT / 2), 50.0), band)

    def test_1_one_word_multiline_text(self):
        width = 0.85 * HEIGHT * CHARS

        # Attached at the top left: the line hangs below the point.
        def band(view):
            (cx, _), h = view
            return (cx - h / 4, -HEIGHT), (cx + h / 4, 0.0)

        self.check("mtext", {"at": [0, 0], "text": letters(False), "height": HEIGHT,
                             "width": 100.0},
                   ((width / 2, 0.0), width), ((width / 2, -HEIGHT / 2), 50.0), band)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
