#!/usr/bin/python3
"""Controls of the dialogs in the real program, as `ui.elements` lists them:
every control has an id of its own (the Options window's two colour buttons,
the Drawing Units dialog's repeated labels); the Drafting tab's sliders are
wide enough for their values beside their grab; in the Plot Style Manager's
grid the drop-downs show "Use object lineweight" and "Use object linetype"
whole, and a linetype whose name holds "##" is shown by its whole name.
Pictures of the windows go to the folder given after the program.

Usage: dialog_controls_channel_test.py <zendral executable> <screenshot folder>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
import dialogs_channel_test as dialogs

HASHED = "Dash##Dot"


class DialogControls(dialogs.DialogHelpers, channel.EmptyDrawingCase):
    def frame(self):
        return self.ok("ui.inspect")["frame"]

    def listed(self, label, role, count):
        """The visible controls of that label and role once `count` of them
        are listed in two frames alike."""
        def look():
            found = self.visible(label, role)
            return found if len(found) == count else None

        found = self.wait_until(channel.still_between_frames(self.frame, look))
        self.assertTrue(found, "waited for %d %s %r; listed: %s"
                        % (count, role, label, self.visible(label, role)))
        return found

    def test_0_the_drawing_is_empty(self):
        self.assert_drawing_empty()
        self.hide_palettes()

    def test_1_every_control_of_the_options_window_has_its_own_id(self):
        self.type_lines(["OPTIONS"])
        model = self.settled("modelBackground", "button")
        paper = self.settled("paperBackground", "button")
        self.assertNotEqual(model["id"], paper["id"])
        self.assertNotEqual(model["rect"], paper["rect"])
        ids = [e["id"] for e in self.ok("ui.elements")]
        self.assertEqual(len(ids), len(set(ids)), "ids listed twice")
        self.close_options()

    def close_options(self):
        self.click(self.settled("Close", "button"))
        self.assertTrue(self.wait_until(lambda: not self.visible("Drafting", "tab")),
                        "waited for the Options window to close")

    def test_2_the_drafting_sliders_keep_their_width(self):
        # The Drafting tab's sliders keep the width of the window's other
        # controls, not the least a slider may have.
        self.type_lines(["OPTIONS"])
        self.click(self.settled("Drafting", "tab"))
        for label in ("Object snap marker size", "Object snap aperture"):
            slider = self.settled(label, "slider")
            self.assertGreaterEqual(slider["rect"][2], 150.0, slider)
        self.shot("options_drafting")
        self.close_options()

    def test_3_repeated_labels_of_drawing_units_are_listed_apart(self):
        self.ok("cmdline.input", {"text": "UNITS"})
        self.dialog_is("units")
        for label in ("Type", "Precision"):
            both = self.listed(label, "text", 2)
            self.assertNotEqual(both[0]["id"], both[1]["id"])
            # Length's row above Angle's.
            self.assertLess(both[0]["rect"][1], both[1]["rect"][1])
        self.click(self.settled("Cancel", "button"))
        self.dialog_is(None)

    def test_4_plot_style_drop_downs_show_their_texts_whole(self):
        self.run_command("linetype", {"load": "DASHDOT"})
        self.run_command("rename", {"table": "linetype", "from": "DASHDOT", "to": HASHED})
        table = self.run_command("stylesmanager", {"action": "list"})["tables"][0]["name"]
        self.run_command("stylesmanager", {"action": "set", "name": table,
                                           "style": {"name": "Color_1", "linetype": HASHED}})
        self.type_lines(["STYLESMANAGER"])
        self.dialog_is("stylesmanager")
        # The first row's drop-down shows the linetype's whole name, the
        # others "Use object linetype"; every row "Use object lineweight".
        face = self.listed(HASHED, "preview", 1)[0]
        self.assertFalse(face["clipped"], face)
        self.assertGreater(face["rect"][2], 0.0, face)
        for text in ("Use object linetype", "Use object lineweight"):
            faces = self.wait_until(lambda: self.visible(text, "preview"))
            self.assertTrue(faces, "waited for drop-downs showing %r" % text)
            cut = [f["rect"] for f in faces if f["clipped"]]
            self.assertEqual(cut, [], "%r cut in its drop-down" % text)
        self.shot("plot_style_grid")
        # The open list names the linetype whole too.
        self.click(self.settled("Linetype of Color_1", "combo"))
        entry = self.settled(HASHED, "item")
        self.assertTrue(entry["selected"], entry)
        self.ok("ui.menu.invoke", {"command": "ui.dialog.close"})
        self.dialog_is(None)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    dialogs.SHOTS = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
