#!/usr/bin/python3
"""A drawing large enough that the canvas first shows it from a stand-in
list, opened in the real program: a screenshot taken after the open shows a
settled frame, which is one drawn from the full list (no stand-in, no
background build left), with every line of the drawing in it and on the
screen.

Usage: stand_in_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
from workflow_test import PointerCase, Screen, frame_shot

# Above the number of model-space entities from which a drawing is first
# shown from a stand-in.
COLUMNS = 200
ROWS = 150
SPACING = 3.0
LENGTH = 2.0


def grid_dxf():
    """Rows of short horizontal lines, as a minimal DXF of one section."""
    out = ["0", "SECTION", "2", "ENTITIES"]
    for row in range(ROWS):
        for col in range(COLUMNS):
            x, y = col * SPACING, row * SPACING
            out += ["0", "LINE", "8", "0", "10", repr(x), "20", repr(y), "30", "0.0",
                    "11", repr(x + LENGTH), "21", repr(y), "31", "0.0"]
    out += ["0", "ENDSEC", "0", "EOF"]
    return "\n".join(out) + "\n"


class StandIn(PointerCase):
    def test_a_screenshot_after_the_open_shows_the_full_list(self):
        self.open_text(grid_dxf(), "grid.dxf")
        view = self.run_command("view.get")
        _, _, rows, shows = frame_shot(self, view)
        self.assertTrue(shows["settled"], shows)
        perf = self.ok("ui.inspect")["perf"]
        self.assertFalse(perf["standIn"], perf)
        self.assertFalse(perf["building"], perf)
        self.assertEqual(perf["prims"], COLUMNS * ROWS)
        screen = Screen(rows, shows["view"], shows["canvasRect"])
        for col, row in ((0, 0), (COLUMNS - 1, 0), (COLUMNS // 2, ROWS // 2),
                         (0, ROWS - 1), (COLUMNS - 1, ROWS - 1)):
            mid = (col * SPACING + LENGTH / 2, row * SPACING)
            self.assertTrue(screen.drawn_near(*mid), mid)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
