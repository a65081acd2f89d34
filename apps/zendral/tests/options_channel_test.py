#!/usr/bin/python3
"""The Options window in the real program, used with real clicks: OPTIONS
typed at the command line opens it on the Display tab; on the Selection tab
"Hold Shift to add to the selection" turns PICKADD off in the session and
"Visual Effect Settings..." opens its window, where "Groups" sets a bit of
PREVIEWFILTER. A second program on the same configuration folder starts with
the changed settings restored from the user profile, and its Options window
shows them.
The Profiles tab's reset puts them back; a profile exported to a file comes
back by import, and a damaged profile file is refused with its reason while
the current profile stays.

Screenshots of the Display and Selection tabs and of the Visual Effect
Settings window go to the folder given as the second argument.

Usage: options_channel_test.py <zendral executable> <screenshot folder>
Run under xvfb-run; without a display the tests are skipped."""

import json
import os
import sys
import threading
import unittest

import control_channel_test as channel

SHOTS = None


class OptionsWindow(channel.OwnConfigCase):
    def var(self, name):
        return self.run_command("getvar", {"name": name})["value"]

    def shot(self, name):
        os.makedirs(SHOTS, exist_ok=True)
        path = os.path.join(SHOTS, name)
        reply = self.call("ui.screenshot", {"path": path})
        self.assertTrue(reply["ok"], reply)
        self.assertGreater(os.path.getsize(path), 0)

    def test_0_options_typed_opens_the_display_tab(self):
        self.assert_drawing_empty()
        self.type_lines(["OPTIONS"])
        self.settled("Interface theme", "combo")
        self.settled("Keep the system cursor visible over the drawing area", "checkbox")
        self.shot("options_display.png")

    def test_1_selection_tab_changes_the_session(self):
        self.assertEqual(self.var("PICKADD"), 1)
        self.assertEqual(self.var("PREVIEWFILTER"), 3)
        self.click(self.settled("Selection", "tab"))
        box = self.settled("Hold Shift to add to the selection", "checkbox")
        self.assertFalse(box["selected"])
        self.click(box)
        self.assertTrue(self.wait_until(lambda: self.var("PICKADD") == 0))
        self.assertTrue(self.wait_until(
            lambda: self.settled("Hold Shift to add to the selection", "checkbox")["selected"]))
        self.shot("options_selection.png")

        self.click(self.settled("Visual Effect Settings...", "button"))
        self.click(self.settled("Groups", "checkbox"))
        self.assertTrue(self.wait_until(lambda: self.var("PREVIEWFILTER") == 35))
        self.shot("options_visual_effects.png")

    def test_2_a_restart_restores_the_profile(self):
        self.restart()
        self.assertEqual(self.var("PICKADD"), 0)
        self.assertEqual(self.var("PREVIEWFILTER"), 35)
        self.type_lines(["OPTIONS"])
        self.click(self.settled("Selection", "tab"))
        self.assertTrue(self.settled("Hold Shift to add to the selection", "checkbox")["selected"])

    def test_3_profiles_export_reset_and_import(self):
        # "Export Profile..." asks for the file in the save dialog.
        exported = os.path.join(self.home.name, "profile.json")
        self.click(self.settled("Profiles", "tab"))
        x, y = self.middle(self.settled("Export Profile...", "button"))
        # The click's frame runs the dialog's own loop: it is sent on a
        # connection of its own while this one drives the dialog.
        clicker = self.app.connect()
        thread = threading.Thread(
            target=lambda: self.app.call(clicker, "ui.click", {"x": x, "y": y}))
        thread.start()
        try:
            self.settled("File name", "field")
            self.type_file_name(exported)
            self.click(self.settled("Save", "button"))
            self.assertTrue(self.wait_until(lambda: os.path.exists(exported)),
                            os.listdir(self.home.name))
        finally:
            thread.join(timeout=60)
            clicker.close()
        with open(exported, encoding="utf-8") as f:
            self.assertEqual(json.load(f)["sysvars"]["PICKADD"], 0)

        self.click(self.settled("Reset to Defaults", "button"))
        self.assertTrue(self.wait_until(lambda: self.var("PICKADD") == 1))

        damaged = os.path.join(self.home.name, "damaged.json")
        with open(damaged, "w", encoding="utf-8") as f:
            f.write('{"sysvars": {"PICKADD": 0, "PICKBOX": "huge"}}')
        reply = self.call("engine.execute", {"command": "ui.profile.import",
                                             "params": {"path": damaged}})
        self.assertFalse(reply["ok"], reply)
        self.assertIn("The current profile is kept.", reply["error"])
        self.assertIn("PICKBOX", reply["error"])
        self.assertEqual(self.var("PICKADD"), 1)

        self.run_command("ui.profile.import", {"path": exported})
        self.assertEqual(self.var("PICKADD"), 0)

        self.click(self.settled("Close", "button"))
        self.assertTrue(self.wait_until(
            lambda: self.visible("Reset to Defaults", "button") == []))


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    SHOTS = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
