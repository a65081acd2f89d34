#!/usr/bin/python3
"""OVERKILL in the real program on an imported drawing: a DXF file with a
repeated line, overlapping collinear lines, a line inside a line drawn the
other way, an arc on a circle and two equal lines on two layers. Typed at the
command line it reports its counts and leaves the merged drawing, undone by
one U; by JSON with the layer ignored, the lines on two layers are
duplicates too.

Usage: overkill_channel_test.py <zendral executable> <fixture DXF file>
Run under xvfb-run; without a display the tests are skipped."""

import os
import shutil
import sys
import tempfile
import unittest

import control_channel_test as channel

FIXTURE = None

# What the fixture holds, by handle.
ALL = ["2C", "2D", "2E", "2F", "30", "31", "32", "33", "34"]
# 2E repeats 2C; 2D overlaps 2C and grows it to (20, 0); 30 lies inside 2F;
# the arc 32 lies on the circle 31; 33 and 34 are equal but on two layers.
KEPT = ["2C", "2F", "31", "33", "34"]
OPTIONS = ("OVERKILL Enter an option to change or [Done/Ignore/tOlerance/Plines/"
           "parTial overlap/Endtoend/Associativity] <Done>:")


def xy(p):
    if isinstance(p, dict):
        return (p["x"], p["y"])
    return (p[0], p[1])


class OverkillImported(channel.EmptyDrawingCase):
    # --- helpers ---

    def by_handle(self):
        return {e["handle"]: e for e in self.entities()}

    def ends(self, handle):
        geometry = self.by_handle()[handle]["geometry"]
        return xy(geometry["a"]), xy(geometry["b"])

    def state(self):
        return self.ok("cmdline.state")

    def typed(self, text):
        return self.ok("cmdline.input", {"text": text})

    def prompt_is(self, prompt):
        self.assertTrue(self.wait_until(lambda: self.state()["prompt"] == prompt),
                        self.state())

    def handles_are(self, handles):
        self.assertTrue(self.wait_until(lambda: sorted(self.by_handle()) == handles),
                        sorted(self.by_handle()))

    # --- the tests, in order on one drawing ---

    def test_0_the_imported_drawing_opens(self):
        tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, tmp)
        path = os.path.join(tmp, "imported.dxf")
        shutil.copyfile(FIXTURE, path)
        self.ok("app.open", {"path": path})
        self.handles_are(ALL)

    def test_1_typed_overkill_merges_and_reports(self):
        self.ok("cmdline.key", {"key": "escape"})
        self.typed("overkill")
        self.prompt_is("OVERKILL Select objects:")
        self.typed("all")
        self.typed("")
        self.prompt_is(OPTIONS)
        done = self.typed("")
        self.assertTrue(self.wait_until(lambda: self.state()["running"] is None),
                        self.state())
        history = self.state()["history"]
        self.assertIn("1 duplicate(s) deleted", history, done)
        self.assertIn("3 overlapping object(s) or segment(s) deleted", history, done)

        self.handles_are(KEPT)
        self.assertEqual(self.ends("2C"), ((0.0, 0.0), (20.0, 0.0)))
        self.assertEqual(self.ends("2F"), ((20.0, 5.0), (0.0, 5.0)))
        self.assertEqual(self.ok("ui.inspect")["session"]["selection"], [])

        # The whole command is one undo step.
        self.typed("u")
        self.handles_are(ALL)
        self.assertEqual(self.ends("2C"), ((0.0, 0.0), (10.0, 0.0)))

    def test_2_json_overkill_with_the_layer_ignored(self):
        self.handles_are(ALL)
        result = self.run_command("overkill", {"ignore": ["layer"]})
        self.assertEqual(result, {
            "deleted": 5, "duplicates": 2, "overlapping": 3, "segments": 0,
            "message": "2 duplicate(s) deleted\n"
                       "3 overlapping object(s) or segment(s) deleted"})
        self.handles_are(["2C", "2F", "31", "33"])
        self.assertEqual(self.ends("2C"), ((0.0, 0.0), (20.0, 0.0)))

        # A bad argument is refused and changes nothing more.
        reply = self.call("engine.execute",
                          {"command": "overkill", "params": {"ignore": ["ltype"]}})
        self.assertFalse(reply["ok"], reply)
        self.assertIn("`ignore`: unknown property \"ltype\"", reply["error"])
        self.handles_are(["2C", "2F", "31", "33"])


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    FIXTURE = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
