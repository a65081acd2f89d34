#!/usr/bin/python3
"""Dragging the distance grip of a dynamic block reference in the real
program, with real pointer input on the canvas: a drawing whose block
LINEAR_PARAM carries a linear distance parameter (7.5) driving a scale action
on its circle; the reference is picked by a click on the circle, its grips and
custom property read back through the control channel, then a click on the
distance's end grip starts the grip edit and a click 5 units further right
ends it. The reference then names a new anonymous variant with the distance
12.5 and its end grip at the new point; scale actions change no geometry, so
the variant's circle is the same, in the drawing and on the screen. Undo puts
the reference back on its former variant with the former distance.

Usage: dyngrip_test.py <zendral executable> [drawing]
The drawing defaults to dynamic-blocks/BLOCKLINEARPARAMETER.dxf of the corpus
folder ($ZENDRAL_CORPUS, else /work/shared/corpus); the test works on a copy.
Run under xvfb-run; without a display or the drawing the test is skipped."""

import os
import shutil
import sys
import tempfile
import unittest

import control_channel_test as channel
from workflow_test import PointerCase

DRAWING = None
REFERENCE = "284"
DISTANCE = "my_distance_param"
INSERT = (15.0, 0.0)
# The circle of the block, centred on the insertion point.
RADIUS = 7.5
END_GRIP = (22.5, 0.0)
TARGET = (27.5, 0.0)


def xy(p):
    return (p["x"], p["y"]) if isinstance(p, dict) else (p[0], p[1])


