#!/usr/bin/python3
"""The Plot Style Manager in the real program, driven like a user: typed
STYLESMANAGER opens it on the first built-in table; unticking "Object" in
the row of Color_1 keeps an edited copy of the table in the drawing, one
undo step; the table saved to a file holds the new colour; in a layout,
"Use for this layout" attaches the table to the layout's page setup; its
menu item opens it again. The window is photographed into the folder given after the program.

Usage: plot_styles_channel_test.py <zendral executable> <screenshot folder>
Run under xvfb-run; without a display the tests are skipped."""

import json
import os
import sys
import tempfile
import unittest

import control_channel_test as channel
import dialogs_channel_test as dialogs


class PlotStyles(channel.EmptyDrawingCase):
    dialog = dialogs.Dialogs.dialog
    dialog_is = dialogs.Dialogs.dialog_is
    shot = dialogs.Dialogs.shot

    def own_tables(self):
        listed = self.run_command("stylesmanager", {"action": "list"})["tables"]
        return [t["name"] for t in listed if t["inDrawing"]]

    def page(self, layout):
        return self.run_command("pagesetup", {"layout": layout})["page"]

    def test_0_typed_stylesmanager_opens_the_first_built_in_table(self):
        self.assert_drawing_empty()
        self.hide_palettes()
        self.type_lines(["STYLESMANAGER"])
        self.dialog_is("stylesmanager")
        self.settled("Color_1", "text")
        self.settled("A built-in table: editing it keeps an edited copy in the drawing.", "text")
        self.assertFalse(self.settled("Delete", "button")["enabled"])
        self.assertEqual(self.own_tables(), [])
        self.shot("plot_style_manager")

    def test_1_a_style_edited_in_the_grid_is_kept_and_saved(self):
        box = self.settled("Object of Color_1", "checkbox")
        self.assertTrue(box["selected"], box)
        self.click(box)
        self.assertTrue(self.wait_until(lambda: self.own_tables() == ["default.ctb"]),
                        self.own_tables())
        self.assertTrue(self.wait_until(
            lambda: self.settled("Object of Color_1", "checkbox")["selected"] is False))
        self.settled("Color of Color_1", "button")
        self.assertTrue(self.wait_until(
            lambda: not self.visible(
                "A built-in table: editing it keeps an edited copy in the drawing.", "text")))
        self.assertTrue(self.settled("Delete", "button")["enabled"])
        self.shot("plot_style_manager_edited")

        folder = tempfile.mkdtemp(prefix="pstyle_")
        path = os.path.join(folder, "edited.ctb")
        self.run_command("stylesmanager", {"action": "save", "name": "default.ctb",
                                           "path": path})
        with open(path, encoding="utf-8") as f:
            saved = json.loads(f.read())
        text = json.dumps(saved)
        self.assertIn("Color_1", text)
        self.assertIn("#000000", text.lower(), text[:400])

        # One click, one undo step: undo leaves the built-in table alone again.
        self.run_command("undo", {})
        self.assertTrue(self.wait_until(lambda: self.own_tables() == []), self.own_tables())
        self.assertTrue(self.wait_until(
            lambda: self.settled("Object of Color_1", "checkbox")["selected"] is True))

    def test_2_use_for_this_layout_attaches_the_table(self):
        self.run_command("layout.set", {"name": "Layout1"})
        self.settled("Layout Layout1: None", "text")
        self.click(self.settled("Use for this layout", "button"))
        self.assertTrue(self.wait_until(
            lambda: self.page("Layout1")["plotStyleTable"] == "default.ctb"),
            self.page("Layout1"))
        self.settled("Layout Layout1: default.ctb", "text")
        self.assertFalse(self.settled("Use for this layout", "button")["enabled"])
        self.shot("plot_style_manager_layout")
        self.ok("ui.menu.invoke", {"command": "ui.dialog.close"})
        self.dialog_is(None)

    def test_3_the_menu_item_opens_it_again_where_it_was(self):
        self.ok("ui.menu.invoke", {"command": "stylesmanager"})
        self.dialog_is("stylesmanager")
        # The table picked before is still the one shown.
        self.settled("Layout Layout1: default.ctb", "text")
        self.assertFalse(self.settled("Use for this layout", "button")["enabled"])
        self.ok("ui.menu.invoke", {"command": "ui.dialog.close"})
        self.dialog_is(None)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    dialogs.SHOTS = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
