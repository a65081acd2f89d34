#!/usr/bin/python3
"""The modal dialogs in the real program, each opened the way a user opens
it, one of its settings changed with a real click, and the effect read back
from the drawing or the session: Drawing Units (typed UNITS), Drafting
Settings (typed DS), the Command Reference (F1), Blocks (its menu entry) and
the About box with its licences (its menu entry). Each dialog is
photographed while open into the folder given after the program.

Usage: dialogs_channel_test.py <zendral executable> <screenshot folder>
Run under xvfb-run; without a display the tests are skipped."""

import os
import sys
import unittest

import control_channel_test as channel

SHOTS = None


class DialogHelpers:
    """What the tests of dialog windows share: the open dialog's name, the
    drawing's variables and pictures of the frame (kept in SHOTS)."""

    def getvar(self, name):
        return self.run_command("getvar", {"name": name})["value"]

    def shot(self, name):
        """A picture of the frame as it is now, kept for people to look at."""
        self.keep_picture(SHOTS, name)


class Dialogs(DialogHelpers, channel.EmptyDrawingCase):
    def choose(self, combo, entry):
        self.click(self.settled(combo, "combo"))
        self.click(self.settled(entry, "item"))

    def test_0_units_applies_its_choices_with_ok(self):
        self.assert_drawing_empty()
        self.ok("cmdline.input", {"text": "UNITS"})
        self.dialog_is("units")
        self.choose("units_lunits", "Architectural")
        # The sample line follows the type chosen, before OK.
        self.settled("0'-1 1/2\",0'-2\",0'-0\"", "text")
        self.choose("units_insunits", "Millimeters")
        self.shot("units")
        self.assertEqual(self.getvar("LUNITS"), 2)
        self.click(self.settled("OK", "button"))
        self.dialog_is(None)
        self.assertEqual(self.getvar("LUNITS"), 4)
        self.assertEqual(self.getvar("INSUNITS"), 4)

    def test_1_drafting_settings_change_the_session_at_once(self):
        self.ok("cmdline.input", {"text": "DS"})
        self.dialog_is("dsettings")
        before = self.getvar("ORTHOMODE")
        self.click(self.settled("Ortho (F8)", "checkbox"))
        self.assertTrue(self.wait_until(lambda: self.getvar("ORTHOMODE") != before))
        self.choose("polarang", "45")
        self.assertTrue(self.wait_until(lambda: abs(self.getvar("POLARANG") - 45.0) < 1e-9
                                        or abs(self.getvar("POLARANG") - 0.7853981633974483) < 1e-9),
                        self.getvar("POLARANG"))
        self.shot("dsettings")
        self.ok("ui.key", {"key": "escape"})
        self.dialog_is(None)

    def test_2_command_reference_starts_the_command_clicked(self):
        self.ok("ui.key", {"key": "F1"})
        self.dialog_is("commands")
        self.click(self.settled("cmdfilter", "field"))
        self.ok("ui.text", {"text": "units"})
        self.settled("UNITS", "link")
        self.shot("commands")
        # A command that opens a dialog of its own shows that one instead.
        self.click(self.settled("UNITS", "link"))
        self.dialog_is("units")
        self.click(self.settled("Cancel", "button"))
        self.dialog_is(None)

    def test_3_blocks_inserts_the_block_clicked(self):
        self.run_command("line", {"points": [[0, 0], [10, 0]]})
        handle = self.entities()[-1]["handle"]
        self.run_command("block", {"name": "DOOR", "base": [0, 0], "handles": [handle],
                                   "keep": "delete"})
        self.assertEqual(self.entities(), [])
        self.ok("ui.menu.invoke", {"command": "ui.dialog.blocks"})
        self.dialog_is("blocks")
        self.shot("blocks")
        self.click(self.settled("DOOR", "button"))
        self.assertTrue(self.wait_until(lambda: self.state()["running"] == "insert"),
                        self.state())
        # The block's name answered the first prompt.
        self.assertTrue(self.wait_until(
            lambda: "Specify insertion point" in self.state()["prompt"]), self.state())
        # The point, then the offered scale and rotation taken with Enter.
        self.type_lines(["20,20"])
        for _ in range(4):
            if self.state()["running"] != "insert":
                break
            self.type_lines([""])
        self.assertTrue(self.wait_until(lambda: [
            (e["geometry"]["block"], e["geometry"]["insert"]["x"]) for e in self.entities()
            if e["type"] == "Block Reference"] == [("DOOR", 20.0)]), self.entities())
        # The dialog stays open for the next block.
        self.assertEqual(self.dialog(), "blocks")
        self.ok("ui.menu.invoke", {"command": "ui.dialog.close"})
        self.dialog_is(None)

    def test_4_about_shows_its_licences_and_switches_motion(self):
        self.ok("ui.menu.invoke", {"command": "ui.dialog.about"})
        self.dialog_is("about")
        box = self.settled("Reduce motion", "checkbox")
        self.shot("about")
        self.click(box)
        self.assertTrue(self.wait_until(
            lambda: self.ok("ui.inspect")["ui"]["animations"] == "off"),
            self.ok("ui.inspect")["ui"]["animations"])
        self.click(self.settled("Open-source licences", "button"))
        self.settled("Back", "button")
        # The program's own documents lead the list, in their order, and the
        # libraries' licences follow them. Each document is listed as its
        # name's line and then the field that holds its text under the name.
        names = ["LICENSE-MIT", "LICENSE-APACHE", "NOTICE", "ATTRIBUTION.md",
                 "vt-art/NOTICE", "vt-art/LICENSE-MIT", "vt-dialogs/LICENSE-MIT", "SDL2"]

        def named():
            return [e for e in self.call("ui.elements", {"role": "text"})["result"]
                    if e["label"] in names]

        def listed():
            found = named()
            pairs = [found[i:i + 2] for i in range(0, len(found), 2)]
            if [[e["label"] for e in p] for p in pairs] != [[n, n] for n in names]:
                return None
            return pairs

        pairs = self.wait_until(listed)
        self.assertIsNotNone(pairs, "each licence name %s in order, then its text: %s" % (
            names, [e["label"] for e in named()]))
        tops = [e["rect"][1] for p in pairs for e in p]
        self.assertEqual(tops, sorted(tops), pairs)
        self.assertTrue(pairs[0][0]["visible"], pairs[0][0])
        for name_line, text in pairs:
            # A text of several lines is far taller than its name's line.
            self.assertGreater(text["rect"][3], 3 * name_line["rect"][3], (name_line, text))
        self.shot("about_licences")
        self.click(self.settled("Back", "button"))
        self.settled("Reduce motion", "checkbox")
        self.ok("ui.menu.invoke", {"command": "ui.dialog.close"})
        self.dialog_is(None)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    SHOTS = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
