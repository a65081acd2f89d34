#!/usr/bin/python3
"""The modal dialogs in a right-to-left and a CJK interface language: the
language switched at run time, each dialog opened from its menu command or
typed name, one of its texts found on the screen in the catalog's words, and
the window photographed. Drawing Units is English in every language.

Usage: dialogs_languages_channel_test.py <zendral executable> <screenshot folder>
Run under cmake/with_display.sh; without a display the tests are skipped."""

import os
import sys
import unittest

import control_channel_test as channel
import dialogs_channel_test

CATALOGS = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                        "..", "..", "..", "ui", "src", "i18n", "catalogs")

# Each dialog: its name in the interface state, how a user opens it, and one
# of its texts with the role the channel lists it under.
DIALOGS = [
    ("dsettings", ("menu", "ui.dialog.dsettings"), "Increment angle", "text"),
    ("commands", ("menu", "ui.dialog.commands"), "Filter", "text"),
    ("blocks", ("menu", "ui.dialog.blocks"), "No blocks defined in this drawing.", "text"),
    ("about", ("menu", "ui.dialog.about"),
     "Vantor CAD draws and edits two-dimensional drawings and reads and writes DXF and DWG files.",
     "text"),
    ("parameters", ("menu", "ui.dialog.parameters"), "\u0192x  New User Parameter", "button"),
    ("options", ("typed", "OPTIONS"), "Close", "button"),
]


def catalog(code):
    """The catalog's ordinary labels: English text to translation."""
    out = {}
    with open(os.path.join(CATALOGS, code + ".tsv"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) == 3 and fields[0] == "":
                out[fields[1]] = fields[2]
    return out


class DialogLanguages(dialogs_channel_test.DialogHelpers, channel.EmptyDrawingCase):
    def open(self, how):
        kind, what = how
        if kind == "menu":
            self.ok("ui.menu.invoke", {"command": what})
        else:
            self.ok("cmdline.input", {"text": what})

    def speak(self, code):
        shown = self.ok("engine.execute", {"command": "ui.language", "params": {"lang": code}})
        # The test machine's fonts show both scripts, so nothing falls back
        # to English.
        self.assertEqual(shown["shown"], code)

    def each_dialog_in(self, code):
        words = catalog(code)
        self.speak(code)
        try:
            for name, how, english, role in DIALOGS:
                with self.subTest(language=code, dialog=name):
                    translated = words.get(english)
                    self.assertIsNotNone(translated, "%s has no entry for %r" % (code, english))
                    self.assertNotEqual(translated, english)
                    self.open(how)
                    self.dialog_is(name)
                    self.settled(translated, role)
                    self.assertEqual(self.visible(english, role), [])
                    self.shot("%s_%s" % (name, code))
            # Drawing Units keeps its English labels in every language.
            self.open(("typed", "UNITS"))
            self.dialog_is("units")
            self.settled("OK", "button")
            self.shot("units_%s" % code)
            self.click(self.settled("Cancel", "button"))
            self.dialog_is(None)
        finally:
            self.speak("en")

    def test_arabic(self):
        self.each_dialog_in("ar")

    def test_chinese(self):
        self.each_dialog_in("zh")


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    dialogs_channel_test.SHOTS = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
