#!/usr/bin/python3
"""Every dialog of the real program at the smallest size of its window: each
one opened, and every control it lists seen whole, none cut by the edge of
its window, column or clip region, nor by the edge of the screen, as
`ui.elements` reports them (`clipped`, `visible`).

The dialogs: the drawing-recovery prompt (a first run leaves autosave copies
of two drawings with long names and is killed), the Layer Properties Manager,
Quick Select, the 3D mouse settings, the plot preview, a dialog this build
does not have yet, the close prompt, and the save and open dialogs.

Usage: dialogs_fit_test.py <zendral executable>
Run under cmake/with_display.sh; without a display the tests are skipped."""

import glob
import os
import sys
import tempfile
import threading
import unittest

import control_channel_test as channel
import workflow_test

# The window's minimum size.
SMALLEST = (900, 560)
# Drawings whose names make the recovery prompt wider than it is at first,
# and one too wide even for the widest prompt the window has room for, which
# wraps (autosave copies keep 80 characters of a name, extension included).
LONG_NAME = "Countersunk mounting plate for the second gearbox revision"
LONGER_NAME = "WWMW-MWWM WALKWAY MEZZANINE WM-101 MW-202 WW-303 MM-404 WELDMENT MWWM-WWMM-W"


def leave_recovery_copies(config):
    """Runs the program once on the configuration folder: two drawings saved
    under long names, changed, autosaved, and the process killed."""
    saved = os.environ.get("ZENDRAL_AUTOSAVE_SECONDS")
    os.environ["ZENDRAL_AUTOSAVE_SECONDS"] = "1"
    try:
        first = channel.App(config)
    finally:
        if saved is None:
            os.environ.pop("ZENDRAL_AUTOSAVE_SECONDS")
        else:
            os.environ["ZENDRAL_AUTOSAVE_SECONDS"] = saved
    try:
        conn = first.connect()
        for i, name in enumerate((LONG_NAME, LONGER_NAME)):
            path = os.path.join(os.path.dirname(config), name + ".dxf")
            steps = [("saveas", {"path": path}), ("line", {"points": [[0, 0], [10, 5]]})]
            if i > 0:
                steps.insert(0, ("new", {}))
            for command, params in steps:
                reply = first.call(conn, "engine.execute", {"command": command, "params": params})
                assert reply["ok"], reply
        folder = os.path.join(config, "autosave")
        assert channel.wait_until(
            lambda: len(glob.glob(os.path.join(glob.escape(folder), "*.sv$"))) >= 2), \
            "the autosave copies were not written"
        conn.close()
    finally:
        first.proc.kill()
        first.proc.communicate(timeout=30)


