#!/usr/bin/python3
"""Polar and path arrays in the real program. ARRAYPOLAR by JSON turns a
circle into an associative array of six around a centre: the drawing holds
one array reference whose saved parameters are those asked for, and the
screen shows all six circles. Then ARRAYPATH is typed with real clicks: an
upright stub is picked, a spline is picked as the path and five items are
asked for; the drawing holds the four copies, the last at the spline's end,
turned with the path, and the screen shows each of them. Last, ARRAYPOLAR is
typed on another circle and the grip of its last item is clicked and moved:
the array made has three items over 120 degrees, in the file and on the
screen.

Usage: arraypolar_path_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import json
import math
import os
import sys
import tempfile
import unittest

import control_channel_test as channel
from workflow_test import PointerCase, xy

CENTER = (0.0, 15.0)
RADIUS = 10.0
FIT = [(-20.0, -10.0), (-8.0, -4.0), (4.0, -12.0), (16.0, -6.0)]
STUB = (FIT[0], (FIT[0][0], FIT[0][1] + 2.0))


def as_number(handle):
    """A handle as the entity list writes it (a number) or as command
    results do (hexadecimal text)."""
    return int(handle, 16) if isinstance(handle, str) else handle


def array_payloads(path):
    """The JSON texts of the array parameters in a saved ASCII DXF file: in
    our extended data, a 1000 group "ARRAY", a 1002 "{", the text in 1000
    groups, and a 1002 "}"."""
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = [line.strip() for line in f.read().splitlines()]
    pairs = list(zip(lines[0::2], lines[1::2]))
    found = []
    for i in range(len(pairs) - 1):
        if pairs[i] == ("1000", "ARRAY") and pairs[i + 1] == ("1002", "{"):
            text = []
            for code, value in pairs[i + 2:]:
                if code != "1000":
                    break
                text.append(value)
            found.append("".join(text))
    return found


class ArrayPolarPathChannel(PointerCase):
    view_center = (0.0, 3.0)
    view_height = 60.0

    def test_polar_by_json_then_path_along_a_spline(self):
        self.hide_palettes()
        self.assert_drawing_empty()
        osmode = self.run_command("getvar", {"name": "OSMODE"})["value"]
        self.run_command("setvar", {"name": "OSMODE", "value": 0})
        try:
            self.polar_by_json()
            self.path_typed()
            self.polar_grip_typed()
        finally:
            self.ok("cmdline.key", {"key": "escape"})
            self.run_command("setvar", {"name": "OSMODE", "value": osmode})

    def polar_by_json(self):
        first = (CENTER[0] + RADIUS, CENTER[1])
        self.run_command("circle", {"center": list(first), "radius": 1.0})
        circle = self.entities()[0]["handle"]
        made = self.run_command("arraypolar", {"handles": [circle], "center": list(CENTER),
                                               "count": 6})
        self.assertEqual(made["associative"], True, made)
        self.assertEqual(made["created"], 5, made)
        entities = self.entities()
        self.assertEqual(len(entities), 1, entities)
        self.assertEqual(as_number(entities[0]["handle"]), as_number(made["handle"]), entities)
        self.assertEqual(entities[0]["type"], "Block Reference", entities)
        self.assertEqual(xy(entities[0]["geometry"]["insert"]), first, entities)

        # The parameters as saved with the array block.
        folder = tempfile.mkdtemp(prefix="zendral_arraypolar_")
        saved = os.path.join(folder, "polar.dxf")
        self.run_command("saveas", {"path": saved})
        payloads = [json.loads(p) for p in array_payloads(saved)]
        self.assertEqual(len(payloads), 1, payloads)
        kind = payloads[0]["kind"]
        self.assertEqual(kind["type"], "polar")
        # Centre relative to the base point, the circle's own centre.
        self.assertEqual((kind["center"]["x"], kind["center"]["y"]), (-RADIUS, 0), kind)
        self.assertEqual((kind["items"], kind["fill"], kind["rotate"]), (6, 360, True), kind)
        self.assertEqual(payloads[0]["levels"], 1)

        screen = self.shot()
        for k in range(6):
            a = k * math.pi / 3
            cx = CENTER[0] + RADIUS * math.cos(a)
            cy = CENTER[1] + RADIUS * math.sin(a)
            self.assertTrue(screen.drawn_near(cx + math.cos(a), cy + math.sin(a)),
                            "item %d is not on the screen" % k)
            self.assertFalse(screen.drawn_near(cx, cy), "item %d is not a circle" % k)
        # Nothing between the items.
        self.assertFalse(screen.drawn_near(CENTER[0] + RADIUS * math.cos(math.pi / 6),
                                           CENTER[1] + RADIUS * math.sin(math.pi / 6)))

    def path_typed(self):
        self.run_command("spline", {"fit": [list(p) for p in FIT]})
        self.run_command("line", {"points": [list(STUB[0]), list(STUB[1])]})
        before = {e["handle"] for e in self.entities()}
        view, canvas = self.show()
        self.type_lines(["arraypath"])
        self.assertTrue(self.prompt_has("ARRAYPATH Select objects"), self.state())
        self.ok("ui.click", self.window_point(view, canvas, STUB[0][0], STUB[0][1] + 1.5))
        self.assertTrue(self.wait_until(lambda: len(self.ok("ui.inspect")["session"]["selection"])
                                        == 1), self.state())
        self.type_lines([""])
        self.assertTrue(self.prompt_has("ARRAYPATH Select path curve"), self.state())
        # A fit point lies on the curve: the click there picks the spline.
        self.ok("ui.click", self.window_point(view, canvas, *FIT[1]))
        self.assertTrue(self.prompt_has("ARRAYPATH Enter number of items along path <6>"),
                        self.state())
        self.type_lines(["5"])
        self.assertTrue(self.idle(), self.state())
        self.assertIn("Type = Path  Associative = No (5 items)", self.state()["history"])

        copies = [e for e in self.entities() if e["handle"] not in before]
        self.assertEqual(len(copies), 4, copies)
        self.assertTrue(all(e["type"] == "Line" for e in copies), copies)
        self.assertEqual(sorted(map(as_number, self.ok("ui.inspect")["session"]["selection"])),
                         sorted(as_number(e["handle"]) for e in copies))
        ends = [(xy(e["geometry"]["a"]), xy(e["geometry"]["b"])) for e in copies]
        # The last item stands at the path's end; every copy keeps the stub's
        # length, turned with the path (not all of them upright).
        self.assertAlmostEqual(ends[-1][0][0], FIT[-1][0], places=6)
        self.assertAlmostEqual(ends[-1][0][1], FIT[-1][1], places=6)
        for a, b in ends:
            self.assertAlmostEqual(math.dist(a, b), 2.0, places=6)
        self.assertTrue(any(abs(b[0] - a[0]) > 0.1 for a, b in ends), ends)

        screen = self.shot()
        for a, b in ends:
            mid = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
            self.assertTrue(screen.drawn_near(*mid), "no copy drawn at %r" % (mid,))

    def polar_grip_typed(self):
        center, radius = (-30.0, 20.0), 5.0
        start = (center[0] + radius, center[1])
        self.run_command("circle", {"center": list(start), "radius": 1.0})
        before = {as_number(e["handle"]) for e in self.entities()}
        # The path copies are still selected: nothing is, for this one.
        self.run_command("ai_deselect")
        view, canvas = self.show()

        def at(degrees, r=radius):
            a = math.radians(degrees)
            return center[0] + r * math.cos(a), center[1] + r * math.sin(a)

        self.type_lines(["arraypolar"])
        self.assertTrue(self.prompt_has("ARRAYPOLAR Select objects"), self.state())
        self.ok("ui.click", self.window_point(view, canvas, start[0] + 1.0, start[1]))
        self.assertTrue(self.wait_until(lambda: len(self.ok("ui.inspect")["session"]["selection"])
                                        == 1), self.state())
        self.type_lines([""])
        self.assertTrue(self.prompt_has("ARRAYPOLAR Specify center point of array"), self.state())
        self.type_lines(["%g,%g" % center])
        self.assertTrue(self.prompt_has("ARRAYPOLAR Select grip to edit array"), self.state())
        # Six items in a full turn: the last one's grip stands at 300°.
        self.ok("ui.click", self.window_point(view, canvas, *at(300)))
        self.assertTrue(self.prompt_has("Specify the point for the number of items"),
                        self.state())
        self.ok("ui.click", self.window_point(view, canvas, *at(120)))
        self.assertTrue(self.wait_until(
            lambda: "number of items" not in self.state()["prompt"]), self.state())
        self.assertTrue(self.prompt_has("ARRAYPOLAR Select grip to edit array"), self.state())
        self.type_lines(["x"])
        self.assertTrue(self.idle(), self.state())

        made = [e for e in self.entities() if as_number(e["handle"]) not in before]
        self.assertEqual(len(made), 1, made)
        self.assertEqual(made[0]["type"], "Block Reference", made)
        folder = tempfile.mkdtemp(prefix="zendral_arraypolar_")
        saved = os.path.join(folder, "grips.dxf")
        self.run_command("saveas", {"path": saved})
        kinds = [json.loads(p)["kind"] for p in array_payloads(saved)]
        self.assertIn((3, 120), [(k["items"], k["fill"]) for k in kinds], kinds)

        screen = self.shot()
        for degrees in (0, 60, 120):
            self.assertTrue(screen.drawn_near(*at(degrees, radius + 1.0)), degrees)
        for degrees in (180, 240, 300):
            self.assertFalse(screen.drawn_near(*at(degrees, radius + 1.0)), degrees)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
