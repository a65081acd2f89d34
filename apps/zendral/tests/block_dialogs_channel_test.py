#!/usr/bin/python3
"""The block dialogs in the real program: BATTMAN typed on a drawing with an
attributed block opens the Block Attribute Manager, whose Prompt and Default
fields, typed into with real keys, change the block definition; a plain
BEDIT opens the Edit Block Definition dialog, where a click on a block and
OK open the block editor on it. Each window is photographed while open into
the folder given after the program.

Usage: block_dialogs_channel_test.py <zendral executable> <screenshot folder>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
import dialogs_channel_test as dialogs


class BlockDialogs(channel.EmptyDrawingCase):
    # The open dialog and the screenshots, as the other dialogs' test reads
    # and takes them.
    dialog = dialogs.Dialogs.dialog
    dialog_is = dialogs.Dialogs.dialog_is
    shot = dialogs.Dialogs.shot

    def definition(self, tag):
        listing = self.run_command("battman", {"name": "DOOR"})
        return next(a for a in listing["attributes"] if a["tag"] == tag)

    def test_0_attribute_manager_edits_the_prompt_and_the_default(self):
        self.run_command("line", {"points": [[0, 0], [10, 0], [10, 20]]})
        line = self.entities()[-1]["handle"]
        made = self.run_command("attdef", {"tag": "NO", "prompt": "Number", "default": "1",
                                           "at": [2, 5]})
        self.run_command("block", {"name": "DOOR", "base": [0, 0],
                                   "handles": [line, made["handle"]], "keep": "convert"})
        self.ok("cmdline.input", {"text": "BATTMAN"})
        self.dialog_is("battman")
        self.settled("Found in drawing: 1", "text")
        self.settled("NO", "item")

        self.replace_text("battman_prompt", "Door number")
        self.assertTrue(self.wait_until(lambda: self.definition("NO")["prompt"] == "Door number"),
                        self.definition("NO"))
        self.replace_text("battman_default", "42")
        self.assertTrue(self.wait_until(lambda: self.definition("NO")["default"] == "42"),
                        self.definition("NO"))
        # The window shows the drawing's new values.
        self.settled("Door number", "text")
        self.shot("battman")
        # Each edit is one undo step.
        self.run_command("undo", {})
        self.assertTrue(self.wait_until(lambda: self.definition("NO")["default"] == "1"))
        self.assertEqual(self.definition("NO")["prompt"], "Door number")
        self.ok("ui.menu.invoke", {"command": "ui.dialog.close"})
        self.dialog_is(None)

    def test_1_edit_block_definition_opens_the_block_editor(self):
        self.assertEqual(self.run_command("getvar", {"name": "BLOCKEDITOR"})["value"], 0)
        self.ok("cmdline.input", {"text": "BEDIT"})
        self.dialog_is("bedit")
        self.click(self.settled("DOOR", "item"))
        self.assertTrue(self.wait_until(lambda: [
            e for e in self.visible("DOOR", "item") if e.get("selected")]))
        self.shot("bedit")
        self.click(self.settled("OK", "button"))
        self.dialog_is(None)
        self.assertTrue(self.wait_until(
            lambda: self.run_command("getvar", {"name": "BLOCKEDITOR"})["value"] == 1))
        self.run_command("bclose", {"save": False})


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    dialogs.SHOTS = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
