#!/usr/bin/python3
"""Saving a real drawing as PDF (and as SVG) in the running program, through the control
channel: SAVEAS to a .pdf path writes one sheet of model space, answers with
only the path and the size, and leaves the document's path, title and unsaved
state as they were. pdfinfo reads the sheet's size (the default model-space
paper, ANSI A across for this inch drawing), qpdf checks the file, pdftoppm
draws it, and pdftotext finds the drawing's single-line texts as real text.
EXPORTPDF of Layout1 writes a page of that layout's sheet with the text its
viewport shows.
SAVEAS to a .svg path answers the same way and rsvg-convert draws the file.

Usage: pdf_channel_test.py <zendral executable> [drawing]
The drawing defaults to sample_AC1032_ascii.dxf of the corpus folder
($ZENDRAL_CORPUS, else /work/shared/corpus). Run under xvfb-run; without a display, the drawing or the PDF tools the
tests are skipped."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import control_channel_test as channel

# Texts of model space in the corpus drawing that the PDF must carry as text.
EXPECTED_TEXTS = ("Hello this is a single line text", "Color sample", "Hatch pattern sample")


def tool_output(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def pdfinfo_fields(path):
    fields = {}
    for line in tool_output("pdfinfo", path).splitlines():
        key, sep, value = line.partition(":")
        if sep:
            fields[key.strip()] = value.strip()
    return fields


class PdfChannel(channel.AppCase):
    @classmethod
    def setUpClass(cls):
        if not channel.FIXTURE or not os.path.exists(channel.FIXTURE):
            raise unittest.SkipTest("the corpus drawing is not here")
        for tool in ("pdfinfo", "pdftotext", "pdftoppm", "qpdf", "rsvg-convert"):
            if shutil.which(tool) is None:
                raise unittest.SkipTest(tool + " is not installed")
        # The drawing's styles name fonts that are not installed here; with a
        # TrueType substitute their texts are real text in the PDF, where the
        # built-in stroke font would draw them as lines.
        os.environ["ZENDRAL_FONTALT"] = "DejaVuSans.ttf"
        super().setUpClass()

    def document(self):
        docs = self.ok("ui.inspect")["session"]["documents"]
        return next(d for d in docs if d["active"])

    def wait_for_drawing(self):
        found = self.wait_until(lambda: self.document()["entities"] > 0, channel.WAIT_S)
        self.assertTrue(found, "the corpus drawing did not open")

    def assert_document_kept(self, before):
        after = self.document()
        for key in ("path", "title", "dirty"):
            self.assertEqual(after[key], before[key], key)

    def save_as(self, path, before):
        """SAVEAS to `path`: the reply holds only the path and the size of the
        file written, and the document keeps its path, title and unsaved state."""
        result = self.run_command("saveas", {"path": path})
        self.assertEqual(sorted(result), ["bytes", "path"])
        self.assertEqual(result["path"], path)
        self.assertEqual(result["bytes"], os.path.getsize(path))
        self.assert_document_kept(before)

    def test_saveas_pdf_writes_a_sheet_and_leaves_the_document_alone(self):
        self.wait_for_drawing()
        # An unsaved change, so that the unsaved state has something to keep.
        self.run_command("line", {"points": [[0, 0], [1, 1]]})
        before = self.document()
        self.assertTrue(before["dirty"], before)
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "corpus sheet.pdf")
            self.save_as(path, before)

            with open(path, "rb") as f:
                self.assertEqual(f.read(8), b"%PDF-1.4")
            subprocess.run(["qpdf", "--check", path], check=True, capture_output=True)
            picture = os.path.join(tmp, "sheet")
            subprocess.run(["pdftoppm", "-png", "-r", "20", "-singlefile", path, picture],
                           check=True, capture_output=True)
            self.assertGreater(os.path.getsize(picture + ".png"), 0)
            info = pdfinfo_fields(path)
            self.assertEqual(info["Pages"], "1")
            # ANSI A across: 11 x 8.5 inches.
            self.assertTrue(info["Page size"].startswith("792 x 612 pts"), info)
            self.assertEqual(info["Title"], "Model")
            text = " ".join(tool_output("pdftotext", path, "-").split())
            for expected in EXPECTED_TEXTS:
                self.assertIn(expected, text)

    def test_exportpdf_of_layout1_is_a_page_of_its_sheet_with_its_text(self):
        self.wait_for_drawing()
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "layout1.pdf")
            result = self.run_command("exportpdf", {"layout": "layout1", "path": path})
            self.assertEqual(sorted(result), ["bytes", "layout", "pages", "path"])
            self.assertEqual(result["layout"], "Layout1")
            self.assertEqual(result["pages"], 1)
            self.assertEqual(result["bytes"], os.path.getsize(path))
            subprocess.run(["qpdf", "--check", path], check=True, capture_output=True)
            info = pdfinfo_fields(path)
            self.assertEqual(info["Pages"], "1")
            self.assertEqual(info["Title"], "Layout1")
            # Layout1 is Letter paper turned a quarter: 11 x 8.5 inches.
            self.assertTrue(info["Page size"].startswith("792 x 612 pts"), info)
            # The sheet's one viewport looks at the linetype samples of model
            # space: the only text it shows is the gas line's, twice. The
            # model-space texts elsewhere stay off the page.
            self.assertEqual(tool_output("pdftotext", path, "-").split(), ["GAS", "GAS"])

    def test_saveas_svg_writes_the_drawing_and_leaves_the_document_alone(self):
        self.wait_for_drawing()
        self.run_command("line", {"points": [[0, 0], [2, 1]]})
        before = self.document()
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "corpus drawing.svg")
            self.save_as(path, before)
            with open(path, "rb") as f:
                self.assertIn(b"<svg", f.read(400))
            png = os.path.join(tmp, "drawing.png")
            subprocess.run(["rsvg-convert", "-o", png, path], check=True, capture_output=True)
            self.assertGreater(os.path.getsize(png), 0)

    def test_saveas_to_a_type_nothing_writes_fails_and_writes_nothing(self):
        self.wait_for_drawing()
        before = self.document()
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "drawing.svgz")
            reply = self.call("engine.execute", {"command": "saveas", "params": {"path": path}})
            self.assertFalse(reply["ok"], reply)
            self.assertIn("unsupported file type `svgz`", reply["error"])
            self.assertEqual(os.listdir(tmp), [])
        self.assert_document_kept(before)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    corpus = os.environ.get("ZENDRAL_CORPUS") or "/work/shared/corpus"
    channel.FIXTURE = sys.argv[2] if len(sys.argv) > 2 else os.path.join(corpus, "sample_AC1032_ascii.dxf")
    unittest.main(argv=[sys.argv[0]], verbosity=2)
