#!/usr/bin/python3
"""A DWG file is converted in the background: while the converter works on
a damaged file that keeps it busy for minutes, the window answers requests;
Escape stops the converter at once, its private folder goes, the request
that opened the file gets the cancellation as its error, and the drawings
stay as they were. A large DWG file keeps frames coming while it is
converted and read, and its drawing arrives at the end. An open typed at the
command line converts in the background too, and the progress window is
listed among the window's elements. This tree's converter script is used,
beside the installed npm package.

Usage: dwg_background_open_test.py <zendral executable> [corpus folder]
The corpus folder defaults to $ZENDRAL_CORPUS, else /work/shared/corpus.
Run under cmake/with_display.sh; without a display, the corpus or the DWG
converter (scripts/install-deps.sh installs it) the tests are skipped."""

import json
import os
import shutil
import sys
import tempfile
import time
import unittest

import control_channel_test as channel

CORPUS = None
HERE = os.path.dirname(os.path.abspath(__file__))
TREE_SCRIPT = os.path.join(HERE, "..", "..", "..", "dwg", "converter", "dwg2dxf.mjs")
# Generous: nothing here waits for speed, only for a state.
WAIT_S = 120
# The large corpus drawing's conversion and read, in the sanitized build on a
# loaded machine.
LARGE_READ_S = 900


def package_folder():
    data = os.environ.get("XDG_DATA_HOME", "")
    if not data.startswith("/"):
        data = os.path.join(os.environ.get("HOME", ""), ".local", "share")
    return os.path.join(data, "VtCAD", "dwg-converter", "node_modules")


