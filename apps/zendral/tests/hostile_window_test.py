#!/usr/bin/python3
"""Hostile input in the real program, driven through its control channel: a
command line of thirty million characters, whose history line the window
shows cut with a note of its length, drawings placed as far from the
origin as the model holds, each opened, zoomed to its extents and shown with
the grid on, and drawings whose one block array places a million copies,
each opened, zoomed, shown, rendered and plotted. The window must stay up
and keep answering.

Usage: hostile_window_test.py <zendral executable> <folder of the far drawings>
                              <folder of the array drawings>
Run under xvfb-run; without a display the tests are skipped."""

import os
import sys
import tempfile
import unittest

import control_channel_test as channel
from workflow_test import frame_shot

FAR_DIR = None
ARRAYS_DIR = None
LONG = 30_000_000
# What a history line keeps at most: 32,768 characters and the note.
KEPT = 32_768
MAX_LINE = KEPT + 40


class HostileWindow(channel.AppCase):
    def note_shown(self):
        """The cut note among the texts of a settled frame, once it stands
        still between two frames."""
        def visible_note():
            found = [e for e in self.call("ui.elements", {"role": "text"})["result"]
                     if e["visible"] and e["label"].endswith(" characters)")
                     and "(cut: " in e["label"]]
            return found or None

        still = channel.still_between_frames(lambda: self.ok("ui.inspect")["frame"],
                                             visible_note)
        return self.wait_until(still)

    def test_a_history_line_of_thirty_million_characters_is_cut_with_a_note(self):
        # A connection's first line is held short until it has shown the
        # token.
        self.assertEqual(self.call("ping"), {"id": 1, "ok": True, "result": "pong"})
        reply = self.call("cmdline.input", {"text": "x" * LONG})
        self.assertIn("result", reply, str(reply)[:300])
        self.assertEqual(self.call("ping"), {"id": 1, "ok": True, "result": "pong"})
        # The echoed input line and the message that names it are both cut:
        # their first characters stay, with a note of their whole length.
        history = self.ok("cmdline.state")["history"]
        cut = [line for line in history if "\u2026 (cut: 30,000,0" in line]
        self.assertTrue(cut, [line[:80] for line in history])
        for line in history:
            self.assertLessEqual(len(line), MAX_LINE, line[:80])
        for line in cut:
            kept, note = line.rsplit("\u2026 (cut: ", 1)
            self.assertEqual(len(kept), KEPT, line[:80])
            self.assertRegex(note, r"^30,000,0\d\d characters\)$")

        # The inline lines above the bar show the note, and so does the
        # history window.
        frame_shot(self)
        shown = self.note_shown()
        self.assertTrue(shown, "no visible note of the cut")
        self.assertTrue(shown[0]["label"].startswith("\u2026 (cut: 30,000,0"), shown)
        self.ok("ui.menu.invoke", {"command": "ui.toggle.history"})
        frame_shot(self)
        self.assertTrue(self.note_shown(), "the history window shows no note")
        self.ok("ui.menu.invoke", {"command": "ui.toggle.history"})
        self.assertEqual(self.call("ping"), {"id": 1, "ok": True, "result": "pong"})

    def opens_zoomed_and_settled(self, path, most_prims, grid=False):
        """Opens `path`, zooms to its extents and waits for the settled frame,
        whose canvas holds fewer than `most_prims` primitives."""
        self.run_command("open", {"path": path})
        if grid:
            self.run_command("grid", {"on": True})
        self.run_command("zoom", {"mode": "extents"})
        view = self.run_command("view.get")
        _, _, _, shows = frame_shot(self, view)
        self.assertTrue(shows["settled"], shows)
        prims = self.ok("ui.inspect")["perf"]["prims"]
        self.assertIsNotNone(prims)
        self.assertLess(prims, most_prims, prims)

    def test_drawings_far_from_the_origin_open_and_show_with_the_grid(self):
        for name in ("far_circle_1e16.dxf", "far_insert_1e20.dxf", "far_circle_1e17.svg"):
            with self.subTest(name):
                self.opens_zoomed_and_settled(os.path.join(FAR_DIR, name), 100, grid=True)
                # The circle command and a zoom far out, as a user types them.
                self.ok("cmdline.input", {"text": 'circle {"center": [0, 1e16], "radius": 1}'})
                self.ok("cmdline.input", {"text": "zoom extents"})
                frame_shot(self)
                self.assertEqual(self.call("ping"), {"id": 1, "ok": True, "result": "pong"})


    def test_arrays_of_a_million_copies_open_show_render_and_plot(self):
        # What the canvas holds of block contents is bounded by the
        # renderer's budget (three million primitives and vertices); the
        # primitives alone stay well under it.
        for name in ("minsert_spline_1000x1000.dxf", "minsert_spline_400x400.dxf",
                     "minsert_leader300_1000x1000.dxf", "minsert_leader50_1000x1000.dxf"):
            with self.subTest(name):
                self.opens_zoomed_and_settled(os.path.join(ARRAYS_DIR, name), 1_000_000)
                rendered = self.ok("ui.render", {"width": 400, "height": 300})
                self.assertTrue(rendered["pngBase64"])
                with tempfile.TemporaryDirectory() as folder:
                    pdf = os.path.join(folder, "array.pdf")
                    plotted = self.run_command("plot", {"path": pdf, "layout": "Model",
                                                        "fit": True})
                    self.assertEqual(plotted["pages"], 1, plotted)
                    self.assertGreater(os.path.getsize(pdf), 0)
                self.assertEqual(self.call("ping"), {"id": 1, "ok": True, "result": "pong"})


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    FAR_DIR = sys.argv[2]
    ARRAYS_DIR = sys.argv[3]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
