#!/usr/bin/python3
"""EXPORT and IMPORT in the running program, through the control channel: a
drawing of lines, a circle, an arc and a polyline exported to an SVG file
(through a temporary file and a rename, the document left as it was), then a
new drawing that imports that file and gets one entity for each shape the file
holds, selected.

SVG keeps strokes, not objects: the export writes every shape as one
<polyline> on a white page <rect>, and the import reads each <polyline> and
the <rect> back as a polyline. The expected kinds are worked out from the
file's elements with that mapping, and the file must hold one <polyline> per
shape drawn.

Usage: exchange_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import collections
import os
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

import control_channel_test as channel

# The shapes drawn, each a continuous stroke.
SHAPES = (
    ("line", {"points": [[0, 0], [40, 0]]}),
    ("line", {"points": [[0, 10], [40, 30]]}),
    ("circle", {"center": [60, 20], "radius": 8}),
    ("arc", {"center": [20, 50], "radius": 10, "start": 0, "end": 120}),
    ("pline", {"vertices": [[50, 40], [70, 40], [70, 55]]}),
)
DRAWN_KINDS = {"Line": 2, "Circle": 1, "Arc": 1, "Polyline": 1}

# What the SVG import makes of each element the export writes.
IMPORTED_AS = {"polyline": "Polyline", "rect": "Polyline", "line": "Line", "circle": "Circle"}


def svg_elements(path):
    """The drawing elements of the file by tag, without the root."""
    root = ET.parse(path).getroot()
    tags = collections.Counter(el.tag.rpartition("}")[2] for el in root.iter())
    del tags["svg"]
    return tags


class ExchangeChannel(channel.EmptyDrawingCase):
    def document(self):
        docs = self.ok("ui.inspect")["session"]["documents"]
        return next(d for d in docs if d["active"])

    def kinds(self):
        return dict(collections.Counter(e["type"] for e in self.entities()))

    def new_drawing(self):
        index = self.run_command("new")["index"]
        self.assertTrue(self.wait_until(
            lambda: self.document()["index"] == index and self.document()["entities"] == 0),
            self.document())

    def test_an_exported_svg_imports_into_a_new_drawing(self):
        self.assert_drawing_empty()
        for command, params in SHAPES:
            self.run_command(command, params)
        self.assertEqual(self.kinds(), DRAWN_KINDS)
        before = self.document()

        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "shapes.svg")
            result = self.run_command("export", {"path": path})
            self.assertEqual(result, {"bytes": os.path.getsize(path), "format": "svg",
                                      "message": "Exported to " + path, "path": path})
            # The temporary file was renamed into place.
            self.assertEqual(os.listdir(tmp), ["shapes.svg"])
            after = self.document()
            for key in ("path", "title", "dirty", "entities"):
                self.assertEqual(after[key], before[key], key)

            elements = svg_elements(path)
            self.assertEqual(elements["polyline"], len(SHAPES), elements)
            self.assertEqual(elements["rect"], 1, elements)
            expected = collections.Counter()
            for tag, count in elements.items():
                self.assertIn(tag, IMPORTED_AS, elements)
                expected[IMPORTED_AS[tag]] += count

            self.new_drawing()
            result = self.run_command("import", {"path": path})
            self.assertEqual(result["imported"], sum(expected.values()), result)
            self.assertEqual(result["message"],
                             "%d objects imported from shapes.svg" % sum(expected.values()))
            self.assertEqual(self.kinds(), dict(expected))
            handles = [e["handle"] for e in self.entities()]
            self.assertEqual(result["handles"], handles)
            self.assertEqual(self.ok("ui.inspect")["session"]["selection"], handles)

            # One undo step takes the import away.
            self.run_command("u")
            self.assertEqual(self.entities(), [])


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
