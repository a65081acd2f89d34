#!/usr/bin/python3
"""External references in the real program, through its control channel: a
drawing of four lines saved to a file, a new drawing that attaches that file
by XATTACH at an offset, the reference listed as loaded, and its lines seen
on the screen where the reference places them, while nothing is drawn where
the referenced drawing has them itself; then, where the DWG converter is
installed, a DWG file of the corpus attached and loaded through it.

Usage: xref_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import os
import sys
import unittest

import control_channel_test as channel
from dwg_open_test import converter_installed
from workflow_test import still_screen, view_on

# A 20 × 10 frame of four lines, and where the reference places it.
FRAME = [(0.0, 0.0), (20.0, 0.0), (20.0, 10.0), (0.0, 10.0), (0.0, 0.0)]
OFFSET = (25.0, 0.0)


def on_frame(dx, dy):
    """Points along the frame's four sides, away from its corners, moved by
    (dx, dy)."""
    return [(5.0 + dx, 0.0 + dy), (20.0 + dx, 5.0 + dy), (15.0 + dx, 10.0 + dy),
            (0.0 + dx, 5.0 + dy)]


class XrefAttach(channel.FolderCase):
    def setUp(self):
        super().setUp()
        self.hide_palettes()

    def test_0_the_drawing_is_empty(self):
        self.assert_drawing_empty()

    def test_1_an_attached_drawing_is_drawn_where_it_is_placed(self):
        frame = os.path.join(self.folder.name, "frame.dxf")
        self.run_command("line", {"points": [list(p) for p in FRAME]})
        self.run_command("saveas", {"path": frame})

        # A new drawing of its own, saved beside the frame, attaches it.
        self.run_command("new", {})
        self.run_command("saveas", {"path": os.path.join(self.folder.name, "host.dxf")})
        self.assertEqual(self.entities(), [])
        attached = self.run_command("xattach", {"path": "frame.dxf", "at": list(OFFSET)})
        self.assertEqual(attached["name"], "frame")
        self.assertEqual(attached["xref"]["status"], "Loaded")
        self.assertEqual(attached["xref"]["objects"], 4)
        self.assertEqual(attached["xref"]["foundAt"], frame)

        listing = self.run_command("xref", {})["xrefs"]
        self.assertEqual([(x["name"], x["status"], x["references"]) for x in listing],
                         [("frame", "Loaded", 1)])
        # The host itself holds only the block reference.
        kinds = [e["type"] for e in self.entities()]
        self.assertEqual(kinds, ["Block Reference"])

        view, _ = view_on(self, (22.5, 5.0), 50.0)
        screen = still_screen(self, view)
        placed = on_frame(*OFFSET)
        self.assertEqual(screen.drawn(placed), placed)
        self.assertEqual(screen.drawn(on_frame(0.0, 0.0)), [])

    def test_2_a_dwg_file_is_read_as_an_opened_one_is(self):
        corpus = os.environ.get("ZENDRAL_CORPUS", "/work/shared/corpus")
        dwg = os.path.join(corpus, "sample_AC1027.dwg")
        if not os.path.exists(dwg) or not converter_installed():
            self.skipTest("no corpus DWG file or no DWG converter")
        self.run_command("new", {})
        attached = self.run_command("xattach", {"path": dwg, "name": "Sample"})
        self.assertEqual(attached["xref"]["status"], "Loaded")
        self.assertGreater(attached["xref"]["objects"], 0)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
