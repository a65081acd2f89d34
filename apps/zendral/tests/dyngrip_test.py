#!/usr/bin/python3
"""Dragging the distance grip of a dynamic block reference in the real
program, with real pointer input on the canvas: the reference is picked by a
click on its outline, its grips and custom properties read back through the
control channel, then a click on the distance's end grip starts the grip edit
and a second click further along ends it. The reference then names a new
anonymous variant with the new distance and its end grip at the new point;
undo puts it back on its former variant with the former distance.

Two corpus drawings: in BLOCKLINEARPARAMETER.dxf the distance drives a scale
action, which a variant does not apply yet: the second click is refused with
a line saying so, the grip edit waits on, and the reference, its distance and
the screen stay as they were; in BLOCKLOOKUPPARAMETER.dxf it drives a stretch
action, and the variant's rectangle is longer by the distance's change, in
the drawing and on the screen.

Usage: dyngrip_test.py <zendral executable> [corpus folder]
The corpus folder defaults to $ZENDRAL_CORPUS, else /work/shared/corpus; the
test works on copies of its drawings. Run under xvfb-run; without a display or
the drawings the tests are skipped."""

import os
import shutil
import sys
import tempfile
import unittest

import control_channel_test as channel
from workflow_test import PointerCase

CORPUS = None


def xy(p):
    return (p["x"], p["y"]) if isinstance(p, dict) else (p[0], p[1])