class DialogsFit(channel.AppCase):
    @classmethod
    def setUpClass(cls):
        if not os.environ.get("DISPLAY"):
            raise unittest.SkipTest("no display")
        cls.tmp = tempfile.TemporaryDirectory()
        config = os.path.join(cls.tmp.name, "config")
        channel.FIXTURE = None
        leave_recovery_copies(config)
        cls.app = channel.App(config)

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            cls.tmp.cleanup()

    def frame(self):
        return self.ok("ui.inspect")["frame"]

    def windows(self):
        return {e["window"] for e in self.ok("ui.elements") if e["visible"]}

    def controls(self, window):
        return self.ok("ui.elements", {"window": window})

    def settled_controls(self, window):
        """The window's controls once two frames list the same."""
        still = channel.still_between_frames(self.frame, lambda: self.controls(window))
        found = self.wait_until(still)
        self.assertTrue(found, "window %r lists no controls" % window)
        return found

    def assert_fits(self, window, expected, scrolls=False):
        """Every control of the window shown whole; with `scrolls`, a control
        out of view counts as whole where the channel says its region
        scrolls to it (it is not `clipped`), as the columns of a table band
        with a scroll bar of its own."""
        controls = self.settled_controls(window)
        labels = {c["label"] for c in controls}
        self.assertTrue(set(expected) <= labels, (window, expected, sorted(labels)))
        cut = [(c["label"], c["role"], c["rect"]) for c in controls
               if c["clipped"] or (not c["visible"] and not scrolls)]
        self.assertEqual(cut, [], "%s: controls not shown whole at %dx%d" % ((window,) + SMALLEST))

    def new_window(self, before, label):
        """The window that came up since `before` and lists `label`."""
        def found():
            for w in self.windows() - before:
                if any(c["label"] == label for c in self.controls(w)):
                    return w
            return None
        window = self.wait_until(found)
        self.assertIsNotNone(window, "no new window lists %r" % label)
        return window

    def escape_closes(self, window):
        """Escape closes the window; a text field that took the keyboard
        when the window opened takes the first Escape itself."""
        self.ok("ui.key", {"key": "escape"})
        # A settled frame comes after the Escape was handled: a window still
        # there then had its Escape taken by a field.
        workflow_test.frame_shot(self)
        if window in self.windows():
            self.ok("ui.key", {"key": "escape"})
        self.gone(window)

    def gone(self, window):
        self.assertTrue(self.wait_until(lambda: window not in self.windows()),
                        "window %r stayed" % window)

    def test_0_the_window_at_its_smallest(self):
        self.ok("ui.resize", {"width": SMALLEST[0], "height": SMALLEST[1]})
        self.assertTrue(self.wait_until(
            lambda: self.ok("ui.inspect")["window"] == [float(v) for v in SMALLEST]),
            self.ok("ui.inspect")["window"])

    def test_1_the_recovery_prompt(self):
        later = self.wait_until(
            lambda: [c for c in self.ok("ui.elements", {"label": "Later"}) if c["visible"]])
        self.assertEqual(len(later), 1, later)
        later = later[0]
        window = later["window"]
        self.assert_fits(window, ["Drawing Recovery", LONG_NAME + ".dxf", LONGER_NAME + ".dxf",
                                  "Open", "Discard", "Later",
                                  "Opened drawings have no file name: save them to keep them."])
        # Both rows' buttons; the widest name on two lines.
        controls = self.controls(window)
        buttons = [c["label"] for c in controls if c["role"] == "button"]
        self.assertEqual(sorted(buttons), ["Discard", "Discard", "Later", "Open", "Open"])
        height = {c["label"]: c["rect"][3] for c in controls}
        self.assertGreater(height[LONGER_NAME + ".dxf"], 1.5 * height[LONG_NAME + ".dxf"])
        # Clicked where it stands once the prompt has found its place.
        self.click(self.settled("Later", later["role"]))
        self.gone(window)

    def test_2_the_dialogs(self):
        self.run_command("new")
        openers = [
            # The layer table keeps its columns' widths and scrolls across
            # to the last ones at this size.
            ("Layer Properties Manager", "ui.dialog.layers", "New Layer",
             ["New Layer", "Save State", "Search for layer", "Description"], True),
            ("Quick Select", "ui.dialog.qselect", "Value:", ["Value:"], False),
            ("3D mouse settings", "ui.spacemouse", "Calibrate", ["Calibrate"], False),
            ("plot preview", "preview", "Close", [], False),
            ("About box", "ui.dialog.about", "Reduce motion",
             ["Reduce motion", "Copyright \u00a9 2024 Vantor Systems. All rights reserved."],
             False),
        ]
        for name, command, label, expected, scrolls in openers:
            with self.subTest(name):
                before = self.windows()
                self.ok("cmdline.input", {"text": command})
                window = self.new_window(before, label)
                self.assert_fits(window, expected, scrolls)
                self.escape_closes(window)

    def test_3_the_close_prompt(self):
        self.run_command("line", {"points": [[0, 0], [10, 5]]})
        before = self.windows()
        self.ok("ui.key", {"key": "w", "ctrl": True})
        window = self.new_window(before, "Don't Save")
        self.assert_fits(window, ["Save", "Cancel", "Don't Save"])
        self.ok("ui.key", {"key": "escape"})
        self.gone(window)

    def test_4_the_file_dialogs(self):
        for command, confirm in (("saveas", "Save"), ("open", "Open")):
            with self.subTest(command):
                before = self.windows()
                # The command is answered when its dialog closes.
                opener = self.app.connect()
                thread = threading.Thread(
                    target=self.app.call, args=(opener, "cmdline.input", {"text": command}))
                thread.start()
                try:
                    window = self.new_window(before, confirm)
                    self.assert_fits(window, ["Up", "File name", confirm, "Cancel"])
                finally:
                    self.ok("ui.key", {"key": "escape"})
                    thread.join(timeout=60)
                    opener.close()
                self.assertFalse(thread.is_alive(), "the %s dialog stayed open" % command)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
