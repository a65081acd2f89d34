#!/usr/bin/python3
"""PLOT of a layout through its page setup's plot style table, in the running
program, through the control channel: a red disc is drawn on Layout1 of a real
drawing and a plain PLOT of the sheet to a PDF shows it in colour; PAGESETUP
then gives Layout1 the plot style table "monochrome.ctb", and the next PLOT of
the same sheet, drawn by pdftoppm, holds only black, white and the pure greys
of anti-aliased edges between them, with the disc in black.

Usage: plot_channel_test.py <zendral executable> [drawing]
The drawing defaults to sample_AC1032_ascii.dxf of the corpus folder
($ZENDRAL_CORPUS, else /work/shared/corpus). Run under xvfb-run; without a
display, the drawing or pdftoppm the tests are skipped."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import control_channel_test as channel

# The disc, in the sheet's paper units (inches: Layout1 is Letter across).
DISC_CENTER = [5.25, 4.0]
DISC_RADIUS = 1.0
# Dots per inch of the pictures pdftoppm draws.
RESOLUTION = 40


def ppm_pixels(path):
    """The (red, green, blue) triples of a binary PPM file, row by row."""
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    # "P6", width, height and the largest value, separated by white space.
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not an 8-bit binary PPM: %r" % fields)
    width, height = int(fields[1]), int(fields[2])
    body = data[pos:pos + 3 * width * height]
    if len(body) != 3 * width * height:
        raise ValueError("the PPM file is cut short")
    return [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]


class PlotChannel(channel.AppCase):
    @classmethod
    def setUpClass(cls):
        if not channel.FIXTURE or not os.path.exists(channel.FIXTURE):
            raise unittest.SkipTest("the corpus drawing is not here")
        if shutil.which("pdftoppm") is None:
            raise unittest.SkipTest("pdftoppm is not installed")
        super().setUpClass()

    def wait_for_drawing(self):
        def opened():
            docs = self.ok("ui.inspect")["session"]["documents"]
            return any(d["active"] and d["entities"] > 0 for d in docs)
        self.assertTrue(self.wait_until(opened, channel.WAIT_S), "the corpus drawing did not open")

    def plot_layout1(self, tmp, name):
        """PLOT of Layout1 to a PDF file, drawn by pdftoppm: its pixels."""
        path = os.path.join(tmp, name + ".pdf")
        result = self.run_command("plot", {"layout": "layout1", "path": path})
        self.assertEqual(result["layout"], "Layout1")
        self.assertEqual(result["pages"], 1)
        self.assertEqual(result["bytes"], os.path.getsize(path))
        picture = os.path.join(tmp, name)
        subprocess.run(["pdftoppm", "-r", str(RESOLUTION), "-singlefile", path, picture],
                       check=True, capture_output=True)
        return ppm_pixels(picture + ".ppm")

    def test_a_monochrome_page_setup_plots_the_sheet_without_colour(self):
        self.wait_for_drawing()
        # A red solid disc on the sheet itself.
        self.run_command("layout.set", {"name": "Layout1"})
        self.run_command("pspace")
        self.run_command("color", {"color": "red"})
        disc = self.run_command("circle", {"center": DISC_CENTER, "radius": DISC_RADIUS})
        self.run_command("hatch", {"handles": [disc["handle"]], "pattern": "SOLID"})
        self.run_command("color", {"color": "ByLayer"})

        with tempfile.TemporaryDirectory() as tmp:
            plain = self.plot_layout1(tmp, "plain")
            red = [p for p in plain if p[0] > 200 and p[1] < 60 and p[2] < 60]
            # The disc covers about pi square inches of the sheet.
            self.assertGreater(len(red), 2 * RESOLUTION * RESOLUTION, "the disc is not red")

            reply = self.run_command("pagesetup", {"layout": "Layout1",
                                                   "plotStyleTable": "monochrome.ctb"})
            self.assertEqual(reply["layout"], "Layout1")
            self.assertEqual(reply["page"]["plotStyleTable"], "monochrome.ctb")
            listed = self.run_command("layout.list")
            page = next(l["page"] for l in listed if l["name"] == "Layout1")
            self.assertEqual(page["plotStyleTable"], "monochrome.ctb")

            mono = self.plot_layout1(tmp, "monochrome")
            self.assertEqual(len(mono), len(plain))
            coloured = [p for p in mono if not p[0] == p[1] == p[2]]
            self.assertEqual(coloured[:5], [], "%d pixels in colour" % len(coloured))
            black = [p for p in mono if p == (0, 0, 0)]
            self.assertGreater(len(black), 2 * RESOLUTION * RESOLUTION, "the disc is not black")
            self.assertIn((255, 255, 255), set(mono))


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    corpus = os.environ.get("ZENDRAL_CORPUS") or "/work/shared/corpus"
    channel.FIXTURE = sys.argv[2] if len(sys.argv) > 2 else os.path.join(corpus,
                                                                         "sample_AC1032_ascii.dxf")
    unittest.main(argv=[sys.argv[0]], verbosity=2)