class DynGripCase(PointerCase):
    """One corpus drawing, one reference of a dynamic block in it and the
    distance whose end grip is clicked and moved; the subclasses give the
    drawing, the points and what the variant must hold."""

    file_name = None
    reference_handle = None
    distance_name = None
    pick = None          # a point of the reference's outline, clear of grips
    end_grip = None      # the distance's end grip, before and after
    target = None        # the second click
    moved_grip = None    # where the end grip is then
    distances = None     # the distance's text before and after
    stored_ends = None   # the stored end of the distance, in block units
    refused = None       # the line that refuses the second click, if it is
    # Drawing points inked on the screen before the edit and not after, the
    # other way round, at all times and never.
    ink_before = ()
    ink_after = ()
    ink_always = ()
    ink_never = ()

    @classmethod
    def setUpClass(cls):
        cls.drawing = os.path.join(CORPUS or "", "dynamic-blocks", cls.file_name)
        if not os.path.exists(cls.drawing):
            raise unittest.SkipTest("the corpus drawing is not here")
        super().setUpClass()

    def setUp(self):
        super().setUp()
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        path = os.path.join(self.tmp.name, "dynamic " + self.file_name)
        shutil.copyfile(self.drawing, path)
        self.ok("app.open", {"path": path})
        self.assertTrue(self.wait_until(lambda: self.reference() is not None), self.entities())
        # Clicked points land on the half-unit snap grid: exact distances.
        # The grid itself is not drawn, so that only the drawing inks the
        # screen.
        wanted = {"OSMODE": 0, "SNAPMODE": 1, "GRIDMODE": 0}
        self.saved = {name: self.run_command("getvar", {"name": name})["value"]
                      for name in wanted}
        for name, value in wanted.items():
            self.run_command("setvar", {"name": name, "value": value})
        self.addCleanup(self.restore_settings)

    def restore_settings(self):
        for name, value in self.saved.items():
            self.run_command("setvar", {"name": name, "value": value})

    # --- helpers ---

    def reference(self):
        return next((e for e in self.entities() if e["handle"] == self.reference_handle), None)

    def distance(self):
        properties = self.run_command("blocks.reference",
                                      {"handle": self.reference_handle})["properties"]
        return {p["name"]: p["value"] for p in properties}[self.distance_name]

    def end_grip_now(self):
        grips = self.run_command("blocks.reference.grips", {"handle": self.reference_handle})
        ends = [g for g in grips if g["property"] == self.distance_name and g["part"] == "end"]
        self.assertEqual(len(ends), 1, grips)
        self.assertEqual(ends[0]["shape"], "linear")
        return xy(ends[0]["at"])

    def exploded(self):
        """The entities the reference's block puts in the drawing, found by
        exploding it and undoing that again."""
        added = self.run_command("explode", {"handles": [self.reference_handle]})["handles"]
        found = [e["geometry"] for e in self.entities() if e["handle"] in added]
        self.run_command("undo")
        self.assertIsNotNone(self.reference())
        return found

    def click(self, view, canvas, point):
        self.ok("ui.click", self.window_point(view, canvas, *point))

    def assert_screen(self, inked, blank):
        screen = self.shot()
        for p in inked:
            self.assertTrue(screen.drawn_near(*p), ("blank", p))
        for p in tuple(blank) + self.ink_never:
            self.assertFalse(screen.drawn_near(*p), ("inked", p))

    def assert_refused(self, before, geometry_before):
        """The click was refused with its line: the grip edit asks again,
        nothing changed, and Escape leaves it with nothing to undo."""
        self.assertTrue(self.wait_until(lambda: self.refused in self.state()["history"]),
                        self.state())
        self.assertTrue(self.state()["prompt"].startswith("GRIP ** STRETCH **"), self.state())
        self.assertEqual(self.reference()["geometry"], before)
        self.assertEqual(self.distance(), self.distances[0])
        self.assertEqual(self.end_grip_now(), self.end_grip)
        self.ok("cmdline.key", {"key": "escape"})
        self.assertTrue(self.idle(), self.state())
        self.assertEqual(self.exploded(), geometry_before)
        self.assert_screen(self.ink_before + self.ink_always, self.ink_after)

    # --- the test ---

    def test_dragging_the_distance_grip_makes_a_variant_or_says_why_not(self):
        before = self.reference()["geometry"]
        self.assertTrue(before["block"].startswith("*U"), before)
        self.assertEqual(self.distance(), self.distances[0])
        self.assertEqual(self.end_grip_now(), self.end_grip)
        geometry_before = self.exploded()
        self.assert_screen(self.ink_before + self.ink_always, self.ink_after)

        view, canvas = self.show()
        # Picked by a click on its outline, away from every grip.
        self.ok("cmdline.key", {"key": "escape"})
        self.click(view, canvas, self.pick)
        self.assertTrue(self.wait_until(
            lambda: self.ok("ui.inspect")["session"]["selection"] == [self.reference_handle]),
            self.ok("ui.inspect")["session"]["selection"])

        # The end grip clicked: the grip edit waits for the new point while
        # the reference is as it was.
        self.click(view, canvas, self.end_grip)
        self.assertTrue(self.wait_until(
            lambda: self.state()["prompt"].startswith("GRIP ** STRETCH **")), self.state())
        self.assertEqual(self.state()["running"], "grip")
        self.assertEqual(self.distance(), self.distances[0])
        # The pointer moved over the canvas, then the new point clicked.
        halfway = [(a + b) / 2 for a, b in zip(self.end_grip, self.target)]
        self.ok("ui.move", self.window_point(view, canvas, *halfway))
        self.click(view, canvas, self.target)
        if self.refused:
            self.assert_refused(before, geometry_before)
            return
        self.assertTrue(self.idle(), self.state())

        after = self.reference()["geometry"]
        self.assertTrue(after["block"].startswith("*U"), after)
        self.assertNotEqual(after["block"], before["block"])
        self.assertEqual({k: v for k, v in after.items() if k != "block"},
                         {k: v for k, v in before.items() if k != "block"})
        self.assertEqual(self.distance(), self.distances[1])
        stored = self.run_command("blocks.reference",
                                  {"handle": self.reference_handle})["values"]
        ends = [xy(v["end"]) for v in stored.values() if v["type"] == "points"]
        self.assertEqual(ends, [self.stored_ends[1]])
        self.assertEqual(self.end_grip_now(), self.moved_grip)
        self.assert_variant_geometry(geometry_before, self.exploded())
        self.assertEqual(self.reference()["geometry"]["block"], after["block"])
        self.assert_screen(self.ink_after + self.ink_always, self.ink_before)

        # One undo step puts the reference back on its former variant.
        self.ok("cmdline.key", {"key": "escape"})
        self.assertEqual(self.run_command("undo")["undone"], ["Grip Edit"])
        self.assertEqual(self.reference()["geometry"], before)
        self.assertEqual(self.distance(), self.distances[0])
        self.assertEqual(self.end_grip_now(), self.end_grip)
        self.assertEqual(self.exploded(), geometry_before)
        self.assert_screen(self.ink_before + self.ink_always, self.ink_after)


