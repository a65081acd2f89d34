#!/usr/bin/python3
"""The External References palette in the real program, used with real
clicks: a drawing of the corpus, copied into a folder of the test's own, is
attached by XATTACH to a host saved beside it; XREF typed at the command line
docks the palette, which lists the reference as loaded, and its circle is seen
on the screen. The file then gains a line on disk; the palette's "Reload"
brings it in and the line appears where the reference places it. Its "Bind"
makes the reference a block of the host: the palette says that no references
are attached, and the screen still shows the circle and the line.

Usage: xref_palette_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import os
import shutil
import sys
import unittest

import ezdxf

import control_channel_test as channel
from workflow_test import still_screen, view_on

CORPUS = os.environ.get("ZENDRAL_CORPUS", "/work/shared/corpus")
SOURCE = os.path.join(CORPUS, "dynamic-blocks", "BLOCKBASEPOINTPARAMETER.dxf")

# The drawing holds one circle of radius 5 about (5, 5); the line added on
# disk runs from (20, 5) to (30, 5). The probes keep off the axes, which the
# canvas draws through the origin.
CIRCLE = [(10.0, 5.0), (5.0, 10.0), (8.536, 8.536), (1.464, 8.536), (1.464, 1.464),
          (8.536, 1.464)]
LINE = [(21.0, 5.0), (25.0, 5.0), (29.0, 5.0)]
NONE_ATTACHED = "No external references are attached."


def add_line(path):
    """Adds the line to the model space of the DXF file, as another program
    editing the referenced drawing would."""
    doc = ezdxf.readfile(path)
    doc.modelspace().add_line((20.0, 5.0), (30.0, 5.0))
    doc.saveas(path)


class XrefPalette(channel.FolderCase):
    def listing(self):
        return self.run_command("xref", {})["xrefs"]

    def text_shown(self, text):
        return self.wait_until(lambda: self.visible(text, "text"))

    def screen(self):
        view, _ = view_on(self, (15.0, 5.0), 40.0)
        return still_screen(self, view)

    def test_0_the_drawing_is_empty(self):
        self.assert_drawing_empty()

    def test_1_attach_reload_and_bind_from_the_palette(self):
        if not os.path.exists(SOURCE):
            self.skipTest("no corpus drawing")
        part = os.path.join(self.folder.name, "part.dxf")
        shutil.copyfile(SOURCE, part)
        os.chmod(part, 0o600)
        self.run_command("saveas", {"path": os.path.join(self.folder.name, "host.dxf")})
        attached = self.run_command("xattach", {"path": "part.dxf"})
        self.assertEqual(attached["name"], "part")
        self.assertEqual(attached["xref"]["status"], "Loaded")
        objects = attached["xref"]["objects"]

        # XREF typed as the user types it docks the palette.
        self.type_lines(["XREF"])
        self.assertTrue(self.settled("part", "selectable")["selected"])
        self.assertTrue(self.text_shown("Loaded"), self.visible("Loaded", "text"))
        self.assertTrue(self.text_shown("part.dxf"))
        screen = self.screen()
        self.assertEqual(screen.drawn(CIRCLE), CIRCLE)
        self.assertEqual(screen.drawn(LINE), [])

        # The file changes on disk; "Reload" reads it again.
        add_line(part)
        self.click(self.settled("Reload", "button"))
        self.assertTrue(self.wait_until(lambda: self.listing()[0]["objects"] == objects + 1),
                        self.listing())
        self.assertEqual(self.listing()[0]["status"], "Loaded")
        self.assertTrue(self.text_shown("Loaded"))
        screen = self.screen()
        self.assertEqual(screen.drawn(CIRCLE), CIRCLE)
        self.assertEqual(screen.drawn(LINE), LINE)

        # "Bind" makes it a block of this drawing.
        self.click(self.settled("Bind", "button"))
        self.assertTrue(self.wait_until(lambda: self.listing() == []), self.listing())
        self.assertTrue(self.text_shown(NONE_ATTACHED))
        self.assertEqual(self.visible("Reload", "button"), [])
        kinds = [e["type"] for e in self.entities()]
        self.assertEqual(kinds, ["Block Reference"])
        screen = self.screen()
        self.assertEqual(screen.drawn(CIRCLE), CIRCLE)
        self.assertEqual(screen.drawn(LINE), LINE)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
