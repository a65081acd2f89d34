#!/usr/bin/python3
"""Long saves and exports run off the interface thread: the real program
holds a drawing of many lines; one connection saves it as DXF and exports it
as PDF while a second connection's requests are answered, the answers that
show the file being written coming before the save's own reply. An edit made
while the save runs is in the next save, not in this one, and leaves the
drawing unsaved. Escape from the second connection stops an export, and the
Cancel button the status bar shows beside the save's progress stops a save:
the caller hears that it was cancelled, no file (nor a temporary one) is
left, and the drawing is as it was. Save As through the save dialog waits,
the dialog's controls disabled and its progress shown, while the window
answers, and closes once the file is written; a save that fails as it is
written leaves the dialog open with the refusal. Quitting, the close
prompt's Save closes a drawing only once its file is written, and one whose
save failed stays open with the program running.

Usage: file_writes_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import json
import os
import select
import shutil
import signal
import sys
import tempfile
import unittest

import control_channel_test as channel

# Lines enough that making a file of them takes many frames: the answers of
# the second connection come while the file is being made.
LINES = 300_000
COLUMNS = 600


def lines_dxf():
    out = ["0", "SECTION", "2", "ENTITIES"]
    for i in range(LINES):
        x = float(i % COLUMNS) * 3.0
        y = float(i // COLUMNS) * 2.0
        out += ["0", "LINE", "8", "0", "10", repr(x), "20", repr(y), "30", "0.0",
                "11", repr(x + 2.0), "21", repr(y + 1.0), "31", "0.0"]
    out += ["0", "ENDSEC", "0", "EOF"]
    return "\n".join(out) + "\n"


def send(app, conn, method, params=None, rid=1):
    """Sends a request without waiting for its reply."""
    req = {"id": rid, "method": method, "token": app.token}
    if params is not None:
        req["params"] = params
    conn.send_raw((json.dumps(req) + "\n").encode())


def has_reply(conn):
    """Whether a reply line of the connection has come (without waiting)."""
    if b"\n" in conn.buf:
        return True
    readable, _, _ = select.select([conn.sock], [], [], 0)
    return bool(readable)


def texts_shown(app, conn):
    """The labels of the texts the window's last frame drew."""
    return [t["label"] for t in app.call(conn, "ui.elements", {"role": "text"})["result"]]


def shows_progress(app, conn, name):
    """Whether the window shows the file of that name being saved."""
    return any(t.startswith("Saving %s... " % name) for t in texts_shown(app, conn))


def count_entities(path, kind):
    """How many entities of that type the DXF file holds."""
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = [line.strip() for line in f]
    return sum(1 for code, value in zip(lines, lines[1:]) if code == "0" and value == kind)


