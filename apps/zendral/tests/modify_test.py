#!/usr/bin/python3
"""Editing the drawing in the real program through its control channel, as a
user does it on the canvas: a selection window drawn with two clicks, MOVE
typed at the command line with its two points clicked, then undo and redo.

Usage: modify_test.py <zendral executable> <fixture DXF file>
Run under xvfb-run; without a display the tests are skipped."""

import os
import sys
import unittest

import control_channel_test as channel


def ends(geometry):
    """The two end points of a line's geometry as [(x, y), (x, y)]."""
    if isinstance(geometry, dict):
        if "a" in geometry and "b" in geometry:
            return [point(geometry["a"]), point(geometry["b"])]
        for value in geometry.values():
            found = ends(value)
            if found:
                return found
    return None


def point(value):
    if isinstance(value, dict):
        return (value["x"], value["y"])
    return (value[0], value[1])


class Modify(channel.AppCase):
    def call(self, method, params=None):
        reply = super().call(method, params)
        self.assertTrue(reply["ok"], (method, params, reply))
        return reply["result"]

    def entities(self):
        """The fixture's entities by handle, once it has been opened."""
        return {e["handle"]: e for e in self.wait_for_fixture()["entities"]}

    def line_ends(self):
        return ends(self.entities()["2A"]["geometry"])

    def assert_line(self, expected):
        got = self.line_ends()
        for p, q in zip(got, expected):
            self.assertAlmostEqual(p[0], q[0], places=9, msg=(got, expected))
            self.assertAlmostEqual(p[1], q[1], places=9, msg=(got, expected))

    def session(self):
        return self.call("ui.inspect")["session"]

    def test_1_window_selection_then_move(self):
        before = self.entities()
        # The line (0,0)-(10,5) has handle 2A, the circle at (5,5) radius 2 has 2B.
        self.assertEqual(sorted(before), ["2A", "2B"])
        self.assert_line([(0, 0), (10, 5)])
        self.call("engine.execute", {"command": "zoom", "params": {"mode": "extents"}})
        self.call("cmdline.key", {"key": "escape"})

        # Two clicks on empty canvas span a window; drawn to the right it
        # keeps only what lies wholly inside: the line, not the circle.
        self.call("ui.pointer", {"x": -1, "y": -1})
        self.call("ui.pointer", {"x": 11, "y": 5.5})
        self.assertEqual(self.session()["selection"], ["2A"])

        # The selection made first is moved at once: base point, second point.
        state = self.call("cmdline.input", {"text": "move"})
        self.assertEqual(state["prompt"],
                         "MOVE Specify base point or [Displacement] <Displacement>:")
        state = self.call("ui.pointer", {"x": 1, "y": 1})["state"]
        self.assertEqual(state["prompt"],
                         "MOVE Specify second point or <use first point as displacement>:")
        state = self.call("ui.pointer", {"x": 3, "y": 4})["state"]
        self.assertIsNone(state["running"])
        self.assertEqual(state["prompt"], "Command:")

        self.assert_line([(2, 3), (12, 8)])
        after = self.entities()
        self.assertEqual(after["2B"], before["2B"])
        self.assertEqual(self.session()["selection"], [])

    def test_2_undo_then_redo(self):
        self.assert_line([(2, 3), (12, 8)])
        reply = self.app.call(self.conn, "engine.execute", {"command": "u"})
        self.assertTrue(reply["ok"], reply)
        self.assert_line([(0, 0), (10, 5)])
        self.call("engine.execute", {"command": "redo"})
        self.assert_line([(2, 3), (12, 8)])


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    channel.FIXTURE = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
