#!/usr/bin/python3
"""Where the open and save dialogs of the real program start, seen in the
dialogs themselves: in the user's documents folder before anything was used,
in the current drawing's folder, in the new folder right after a save there
through the dialog, in the folder last used for an untitled drawing, and in
that folder again after a restart, from the workspace file. Never in the
folder the program was started from. New from Template asks in a dialog of
its own that offers the program's templates; the one chosen makes the new
drawing.

Usage: file_dialog_folder_test.py <zendral executable> <fixture DXF file>
Run under cmake/with_display.sh; without a display the tests are skipped."""

import os
import shutil
import sys
import tempfile
import threading
import unittest

import control_channel_test as channel

FIXTURE = None


class FileDialogFolders(unittest.TestCase):
    def setUp(self):
        if not os.environ.get("DISPLAY"):
            self.skipTest("no display")
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        root = os.path.realpath(tmp.name)
        self.home = os.path.join(root, "home")
        self.documents = os.path.join(self.home, "Documents")
        self.plans = os.path.join(root, "plans")
        self.elsewhere = os.path.join(root, "elsewhere")
        self.started_in = os.path.join(root, "started-in")
        for folder in (self.documents, self.plans, self.elsewhere, self.started_in):
            os.makedirs(folder)
        self.plate = os.path.join(self.plans, "plate.dxf")
        shutil.copyfile(FIXTURE, self.plate)
        self.config = os.path.join(root, "config")

    def start(self):
        """The program on the test's configuration folder and home, started
        from a folder of its own, on a new drawing."""
        saved = {k: os.environ.get(k) for k in ("HOME", "XDG_CONFIG_HOME")}
        here = os.getcwd()
        os.environ["HOME"] = self.home
        os.environ.pop("XDG_CONFIG_HOME", None)
        os.chdir(self.started_in)
        channel.FIXTURE = None
        try:
            self.app = channel.App(self.config)
        finally:
            os.chdir(here)
            for k, v in saved.items():
                if v is None:
                    os.environ.pop(k, None)
                else:
                    os.environ[k] = v
        self.conn = self.app.connect()

    def stop(self):
        reply = self.call("app.quit")
        self.assertEqual(reply["ok"], True, reply)
        self.assertEqual(self.app.proc.wait(timeout=60), 0)
        self.conn.close()
        self.app.stop()

    def call(self, method, params=None):
        return self.app.call(self.conn, method, params)

    def ok(self, method, params=None):
        reply = self.call(method, params)
        self.assertTrue(reply["ok"], (method, params, reply))
        return reply["result"]

    def wait_until(self, check, what):
        found = channel.wait_until(check)
        if not found:
            self.fail(what)
        return found

    def current_path(self):
        docs = self.ok("ui.inspect")["session"]["documents"]
        return next(d["path"] for d in docs if d["active"])

    def open_dialog(self, command, window):
        """Types the command that opens a file dialog, on a connection of its
        own (it is answered once the dialog closes); gives the folder the
        dialog shows once it stands, and the thread that waits for it."""
        opener = self.app.connect()
        self.addCleanup(opener.close)
        thread = threading.Thread(target=self.app.call,
                                  args=(opener, "cmdline.input", {"text": command}))
        thread.start()

        def folder():
            texts = self.ok("ui.elements", {"role": "text", "window": window})
            shown = [t["label"] for t in texts if t["label"].startswith("/")]
            return shown[0] if len(shown) == 1 else None

        still = channel.still_between_frames(lambda: self.ok("ui.inspect")["frame"], folder)
        return self.wait_until(still, "the %s dialog shows no folder" % command), thread

    def shows(self, command, expected):
        """The dialog the command opens starts in the expected folder; Escape
        closes it."""
        window = "zd_save_dialog" if command == "saveas" else "zd_open_dialog"
        shown, thread = self.open_dialog(command, window)
        self.ok("ui.key", {"key": "escape"})
        thread.join(timeout=60)
        self.assertFalse(thread.is_alive(), "the %s dialog stayed open" % command)
        self.assertEqual(shown, expected, command)

    def save_through_the_dialog(self, path):
        shown, thread = self.open_dialog("saveas", "zd_save_dialog")
        # Ctrl+A selects the name the field holds; the path replaces it. The
        # move in between lets go of Ctrl.
        self.ok("ui.key", {"key": "A", "ctrl": True})
        field = self.ok("ui.elements", {"label": "File name", "role": "field"})[0]
        x, y, w, h = field["rect"]
        self.ok("ui.move", {"x": x + w / 2, "y": y + h / 2})
        self.ok("ui.text", {"text": path})
        self.ok("ui.key", {"key": "enter"})
        thread.join(timeout=60)
        self.assertFalse(thread.is_alive(), "the save dialog stayed open")
        self.wait_until(lambda: self.current_path() == path, "%s was not saved" % path)
        return shown

    def test_the_dialogs_start_where_the_drawing_is_else_where_the_user_was(self):
        self.start()
        try:
            # Nothing used yet, an untitled drawing: the documents folder.
            self.shows("open", self.documents)

            # A drawing opened from a file: its folder, for both dialogs.
            self.ok("app.open", {"path": self.plate})
            self.wait_until(lambda: self.current_path() == self.plate, "the drawing did not open")
            self.shows("open", self.plans)
            self.shows("saveas", self.plans)

            # Saved elsewhere through the dialog: the dialogs follow it.
            moved = os.path.join(self.elsewhere, "plate-rev2.dxf")
            self.assertEqual(self.save_through_the_dialog(moved), self.plans)
            self.shows("saveas", self.elsewhere)
            self.shows("open", self.elsewhere)

            # An untitled drawing: the folder last used.
            self.ok("engine.execute", {"command": "new", "params": {}})
            self.wait_until(lambda: self.current_path() is None, "no new drawing")
            self.shows("open", self.elsewhere)
        finally:
            self.stop()

        # The next run remembers it from the workspace file.
        self.start()
        try:
            self.assertIsNone(self.current_path())
            self.shows("open", self.elsewhere)
            self.shows("saveas", self.elsewhere)
        finally:
            self.stop()

    def test_new_from_template_offers_the_templates_and_makes_a_drawing_of_the_one_chosen(self):
        self.start()
        try:
            templates = os.path.join(self.config, "templates")
            shown, thread = self.open_dialog("ui.newtemplate", "zd_template_dialog")
            self.assertEqual(shown, templates)

            def listed():
                items = self.ok("ui.elements", {"role": "item", "window": "zd_template_dialog"})
                return items if len(items) == 2 else None
            items = self.wait_until(listed, "the template dialog lists no two templates")
            self.assertEqual([i["label"] for i in items], ["Imperial.dxf", "Metric.dxf"])
            combo = self.ok("ui.elements", {"role": "combo", "window": "zd_template_dialog"})
            self.assertEqual([c["label"] for c in combo], ["Templates (DWT, DXF)"])

            # A double click on a template is the dialog's Open.
            x, y, w, h = items[1]["rect"]
            self.ok("ui.click", {"x": x + w / 2, "y": y + h / 2, "count": 2})
            thread.join(timeout=60)
            self.assertFalse(thread.is_alive(), "the template dialog stayed open")

            def made():
                docs = self.ok("ui.inspect")["session"]["documents"]
                active = next(d for d in docs if d["active"])
                return active if len(docs) == 2 and active["path"] is None else None
            self.wait_until(made, "no new drawing from the template")
            self.assertEqual(
                self.ok("engine.execute", {"command": "getvar",
                                           "params": {"name": "MEASUREMENT"}})["value"], 1)
            # The dialog keeps the folder of drawings as it was.
            self.shows("open", self.documents)
        finally:
            self.stop()


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    FIXTURE = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
