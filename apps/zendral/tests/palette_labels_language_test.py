#!/usr/bin/python3
"""Labels that reach the translation through tables and helpers, in Chinese
in the real program: the Tool Sets palette's tabs and category headings, the
status bar's toggles, and back in English. A screenshot of the Chinese window
is kept in the folder given after the program.

Usage: palette_labels_language_test.py <zendral executable> <screenshot folder>
Run under cmake/with_display.sh; without a display the tests are skipped."""

import os
import sys
import time
import unittest

import control_channel_test as channel

SHOTS = None

# English label and role, then what Chinese shows.
SHOWN = [
    (("Drafting", "tab"), "草图"),
    (("Modeling", "tab"), "建模"),
    (("Grid (F7)", "button"), "栅格 (F7)"),
    (("Object Snap (F3)", "button"), "对象捕捉 (F3)"),
]


class PaletteLabels(channel.EmptyDrawingCase):
    def language(self, code):
        reply = self.ok("engine.execute", {"command": "ui.language", "params": {"lang": code}})
        self.assertEqual(reply["shown"], code)

    def test_tool_sets_and_status_bar_labels_follow_the_language(self):
        self.assert_drawing_empty()
        for (english, role), _ in SHOWN:
            self.settled(english, role)

        self.language("zh")
        for (english, role), chinese in SHOWN:
            self.settled(chinese, role)
            self.assertEqual(self.visible(english, role), [])
        self.ok("ui.move", {"x": 2, "y": 2})
        end = time.monotonic() + channel.WAIT_S
        while True:
            reply = self.call("ui.screenshot", {"path": os.path.join(SHOTS, "zh.png")})
            self.assertTrue(reply["ok"], reply)
            shows = reply["result"]["shows"]
            if shows is not None and shows["settled"]:
                break
            self.assertLess(time.monotonic(), end, "no settled frame: %r" % shows)

        self.language("en")
        for (english, role), _ in SHOWN:
            self.settled(english, role)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    SHOTS = sys.argv[2]
    os.makedirs(SHOTS, exist_ok=True)
    unittest.main(argv=[sys.argv[0]], verbosity=2)
