#!/usr/bin/python3
"""Every dialog and every tab of the Options window, with the Visual Effect
Settings window, in each of the 13 interface languages, switched at run time
in one program: each window opened, and every control it lists shown whole,
none cut by the edge of its window, column or clip region (`ui.elements`
reports `clipped`). A language the machine's fonts cannot show falls back to
English; the dialogs are then checked in what is shown.

Usage: dialogs_languages_fit_channel_test.py <zendral executable> [1|2]
With 1 or 2 only that half of the languages is checked, so that two programs
share the work; without it every language.
Run under cmake/with_display.sh; without a display the tests are skipped."""

import os
import shutil
import sys
import tempfile
import unittest

import control_channel_test as channel
import dialogs_languages_channel_test

LANGUAGES = ["en", "uk", "pt-BR", "de", "es", "cs", "ru", "fr", "zh", "it", "ko", "sv", "ar"]
# The languages of each half; each half starts a program of its own.
HALVES = {"1": LANGUAGES[:7], "2": LANGUAGES[7:]}
# The languages this run checks.
CHECKED = LANGUAGES

# A drawing the External References palette lists, so that its grid and
# its rows for the selected reference are drawn.
REFERENCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                         "io", "tests", "data")
PLAN = "small_drawing.dxf"

# The open-dialog names of the dialog host, each opened as the interface
# state's open dialog; the Options window once per tab.
DIALOGS = [
    "units", "language", "dsettings", "commands", "blocks", "about", "layers", "qselect",
    "spacemouse", "parameters", "stylesmanager", "textstyle", "mleaderstyle", "tablestyle",
    "linetype", "ptype", "pagesetup", "plot", "preview", "battman", "csettings", "bedit",
    "hatch",
    "options:display", "options:files", "options:drafting", "options:selection",
    "options:preferences", "options:profiles",
]


class DialogsFitInEveryLanguage(channel.EmptyDrawingCase):
    maxDiff = None

    def frame(self):
        """The number of the last frame drawn; the dialog that frame's state
        holds is kept in `self.shown_dialog`."""
        state = self.ok("ui.inspect")
        self.shown_dialog = state["ui"]["dialog"]
        return state["frame"]

    def windows(self):
        return {e["window"] for e in self.ok("ui.elements") if e["visible"]}

    def settled_window_names(self):
        """The windows shown once two looks at different frames agree: the
        list of the last frame drawn can still be of a frame from before the
        last request (a busy machine draws late), which would count a window
        being closed as one that stays."""
        found = self.wait_until(
            channel.still_between_frames(self.frame, lambda: frozenset(self.windows())))
        self.assertTrue(found, "the list of shown windows never settled")
        return found

    def settled_windows(self, before, key, wanted=None):
        """The controls of the windows that are not among `before`, once two
        frames list the same, by window; with `wanted`, once that window is
        among them. Once a look at the whole list has found the windows that
        `key` (a dialog) shows, in this language or an earlier one, they are
        looked at by name, as the whole list, with the main window's many
        controls, costs the program several times as much to give; a look at
        the whole list ends the wait, so that a window not seen before is not
        missed."""
        def controls(elements):
            shown = {}
            for e in elements:
                if e["window"] not in before:
                    shown.setdefault(e["window"], []).append(
                        (e["label"], e["role"], tuple(e["rect"]), e["clipped"], e["visible"]))
            return shown if wanted is None or wanted in shown else None

        def everything():
            shown = controls(self.ok("ui.elements"))
            if shown:
                self.known_windows[key] = sorted(shown)
            return shown

        empty = [0]

        def known():
            shown = controls([e for window in self.known_windows[key]
                              for e in self.ok("ui.elements", {"window": window})])
            if shown:
                return shown
            # The first looks may be of frames from before the dialog came
            # up; when none of its windows comes, the whole list says what
            # is shown instead.
            empty[0] += 1
            return everything() if empty[0] % 4 == 0 else None

        def look():
            return known() if key in self.known_windows else everything()

        # A frame number read before the first look gives a window that has
        # just come up one more frame to find its place.
        self.frame()
        found = self.wait_until(channel.still_between_frames(self.frame, look, everything))
        self.assertTrue(found, "no new window came up" if wanted is None else
                        "window %r did not come up" % wanted)
        return found

    def cut(self, shown):
        return sorted((window, label, role, rect)
                      for window, controls in shown.items()
                      for label, role, rect, clipped, visible in controls if clipped and visible)

    def open(self, name):
        """Opens the dialog; the reply is the state that holds it."""
        self.assertEqual(self.ok("ui.set", {"dialog": name})["dialog"], name)

    def speak(self, code):
        return self.ok("engine.execute",
                       {"command": "ui.language", "params": {"lang": code}})["shown"]

    def attach_reference(self, folder):
        """A reference attached and the External References palette open
        beside the Properties palette, with the reference selected."""
        path = os.path.join(folder, "Grundriss-Erdgeschoss.dxf")
        shutil.copy(os.path.join(REFERENCE, PLAN), path)
        self.ok("engine.execute", {"command": "xattach",
                                   "params": {"path": path, "insertion": [0, 0]}})
        self.ok("cmdline.input", {"text": "xref"})
        found = self.wait_until(lambda: [e for e in self.ok("ui.elements", {"role": "selectable"})
                                         if e["label"] == "Grundriss-Erdgeschoss"])
        self.assertTrue(found, "the External References palette did not list the reference")
        self.click(found[0])

    def test_every_dialog_in_every_language(self):
        self.known_windows = {}
        self.assert_drawing_empty()
        cut = []
        folder = tempfile.TemporaryDirectory()
        try:
            self.attach_reference(folder.name)
            for code in CHECKED:
                shown = self.speak(code)
                words = dialogs_languages_channel_test.catalog(shown) if shown != "en" else {}
                # The reply is the state that holds no dialog; the windows
                # are then taken from frames drawn after it.
                self.open(None)
                before = self.settled_window_names()
                # The window itself with its palettes, the External
                # References palette among them.
                palettes = self.settled_windows(frozenset(), "palettes")
                cut += [(code, shown, "palettes") + c for c in self.cut(palettes)]
                for name in DIALOGS:
                    self.open(name)
                    windows = self.settled_windows(before, name)
                    # The windows settled with the dialog still open.
                    self.assertEqual(self.shown_dialog, name, (code, windows.keys()))
                    cut += [(code, shown, name) + c for c in self.cut(windows)]
                    if name == "options:selection":
                        self.click(self.button(windows, words, "Visual Effect Settings...",
                                               "zd_options"))
                        windows = self.settled_windows(before, "visual effects",
                                                       "zd_visual_effects")
                        cut += [(code, shown, "visual effects") + c for c in self.cut(windows)]
                        self.click(self.button(windows, words, "Close", "zd_visual_effects"))
                self.ok("ui.set", {"dialog": None})
        finally:
            self.speak("en")
            folder.cleanup()
        self.assertEqual(cut, [], "controls cut off: (language, shown, dialog, window, "
                                  "label, role, rect)")

    def button(self, windows, words, english, window):
        """The one shown button of that English text, in the language's
        words, among the settled controls of the window."""
        label = words.get(english, english)
        found = [rect for text, role, rect, clipped, visible in windows.get(window, [])
                 if text == label and role == "button" and visible]
        self.assertEqual(len(found), 1, "no one button %r in window %r" % (label, window))
        return {"rect": found[0]}


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    if len(sys.argv) > 2:
        CHECKED = HALVES[sys.argv[2]]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
