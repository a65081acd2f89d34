#!/usr/bin/python3
"""Editing through grips in the real program, with real pointer input on the
canvas and the keyboard: a line's end grip dragged onto another line's end
point with endpoint snap on, STRETCH of a rectangle through a crossing window
dragged right to left, the space bar cycling the grip modes, and a grip of a
polyline in a tilted plane dragged where it is drawn.

Usage: grip_edit_test.py <zendral executable> [<extrusion_edits.dxf>]
Run under xvfb-run; without a display the tests are skipped."""

import os
import shutil
import sys
import tempfile
import time
import unittest

import control_channel_test as channel
from workflow_test import view_on

NOT_AVAILABLE = "not available yet"

FIRST = ((0.0, 0.0), (10.0, 0.0))
SECOND = ((20.0, 5.0), (30.0, 5.0))
RECT = ((100.0, 0.0), (140.0, 20.0))
# The drawing with objects off the XY plane; its polyline in the plane of
# normal (0, -0.6, 0.8) is held at (30, 0) (50, 0) (50, 10), elevation 5, and
# drawn at (30, -3) (50, -3) (50, 5).
TILTED = None


def xy(p):
    if isinstance(p, dict):
        return (p["x"], p["y"])
    return (p[0], p[1])


class GripEdit(channel.EmptyDrawingCase):
    def setUp(self):
        super().setUp()
        # The views below reach further sideways than up and down.
        self.hide_palettes()

    # --- helpers ---

    def entity(self, handle):
        return next(e for e in self.entities() if e["handle"] == handle)

    def idle(self):
        return self.wait_until(lambda: self.state()["running"] is None)

    def added(self, lines):
        """Types one command run; the handles it added, in drawing order."""
        before = {e["handle"] for e in self.entities()}
        self.type_lines(lines)
        self.assertTrue(self.idle(), self.state())
        return [e["handle"] for e in self.entities() if e["handle"] not in before]

    def select_by_click(self, to_window, point, handle):
        self.ok("cmdline.key", {"key": "escape"})
        self.ok("ui.click", dict(zip(("x", "y"), to_window(*point))))
        selected = self.wait_until(
            lambda: self.ok("ui.inspect")["session"]["selection"] == [handle])
        self.assertTrue(selected, self.ok("ui.inspect")["session"]["selection"])

    # --- the tests, in order on one drawing ---

    def test_0_the_drawing_is_empty(self):
        self.assert_drawing_empty()

    def test_1_dragging_an_end_grip_onto_an_end_point(self):
        first = self.added(["line", "%g,%g" % FIRST[0], "%g,%g" % FIRST[1], ""])
        second = self.added(["line", "%g,%g" % SECOND[0], "%g,%g" % SECOND[1], ""])
        self.assertEqual((len(first), len(second)), (1, 1))
        osmode = self.run_command("getvar", {"name": "OSMODE"})["value"]
        self.run_command("setvar", {"name": "OSMODE", "value": 1})  # Endpoint alone
        try:
            _, to_window = view_on(self, (15.0, 2.5), 20.0)
            self.select_by_click(to_window, (4.0, 0.0), first[0])

            # Pressed on the end grip, released a few points off the other
            # line's end: the snap puts the end exactly there.
            gx, gy = to_window(*FIRST[1])
            tx, ty = to_window(*SECOND[0])
            self.ok("ui.drag", {"x": gx, "y": gy, "to": [tx + 3, ty - 2]})

            def moved():
                geometry = self.entity(first[0])["geometry"]
                return xy(geometry["b"]) != FIRST[1] and geometry
            geometry = self.wait_until(moved)
            self.assertTrue(geometry, self.state())
            self.assertEqual(xy(geometry["a"]), FIRST[0])
            self.assertEqual(xy(geometry["b"]), SECOND[0])
            self.assertTrue(self.idle(), self.state())
            self.assertIn("** STRETCH **", self.state()["history"])
            # The other line stays as it was.
            other = self.entity(second[0])["geometry"]
            self.assertEqual((xy(other["a"]), xy(other["b"])), SECOND)
        finally:
            self.run_command("setvar", {"name": "OSMODE", "value": osmode})

    def test_2_stretch_through_a_crossing_window(self):
        rect = self.added(["rectang", "%g,%g" % RECT[0], "%g,%g" % RECT[1]])
        self.assertEqual(len(rect), 1)
        osmode = self.run_command("getvar", {"name": "OSMODE"})["value"]
        self.run_command("setvar", {"name": "OSMODE", "value": 0})
        try:
            # Every point well inside the canvas, clear of the docked panels.
            _, to_window = view_on(self, (140.0, 10.0), 80.0)
            self.ok("cmdline.key", {"key": "escape"})
            state = self.ok("cmdline.input", {"text": "stretch"})
            said = " ".join(state.get("output", [])) + " " + str(state.get("error", ""))
            if NOT_AVAILABLE in said or state["running"] != "stretch":
                self.skipTest("STRETCH is " + NOT_AVAILABLE)
            # Right to left over the right edge: a crossing window.
            x1, y1 = to_window(145.0, 25.0)
            x2, y2 = to_window(135.0, -5.0)
            self.ok("ui.drag", {"x": x1, "y": y1, "to": [x2, y2]})
            self.assertTrue(self.wait_until(
                lambda: rect[0] in self.ok("ui.inspect")["session"]["selection"]),
                self.state())
            self.ok("ui.key", {"key": "enter"})
            self.assertTrue(self.wait_until(
                lambda: "base point" in self.state()["prompt"]), self.state())
            self.ok("ui.click", dict(zip(("x", "y"), to_window(140.0, 10.0))))
            self.assertTrue(self.wait_until(
                lambda: "second point" in self.state()["prompt"]), self.state())
            self.ok("ui.click", dict(zip(("x", "y"), to_window(150.0, 10.0))))
            self.assertTrue(self.idle(), self.state())

            vertices = [xy(v["p"]) for v in self.entity(rect[0])["geometry"]["vertices"]]
            (x0, y0), (x1, y1) = RECT
            # Clicked points land on the canvas's pixel grid: within a pixel.
            want = [(x0, y0), (x1 + 10, y0), (x1 + 10, y1), (x0, y1)]
            self.assertEqual(len(vertices), 4, vertices)
            for got, expected in zip(vertices, want):
                self.assertAlmostEqual(got[0], expected[0], delta=0.2, msg=vertices)
                self.assertAlmostEqual(got[1], expected[1], delta=0.2, msg=vertices)
            self.assertEqual(vertices[0], (x0, y0))
            self.assertEqual(vertices[3], (x0, y1))
        finally:
            self.ok("cmdline.key", {"key": "escape"})
            self.run_command("setvar", {"name": "OSMODE", "value": osmode})

    def test_3_the_space_bar_cycles_the_grip_modes(self):
        handles = [e["handle"] for e in self.entities() if e["type"] == "Line"]
        # The first line now runs from (0,0) to the other line's start.
        _, to_window = view_on(self, (10.0, 2.5), 30.0)
        self.select_by_click(to_window, (8.0, 2.0), handles[0])
        self.ok("ui.click", dict(zip(("x", "y"), to_window(0.0, 0.0))))
        self.assertTrue(self.wait_until(lambda: self.state()["running"] == "grip"),
                        self.state())
        for banner in ("** MOVE **", "** ROTATE **", "** SCALE **", "** MIRROR **",
                       "** STRETCH **"):
            # The space bar: its key and the blank it types.
            self.ok("ui.key", {"key": "space"})
            self.ok("ui.text", {"text": " "})
            self.assertTrue(self.wait_until(
                lambda: self.state()["history"][-1] == banner
                and self.state()["prompt"].startswith("GRIP " + banner)), self.state())
        self.assertEqual(self.state()["running"], "grip")
        self.ok("cmdline.key", {"key": "escape"})
        self.assertTrue(self.idle(), self.state())

    def test_4_a_tilted_polylines_grip_is_dragged_where_it_is_drawn(self):
        if TILTED is None:
            self.skipTest("no drawing with tilted planes given")
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        path = os.path.join(tmp.name, "tilted.dxf")
        shutil.copyfile(TILTED, path)
        self.ok("app.open", {"path": path})

        def polyline():
            for e in self.entities():
                vertices = e["geometry"].get("vertices") if e["type"] == "Polyline" else None
                if vertices and xy(vertices[0]["p"]) == (30.0, 0.0):
                    return e
            return None
        tilted = self.wait_until(polyline)
        self.assertTrue(tilted, self.entities())
        osmode = self.run_command("getvar", {"name": "OSMODE"})["value"]
        self.run_command("setvar", {"name": "OSMODE", "value": 0})
        try:
            _, to_window = view_on(self, (45.0, 2.0), 30.0)
            # Picked on its drawn bottom edge, pressed on the end grip where it
            # is drawn, released at (55, 7).
            self.select_by_click(to_window, (40.0, -3.0), tilted["handle"])
            gx, gy = to_window(50.0, 5.0)
            tx, ty = to_window(55.0, 7.0)
            self.ok("ui.drag", {"x": gx, "y": gy, "to": [tx, ty]})

            def moved():
                e = self.entity(tilted["handle"])
                return xy(e["geometry"]["vertices"][2]["p"]) != (50.0, 10.0) and e
            after = self.wait_until(moved)
            self.assertTrue(after, self.state())
            self.assertTrue(self.idle(), self.state())
            # Held in the plane at (55, 12.5), so that it is drawn at (55, 7),
            # within a pixel of the drop (a pixel is about 0.05 here, 0.06
            # along the plane's shortened y).
            end = xy(after["geometry"]["vertices"][2]["p"])
            self.assertAlmostEqual(end[0], 55.0, delta=0.1, msg=end)
            self.assertAlmostEqual(end[1], 12.5, delta=0.15, msg=end)
            self.assertEqual(xy(after["geometry"]["vertices"][0]["p"]), (30.0, 0.0))
            self.assertEqual(after["geometry"]["elevation"], 5.0)
        finally:
            self.ok("cmdline.key", {"key": "escape"})
            self.run_command("setvar", {"name": "OSMODE", "value": osmode})


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    if len(sys.argv) > 2:
        TILTED = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