class DynamicGripDrag(PointerCase):
    view_center = (20.0, 0.0)
    view_height = 40.0

    @classmethod
    def setUpClass(cls):
        if not DRAWING or not os.path.exists(DRAWING):
            raise unittest.SkipTest("the corpus drawing is not here")
        super().setUpClass()

    def setUp(self):
        super().setUp()
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        path = os.path.join(self.tmp.name, "linear parameter.dxf")
        shutil.copyfile(DRAWING, path)
        self.ok("app.open", {"path": path})
        self.assertTrue(self.wait_until(lambda: self.reference() is not None), self.entities())
        self.hide_palettes()
        # Clicked points land on the half-unit grid: exact distances.
        self.saved = {name: self.run_command("getvar", {"name": name})["value"]
                      for name in ("OSMODE", "SNAPMODE")}
        self.run_command("setvar", {"name": "OSMODE", "value": 0})
        self.run_command("setvar", {"name": "SNAPMODE", "value": 1})
        self.addCleanup(self.restore_settings)

    def restore_settings(self):
        for name, value in self.saved.items():
            self.run_command("setvar", {"name": name, "value": value})

    # --- helpers ---

    def reference(self):
        return next((e for e in self.entities() if e["handle"] == REFERENCE), None)

    def distance(self):
        properties = self.run_command("blocks.reference", {"handle": REFERENCE})["properties"]
        return {p["name"]: p["value"] for p in properties}[DISTANCE]

    def grips(self):
        grips = self.run_command("blocks.reference.grips", {"handle": REFERENCE})
        return {g["part"]: g for g in grips}

    def exploded(self):
        """The drawing's entities that the reference's block holds, found by
        exploding it and undoing that again."""
        added = self.run_command("explode", {"handles": [REFERENCE]})["handles"]
        found = [e for e in self.entities() if e["handle"] in added]
        self.run_command("undo")
        self.assertIsNotNone(self.reference())
        return found

    def click(self, view, canvas, point):
        self.ok("ui.click", self.window_point(view, canvas, *point))

    # --- the test ---

    def test_dragging_the_distance_grip_makes_a_variant_and_undo_restores_it(self):
        before = self.reference()["geometry"]
        self.assertEqual(before["block"], "*U2")
        self.assertEqual(xy(before["insert"]), INSERT)
        self.assertEqual(self.distance(), "7.5000")
        grips = self.grips()
        self.assertEqual(sorted(grips), ["base", "end"])
        for part, at in (("base", INSERT), ("end", END_GRIP)):
            self.assertEqual(grips[part]["shape"], "linear")
            self.assertEqual(grips[part]["property"], DISTANCE)
            self.assertEqual(xy(grips[part]["at"]), at)
        circle = [e["geometry"] for e in self.exploded()]
        self.assertEqual([(g["type"], xy(g["center"]), g["radius"]) for g in circle],
                         [("circle", INSERT, RADIUS)])

        view, canvas = self.show()
        # Picked by a click on its circle, away from every grip.
        self.ok("cmdline.key", {"key": "escape"})
        self.click(view, canvas, (INSERT[0], RADIUS))
        self.assertTrue(self.wait_until(
            lambda: self.ok("ui.inspect")["session"]["selection"] == [REFERENCE]),
            self.ok("ui.inspect")["session"]["selection"])

        # The end grip clicked: the grip edit waits for the new point while
        # the reference is as it was.
        self.click(view, canvas, END_GRIP)
        self.assertTrue(self.wait_until(
            lambda: self.state()["prompt"].startswith("GRIP ** STRETCH **")), self.state())
        self.assertEqual(self.state()["running"], "grip")
        self.assertEqual(self.distance(), "7.5000")
        # The pointer moved over the canvas, then the new point clicked.
        self.ok("ui.move", self.window_point(view, canvas, 25.0, 0.5))
        self.click(view, canvas, TARGET)
        self.assertTrue(self.idle(), self.state())

        after = self.reference()["geometry"]
        self.assertTrue(after["block"].startswith("*U"), after)
        self.assertNotEqual(after["block"], before["block"])
        self.assertEqual(xy(after["insert"]), INSERT)
        self.assertEqual(self.distance(), "12.5000")
        reference = self.run_command("blocks.reference", {"handle": REFERENCE})
        self.assertEqual(reference["definition"], "LINEAR_PARAM")
        stored = reference["values"]["1"]
        self.assertEqual((xy(stored["base"]), xy(stored["end"])), ((0.0, 0.0), (12.5, 0.0)))
        grips = self.grips()
        self.assertEqual(xy(grips["end"]["at"]), TARGET)
        self.assertEqual(xy(grips["base"]["at"]), INSERT)
        # A scale action is passed over: the variant's circle is the block's.
        circle = [e["geometry"] for e in self.exploded()]
        self.assertEqual([(g["type"], xy(g["center"]), g["radius"]) for g in circle],
                         [("circle", INSERT, RADIUS)])
        self.assertEqual(self.reference()["geometry"]["block"], after["block"])

        # On the screen: the circle where it was, nothing at the distance's
        # new length from the insertion point.
        screen = self.shot()
        for dx, dy in ((RADIUS, 0.0), (0.0, RADIUS), (-RADIUS, 0.0), (0.0, -RADIUS)):
            self.assertTrue(screen.drawn_near(INSERT[0] + dx, INSERT[1] + dy), (dx, dy))
        for dx, dy in ((0.0, 12.5), (-12.5, 0.0), (0.0, -12.5)):
            self.assertFalse(screen.drawn_near(INSERT[0] + dx, INSERT[1] + dy), (dx, dy))

        # One undo step puts the reference back on its former variant.
        self.ok("cmdline.key", {"key": "escape"})
        self.assertEqual(self.run_command("undo")["undone"], ["Grip Edit"])
        self.assertEqual(self.reference()["geometry"], before)
        self.assertEqual(self.distance(), "7.5000")
        self.assertEqual(xy(self.grips()["end"]["at"]), END_GRIP)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    corpus = os.environ.get("ZENDRAL_CORPUS") or "/work/shared/corpus"
    DRAWING = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        corpus, "dynamic-blocks", "BLOCKLINEARPARAMETER.dxf")
    unittest.main(argv=[sys.argv[0]], verbosity=2)
