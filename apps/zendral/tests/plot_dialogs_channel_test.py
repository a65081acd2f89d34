#!/usr/bin/python3
"""The Plot window and the Page Setup Manager in the real program, opened by
their typed commands and driven with real clicks: the Page Setup Manager
turns a layout to the other orientation and gives it another paper, read
back from the layout's page setup; the Plot window, opened on model space,
has its orientation changed and plots through the save dialog to a PDF file,
then with the PNG device chosen to a PNG image whose shape follows the
orientation. Each window is photographed while open into the folder given
after the program.

Usage: plot_dialogs_channel_test.py <zendral executable> <screenshot folder>
Run under xvfb-run; without a display the tests are skipped."""

import os
import struct
import sys
import tempfile
import unittest

import control_channel_test as channel

SHOTS = None


class PlotDialogs(channel.EmptyDrawingCase):
    def shot(self, name):
        self.keep_picture(SHOTS, name)

    def choose(self, combo, entry):
        self.click(self.settled(combo, "combo"))
        self.click(self.settled(entry, "item"))

    def page(self, layout):
        return self.run_command("pagesetup", {"layout": layout})["page"]

    def save_as(self, path):
        """Types the path into the save dialog the plot opened, and confirms."""
        self.settled("File name", "field")
        self.type_file_name(path)
        self.ok("ui.key", {"key": "enter"})

    def plot_with_ok(self, path, kind, typed=None):
        """Plots through the save dialog, which shows the device's file type;
        `typed` (else the path) is typed as the file name."""
        self.click(self.settled("OK", "button"))
        self.settled(kind, "combo")
        self.save_as(typed or path)
        self.assertTrue(self.wait_until(lambda: os.path.exists(path)), path)
        self.dialog_is(None)
        # The plot is answered in the frame after its file is written: under
        # load that frame comes later than the file.
        line = "Plotted Model to " + path

        def history_says_so():
            history = self.ok("cmdline.state")["history"]
            return any(line in str(entry) for entry in history)

        self.assertTrue(self.wait_until(history_says_so),
                        "waited for the history line %r; last lines: %s"
                        % (line, self.ok("cmdline.state")["history"][-5:]))
        with open(path, "rb") as f:
            return f.read()

    def test_0_page_setup_manager_edits_the_layout(self):
        self.assert_drawing_empty()
        self.run_command("line", {"points": [[0, 0], [100, 50]]})
        self.ok("cmdline.input", {"text": "PAGESETUP"})
        self.dialog_is("pagesetup")
        layout = self.settled("Layout1", "selectable")["label"]
        before = self.page(layout)
        self.click(self.settled("Portrait" if before["landscape"] else "Landscape", "radio"))
        self.assertTrue(self.wait_until(
            lambda: self.page(layout)["landscape"] != before["landscape"]))
        # The list opens on the paper the layout has; another one in view is
        # picked.
        self.click(self.settled("Paper size", "combo"))
        self.settled(before["paper"], "item")
        others = [e for e in self.ok("ui.elements", {"role": "item"})
                  if e["visible"] and e["label"] != before["paper"] and "(" in e["label"]]
        self.assertTrue(others)
        paper = others[0]["label"]
        self.click(others[0])
        self.assertTrue(self.wait_until(lambda: self.page(layout)["paper"] == paper),
                        self.page(layout))
        after = self.page(layout)
        side = "%.1f \u00d7 %.1f mm" % ((after["heightMm"], after["widthMm"]) if after["landscape"]
                                        else (after["widthMm"], after["heightMm"]))
        self.settled(side, "text")
        self.shot("page_setup_manager")
        # Each edit was one undo step.
        self.run_command("u")
        self.assertEqual(self.page(layout)["paper"], before["paper"])
        # Closed before the next test types, so that this Escape cannot reach
        # the window the next one opens.
        self.ok("ui.key", {"key": "escape"})
        self.dialog_is(None)

    def test_1_plot_goes_to_pdf_and_png(self):
        self.run_command("line", {"points": [[0, 0], [100, 50]]})
        with tempfile.TemporaryDirectory() as tmp:
            self.ok("cmdline.input", {"text": "PLOT"})
            self.dialog_is("plot")
            self.settled("X offset (mm)", "text")
            self.click(self.settled("Portrait", "radio"))
            self.assertTrue(self.wait_until(lambda: self.settled("Portrait", "radio")["selected"]))
            self.shot("plot_pdf")
            # A drawing's name gets the plot's extension: a PDF never lands
            # under a .dxf name.
            pdf = self.plot_with_ok(os.path.join(tmp, "plan.dxf.pdf"), "PDF",
                                    typed=os.path.join(tmp, "plan.dxf"))
            self.assertFalse(os.path.exists(os.path.join(tmp, "plan.dxf")))
            self.assertTrue(pdf.startswith(b"%PDF"), pdf[:16])

            # A new opening starts afresh: landscape again, no device.
            self.ok("cmdline.input", {"text": "PLOT"})
            self.dialog_is("plot")
            self.assertTrue(self.settled("Landscape", "radio")["selected"])
            self.choose("Printer/plotter", "Vantor CAD PNG")
            self.click(self.settled("Portrait", "radio"))
            self.assertTrue(self.wait_until(lambda: self.settled("Portrait", "radio")["selected"]))
            self.shot("plot_png")
            png = self.plot_with_ok(os.path.join(tmp, "plan.png"), "PNG")
            self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
            width, height = struct.unpack(">II", png[16:24])
            self.assertLess(width, height, (width, height))

    def test_2_plotting_from_the_preview_leaves_the_graphics_sound(self):
        self.run_command("line", {"points": [[0, 0], [100, 50]]})
        log = os.path.join(self.app.config, "logs", "zendral.log")
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "from_preview.pdf")
            self.ok("cmdline.input", {"text": "PLOT"})
            self.dialog_is("plot")
            self.click(self.settled("Preview", "button"))
            self.settled("plot-preview", "image")
            self.click(self.settled("Print...", "button"))
            self.save_as(path)
            self.assertTrue(self.wait_until(lambda: os.path.exists(path)),
                            "waited for the plot file %s" % path)
            self.dialog_is(None)
            # The canvas reports the driver's errors as it draws: a few
            # frames drawn after the plot, with the pointer moving over it.
            start = self.ok("ui.inspect")["frame"]
            canvas = self.ok("ui.inspect")["canvasRect"]
            for i in range(4):
                self.ok("ui.move", {"x": canvas[0] + canvas[2] * (0.3 + 0.1 * i),
                                    "y": canvas[1] + canvas[3] * 0.5})
            self.assertTrue(self.wait_until(lambda: self.ok("ui.inspect")["frame"] >= start + 3),
                            "waited for three frames after the plot")
            with open(log, encoding="utf-8", errors="replace") as f:
                text = f.read()
            self.assertNotIn("GL error", text)
            self.assertEqual(self.visible("Dismiss", "button"), [])

    def input_taken(self):
        """Waits for a frame drawn once the program took all the input sent
        so far."""
        start = self.ok("ui.inspect")["frame"]
        with tempfile.TemporaryDirectory() as tmp:
            def settled_frame():
                shows = self.ok("ui.screenshot", {"path": os.path.join(tmp, "f.png")})["shows"]
                return shows is not None and shows["settled"] and shows["frame"] > start

            self.assertTrue(self.wait_until(settled_frame), "waited for the input to be taken")

    def test_3_the_plot_window_keeps_the_keyboard_and_its_place(self):
        self.ok("cmdline.input", {"text": "PLOT"})
        self.dialog_is("plot")
        # Typing while the window is up reaches no command.
        self.ok("ui.text", {"text": "zoom"})
        self.input_taken()
        self.assertEqual(self.state()["buffer"], "")
        # Moved by a drag on its background (a text), it opens there again.
        x, y = self.middle(self.settled("X offset (mm)", "text"))
        ok_before = self.settled("OK", "button")["rect"]
        self.ok("ui.drag", {"x": x, "y": y, "to": [x - 90, y - 40]})
        self.assertTrue(self.wait_until(
            lambda: self.settled("OK", "button")["rect"][0] < ok_before[0] - 60),
            "waited for the window to move")
        moved = self.settled("OK", "button")["rect"]
        self.click(self.settled("Cancel", "button"))
        self.dialog_is(None)
        self.ok("cmdline.input", {"text": "PLOT"})
        self.dialog_is("plot")
        again = self.settled("OK", "button")["rect"]
        self.assertAlmostEqual(again[0], moved[0], delta=2)
        self.assertAlmostEqual(again[1], moved[1], delta=2)
        self.click(self.settled("Cancel", "button"))
        self.dialog_is(None)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    SHOTS = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
