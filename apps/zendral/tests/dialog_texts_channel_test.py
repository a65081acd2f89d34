#!/usr/bin/python3
"""The texts of the dialogs in the real program: the About box's name drawn
as large as it is laid out, and the manager windows, Plot, Page Setup, the
3D Mouse dialog, the About box's copyright line, the layer list's status row
and the view cube's menu in the interface language, with no English label
left where the catalog has a translation.

Usage: dialog_texts_channel_test.py <zendral executable> <screenshot folder>
Run under cmake/with_display.sh; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
import dialogs_channel_test
import workflow_test
from dialogs_languages_channel_test import catalog

# Each window: its name in the interface state, how a user opens it, the id
# its controls are listed under, and one English label with its role that the
# window shows translated.
WINDOWS = [
    ("textstyle", ("typed", "STYLE"), "zd_mgr_style", "Styles", "text"),
    ("tablestyle", ("typed", "TABLESTYLE"), "zd_mgr_tablestyle", "Title row", "checkbox"),
    ("mleaderstyle", ("typed", "MLEADERSTYLE"), "zd_mgr_mleaderstyle", "Landing gap", "text"),
    ("linetype", ("typed", "LINETYPE"), "zd_mgr_linetype", "Global scale factor", "text"),
    ("ptype", ("typed", "DDPTYPE"), "zd_mgr_ptype", "Point Size", "text"),
    ("pagesetup", ("typed", "PAGESETUP"), "Page Setup Manager", "Paper size", "text"),
    ("plot", ("typed", "PLOT"), "Plot", "Plot area", "text"),
    ("spacemouse", ("menu", "ui.spacemouse"), "spacemouse", "Calibrate", "button"),
]

# The About box keeps its branded header English outside Arabic; its
# copyright line follows the interface language.
COPYRIGHT = "Copyright \u00a9 2024 Vantor Systems. All rights reserved."

# Names that are the drawing's data, not interface texts: styles, linetypes,
# layouts and the point modes' variable.
DATA_ROLES = {"selectable", "item"}


def ink_rows(rows, rect):
    """The rows of a screenshot inside a rectangle that hold a pixel unlike
    the rectangle's top-left one (the background)."""
    x, y, w, h = (int(round(v)) for v in rect)
    background = rows[y][x]
    out = []
    for row in range(y, y + h):
        if any(sum(abs(a - b) for a, b in zip(rows[row][col], background)) > 90
               for col in range(x, x + w)):
            out.append(row)
    return out


class DialogTexts(dialogs_channel_test.DialogHelpers, channel.EmptyDrawingCase):
    def open(self, how):
        kind, what = how
        if kind == "menu":
            self.ok("ui.menu.invoke", {"command": what})
        else:
            self.ok("cmdline.input", {"text": what})

    def close_dialog(self):
        self.ok("ui.menu.invoke", {"command": "ui.dialog.close"})
        self.dialog_is(None)

    def speak(self, code):
        shown = self.ok("engine.execute", {"command": "ui.language", "params": {"lang": code}})
        self.assertEqual(shown["shown"], code)

    def test_about_name_is_drawn_at_24_points(self):
        self.ok("ui.menu.invoke", {"command": "ui.dialog.about"})
        self.dialog_is("about")
        name = self.settled("Vantor CAD", "text")
        version = self.settled("0.6.2 \u00b7 Alpha", "text")
        # Laid out at 24 points: its line is far taller than the body-size
        # version line below it.
        self.assertGreater(name["rect"][3], 1.6 * version["rect"][3], (name, version))
        self.assertGreaterEqual(name["rect"][3], 24.0, name)
        # And painted so: its capitals stand more than half of 24 points
        # high (at body size they stand about 9).
        _, _, rows, _ = workflow_test.frame_shot(self)
        inked = ink_rows(rows, name["rect"])
        self.assertTrue(inked, "no ink in the name's rectangle %s" % name)
        self.assertGreater(inked[-1] - inked[0] + 1, 13, (inked, name))
        self.shot("about_name")
        self.close_dialog()

    def each_window_in(self, code):
        words = catalog(code)
        english = {source for source, text in words.items() if text != source}
        self.speak(code)
        try:
            for name, how, window, label, role in WINDOWS:
                with self.subTest(language=code, dialog=name):
                    translated = words.get(label)
                    self.assertIsNotNone(translated, "%s has no entry for %r" % (code, label))
                    self.open(how)
                    self.dialog_is(name)
                    self.settled(translated, role)
                    shown = [e for e in self.call("ui.elements", {"window": window})["result"]
                             if e["visible"] and e["role"] not in DATA_ROLES]
                    self.assertTrue(shown, "nothing listed in window %r" % window)
                    left = [e["label"] for e in shown if e["label"] in english]
                    self.assertEqual(left, [], "English labels in %s (%s)" % (window, code))
                    self.shot("%s_%s" % (name, code))
                    self.close_dialog()
            self.open(("menu", "ui.dialog.about"))
            self.dialog_is("about")
            self.settled(words[COPYRIGHT], "text")
            self.assertEqual(self.visible(COPYRIGHT, "text"), [])
            self.close_dialog()
            # The layer list's status row.
            self.open(("typed", "LAYER"))
            self.dialog_is("layers")
            status = words["Layers displayed: {shown} of {total}.   Current layer: {layer}"]
            start, end = status.split("{shown}")[0], status.split("{layer}")[1] + "0"

            def status_row():
                return [e for e in self.call("ui.elements", {"role": "text"})["result"]
                        if e["visible"] and e["label"].startswith(start)
                        and e["label"].endswith(end)]

            self.assertTrue(self.wait_until(status_row),
                            "waited for the layer list's status row %r" % status)
            self.close_dialog()
            # The view cube's shortcut menu, opened on its face.
            canvas = self.ok("ui.inspect")["canvasRect"]
            self.ok("ui.click", {"x": canvas[0] + canvas[2] - 92, "y": canvas[1] + 82,
                                 "button": "right"})
            self.settled(words["Hide ViewCube"], "selectable")
            home = self.settled(words["Home"], "selectable")
            self.assertEqual(self.visible("Hide ViewCube", "selectable"), [])
            # Home zooms to the extents and closes the menu.
            self.click(home)
            self.assertTrue(self.wait_until(
                lambda: not self.visible(words["Hide ViewCube"], "selectable")),
                "waited for the view cube's menu to close")
        finally:
            self.speak("en")

    def test_german(self):
        self.each_window_in("de")

    def test_arabic(self):
        self.each_window_in("ar")


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    dialogs_channel_test.SHOTS = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
