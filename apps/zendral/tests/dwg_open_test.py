#!/usr/bin/python3
"""A DWG file of the corpus opened in the real program through the control
channel's app.open: it is read by the DWG converter, its drawing is drawn on
the canvas (seen in a screenshot), it is saved as DXF and that file audits
clean in the independent reader (ezdxf); a DWG file inserted as a block
comes in through the same reading. A damaged DWG file gives the converter's
error and leaves the drawings as they were.

Usage: dwg_open_test.py <zendral executable> [corpus folder]
The corpus folder defaults to $ZENDRAL_CORPUS, else /work/shared/corpus.
Run under cmake/with_display.sh; without a display, the corpus or the DWG
converter (scripts/install-deps.sh installs it) the tests are skipped."""

import os
import shutil
import sys
import tempfile
import unittest

import ezdxf

import control_channel_test as channel
import workflow_test

CORPUS = None


def converter_installed():
    """Whether the program finds the DWG converter, by its own rules."""
    if os.environ.get("ZENDRAL_DWG_CONVERTER"):
        return True
    data = os.environ.get("XDG_DATA_HOME", "")
    if not data.startswith("/"):
        data = os.path.join(os.environ.get("HOME", ""), ".local", "share")
    return os.path.isfile(os.path.join(data, "VtCAD", "dwg-converter", "dwg2dxf.mjs"))


class DwgOpen(channel.EmptyDrawingCase):
    @classmethod
    def setUpClass(cls):
        cls.drawing = os.path.join(CORPUS or "", "sample_AC1027.dwg")
        # A small drawing (178 lines) for the insert: it goes through the
        # same reading in half the time of the sample, whose thousands of
        # entities would also all be copied into the block.
        cls.small = os.path.join(CORPUS or "", "svg", "export_sample.dwg")
        if not os.path.exists(cls.drawing) or not os.path.exists(cls.small):
            raise unittest.SkipTest("the corpus drawings are not here")
        if not converter_installed():
            raise unittest.SkipTest("the DWG converter is not installed "
                                    "(scripts/install-deps.sh installs it)")
        super().setUpClass()

    def setUp(self):
        super().setUp()
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.tmp = tmp.name

    def active_path(self):
        docs = self.ok("ui.inspect")["session"]["documents"]
        return next((d["path"] for d in docs if d["active"]), None)

    def open_copy(self, name):
        path = os.path.join(self.tmp, name)
        shutil.copyfile(self.drawing, path)
        self.ok("app.open", {"path": path})
        opened = self.wait_until(lambda: self.active_path() == path and self.entities())
        self.assertTrue(opened, self.ok("ui.inspect")["session"]["documents"])
        return path

    def test_a_dwg_opens_is_drawn_and_saves_as_dxf_that_audits_clean(self):
        self.open_copy("plan.dwg")
        counts = self.ok("drawing.inspect", {"entities": True})["counts"]
        self.assertGreater(counts.get("Line", 0), 10, counts)

        width, height, rows, to_screen = workflow_test.shot_of_extents(self)
        shows = workflow_test.frame_shot(self)[3]
        x0, y0, w, h = (int(v) for v in shows["canvasRect"])
        canvas = [rows[y][x] for y in range(y0 + 2, y0 + h - 2, 2)
                  for x in range(x0 + 2, x0 + w - 2, 2)]
        paper = max(set(canvas), key=canvas.count)
        inked = sum(1 for p in canvas if sum(abs(p[i] - paper[i]) for i in range(3)) > 60)
        # The drawing covers the canvas at its extents: many pixels are ink.
        self.assertGreater(inked, 500, (inked, len(canvas), paper))

        saved = os.path.join(self.tmp, "plan.dxf")
        self.run_command("saveas", {"path": saved})
        doc = ezdxf.readfile(saved)
        auditor = doc.audit()
        self.assertFalse(auditor.has_errors, [str(e) for e in auditor.errors])
        self.assertEqual(len(doc.modelspace().query("LINE")), counts["Line"])

    # The two tests below convert only the DWG file they are about: the
    # drawing they work on is whichever one is open (each conversion of the
    # corpus drawing costs the program seconds in the sanitized build).
    def test_a_dwg_file_inserted_as_a_block(self):
        before = len(self.entities())
        source = os.path.join(self.tmp, "part.dwg")
        shutil.copyfile(self.small, source)
        placed = self.run_command("insert", {"file": source, "at": [0, 0]})
        self.assertIn("handle", placed)
        self.assertEqual(len(self.entities()), before + 1)
        blocks = self.run_command("blocks.list")["blocks"]
        self.assertIn("part", [b["name"] for b in blocks], blocks)

    def test_a_damaged_dwg_gives_the_converters_error(self):
        # A line, so that a drawing emptied or replaced by the failed open
        # would show.
        self.run_command("line", {"points": [[0.0, 0.0], [10.0, 5.0]]})
        before = self.entities()
        self.assertTrue(before)
        documents = len(self.ok("ui.inspect")["session"]["documents"])
        broken = os.path.join(self.tmp, "broken.dwg")
        with open(self.drawing, "rb") as f:
            head = f.read(300000)
        with open(broken, "wb") as f:
            f.write(head)
        reply = self.call("app.open", {"path": broken})
        self.assertFalse(reply["ok"], reply)
        self.assertIn("the DWG reader failed with error code", reply["error"])
        self.assertEqual(self.entities(), before)
        self.assertEqual(len(self.ok("ui.inspect")["session"]["documents"]), documents)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    corpus = os.environ.get("ZENDRAL_CORPUS") or "/work/shared/corpus"
    CORPUS = sys.argv[2] if len(sys.argv) > 2 else corpus
    unittest.main(argv=[sys.argv[0]], verbosity=2)
