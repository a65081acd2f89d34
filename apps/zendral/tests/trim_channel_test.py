#!/usr/bin/python3
"""Trimming a line at a crossing line in the real program, driven through the
control channel: once with JSON arguments and once typed at the command line.

Usage: trim_channel_test.py <zendral executable> <fixture DXF file>
The fixture holds two crossings: 2A (0,0)-(10,0) with 2B (5,-5)-(5,5), and
2C (0,20)-(10,20) with 2D (5,15)-(5,25).
Run under xvfb-run; without a display the tests are skipped."""

import os
import sys
import unittest

import control_channel_test as channel


def line_ends(geometry):
    """The (x, y) start and end of a line's geometry, wherever its points sit."""
    if isinstance(geometry, dict):
        if "a" in geometry and "b" in geometry:
            a, b = geometry["a"], geometry["b"]
            return (a["x"], a["y"]), (b["x"], b["y"])
        for value in geometry.values():
            found = line_ends(value)
            if found:
                return found
    return None


class TrimThroughTheChannel(channel.AppCase):
    def lines(self):
        """Handle → (start, end) of every line once the fixture is open."""
        return {e["handle"]: line_ends(e["geometry"])
                for e in self.wait_for_fixture()["entities"] if e["type"] == "Line"}

    def assert_line(self, ends, start, finish):
        self.assertIsNotNone(ends)
        for got, want in zip(ends[0] + ends[1], start + finish):
            self.assertAlmostEqual(got, want, places=9)

    def test_1_trim_with_json_arguments(self):
        before = self.lines()
        self.assertEqual(sorted(before), ["2A", "2B", "2C", "2D"])
        reply = self.call("engine.execute",
                          {"command": "trim", "params": {"handle": "2A", "pick": [8, 0]}})
        self.assertTrue(reply["ok"], reply)
        pieces = reply["result"]["handles"]
        self.assertEqual(len(pieces), 1)
        after = self.lines()
        self.assertNotIn("2A", after)
        self.assert_line(after[pieces[0]], (0, 0), (5, 0))
        self.assert_line(after["2B"], (5, -5), (5, 5))

    def test_2_trim_typed_at_the_command_line(self):
        before = self.lines()
        for text in ("trim", "8,20", ""):
            reply = self.call("cmdline.input", {"text": text})
            self.assertTrue(reply["ok"], (text, reply))
        self.assertIsNone(self.call("cmdline.state")["result"]["running"])
        after = self.lines()
        self.assertNotIn("2C", after)
        new = [h for h in after if h not in before]
        self.assertEqual(len(new), 1)
        self.assert_line(after[new[0]], (0, 20), (5, 20))
        self.assert_line(after["2D"], (5, 15), (5, 25))


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    channel.FIXTURE = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
