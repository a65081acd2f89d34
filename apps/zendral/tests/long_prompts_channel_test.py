#!/usr/bin/python3
"""Long prompts at the command line of the real window on a small screen: at
the prompts of the commands a drafter uses most, with the palettes docked
beside a narrow canvas, text typed with real keys stays in view. A prompt too
long for the bar scrolls so that its end, the typed text and the caret show;
the command line lists the whole line, not cut at the bar's edge, and the
typed text whole inside the bar.

Usage: long_prompts_channel_test.py <zendral executable>
Run under cmake/with_display.sh (the test asks for a 1024 x 700 screen);
without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel

TYPED = "make"

# The lines typed to reach each prompt, from the idle command line.
PROMPTS = [
    ["-layer"],
    ["line", "0,0", "10,0", "20,10"],
    ["pline", "0,0"],
    ["pline", "0,0", "a"],
    ["circle"],
    ["arc"],
    ["rectang"],
    ["polygon"],
    ["ellipse"],
    ["xline"],
    ["spline"],
    ["revcloud"],
    ["mtext", "0,0"],
    ["text"],
    ["dimlinear", "0,0", "10,0"],
    ["mleader"],
    ["zoom"],
    ["trim"],
    ["extend"],
    ["fillet"],
    ["chamfer"],
    ["offset"],
    ["lengthen"],
    ["-hatch"],
    ["-linetype"],
    ["-insert"],
]


class PromptLine:
    """The command line's bar and the way back to its idle prompt, for the
    tests of the prompt line."""

    def bar(self):
        found = [e for e in self.visible("Command line", "field")]
        self.assertEqual(len(found), 1, found)
        return found[0]

    def idle(self):
        return self.state()["running"] is None and self.state()["buffer"] == ""

    def end_command(self):
        self.ok("ui.key", {"key": "escape"})
        if not self.wait_until(self.idle):
            self.ok("ui.key", {"key": "escape"})
        self.assertTrue(self.wait_until(self.idle), self.state())


class LongPrompts(PromptLine, channel.EmptyDrawingCase):
    def setUp(self):
        super().setUp()
        self.assert_drawing_empty()

    def line_shown(self, prompt):
        """The prompt line and the typed text as the command line lists
        them, once the frame shows the typed text after the prompt."""
        def look():
            texts = [e for e in self.ok("ui.elements", {"role": "text"}) if e["visible"]]
            line = [e for e in texts
                    if e["label"].startswith(prompt) and e["label"].endswith(TYPED)]
            typed = [e for e in texts if e["label"] == TYPED]
            return (line, typed) if len(line) == 1 else None

        shown = self.wait_until(look)
        self.assertIsNotNone(shown, "the command line never showed %r followed by %r: %s" % (
            prompt, TYPED, [e["label"] for e in self.ok("ui.elements", {"role": "text"})]))
        return shown

    def test_typed_text_shows_at_every_long_prompt(self):
        # The canvas has its place once the window has drawn a frame.
        canvas = self.wait_until(lambda: self.ok("ui.inspect")["canvasRect"])
        self.assertIsNotNone(canvas, "waited for the canvas to be laid out")
        self.assertLess(canvas[2], 600, "the canvas is not narrow: %s" % canvas)
        scrolled = []
        for lines in PROMPTS:
            with self.subTest(lines=lines):
                self.type_lines(lines)
                state = self.state()
                self.assertIsNotNone(state["running"], (lines, state))
                prompt = state["prompt"]
                try:
                    self.ok("ui.text", {"text": TYPED})
                    self.assertTrue(self.wait_until(lambda: self.state()["buffer"] == TYPED),
                                    self.state())
                    (line,), typed = self.line_shown(prompt)
                    bar = self.bar()
                    bx, _, bw, _ = bar["rect"]
                    # The room for the line ends at the history toggle.
                    room_end = bx + bw - 26
                    x, _, w, _ = line["rect"]
                    self.assertFalse(line["clipped"], (line, bar))
                    self.assertLessEqual(x + w, room_end + 1, (line, bar))
                    self.assertEqual(len(typed), 1, (typed, line))
                    self.assertFalse(typed[0]["clipped"], (typed, bar))
                    tx, _, tw, _ = typed[0]["rect"]
                    self.assertGreaterEqual(tx, bx + 30 - 1, (typed, bar))
                    self.assertLessEqual(tx + tw, room_end + 1, (typed, bar))
                    if x < bx + 30:
                        scrolled.append(prompt)
                finally:
                    self.end_command()
        # The narrow canvas makes many of these prompts longer than the bar.
        self.assertGreater(len(scrolled), 5, scrolled)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
