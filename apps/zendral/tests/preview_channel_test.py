#!/usr/bin/python3
"""The plot preview in the real program, through the control channel: on a
drawing with a layout, PREVIEW typed without arguments (as a menu or the
toolbar runs it) opens the Plot Preview window, which shows the layout's sheet
as an image: a large region of white paper with the drawing's dark lines on
it where, in the screenshot before, the canvas was. Escape closes the window.

Usage: preview_channel_test.py <zendral executable> [drawing]
The drawing defaults to sample_AC1032_ascii.dxf of the corpus folder
($ZENDRAL_CORPUS, else /work/shared/corpus). Run under xvfb-run; without a
display or the drawing the tests are skipped."""

import os
import sys
import unittest

import control_channel_test as channel
from workflow_test import still_shot

CAPTION_DOT = " \u00b7 "


def paper(p):
    return min(p) >= 235


def ink(p):
    return sum(p) < 300


class PreviewChannel(channel.AppCase):
    @classmethod
    def setUpClass(cls):
        if not channel.FIXTURE or not os.path.exists(channel.FIXTURE):
            raise unittest.SkipTest("the corpus drawing is not here")
        super().setUpClass()

    def inspect(self):
        return self.ok("ui.inspect")

    def wait_for(self, check, what):
        value = channel.wait_until(check)
        self.assertTrue(value, what)
        return value

    def element(self, label, role):
        found = self.ok("ui.elements", {"label": label, "role": role})
        visible = [w for w in found if w.get("visible", True)]
        return visible[0] if visible else None

    def test_preview_shows_the_layouts_sheet(self):
        self.wait_for(lambda: any(d["active"] and d["entities"] > 0
                                  for d in self.inspect()["session"]["documents"]),
                      "the corpus drawing did not open")
        self.run_command("layout.set", {"name": "Layout1"})
        # The sheet (11 x 8.5 inches) a little larger than the layout's first
        # view shows it: that view fits the sheet into the part of the canvas
        # the command line leaves free, which is smaller while the command
        # line still shows the latest messages, so where the sheet's edges
        # fall would depend on when the layout was switched to.
        self.run_command("zoom", {"mode": "center", "center": [5.5, 4.25], "height": 11.0})
        _, _, before = still_shot(self, self.run_command("view.get"))

        self.ok("cmdline.input", {"text": "PREVIEW"})
        self.wait_for(lambda: self.inspect()["ui"]["dialog"] == "preview",
                      "PREVIEW opened no window")
        image = self.wait_for(lambda: self.element("plot-preview", "image"),
                              "the Plot Preview window shows no image")
        caption = self.element("Layout1" + CAPTION_DOT + "Letter (8.50 x 11.00 Inches)"
                               + CAPTION_DOT + "landscape", "text")
        self.assertIsNotNone(caption, self.ok("ui.elements", {"role": "text"}))
        self.assertIsNotNone(self.element("Print...", "button"))
        self.assertIsNotNone(self.element("Close", "button"))

        # Letter across, 1600 x 1236 pixels, shown within 760 x 540 points:
        # the height limits it.
        x, y, w, h = image["rect"]
        self.assertAlmostEqual(h, 540.0, delta=0.5)
        self.assertAlmostEqual(w, 1600.0 * 540.0 / 1236.0, delta=0.5)

        _, _, after = still_shot(self)
        inside = [(px, py) for py in range(int(y) + 2, int(y + h) - 2, 2)
                  for px in range(int(x) + 2, int(x + w) - 2, 2)]
        white = sum(1 for px, py in inside if paper(after[py][px]))
        dark = sum(1 for px, py in inside if ink(after[py][px]))
        self.assertGreater(white, 0.8 * len(inside), "the sheet is not paper-coloured")
        self.assertGreater(dark, 100, "the sheet shows none of the drawing's lines")
        self.assertLess(dark, 0.2 * len(inside))
        # The canvas behind shows the same sheet larger: the lines of the
        # preview stand elsewhere.
        moved = sum(1 for px, py in inside if ink(after[py][px]) and not ink(before[py][px]))
        self.assertGreater(moved, 100, "the image is what the canvas showed before")
        # The window's own frame runs round the image, over the canvas's sheet.
        left = [(int(x) - 4, py) for py in range(int(y) + 2, int(y + h) - 2, 4)]
        self.assertGreater(sum(1 for px, py in left if paper(before[py][px])), 0.9 * len(left))
        self.assertEqual(sum(1 for px, py in left if paper(after[py][px])), 0)

        self.ok("ui.key", {"key": "escape"})
        self.wait_for(lambda: self.inspect()["ui"]["dialog"] is None,
                      "Escape did not close the Plot Preview")
        self.wait_for(lambda: self.element("plot-preview", "image") is None,
                      "the preview image is still shown")


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    corpus = os.environ.get("ZENDRAL_CORPUS") or "/work/shared/corpus"
    channel.FIXTURE = (sys.argv[2] if len(sys.argv) > 2
                       else os.path.join(corpus, "sample_AC1032_ascii.dxf"))
    unittest.main(argv=[sys.argv[0]], verbosity=2)
