#!/usr/bin/python3
"""Autosave and recovery after a crash, with the real program: a line drawn,
the autosave copy written in the background, the process killed outright,
and at the next start the recovery prompt offers the drawing back. Also the
temporary files that a run killed in the middle of a write leaves: the next
start deletes those of its own folders, the next save those of the folder it
saves into, and never a file of a running process or one named otherwise.

The autosave interval comes from ZENDRAL_AUTOSAVE_SECONDS (SAVETIME counts
whole minutes).

Usage: recovery_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import glob
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import control_channel_test as channel

ZENDRAL = None
WAIT_S = 90.0


class Run:
    """One zendral process on a configuration folder that outlives it."""

    def __init__(self, config, logs, seconds):
        self.config = config
        self.port = channel.free_port()
        # A token left by a killed run must not be taken for this run's.
        try:
            os.remove(os.path.join(config, "control-token"))
        except FileNotFoundError:
            pass
        env = dict(os.environ)
        env["ZENDRAL_CONFIG_DIR"] = config
        env["ZENDRAL_AUTOSAVE_SECONDS"] = str(seconds)
        env.pop("ZENDRAL_CONTROL_TOKEN", None)
        env.pop("ZENDRAL_CONTROL_PORT", None)
        env["LSAN_OPTIONS"] = "detect_leaks=0"
        env["VT_NO_SPLASH"] = "1"
        self.err = open(os.path.join(logs, "stderr-%d.txt" % self.port), "w")
        self.proc = subprocess.Popen([ZENDRAL, "--control", str(self.port)], env=env,
                                     stdout=subprocess.DEVNULL, stderr=self.err)
        def connected():
            try:
                with open(os.path.join(config, "control-token"), encoding="ascii") as f:
                    token = f.read().strip()
                return token, channel.Conn(self.port)
            except OSError:
                return None

        # A program that ended never opens its channel: stop looking then.
        found = channel.wait_until(
            lambda: (None, None) if self.proc.poll() is not None else connected(), WAIT_S)
        self.token, self.conn = found if found else (None, None)
        if self.token is None:
            self.kill()
            raise RuntimeError("the control channel did not open")

    def call(self, method, params=None):
        app = channel.App.__new__(channel.App)
        app.token = self.token
        return app.call(self.conn, method, params)

    def kill(self):
        if self.conn is not None:
            self.conn.close()
            self.conn = None
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
        self.proc.wait(timeout=30)
        self.err.close()


def wait_for(probe, limit=WAIT_S):
    return channel.wait_until(probe, limit) or None


class Recovery(unittest.TestCase):
    def setUp(self):
        if not os.environ.get("DISPLAY"):
            raise unittest.SkipTest("no display")
        self.tmp = tempfile.TemporaryDirectory()
        self.config = os.path.join(self.tmp.name, "config")
        self.folder = os.path.join(self.config, "autosave")

    def tearDown(self):
        self.tmp.cleanup()

    def copies(self):
        return sorted(glob.glob(os.path.join(glob.escape(self.folder), "*.sv$")))

    def test_a_killed_session_leaves_a_copy_that_the_next_start_offers(self):
        first = Run(self.config, self.tmp.name, 1)
        try:
            reply = first.call("engine.execute",
                               {"command": "line", "params": {"points": [[0, 0], [10, 5]]}})
            self.assertTrue(reply["ok"], reply)
            copies = wait_for(self.copies)
            self.assertTrue(copies, "no autosave copy was written")
            # The session's lock stands beside it while the program runs.
            self.assertTrue(glob.glob(os.path.join(glob.escape(self.folder), "*.lock")))
        finally:
            first.kill()
        self.assertEqual(self.copies(), copies)
        copy = copies[0]
        self.assertTrue(os.path.basename(copy).startswith("Drawing1_"), copy)

        second = Run(self.config, self.tmp.name, 1)
        try:
            def open_button():
                reply = second.call("ui.elements", {"label": "Open", "role": "button"})
                self.assertTrue(reply["ok"], reply)
                return reply["result"]
            self.assertTrue(wait_for(open_button), "no recovery prompt")
            # A new prompt finds its size and place over its first frames.
            buttons = wait_for(channel.still_between_frames(
                lambda: second.call("ui.inspect")["result"]["frame"], open_button))
            self.assertEqual(len(buttons), 1, buttons)
            self.assertTrue(second.call("ui.elements", {"label": "Later", "role": "button"})
                            ["result"])
            x, y, w, h = buttons[0]["rect"]
            self.assertTrue(second.call("ui.click", {"x": x + w / 2, "y": y + h / 2})["ok"])

            def recovered():
                docs = second.call("ui.inspect")["result"]["session"]["documents"]
                return len(docs) == 2 and docs
            docs = wait_for(recovered)
            self.assertTrue(docs, "the copy was not opened")
            # The prompt goes once its drawing is open (a frame may show both).
            self.assertTrue(wait_for(lambda: not open_button()), "the prompt stayed")
            inspect = second.call("drawing.inspect", {"entities": True})
            self.assertTrue(inspect["ok"], inspect)
            lines = [e for e in inspect["result"]["entities"] if e["type"] == "Line"]
            self.assertEqual(len(lines), 1, inspect["result"])
            geometry = lines[0]["geometry"]
            self.assertEqual((geometry["a"]["x"], geometry["a"]["y"]), (0.0, 0.0), geometry)
            self.assertEqual((geometry["b"]["x"], geometry["b"]["y"]), (10.0, 5.0), geometry)

            # The copy stays until the recovered drawing is saved.
            time.sleep(2.5)
            self.assertIn(copy, self.copies())
            saved = os.path.join(self.tmp.name, "recovered.dxf")
            reply = second.call("engine.execute", {"command": "saveas", "params": {"path": saved}})
            self.assertTrue(reply["ok"], reply)
            self.assertTrue(wait_for(lambda: copy not in self.copies()),
                            "the copy outlived the save")

            reply = second.call("app.quit")
            self.assertTrue(reply["ok"], reply)
            self.assertEqual(second.proc.wait(timeout=60), 0)
        finally:
            second.kill()
        # A clean exit leaves neither copies nor locks behind.
        self.assertEqual(os.listdir(self.folder), [])

    def test_temporary_files_of_killed_runs_go_at_the_next_start_and_save(self):
        os.makedirs(self.folder)
        drawings = os.path.join(self.tmp.name, "drawings")
        os.makedirs(drawings)
        # A process that has ended, and one that runs: this test's own.
        ended = subprocess.Popen(["true"])
        ended.wait()
        now = "%x" % int(time.time() * 1000)
        dead = "%d-%s" % (ended.pid, now)
        live = "%d-%s" % (os.getpid(), now)

        def temp(folder, name, tag):
            path = os.path.join(folder, "%s.zendral-tmp.%s.a1b2c3d4" % (name, tag))
            with open(path, "w") as f:
                f.write("half a file")
            return path

        stale_start = [temp(self.folder, "Plan_%s_1.sv$" % dead, dead),
                       temp(self.config, "workspace.json", dead)]
        stale_save = temp(drawings, "plan.dxf", dead)
        kept = [temp(self.folder, "Plan_%s_1.sv$" % live, live),
                temp(self.config, "prefs.json", live),
                temp(drawings, "plan.dxf", live)]
        # Names like ours that are not: no tag, and no random end.
        for folder in (self.folder, drawings):
            for name in ("plan.dxf.zendral-tmp.a1b2c3d4", "plan.dxf.zendral-tmp." + dead):
                with open(os.path.join(folder, name), "w") as f:
                    f.write("not ours")
                kept.append(os.path.join(folder, name))

        run = Run(self.config, self.tmp.name, 60)
        try:
            # The channel opens after start-up has cleaned its folders.
            for path in stale_start:
                self.assertFalse(os.path.exists(path), path)
            self.assertTrue(os.path.exists(stale_save), "deleted before any save there")
            reply = run.call("engine.execute", {"command": "saveas", "params":
                                                {"path": os.path.join(drawings, "plan.dxf")}})
            self.assertTrue(reply["ok"], reply)
            self.assertFalse(os.path.exists(stale_save), stale_save)
            for path in kept:
                self.assertTrue(os.path.exists(path), path)
        finally:
            run.kill()


if __name__ == "__main__":
    ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
