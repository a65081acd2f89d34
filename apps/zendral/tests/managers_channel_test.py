#!/usr/bin/python3
"""The manager windows in the real program, each opened by its typed command,
one thing changed with real clicks and the drawing read back: a new text style
made current in the Text Style manager, a library linetype loaded and made
current in the Linetype Manager, and another point mode picked in the Point
Style dialog. Each window is photographed into the folder given after the
program.

Usage: managers_channel_test.py <zendral executable> <screenshot folder>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
import dialogs_channel_test as dialogs


class Managers(dialogs.DialogHelpers, channel.EmptyDrawingCase):
    def getvar_is(self, name, value):
        self.assertTrue(self.wait_until(lambda: self.getvar(name) == value), self.getvar(name))

    def close_dialog(self):
        self.ok("ui.menu.invoke", {"command": "ui.dialog.close"})
        self.dialog_is(None)

    def test_0_text_style_new_style_made_current(self):
        self.ok("cmdline.input", {"text": "STYLE"})
        self.dialog_is("textstyle")
        self.settled("Current style: Standard", "text")
        self.click(self.settled("New style name", "field"))
        self.ok("ui.text", {"text": "Notes"})
        self.click(self.settled("New", "button"))
        # Made, but the current style stays until Set Current.
        self.settled("Properties of Notes", "text")
        self.assertEqual(self.getvar("TEXTSTYLE"), "Standard")
        self.click(self.settled("Set Current", "button"))
        self.getvar_is("TEXTSTYLE", "Notes")
        self.settled("Current style: Notes", "text")
        self.shot("textstyle")
        self.close_dialog()

    def test_1_linetype_loaded_and_made_current(self):
        self.ok("cmdline.input", {"text": "LINETYPE"})
        self.dialog_is("linetype")
        self.assertEqual(self.visible("DASHED", "selectable"), [])
        load = self.settled("Load...", "combo")
        self.click(load)
        self.click(self.settled("DASHED", "selectable"))
        # Listed in the manager's own window from the next frame on, and gone
        # from the drop-down.
        def row():
            rows = [e for e in self.visible("DASHED", "selectable") if e["window"] == load["window"]]
            return rows[0] if len(rows) == 1 else None
        self.assertTrue(self.wait_until(row))
        self.click(self.settled("DASHED", "selectable"))
        self.assertTrue(self.wait_until(lambda: (row() or {}).get("selected")), row())
        self.click(self.settled("Current", "button"))
        self.getvar_is("CELTYPE", "DASHED")
        self.settled("Current linetype: DASHED", "text")
        self.shot("linetype")
        self.close_dialog()

    def test_2_point_style_mode_picked(self):
        self.assertEqual(self.getvar("PDMODE"), 0)
        self.ok("cmdline.input", {"text": "DDPTYPE"})
        self.dialog_is("ptype")
        self.click(self.settled("PDMODE 35", "button"))
        self.getvar_is("PDMODE", 35)
        # The size was relative and 5 %, and is sent back as it was.
        self.assertEqual(self.getvar("PDSIZE"), -5.0)
        self.assertTrue(self.wait_until(
            lambda: self.settled("PDMODE 35", "button")["selected"]))
        self.shot("ptype")
        self.close_dialog()


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    dialogs.SHOTS = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
