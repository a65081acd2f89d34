#!/usr/bin/python3
"""Text of other scripts in the English interface of the real program, in
its real window: Arabic, Chinese and Korean typed at the command line, and
the language names of the Interface Language dialog's drop-down, are drawn
with their own glyphs. A glyph the fonts lack is drawn as the toolkit's '?',
so each typed text is checked against as many '?' typed the same way, and
the names against one another: drawn as '?', they all begin alike.

Usage: script_glyphs_channel_test.py <zendral executable>
Run under cmake/with_display.sh; without a display the tests are skipped."""

import sys
import time
import unittest

import control_channel_test as channel
from workflow_test import frame_shot

TYPED = ["سلام", "中文", "한국어"]
# The language names the drop-down shows in their own scripts (Korean's only
# where a font has its letters).
NAMES = ["简体中文", "한국어", "العربية"]


def crop(rows, rect, trim_right=0):
    """The pixels of a control's rect (the whole pixels inside it), with
    `trim_right` columns left off at its right end."""
    x, y, w, h = rect
    left, top = int(x) + 1, int(y) + 1
    right, bottom = int(x + w) - trim_right, int(y + h)
    return tuple(tuple(rows[r][left:right]) for r in range(top, bottom))


class ScriptCase(channel.EmptyDrawingCase):
    """Each class has a program of its own: the fonts baked for one check
    would otherwise serve the other."""

    # The caret stops blinking a second after the last key, so that later
    # shots agree; it is also left out of the compared pixels.
    app_env = {"ZENDRAL_CARET_BLINK_SECONDS": "1"}

    def setUp(self):
        super().setUp()
        self.assert_drawing_empty()
        self.assertEqual(self.ok("engine.execute", {"command": "ui.language",
                                                    "params": {"lang": "en"}})["shown"], "en")
        self.settled("File", "menu")

    def settled_pixels(self, find, trim_right=0):
        """The pixels of the controls `find` lists (None: not all there yet),
        once two shots of later frames show them alike: fonts asked for by
        new characters are baked over the next frames."""
        end = time.monotonic() + channel.WAIT_S
        last = None
        while True:
            rows = frame_shot(self)[2]
            found = find()
            shown = found and [(e["rect"], crop(rows, e["rect"], trim_right)) for e in found]
            if shown is not None and shown == last:
                return [pixels for _, pixels in shown]
            last = shown
            self.assertLess(time.monotonic(), end, "the controls never held still: %r" % found)


class TypedText(ScriptCase):
    def typed_line(self, text):
        """The command line's pixels showing `text` typed key by key, the
        caret left out; the line is cleared after."""
        for ch in text:
            self.ok("ui.text", {"text": ch})

        def line():
            # The command line lists the whole line, then the typed text on
            # its own (the two alike with no prompt before it): the typed
            # text's element, the last, is the one looked at.
            found = [e for e in self.call("ui.elements", {"role": "text"})["result"]
                     if e["visible"] and e["label"] == text]
            return found[-1:] or None

        # The caret is drawn a pixel past the text's end.
        pixels = self.settled_pixels(line, trim_right=2)[0]
        self.ok("ui.key", {"key": "escape"})
        self.assertTrue(self.wait_until(lambda: self.state()["buffer"] == ""), self.state())
        return pixels

    def test_text_typed_at_the_command_line_shows_its_glyphs(self):
        for text in TYPED:
            with self.subTest(text=text):
                shown = self.typed_line(text)
                marks = self.typed_line("?" * len(text))
                self.assertTrue(shown != marks, "%r typed at the command line is drawn as "
                                "%d '?'" % (text, len(text)))


class LanguageNames(ScriptCase):
    def test_language_names_of_the_drop_down_show_their_glyphs(self):
        self.ok("ui.menu.invoke", {"command": "ui.dialog.language"})
        self.click(self.settled("English", "combo"))
        self.settled("English", "item")
        names = [n for n in NAMES if self.visible(n, "item")]
        self.assertGreaterEqual(len(names), 2, names)

        def items():
            found = [self.visible(n, "item") for n in names]
            return [f[0] for f in found] if all(len(f) == 1 for f in found) else None

        shown = self.settled_pixels(items)
        # Escape closes the drop-down, then the dialog.
        self.ok("ui.key", {"key": "escape"})
        self.ok("ui.key", {"key": "escape"})
        self.dialog_is(None)

        # Drawn as '?', every name begins with the same marks at the same
        # place in its row: the shortest name's marks are the first marks of
        # each other. Their own glyphs differ from script to script.
        def ink_end(pixels):
            return max((x + 1 for row in pixels for x, p in enumerate(row) if p != row[0]),
                       default=0)

        width = min(ink_end(p) for p in shown)
        self.assertGreater(width, 0, "a name is not drawn at all")
        starts = {n: tuple(row[:width] for row in p) for n, p in zip(names, shown)}
        for i, a in enumerate(names):
            for b in names[i + 1:]:
                self.assertTrue(starts[a] != starts[b],
                                "%r and %r begin alike: both are drawn as '?'" % (a, b))


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
