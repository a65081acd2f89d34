#!/usr/bin/python3
"""Tables in the real program, with real pointer input: TABLE typed (three
columns, three data rows) and placed by a click, numbers typed into two
cells with TABLEDIT (each cell picked by a click), a SUM formula typed into
the cell below them, then one of the numbers changed: the sum follows. What
the table holds is read back through the control channel, and the screen
shows its grid and the sum's digits.

Usage: tables_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
from workflow_test import PointerCase, xy

# The new drawing's table style: a title row 0.54 high, then header and data
# rows 0.42 high, columns 2.5 wide, texts 0.18 high, middle left in the
# cells with a 0.06 margin.
TOP_LEFT = (0.0, 0.0)
COLS, DATA_ROWS = 3, 3
COL_WIDTH = 2.5
ROW_TOPS = [0.0, -0.54, -0.96, -1.38, -1.80]
ROW_HEIGHT = 0.42
TEXT_HEIGHT = 0.18
MARGIN = 0.06
WIDTH = COLS * COL_WIDTH
HEIGHT = 0.54 + (1 + DATA_ROWS) * ROW_HEIGHT
# The view every screenshot is taken in: the whole table with room about it
# (wider than high on any canvas), the texts still over a dozen pixels high.
VIEW_CENTER = (WIDTH / 2, -HEIGHT / 2)
VIEW_HEIGHT = 8.0
CLICK_SLACK = 0.05


def cell_middle(origin, row, col):
    """The middle of a cell of the table whose top left corner is `origin`."""
    top = ROW_TOPS[row]
    bottom = top - (0.54 if row == 0 else ROW_HEIGHT)
    return (origin[0] + (col + 0.5) * COL_WIDTH, origin[1] + (top + bottom) / 2)


class TablesChannel(PointerCase):
    view_center = VIEW_CENTER
    view_height = VIEW_HEIGHT

    def setUp(self):
        super().setUp()
        self.hide_palettes()
        before = self.run_command("getvar", {"name": "OSMODE"})["value"]
        self.run_command("setvar", {"name": "OSMODE", "value": 0})
        self.addCleanup(self.run_command, "setvar", {"name": "OSMODE", "value": before})

    # --- helpers ---

    def table(self):
        found = [e for e in self.entities() if e["type"] == "Table"]
        self.assertEqual(len(found), 1, self.entities())
        return found[0]["geometry"]

    def origin(self):
        """Where the click put the table's top left corner."""
        return xy(self.table()["insert"])

    def cell_text(self, row, col):
        return self.table()["cells"][row][col]["text"]

    def type_into(self, row, col, text):
        """TABLEDIT: the cell picked by a click, then its text typed."""
        view, canvas = self.show()
        self.ok("cmdline.input", {"text": "tabledit"})
        self.assertTrue(self.prompt_has("Pick a table cell"), self.state())
        at = cell_middle(self.origin(), row, col)
        self.ok("ui.click", self.window_point(view, canvas, *at))
        name = "ABC"[col] + str(row + 1)
        self.assertTrue(self.prompt_has("Enter text for cell %s (=formula)" % name), self.state())
        self.ok("cmdline.input", {"text": text})
        self.assertTrue(self.idle(), self.state())

    def digits_ink(self, shot, row, col, x_from, x_to):
        """Ink of the text band of a cell between two distances from its
        left edge."""
        origin = self.origin()
        left = origin[0] + col * COL_WIDTH
        _, middle = cell_middle(origin, row, col)
        half = TEXT_HEIGHT / 2
        return shot.ink_in((left + x_from, middle - half), (left + x_to, middle + half))

    # --- the tests, in order on one drawing ---

    def test_0_the_drawing_is_empty(self):
        self.assert_drawing_empty()

    def test_1_a_click_places_the_typed_table(self):
        empty = self.shot()
        view, canvas = self.show()
        self.ok("cmdline.input", {"text": "table"})
        self.assertTrue(self.prompt_has("Enter number of columns <5>"), self.state())
        self.ok("cmdline.input", {"text": str(COLS)})
        self.assertTrue(self.prompt_has("Enter number of data rows <1>"), self.state())
        self.ok("cmdline.input", {"text": str(DATA_ROWS)})
        # The width the style gives, taken with Enter.
        self.assertTrue(self.prompt_has("Specify column width <2.5000>"), self.state())
        self.ok("cmdline.input", {"text": ""})
        self.assertTrue(self.prompt_has("Specify insertion point"), self.state())
        self.ok("ui.click", self.window_point(view, canvas, *TOP_LEFT))
        self.assertTrue(self.idle(), self.state())

        t = self.table()
        insert = xy(t["insert"])
        self.assertAlmostEqual(insert[0], TOP_LEFT[0], delta=CLICK_SLACK)
        self.assertAlmostEqual(insert[1], TOP_LEFT[1], delta=CLICK_SLACK)
        self.assertEqual(t["colWidths"], [COL_WIDTH] * COLS)
        self.assertEqual(len(t["cells"]), 2 + DATA_ROWS)
        self.assertTrue(t["title"])
        self.assertTrue(t["header"])

        shot = self.shot()
        # The outline and the inner lines of the grid are drawn.
        x, y = insert
        for p in [(x + WIDTH / 2, y), (x + WIDTH / 2, y - HEIGHT), (x, y - HEIGHT / 2),
                  (x + WIDTH, y - HEIGHT / 2), (x + COL_WIDTH, cell_middle(insert, 3, 0)[1]),
                  (x + WIDTH / 2, y + ROW_TOPS[3])]:
            self.assertTrue(shot.drawn_near(*p), p)
            self.assertFalse(empty.drawn_near(*p), p)

    def test_2_a_sum_follows_the_cells_it_adds(self):
        self.type_into(2, 0, "2")
        self.type_into(3, 0, "3")
        self.type_into(4, 0, "=Sum(A3:A4)")
        cell = self.table()["cells"][4][0]
        self.assertEqual(cell["formula"], "=Sum(A3:A4)")
        self.assertEqual(cell["text"], "5")
        one_digit = self.shot()
        # One digit stands at the left of the sum's cell, nothing beyond it.
        self.assertGreater(self.digits_ink(one_digit, 4, 0, MARGIN, MARGIN + 0.15), 5)
        self.assertEqual(self.digits_ink(one_digit, 4, 0, 0.3, 0.8), 0)

        self.type_into(2, 0, "1000")
        self.assertEqual(self.cell_text(4, 0), "1003")
        self.assertEqual(self.cell_text(2, 0), "1000")
        four_digits = self.shot()
        # The sum now reaches further right: four digits.
        self.assertGreater(self.digits_ink(four_digits, 4, 0, 0.3, 0.8), 5)
        self.assertGreater(self.digits_ink(four_digits, 2, 0, 0.3, 0.8), 5)

        # Undo takes back the last edit alone: the sum is 5 again.
        self.run_command("undo")
        self.assertEqual(self.cell_text(2, 0), "2")
        self.assertEqual(self.cell_text(4, 0), "5")
        self.assertEqual(self.digits_ink(self.shot(), 4, 0, 0.3, 0.8), 0)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
