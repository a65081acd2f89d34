#!/usr/bin/python3
"""What a new user meets first in the real program: a window that fits the
screen, dialogs that close with Escape, Ctrl+W and Ctrl+Q that go through
the close prompt, a command line that shows long prompts whole, a layout
whose whole sheet shows the first time it is shown. Driven through the control channel, with real key presses.

Usage: window_keys_test.py <zendral executable> <fixture DXF file> [test names]
Run under cmake/with_display.sh, which makes a screen of ZENDRAL_TEST_SCREEN
pixels (WIDTHxHEIGHT); without a display the tests are skipped."""

import os
import sys
import unittest

import control_channel_test as channel


def screen_size():
    text = os.environ.get("ZENDRAL_TEST_SCREEN", "1280x1024")
    width, height = text.split("x")
    return int(width), int(height)


class WindowAndKeys(channel.AppCase):
    def setUp(self):
        super().setUp()
        # The fixture opens in the background; counting drawings before it
        # arrived would go wrong.
        name = os.path.basename(channel.FIXTURE)
        self.wait_until(lambda s: any((d["path"] or "").endswith(name)
                                      for d in s["session"]["documents"]),
                        "the fixture was not opened")

    def inspect(self):
        reply = self.call("ui.inspect")
        self.assertTrue(reply["ok"], reply)
        return reply["result"]

    def wait_until(self, check, what):
        """The first inspection for which check holds; fails after a while."""
        state = channel.wait_for(self.inspect, check)
        if not check(state):
            self.fail("%s; ui.inspect: window %s, dialog %s, closePrompt %s, documents %s" % (
                what, state["window"], state["ui"]["dialog"], state["closePrompt"],
                [(d["title"], d["dirty"]) for d in state["session"]["documents"]]))
        return state

    def key(self, name, **mods):
        params = {"key": name}
        params.update(mods)
        reply = self.call("ui.key", params)
        self.assertTrue(reply["ok"], reply)

    def documents(self):
        return self.inspect()["session"]["documents"]

    def new_drawing(self, modified):
        """A new current drawing, with a line in it when asked; gives its title."""
        count = len(self.documents())
        self.run_command("new")
        if modified:
            self.run_command("line", {"points": [[0, 0], [10, 5]]})
        docs = self.documents()
        self.assertEqual(len(docs), count + 1)
        current = next(d for d in docs if d["active"])
        self.assertEqual(current["dirty"], modified)
        return current["title"]

    def test_the_command_line_spans_the_canvas_and_shows_a_long_prompt_whole(self):
        self.assertTrue(self.call("cmdline.input", {"text": "chamfer"})["ok"])
        try:
            def listed():
                found = self.call("ui.elements", {})["result"]
                bar = [e for e in found if e["label"] == "Command line" and e["visible"]]
                line = [e for e in found if e["role"] == "text" and e["visible"]
                        and e["label"].startswith("CHAMFER ")]
                return (bar, line) if len(bar) == 1 and len(line) == 1 else None

            shown = channel.wait_until(listed)
            self.assertIsNotNone(shown, "no command line with the CHAMFER prompt")
            (bar,), (line,) = shown
            canvas = self.inspect()["canvasRect"]
            # Between the docked palettes: the canvas's width less a margin.
            self.assertEqual(bar["rect"][2], min(760.0, canvas[2] - 8.0), (bar, canvas))
            self.assertFalse(line["clipped"], (line, bar))
        finally:
            self.assertTrue(self.call("cmdline.key", {"key": "escape"})["ok"])

    def test_the_first_look_at_a_layout_shows_its_whole_sheet(self):
        # A new drawing's layout, shown by its tab for the first time on the
        # canvas between the docked palettes, which is taller than wide.
        self.new_drawing(modified=False)
        page = next(l["page"] for l in self.run_command("layout", {"action": "list"})
                    if l["name"] == "Layout1")
        tab = [t for t in self.call("ui.elements", {"label": "Layout1", "role": "tab"})["result"]
               if t["visible"]]
        self.assertEqual(len(tab), 1, tab)
        x, y, w, h = tab[0]["rect"]
        self.assertTrue(self.call("ui.click", {"x": x + w / 2, "y": y + h / 2})["ok"])
        self.assertTrue(channel.wait_until(
            lambda: any(l["current"] and l["name"] == "Layout1"
                        for l in self.run_command("layout", {"action": "list"}))),
            "the tab did not show Layout1")
        reply = self.call("ui.screenshot")
        self.assertTrue(reply["ok"], reply)
        shows = reply["result"]["shows"]
        cx, cy, cw, ch = shows["canvasRect"]
        self.assertLess(cw, ch, "the canvas is not narrower than it is tall")

        # The sheet in drawing units (inches: the drawing is imperial), from
        # (0, 0), and where the frame drew it.
        inch = 25.4
        sw, sh = page["widthMm"] / inch, page["heightMm"] / inch
        if page["landscape"]:
            sw, sh = sh, sw
        (vx, vy), vh = shows["view"]["center"], shows["view"]["height"]
        scale = ch / vh
        left = cx + cw / 2 + (0 - vx) * scale
        right = cx + cw / 2 + (sw - vx) * scale
        top = cy + ch / 2 - (sh - vy) * scale
        bottom = cy + ch / 2 - (0 - vy) * scale
        self.assertTrue(cx <= left < right <= cx + cw and cy <= top < bottom <= cy + ch,
                        "the sheet %s is cut off by the canvas %s" %
                        ([left, top, right, bottom], shows["canvasRect"]))
        # Filling the canvas across, with some room to spare.
        self.assertGreater(right - left, 0.8 * cw)

    def test_the_window_fits_the_screen(self):
        width, height = screen_size()
        w, h = self.inspect()["window"]
        self.assertGreater(w, 0)
        self.assertGreater(h, 0)
        self.assertLessEqual(w, width, "the window is wider than the screen")
        self.assertLessEqual(h, height, "the window is taller than the screen")
        # A size asked for later is cut down to the screen as well.
        self.assertTrue(self.call("ui.resize", {"width": width + 500, "height": height + 300})["ok"])
        self.wait_until(lambda s: s["window"] == [float(width), float(height)],
                        "a larger size asked for was not cut down to the %dx%d screen"
                        % (width, height))

    def test_escape_and_cancel_close_a_dialog(self):
        openers = [
            ("LAYER", lambda: self.call("cmdline.input", {"text": "LAYER"})),
            ("UNITS", lambda: self.call("cmdline.input", {"text": "UNITS"})),
            ("F1", lambda: self.key("F1")),
        ]
        for name, opener in openers:
            with self.subTest(name):
                opener()
                self.wait_until(lambda s: s["ui"]["dialog"] is not None, name + " opened nothing")
                self.key("escape")
                self.wait_until(lambda s: s["ui"]["dialog"] is None,
                                "Escape did not close the dialog of " + name)
        # Its Cancel button closes it too.
        self.call("cmdline.input", {"text": "UNITS"})
        self.wait_until(lambda s: s["ui"]["dialog"] == "units", "UNITS opened nothing")
        button = channel.wait_until(
            lambda: self.call("ui.elements", {"label": "Cancel", "role": "button"})["result"])
        self.assertTrue(button, "the dialog shows no Cancel button")
        x, y, w, h = button[0]["rect"]
        self.assertTrue(self.call("ui.click", {"x": x + w / 2, "y": y + h / 2})["ok"])
        self.wait_until(lambda s: s["ui"]["dialog"] is None, "Cancel did not close the dialog")

    def test_ctrl_w_closes_the_current_drawing_and_asks_when_it_has_changes(self):
        title = self.new_drawing(modified=False)
        count = len(self.documents())
        self.key("w", ctrl=True)
        self.wait_until(lambda s: len(s["session"]["documents"]) == count - 1,
                        "Ctrl+W did not close " + title)

        title = self.new_drawing(modified=True)
        count = len(self.documents())
        self.key("w", ctrl=True)
        self.wait_until(lambda s: s["closePrompt"] == title,
                        "Ctrl+W on a changed drawing did not ask")
        # Escape answers Cancel: the drawing stays open.
        self.key("escape")
        state = self.wait_until(lambda s: s["closePrompt"] is None, "Escape left the prompt")
        self.assertEqual(len(state["session"]["documents"]), count)
        # The engine's own close never asks; it takes the drawing away again.
        self.run_command("close")

    def test_quit_asks_about_unsaved_drawings(self):
        self.new_drawing(modified=True)
        changed = [d["title"] for d in self.documents() if d["dirty"]]
        for how, quit in [("Ctrl+Q", lambda: self.key("q", ctrl=True)),
                          ("the menu command", lambda: self.call("ui.menu.invoke",
                                                                 {"command": "ui.quit"}))]:
            with self.subTest(how):
                quit()
                self.wait_until(lambda s: s["closePrompt"] in changed,
                                how + " did not ask about " + " or ".join(changed))
                self.assertIsNone(self.app.proc.poll(), how + " quit without asking")
                self.key("escape")
                self.wait_until(lambda s: s["closePrompt"] is None, "Escape left the prompt")
                self.assertIsNone(self.app.proc.poll(), "Cancel quit all the same")
        # Drawings without changes closed at once, before the question; the
        # other tests want the fixture open.
        self.assertEqual([d["title"] for d in self.documents()], changed)
        self.call("app.open", {"path": channel.FIXTURE})
        # app.quit of the control channel still quits without asking: the
        # class ends with it and expects status 0.


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    channel.FIXTURE = sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
