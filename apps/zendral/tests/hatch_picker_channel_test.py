#!/usr/bin/python3
"""The Hatch Pattern window in the real program, with HATCH typed at the
command line (HPDLGMODE 0, so the command asks its questions there): the
window stays away while HATCH asks for an internal point, opens when the
Pattern option asks for a pattern name, and closes as soon as a clicked swatch
has answered that question; the pattern chosen is the one HATCH goes on with.

Usage: hatch_picker_channel_test.py <zendral executable>
Run under cmake/with_display.sh; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel


class HatchPicker(channel.EmptyDrawingCase):
    def frame(self):
        return self.ok("ui.inspect")["frame"]

    def swatches_on_screen(self):
        """The swatches of the last frame, as a true value even when there
        are none: ("swatches", their labels)."""
        return ("swatches", tuple(sorted(
            e["label"] for e in self.ok("ui.elements", {"role": "swatch"}) if e["visible"])))

    def settled_swatches(self):
        """The swatches once two frames drawn after this call show the same."""
        found = self.wait_until(channel.still_between_frames(self.frame, self.swatches_on_screen))
        self.assertTrue(found, "the frames kept changing their swatches")
        return found[1]

    def asks(self, words):
        """Waits for the command line to ask a question holding these words."""
        self.assertTrue(self.wait_until(lambda: words in self.state()["prompt"]),
                        "waited for a prompt with %r; the command line: %s" % (words, self.state()))

    def test_the_window_opens_only_for_the_pattern_name(self):
        self.assert_drawing_empty()
        self.run_command("setvar", {"name": "HPDLGMODE", "value": 0})
        self.type_lines(["hatch"])
        self.asks("Pick internal point")
        self.assertEqual(self.settled_swatches(), (),
                         "the window stood open while HATCH asked for an internal point")

        self.type_lines(["p"])
        self.asks("Enter a pattern name")
        self.assertTrue(self.settled("ANSI31", "swatch")["selected"])
        self.click(self.settled("BRICK", "swatch"))
        self.asks("Pick internal point")
        self.assertEqual(self.run_command("getvar", {"name": "HPNAME"})["value"], "BRICK")
        self.assertEqual(self.settled_swatches(), (),
                         "the window stayed open after its swatch answered the question")

        self.ok("cmdline.key", {"key": "escape"})
        self.assertTrue(self.wait_until(lambda: self.state()["running"] is None), self.state())


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