class ScaledCircle(DynGripCase):
    """The block LINEAR_PARAM: a circle of radius 7.5 about the insertion
    point (15, 0), the distance (7.5) from there to the right driving a scale
    action, which is not applied yet: the drag is refused."""

    file_name = "BLOCKLINEARPARAMETER.dxf"
    reference_handle = "284"
    distance_name = "my_distance_param"
    view_center = (20.0, 0.0)
    view_height = 40.0
    pick = (15.0, 7.5)
    end_grip = (22.5, 0.0)
    target = (27.5, 0.0)
    moved_grip = target
    distances = ("7.5000", "12.5000")
    stored_ends = ((7.5, 0.0), (12.5, 0.0))
    refused = "my_distance_param drives a scale action, which is not applied yet."
    ink_always = ((22.5, 0.0), (15.0, 7.5), (7.5, 0.0), (15.0, -7.5))
    # Nothing where a circle of the new distance would pass.
    # (Clear of the other reference's circle about the origin.)
    ink_never = ((15.0, 12.5), (23.84, 8.84), (15.0, -12.5), (6.16, -8.84))


class StretchedRectangle(DynGripCase):
    """The block My_Look_Block: a 6 by 1 rectangle whose right edge a
    stretch action moves with the distance (6) along its top edge, and a
    point parameter's cross that stays put."""

    file_name = "BLOCKLOOKUPPARAMETER.dxf"
    reference_handle = "38C"
    distance_name = "my_distance_label"
    view_center = (4.0, 2.5)
    view_height = 10.0
    BOTTOM, TOP = 1.92099632166208, 2.92099632166208
    pick = (0.0, 2.5)
    end_grip = (6.0, TOP)
    # Clicked on the grid, off the parameter's line: the grip stays on it.
    target = (8.0, 3.0)
    moved_grip = (8.0, TOP)
    distances = ("6.0000", "8.0000")
    stored_ends = ((6.0, 1.0), (8.0, 1.0))
    ink_before = ((6.0, 2.4),)
    ink_after = ((8.0, 2.4), (7.0, BOTTOM), (7.0, TOP))
    ink_always = ((0.0, 2.4), (3.0, BOTTOM), (3.0, TOP))

    def assert_variant_geometry(self, before, after):
        self.assertEqual(len(after), len(before))
        rectangles = [(b, a) for b, a in zip(before, after) if b["type"] == "lwPolyline"]
        self.assertEqual(len(rectangles), 1, before)
        (old, new), = rectangles
        corners = [xy(v["p"]) for v in old["vertices"]]
        self.assertEqual(corners, [(0.0, self.BOTTOM), (6.0, self.BOTTOM),
                                   (6.0, self.TOP), (0.0, self.TOP)])
        # The right edge moves by the distance's change, 2; the rest stays.
        self.assertEqual([xy(v["p"]) for v in new["vertices"]],
                         [(0.0, self.BOTTOM), (8.0, self.BOTTOM),
                          (8.0, self.TOP), (0.0, self.TOP)])
        self.assertEqual([a for a in after if a["type"] != "lwPolyline"],
                         [b for b in before if b["type"] != "lwPolyline"])


# The shared steps are no test of their own.
del DynGripCase


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    corpus = os.environ.get("ZENDRAL_CORPUS") or "/work/shared/corpus"
    CORPUS = sys.argv[2] if len(sys.argv) > 2 else corpus
    unittest.main(argv=[sys.argv[0]], verbosity=2)
