#!/usr/bin/python3
"""Escape on an open drop-down in the real program closes the drop-down and
nothing else: Drawing Units and Plot stay open with the choices made in them
and not yet applied, and only a second Escape closes the dialog.

Usage: dialog_escape_channel_test.py <zendral executable>
Run under cmake/with_display.sh; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel


class DropDownEscape(channel.EmptyDrawingCase):
    def getvar(self, name):
        return self.run_command("getvar", {"name": name})["value"]

    def open_list(self, combo, entry):
        """Opens the drop-down by a click; waits for one of its entries."""
        self.click(self.settled(combo, "combo"))
        self.settled(entry, "item")

    def escape_closes_the_list(self, entry, dialog):
        self.ok("ui.key", {"key": "escape"})
        self.assertTrue(self.wait_until(lambda: self.visible(entry, "item") == []),
                        "the drop-down stayed open")
        self.assertEqual(self.dialog(), dialog)

    def test_0_units_keeps_its_choices(self):
        self.assert_drawing_empty()
        self.ok("cmdline.input", {"text": "UNITS"})
        self.dialog_is("units")
        self.click(self.settled("units_lunits", "combo"))
        self.click(self.settled("Architectural", "item"))
        self.settled("0'-1 1/2\",0'-2\",0'-0\"", "text")

        self.open_list("units_insunits", "Millimeters")
        self.escape_closes_the_list("Millimeters", "units")
        # The choice not applied yet is still shown, and OK applies it.
        self.settled("0'-1 1/2\",0'-2\",0'-0\"", "text")
        self.assertEqual(self.getvar("LUNITS"), 2)
        self.click(self.settled("OK", "button"))
        self.dialog_is(None)
        self.assertEqual(self.getvar("LUNITS"), 4)

    def test_1_plot_keeps_its_choices(self):
        self.run_command("line", {"points": [[0, 0], [100, 50]]})
        self.ok("cmdline.input", {"text": "PLOT"})
        self.dialog_is("plot")
        self.click(self.settled("Portrait", "radio"))
        self.assertTrue(self.wait_until(lambda: self.settled("Portrait", "radio")["selected"]))

        self.open_list("Printer/plotter", "Vantor CAD PNG")
        self.escape_closes_the_list("Vantor CAD PNG", "plot")
        self.assertTrue(self.settled("Portrait", "radio")["selected"])

        # With no drop-down open, Escape closes the dialog.
        self.ok("ui.key", {"key": "escape"})
        self.dialog_is(None)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
