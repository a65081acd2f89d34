#!/usr/bin/python3
"""TEXTEDIT in the real program: a single-line text picked with a click on
the canvas and its new words typed at the command line, once as a line
and once key by key. The drawing holds the
new words, Undo inside the command puts the old ones back, and the screen
shows the longer text where only the short one stood.

Usage: textedit_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
from workflow_test import PointerCase

AT = (0.0, 0.0)
HEIGHT = 2.5
OLD = "AB"
NEW = "AB CDEFGHIJ"
# Right of the old words, where only the new ones reach.
GROWN = ((8.0, 0.3), (15.0, 2.2))
# Over the old words.
OLD_BOX = ((0.0, 0.3), (3.5, 2.2))
# Inside the first letter.
PICK = (0.8, 1.25)


class TexteditChannel(PointerCase):
    # The canvas may be taller than wide: the view reaches about 12 units
    # either side of its centre.
    view_center = (10.0, 1.0)
    view_height = 30.0
    bare = 0  # ink right of the old words before the edit

    def text(self):
        texts = [e for e in self.entities() if e["type"] == "Text"]
        self.assertEqual(len(texts), 1, texts)
        return texts[0]

    def words(self):
        return self.text()["geometry"]["value"]

    def type_keys(self, text):
        """Each character as the keyboard sends it: a blank is the space
        bar's key and the blank it types."""
        for ch in text:
            if ch == " ":
                self.ok("ui.key", {"key": "space"})
            self.ok("ui.text", {"text": ch})

    def test_0_the_drawing_is_empty(self):
        self.assert_drawing_empty()

    def test_1_a_picked_text_takes_the_typed_words(self):
        self.run_command("text", {"at": list(AT), "text": OLD, "height": HEIGHT})
        self.assertEqual(self.words(), OLD)
        before = self.shot()
        self.assertGreater(before.ink_in(*OLD_BOX), 20)
        # Whatever the grid puts there, the new words add to it.
        TexteditChannel.bare = before.ink_in(*GROWN)

        view, canvas = self.show()
        self.type_lines(["ed"])
        self.assertTrue(self.prompt_has("TEXTEDIT Select an annotation object or [Undo/Mode]:"),
                        self.state())
        self.ok("ui.click", self.window_point(view, canvas, *PICK))
        self.assertTrue(self.prompt_has("TEXTEDIT Enter new text <AB>:"), self.state())
        self.type_lines([NEW])
        self.assertTrue(self.prompt_has("TEXTEDIT Select an annotation object"), self.state())
        self.assertEqual(self.words(), NEW)

        # Undo inside the command, then the edit again typed key by key (the
        # blank stays in the words), then Enter ends the command.
        self.type_lines(["u"])
        self.assertEqual(self.words(), OLD)
        self.ok("ui.click", self.window_point(view, canvas, *PICK))
        self.assertTrue(self.prompt_has("TEXTEDIT Enter new text <AB>:"), self.state())
        self.type_keys(NEW)
        self.ok("ui.key", {"key": "enter"})
        self.assertTrue(self.prompt_has("TEXTEDIT Select an annotation object"), self.state())
        self.ok("ui.key", {"key": "enter"})
        self.assertTrue(self.idle(), self.state())
        self.assertEqual(self.words(), NEW)

        after = self.shot()
        self.assertGreater(after.ink_in(*GROWN), TexteditChannel.bare + 20)
        self.assertGreater(after.ink_in(*OLD_BOX), 20)

    def test_2_one_undo_takes_the_whole_edit_back(self):
        self.type_lines(["u"])
        self.assertTrue(self.idle(), self.state())
        self.assertEqual(self.words(), OLD)
        self.assertEqual(self.shot().ink_in(*GROWN), TexteditChannel.bare)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
