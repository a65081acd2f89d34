#!/usr/bin/python3
"""Group-wide picking in the real program, with real clicks on the canvas: a
group of two lines made with the typed -GROUP, then one click on one member
selects both (read back from the session and seen as grips on the screen);
PICKSTYLE 0 typed at the command line makes the same click select the member
alone, and Ctrl+Shift+A turns group selection on again.

Usage: pickstyle_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
from workflow_test import still_screen, view_on

# Three horizontal lines; the first two become the group.
LINES = (((0.0, 0.0), (20.0, 0.0)), ((0.0, 10.0), (20.0, 10.0)), ((0.0, 20.0), (20.0, 20.0)))
CENTER = (10.0, 10.0)
HEIGHT = 40.0
GROUP_NAME = "-GROUP Enter a group name or [?]:"
SELECT = "-GROUP Select objects:"


class PickStyle(channel.EmptyDrawingCase):
    # --- helpers ---

    def idle(self):
        self.prompt_is("Command:")

    def handles(self):
        return [e["handle"] for e in self.entities()]

    def selection(self):
        return self.ok("ui.inspect")["session"]["selection"]

    def pickstyle(self):
        return self.run_command("getvar", {"name": "PICKSTYLE"})["value"]

    def click_at(self, to_window, point):
        x, y = to_window(*point)
        self.ok("ui.click", {"x": x, "y": y})

    def click_first_line(self, expected):
        """Escape, then one click on the first line; waits for the selection."""
        self.ok("cmdline.key", {"key": "escape"})
        self.assertTrue(self.wait_until(lambda: self.selection() == []), self.selection())
        _, to_window = view_on(self, CENTER, HEIGHT)
        self.click_at(to_window, (5.0, 0.0))
        self.assertTrue(self.wait_until(lambda: self.selection() == expected),
                        (self.selection(), expected))

    def grips_seen(self):
        """For each line, whether the frame shows a grip square over its
        middle: a grip is a filled square of the grip size (5 pixels) about
        its point, so a pixel 4 above the middle is inked only by a grip."""
        view, _ = view_on(self, CENTER, HEIGHT)
        screen = still_screen(self, view)
        above = 4.0 / screen.scale
        return [screen.drawn_near((a[0] + b[0]) / 2, a[1] + above) for a, b in LINES]

    # --- the tests, in order on one drawing ---

    def test_0_the_drawing_is_empty(self):
        self.assert_drawing_empty()
        self.assertEqual(self.pickstyle(), 1)

    def test_1_a_group_made_by_typing_and_clicking(self):
        for a, b in LINES:
            self.type_lines(["line", "%g,%g" % a, "%g,%g" % b, ""])
            self.idle()
        lines = self.handles()
        self.assertEqual(len(lines), 3)
        self.assertEqual(self.grips_seen(), [False, False, False])

        _, to_window = view_on(self, CENTER, HEIGHT)
        self.type_lines(["-group", "", "Pair", ""])
        self.prompt_is(SELECT)
        # While -GROUP runs a click takes the one line it hits; the objects
        # gathered show as the selection.
        for count, point in ((1, (15.0, 0.0)), (2, (15.0, 10.0))):
            self.click_at(to_window, point)
            self.assertTrue(self.wait_until(lambda: self.selection() == lines[:count]),
                            self.selection())
        self.ok("cmdline.input", {"text": ""})
        self.idle()
        self.assertIn("Group Pair created with 2 object(s).", self.state()["history"])
        listed = self.run_command("-group", {"option": "?", "name": "pair"})
        self.assertEqual(listed["groups"], [{"name": "Pair", "description": "",
                                             "selectable": True, "members": lines[:2]}])

    def test_2_one_click_selects_the_whole_group(self):
        lines = self.handles()
        self.click_first_line(lines[:2])
        self.assertEqual(self.grips_seen(), [True, True, False])
        # A click on the line outside the group adds it alone.
        _, to_window = view_on(self, CENTER, HEIGHT)
        self.click_at(to_window, (5.0, 20.0))
        self.assertTrue(self.wait_until(lambda: self.selection() == lines),
                        self.selection())

    def test_3_pickstyle_0_selects_the_member_alone(self):
        lines = self.handles()
        self.ok("cmdline.key", {"key": "escape"})
        self.type_lines(["pickstyle"])
        self.prompt_is("PICKSTYLE Enter new value for PICKSTYLE <1>:")
        self.type_lines(["0"])
        self.idle()
        self.assertEqual(self.pickstyle(), 0)
        self.click_first_line(lines[:1])
        self.assertEqual(self.grips_seen(), [True, False, False])

    def test_4_the_shortcut_turns_group_selection_on_again(self):
        lines = self.handles()
        self.ok("cmdline.key", {"key": "escape"})
        self.ok("ui.key", {"key": "A", "ctrl": True, "shift": True})
        self.assertTrue(self.wait_until(lambda: self.pickstyle() == 1), self.pickstyle())
        self.assertTrue(self.wait_until(
            lambda: "<Group selection on>" in self.state()["history"]), self.state())
        self.click_first_line(lines[:2])
        self.assertEqual(self.grips_seen(), [True, True, False])


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
