#!/usr/bin/python3
"""The Hatch and Gradient dialog in the real program: HATCH typed on a drawing
with a closed rectangle opens the dialog with its pattern swatches, a swatch
is clicked, "Add: Pick points" hands the canvas over and a real click inside
the rectangle picks the internal point, Enter brings the dialog back with
the boundary counted (a further Enter on the empty command line starts
nothing while the dialog is open, and after it the Enter key repeats the
user's last command through its dialog, not the dialog's pick), and OK
makes the hatch with the pattern chosen, read back from the drawing, seen
on the screen and undone by one U. A double click on a hatch opens Hatch
Edit, whose OK changes that hatch. The dialogs and the drawn hatch are
photographed into the folder given after the program.

Usage: hatch_dialog_channel_test.py <zendral executable> <screenshot folder>
Run under xvfb-run; without a display the tests are skipped."""

import os
import sys
import unittest

import control_channel_test as channel
from workflow_test import PointerCase

SHOTS = None
RECT = ((0.0, 0.0), (100.0, 80.0))
PICK = (30.0, 30.0)


class HatchDialog(PointerCase):
    view_center = (50.0, 40.0)
    view_height = 100.0

    def keep_shot(self, name):
        """A picture of the window as it is now, kept for people to look at."""
        self.keep_picture(SHOTS, name)

    def hatches(self):
        return [e for e in self.entities() if e["type"] == "Hatch"]

    def test_0_the_dialog_makes_the_hatch_it_shows(self):
        self.assert_drawing_empty()
        self.type_lines(["rectang", "%g,%g" % RECT[0], "%g,%g" % RECT[1]])
        self.assertTrue(self.idle(), self.state())
        view, canvas = self.show()
        empty = self.shot()

        self.ok("cmdline.input", {"text": "HATCH"})
        self.dialog_is("hatch")
        self.assertIsNone(self.state()["running"], "the dialog runs no command while open")
        # The swatches of the built-in patterns, the current one marked.
        current = self.settled("ANSI31", "swatch")
        self.assertTrue(current["selected"], current)
        self.assertFalse(self.settled("OK", "button")["enabled"])
        self.settled("SOLID", "swatch")

        self.click(self.settled("ANSI37", "swatch"))
        self.assertTrue(self.wait_until(lambda: self.visible("ANSI37", "swatch")
                                        and self.visible("ANSI37", "swatch")[0]["selected"]))
        self.keep_shot("hatch_dialog")

        self.click(self.settled("Add: Pick points", "button"))
        self.dialog_is(None)
        self.assertTrue(self.prompt_has("Pick internal point"), self.state())
        self.ok("ui.click", self.window_point(view, canvas, *PICK))
        self.assertTrue(self.wait_until(
            lambda: any("loop" in line for line in self.state()["history"][-3:])),
            self.state()["history"][-5:])
        self.type_lines([""])
        self.dialog_is("hatch")
        self.settled("Boundaries picked: 1", "text")
        # Enter on the empty command line while the dialog is open starts
        # nothing: neither the dialog's pick again nor another command.
        frame = self.ok("ui.inspect")["frame"]
        self.type_lines([""])
        self.ok("cmdline.key", {"key": "enter"})
        self.ok("ui.key", {"key": "enter"})
        self.assertTrue(self.wait_until(lambda: self.ok("ui.inspect")["frame"] > frame + 3),
                        "waited for the frames after the Enter keys")
        self.assertIsNone(self.state()["running"], self.state())
        self.dialog_is("hatch")
        ok = self.settled("OK", "button")
        self.assertTrue(ok["enabled"], ok)
        self.assertEqual(self.hatches(), [], "nothing is made before OK")

        self.click(ok)
        self.dialog_is(None)
        # The Enter key repeats HATCH, the command the user started last,
        # through its dialog; not the dialog's pick.
        self.ok("ui.key", {"key": "enter"})
        self.dialog_is("hatch")
        self.assertIsNone(self.state()["running"], self.state())
        self.click(self.settled("Cancel", "button"))
        self.dialog_is(None)
        hatches = self.hatches()
        self.assertEqual(len(hatches), 1, self.entities())
        g = hatches[0]["geometry"]
        self.assertEqual(g["pattern"], "ANSI37")
        self.assertTrue(g["associative"])

        shot = self.shot()
        self.keep_shot("hatch_drawn")
        inside = ((10.0, 10.0), (90.0, 70.0))
        self.assertEqual(empty.ink_in(*inside), 0)
        self.assertGreater(shot.ink_in(*inside), 200)

        # One OK is one undo step.
        self.type_lines(["u"])
        self.assertTrue(self.wait_until(lambda: self.hatches() == []), self.entities())

    def test_1_a_double_click_on_a_hatch_edits_it(self):
        self.run_command("hatch", {"points": [list(PICK)]})
        [hatch] = self.hatches()
        self.assertEqual(hatch["geometry"]["style"], 0)
        view, canvas = self.show()
        at = self.window_point(view, canvas, *PICK)
        self.ok("ui.move", at)
        self.ok("ui.click", dict(at, count=2))
        self.dialog_is("hatch")
        self.assertEqual(self.visible("Add: Pick points", "button"), [],
                         "no boundaries to pick when editing")
        self.click(self.settled("Outer", "radio"))
        self.assertTrue(self.wait_until(lambda: self.visible("Outer", "radio")[0]["selected"]))
        self.keep_shot("hatch_edit")
        self.click(self.settled("OK", "button"))
        self.dialog_is(None)
        [edited] = self.hatches()
        self.assertEqual(edited["handle"], hatch["handle"])
        self.assertEqual(edited["geometry"]["style"], 1)

    def test_2_cancel_changes_nothing(self):
        before = self.entities()
        self.ok("cmdline.input", {"text": "bh"})
        self.dialog_is("hatch")
        self.click(self.settled("Cancel", "button"))
        self.dialog_is(None)
        self.assertEqual(self.entities(), before)

    def test_3_the_enter_key_after_the_dialog_opens_it_again(self):
        """With HPDLGMODE 1 the Enter key on the empty command line after the
        dialog, cancelled or made, repeats HATCH through its dialog, not at
        the command line."""
        self.run_command("setvar", {"name": "HPDLGMODE", "value": 1})
        before = self.hatches()
        for ch in "hatch":
            self.ok("ui.text", {"text": ch})
        self.ok("ui.key", {"key": "enter"})
        self.dialog_is("hatch")
        self.click(self.settled("Cancel", "button"))
        self.dialog_is(None)
        self.ok("ui.key", {"key": "enter"})
        self.dialog_is("hatch")
        self.settled("Cancel", "button")
        self.assertIsNone(self.state()["running"], self.state())
        self.click(self.settled("Cancel", "button"))
        self.dialog_is(None)
        self.assertEqual(self.hatches(), before)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    SHOTS = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
