#!/usr/bin/python3
"""The Find and Replace dialog in the real program: Edit > Find... clicked
with the mouse opens it; a text typed into it with real keys and its Find
button select the matching texts and bring the one off screen into the view;
Replace All rewrites them, and Close closes the window. Its picture goes to
the folder given after the program.

Usage: find_dialog_channel_test.py <zendral executable> <screenshot folder>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
import dialogs_channel_test as dialogs


def shows(view, aspect, point):
    """Whether the view {center, height} of that width/height shows point."""
    half_h = view["height"] / 2
    half_w = half_h * aspect
    cx, cy = view["center"][0], view["center"][1]
    return abs(point[0] - cx) < half_w and abs(point[1] - cy) < half_h


class FindDialog(dialogs.DialogHelpers, channel.EmptyDrawingCase):
    def view(self):
        return self.run_command("view.get")

    def aspect(self):
        # The canvas has its place once the window has drawn a frame.
        rect = self.wait_until(lambda: self.ok("ui.inspect")["canvasRect"])
        self.assertIsNotNone(rect, "waited for the canvas to be laid out")
        x, y, w, h = rect
        return w / h

    def selection(self):
        return self.ok("ui.inspect")["session"]["selection"]

    def texts(self):
        return sorted(e["geometry"]["value"] for e in self.entities() if e["type"] == "Text")

    def test_0_menu_item_opens_the_dialog_whose_find_selects_and_zooms(self):
        self.hide_palettes()
        self.run_command("text", {"at": [3, 4], "text": "window", "height": 1})
        self.run_command("text", {"at": [5000, 5000], "text": "far door", "height": 1})
        far = [e["handle"] for e in self.entities() if e["geometry"].get("value") == "far door"]
        self.assertEqual(len(far), 1, self.entities())
        self.run_command("zoom", {"mode": "center", "center": [3, 4], "height": 20})
        start = self.view()
        self.assertFalse(shows(start, self.aspect(), (5000.5, 5000.3)), start)

        self.click(self.settled("Edit", "menu"))
        self.click(self.settled("Find...", "menuitem"))
        self.dialog_is("find")
        self.replace_text("Find what", "DOOR")
        self.click(self.settled("Find", "button"))
        self.assertTrue(self.wait_until(lambda: self.selection() == far),
                        "waited for the far text to be selected; selection %r"
                        % self.selection())
        self.assertTrue(
            self.wait_until(lambda: shows(self.view(), self.aspect(), (5000.5, 5000.3))),
            "waited for the view to show the match; view %r" % self.view())
        self.assertTrue(self.wait_until(lambda: "1 match(es) in 1 object(s)"
                                        in self.ok("cmdline.state")["history"]),
                        "waited for the count on the command line: %r"
                        % self.ok("cmdline.state")["history"])
        self.shot("find")
        # The dialog stays open for the next search; nothing was changed.
        self.dialog_is("find")
        self.assertEqual(self.texts(), ["far door", "window"])

    def test_1_replace_all_rewrites_and_close_closes(self):
        self.replace_text("Replace with", "gate")
        self.click(self.settled("Replace All", "button"))
        self.assertTrue(self.wait_until(lambda: self.texts() == ["far gate", "window"]),
                        "waited for the replacement; texts %r" % self.texts())
        self.click(self.settled("Close", "button"))
        self.dialog_is(None)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    dialogs.SHOTS = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
