#!/usr/bin/python3
"""An associative hatch in the real program: a rectangle typed at the command
line and a circle inside it, HATCH with a point picked between the two, then
the circle moved. The hatch read back through the control channel has the
rectangle as its outer loop and the circle as its island, the island follows
the circle, and the screen shows the pattern between them and none inside
the circle.

Usage: hatch_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
from workflow_test import PointerCase, xy

RECT = ((0.0, 0.0), (100.0, 80.0))
CIRCLE = ((50.0, 40.0), 15.0)
PICK = (12.0, 10.0)
MOVE_BY = (15.0, 10.0)
# The whole rectangle with a margin; ANSI31 lines of a new metric drawing
# are a little over 3 units apart, so many cross every box checked below.
VIEW_CENTER = (50.0, 40.0)
VIEW_HEIGHT = 100.0


def box_round(center, half):
    return (center[0] - half, center[1] - half), (center[0] + half, center[1] + half)


def handle_number(h):
    return int(h, 16) if isinstance(h, str) else int(h)


class HatchChannel(PointerCase):
    view_center = VIEW_CENTER
    view_height = VIEW_HEIGHT

    # --- helpers ---

    def of_type(self, kind):
        return [e for e in self.entities() if e["type"] == kind]

    def the_hatch(self):
        hatches = self.of_type("Hatch")
        self.assertEqual(len(hatches), 1, hatches)
        return hatches[0]["geometry"]

    def loop_points(self, loop):
        return [xy(v["p"]) for v in loop["vertices"]]

    def assert_circle_loop(self, loop, center, radius):
        """A loop on the circle: every vertex on it, the vertices round its
        centre."""
        points = self.loop_points(loop)
        self.assertGreaterEqual(len(points), 2)
        for p in points:
            d = ((p[0] - center[0]) ** 2 + (p[1] - center[1]) ** 2) ** 0.5
            self.assertAlmostEqual(d, radius, delta=1e-6)
        mid = (sum(p[0] for p in points) / len(points), sum(p[1] for p in points) / len(points))
        self.assertAlmostEqual(mid[0], center[0], delta=1e-6)
        self.assertAlmostEqual(mid[1], center[1], delta=1e-6)

    def assert_rect_loop(self, loop):
        points = self.loop_points(loop)
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        self.assertEqual((min(xs), min(ys)), RECT[0])
        self.assertEqual((max(xs), max(ys)), RECT[1])

    def loops(self):
        g = self.the_hatch()
        outer = [l for l in g["loops"] if l["outer"]]
        islands = [l for l in g["loops"] if not l["outer"]]
        self.assertEqual((len(outer), len(islands)), (1, 1), g["loops"])
        return g, outer[0], islands[0]

    # --- the tests, in order on one drawing ---

    def test_0_the_drawing_is_empty(self):
        self.assert_drawing_empty()

    def test_1_a_point_between_rectangle_and_circle_hatches_the_ring(self):
        self.type_lines(["rectang", "%g,%g" % RECT[0], "%g,%g" % RECT[1]])
        self.assertTrue(self.idle(), self.state())
        rect = self.of_type("Polyline")
        self.assertEqual(len(rect), 1, self.entities())
        circle = self.run_command("circle", {"center": list(CIRCLE[0]), "radius": CIRCLE[1]})
        empty = self.shot()

        self.run_command("hatch", {"points": [list(PICK)]})
        g, outer, island = self.loops()
        self.assertEqual(g["pattern"], "ANSI31")
        self.assertTrue(g["associative"])
        self.assert_rect_loop(outer)
        self.assert_circle_loop(island, *CIRCLE)
        self.assertEqual([handle_number(h) for h in outer["sources"]],
                         [handle_number(rect[0]["handle"])])
        self.assertEqual([handle_number(h) for h in island["sources"]],
                         [handle_number(circle["handle"])])

        shot = self.shot()
        # Pattern lines between the rectangle and the circle ...
        for at in ((15.0, 15.0), (85.0, 15.0), (15.0, 65.0), (85.0, 65.0)):
            self.assertGreater(shot.ink_in(*box_round(at, 5.0)), 20, at)
            self.assertEqual(empty.ink_in(*box_round(at, 5.0)), 0, at)
        # ... and none inside the circle.
        self.assertEqual(shot.ink_in(*box_round(CIRCLE[0], 8.0)), 0)

    def test_2_moving_the_circle_takes_the_island_along(self):
        circle = self.of_type("Circle")[0]["handle"]
        _, outer_before, _ = self.loops()
        self.run_command("move", {"handles": [circle], "delta": list(MOVE_BY)})
        moved = (CIRCLE[0][0] + MOVE_BY[0], CIRCLE[0][1] + MOVE_BY[1])

        g, outer, island = self.loops()
        self.assertTrue(g["associative"])
        # The outer loop is found again from the rectangle: the same corners,
        # though it may start at another one.
        self.assertEqual(sorted(self.loop_points(outer)), sorted(self.loop_points(outer_before)))
        self.assert_rect_loop(outer)
        self.assert_circle_loop(island, moved, CIRCLE[1])
        self.assertNotIn("no longer associative", str(self.state()["history"]))

        shot = self.shot()
        # The circle's new inside is clear, and its old middle, now outside
        # it, is hatched.
        self.assertEqual(shot.ink_in(*box_round(moved, 8.0)), 0)
        self.assertGreater(shot.ink_in(*box_round((44.0, 36.0), 3.0)), 10)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
