#!/usr/bin/python3
"""The interface language switched at run time in the real program, through
the Interface Language dialog opened from the channel and real clicks on its
drop-down: the menu bar, the status bar's layout tab and the open dialog
change language without a restart, in German, Arabic (right to left) and
Chinese, and back in English. Screenshots of the English, Arabic and Chinese
windows are kept in the folder given after the program.

Usage: language_channel_test.py <zendral executable> <screenshot folder>
Run under cmake/with_display.sh; without a display the tests are skipped."""

import os
import sys
import time
import unittest

import control_channel_test as channel
import workflow_test

SHOTS = None

# What each language shows: the File heading, the layout tab of model space,
# the dialog's title, and the Auto entry of its list.
WORDS = {
    "en": ("File", "Model", "Interface Language", "Auto (system language)"),
    "de": ("Datei", "Modell", "Sprache der Oberfläche", "Automatisch (Systemsprache)"),
    "ar": ("ملف", "النموذج", "لغة الواجهة", "تلقائي (لغة النظام)"),
    "zh": ("文件", "模型", "界面语言", "自动（系统语言）"),
}
NAMES = {"en": "English", "de": "Deutsch", "ar": "العربية", "zh": "简体中文"}


class LanguageSwitch(channel.EmptyDrawingCase):
    def shot(self, name):
        """A settled frame's picture, kept as <name>.png; its rows."""
        path = os.path.join(SHOTS, name + ".png")
        self.ok("ui.move", {"x": 2, "y": 2})
        end = time.monotonic() + channel.WAIT_S
        while True:
            reply = self.call("ui.screenshot", {"path": path})
            self.assertTrue(reply["ok"], reply)
            shows = reply["result"]["shows"]
            if shows is not None and shows["settled"]:
                break
            self.assertLess(time.monotonic(), end, "no settled frame: %r" % shows)
        with open(path, "rb") as f:
            return workflow_test.read_png(f.read())[2]

    def shows_language(self, code):
        """Waits until the menu bar, the layout tab, the dialog's window and
        its drop-down all show `code`'s words."""
        heading, tab, _, _ = WORDS[code]
        self.settled(heading, "menu")
        self.settled(tab, "tab")
        combo = self.settled(NAMES[code], "combo")
        # The window's title changes language; its id stays fixed, so the
        # dialog is the same window throughout.
        self.assertEqual(combo["window"], "interface_language")
        self.assertEqual(self.ok("ui.inspect")["ui"]["dialog"], "language")

    def choose(self, current, code):
        """Opens the drop-down showing `current` and clicks `code`'s entry."""
        self.click(self.settled(NAMES[current], "combo"))
        self.click(self.settled(NAMES[code], "item"))

    def test_switching_language_changes_menus_status_bar_and_dialog(self):
        self.assert_drawing_empty()
        self.ok("ui.menu.invoke", {"command": "ui.dialog.language"})
        # Auto on a system without an interface language of its own: English.
        self.settled(WORDS["en"][0], "menu")
        self.settled(WORDS["en"][3], "combo")
        english = self.shot("en")

        self.choose_from_auto("de")
        self.shows_language("de")
        self.assertEqual(self.visible("File", "menu"), [])

        self.choose("de", "ar")
        self.shows_language("ar")
        arabic = self.shot("ar")

        self.choose("ar", "zh")
        self.shows_language("zh")
        chinese = self.shot("zh")

        # The menu bar's pixels differ between the three pictures.
        x, y, w, h = self.settled(WORDS["zh"][0], "menu")["rect"]
        band = lambda rows: [r[: int(x + 6 * w)] for r in rows[int(y): int(y + h)]]
        self.assertNotEqual(band(english), band(arabic))
        self.assertNotEqual(band(english), band(chinese))
        self.assertNotEqual(band(arabic), band(chinese))

        self.choose("zh", "en")
        self.shows_language("en")
        self.assertEqual(self.ok("engine.execute", {"command": "ui.language",
                                                    "params": {"lang": "en"}})["shown"], "en")

    def choose_from_auto(self, code):
        self.click(self.settled(WORDS["en"][3], "combo"))
        self.click(self.settled(NAMES[code], "item"))


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    SHOTS = sys.argv[2]
    os.makedirs(SHOTS, exist_ok=True)
    unittest.main(argv=[sys.argv[0]], verbosity=2)
