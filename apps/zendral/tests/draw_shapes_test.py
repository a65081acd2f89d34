#!/usr/bin/python3
"""The closed shapes and curves of the Draw menu typed at the command line of
the real program through its control channel, on an empty drawing: RECTANG,
POLYGON, ELLIPSE and SPLINE. Each command's entity is read back from the
drawing, and a screenshot must show its outline where the view puts it.

A command that still answers "not available yet" is skipped, the others run.

Usage: draw_shapes_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import math
import sys
import time
import unittest

import control_channel_test as channel
from workflow_test import shot_of_extents

NOT_AVAILABLE = "not available yet"

RECT = ((0.0, 0.0), (40.0, 20.0))
HEXAGON_CENTRE, HEXAGON_RADIUS = (70.0, 10.0), 10.0
ELLIPSE_CENTRE, ELLIPSE_MAJOR, ELLIPSE_RATIO = (20.0, -30.0), (20.0, 0.0), 0.5
SPLINE_FIT = [(60.0, -40.0), (70.0, -25.0), (80.0, -40.0), (90.0, -25.0)]


def hexagon():
    """The inscribed hexagon with its bottom edge horizontal."""
    cx, cy = HEXAGON_CENTRE
    return [(cx + HEXAGON_RADIUS * math.cos(math.radians(-60 + 60 * i)),
             cy + HEXAGON_RADIUS * math.sin(math.radians(-60 + 60 * i))) for i in range(6)]


def rectangle():
    (x0, y0), (x1, y1) = RECT
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def ellipse_point(t):
    cx, cy = ELLIPSE_CENTRE
    mx, my = ELLIPSE_MAJOR
    # The minor axis is the major one turned a quarter left, scaled by the ratio.
    return (cx + mx * math.cos(t) - ELLIPSE_RATIO * my * math.sin(t),
            cy + my * math.cos(t) + ELLIPSE_RATIO * mx * math.sin(t))


def xy(p):
    """A point of the entity JSON: an object with x and y, or a list."""
    if isinstance(p, dict):
        return (p["x"], p["y"])
    return (p[0], p[1])


def edges(points):
    """Points along each side of a closed outline."""
    out = []
    for i, (ax, ay) in enumerate(points):
        bx, by = points[(i + 1) % len(points)]
        for t in (0.25, 0.5, 0.75):
            out.append((ax + (bx - ax) * t, ay + (by - ay) * t))
    return out


class DrawShapes(channel.EmptyDrawingCase):
    # --- helpers ---

    def type_lines(self, lines):
        """Types each line at the command line; gives the state after each."""
        states = []
        for text in lines:
            reply = self.call("cmdline.input", {"text": text})
            self.assertTrue(reply["ok"], (text, reply))
            states.append(reply["result"])
        return states

    def start(self, command):
        """Types a command name; None when the command is not built yet (the
        test then skips it), else the command-line state."""
        state = self.type_lines([command])[0]
        said = " ".join(state.get("output", [])) + " " + str(state.get("error", ""))
        if NOT_AVAILABLE in said:
            self.assertIsNone(state["running"])
            return None
        self.assertEqual(state["running"], command, state)
        return state

    def added_by(self, lines, kind):
        """Types the lines of one command run and gives the one entity it added."""
        before = {e["handle"] for e in self.entities()}
        states = self.type_lines(lines)
        self.assertIsNone(states[-1]["running"], states[-1])
        new = [e for e in self.entities() if e["handle"] not in before]
        self.assertEqual([e["type"] for e in new], [kind], new)
        return new[0]["geometry"], states

    def assert_points(self, got, want, places=9):
        self.assertEqual(len(got), len(want), (got, want))
        for g, w in zip(got, want):
            self.assertAlmostEqual(g[0], w[0], places=places, msg=(got, want))
            self.assertAlmostEqual(g[1], w[1], places=places, msg=(got, want))

    def screenshot(self):
        """Zooms to the extents and gives a reader of the screenshot: whether a
        pixel near a drawing point differs from the background there."""
        width, height, rows, to_picture = shot_of_extents(self)

        def to_screen(wx, wy):
            sx, sy = to_picture(wx, wy)
            self.assertTrue(1 <= sx < width - 1 and 1 <= sy < height - 1, (wx, wy))
            return int(round(sx)), int(round(sy))

        bx, by = to_screen(*HEXAGON_CENTRE)
        background = rows[by][bx]

        def drawn(wx, wy, tolerance=60):
            # Anti-aliasing spreads a thin line over a pixel or two.
            sx, sy = to_screen(wx, wy)
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    p = rows[sy + dy][sx + dx]
                    if sum(abs(p[i] - background[i]) for i in range(3)) > tolerance:
                        return True
            return False

        return drawn

    # --- the commands, in order on one drawing ---

    def test_0_the_drawing_is_empty(self):
        self.assert_drawing_empty()

    def test_1_rectang(self):
        state = self.start("rectang")
        self.assertIsNotNone(state, "RECTANG is built")
        self.assertEqual(state["prompt"], "RECTANG Specify first corner point or "
                                          "[Chamfer/Elevation/Fillet/Thickness/Width]:")
        geometry, states = self.added_by(["%g,%g" % RECT[0], "%g,%g" % RECT[1]], "Polyline")
        self.assertEqual(states[0]["prompt"], "RECTANG Specify other corner point or "
                                              "[Area/Dimensions/Rotation]:")
        self.assertTrue(geometry["closed"], geometry)
        self.assert_points([xy(v["p"]) for v in geometry["vertices"]], rectangle())

    def test_2_polygon(self):
        state = self.start("polygon")
        self.assertIsNotNone(state, "POLYGON is built")
        self.assertEqual(state["prompt"], "POLYGON Enter number of sides <4>:")
        geometry, states = self.added_by(
            ["6", "%g,%g" % HEXAGON_CENTRE, "I", "%g" % HEXAGON_RADIUS], "Polyline")
        self.assertEqual(states[0]["prompt"], "POLYGON Specify center of polygon or [Edge]:")
        self.assertEqual(states[1]["prompt"], "POLYGON Enter an option or [Inscribed in "
                                              "circle/Circumscribed about circle] <I>:")
        self.assertEqual(states[2]["prompt"], "POLYGON Specify radius of circle:")
        self.assertTrue(geometry["closed"], geometry)
        self.assert_points([xy(v["p"]) for v in geometry["vertices"]], hexagon())
        # The side count is remembered as the next default.
        self.assertEqual(self.start("polygon")["prompt"], "POLYGON Enter number of sides <6>:")
        self.type_lines([""])
        self.call("cmdline.key", {"key": "escape"})

    def test_3_ellipse(self):
        state = self.start("ellipse")
        if state is None:
            self.skipTest("ELLIPSE is " + NOT_AVAILABLE)
        self.assertEqual(state["prompt"], "ELLIPSE Specify axis endpoint of ellipse or "
                                          "[Arc/Center]:")
        cx, cy = ELLIPSE_CENTRE
        mx, my = ELLIPSE_MAJOR
        geometry, states = self.added_by(
            ["c", "%g,%g" % (cx, cy), "%g,%g" % (cx + mx, cy + my),
             "%g" % (ELLIPSE_RATIO * math.hypot(mx, my))], "Ellipse")
        self.assertEqual(states[0]["prompt"], "ELLIPSE Specify center of ellipse:")
        self.assertEqual(states[1]["prompt"], "ELLIPSE Specify endpoint of axis:")
        self.assertEqual(states[2]["prompt"], "ELLIPSE Specify distance to other axis or "
                                              "[Rotation]:")
        self.assert_points([xy(geometry["center"]), xy(geometry["major"])],
                           [ELLIPSE_CENTRE, ELLIPSE_MAJOR])
        self.assertAlmostEqual(geometry["ratio"], ELLIPSE_RATIO, places=12)
        self.assertAlmostEqual(geometry["start"], 0.0, places=12)
        self.assertAlmostEqual(geometry["end"], 2 * math.pi, places=12)

    def test_4_spline(self):
        state = self.start("spline")
        if state is None:
            self.skipTest("SPLINE is " + NOT_AVAILABLE)
        self.assertIn("Current settings: Method=Fit   Knots=Chord", state["output"])
        self.assertEqual(state["prompt"], "SPLINE Specify first point or [Method/Knots/Object]:")
        lines = ["%g,%g" % p for p in SPLINE_FIT] + [""]
        geometry, states = self.added_by(lines, "Spline")
        self.assertEqual(states[0]["prompt"],
                         "SPLINE Enter next point or [start Tangency/toLerance]:")
        self.assertEqual(states[1]["prompt"],
                         "SPLINE Enter next point or [end Tangency/toLerance/Undo]:")
        self.assertEqual(states[2]["prompt"],
                         "SPLINE Enter next point or [end Tangency/toLerance/Undo/Close]:")
        self.assertFalse(geometry["closed"], geometry)
        self.assert_points([xy(p) for p in geometry["fit"]], SPLINE_FIT)

    def test_5_the_outlines_are_on_screen(self):
        kinds = sorted(e["type"] for e in self.entities())
        drawn = self.screenshot()
        for p in edges(rectangle()):
            self.assertTrue(drawn(*p), ("rectangle", p))
        for p in edges(hexagon()):
            self.assertTrue(drawn(*p), ("hexagon", p))
        # Inside the outlines, and between them, the background.
        for p in ((10.0, 10.0), (30.0, 5.0), HEXAGON_CENTRE, (70.0, 4.0), (55.0, 10.0)):
            self.assertFalse(drawn(*p), ("empty", p))
        if "Ellipse" in kinds:
            for i in range(8):
                p = ellipse_point(2 * math.pi * i / 8 + 0.2)
                self.assertTrue(drawn(*p), ("ellipse", p))
            self.assertFalse(drawn(*ELLIPSE_CENTRE), "inside the ellipse")
        if "Spline" in kinds:
            # A fitted spline passes through its fit points.
            for p in SPLINE_FIT:
                self.assertTrue(drawn(*p), ("spline", p))
            self.assertFalse(drawn(75.0, -40.0), "under the spline's arch")


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
