#!/usr/bin/python3
"""Dialogs inside the window of the real program, whatever its size: Plot and
Hatch, opened once in a large window and again after the window shrank to
1024 x 700, open with their OK and Cancel buttons on screen; Drafting
Settings, taller than that window, opens as tall as the window at most and
scrolls to its last rows (`ui.elements` reports a control out of view in a
region that scrolls to it as not `clipped`).

Usage: dialogs_place_channel_test.py <zendral executable>
Run under cmake/with_display.sh; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel

LARGE = (1600, 1000)
SMALL = (1024, 700)
# The dialogs that keep the place they had when they open again: the command
# that opens each, the dialog the window then shows, and the buttons of its
# last row.
KEPT_PLACE = [("PLOT", "plot", ["OK", "Cancel"]),
              ("HATCH", "hatch", ["OK", "Cancel"])]
# Drafting Settings' last rows.
LAST_ROWS = ["Show command prompting near the crosshairs", "Ortho (F8)"]


class DialogsInsideTheWindow(channel.EmptyDrawingCase):
    def frame(self):
        return self.ok("ui.inspect")["frame"]

    def resize(self, size):
        self.ok("ui.resize", {"width": size[0], "height": size[1]})
        self.assertTrue(self.wait_until(
            lambda: self.ok("ui.inspect")["window"] == [float(v) for v in size]),
            self.ok("ui.inspect")["window"])

    def dialog_controls(self, label):
        """The controls of the window that lists a visible `label`, once two
        frames list the same."""
        def look():
            shown = [e for e in self.ok("ui.elements", {"label": label}) if e["visible"]]
            if not shown:
                return None
            return self.ok("ui.elements", {"window": shown[0]["window"]})
        found = self.wait_until(channel.still_between_frames(self.frame, look))
        self.assertTrue(found, "no window shows %r" % label)
        return found

    def assert_on_screen(self, controls, labels, size):
        """Each of `labels` is listed, not cut, and every control on view
        lies within the screen."""
        listed = {c["label"] for c in controls}
        self.assertTrue(set(labels) <= listed, (labels, sorted(listed)))
        cut = [(c["label"], c["rect"]) for c in controls if c["label"] in labels and c["clipped"]]
        self.assertEqual(cut, [], "cut at %dx%d" % size)
        outside = [(c["label"], c["rect"]) for c in controls if c["visible"] and (
            c["rect"][0] < -0.5 or c["rect"][1] < -0.5 or
            c["rect"][0] + c["rect"][2] > size[0] + 0.5 or
            c["rect"][1] + c["rect"][3] > size[1] + 0.5)]
        self.assertEqual(outside, [], "off screen at %dx%d" % size)

    def open(self, command, dialog):
        self.ok("cmdline.input", {"text": command})
        self.dialog_is(dialog)

    def close(self):
        self.ok("ui.key", {"key": "escape"})
        self.dialog_is(None)

    def test_0_dialogs_opened_in_a_large_window_open_inside_a_smaller_one(self):
        self.resize(LARGE)
        for command, dialog, buttons in KEPT_PLACE:
            with self.subTest(dialog, size=LARGE):
                self.open(command, dialog)
                self.assert_on_screen(self.dialog_controls(buttons[0]), buttons, LARGE)
                self.close()
        self.resize(SMALL)
        for command, dialog, buttons in KEPT_PLACE:
            with self.subTest(dialog, size=SMALL):
                self.open(command, dialog)
                controls = self.dialog_controls(buttons[0])
                self.assert_on_screen(controls, buttons, SMALL)
                # The buttons are in view, not only reachable by scrolling.
                self.assertTrue(all(c["visible"] for c in controls if c["label"] in buttons),
                                [c for c in controls if c["label"] in buttons])
                self.close()

    def test_1_a_dialog_taller_than_the_window_scrolls(self):
        self.resize(SMALL)
        self.open("DS", "dsettings")
        controls = self.dialog_controls("Snap On (F9)")
        self.assert_on_screen(controls, LAST_ROWS, SMALL)
        # Some rows are out of view: the dialog is as tall as the window
        # allows and scrolls to them.
        self.assertTrue(any(not c["visible"] for c in controls),
                        "every row in view: the dialog is not taller than the window")
        self.close()


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