def processes_running(needle):
    """The ids of live processes whose command line holds `needle`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                cmdline = f.read().decode("utf-8", "replace")
            with open(f"/proc/{entry}/stat", encoding="ascii", errors="replace") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            continue
        if needle in cmdline and state != "Z":
            found.append(int(entry))
    return found


class DwgBackgroundOpen(channel.EmptyDrawingCase):
    @classmethod
    def setUpClass(cls):
        cls.hang = os.path.join(CORPUS or "", "hostile", "dwg_converter_hang.dwg")
        if not os.path.exists(cls.hang):
            raise unittest.SkipTest("the hostile corpus drawing is not here")
        if not os.path.isdir(os.path.join(package_folder(), "@mlightcad", "libredwg-web")):
            raise unittest.SkipTest("the DWG converter is not installed "
                                    "(scripts/install-deps.sh installs it)")
        # The program's temporary folder and converter are the test's own.
        cls.scratch = tempfile.TemporaryDirectory()
        cls.tmpdir = os.path.join(cls.scratch.name, "tmp")
        os.mkdir(cls.tmpdir)
        stage = os.path.join(cls.scratch.name, "converter")
        os.mkdir(stage)
        cls.script = os.path.join(stage, "dwg2dxf.mjs")
        shutil.copyfile(TREE_SCRIPT, cls.script)
        os.symlink(package_folder(), os.path.join(stage, "node_modules"))
        cls.saved_env = {k: os.environ.get(k) for k in ("TMPDIR", "ZENDRAL_DWG_CONVERTER")}
        os.environ["TMPDIR"] = cls.tmpdir
        os.environ["ZENDRAL_DWG_CONVERTER"] = cls.script
        try:
            super().setUpClass()
        finally:
            for k, v in cls.saved_env.items():
                if v is None:
                    os.environ.pop(k, None)
                else:
                    os.environ[k] = v

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.scratch.cleanup()

    def work_folders(self):
        return [n for n in os.listdir(self.tmpdir) if n.startswith("zendral-dwg-")]

    def test_the_window_answers_during_a_conversion_and_escape_stops_it(self):
        before = self.entities()
        opener = self.app.connect()
        self.addCleanup(opener.close)
        opener.send_raw((json.dumps({"id": 7, "method": "app.open", "token": self.app.token,
                                     "params": {"path": self.hang}}) + "\n").encode())
        converter = self.wait_until(lambda: processes_running(self.script), WAIT_S)
        self.assertTrue(converter, "waited for the converter to start")
        self.assertTrue(self.work_folders(), "the conversion has its folder")

        # Answered while the converter still runs.
        self.assertEqual(self.call("ping"), {"id": 1, "ok": True, "result": "pong"})
        self.assertTrue(processes_running(self.script), "the converter ended before the ping")
        # Still answering, a while into the conversion.
        self.assertEqual(self.call("ping"), {"id": 1, "ok": True, "result": "pong"})
        self.assertTrue(processes_running(self.script), "the converter ended on its own")

        self.ok("ui.key", {"key": "Escape"})
        self.assert_cancelled(opener, 7, "Escape")
        self.assertEqual(self.entities(), before)
        self.assertEqual(self.call("ping"), {"id": 1, "ok": True, "result": "pong"})

    def assert_cancelled(self, opener, rid, how):
        """The deferred reply of request `rid` says the conversion was
        cancelled; the converter ends and leaves no folder."""
        reply = json.loads(opener.line())
        self.assertEqual(reply["id"], rid)
        self.assertFalse(reply["ok"], reply)
        self.assertIn("the DWG conversion was cancelled", reply["error"])
        self.assertTrue(self.wait_until(lambda: not processes_running(self.script), WAIT_S),
                        "the converter runs on after " + how)
        self.assertEqual(self.work_folders(), [])

    def test_the_command_line_escape_stops_an_open_of_a_dwg_run_as_a_command(self):
        opener = self.app.connect()
        self.addCleanup(opener.close)
        opener.send_raw((json.dumps({"id": 9, "method": "engine.execute", "token": self.app.token,
                                     "params": {"command": "open",
                                                "params": {"path": self.hang}}}) + "\n").encode())
        self.assertTrue(self.wait_until(lambda: processes_running(self.script), WAIT_S),
                        "waited for the converter to start")
        self.assertEqual(self.call("ping"), {"id": 1, "ok": True, "result": "pong"})
        self.assertTrue(processes_running(self.script), "the converter ended before the ping")
        self.ok("cmdline.key", {"key": "escape"})
        self.assert_cancelled(opener, 9, "the command line's Escape")

    def test_an_open_typed_at_the_command_line_converts_in_the_background(self):
        before = self.entities()
        line = "open " + json.dumps({"path": self.hang})
        # The line is answered at once: the conversion goes on behind it.
        typed = self.ok("cmdline.input", {"text": line})
        self.assertNotIn("error", typed, typed)
        self.assertTrue(self.wait_until(lambda: processes_running(self.script), WAIT_S),
                        "waited for the converter to start")
        self.assertEqual(self.call("ping"), {"id": 1, "ok": True, "result": "pong"})
        self.assertTrue(processes_running(self.script), "the converter ended before the ping")

        # The progress window is listed with the window's other texts.
        name = os.path.basename(self.hang)

        def progress():
            return [e for e in self.ok("ui.elements", {"window": "zd_opening"})
                    if e["label"].startswith("Opening " + name + "... ")]

        shown = self.wait_until(progress, WAIT_S)
        self.assertTrue(shown, self.ok("ui.elements", {"window": "zd_opening"}))
        self.assertEqual(shown[0]["role"], "text")
        self.assertTrue(shown[0]["visible"], shown)

        self.ok("ui.key", {"key": "Escape"})
        self.assertTrue(self.wait_until(lambda: not processes_running(self.script), WAIT_S),
                        "the converter runs on after Escape")
        self.assertTrue(self.wait_until(lambda: not progress(), WAIT_S),
                        "the progress window stays after the cancel")
        self.assertEqual(self.work_folders(), [])
        self.assertEqual(self.entities(), before)
        self.assertTrue(self.wait_until(lambda: any("the DWG conversion was cancelled" in h
                                                    for h in self.state()["history"]), WAIT_S),
                        self.state()["history"])

    def test_frames_keep_coming_while_a_large_dwg_is_converted_and_read(self):
        large = os.path.join(CORPUS or "", "aec_objects", "AecObjects.dwg")
        if not os.path.exists(large):
            self.skipTest("the large corpus drawing is not here")
        opener = self.app.connect()
        self.addCleanup(opener.close)
        opener.send_raw((json.dumps({"id": 8, "method": "app.open", "token": self.app.token,
                                     "params": {"path": large}}) + "\n").encode())
        self.assertTrue(self.wait_until(lambda: processes_running(self.script), WAIT_S),
                        "waited for the converter to start")
        first = self.ok("ui.inspect")["frame"]
        # Frames are drawn while the converter still runs.
        later = self.wait_until(lambda: self.ok("ui.inspect")["frame"] > first + 2, WAIT_S)
        self.assertTrue(later, "no frames were drawn during the conversion")
        self.assertTrue(processes_running(self.script), "the conversion ended first")
        reply = json.loads(opener.line())
        self.assertEqual(reply["id"], 8)
        if not reply["ok"]:
            # The channel stops waiting for a reply after its own minute while
            # the open goes on; on a busy machine the read of this 100 MB
            # drawing can take longer than that, so the drawing is waited for.
            self.assertEqual(reply, {"error": "timeout", "id": 8, "ok": False,
                                     "state": "may-have-run"})

            def opened():
                docs = self.ok("ui.inspect")["session"]["documents"]
                return docs[-1]["path"] == large

            self.assertTrue(self.wait_until(opened, LARGE_READ_S),
                            "waited for the large drawing to be opened")
        document = self.ok("ui.inspect")["session"]["documents"][-1]
        self.assertEqual(document["path"], large)
        self.assertGreater(document["entities"], 0, document)
        if reply["ok"]:
            self.assertEqual(reply["result"]["entities"], document["entities"], reply)
        self.assertEqual(self.work_folders(), [])


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    corpus = os.environ.get("ZENDRAL_CORPUS") or "/work/shared/corpus"
    CORPUS = sys.argv[2] if len(sys.argv) > 2 else corpus
    unittest.main(argv=[sys.argv[0]], verbosity=2)
