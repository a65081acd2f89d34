#!/usr/bin/python3
"""A drawing large enough that the canvas keeps its picture, in the real
program: a zoom is shown at once from the kept picture scaled while the
sharp list is built, and an edit over the kept picture while the edited
drawing's list is built. Screenshots are of settled frames, which are only
ever the sharp ones: after the zoom and after each edit the frame is the
one a fresh full draw (REGEN) gives, the added line is on the screen, and a
moved or erased one is no longer where it was.

Usage: kept_picture_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
from workflow_test import PointerCase, Screen, frame_shot

# Rows of short horizontal lines, far apart, so that lines added between the
# rows show at the extents; more lines than the canvas keeps a picture from.
COLUMNS = 300
ROWS = 100
PITCH_X = 2.0
PITCH_Y = 10.0
LENGTH = 1.0
WIDTH = COLUMNS * PITCH_X
# Between two rows of the grid.
GAP_Y = 50 * PITCH_Y + PITCH_Y / 2


def kept_picture_grid_dxf():
    out = ["0", "SECTION", "2", "ENTITIES"]
    for row in range(ROWS):
        for col in range(COLUMNS):
            x, y = col * PITCH_X, row * PITCH_Y
            out += ["0", "LINE", "8", "0", "10", repr(x), "20", repr(y), "30", "0.0",
                    "11", repr(x + LENGTH), "21", repr(y), "31", "0.0"]
    out += ["0", "ENDSEC", "0", "EOF"]
    return "\n".join(out) + "\n"


class KeptPicture(PointerCase):
    def settled_canvas(self):
        """The settled frame of the drawing as it stands in the present view:
        the canvas's rows, each its pixels' bytes (four a pixel), and the
        screen to read it in drawing units."""
        view = self.run_command("view.get")
        _, _, rows, shows = frame_shot(self, view)
        self.assertTrue(shows["settled"], shows)
        # The command line floats over the foot of the canvas, where REGEN
        # leaves its message: the drawing is compared above it.
        x0, y0, w, h = (int(v) for v in shows["canvasRect"])
        canvas = [row.raw(x0, x0 + w) for row in rows[y0:y0 + h * 4 // 5]]
        return canvas, Screen(rows, shows["view"], shows["canvasRect"])

    def assert_as_fresh_draw(self, canvas, what):
        """The canvas of a settled frame equals the frame drawn after REGEN,
        which draws the drawing anew from a full list."""
        self.run_command("regen")
        fresh, _ = self.settled_canvas()
        self.assertEqual(len(fresh), len(canvas))
        # Pixels differ where red, green or blue do; a row whose bytes are
        # the same has none that differ.
        differing = sum(1 for a, b in zip(canvas, fresh) if a != b
                        for i in range(0, len(a), 4) if a[i:i + 3] != b[i:i + 3])
        self.assertEqual(differing, 0, what)

    def test_a_zoom_and_edits_settle_to_what_a_fresh_draw_shows(self):
        self.open_text(kept_picture_grid_dxf(), "grid.dxf")
        self.run_command("zoom", {"mode": "extents"})
        self.settled_canvas()
        perf = self.ok("ui.inspect")["perf"]
        self.assertEqual(perf["prims"], COLUMNS * ROWS)

        # A zoom in to the middle third, about a point off the centre.
        view = self.run_command("view.get")
        self.run_command("zoom", {"mode": "center", "center": [WIDTH * 0.4, GAP_Y],
                                  "height": view["height"] / 1.7})
        zoomed, screen = self.settled_canvas()
        perf = self.ok("ui.inspect")["perf"]
        self.assertFalse(perf["stretched"], perf)
        self.assertFalse(perf["building"], perf)
        self.assertFalse(screen.drawn_near(WIDTH * 0.4, GAP_Y))
        self.assert_as_fresh_draw(zoomed, "the zoom")

        # A line added between two rows, then moved down a row, then erased.
        at = (WIDTH * 0.3, GAP_Y)
        below = (WIDTH * 0.3, GAP_Y - PITCH_Y)
        line = self.run_command("line", {"points": [[WIDTH * 0.2, GAP_Y],
                                                    [WIDTH * 0.6, GAP_Y]]})["handles"][0]
        added, screen = self.settled_canvas()
        # Each edit was first shown over the kept picture.
        self.assertEqual(self.ok("ui.inspect")["perf"]["patches"], 1)
        self.assertTrue(screen.drawn_near(*at))
        self.assertFalse(screen.drawn_near(*below))
        self.assert_as_fresh_draw(added, "the added line")

        self.run_command("move", {"handles": [line], "delta": [0.0, -PITCH_Y]})
        moved, screen = self.settled_canvas()
        self.assertEqual(self.ok("ui.inspect")["perf"]["patches"], 2)
        self.assertFalse(screen.drawn_near(*at))
        self.assertTrue(screen.drawn_near(*below))
        self.assert_as_fresh_draw(moved, "the moved line")

        self.run_command("erase", {"handles": [line]})
        erased, screen = self.settled_canvas()
        self.assertEqual(self.ok("ui.inspect")["perf"]["patches"], 3)
        self.assertFalse(screen.drawn_near(*below))
        # The rows of the grid the erased line ran between are still there.
        self.assertTrue(screen.drawn_near(WIDTH * 0.3 + LENGTH / 2, GAP_Y - PITCH_Y / 2))
        self.assert_as_fresh_draw(erased, "the erased line")


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
