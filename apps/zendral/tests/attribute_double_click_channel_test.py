#!/usr/bin/python3
"""A double click with the real mouse on a block reference in the real
program: on one that holds attributes it asks for their values at once (the
reference is the pick, whether or not the selection made first is taken by
commands), and the values typed reach the drawing; on one without
attributes it starts nothing.

Usage: attribute_double_click_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
from workflow_test import PointerCase

# Where the reference's own line runs, in drawing units: a point on it to
# double-click.
ON_LINE = (5.0, 0.0)


class AttributeDoubleClick(PointerCase):
    view_center = (5.0, 5.0)
    view_height = 30.0

    def reference(self, name, with_attribute):
        """A reference of block `name` at the origin made of a line, and of
        an attribute NO (default 1) where `with_attribute`."""
        self.run_command("line", {"points": [[0, 0], [10, 0]]})
        handles = [self.entities()[-1]["handle"]]
        if with_attribute:
            made = self.run_command("attdef", {"tag": "NO", "prompt": "Number", "default": "1",
                                               "at": [2, 5]})
            handles.append(made["handle"])
        self.run_command("block", {"name": name, "base": [0, 0], "handles": handles,
                                   "keep": "convert"})
        [ref] = [e for e in self.entities() if e["type"] == "Block Reference"]
        return ref["handle"]

    def new_drawing(self):
        """Opens a new drawing and waits until it is the active, empty one."""
        index = self.run_command("new")["index"]

        def active():
            docs = self.ok("ui.inspect")["session"]["documents"]
            return next(d for d in docs if d["active"])
        self.assertTrue(self.wait_until(
            lambda: active()["index"] == index and active()["entities"] == 0),
            "waited for the new drawing to be the active, empty one: %r" % active())

    def values(self, handle):
        [ref] = [e for e in self.entities() if e["handle"] == handle]
        return [(a["tag"], a["text"]["value"]) for a in ref["geometry"]["attribs"]]

    def double_click(self, wx, wy):
        view, canvas = self.show()
        at = self.window_point(view, canvas, wx, wy)
        self.ok("ui.move", at)
        self.ok("ui.click", dict(at, count=2))

    def test_a_double_click_on_a_reference_with_attributes_asks_their_values(self):
        # PICKFIRST on: the first click of the double click selects the
        # reference; off: nothing is taken from the selection.
        for pickfirst in (1, 0):
            with self.subTest(pickfirst=pickfirst):
                self.new_drawing()
                self.run_command("setvar", {"name": "PICKFIRST", "value": pickfirst})
                ref = self.reference("DOOR", True)
                self.assertEqual(self.values(ref), [("NO", "1")])
                self.double_click(*ON_LINE)
                self.assertTrue(
                    self.wait_until(
                        lambda: self.state()["prompt"] == "ATTEDIT Enter value for NO <1>:"),
                    "waited for ATTEDIT to ask for the value; state %r" % self.state())
                self.type_lines(["42"])
                self.assertTrue(self.idle(), self.state())
                self.assertEqual(self.values(ref), [("NO", "42")])

    def test_a_double_click_on_a_reference_without_attributes_starts_nothing(self):
        self.new_drawing()
        self.reference("FRAME", False)
        before = self.entities()
        frame = self.ok("ui.inspect")["frame"]
        self.double_click(*ON_LINE)
        self.assertTrue(self.wait_until(lambda: self.ok("ui.inspect")["frame"] > frame + 3),
                        "waited for the frames after the double click")
        self.assertIsNone(self.state()["running"], self.state())
        self.assertNotIn("ATTEDIT", self.state()["prompt"])
        self.assertEqual(self.entities(), before)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
