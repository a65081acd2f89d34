#!/usr/bin/python3
"""Saves raced by the user, in the real program. Closing the window while a
Save As is written waits for it and then asks about the drawing as it is
(saved under its new name: nothing to ask), so the file it was saved away
from is never rewritten. Quitting while a save is written answers the save's
requester that its file was written. Two programs with the same drawing
open: the second one says that it is open in the first; a scripted or typed
save over what the other saved since refuses naming the file, and the menu's
Save asks first, Cancel keeping the other's file and Replace writing over
it. A file that cannot be written is answered as a write failure naming the
file and the cause, not as a bad argument.

Usage: save_races_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import json
import os
import shutil
import signal
import sys
import tempfile
import unittest

import control_channel_test as channel
from file_writes_channel_test import count_entities, has_reply, lines_dxf, send

SMALL_DXF = ("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n"
             "11\n1.0\n21\n1.0\n31\n0.0\n0\nENDSEC\n0\nEOF\n")


class Program:
    """One program started on a new drawing, with a folder for the test's
    files; helpers that call it over a connection of its own."""

    def __init__(self, test):
        self.test = test
        self.app = channel.App()
        self.conn = self.app.connect()

    def call(self, method, params=None):
        return self.app.call(self.conn, method, params)

    def ok(self, method, params=None):
        reply = self.call(method, params)
        self.test.assertTrue(reply["ok"], (method, params, reply))
        return reply["result"]

    def run(self, command, params=None):
        return self.call("engine.execute", {"command": command, "params": params or {}})

    def document(self):
        docs = self.ok("ui.inspect")["session"]["documents"]
        return next(d for d in docs if d["active"])

    def history(self):
        return self.ok("cmdline.state")["history"]

    def stop(self):
        self.conn.close()
        self.app.stop()


class RaceCase(unittest.TestCase):
    """A folder of the test's own and the programs it started, each stopped
    at its end."""

    def setUp(self):
        if not os.environ.get("DISPLAY"):
            raise unittest.SkipTest("no display")
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder, True)

    def start(self):
        program = Program(self)
        self.addCleanup(program.stop)
        return program

    def file(self, name, text):
        path = os.path.join(self.folder, name)
        with open(path, "w", encoding="ascii") as f:
            f.write(text)
        return path

    def edited_large_drawing(self, program):
        """The large drawing open in the program with a circle added; its
        path and its bytes as they were opened."""
        source = self.file("lines.dxf", lines_dxf())
        with open(source, "rb") as f:
            kept = f.read()
        program.ok("app.open", {"path": source})
        reply = program.run("circle", {"center": [-50, -50], "radius": 5})
        self.assertTrue(reply["ok"], reply)
        return source, kept

    def start_save_as(self, program, target):
        """Sends a Save As of the current drawing over a connection of its
        own; that connection, once the window shows the file being written."""
        saver = program.app.connect()
        self.addCleanup(saver.close)
        send(program.app, saver, "engine.execute",
             {"command": "saveas", "params": {"path": target}})
        name = os.path.basename(target)
        writing = channel.wait_until(
            lambda: "replied" if has_reply(saver) else
            (program.ok("ui.inspect").get("writing") or "").startswith("Saving " + name),
            channel.WAIT_S)
        self.assertEqual(writing, True, "the window never showed %s being written" % name)
        return saver

    def wait_for_exit(self, program, what):
        try:
            code = program.app.proc.wait(timeout=channel.WAIT_S)
        except Exception:
            self.fail("the program did not quit " + what)
        self.assertEqual(code, 0, what)


class CloseDuringSaveAs(RaceCase):
    def test_closing_while_a_save_as_is_written_asks_nothing_and_keeps_the_old_file(self):
        program = self.start()
        source, kept = self.edited_large_drawing(program)
        target = os.path.join(self.folder, "moved.dxf")
        saver = self.start_save_as(program, target)
        program.app.proc.send_signal(signal.SIGTERM)

        # The close waits for the save, then finds the drawing saved under
        # its new name: it quits without a question.
        asked = []

        def quit_or_asked():
            if program.app.proc.poll() is not None:
                return "quit"
            try:
                reply = program.call("ui.inspect")
            except (TypeError, OSError):
                # The connection ended with the program, between the look
                # above and this request.
                return "quit" if program.app.proc.wait(timeout=channel.WAIT_S) == 0 else "failed"
            if reply.get("ok") and reply["result"]["closePrompt"] is not None:
                asked.append(reply["result"]["closePrompt"])
                return "asked"
            return None

        outcome = channel.wait_until(quit_or_asked, channel.WAIT_S)
        self.assertEqual(outcome, "quit",
                         "waited for the program to quit after its Save As; the close prompt "
                         "asked about %s" % asked)
        self.assertEqual(program.app.proc.wait(timeout=channel.WAIT_S), 0)
        reply = json.loads(saver.line())
        self.assertTrue(reply["ok"], reply)
        self.assertEqual(count_entities(target, "CIRCLE"), 1)
        with open(source, "rb") as f:
            self.assertEqual(f.read(), kept, "the file saved away from was rewritten")


class QuitDuringSave(RaceCase):
    def test_quit_while_a_save_is_written_answers_the_save_as_written(self):
        program = self.start()
        self.edited_large_drawing(program)
        target = os.path.join(self.folder, "quit.dxf")
        saver = self.start_save_as(program, target)
        self.assertEqual(program.call("app.quit"), {"id": 1, "ok": True, "result": None})
        # The save's requester hears that its file was written, not that
        # its request timed out.
        reply = json.loads(saver.line())
        self.assertTrue(reply["ok"], reply)
        self.assertEqual(reply["result"]["bytes"], os.path.getsize(target))
        self.assertEqual(count_entities(target, "CIRCLE"), 1)
        self.wait_for_exit(program, "after its save was written")


class TwoProgramsOnOneFile(RaceCase):
    def test_a_save_over_what_the_other_program_saved_asks_or_refuses(self):
        plan = self.file("plan.dxf", SMALL_DXF)
        first = self.start()
        second = self.start()
        first.ok("app.open", {"path": plan})
        opened = second.ok("app.open", {"path": plan})
        also_open = "%s is also open in another instance of the program (process %d)" % (
            plan, first.app.proc.pid)
        self.assertTrue(any(w.startswith(also_open) for w in opened["warnings"]), opened)
        self.assertTrue(any(line.startswith(also_open) for line in second.history()))

        self.assertTrue(first.run("circle", {"center": [5, 5], "radius": 2})["ok"])
        self.assertTrue(first.run("qsave")["ok"])
        self.assertEqual(count_entities(plan, "CIRCLE"), 1)

        self.assertTrue(second.run("arc", {"p1": [3, 0], "p2": [0, 3], "p3": [-3, 0]})["ok"])
        refusal = plan + " has changed on disk since this drawing was opened or last saved there"
        # A scripted save refuses, and so does one typed at the command line.
        scripted = second.run("qsave")
        self.assertFalse(scripted["ok"], scripted)
        self.assertTrue(scripted["error"].startswith(refusal), scripted)
        typed = second.ok("cmdline.input", {"text": "qsave"})
        self.assertTrue(typed.get("error", "").startswith(refusal), typed)
        self.assertEqual(count_entities(plan, "CIRCLE"), 1)
        self.assertEqual(count_entities(plan, "ARC"), 0)
        self.assertTrue(second.document()["dirty"])

        # The menu's Save asks; Cancel keeps the other program's file.
        question = "plan.dxf has changed on disk since it was opened or last saved here. " \
                   "Replace it?"

        def ask():
            second.ok("ui.menu.invoke", {"command": "qsave"})
            shown = channel.wait_until(
                lambda: second.ok("ui.elements", {"label": question, "role": "text"}),
                channel.WAIT_S)
            self.assertTrue(shown, "waited for the question whether to replace plan.dxf")

        def answer(label):
            def one():
                found = [e for e in second.ok("ui.elements", {"label": label, "role": "button"})
                         if e["visible"]]
                return found[0] if len(found) == 1 else None

            button = channel.wait_until(channel.still_between_frames(
                lambda: second.ok("ui.inspect")["frame"], one), channel.WAIT_S)
            self.assertIsNotNone(button, "waited for a settled %s button" % label)
            x, y, w, h = button["rect"]
            second.ok("ui.click", {"x": x + w / 2, "y": y + h / 2})
            gone = channel.wait_until(
                lambda: not second.ok("ui.elements", {"label": question, "role": "text"}),
                channel.WAIT_S)
            self.assertTrue(gone, "waited for the question to go after " + label)

        ask()
        answer("Cancel")
        self.assertEqual(count_entities(plan, "CIRCLE"), 1)
        self.assertEqual(count_entities(plan, "ARC"), 0)
        self.assertTrue(second.document()["dirty"])

        ask()
        answer("Replace")
        saved = channel.wait_until(lambda: not second.document()["dirty"], channel.WAIT_S)
        self.assertTrue(saved, "waited for the replacing save to end")
        self.assertEqual(count_entities(plan, "CIRCLE"), 0)
        self.assertEqual(count_entities(plan, "ARC"), 1)

        # And now the first program's save over it refuses in its turn.
        self.assertTrue(first.run("circle", {"center": [9, 9], "radius": 1})["ok"])
        again = first.run("qsave")
        self.assertFalse(again["ok"], again)
        self.assertTrue(again["error"].startswith(refusal), again)
        self.assertEqual(count_entities(plan, "ARC"), 1)


class WriteFailures(RaceCase):
    def test_a_file_that_cannot_be_written_is_a_write_failure_naming_the_cause(self):
        program = self.start()
        self.assertTrue(program.run("circle", {"center": [0, 0], "radius": 3})["ok"])
        gone = os.path.join(self.folder, "gone")
        cases = [
            ("saveas", "save", "plan.dxf"),
            ("export", "export", "plan.svg"),
            ("exportpdf", "exportpdf", "sheet.pdf"),
            ("plot", "plot", "sheet.png"),
        ]
        for command, told, name in cases:
            with self.subTest(command=command):
                target = os.path.join(gone, name)
                reply = program.run(command, {"path": target})
                self.assertFalse(reply["ok"], reply)
                self.assertEqual(reply["error"], "`%s` could not write %s: No such file or "
                                 "directory" % (told, target))
        self.assertTrue(program.document()["dirty"])
        self.assertFalse(os.path.exists(gone))


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    # Each program starts on a new, empty drawing.
    channel.FIXTURE = None
    unittest.main(argv=[sys.argv[0]], verbosity=2)
