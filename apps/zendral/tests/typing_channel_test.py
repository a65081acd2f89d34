#!/usr/bin/python3
"""Typing at the command line of the real program, key by key through its
control channel as a keyboard types: a Lisp expression and a command with a
JSON object keep their blanks until they are complete, and a settings
command typed by name asks for its value instead of failing.

Usage: typing_channel_test.py <zendral executable>
Run under cmake/with_display.sh; without a display the tests are skipped."""

import json
import os
import re
import sys
import tempfile
import unittest

import ezdxf

import control_channel_test as channel
from workflow_test import frame_shot, line_ends, shot_of_extents


class Typing(channel.EmptyDrawingCase):
    def press(self, key):
        self.ok("ui.key", {"key": key})

    def type_keys(self, text):
        """Each character as the keyboard sends it: a blank is the space
        bar's key and the blank it types."""
        for ch in text:
            if ch == " ":
                self.press("space")
            self.ok("ui.text", {"text": ch})

    def settled_state(self):
        """The command line once every key sent has been taken: the settled
        frame of a screenshot comes after all synthetic input."""
        frame_shot(self)
        return self.ok("cmdline.state")

    def setUp(self):
        super().setUp()
        self.seen = self.ok("cmdline.state")["history"]

    def new_lines(self, state):
        """The history lines added since the last call (the state's history
        is its last lines: the new ones follow the longest end of what was
        seen before that it begins with)."""
        history = state["history"]
        seen = self.seen
        start = next((i for i in range(len(seen))
                      if history[:len(seen) - i] == seen[i:]), len(seen))
        self.seen = history
        return history[len(seen) - start:]

    def errors(self, state):
        # The history says an engine error in the user's words: the command
        # as typed and a colon, or the unknown or unavailable command.
        return [l for l in self.new_lines(state) if "error" in l or "Unknown command" in l
                or "not available right now" in l or l == "*Cancel*"
                or (re.match(r"[A-Z][A-Z0-9_.-]*: ", l) and not l.startswith("Command: "))]

    def test_0_a_typed_lisp_expression_prints_its_value(self):
        self.assert_drawing_empty()
        self.type_keys("(+ 1 2)")
        state = self.settled_state()
        # Not submitted at the blanks: the whole expression waits in the line.
        self.assertEqual(state["buffer"], "(+ 1 2)", state)
        self.press("enter")
        state = self.settled_state()
        self.assertEqual(state["history"][-1:], ["3"], state)
        self.assertEqual(self.errors(state), [], state)
        self.assertEqual(state["buffer"], "")

        # Enter on an open expression waits for the rest.
        self.type_keys("(* 6")
        self.press("enter")
        state = self.settled_state()
        self.assertEqual(state["buffer"], "(* 6 ", state)
        self.type_keys("7)")
        self.press("enter")
        state = self.settled_state()
        self.assertEqual(state["history"][-1:], ["42"], state)

    def test_1_a_typed_json_line_draws_the_line(self):
        self.run_command("new")
        self.type_keys('line {"points": [[0, 0], [10, 5]]}')
        self.press("enter")
        state = self.settled_state()
        self.assertIsNone(state["running"], state)
        self.assertEqual(self.errors(state), [], state)
        lines = [e for e in self.entities() if e["type"] == "Line"]
        self.assertEqual(len(lines), 1, self.entities())
        self.assertEqual(sorted(line_ends(lines[0]["geometry"])), [(0.0, 0.0), (10.0, 5.0)])

        # And it is on the screen: pixels along it differ from the paper.
        width, height, rows, to_screen = shot_of_extents(self)
        px, py = to_screen(8.0, 1.0)
        paper = rows[int(py)][int(px)]

        def drawn(wx, wy):
            sx, sy = (int(round(v)) for v in to_screen(wx, wy))
            return any(sum(abs(rows[sy + dy][sx + dx][i] - paper[i]) for i in range(3)) > 60
                       for dy in (-1, 0, 1) for dx in (-1, 0, 1))

        for t in (0.25, 0.5, 0.75):
            self.assertTrue(drawn(10.0 * t, 5.0 * t), t)
        self.assertFalse(drawn(8.0, 1.0))

    def test_2_typed_clayer_asks_for_the_new_layer(self):
        self.run_command("layer.new", {"name": "Walls"})
        self.assertEqual(self.run_command("getvar", {"name": "CLAYER"})["value"], "0")
        self.type_keys("clayer ")
        state = self.settled_state()
        self.assertEqual(state["running"], "layer.current", state)
        self.assertEqual(state["prompt"], "LAYER.CURRENT Enter new value for CLAYER <0>:", state)

        self.type_keys("Walls")
        self.press("enter")
        state = self.settled_state()
        self.assertIsNone(state["running"], state)
        self.assertEqual(self.errors(state), [], state)
        self.assertEqual(self.run_command("getvar", {"name": "CLAYER"})["value"], "Walls")

        # The word typed next is a command again, and draws on the new layer.
        self.type_keys('line {"points": [[0, 0], [3, 4]]}')
        self.press("enter")
        state = self.settled_state()
        self.assertEqual(self.errors(state), [], state)
        line = [e for e in self.entities() if e["type"] == "Line"][-1]
        self.assertEqual(line["layer"], "Walls", line)

    def test_3_a_dialog_command_typed_with_json_runs_without_its_dialog(self):
        """The blank after the name opens the dialog; the JSON object typed
        after it is the command's arguments."""
        self.type_keys('tablestyle {"name": "Standard", "textHeight": 3.5}')
        self.press("enter")
        state = self.settled_state()
        self.assertEqual(self.errors(state), [], state)
        styles = self.run_command("tablestyle", {})["styles"]
        self.assertEqual([s["textHeight"] for s in styles if s["name"] == "Standard"], [3.5])

        self.type_keys('layer {"name": "Notes"}')
        self.press("enter")
        state = self.settled_state()
        self.assertEqual(self.errors(state), [], state)
        self.assertTrue(state["history"][-1].startswith('{"layers":['), state)

    def test_4_a_file_command_typed_with_json_opens_no_file_dialog(self):
        """The blank after SAVEAS or XATTACH opens no file dialog, which would
        take the JSON object typed next into its name field: the object is
        the command's arguments. Enter after the blank opens the dialog."""
        with tempfile.TemporaryDirectory() as tmp:
            self.run_command("new")
            self.run_command("line", {"points": [[0, 0], [10, 5]]})
            plan = os.path.join(tmp, "plan13.dxf")
            typed = '{"path": %s, "version": 2013}' % json.dumps(plan)
            self.type_keys("saveas " + typed)
            shows = frame_shot(self)[3]
            self.assertFalse(shows["modal"], "no file dialog took the keys: %r" % shows)
            self.assertEqual(self.ok("cmdline.state")["buffer"], typed)
            self.press("enter")
            state = self.settled_state()
            self.assertEqual(self.errors(state), [], state)
            self.assertTrue(os.path.exists(plan), os.listdir(tmp))
            saved = ezdxf.readfile(plan)
            self.assertEqual(saved.dxfversion, "AC1027")
            self.assertEqual([e.dxftype() for e in saved.modelspace()], ["LINE"])

            self.run_command("new")
            typed = '{"path": %s, "at": [20, 0]}' % json.dumps(plan)
            self.type_keys("xattach " + typed)
            shows = frame_shot(self)[3]
            self.assertFalse(shows["modal"], "no file dialog took the keys: %r" % shows)
            self.press("enter")
            state = self.settled_state()
            self.assertEqual(self.errors(state), [], state)
            listing = self.run_command("xref", {})["xrefs"]
            self.assertEqual([(x["name"], x["status"], x["references"]) for x in listing],
                             [("plan13", "Loaded", 1)])

            # Enter after the blank opens the dialog the name stands for.
            self.type_keys("saveas ")
            frame_shot(self)
            self.press("enter")
            self.settled("File name", "field")
            self.press("escape")
            self.assertTrue(self.wait_until(lambda: not self.visible("File name", "field")))


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
