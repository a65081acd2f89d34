#!/usr/bin/python3
"""Prompts in the interface's language at the command line of the real
window on a small screen, with the palettes docked beside a narrow canvas:
in German and Russian, whose prompts run long, the whole prompt line of
OFFSET and TRIM stays reachable (a line too long for the bar scrolls, and
nothing of it is cut off); in Arabic the line reads from the right, the
message at the bar's right end and the typed text at the left.

A language is checked once its catalog translates the prompt's message;
until then its check is skipped and says which message it waits for.

Usage: translated_prompts_channel_test.py <zendral executable>
Run under cmake/with_display.sh (the test asks for a 1024 x 700 screen);
without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
import dialogs_languages_channel_test
import long_prompts_channel_test

TYPED = "12"

# The lines typed to reach each prompt, from the idle command line.
COMMANDS = [["offset"], ["trim"]]


def message_of(prompt, running):
    """The message of a prompt as the command line shows it in English, after
    the running command's name."""
    label = running.upper() + " "
    if prompt.startswith(label):
        prompt = prompt[len(label):]
    for opener in (" or [", " [", " <"):
        if opener in prompt:
            return prompt[:prompt.index(opener)]
    return prompt[:-1] if prompt.endswith(":") else prompt


class TranslatedPrompts(long_prompts_channel_test.PromptLine, channel.EmptyDrawingCase):
    def setUp(self):
        super().setUp()
        self.assert_drawing_empty()

    def tearDown(self):
        self.speak("en")
        super().tearDown()

    def speak(self, code):
        return self.ok("engine.execute",
                       {"command": "ui.language", "params": {"lang": code}})["shown"]

    def shown_line(self, translated):
        """The prompt line and the typed text as the command line lists them,
        once a frame shows the translated message followed by the typed text."""
        def look():
            texts = [e for e in self.ok("ui.elements", {"role": "text"}) if e["visible"]]
            line = [e for e in texts
                    if translated in e["label"] and e["label"].endswith(TYPED)]
            typed = [e for e in texts if e["label"] == TYPED]
            return (line[0], typed) if len(line) == 1 and len(typed) == 1 else None

        shown = self.wait_until(look)
        self.assertIsNotNone(shown, "the command line never showed %r and then %r: %s" % (
            translated, TYPED, [e["label"] for e in self.ok("ui.elements", {"role": "text"})]))
        return shown

    def each_prompt(self, code, check):
        """Starts each command in the language, types the text at its first
        prompt and hands the translated message, the line, the typed text and
        the bar to `check`."""
        shown = self.speak(code)
        if shown != code:
            self.skipTest("the fonts cannot show %s (shown: %s)" % (code, shown))
        words = dialogs_languages_channel_test.catalog(code)
        canvas = self.wait_until(lambda: self.ok("ui.inspect")["canvasRect"])
        self.assertIsNotNone(canvas, "waited for the canvas to be laid out")
        self.assertLess(canvas[2], 600, "the canvas is not narrow: %s" % canvas)
        waiting = []
        for lines in COMMANDS:
            with self.subTest(language=code, lines=lines):
                self.type_lines(lines)
                state = self.state()
                self.assertIsNotNone(state["running"], (lines, state))
                message = message_of(state["prompt"], state["running"])
                try:
                    if message not in words:
                        waiting.append(message)
                        continue
                    self.ok("ui.text", {"text": TYPED})
                    self.assertTrue(self.wait_until(lambda: self.state()["buffer"] == TYPED),
                                    self.state())
                    line, (typed,) = self.shown_line(words[message])
                    check(line, typed, self.bar())
                finally:
                    self.end_command()
        if waiting:
            self.skipTest("the %s catalog has no entry yet for %s" % (code, waiting))

    def check_reachable(self, line, typed, bar):
        bx, _, bw, _ = bar["rect"]
        room_end = bx + bw - 26
        x, _, w, _ = line["rect"]
        # Nothing cut off: a line longer than the bar scrolls across it.
        self.assertFalse(line["clipped"], (line, bar))
        self.assertFalse(typed["clipped"], (typed, bar))
        tx, _, tw, _ = typed["rect"]
        self.assertGreaterEqual(tx, bx + 30 - 1, (typed, bar))
        self.assertLessEqual(tx + tw, room_end + 1, (typed, bar))
        return bx, room_end, x, w, tx, tw

    def test_long_prompts_stay_reachable_in_german_and_russian(self):
        def check(line, typed, bar):
            bx, room_end, x, w, tx, tw = self.check_reachable(line, typed, bar)
            # Left to right: the line ends with the typed text, inside the bar.
            self.assertLessEqual(x + w, room_end + 1, (line, bar))
            self.assertAlmostEqual(tx + tw, x + w, delta=3, msg=(line, typed))

        for code in ("de", "ru"):
            with self.subTest(language=code):
                self.each_prompt(code, check)

    def test_an_arabic_prompt_reads_from_the_right(self):
        def check(line, typed, bar):
            bx, room_end, x, w, tx, tw = self.check_reachable(line, typed, bar)
            # The typed text stands at the line's left end; the message
            # starts the line at the bar's right end, or past it when the
            # line scrolls.
            self.assertAlmostEqual(tx, x, delta=1, msg=(line, typed))
            self.assertGreaterEqual(x + w, room_end - 1, (line, bar))

        self.each_prompt("ar", check)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
