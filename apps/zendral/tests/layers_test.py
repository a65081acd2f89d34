#!/usr/bin/python3
"""Layers and properties in the real program, through its control channel:
make a layer current, draw a line on it, freeze the layer and see the line
vanish from the screen, thaw it and see it back, then match the line's
properties onto a circle; last, the docked Layers drop-down lists the layers
by name and closes when one is picked.

Usage: layers_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
from workflow_test import frame_shot, picture_map

LINE = ((0.0, 0.0), (40.0, 20.0))
CIRCLE_CENTRE, CIRCLE_RADIUS = (60.0, 10.0), 5.0
LAYER = "Walls"


class Layers(channel.EmptyDrawingCase):
    # --- helpers ---

    def added(self, lines):
        """Types one command run; the entities it added."""
        before = {e["handle"] for e in self.entities()}
        self.type_lines(lines)
        self.assertTrue(self.wait_until(lambda: self.ok("cmdline.state")["running"] is None))
        return [e for e in self.entities() if e["handle"] not in before]

    def entity(self, handle):
        return next(e for e in self.entities() if e["handle"] == handle)

    def drawn_at(self, points):
        """For each drawing point, whether the screen shows something other
        than the background next to it, in a fixed view of the drawing, read
        from the first frame that shows the drawing as it stands."""
        self.run_command("zoom", {"mode": "center", "center": [35.0, 10.0], "height": 60.0})
        view = self.run_command("view.get")
        width, height, rows, shows = frame_shot(self, view)
        to_screen = picture_map(shows)

        def pixel(wx, wy):
            return tuple(int(round(v)) for v in to_screen(wx, wy))

        # Empty paper, away from everything drawn.
        bx, by = pixel(35.0, 30.0)
        background = rows[by][bx]

        def near(wx, wy):
            sx, sy = pixel(wx, wy)
            self.assertTrue(1 <= sx < width - 1 and 1 <= sy < height - 1, (wx, wy))
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    p = rows[sy + dy][sx + dx]
                    if sum(abs(p[i] - background[i]) for i in range(3)) > 60:
                        return True
            return False

        return [near(*p) for p in points]

    def line_and_circle_drawn(self):
        (ax, ay), (bx, by) = LINE
        line = [(ax + (bx - ax) * t, ay + (by - ay) * t) for t in (0.3, 0.5, 0.7)]
        cx, cy = CIRCLE_CENTRE
        circle = [(cx + CIRCLE_RADIUS, cy), (cx, cy + CIRCLE_RADIUS)]
        seen = self.drawn_at(line + circle)
        return all(seen[:3]), not any(seen[:3]), all(seen[3:])

    # --- the tests, in order on one drawing ---

    def test_0_the_drawing_is_empty(self):
        self.assert_drawing_empty()

    def test_1_a_line_on_a_new_current_layer(self):
        circle = self.added(["circle", "%g,%g" % CIRCLE_CENTRE, "%g" % CIRCLE_RADIUS])
        self.assertEqual([e["layer"] for e in circle], ["0"])

        self.run_command("layer.new", {"name": LAYER, "color": 1, "current": True})
        self.assertEqual(self.run_command("getvar", {"name": "CLAYER"})["value"], LAYER)
        line = self.added(["line", "%g,%g" % LINE[0], "%g,%g" % LINE[1], ""])
        self.assertEqual([e["layer"] for e in line], [LAYER])

    def test_2_freezing_the_layer_hides_the_line(self):
        # The current layer cannot be frozen: go back to layer 0 first.
        self.run_command("layer.current", {"name": "0"})
        line_shown, _, circle_shown = self.line_and_circle_drawn()
        self.assertTrue(line_shown and circle_shown)

        self.run_command("layer.set", {"name": LAYER, "frozen": True})
        _, line_gone, circle_shown = self.line_and_circle_drawn()
        self.assertTrue(line_gone and circle_shown)

        self.run_command("layer.set", {"name": LAYER, "frozen": False})
        line_shown, _, circle_shown = self.line_and_circle_drawn()
        self.assertTrue(line_shown and circle_shown)

    def test_3_match_properties_onto_the_circle(self):
        by_type = {e["type"]: e for e in self.entities()}
        line, circle = by_type["Line"], by_type["Circle"]
        result = self.run_command("matchprop",
                                  {"source": line["handle"], "targets": [circle["handle"]]})
        self.assertEqual(result["changed"], 1)
        self.assertEqual(self.entity(circle["handle"])["layer"], LAYER)

    def test_4_the_layers_drop_down_lists_by_name_and_closes_on_a_pick(self):
        # Made out of order, one of them in lower case: the drop-down lists
        # them as the Layer Properties Manager does, by name.
        for name in ("Zone", "doors", "Mid"):
            self.run_command("layer.new", {"name": name})
        self.click(self.settled("Current Layer", "combo"))

        def rows():
            found = [e for e in self.ok("ui.elements", {"role": "selectable"}) if e["visible"]]
            return sorted(found, key=lambda e: e["rect"][1])

        listed = channel.still_between_frames(lambda: self.ok("ui.inspect")["frame"],
                                              lambda: [e["label"] for e in rows()])
        self.assertEqual(self.wait_until(listed),
                         ["0", "Defpoints", "doors", "Mid", LAYER, "Zone"])

        # A name picked makes the layer current and closes the list.
        (mid,) = [e for e in rows() if e["label"] == "Mid"]
        self.click(mid)
        self.assertTrue(self.wait_until(
            lambda: self.run_command("getvar", {"name": "CLAYER"})["value"] == "Mid"))
        self.assertTrue(self.wait_until(lambda: rows() == []), rows())


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
