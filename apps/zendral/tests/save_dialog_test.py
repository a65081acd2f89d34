#!/usr/bin/python3
"""The in-window save dialog driven through the control channel while it is
open: the channel keeps answering, its input reaches the dialog, a DWG name
keeps its extension and the save's refusal shows in the dialog and the
history, a DXF name is saved under exactly that name, and a name that is
already a file is saved over only once the user says Replace.

Usage: save_dialog_test.py <zendral executable> <fixture DXF file>
Run under xvfb-run; without a display the tests are skipped."""

import os
import sys
import tempfile
import threading
import unittest

import control_channel_test as channel

NO_DWG_WRITER = "no DWG writer"


class SaveDialogThroughTheChannel(channel.AppCase):
    def wait_for(self, what, probe):
        """The first true answer of probe(); fails saying what it waited for."""
        found = self.wait_until(probe)
        self.assertTrue(found, "waited for %s" % what)
        return found

    def wait_for_the_fixture(self):
        """The fixture opens after the channel starts answering: a save
        before it would be of the empty start-up drawing."""
        def fixture_open():
            inspect = self.call("drawing.inspect")
            return inspect["ok"] and inspect["result"].get("entityCount", 0) > 0

        self.wait_for("fixture", fixture_open)

    def start_saveas(self):
        """SAVEAS typed on a connection of its own, which is answered once
        the dialog closes: the connection, the thread that waits and the
        dictionary its reply lands in."""
        opener = self.app.connect()
        answer = {}

        def run_saveas():
            answer["reply"] = self.app.call(opener, "cmdline.input", {"text": "saveas"})

        thread = threading.Thread(target=run_saveas)
        thread.start()
        return opener, thread, answer

    def test_dialog_is_driven_through_the_channel(self):
        self.wait_for_the_fixture()
        with tempfile.TemporaryDirectory() as tmp:
            dwg = os.path.join(tmp, "plate.dwg")
            dxf = os.path.join(tmp, "plate.dxf")

            opener, thread, answer = self.start_saveas()
            try:
                # The dialog's first frame lists its controls before the
                # window is shown and placed: the Save button is clicked where
                # it stands once shown.
                save = self.settled("Save", "button")
                # The channel answers while the dialog runs its own loop.
                self.assertEqual(self.call("ping", rid=5), {"id": 5, "ok": True, "result": "pong"})
                self.assertTrue(self.visible("File name", "field"))
                refused = self.call("engine.execute", {"command": "zoom.extents"})
                self.assertFalse(refused["ok"])
                self.assertIn("dialog is open", refused["error"])
                shot = os.path.join(tmp, "dialog.png")
                pictured = self.call("ui.screenshot", {"path": shot})
                self.assertTrue(pictured["ok"], pictured)
                self.assertTrue(os.path.getsize(shot) > 0)
                # The image is of the dialog's own frame, which shows no canvas.
                self.assertTrue(pictured["result"]["shows"]["modal"], pictured)
                self.assertIsNone(pictured["result"]["shows"]["view"], pictured)

                # A DWG name keeps its extension; this build cannot write it.
                self.type_file_name(dwg)
                self.click(save)

                def error_shown():
                    for e in self.call("ui.elements", {"role": "text"})["result"]:
                        if NO_DWG_WRITER in e["label"]:
                            return e
                    return None

                error = self.wait_for("the DWG error in the dialog", error_shown)
                self.assertIn("save as DXF instead", error["label"])
                # The refusal names the command as typed and is shown whole,
                # wrapped inside the dialog.
                self.assertTrue(error["label"].startswith("SAVEAS: "), error)
                self.assertNotIn("`", error["label"])
                shown = self.wait_until(
                    lambda: next((e for e in self.call("ui.elements", {"role": "text"})["result"]
                                  if e["label"] == error["label"] and e["visible"]
                                  and not e["clipped"]), None))
                self.assertTrue(shown, "the DWG error is cut: %s" % error)
                history = self.call("cmdline.state")["result"]["history"]
                self.assertTrue(any(NO_DWG_WRITER in line for line in history), history)
                self.assertFalse(any("invalid parameters" in line for line in history), history)
                self.assertFalse(os.path.exists(dwg))
                self.assertFalse(os.path.exists(dwg + ".dxf"))
                self.assertTrue(thread.is_alive(), "the dialog closed after the failed save")

                # A DXF name is saved as typed, and the dialog closes.
                self.type_file_name(dxf)
                self.click(self.settled("Save", "button"))
                thread.join(timeout=60)
                self.assertFalse(thread.is_alive(), "the dialog did not close")
            finally:
                if thread.is_alive():
                    self.call("ui.key", {"key": "Escape"})
                    thread.join(timeout=60)
                opener.close()

            reply = answer["reply"]
            self.assertTrue(reply["ok"], reply)
            self.assertNotIn("error", reply["result"])
            self.assertIn("Saved %s." % dxf, reply["result"]["output"])
            # The drawing, now open under the new name, is claimed by its lock file.
            self.assertEqual(sorted(os.listdir(tmp)),
                             [".plate.dxf.zendral-lock", "dialog.png", "plate.dxf"])
            with open(dxf, encoding="utf-8", errors="replace") as f:
                self.assertIn("EOF", f.read())
            inspect = self.call("drawing.inspect")["result"]
            self.assertEqual(inspect.get("path"), dxf, inspect)
            # The channel runs everything again once the dialog is gone.
            self.assertTrue(self.call("engine.execute", {"command": "zoom.extents"})["ok"])

    def test_saving_over_a_file_asks_first(self):
        self.wait_for_the_fixture()
        with tempfile.TemporaryDirectory() as tmp:
            dxf = os.path.join(tmp, "plan.dxf")
            with open(dxf, "w", encoding="utf-8") as f:
                f.write("kept until replaced")
            question = "plan.dxf already exists. Replace it?"

            def asked():
                for e in self.call("ui.elements", {"role": "text"})["result"]:
                    if e["label"] == question:
                        return e
                return None

            opener, thread, answer = self.start_saveas()
            try:
                save = self.settled("Save", "button")
                # The Save button asks; Escape (the question's Cancel) goes
                # back to the dialog and writes nothing.
                self.type_file_name(dxf)
                self.click(save)
                self.wait_for("the question after Save", asked)
                # The question's window finds its size over its first frames,
                # its buttons listed hidden meanwhile.
                self.settled("Replace", "button")
                self.call("ui.key", {"key": "Escape"})
                self.wait_until(lambda: asked() is None)
                self.assertIsNone(asked(), "the question stayed after its Cancel")
                self.assertTrue(self.visible("File name", "field"), "the dialog closed with it")
                self.assertTrue(thread.is_alive(), "the dialog closed after the question's Cancel")
                with open(dxf, encoding="utf-8") as f:
                    self.assertEqual(f.read(), "kept until replaced")

                # Enter in the dialog asks too, and Enter on the question
                # replaces the file.
                self.call("ui.key", {"key": "Enter"})
                self.wait_for("the question after Enter", asked)
                self.call("ui.key", {"key": "Enter"})
                thread.join(timeout=60)
                self.assertFalse(thread.is_alive(), "the dialog did not close after Replace")
            finally:
                if thread.is_alive():
                    self.call("ui.key", {"key": "Escape"})
                    self.call("ui.key", {"key": "Escape"})
                    thread.join(timeout=60)
                opener.close()

            reply = answer["reply"]
            self.assertTrue(reply["ok"], reply)
            self.assertIn("Saved %s." % dxf, reply["result"]["output"])
            with open(dxf, encoding="utf-8", errors="replace") as f:
                self.assertIn("EOF", f.read())


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    channel.FIXTURE = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
