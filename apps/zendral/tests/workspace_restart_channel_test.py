#!/usr/bin/python3
"""What the workspace file brings back after a restart, in the real program:
a tool hidden from the Tool Sets palette through its category's gear stays
hidden, and the dialog open when the program quit (Options on its Selection
tab) opens again, on that tab, when a second program starts on the same
configuration folder.

Usage: workspace_restart_channel_test.py <zendral executable>
Run under cmake/with_display.sh; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel


class WorkspaceRestart(channel.OwnConfigCase):
    def hidden_tools(self):
        return self.ok("ui.inspect")["ui"]["hiddenTools"]

    def test_0_a_hidden_tool_and_the_open_dialog(self):
        self.assert_drawing_empty()
        self.settled("Ray", "button")
        self.click(self.settled("Draw options", "button"))
        self.click(self.settled("Ray", "checkbox"))
        self.assertTrue(self.wait_until(lambda: self.hidden_tools() == ["ray"]),
                        self.hidden_tools())
        # The gear's list closes with a click on the palette's tab.
        self.click(self.settled("Drafting", "tab"))
        self.assertTrue(self.wait_until(lambda: self.visible("Ray", "checkbox") == []),
                        "the gear's list stayed open")
        self.assertEqual(self.visible("Ray", "button"), [])

        self.type_lines(["OPTIONS"])
        self.click(self.settled("Selection", "tab"))
        self.dialog_is("options:selection")
        self.settled("Hold Shift to add to the selection", "checkbox")

    def test_1_both_come_back_after_a_restart(self):
        self.restart()
        self.dialog_is("options:selection")
        self.settled("Hold Shift to add to the selection", "checkbox")
        self.assertEqual(self.hidden_tools(), ["ray"])
        self.settled("Arc", "button")
        self.assertEqual(self.visible("Ray", "button"), [])


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