class FileWrites(channel.FolderCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        source = os.path.join(cls.folder.name, "lines.dxf")
        with open(source, "w", encoding="ascii") as f:
            f.write(lines_dxf())
        conn = cls.app.connect()
        reply = cls.app.call(conn, "app.open", {"path": source})
        conn.close()
        assert reply["ok"], reply

    def setUp(self):
        super().setUp()
        self.second = self.app.connect()
        self.addCleanup(self.second.close)

    def document(self):
        docs = self.ok("ui.inspect")["session"]["documents"]
        return next(d for d in docs if d["active"])

    def answers_while_written(self, verb):
        """Sends requests from the second connection until the first one's
        reply has come; the inspections that showed the file being written
        (their `writing` naming `verb`), all answered before that reply."""
        seen = []

        def look():
            if has_reply(self.conn):
                return True
            inspect = self.app.call(self.second, "ui.inspect")
            self.assertTrue(inspect["ok"], inspect)
            writing = inspect["result"].get("writing")
            pong = self.app.call(self.second, "ping")
            self.assertEqual(pong["result"], "pong")
            if writing and writing.startswith(verb) and not has_reply(self.conn):
                seen.append(writing)
            return False

        channel.wait_until(look, channel.WAIT_S)
        self.assertTrue(has_reply(self.conn), "the reply of the first connection never came")
        return seen

    def test_a_save_and_an_export_answer_the_window_while_they_are_written(self):
        target = os.path.join(self.folder.name, "saved.dxf")
        send(self.app, self.conn, "engine.execute",
             {"command": "saveas", "params": {"path": target}})
        shown = self.answers_while_written("Saving saved.dxf")
        reply = json.loads(self.conn.line())
        self.assertTrue(reply["ok"], reply)
        self.assertTrue(shown, "no answer of the second connection came while the file was "
                               "saved")
        self.assertEqual(reply["result"]["bytes"], os.path.getsize(target))
        self.assertEqual(count_entities(target, "LINE"), LINES)
        self.assertFalse(self.document()["dirty"])

        pdf = os.path.join(self.folder.name, "sheet.pdf")
        send(self.app, self.conn, "engine.execute",
             {"command": "exportpdf", "params": {"path": pdf}})
        shown = self.answers_while_written("Plotting sheet.pdf")
        reply = json.loads(self.conn.line())
        self.assertTrue(reply["ok"], reply)
        self.assertTrue(shown, "no answer of the second connection came while the PDF was made")
        self.assertEqual(reply["result"]["bytes"], os.path.getsize(pdf))
        with open(pdf, "rb") as f:
            data = f.read()
        self.assertTrue(data.startswith(b"%PDF-"))
        self.assertIn(b"%%EOF", data[-64:])

    def test_an_edit_during_a_save_is_in_the_next_save(self):
        target = os.path.join(self.folder.name, "edited.dxf")
        send(self.app, self.conn, "engine.execute",
             {"command": "saveas", "params": {"path": target}})
        added = []

        def edit():
            if has_reply(self.conn):
                return True
            inspect = self.app.call(self.second, "ui.inspect")["result"]
            if inspect.get("writing") and not added:
                reply = self.app.call(self.second, "engine.execute",
                                      {"command": "circle",
                                       "params": {"center": [-50, -50], "radius": 5}})
                self.assertTrue(reply["ok"], reply)
                added.append(inspect["writing"])
            return bool(added) and has_reply(self.conn)

        channel.wait_until(edit, channel.WAIT_S)
        self.assertTrue(added, "the circle was not drawn while the file was saved")
        reply = json.loads(self.conn.line())
        self.assertTrue(reply["ok"], reply)
        self.assertEqual(count_entities(target, "CIRCLE"), 0)
        self.assertEqual(count_entities(target, "LINE"), LINES)
        self.assertTrue(self.document()["dirty"], "the drawing changed after the save began")

        self.run_command("qsave")
        self.assertEqual(count_entities(target, "CIRCLE"), 1)
        self.assertFalse(self.document()["dirty"])
        self.run_command("undo")

    def test_escape_stops_an_export_and_leaves_no_file(self):
        before = self.document()
        pdf = os.path.join(self.folder.name, "stopped.pdf")
        send(self.app, self.conn, "engine.execute",
             {"command": "exportpdf", "params": {"path": pdf}})
        writing = channel.wait_for(lambda: self.app.call(self.second, "ui.inspect"),
                                   lambda r: r["ok"] and (r["result"].get("writing") or "")
                                   .startswith("Plotting stopped.pdf") or has_reply(self.conn))
        self.assertFalse(has_reply(self.conn), "the export ended before it could be stopped")
        self.assertTrue(writing["result"]["writing"], writing)
        key = self.app.call(self.second, "cmdline.key", {"key": "escape"})
        self.assertTrue(key["ok"], key)
        reply = json.loads(self.conn.line())
        self.assertFalse(reply["ok"], reply)
        self.assertIn("cancelled", reply["error"])
        self.assertEqual(os.listdir(self.folder.name).count("stopped.pdf"), 0)
        # The export writes its file as it makes it: the worker stops at the
        # pieces it has in flight and removes its unfinished temporary file,
        # which may come just after the answer.
        def unfinished():
            return [n for n in os.listdir(self.folder.name) if "zendral-tmp" in n]
        cleared = channel.wait_until(lambda: not unfinished(), channel.WAIT_S)
        self.assertTrue(cleared, "the stopped export left %s" % unfinished())
        self.assertEqual(os.listdir(self.folder.name).count("stopped.pdf"), 0)
        after = self.document()
        for key in ("entities", "dirty", "path", "title"):
            self.assertEqual(after[key], before[key], key)
        # The window rests with nothing left being written.
        self.assertIsNone(self.ok("ui.inspect")["writing"])

    def test_the_status_bar_shows_the_save_and_its_cancel_button_stops_it(self):
        before = self.document()
        target = os.path.join(self.folder.name, "never.dxf")
        send(self.app, self.conn, "engine.execute",
             {"command": "saveas", "params": {"path": target}})

        def shown():
            if has_reply(self.conn):
                return "replied"
            texts = self.app.call(self.second, "ui.elements",
                                  {"role": "text", "window": "zd_status"})["result"]
            buttons = self.app.call(self.second, "ui.elements",
                                    {"label": "Cancel", "role": "button",
                                     "window": "zd_status"})["result"]
            saving = [t for t in texts if t["label"].startswith("Saving never.dxf... ")]
            return (saving, buttons) if saving and buttons else None

        found = channel.wait_until(shown, channel.WAIT_S)
        self.assertNotEqual(found, "replied", "the save ended before its progress was shown")
        self.assertTrue(found, "the status bar never showed the save with a Cancel button")
        x, y, w, h = found[1][0]["rect"]
        click = self.app.call(self.second, "ui.click", {"x": x + w / 2, "y": y + h / 2})
        self.assertTrue(click["ok"], click)
        reply = json.loads(self.conn.line())
        self.assertFalse(reply["ok"], reply)
        self.assertIn("was cancelled; nothing was written", reply["error"])
        self.assertFalse(os.path.exists(target))
        after = self.document()
        for key in ("entities", "dirty", "path", "title"):
            self.assertEqual(after[key], before[key], key)

    def start_save_dialog(self):
        """SAVEAS typed on a connection of its own, whose reply comes once
        the save dialog closes; that connection, once the dialog shows."""
        opener = self.app.connect()
        self.addCleanup(opener.close)
        send(self.app, opener, "cmdline.input", {"text": "saveas"})

        def closed():
            # A failed test leaves no dialog over the tests after it.
            def shown():
                return self.app.call(self.second, "ui.elements",
                                     {"label": "File name", "role": "field"})["result"]

            for _ in range(3):
                if not channel.wait_until(lambda: has_reply(opener) or not shown(), 10):
                    self.app.call(self.second, "ui.key", {"key": "Escape"})

        self.addCleanup(closed)
        self.settled("Save", "button")
        return opener

    def save_through_the_dialog(self, opener, target, done):
        """Types the target into the save dialog and clicks Save; then sends
        requests from the second connection until done() holds. Gives the
        progress texts the dialog showed, each while its Save button was
        disabled and before the target existed."""
        self.type_file_name(target)
        self.click(self.settled("Save", "button"))
        name = os.path.basename(target)
        seen = []

        def look():
            if done():
                return True
            pong = self.app.call(self.second, "ping")
            self.assertEqual(pong["result"], "pong")
            saving = [t for t in texts_shown(self.app, self.second)
                      if t.startswith("Saving %s... " % name)]
            save = self.app.call(self.second, "ui.elements",
                                 {"label": "Save", "role": "button"})["result"]
            if (saving and save and not any(b["enabled"] for b in save)
                    and not os.path.exists(target) and not has_reply(opener)):
                seen.append(saving[0])
            return False

        channel.wait_until(look, channel.WAIT_S)
        self.assertTrue(done(), "the save through the dialog never ended")
        return seen

    def escape_unchanged(self, opener, before):
        """Escape closes the save dialog, whose command then answers; the
        drawing is as it was `before`."""
        self.ok("ui.key", {"key": "Escape"})
        reply = json.loads(opener.line())
        self.assertTrue(reply["ok"], reply)
        after = self.document()
        for key in ("entities", "dirty", "path", "title"):
            self.assertEqual(after[key], before[key], key)

    def test_save_as_through_the_dialog_answers_while_written_and_closes_once_written(self):
        target = os.path.join(self.folder.name, "dialog.dxf")
        opener = self.start_save_dialog()
        shown = self.save_through_the_dialog(opener, target, lambda: has_reply(opener))
        self.assertTrue(shown, "the dialog never showed the save going on while the window "
                               "answered")
        reply = json.loads(opener.line())
        self.assertTrue(reply["ok"], reply)
        self.assertIn("Saved %s." % target, reply["result"]["output"])
        # The dialog closed once the file was there whole.
        self.assertEqual(count_entities(target, "LINE"), LINES)
        self.assertEqual(self.ok("ui.elements", {"label": "File name", "role": "field"}), [])
        document = self.document()
        self.assertFalse(document["dirty"])
        self.assertEqual(document["path"], target)

    def test_a_save_as_refused_while_written_keeps_the_dialog_open_with_the_refusal(self):
        before = self.document()
        target = os.path.join(self.folder.name, "missing", "refused.dxf")
        opener = self.start_save_dialog()

        def refusal():
            return next((t for t in texts_shown(self.app, self.second)
                         if "refused.dxf: " in t and not t.startswith("Saving ")), None)

        shown = self.save_through_the_dialog(opener, target,
                                             lambda: refusal() or has_reply(opener))
        self.assertTrue(shown, "the dialog never showed the save going on while the window "
                               "answered")
        self.assertFalse(has_reply(opener), "the dialog closed after the refused save")
        error = refusal()
        self.assertIn("No such file or directory", error)
        # The dialog is as it was, the name can be corrected and saved again.
        save = self.settled("Save", "button")
        self.assertTrue(save["enabled"], save)
        self.assertTrue(self.visible("File name", "field"))
        history = self.ok("cmdline.state")["history"]
        self.assertTrue(any("refused.dxf: No such file or directory" in line
                            for line in history), history)
        self.assertFalse(os.path.exists(os.path.dirname(target)))

        self.escape_unchanged(opener, before)

    def test_escape_in_the_dialog_stops_its_save_and_the_dialog_stays(self):
        before = self.document()
        target = os.path.join(self.folder.name, "stopped.dxf")
        opener = self.start_save_dialog()
        self.type_file_name(target)
        self.click(self.settled("Save", "button"))

        def saving():
            return "closed" if has_reply(opener) else shows_progress(self.app, self.second,
                                                                     "stopped.dxf")

        found = channel.wait_until(saving, channel.WAIT_S)
        self.assertEqual(found, True, "the dialog never showed the save going on")
        self.ok("ui.key", {"key": "Escape"})
        cancelled = "Saving stopped.dxf was cancelled; nothing was written."

        def told():
            return has_reply(opener) or cancelled in texts_shown(self.app, self.second)

        channel.wait_until(told, channel.WAIT_S)
        self.assertFalse(has_reply(opener), "the dialog closed with its save stopped")
        self.assertTrue(self.settled("Save", "button")["enabled"])
        self.assertFalse(os.path.exists(target))
        self.assertEqual([n for n in os.listdir(self.folder.name) if "zendral-tmp" in n], [])
        # Escape now closes the dialog, as it does with nothing saving.
        self.escape_unchanged(opener, before)


class ClosingWhileWritten(channel.FolderCase):
    """Quitting with two changed drawings: the close prompt's Save of the
    large one is written while the window answers, and the drawing closes
    once it is written; the other one's save fails, and it stays open with
    the program running."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.lines = os.path.join(cls.folder.name, "lines.dxf")
        with open(cls.lines, "w", encoding="ascii") as f:
            f.write(lines_dxf())
        cls.gone = os.path.join(cls.folder.name, "gone")
        os.mkdir(cls.gone)
        cls.small = os.path.join(cls.gone, "small.dxf")
        with open(cls.small, "w", encoding="ascii") as f:
            f.write("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n"
                    "11\n1.0\n21\n1.0\n31\n0.0\n0\nENDSEC\n0\nEOF\n")
        conn = cls.app.connect()
        for path in (cls.lines, cls.small):
            reply = cls.app.call(conn, "app.open", {"path": path})
            assert reply["ok"], reply
        conn.close()

    def setUp(self):
        super().setUp()
        self.second = self.app.connect()
        self.addCleanup(self.second.close)

    def documents(self):
        return self.ok("ui.inspect")["session"]["documents"]

    def document_of(self, path):
        return next((d for d in self.documents() if d["path"] == path), None)

    def change(self, path):
        """Draws a circle in the drawing of that file, which then has unsaved
        changes; gives its title."""
        index = next(i for i, d in enumerate(self.documents()) if d["path"] == path)
        self.ok("engine.execute", {"command": "document.switch", "params": {"index": index}})
        self.run_command("circle", {"center": [-50, -50], "radius": 5})
        document = self.document_of(path)
        self.assertTrue(document["dirty"], document)
        return document["title"]

    def prompt_asks(self, title):
        """Waits for the close prompt to ask about `title`; its Save button,
        once it stands still."""
        self.assertTrue(self.wait_until(lambda: self.ok("ui.inspect")["closePrompt"] == title),
                        "the prompt never asked about " + title)
        return self.settled("Save", "button")

    def kept_open(self, path):
        """Waits for the prompt to go; the drawing of that file is still open
        with its changes and the program runs. Gives the history."""
        self.assertTrue(self.wait_until(lambda: self.ok("ui.inspect")["closePrompt"] is None),
                        "the prompt stayed")
        document = self.document_of(path)
        self.assertIsNotNone(document, "the drawing closed without its file written")
        self.assertTrue(document["dirty"], document)
        self.assertIsNone(self.app.proc.poll(), "the program quit with a drawing not saved")
        return self.ok("cmdline.state")["history"]

    def test_cancel_while_the_prompt_saves_stops_the_save_and_keeps_the_drawing(self):
        big = self.change(self.lines)
        with open(self.lines, "rb") as f:
            kept = f.read()
        self.app.proc.send_signal(signal.SIGTERM)
        self.click(self.prompt_asks(big))

        def saving():
            if self.ok("ui.inspect")["closePrompt"] is None:
                return "ended"
            return shows_progress(self.app, self.second, "lines.dxf")

        found = channel.wait_until(saving, channel.WAIT_S)
        self.assertEqual(found, True, "the prompt never showed the save going on")
        self.ok("ui.key", {"key": "Escape"})
        history = self.kept_open(self.lines)
        self.assertIn("Saving lines.dxf was cancelled; nothing was written.", history)
        with open(self.lines, "rb") as f:
            self.assertEqual(f.read(), kept)
        self.run_command("undo")
        self.assertFalse(self.document_of(self.lines)["dirty"])

    def test_quit_closes_a_drawing_once_its_save_is_written_and_keeps_one_whose_save_failed(self):
        big = self.change(self.lines)
        small = self.change(self.small)
        # The small drawing's folder goes: its file cannot be written.
        # (with the lock file that claims the open drawing)
        shutil.rmtree(self.gone)
        self.app.proc.send_signal(signal.SIGTERM)

        self.click(self.prompt_asks(big))
        seen = []

        def look():
            if self.document_of(self.lines) is None:
                return True
            pong = self.app.call(self.second, "ping")
            self.assertEqual(pong["result"], "pong")
            saving = [t for t in texts_shown(self.app, self.second)
                      if t.startswith("Saving lines.dxf... ")]
            save = self.app.call(self.second, "ui.elements",
                                 {"label": "Save", "role": "button"})["result"]
            open_now = self.document_of(self.lines) is not None
            if saving and save and not any(b["enabled"] for b in save) and open_now:
                seen.append(saving[0])
            return False

        channel.wait_until(look, channel.WAIT_S)
        self.assertTrue(seen, "the prompt never showed the save going on while the window "
                              "answered with the drawing still open")
        self.assertIsNone(self.document_of(self.lines), "the saved drawing did not close")
        self.assertEqual(count_entities(self.lines, "LINE"), LINES)
        self.assertEqual(count_entities(self.lines, "CIRCLE"), 1)

        # The next changed drawing is asked about; its save fails and it
        # stays open with its changes, and the program does not quit.
        self.click(self.prompt_asks(small))
        history = self.kept_open(self.small)
        self.assertTrue(any(line.startswith(small + " was not saved (")
                            and line.endswith("); it stays open.") for line in history), history)
        self.assertFalse(os.path.exists(self.gone))


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
