#!/usr/bin/python3
"""The block editor in the real program, through its control channel and
typed commands: a drawing with the block DOOR (a square) and two references
of it; BEDIT opens the block, a circle is drawn in it, BSAVE puts it into the
block and BCLOSE leaves the editor; both references then show the circle, in
the drawing and on the screen.

Usage: block_editor_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel
from workflow_test import PointerCase

SQUARE = [[0.0, 0.0], [4.0, 0.0], [4.0, 4.0], [0.0, 4.0]]
BLOCK = "DOOR"
REFERENCES = ((10.0, 0.0), (30.0, 0.0))
# In block coordinates (the base point is the origin).
# Off the grid lines, which a screenshot would show as ink.
CIRCLE_CENTRE, CIRCLE_RADIUS = (2.25, 2.25), 1.1


class BlockEditor(PointerCase):
    # Both references on the canvas, which is taller than wide.
    view_center = (22.0, 2.0)
    view_height = 40.0

    def documents(self):
        return self.ok("ui.inspect")["session"]["documents"]

    def block_entities(self):
        listed = self.run_command("blocks.list")["blocks"]
        return {b["name"]: b["entities"] for b in listed}.get(BLOCK)

    def circle_points(self, insert):
        """Points on the circle as each reference places it."""
        cx, cy = insert[0] + CIRCLE_CENTRE[0], insert[1] + CIRCLE_CENTRE[1]
        r = CIRCLE_RADIUS
        return [(cx + r, cy), (cx, cy + r), (cx - r, cy), (cx, cy - r)]

    def test_editing_a_block_changes_every_reference(self):
        handles = self.run_command("line", {"points": SQUARE, "closed": True})["handles"]
        self.run_command("block", {"name": BLOCK, "base": [0, 0], "handles": handles,
                                   "keep": "delete"})
        for at in REFERENCES:
            self.run_command("insert", {"name": BLOCK, "at": list(at)})
        self.assertEqual(self.block_entities(), 4)
        before = self.shot()
        for at in REFERENCES:
            self.assertTrue(before.drawn_near(at[0] + 4.0, at[1] + 2.0), at)
            self.assertFalse(any(before.drawn_near(*p) for p in self.circle_points(at)), at)

        # The block opens at the origin; the document's references wait.
        # A plain BEDIT asks for the block in the Edit Block Definition dialog.
        self.type_lines(["bedit"])
        self.assertTrue(self.wait_until(
            lambda: self.ok("ui.inspect")["ui"]["dialog"] == "bedit"))
        self.click(self.settled(BLOCK, "item"))
        self.click(self.settled("OK", "button"))
        self.assertTrue(self.wait_until(lambda: self.documents()[0]["blockEditor"] == BLOCK))
        self.assertTrue(self.idle(), self.state())
        self.assertEqual(self.documents()[0]["blockEditor"], BLOCK)
        self.assertEqual(sorted(e["type"] for e in self.entities()), ["Line"] * 4)

        self.type_lines(["circle", "%g,%g" % CIRCLE_CENTRE, "%g" % CIRCLE_RADIUS])
        self.assertTrue(self.idle(), self.state())
        editing = self.shot((2.0, 2.0), 10.0)
        self.assertTrue(editing.drawn_near(CIRCLE_CENTRE[0] + CIRCLE_RADIUS, CIRCLE_CENTRE[1]))

        self.type_lines(["bsave"])
        self.assertTrue(self.idle(), self.state())
        self.assertIn('Block "%s" saved.' % BLOCK, self.state()["history"])
        # Nothing is left unsaved, so BCLOSE closes without asking.
        self.type_lines(["bclose"])
        self.assertTrue(self.idle(), self.state())
        self.assertIsNone(self.documents()[0]["blockEditor"])

        self.assertEqual(self.block_entities(), 5)
        references = [e for e in self.entities() if e["type"] == "Block Reference"]
        self.assertEqual(len(references), 2, self.entities())
        self.assertEqual({r["geometry"]["block"] for r in references}, {BLOCK})
        self.assertEqual(len(self.entities()), 2)

        after = self.shot()
        for at in REFERENCES:
            self.assertTrue(after.drawn_near(at[0] + 4.0, at[1] + 2.0), at)
            for p in self.circle_points(at):
                self.assertTrue(after.drawn_near(*p), (at, p))


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
