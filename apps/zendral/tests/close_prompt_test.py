#!/usr/bin/python3
"""Closing the window of the real program with a changed drawing: the close
request (an SDL quit, sent as SIGTERM) brings up the close prompt instead of
quitting, its Save writes the drawing (through the save dialog when the
drawing has no file yet), and the program then quits with status 0. The
file is read back with ezdxf and must hold the line drawn.

Usage: close_prompt_test.py <zendral executable> <fixture DXF file>
Run under cmake/with_display.sh; without a display the tests are skipped."""

import os
import shutil
import signal
import sys
import tempfile
import unittest

import ezdxf

import control_channel_test as channel

NEW_LINE = ((100.0, 200.0), (300.0, 400.0))
FIXTURE_LINE = ((0.0, 0.0), (10.0, 5.0))


def lines_in(path):
    """The model-space lines of a DXF file as ((x, y), (x, y)) pairs, after
    checking that the file audits clean."""
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    assert not auditor.has_errors, [str(e) for e in auditor.errors]
    return [((e.dxf.start.x, e.dxf.start.y), (e.dxf.end.x, e.dxf.end.y))
            for e in doc.modelspace().query("LINE")]


@unittest.skipUnless(os.environ.get("DISPLAY"), "no display")
class ClosePrompt(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        # The program saves into the drawing it opened: a copy, never the fixture.
        self.plan = os.path.join(self.folder, "plan.dxf")
        shutil.copyfile(FIXTURE, self.plan)
        channel.FIXTURE = self.plan
        self.app = channel.App()
        self.addCleanup(self.app.stop)
        self.conn = self.app.connect()
        self.addCleanup(self.conn.close)
        self.wait_until(lambda s: any(d["path"] == self.plan for d in s["session"]["documents"]),
                        "the drawing was not opened")

    def call(self, method, params=None):
        reply = self.app.call(self.conn, method, params)
        self.assertTrue(reply["ok"], (method, reply))
        return reply["result"]

    def inspect(self):
        return self.call("ui.inspect")

    def wait_until(self, check, what, probe=None):
        """The first answer of probe (ui.inspect by default) for which check
        holds; fails after a while, or when the program ended."""
        probe = probe or self.inspect

        def alive_probe():
            self.assertIsNone(self.app.proc.poll(), what + ": the program ended")
            return probe()

        state = channel.wait_for(alive_probe, check)
        if not check(state):
            self.fail("%s; last seen: %s" % (what, state))
        return state

    def element(self, label, role):
        found = self.call("ui.elements", {"label": label, "role": role})
        return found[0] if found else None

    def click(self, label, role="button"):
        # A new prompt finds its size and place over its first frames: click
        # only once the element stands still between two frames.
        settled = channel.still_between_frames(lambda: self.inspect()["frame"],
                                               lambda: self.element(label, role))
        element = self.wait_until(lambda e: e is not None, "no settled %s %r" % (role, label),
                                  settled)
        x, y, w, h = element["rect"]
        self.call("ui.click", {"x": x + w / 2, "y": y + h / 2})

    def draw_line(self):
        """A line in the current drawing, which then has unsaved changes;
        gives the drawing's title."""
        self.call("engine.execute", {"command": "line", "params": {"points": list(NEW_LINE)}})
        current = next(d for d in self.inspect()["session"]["documents"] if d["active"])
        self.assertTrue(current["dirty"], current)
        return current["title"]

    def close_window(self, title):
        """Sends the window its close request; the prompt asks about `title`."""
        self.app.proc.send_signal(signal.SIGTERM)
        self.wait_until(lambda s: s["closePrompt"] == title,
                        "the close request did not bring up the prompt for " + title)
        # The prompt's first frame only lays it out; it shows in the next.
        self.wait_until(lambda e: e is not None, "the prompt's question is not shown",
                        lambda: self.element("Save changes to %s?" % title, "text"))
        for label in ["Save", "Cancel", "Don't Save"]:
            self.assertIsNotNone(self.element(label, "button"), label)

    def wait_for_exit(self):
        try:
            status = self.app.proc.wait(timeout=channel.WAIT_S)
        except Exception:
            self.fail("the program did not quit after the last drawing was saved")
        self.assertEqual(status, 0, self.app.proc.stderr.read())

    def test_save_writes_the_opened_drawing_and_quits(self):
        title = self.draw_line()
        self.close_window(title)
        self.assertTrue(os.path.exists(self.plan))
        before = os.stat(self.plan).st_mtime_ns
        self.click("Save")
        self.wait_for_exit()
        self.assertNotEqual(os.stat(self.plan).st_mtime_ns, before, "plan.dxf was not written")
        lines = lines_in(self.plan)
        self.assertIn(NEW_LINE, lines)
        self.assertIn(FIXTURE_LINE, lines)
        # The file was replaced through a temporary file that is gone now.
        self.assertEqual(os.listdir(self.folder), ["plan.dxf"])

    def test_save_of_an_untitled_drawing_goes_through_the_save_dialog(self):
        self.call("engine.execute", {"command": "new", "params": {}})
        title = self.draw_line()
        self.close_window(title)
        self.click("Save")
        # The drawing has no file yet: the save dialog asks for one.
        field = self.wait_until(lambda e: e is not None, "no save dialog",
                                lambda: self.element("File name", "field"))
        target = os.path.join(self.folder, "untitled.dxf")
        # Ctrl+A selects the suggested name; the typed path replaces it. The
        # pointer move lets go of Ctrl, which the field would otherwise take
        # as held and ignore the text.
        self.call("ui.key", {"key": "A", "ctrl": True})
        x, y, w, h = field["rect"]
        self.call("ui.move", {"x": x + w / 2, "y": y + h / 2})
        self.call("ui.text", {"text": target})
        self.click("Save")
        # Saved and closed; the opened drawing has no changes and closes
        # without asking; then the program quits.
        self.wait_for_exit()
        self.assertEqual(lines_in(target), [NEW_LINE])
        self.assertEqual(lines_in(self.plan), [FIXTURE_LINE], "the unchanged drawing was written")


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    FIXTURE = sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
