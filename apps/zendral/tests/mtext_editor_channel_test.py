#!/usr/bin/python3
"""The multiline-text editor in the real program: MTEXT typed at the command
line opens it over the canvas; text typed into it, a bold run and a stacked
fraction made with the toolbar and a tab stop set on the ruler reach the
drawing with OK, as MTEXT contents. Arabic and Chinese text typed into it is
shown and stored as typed; Escape cancels and adds nothing; TEXTEDIT on a
plain multiline text edits it in the same editor; an editor opened near the
bottom of the canvas keeps its OK and Cancel buttons inside it; a word made
bold in the editor is drawn heavier on the canvas in the default stroke font
than the same word plain; an editor in a narrow box shows its whole toolbar. Each state is
photographed into the folder given after the program.

Usage: mtext_editor_channel_test.py <zendral executable> <screenshot folder>
Run under xvfb-run; without a display the tests are skipped."""

import os
import sys
import unittest

import control_channel_test as channel
from workflow_test import frame_shot, Screen

SHOTS = None


class MTextEditor(channel.EmptyDrawingCase):
    def shot(self, name):
        self.keep_picture(SHOTS, name)

    def mtexts(self):
        return [e for e in self.entities() if e["type"] == "MText"]

    def open_editor(self):
        self.type_lines(["mtext", "0,0", "60,-20"])
        return self.settled("mtext_editor_text", "field")

    def editor_closed(self):
        return self.wait_until(lambda: not self.visible("mtext_editor_text", "field"))

    def test_0_the_drawing_is_empty(self):
        self.assert_drawing_empty()

    def test_1_formatted_text_reaches_the_drawing(self):
        self.open_editor()
        # The new editor holds the keyboard: no click needed.
        self.ok("ui.text", {"text": "Plain "})
        self.click(self.settled("B", "selectable"))
        self.ok("ui.text", {"text": "Bold"})
        self.click(self.settled("B", "selectable"))
        self.ok("ui.text", {"text": " 1/2"})
        for _ in range(3):
            self.ok("ui.key", {"key": "left", "shift": True})
        self.click(self.settled("Stack the selected fraction", "button"))
        self.ok("ui.key", {"key": "end"})
        self.ok("ui.key", {"key": "enter"})  # a new paragraph, the editor stays
        self.ok("ui.key", {"key": "tab"})
        self.ok("ui.text", {"text": "Tabbed"})
        self.click(self.settled("mtext_ruler", "button"))
        self.assertTrue(self.visible("mtext_editor_text", "field"))
        self.shot("mtext_editor_formatted")
        self.assertEqual(self.mtexts(), [])
        self.click(self.settled("OK", "button"))
        self.assertTrue(self.editor_closed())
        found = self.wait_until(self.mtexts)
        self.assertEqual(len(found), 1, found)
        contents = found[0]["geometry"]["contents"]
        for piece in ["Plain ", "|b1", "Bold", "\\S1/2;", "\\P", "\tTabbed"]:
            self.assertIn(piece, contents)
        # The ruler's stop is a paragraph code of the second paragraph.
        second = contents.split("\\P", 1)[1]
        self.assertRegex(second, r"\\p[^;]*t[0-9]")
        self.assertTrue(self.wait_until(lambda: self.state()["running"] is None), self.state())
        self.shot("mtext_drawn")

    def test_2_arabic_and_chinese_show_as_typed(self):
        words = "\u0645\u0631\u062d\u0628\u0627 \u6587\u5b57"
        self.open_editor()
        self.ok("ui.text", {"text": words})
        # The letters are baked into the interface font over the next frames.
        frame = self.ok("ui.inspect")["frame"]
        self.wait_until(lambda: self.ok("ui.inspect")["frame"] > frame + 5)
        self.shot("mtext_editor_arabic_chinese")
        self.ok("ui.key", {"key": "enter", "cmd": True})  # Ctrl+Enter: OK
        self.assertTrue(self.editor_closed())
        found = self.wait_until(lambda: len(self.mtexts()) == 2 and self.mtexts())
        self.assertTrue(found)
        self.assertIn(words, [e["geometry"]["contents"] for e in found])

    def test_3_escape_cancels_and_adds_nothing(self):
        self.open_editor()
        self.ok("ui.text", {"text": "gone"})
        self.ok("ui.key", {"key": "escape"})
        self.assertTrue(self.editor_closed())
        self.assertTrue(self.wait_until(lambda: self.state()["running"] is None), self.state())
        self.assertEqual(len(self.mtexts()), 2)
        # A new editor starts empty.
        self.open_editor()
        self.ok("ui.key", {"key": "enter", "cmd": True})
        self.assertTrue(self.editor_closed())
        self.assertEqual(len(self.mtexts()), 2)

    def test_4_textedit_edits_a_plain_multiline_text_in_place(self):
        self.run_command("mtext", {"at": [100, 100], "text": "Edit me", "height": 2.5})
        self.type_lines(["textedit", "101,99"])
        self.settled("mtext_editor_text", "field")
        # The cursor stands behind the old words.
        self.ok("ui.text", {"text": " now"})
        self.click(self.settled("OK", "button"))
        self.assertTrue(self.editor_closed())
        self.ok("ui.key", {"key": "enter"})  # no further object to pick
        self.assertTrue(self.wait_until(lambda: self.state()["running"] is None), self.state())
        edited = [e["geometry"]["contents"] for e in self.mtexts()]
        self.assertIn("Edit me now", edited)

    def test_5_a_double_click_on_a_multiline_text_opens_the_editor(self):
        self.run_command("zoom", {"mode": "center", "center": [101, 99], "height": 20})
        view = self.run_command("view.get")
        x0, y0, w, h = self.ok("ui.inspect")["canvasRect"]
        scale = h / view["height"]
        cx, cy = view["center"]
        # Inside the first letters of "Edit me now".
        x = x0 + w / 2 + (101.0 - cx) * scale
        y = y0 + h / 2 - (99.0 - cy) * scale
        self.ok("ui.click", {"x": x, "y": y, "count": 2})
        self.settled("mtext_editor_text", "field")
        self.shot("mtext_editor_double_click")
        self.ok("ui.key", {"key": "end"})
        self.ok("ui.text", {"text": "!"})
        self.ok("ui.key", {"key": "enter", "cmd": True})
        self.assertTrue(self.editor_closed())
        self.ok("ui.key", {"key": "enter"})
        self.assertTrue(self.wait_until(lambda: self.state()["running"] is None), self.state())
        self.assertIn("Edit me now!", [e["geometry"]["contents"] for e in self.mtexts()])

    def test_6_a_corner_typed_with_enter_leaves_no_empty_paragraph(self):
        # The opposite corner typed into the command line and sent with the
        # Enter key: that key ends the corner, it is no line of the text.
        self.type_lines(["mtext", "0,-70"])
        self.ok("ui.text", {"text": "#160,-90"})
        self.ok("ui.key", {"key": "enter"})
        self.settled("mtext_editor_text", "field")
        self.ok("ui.text", {"text": "Typed corner"})
        self.click(self.settled("OK", "button"))
        self.assertTrue(self.editor_closed())
        self.assertTrue(self.wait_until(lambda: self.state()["running"] is None), self.state())
        contents = [e["geometry"]["contents"] for e in self.mtexts()]
        self.assertIn("Typed corner", contents)
        self.assertFalse([c for c in contents if c.startswith("\\P")], contents)

    def test_7_an_editor_near_the_canvas_bottom_keeps_its_buttons_inside_it(self):
        view = self.run_command("view.get")
        x0, y0, w, h = self.ok("ui.inspect")["canvasRect"]
        scale = h / view["height"]
        cx, cy = view["center"]
        # The text's top 10 points above the canvas's bottom edge.
        y = cy - (h / 2 - 10) / scale
        self.type_lines(["mtext", "%g,%g" % (cx, y), "%g,%g" % (cx + 40 / scale, y - 1)])
        field = self.settled("mtext_editor_text", "field")
        # The text area grows with its lines, past what 120 points below
        # the text's top hold.
        for n in range(9):
            self.ok("ui.text", {"text": "line %d" % n})
            self.ok("ui.key", {"key": "enter"})
        def taller():
            found = self.visible("mtext_editor_text", "field")
            return (found[0] if len(found) == 1 and found[0]["rect"][3] > field["rect"][3] + 40
                    else None)

        # The grown text area once it stands still between two frames.
        grown = self.wait_until(
            channel.still_between_frames(lambda: self.ok("ui.inspect")["frame"], taller))
        self.assertTrue(grown, "waited for the text area to grow: %s" % field)
        field = grown
        for label in ("OK", "Cancel"):
            button = self.settled(label, "button")
            bottom = button["rect"][1] + button["rect"][3]
            self.assertLessEqual(bottom, y0 + h, (label, button["rect"], [x0, y0, w, h]))
            self.assertGreater(button["rect"][1], field["rect"][1])
        self.shot("mtext_editor_at_the_bottom")
        self.ok("ui.key", {"key": "escape"})
        self.assertTrue(self.editor_closed())
        self.assertTrue(self.wait_until(lambda: self.state()["running"] is None), self.state())


    def test_8_bold_stroke_text_is_drawn_heavier_on_the_canvas(self):
        # Two paragraphs of the same word at the top left corner (300, 300):
        # the first plain, the second made bold with the toolbar.
        self.type_lines(["mtext", "300,300", "400,280"])
        self.settled("mtext_editor_text", "field")
        self.ok("ui.text", {"text": "HEAVY"})
        self.ok("ui.key", {"key": "enter"})
        self.click(self.settled("B", "selectable"))
        self.ok("ui.text", {"text": "HEAVY"})
        self.click(self.settled("OK", "button"))
        self.assertTrue(self.editor_closed())
        self.assertTrue(self.wait_until(lambda: self.state()["running"] is None), self.state())
        made = [e for e in self.mtexts() if e["geometry"]["contents"].endswith("HEAVY}")]
        self.assertEqual(len(made), 1, self.mtexts())
        self.assertIn("Zendral Stroke|b1", made[0]["geometry"]["contents"])
        h = made[0]["geometry"]["height"]

        # The first line's letters stand one height below the top, the
        # second's a line pitch (5/3 of the height) lower.
        self.run_command("zoom", {"mode": "center", "center": [300 + 3 * h, 300 - 1.5 * h],
                                  "height": 8 * h})
        view = self.run_command("view.get")
        _, _, rows, shows = frame_shot(self, view)
        shot = Screen(rows, shows["view"], shows["canvasRect"])
        self.keep_picture(SHOTS, "mtext_bold_on_the_canvas")
        plain = shot.ink_in((300 - 0.3 * h, 300 - 1.25 * h), (300 + 6 * h, 300 + 0.2 * h))
        bold = shot.ink_in((300 - 0.3 * h, 300 - 2.9 * h), (300 + 6 * h, 300 - 1.45 * h))
        self.assertGreater(plain, 50, "no plain word on the canvas")
        self.assertGreater(bold, 1.5 * plain, (plain, bold))

    def test_9_a_narrow_editor_shows_every_alignment_button_whole(self):
        # Boxes from 150 to 450 points wide on the canvas: at each the
        # toolbar wraps its groups onto more rows rather than cutting one at
        # the editor's edge, whichever group the edge would have split.
        view = self.run_command("view.get")
        _, _, _, h = self.ok("ui.inspect")["canvasRect"]
        scale = h / view["height"]
        cx, cy = view["center"]
        left = cx - 250 / scale
        for width in range(150, 451, 25):
            self.type_lines(["mtext", "%g,%g" % (left, cy),
                             "%g,%g" % (left + width / scale, cy - 20 / scale)])
            self.settled("mtext_editor_text", "field")
            try:
                for label in ("Left", "Center", "Right", "Justify"):
                    button = self.settled(label, "selectable")
                    self.assertFalse(button["clipped"], (width, button))
            finally:
                self.ok("ui.key", {"key": "escape"})
                self.assertTrue(self.editor_closed())
                self.assertTrue(self.wait_until(lambda: self.state()["running"] is None),
                                self.state())


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    SHOTS = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
