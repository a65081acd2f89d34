#!/usr/bin/python3
"""A drawing whose layout's page setup names a plotter the program does not
have ("Laser 9.pc3"), opened in the real program: the Plot window says so as
it opens on that layout and offers no plot (its OK button is disabled, so no
save dialog comes) until one of the program's own devices is chosen under
Printer/plotter; then the notice goes and the plot is written.

Usage: unknown_plotter_channel_test.py <zendral executable> <fixture folder>
Run under xvfb-run; without a display the tests are skipped."""

import os
import sys
import tempfile
import unittest

import control_channel_test as channel

FIXTURES = None
PLOTTER = "Laser 9.pc3"
NOTICE = ("The plotter %s of this page setup is not available here: choose one of the "
          "devices under Printer/plotter" % PLOTTER)


def with_plotter(source, target):
    """The empty drawing of the fixtures with Layout1's page setup naming
    PLOTTER: the plot settings of the layouts come in file order, Model's,
    Layout1's, then Layout2's, each with its device as group 2."""
    with open(source, encoding="utf-8") as f:
        lines = f.read().split("\n")
    devices = [i for i in range(len(lines) - 1)
               if lines[i].strip() == "2" and lines[i + 1] == "none_device"]
    assert len(devices) == 3, devices
    lines[devices[1] + 1] = PLOTTER
    with open(target, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


class UnknownPlotter(channel.EmptyDrawingCase):
    def notice(self):
        """The notice of the Plot window, if it shows."""
        shown = [e for e in self.ok("ui.elements", {"role": "text"})
                 if e["label"] == NOTICE and e["visible"]]
        return shown[0] if shown else None

    def open_on_layout1(self, path):
        self.run_command("open", {"path": path})
        tab = self.settled("Layout1", "tab")
        self.click(tab)
        self.assertTrue(self.wait_until(
            lambda: any(l["current"] and l["name"] == "Layout1"
                        for l in self.run_command("layout", {"action": "list"}))),
            "waited for Layout1 to become current")

    def test_the_plot_window_says_so_and_plots_only_to_a_device_it_has(self):
        with tempfile.TemporaryDirectory() as tmp:
            drawing = os.path.join(tmp, "sheet.dxf")
            with_plotter(os.path.join(FIXTURES, "empty_2018.dxf"), drawing)
            self.open_on_layout1(drawing)

            self.ok("cmdline.input", {"text": "PLOT"})
            self.dialog_is("plot")
            self.assertTrue(self.wait_until(self.notice),
                            "waited for the notice %r; texts: %s" % (
                                NOTICE, [e["label"] for e in
                                         self.ok("ui.elements", {"role": "text"})]))
            ok = self.settled("OK", "button")
            self.assertFalse(ok["enabled"], ok)
            # A click on the disabled OK asks for no file.
            self.click(ok)
            self.settled("Printer/plotter", "combo")
            self.assertEqual(self.visible("File name", "field"), [])
            self.dialog_is("plot")

            # The program's own devices are offered; choosing one ends it.
            self.click(self.settled("Printer/plotter", "combo"))
            self.click(self.settled("Vantor CAD PDF", "item"))
            self.assertTrue(self.wait_until(lambda: self.notice() is None),
                            "waited for the notice to go")
            self.assertTrue(self.wait_until(lambda: self.settled("OK", "button")["enabled"]),
                            "waited for OK to be enabled")

            path = os.path.join(tmp, "sheet-Layout1.pdf")
            self.click(self.settled("OK", "button"))
            self.settled("File name", "field")
            self.type_file_name(path)
            self.ok("ui.key", {"key": "enter"})
            self.assertTrue(self.wait_until(lambda: os.path.exists(path)),
                            "waited for the plot " + path)
            self.dialog_is(None)
            with open(path, "rb") as f:
                self.assertTrue(f.read(5) == b"%PDF-")


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    FIXTURES = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
