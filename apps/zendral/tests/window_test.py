#!/usr/bin/python3
"""Starts the real zendral executable on a display and checks what a user
sees of it from outside: the window opens, drawings named on the command
line are read in the background with their messages in the log, the folders
it makes are private, and a close request ends the process cleanly.

Usage: window_test.py <zendral executable> <folder with fixture DXF files>
Run under xvfb-run; without a display the window tests are skipped."""

import os
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

ZENDRAL = None
DATA = None
WAIT_S = 90.0


def read_log(config):
    path = os.path.join(config, "logs", "zendral.log")
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def wait_for(predicate, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.2)
    return predicate()


class Run:
    """One zendral process with its own configuration folder."""

    def __init__(self, args, env_extra=None):
        self.tmp = tempfile.TemporaryDirectory()
        self.config = os.path.join(self.tmp.name, "config")
        env = dict(os.environ)
        env["ZENDRAL_CONFIG_DIR"] = self.config
        env.pop("ZENDRAL_CONTROL_PORT", None)

        # The start-up splash would cover the first screenshots and take the first clicks.
        env["VT_NO_SPLASH"] = "1"

        env.update(env_extra or {})
        self.proc = subprocess.Popen([ZENDRAL] + args, env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, errors="replace")

    def log(self):
        return read_log(self.config)

    def close(self):
        """Sends the close request and gives (exit status, stderr)."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            _, err = self.proc.communicate(timeout=WAIT_S)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            _, err = self.proc.communicate()
            raise AssertionError("zendral did not end after the close request:\n" + err)
        return self.proc.returncode, err

    def cleanup(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.communicate()
        self.tmp.cleanup()


def have_display():
    return bool(os.environ.get("DISPLAY"))


@unittest.skipUnless(have_display(), "no display")
class WindowTest(unittest.TestCase):
    def start(self, args):
        run = Run(args)
        self.addCleanup(run.cleanup)
        return run

    def test_window_opens_and_a_close_request_ends_it_cleanly(self):
        run = self.start([])
        self.assertTrue(wait_for(lambda: "zendral: window open" in run.log(), WAIT_S),
                        "no window message in the log:\n" + run.log())
        status, err = run.close()
        self.assertEqual(status, 0, err)

    def test_background_opening_reports_each_file(self):
        good = os.path.join(DATA, "small_drawing.dxf")
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        broken = os.path.join(scratch.name, "broken.dxf")
        with open(broken, "w") as f:
            f.write("not a drawing\n")
        missing = os.path.join(scratch.name, "missing.dxf")
        cases = [
            ("good file", "INFO", "opened " + good),
            ("broken file", "WARN",
             "invalid parameters for `open`: line 1: bad group code `not a drawing`"),
            ("missing file", "WARN",
             "invalid parameters for `open`: " + missing + ": No such file or directory"),
        ]
        run = self.start([good, broken, missing])
        expected = ["%s [main] zendral_ui::opening: %s" % (level.ljust(5), text)
                    for _, level, text in cases]
        self.assertTrue(wait_for(lambda: all(e in run.log() for e in expected), WAIT_S),
                        "opening messages missing from the log:\n" + run.log())
        # The window stays up after failed openings; the opened drawing has no
        # unsaved changes, so the close request is not held back.
        self.assertIsNone(run.proc.poll())
        status, err = run.close()
        self.assertEqual(status, 0, err)
        for name, _, text in cases:
            with self.subTest(name):
                self.assertIn(text, run.log())

    def test_folders_are_private_and_the_log_file_is_the_users(self):
        run = self.start([])
        self.assertTrue(wait_for(lambda: "window open" in run.log(), WAIT_S), run.log())
        status, err = run.close()
        self.assertEqual(status, 0, err)
        for folder in ["logs", "support", "autosave"]:
            with self.subTest(folder):
                mode = stat.S_IMODE(os.stat(os.path.join(run.config, folder)).st_mode)
                self.assertEqual(mode, 0o700, oct(mode))
        mode = stat.S_IMODE(os.stat(os.path.join(run.config, "logs", "zendral.log")).st_mode)
        self.assertEqual(mode, 0o600, oct(mode))


class NoDisplayTest(unittest.TestCase):
    def run_without_display(self, args):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        with tempfile.TemporaryDirectory() as tmp:
            env["ZENDRAL_CONFIG_DIR"] = tmp
            done = subprocess.run([ZENDRAL] + args, env=env, capture_output=True, text=True,
                                  errors="replace", timeout=WAIT_S)
            # Nothing that needs a window ran: not even the log folder was made.
            self.assertEqual(os.listdir(tmp), [], args)
        return done

    def test_without_a_display_it_fails_with_a_message(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        with tempfile.TemporaryDirectory() as tmp:
            env["ZENDRAL_CONFIG_DIR"] = tmp
            done = subprocess.run([ZENDRAL], env=env, capture_output=True, text=True,
                                  errors="replace", timeout=WAIT_S)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertRegex(done.stderr, r"(?m)^Error: .+")

    def test_run_script_says_how_to_start_on_a_virtual_display(self):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                              "scripts", "run.sh")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for args, shown in [([], ""), (["my plan.dxf", "--sample"], " my\\ plan.dxf --sample")]:
            with self.subTest(args):
                # It ends before building anything, so this takes no time.
                done = subprocess.run(["bash", script] + args, env=env, capture_output=True,
                                      text=True, errors="replace", timeout=WAIT_S)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertEqual(done.stderr,
                                 "No display here. To run the application on a virtual display:\n"
                                 "    xvfb-run -a bash scripts/run.sh%s\n" % shown)

    def test_help_prints_the_usage_and_opens_no_window(self):
        for flag in ("--help", "-h"):
            with self.subTest(flag):
                done = self.run_without_display(["a.dxf", flag, "--nonsense"])
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertTrue(done.stdout.startswith("Usage: zendral [options] [drawing ...]\n"),
                                done.stdout)
                for word in ("--control PORT", "ZENDRAL_CONFIG_DIR", "ZENDRAL_LOG"):
                    self.assertIn(word, done.stdout)
                self.assertEqual(done.stderr, "")

    def test_an_unknown_option_is_refused_before_any_window(self):
        for arg in ("--x", "-"):
            with self.subTest(arg):
                done = self.run_without_display(["a.dxf", arg, "--help"])
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertEqual(done.stderr,
                                 "zendral: unknown option '%s'; see zendral --help\n" % arg)


if __name__ == "__main__":
    ZENDRAL = os.path.abspath(sys.argv[1])
    DATA = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
