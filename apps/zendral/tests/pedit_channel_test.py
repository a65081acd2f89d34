#!/usr/bin/python3
"""PEDIT Join typed at the command line of the real program, driven through
its control channel: a polyline and a chain of lines and an arc that touch
its end become one polyline, read back from the drawing with its vertices
and bulges; given a width, typed too, it is seen wide in a screenshot along
the whole chain, the arc's curve included. In the vertex editor the marker
of the current vertex is on the screen.

Usage: pedit_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import time
import unittest

import control_channel_test as channel
from workflow_test import same_view, screenshot, shot_of_extents

# The polyline (0,0)-(10,0), then the pieces that continue it: a line given
# backwards, the upper half of the circle about (15,5) (its start at (20,5)),
# and a line down again. One line lies apart and stays as it is.
JOINED = [((0.0, 0.0), 0.0), ((10.0, 0.0), 0.0), ((10.0, 5.0), -1.0), ((20.0, 5.0), 0.0),
          ((20.0, 0.0), 0.0)]


def xy(p):
    return (p["x"], p["y"]) if isinstance(p, dict) else (p[0], p[1])


class PeditJoin(channel.EmptyDrawingCase):
    def type_lines(self, lines):
        """Types each line at the command line; gives the state after each."""
        states = []
        for text in lines:
            reply = self.call("cmdline.input", {"text": text})
            self.assertTrue(reply["ok"], (text, reply))
            states.append(reply["result"])
        return states

    def test_0_the_drawing_is_empty(self):
        self.assert_drawing_empty()

    def test_1_join_typed(self):
        self.run_command("pline", {"vertices": [[0, 0], [10, 0]]})
        self.run_command("line", {"points": [[10, 5], [10, 0]]})
        self.run_command("arc", {"center": [15, 5], "radius": 5, "start": 0, "end": 180})
        self.run_command("line", {"points": [[20, 5], [20, 0]]})
        self.run_command("line", {"points": [[40, 40], [50, 40]]})
        before = self.entities()
        self.assertEqual(sorted(e["type"] for e in before),
                         ["Arc", "Line", "Line", "Line", "Polyline"])
        target = next(e["handle"] for e in before if e["type"] == "Polyline")

        states = self.type_lines(["pedit"])
        self.assertEqual(states[0]["prompt"], "PEDIT Select polyline or [Multiple]:")
        states = self.type_lines(["5,0", "j", "all", "", ""])
        self.assertEqual(states[0]["prompt"],
                         "PEDIT Enter an option or [Close/Join/Width/Edit vertex/Fit/Spline/"
                         "Decurve/Ltype gen/Reverse/Undo]:")
        self.assertEqual(states[1]["prompt"], "PEDIT Select objects:")
        self.assertIn("3 segments added to polyline", states[3]["output"])
        self.assertIsNone(states[4]["running"], states[4])

        after = self.entities()
        self.assertEqual(sorted(e["type"] for e in after), ["Line", "Polyline"])
        poly = next(e for e in after if e["type"] == "Polyline")
        self.assertEqual(poly["handle"], target)
        geometry = poly["geometry"]
        self.assertFalse(geometry["closed"], geometry)
        vertices = geometry["vertices"]
        self.assertEqual(len(vertices), len(JOINED), vertices)
        for got, (point, bulge) in zip(vertices, JOINED):
            gx, gy = xy(got["p"])
            self.assertAlmostEqual(gx, point[0], places=9, msg=vertices)
            self.assertAlmostEqual(gy, point[1], places=9, msg=vertices)
            self.assertAlmostEqual(got.get("bulge", 0.0), bulge, places=9, msg=vertices)

    def test_2_the_chain_is_on_screen(self):
        # A width for the whole polyline, typed too: only one polyline along
        # the whole chain is drawn wide from end to end.
        states = self.type_lines(["pedit", "5,0", "w", "1", ""])
        self.assertEqual(states[2]["prompt"], "PEDIT Specify new width for all segments:")
        self.assertIsNone(states[4]["running"], states[4])
        poly = next(e for e in self.entities() if e["type"] == "Polyline")
        self.assertEqual(poly["geometry"]["const_width"], 1.0, poly)

        width, height, rows, to_picture = shot_of_extents(self)

        def pixel(wx, wy):
            sx, sy = to_picture(wx, wy)
            self.assertTrue(1 <= sx < width - 1 and 1 <= sy < height - 1, (wx, wy))
            return int(round(sx)), int(round(sy))

        bx, by = pixel(15.0, 2.0)
        background = rows[by][bx]
        # A width of 1 must cover more than the pixels either side of a thin line.
        sx0, _ = pixel(0.0, 0.0)
        sx1, _ = pixel(1.0, 0.0)
        self.assertGreater(abs(sx1 - sx0), 8, "the view is too small to tell a wide line")

        def drawn(wx, wy, tolerance=60):
            # Anti-aliasing spreads a thin line over a pixel or two.
            sx, sy = pixel(wx, wy)
            return any(sum(abs(rows[sy + dy][sx + dx][i] - background[i]) for i in range(3))
                       > tolerance for dy in (-1, 0, 1) for dx in (-1, 0, 1))

        # Within half the width of the centre line, on every piece of the chain.
        for p in ((2.5, 0.35), (7.5, -0.35), (10.35, 2.5), (9.65, 2.5), (15.0, 10.35),
                  (15.0, 9.65), (11.2, 8.3), (20.35, 2.5), (19.65, 2.5), (45.0, 40.0)):
            self.assertTrue(drawn(*p), ("on the polyline", p))
        # The line apart stays thin; the arc is drawn as a curve, nothing along
        # its chord or at its centre.
        for p in ((45.0, 40.4), (12.5, 5.0), (15.0, 5.0), (17.5, 5.0), (15.0, 1.5),
                  (2.5, 1.2)):
            self.assertFalse(drawn(*p), ("off the polyline", p))

    def test_3_the_vertex_marker_is_on_screen(self):
        # The same view as the screenshot without the marker.
        width, height, rows, to_picture = shot_of_extents(self)
        view = self.run_command("view.get")
        states = self.type_lines(["pedit", "5,0", "e", "p"])
        self.assertEqual(states[2]["prompt"],
                         "PEDIT Enter a vertex editing option or [Next/Previous/Break/Insert/"
                         "Move/Regen/Straighten/Tangent/Width/eXit] <N>:")
        # The marker is drawn while the pointer is over the canvas: there, far
        # from the polyline's last vertex (20, 0), now the current one.
        mx, my = to_picture(45.0, 20.0)
        self.ok("ui.move", {"x": mx, "y": my})
        docs = self.call("ui.inspect")["result"]["session"]["documents"]
        active = next(d for d in docs if d["active"])
        end = time.monotonic() + channel.WAIT_S
        while True:
            _, _, marked, shows = screenshot(self)
            if (shows is not None and shows["settled"]
                    and (shows["document"], shows["revision"]) == (active["index"],
                                                                    active["revision"])
                    and same_view(shows["view"], view)):
                break
            self.assertLess(time.monotonic(), end, "no settled frame with the marker")
        vx, vy = (int(round(c)) for c in to_picture(20.0, 0.0))
        background = rows[vy + 30][vx + 30]

        def differs(a, b, tolerance=60):
            return sum(abs(a[i] - b[i]) for i in range(3)) > tolerance

        # The two lower arms of the cross, eight pixels long, lie below the
        # polyline's end, where nothing was drawn before.
        for dx in (-5, 5):
            x, y = vx + dx, vy + 5
            self.assertFalse(differs(rows[y][x], background), ("before", dx))
            self.assertTrue(any(differs(marked[y + j][x + i], background)
                                for j in (-1, 0, 1) for i in (-1, 0, 1)), ("marker", dx))
        states = self.type_lines(["x", ""])
        self.assertIsNone(states[-1]["running"], states[-1])

if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
