#!/usr/bin/python3
"""What the real window shows in German and in Arabic, as the control channel
lists it: the Hatch dialog's tabs, the canvas menu's Repeat item with every
row of the menu whole, Quick Properties' title, linetype list and drop-downs
whole, and the close prompt, each in the catalog's words and none listed in
English where the window draws a translation.

Usage: translated_elements_channel_test.py <zendral executable> <screenshot folder>
Run under cmake/with_display.sh; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
import dialogs_channel_test
from dialogs_languages_channel_test import catalog


class TranslatedElements(dialogs_channel_test.DialogHelpers, channel.EmptyDrawingCase):
    def speak(self, code):
        shown = self.ok("engine.execute", {"command": "ui.language", "params": {"lang": code}})
        self.assertEqual(shown["shown"], code)

    def gone(self, label, role):
        self.assertTrue(self.wait_until(lambda: not self.visible(label, role)),
                        "waited for the %s %r to go" % (role, label))

    def hatch_tabs(self, words):
        self.ok("cmdline.input", {"text": "HATCH"})
        self.dialog_is("hatch")
        for english in ("Pattern", "Gradient"):
            self.settled(words[english], "tab")
            self.assertEqual(self.visible(english, "tab"), [])
        self.ok("ui.menu.invoke", {"command": "ui.dialog.close"})
        self.dialog_is(None)

    def canvas_menu(self, words, code):
        # A command run and ended, so that the menu offers to repeat it.
        self.type_lines(["LINE", "0,0", "40,30", ""])
        self.assertTrue(self.wait_until(lambda: self.state()["running"] is None), self.state())
        canvas = self.ok("ui.inspect")["canvasRect"]
        self.ok("ui.click", {"x": canvas[0] + canvas[2] / 2, "y": canvas[1] + canvas[3] / 2,
                             "button": "right"})
        repeat = words["Repeat {command}"].replace("{command}", "LINE")
        self.settled(repeat, "menuitem")
        self.assertEqual(self.visible("Repeat LINE", "menuitem"), [])
        rows = [e for e in self.ok("ui.elements", {"role": "menuitem"}) if e["visible"]]
        self.assertGreater(len(rows), 5, rows)
        self.shot("canvas_menu_%s" % code)
        self.assertEqual([e["label"] for e in rows if e["clipped"]], [], (code, rows))
        # A click beside the menu closes it; Escape then drops the selection
        # window that click began on the canvas.
        self.ok("ui.click", {"x": canvas[0] + 40, "y": canvas[1] + 60})
        self.gone(repeat, "menuitem")
        self.ok("ui.key", {"key": "escape"})
        # A picture is taken of a frame with no synthetic input still to
        # come: the Escape has reached the window, and cannot clear the
        # selection made next.
        self.shot("canvas_menu_closed_%s" % code)

    def in_quick_properties(self, label, role):
        """The one control of that label and role in Quick Properties (the
        Properties palette has rows of the same names), once it shows."""
        def one():
            found = [e for e in self.visible(label, role)
                     if e["window"].startswith("quick_properties_")]
            return found[0] if len(found) == 1 else None

        element = self.wait_until(one)
        if element is None:
            shown = [(e["label"], e["role"], e["visible"])
                     for e in self.ok("ui.elements")
                     if e.get("window", "").startswith("quick_properties_")]
            self.fail("no %s %r in Quick Properties, which lists %r" % (role, label, shown))
        return element

    def quick_properties(self, words, code):
        lines = [e["handle"] for e in self.entities() if e["type"] == "Line"]
        self.assertTrue(lines)
        self.run_command("qpmode", {"on": True})
        # The click that closed the canvas menu may still end a selection on
        # a busy machine after this one is made: select until it holds.
        def selected():
            if self.ok("ui.inspect")["session"]["selection"] == lines[:1]:
                return True
            self.run_command("select", {"handles": lines[:1]})
            return False

        self.assertTrue(self.wait_until(selected), "waited for the line to stay selected")
        try:
            for english in ("Layer", "Linetype"):
                combo = self.in_quick_properties(words[english], "combo")
                self.assertFalse(combo["clipped"], combo)
            self.click(self.in_quick_properties(words["Linetype"], "combo"))
            self.settled(words["ByLayer"], "item")
            self.settled(words["ByBlock"], "item")
            self.assertEqual(self.visible("ByBlock", "item"), [])
            self.shot("quick_properties_%s" % code)
            self.ok("ui.key", {"key": "escape"})
            self.gone(words["ByBlock"], "item")
        finally:
            self.run_command("select", {"clear": True})
            self.run_command("qpmode", {"on": False})

    def close_prompt(self, words, code):
        # The drawing holds the line drawn above: closing it asks.
        title = next(d for d in self.ok("ui.inspect")["session"]["documents"]
                     if d["active"])["title"]
        self.ok("ui.menu.invoke", {"command": "close"})
        self.assertTrue(self.wait_until(lambda: self.ok("ui.inspect")["closePrompt"] == title))
        self.settled(words["Save changes to {name}?"].replace("{name}", title), "text")
        self.assertEqual(self.visible("Save changes to %s?" % title, "text"), [])
        for english in ("Don't Save", "Cancel", "Save"):
            self.settled(words[english], "button")
            self.assertEqual(self.visible(english, "button"), [])
        self.shot("close_prompt_%s" % code)
        self.click(self.settled(words["Cancel"], "button"))
        self.gone(words["Don't Save"], "button")

    def each_in(self, code):
        words = catalog(code)
        self.speak(code)
        try:
            self.hatch_tabs(words)
            self.canvas_menu(words, code)
            self.quick_properties(words, code)
            self.close_prompt(words, code)
        finally:
            self.speak("en")

    def test_german(self):
        self.each_in("de")

    def test_arabic(self):
        self.each_in("ar")


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    dialogs_channel_test.SHOTS = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
