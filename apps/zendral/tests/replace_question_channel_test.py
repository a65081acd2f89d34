#!/usr/bin/python3
"""A file name typed into the File name field of a save dialog and confirmed
with Enter, as a user does, over a file that is already there: every save
dialog (Save As, the plot's, EXPORT's and EXPORTPDF's) asks before it
replaces the file, and the Enter that confirmed the name is not taken as the
question's answer. Escape on the question keeps the file; Enter pressed once
the question shows replaces it.

Usage: replace_question_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import os
import sys
import tempfile
import threading
import unittest

import control_channel_test as channel

KEPT = "kept until replaced"


class EnterInTheNameField(channel.EmptyDrawingCase):
    def question(self, name):
        """The replace question about that file name, if it shows."""
        asked = "%s already exists. Replace it?" % name
        for e in self.ok("ui.elements", {"role": "text"}):
            if e["label"] == asked:
                return e
        return None

    def content(self, path):
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def start(self, text):
        """Types the command on a connection of its own, which is answered
        once its dialog closes: the connection and the waiting thread."""
        opener = self.app.connect()

        def run():
            self.app.call(opener, "cmdline.input", {"text": text})

        thread = threading.Thread(target=run)
        thread.start()
        return opener, thread

    def open_plot_save_dialog(self):
        self.ok("cmdline.input", {"text": "PLOT"})
        self.dialog_is("plot")
        self.click(self.settled("OK", "button"))

    def close_plot_window(self):
        """The Plot window stays once its save dialog is cancelled."""
        self.dialog_is("plot")
        self.ok("ui.key", {"key": "escape"})

    def check_enter_asks(self, opens, name, replace):
        """Opens a save dialog with `opens`, types the path of an existing file
        into the focused name field and presses Enter: the question must show
        with the file untouched. Escape (or, with `replace`, Enter) answers."""
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(KEPT)
            waiter = opens()
            try:
                self.settled("File name", "field")
                self.type_file_name(path)
                self.ok("ui.key", {"key": "enter"})

                # Either the question shows, or the Enter answered it at once
                # and the dialog went away over the replaced file.
                def asked_or_gone():
                    return (self.question(name) is not None or not self.visible("File name", "field")
                            or self.content(path) != KEPT)

                self.assertTrue(self.wait_until(asked_or_gone),
                                "waited for the question or the dialog's end after Enter")
                self.assertEqual(self.content(path), KEPT,
                                 "the Enter that confirmed %s replaced the file unasked" % name)
                self.assertIsNotNone(self.question(name), "no question after Enter on %s" % name)
                self.settled("Replace", "button")
                if replace:
                    self.ok("ui.key", {"key": "enter"})
                    self.assertTrue(self.wait_until(lambda: self.content(path) != KEPT),
                                    "Enter on the question did not replace %s" % name)
                    self.dialog_is(None)
                else:
                    self.ok("ui.key", {"key": "escape"})
                    self.assertTrue(self.wait_until(lambda: self.question(name) is None),
                                    "the question stayed after Escape")
                    self.assertTrue(self.visible("File name", "field"),
                                    "the dialog closed with the question")
                    self.assertEqual(self.content(path), KEPT)
                    self.ok("ui.key", {"key": "escape"})
                    self.assertTrue(self.wait_until(lambda: not self.visible("File name", "field")),
                                    "the save dialog stayed after Escape")
                    self.assertEqual(self.content(path), KEPT)
            finally:
                if waiter is not None:
                    opener, thread = waiter
                    thread.join(timeout=120)
                    opener.close()
                    self.assertFalse(thread.is_alive(), "the command did not end with its dialog")

    def test_every_save_dialog_asks_after_enter_in_the_name_field(self):
        self.assert_drawing_empty()
        self.run_command("line", {"points": [[0, 0], [100, 50]]})
        plot = self.open_plot_save_dialog
        cases = (
            ("Save As", lambda: self.start("saveas"), "plan.dxf", False),
            ("the plot's save dialog", plot, "sheet.pdf", False),
            ("EXPORT", lambda: self.start("export"), "lines.svg", False),
            ("EXPORTPDF", lambda: self.start("exportpdf"), "sheets.pdf", False),
            ("Save As, replaced", lambda: self.start("saveas"), "plan.dxf", True),
        )
        for label, opens, name, replace in cases:
            with self.subTest(label):
                self.check_enter_asks(opens, name, replace)
                if opens is plot and not replace:
                    self.close_plot_window()
                self.dialog_is(None)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
