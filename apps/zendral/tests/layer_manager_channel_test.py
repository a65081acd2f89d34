#!/usr/bin/python3
"""The Layer Properties Manager in the real program, used with real pointer
input: opened by typing LAYER, two layers made with its "New Layer" button (the
first named by a name typed with the click, before its name editor has opened)
and each made current with "Set Current" to draw a line on it, then one turned
off by its On cell and the other frozen by its Freeze cell, while the current
layer's Freeze cell is refused; last, a layer renamed from its name menu, the
new name again typed with the click. The layer records are read back through the channel, and the
canvas below the manager's window shows each line vanish while a circle on
layer 0 stays. In the light theme every row's state icons stand out from
the row at 3:1 or more.

Every change to the layers comes from the manager's own controls, clicked or
typed into; the channel only reads state, draws the shapes and sets the view.

Usage: layer_manager_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import collections
import sys
import unittest

import control_channel_test as channel
from workflow_test import frame_shot, picture_map

# Each line on a layer of its own, made in the manager: the first given a
# typed name in the new row's name editor, the second keeping the name the
# manager chose. The circle is on layer 0.
LINES = {"Walls": ((0.0, 0.0), (40.0, 20.0)), "Layer1": ((0.0, -10.0), (40.0, -10.0))}
TYPED = {"Walls": "Walls"}
CIRCLE_CENTRE, CIRCLE_RADIUS = (60.0, 5.0), 5.0
# The drawing's extents with a margin, and an empty point inside them.
DRAWING_LO, DRAWING_HI = (-5.0, -15.0), (70.0, 25.0)
EMPTY_POINT = (20.0, -13.0)
# Screen rows kept clear below the manager's lowest control (its window's
# bottom padding and frame), and above the canvas's bottom edge (the floating
# command line and the messages it shows above itself).
BELOW_MANAGER_PX = 100
ABOVE_CANVAS_BOTTOM_PX = 120


def luminance(rgb):
    """The relative luminance of an sRGB colour."""
    def linear(c):
        c /= 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    """The contrast ratio of two colours, 1 to 21."""
    hi, lo = sorted((luminance(a), luminance(b)), reverse=True)
    return (hi + 0.05) / (lo + 0.05)


class LayerManager(channel.EmptyDrawingCase):
    # --- reading the program ---

    def layers(self):
        """The drawing's layer records by name."""
        return {l["name"]: l for l in self.run_command("layer")["layers"]}

    def layer_changed(self, name, key, value):
        return self.wait_until(lambda: self.layers().get(name, {}).get(key) == value)

    def current_layer(self):
        return self.run_command("getvar", {"name": "CLAYER"})["value"]

    def history(self):
        return self.ok("cmdline.state")["history"]

    # --- the manager's controls ---

    def status_line(self):
        """The manager's status row, its lowest control."""
        texts = self.call("ui.elements", {"role": "text"})["result"]
        found = [e for e in texts if e["visible"] and e["label"].startswith("Layers displayed:")]
        self.assertEqual(len(found), 1, texts)
        return found[0]

    def in_row(self, layer, label):
        """The control of that label in the layer's row of the table: the
        row's cells all share the name cell's middle height."""
        name = self.settled(layer, "item")
        x, y, w, h = name["rect"]
        middle = y + h / 2
        cells = [e for e in self.visible(label, "button")
                 if abs(e["rect"][1] + e["rect"][3] / 2 - middle) < h / 2]
        self.assertEqual(len(cells), 1, (layer, label, cells))
        return cells[0]

    def click_new_layer(self):
        before = set(self.layers())
        self.click(self.settled("New Layer", "button"))
        self.assertTrue(self.wait_until(lambda: len(self.layers()) == len(before) + 1),
                        self.layers())
        (made,) = set(self.layers()) - before
        return made

    def make_current(self, layer):
        """Selects the layer's row by its name cell, then "Set Current"."""
        self.click(self.settled(layer, "item"))
        self.click(self.settled("Set Current", "button"))
        self.assertTrue(self.wait_until(lambda: self.current_layer() == layer),
                        (layer, self.current_layer()))

    # --- the canvas below the manager ---

    def shown(self, points):
        """For each drawing point, whether the canvas shows something other
        than the paper next to it, in a view that puts the drawing below the
        manager's window."""
        status = self.status_line()
        free_top = status["rect"][1] + status["rect"][3] + BELOW_MANAGER_PX
        x0, y0, w, h = self.ok("ui.inspect")["canvasRect"]
        free_bottom = y0 + h - ABOVE_CANVAS_BOTTOM_PX
        self.assertGreater(free_bottom - free_top, 200, "the manager covers the canvas")

        # The drawing's middle in the middle of the free band, its height
        # filling most of it.
        (lx, ly), (hx, hy) = DRAWING_LO, DRAWING_HI
        scale = (free_bottom - free_top) / (hy - ly)
        band_middle = (free_top + free_bottom) / 2
        centre = ((lx + hx) / 2, (ly + hy) / 2 + (band_middle - (y0 + h / 2)) / scale)
        self.run_command("zoom", {"mode": "center", "center": list(centre), "height": h / scale})
        view = self.run_command("view.get")
        width, height, rows, shows = frame_shot(self, view)
        to_screen = picture_map(shows)

        def pixel(wx, wy):
            sx, sy = (int(round(v)) for v in to_screen(wx, wy))
            self.assertTrue(1 <= sx < width - 1 and free_top <= sy < free_bottom, (wx, wy, sy))
            return sx, sy

        bx, by = pixel(*EMPTY_POINT)
        paper = rows[by][bx]

        def near(wx, wy):
            sx, sy = pixel(wx, wy)
            return any(sum(abs(rows[sy + dy][sx + dx][i] - paper[i]) for i in range(3)) > 60
                       for dy in (-1, 0, 1) for dx in (-1, 0, 1))

        return [near(*p) for p in points]

    def on_screen(self):
        """Per layer, True when all its probe points show ink, False when none
        do, None when only some do."""
        probes = {}
        for layer, ((ax, ay), (bx, by)) in LINES.items():
            probes[layer] = [(ax + (bx - ax) * t, ay + (by - ay) * t) for t in (0.3, 0.5, 0.7)]
        cx, cy = CIRCLE_CENTRE
        probes["0"] = [(cx + CIRCLE_RADIUS, cy), (cx, cy + CIRCLE_RADIUS)]
        names = list(probes)
        seen = self.shown([p for n in names for p in probes[n]])
        out, at = {}, 0
        for name in names:
            part = seen[at:at + len(probes[name])]
            at += len(probes[name])
            out[name] = True if all(part) else False if not any(part) else None
        return out

    # --- the tests, in order on one drawing ---

    def test_0_the_manager_opens_from_its_command(self):
        self.assert_drawing_empty()
        self.run_command("circle", {"center": list(CIRCLE_CENTRE), "radius": CIRCLE_RADIUS})
        self.ok("cmdline.input", {"text": "layer"})
        self.settled("New Layer", "button")
        self.settled("Layers displayed: 2 of 2.   Current layer: 0", "text")

    def click_and_type(self, control, text):
        """A click on the control and the text typed after it with Enter, in
        one go, as a drafter types without waiting for the screen: nothing
        waits for the editor that the click opens."""
        self.click(control)
        self.ok("ui.text", {"text": text})
        self.ok("ui.key", {"key": "enter"})

    def assert_command_line_untouched(self):
        state = self.ok("cmdline.state")
        self.assertEqual(state["buffer"], "", state)
        self.assertFalse(any("unknown command" in line.lower() for line in state["history"]), state)

    def test_1_new_layers_each_with_a_line(self):
        for layer, points in LINES.items():
            if layer in TYPED:
                # Every key typed after the click is the new row's name, the
                # first ones too, typed while the editor was still opening.
                before = set(self.layers())
                self.click_and_type(self.settled("New Layer", "button"), TYPED[layer])
                self.assertTrue(self.wait_until(lambda: layer in self.layers()), self.layers())
                self.assertEqual(set(self.layers()) - before, {layer})
                self.assert_command_line_untouched()
            else:
                made = self.click_new_layer()
                self.assertEqual(made, "Layer1")
                fresh = self.layers()[made]
                self.assertEqual((fresh["on"], fresh["frozen"], fresh["current"]),
                                 (True, False, False), fresh)
                # The new row opens with its name in an editor that has the
                # keyboard, its text selected; Enter keeps the name.
                editor = self.settled(made, "field")
                self.assertTrue(self.wait_until(
                    lambda: any(e["focused"] for e in self.visible(made, "field"))), editor)
                self.ok("ui.key", {"key": "enter"})
            self.settled(layer, "item")
            self.assertTrue(self.wait_until(lambda: layer in self.layers()), self.layers())

            self.make_current(layer)
            self.run_command("line", {"points": [list(p) for p in points]})
            self.assertEqual([e["layer"] for e in self.entities() if e["type"] == "Line"][-1],
                             layer)

        # Layer 0 current again, so that both new layers can be frozen.
        self.make_current("0")
        self.assertEqual(self.on_screen(), {"Walls": True, "Layer1": True, "0": True})

    def test_2_the_on_cell_turns_the_newest_layer_off_and_on(self):
        self.click(self.in_row("Layer1", "On/Off"))
        self.assertTrue(self.layer_changed("Layer1", "on", False), self.layers()["Layer1"])
        self.assertEqual(self.layers()["Walls"]["on"], True)
        self.assertEqual(self.on_screen(), {"Walls": True, "Layer1": False, "0": True})

        # The same cell, now showing the dark bulb, turns it back on.
        self.click(self.in_row("Layer1", "On/Off"))
        self.assertTrue(self.layer_changed("Layer1", "on", True), self.layers()["Layer1"])
        self.assertEqual(self.on_screen(), {"Walls": True, "Layer1": True, "0": True})

        self.click(self.in_row("Layer1", "On/Off"))
        self.assertTrue(self.layer_changed("Layer1", "on", False), self.layers()["Layer1"])

    def test_3_the_freeze_cell_freezes_the_other_layer(self):
        self.click(self.in_row("Walls", "Freeze/Thaw in all viewports"))
        self.assertTrue(self.layer_changed("Walls", "frozen", True), self.layers()["Walls"])
        records = self.layers()
        self.assertEqual((records["Walls"]["on"], records["Layer1"]["on"]), (True, False))
        self.assertEqual(records["Layer1"]["frozen"], False)
        self.assertEqual(self.on_screen(), {"Walls": False, "Layer1": False, "0": True})

    def test_4_the_current_layer_does_not_freeze(self):
        refusal = "cannot freeze the current layer"
        before = self.layers()
        self.assertFalse(any(refusal in line for line in self.history()), self.history())
        self.click(self.in_row("0", "Freeze/Thaw in all viewports"))
        self.assertTrue(self.wait_until(
            lambda: any(refusal in line for line in self.history())), self.history())
        # The refusal leaves every layer as it was.
        self.assertEqual(self.layers(), before)
        self.assertEqual(self.on_screen(), {"Walls": False, "Layer1": False, "0": True})

    def test_5_rename_from_the_name_menu_takes_the_keys_typed_with_the_click(self):
        self.click_right(self.settled("Layer1", "item"))
        self.click_and_type(self.settled("Rename Layer", "menuitem"), "Doors")
        self.assertTrue(self.wait_until(lambda: "Doors" in self.layers()), self.layers())
        self.assertNotIn("Layer1", self.layers())
        self.assert_command_line_untouched()

    def test_6_the_state_icons_stand_out_in_the_light_theme(self):
        # Each row's On, Freeze and Lock icons (a lit bulb, a sun or a
        # snowflake, an open padlock) against the row behind them: the
        # strongest ink of the icon measures 3:1 or more against the colour
        # most of its square shows.
        theme = self.run_command("options", {})["theme"]
        self.run_command("options", {"theme": "light"})
        try:
            labels = ("On/Off", "Freeze/Thaw in all viewports", "Lock/Unlock")
            want = 3 * len(self.layers())
            self.assertTrue(self.wait_until(
                lambda: sum(len(self.visible(l, "button")) for l in labels) == want),
                "waited for every row's state icons")
            _, _, rows, _ = frame_shot(self)
            for label in labels:
                for icon in self.visible(label, "button"):
                    x, y, w, h = (int(round(v)) for v in icon["rect"])
                    square = [rows[j][i] for j in range(y, y + h) for i in range(x, x + w)]
                    behind = collections.Counter(square).most_common(1)[0][0]
                    strongest = max(contrast(p, behind) for p in square)
                    self.assertGreaterEqual(strongest, 3.0, (label, icon["rect"], behind))
        finally:
            self.run_command("options", {"theme": theme})

    def click_right(self, element):
        x, y = self.middle(element)
        self.ok("ui.click", {"x": x, "y": y, "button": "right"})


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
