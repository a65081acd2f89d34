#!/usr/bin/python3
"""A dialog left open and untouched draws no frames, in the real program, as
the main window at rest does: once its field's caret has stopped blinking the
loop that runs the dialog rests with no repaint scheduled (a request finds it
"resting"), and requests that change nothing draw no frame. Input starts the
caret blinking again for a while, and the dialog then rests once more. The
save dialog runs a loop of its own over the window; the others are drawn by
the main loop, as the palettes are, whose field holding the keyboard rests
the window in the same way.

Usage: dialog_rest_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import os
import sys
import tempfile
import unittest

import control_channel_test as channel
import save_dialog_test


class RestCase(channel.EmptyDrawingCase):
    # The caret blinks for two seconds after input rather than ten, so that
    # the waits for the loop to rest are short; what is checked stays.
    app_env = {"ZENDRAL_CARET_BLINK_SECONDS": "2"}

    def inspect(self):
        return self.ok("ui.inspect")

    def drawn(self):
        """Frames drawn so far, whole or in part."""
        perf = self.inspect()["perf"]
        return perf["drawnWhole"] + perf["drawnInPart"]

    def assert_rests(self, what):
        """Waits until a request finds the loop resting, then checks that
        requests which change nothing draw nothing. The deadline only fails
        a dialog that never comes to rest; a frame the layout still needed
        on a busy machine is given another try, a dialog that draws for
        every request fails each of them."""
        drew = []
        for _ in range(5):
            rested = self.wait_until(lambda: self.inspect()["loopBefore"] == "resting")
            last = self.inspect()
            self.assertTrue(rested, "%s never stopped running frames: the loop went on %s, %s" %
                            (what, last["loopBefore"], last["perf"]))
            before = self.drawn()
            for _ in range(3):
                self.inspect()
            drew.append(self.drawn() - before)
            if drew[-1] == 0:
                return
        self.fail("%s drew frames while nothing changed: %s" % (what, drew))


class DialogsRest(RestCase):
    def test_the_save_dialog_rests_and_its_caret_blinks_only_after_input(self):
        opener, thread, answer = save_dialog_test.SaveDialogThroughTheChannel.start_saveas(self)
        try:
            field = self.settled("File name", "field")
            self.assert_rests("the save dialog")

            # A key typed into the name field is drawn, and the caret blinks
            # after it on a timer; then the dialog rests again.
            before = self.drawn()
            x, y = self.middle(field)
            self.ok("ui.move", {"x": x, "y": y})
            self.ok("ui.text", {"text": "x"})
            self.assertTrue(self.wait_until(lambda: self.drawn() > before),
                            "the typed key was never drawn")
            self.assertTrue(self.wait_until(lambda: self.inspect()["loopBefore"] == "timer"),
                            "the caret did not blink after input")
            self.assert_rests("the save dialog after input")
        finally:
            self.ok("ui.key", {"key": "escape"})
            thread.join(timeout=120)
            opener.close()
        self.assertFalse(thread.is_alive(), "SAVEAS was never answered")
        self.assertTrue(answer["reply"]["ok"], answer["reply"])

    def test_dialogs_of_the_main_loop_rest(self):
        cases = [
            ("cmdline.input", {"text": "UNITS"}, "units"),
            ("cmdline.input", {"text": "DS"}, "dsettings"),
            ("cmdline.input", {"text": "PAGESETUP"}, "pagesetup"),
            ("cmdline.input", {"text": "PLOT"}, "plot"),
            ("ui.menu.invoke", {"command": "ui.dialog.blocks"}, "blocks"),
        ]
        for method, params, name in cases:
            with self.subTest(dialog=name):
                self.ok(method, params)
                self.dialog_is(name)
                try:
                    self.assert_rests("the %s dialog" % name)
                finally:
                    self.ok("ui.menu.invoke", {"command": "ui.dialog.close"})
                    self.dialog_is(None)



# A program of its own: the field's edit and the keyboard it held leave
# nothing behind for the dialogs' tests.
class PaletteRests(RestCase):
    def test_a_palette_field_holding_the_keyboard_rests(self):
        # A drawing opened from a file, so that it has no unsaved change
        # whose backup would keep a timer running.
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        path = os.path.join(folder.name, "line.dxf")
        with open(path, "w", encoding="ascii") as f:
            f.write("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n"
                    "11\n5.0\n21\n5.0\n31\n0.0\n0\nENDSEC\n0\nEOF\n")
        self.ok("app.open", {"path": path})
        self.assertTrue(self.wait_until(lambda: self.ok("drawing.inspect")["entityCount"] == 1),
                        "the drawing was never opened")
        self.run_command("selectall")
        try:
            # The Properties palette's field takes the keyboard: its caret
            # blinks for a while, and then the window rests.
            self.click(self.settled("Linetype scale", "field"))
            self.assertTrue(self.wait_until(lambda: (self.inspect()["focus"] or {}).get("label")
                                            == "Linetype scale"),
                            "the field never took the keyboard: %s" % self.inspect()["focus"])
            self.assert_rests("the Properties palette with its field holding the keyboard")
        finally:
            # Escape leaves the field; a second clears the selection.
            self.ok("ui.key", {"key": "escape"})
            self.assertTrue(self.wait_until(lambda: not (self.inspect()["focus"] or {})
                                            .get("keyboardInput")),
                            "the field kept the keyboard: %s" % self.inspect()["focus"])
            self.ok("ui.key", {"key": "escape"})


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
