#!/usr/bin/python3
"""Drives the real zendral executable through its control channel, the way an
outside tool does: it starts the program on a display with --control, reads
the token from the configuration folder and talks JSON lines over TCP.

Usage: control_channel_test.py <zendral executable> <fixture DXF file>
Run under xvfb-run; without a display the tests are skipped."""

import base64
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

ZENDRAL = None
FIXTURE = None
# The deadline of every wait for a state of the program: many times what a
# quiet machine needs, so that only a state that never comes fails.
WAIT_S = 90.0
DWG_CONVERTER_S = 300
# How many looks of a wait come one after another, each waiting only for the
# program's next frame, before the pauses between them grow.
FRAME_LOOKS = 10


def pauses(longest=0.2):
    """The pauses between the looks of a wait. The program answers a request
    between two of its frames, so a look already waits for the program's
    loop: the first looks follow its frames with no pause of their own, as
    most states come a frame or two after the request that caused them. A
    state that takes longer (a file written, a drawing read in the
    background) is looked at after pauses that grow to `longest`, so that a
    long wait does not keep the program busy answering."""
    for _ in range(FRAME_LOOKS):
        yield 0.0
    pause = 0.01
    while True:
        yield pause
        pause = min(pause * 2, longest)


def wait_until(check, seconds=WAIT_S, longest=0.2):
    """The first true answer of check(), or its last answer once `seconds`
    have passed. Every wait of the window tests for a state of the program,
    a file or a window goes through here: the looks are spaced by pauses(),
    growing to `longest`, and only the deadline, generous on any machine,
    ends a wait that fails."""
    end = time.monotonic() + seconds
    pause = pauses(longest)
    while True:
        value = check()
        if value or time.monotonic() > end:
            return value
        time.sleep(next(pause))


def wait_for(probe, done, seconds=WAIT_S):
    """The first answer of probe() that done() accepts, or its last answer
    once `seconds` have passed (for the caller's message)."""
    last = [None]

    def look():
        last[0] = probe()
        return done(last[0])

    wait_until(look, seconds)
    return last[0]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def thread_stacks(pid):
    """The threads of process `pid` as gdb shows them, a line a frame with
    the function's name only: what a test prints when the program stopped
    answering, so that its output shows where the program was."""
    if shutil.which("gdb") is None:
        return "(gdb is not installed: the threads cannot be shown)"
    try:
        shown = subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx",
                                "-ex", "thread apply all bt 24"],
                               capture_output=True, text=True, errors="replace", timeout=120)
    except (OSError, subprocess.SubprocessError) as e:
        return "(gdb could not show the threads: %s)" % e
    lines = []
    for line in shown.stdout.splitlines():
        if line.startswith("Thread "):
            lines.append(line)
        elif line.startswith("#"):
            # "#3  0x... in name (args) at file:line" or "#0  name (args) at ..."
            frame = re.match(r"#(\d+)\s+(?:0x[0-9a-f]+ in )?(.+?)(?: \(| at | from |$)", line)
            if frame:
                lines.append("  #%s %s" % (frame.group(1), frame.group(2)[:160]))
    return "\n".join(lines) or shown.stderr.strip() or "(gdb showed no threads)"


class Conn:
    """One client connection reading reply lines. `stuck`, when given, is
    called when no reply comes within the socket's time limit, before the
    time-out is raised."""

    def __init__(self, port, stuck=None):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=70)
        self.buf = b""
        self.stuck = stuck

    def send_raw(self, data):
        self.sock.sendall(data)

    def line(self):
        """One reply line as text; None when the server closed. The bytes come
        in pieces joined once, and only the newest piece is searched for the
        line's end: a reply of many megabytes takes time in step with its
        length."""
        pieces = [self.buf]
        end = self.buf.find(b"\n")
        while end < 0:
            try:
                chunk = self.sock.recv(65536)
            except TimeoutError:
                if self.stuck:
                    self.stuck()
                raise
            if not chunk:
                self.buf = b"".join(pieces)
                return None
            pieces.append(chunk)
            end = chunk.find(b"\n")
        last = pieces.pop()
        pieces.append(last[:end])
        self.buf = last[end + 1:]
        return b"".join(pieces).decode("utf-8")

    def close(self):
        self.sock.close()


class App:
    """One zendral process with its own configuration folder and port. Given a
    configuration folder, the process uses that one instead and leaves it in
    place when it stops, so that a later process starts from what this one
    stored. The variables in `env` are set for the process on top of the
    test's own environment."""

    def __init__(self, config=None, env=None):
        self.tmp = None if config else tempfile.TemporaryDirectory()
        self.config = config or os.path.join(self.tmp.name, "config")
        env = dict(os.environ, **(env or {}))
        env["ZENDRAL_CONFIG_DIR"] = self.config
        env.pop("ZENDRAL_CONTROL_TOKEN", None)
        env.pop("ZENDRAL_CONTROL_PORT", None)
        env["LSAN_OPTIONS"] = "detect_leaks=0"

        # The start-up splash would cover the first screenshots and take the first clicks.
        env["VT_NO_SPLASH"] = "1"
        # A DWG conversion on a busy machine may take many times what it
        # takes on a quiet one: the test's own limit, well past that and
        # still inside the test's time.
        env["ZENDRAL_DWG_CONVERTER_SECONDS"] = str(DWG_CONVERTER_S)

        # A port found free may be taken by another test's program before
        # this one binds it: the token then belongs to neither, and the
        # program is started again on another port.
        for attempt in range(5):
            self.port = free_port()
            # Without a fixture the program starts on a new empty drawing.
            args = [ZENDRAL, "--control", str(self.port)] + ([FIXTURE] if FIXTURE else [])
            self.proc = subprocess.Popen(args, env=env,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                         errors="replace")
            def token():
                # The token is read once the port answers: a reused folder
                # still holds the token of the process before.
                try:
                    Conn(self.port).close()
                    with open(os.path.join(self.config, "control-token"), encoding="ascii") as f:
                        return f.read().strip()
                except OSError:
                    return None

            # A program that ended never opens its channel: stop looking then.
            # Until the port is open a look is a refused connection, which costs
            # the program nothing: the looks stay close together, as a pause
            # grown long would mostly be waited through after the port opened.
            found = wait_until(lambda: ("ended", None) if self.proc.poll() is not None
                               else (lambda t: ("open", t) if t is not None else None)(token()),
                               longest=0.02)
            self.token = found[1] if found else None
            if self.token is None:
                self.stop()
                raise RuntimeError("the control channel did not open: " + self.proc.stderr.read())
            if self.owns_port():
                break
            self.proc.kill()
            self.proc.communicate(timeout=30)
        else:
            raise RuntimeError("the control channel's port was taken by another program "
                               "five times")

    def connect(self):
        return Conn(self.port, stuck=self.report_stuck)

    def owns_port(self):
        """Whether the program answering on the port is this one: it takes
        this one's token."""
        conn = Conn(self.port)
        try:
            return self.call(conn, "ping").get("error") != "unauthorized"
        finally:
            conn.close()

    def report_stuck(self):
        """Says where the program's threads are, once it let a request go
        unanswered past the deadline."""
        if self.proc.poll() is not None:
            return
        sys.stderr.write("the program answered nothing within the connection's time limit; "
                         "its threads:\n%s\n" % thread_stacks(self.proc.pid))
        sys.stderr.flush()

    def call(self, conn, method, params=None, rid=1):
        req = {"id": rid, "method": method, "token": self.token}
        if params is not None:
            req["params"] = params
        conn.send_raw((json.dumps(req) + "\n").encode())
        return json.loads(conn.line())

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.communicate(timeout=30)
        if self.tmp:
            self.tmp.cleanup()


def still_between_frames(frame, look, confirm=None):
    """A check for polling: the answer of look() once two looks at different
    frames gave the same true answer, else None. `ui.elements` lists the
    controls of the last frame drawn, whose number frame() gives (ui.inspect's
    "frame"). A look is of a frame no later than the number read after it and
    no earlier than any number read before it, so a true answer is followed
    by a frame number, and once a number read later has grown past that one,
    the next look is known to be of a later frame than the answer's: when it
    gives the same answer, the wait ends. Two looks and two frame numbers
    each time: a look in between, which could be of the first look's frame,
    would prove nothing. With `confirm`, look() is a cheaper look that stands
    in for it until the second look: the wait ends on confirm()'s answer
    when that is the same, and confirm()'s answer is the first look of the
    next try when it is not."""
    # A true answer and the frame number read after it.
    run = {"answer": None, "after": None}

    def first(answer):
        after = frame() if answer else None
        run["answer"], run["after"] = (answer, after) if after is not None else (None, None)

    def still():
        if run["after"] is None:
            first(look())
            return None
        later = frame()
        if later is None:
            run["answer"], run["after"] = None, None
            return None
        if later <= run["after"]:
            return None
        now = (confirm or look)()
        if now == run["answer"]:
            return now
        first(now)
        return None

    return still


def png_size(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", data[:8]
    return struct.unpack(">II", data[16:24])


class AppCase(unittest.TestCase):
    """One running program for the whole class and a fresh connection for each
    test; the program must quit cleanly at the end."""

    # Variables the class's program starts with, on top of the test's own.
    app_env = {}

    @classmethod
    def setUpClass(cls):
        if not os.environ.get("DISPLAY"):
            raise unittest.SkipTest("no display")
        cls.app = App(env=cls.app_env)

    @classmethod
    def tearDownClass(cls):
        # The connections of the last test may still hold their places until
        # the server has seen them close: ask again while it says so.
        def quit_reply():
            conn = cls.app.connect()
            reply = cls.app.call(conn, "app.quit")
            conn.close()
            return reply

        reply = wait_for(quit_reply, lambda r: r.get("error") != "too many control connections")
        try:
            assert reply == {"id": 1, "ok": True, "result": None}, reply
            code = cls.app.proc.wait(timeout=60)
        finally:
            cls.app.stop()
        assert code == 0, code

    def setUp(self):
        self.conn = self.app.connect()

    def tearDown(self):
        self.conn.close()

    def restart(self):
        """Quits the program cleanly and starts it again on the same
        configuration folder, on an empty drawing."""
        self.assertEqual(self.call("app.quit"), {"id": 1, "ok": True, "result": None})
        self.conn.close()
        self.assertEqual(self.app.proc.wait(timeout=60), 0)
        self.app.stop()
        self.__class__.app = App(self.app.config, env=self.app_env)
        self.conn = self.app.connect()
        self.assert_drawing_empty()

    def call(self, method, params=None, rid=1):
        return self.app.call(self.conn, method, params, rid)

    def ok(self, method, params=None):
        """The result of a call that must succeed."""
        reply = self.call(method, params)
        self.assertTrue(reply["ok"], (method, params, reply))
        return reply["result"]

    def run_command(self, command, params=None):
        return self.ok("engine.execute", {"command": command, "params": params or {}})

    def entities(self):
        return self.ok("drawing.inspect", {"entities": True})["entities"]

    def state(self):
        """The command line: its prompt, the running command and the rest."""
        return self.ok("cmdline.state")

    def type_lines(self, lines):
        """Types each line at the command line, as the user enters it."""
        for text in lines:
            self.ok("cmdline.input", {"text": text})

    def prompt_is(self, prompt):
        """Waits for the command line to ask exactly this."""
        self.assertTrue(self.wait_until(lambda: self.state()["prompt"] == prompt),
                        "waited for the prompt %r; the command line: %s" % (prompt, self.state()))

    def hide_palettes(self):
        """Window > Hide Palettes, as the user picks it: the tool sets and the
        palettes leave the docking area and the canvas takes its whole width.
        For tests whose views need a canvas wider than it is tall."""
        self.ok("ui.menu.invoke", {"command": "ui.hidepalettes"})

        def full_width():
            canvas = self.ok("ui.inspect")["canvasRect"]
            return canvas is not None and canvas[0] == 0

        self.assertTrue(self.wait_until(full_width), self.ok("ui.inspect")["canvasRect"])

    def wait_until(self, check, seconds=WAIT_S):
        """The first true answer of check, or its last answer after a while."""
        return wait_until(check, seconds)

    def wait_for_fixture(self):
        """drawing.inspect's result once the fixture the program was started
        with is open."""
        # The channel's own reply, whatever a test case makes of self.call.
        inspect = wait_for(lambda: self.app.call(self.conn, "drawing.inspect", {"entities": True}),
                           lambda r: r["ok"] and r["result"].get("entities"))
        if inspect["ok"] and inspect["result"].get("entities"):
            return inspect["result"]
        self.fail("the fixture was not opened: %r" % inspect)

    def visible(self, label, role):
        """The listed controls of that label and role that are on screen."""
        return [e for e in self.call("ui.elements", {"label": label, "role": role})["result"]
                if e["visible"]]

    def settled(self, label, role):
        """The one visible control of that label and role, once it stands
        still between two frames (a new window or panel finds its place over
        its first frames)."""
        def one():
            found = self.visible(label, role)
            return found[0] if len(found) == 1 else None

        still = still_between_frames(lambda: self.ok("ui.inspect")["frame"], one)

        element = self.wait_until(still)
        self.assertIsNotNone(element, "no settled %s %r: %s" % (role, label,
                                                               self.visible(label, role)))
        return element

    def middle(self, element):
        x, y, w, h = element["rect"]
        return x + w / 2, y + h / 2

    def click(self, element):
        """A real click in the middle of a listed control."""
        x, y = self.middle(element)
        self.ok("ui.click", {"x": x, "y": y})

    def replace_text(self, field, text):
        """Clicks the field, types the text over its own and presses Enter."""
        self.click(self.settled(field, "field"))
        self.ok("ui.key", {"key": "A", "ctrl": True})
        self.ok("ui.text", {"text": text})
        self.ok("ui.key", {"key": "enter"})

    def type_file_name(self, path):
        """Types the path over the name in a file dialog's name field."""
        # Ctrl+A selects what the name field holds; the text replaces it. A
        # pointer move in between lets go of Ctrl.
        self.ok("ui.key", {"key": "A", "ctrl": True})
        x, y = self.middle(self.settled("File name", "field"))
        self.ok("ui.move", {"x": x, "y": y})
        self.ok("ui.text", {"text": path})

    def dialog(self):
        """The dialog the window shows, or None."""
        return self.ok("ui.inspect")["ui"]["dialog"]

    def dialog_is(self, name):
        """Waits for the window to show that dialog (None: no dialog)."""
        self.assertTrue(self.wait_until(lambda: self.dialog() == name),
                        "waited for dialog %r; the window shows %r" % (name, self.dialog()))

    def keep_picture(self, folder, name):
        """A picture of the window as it is now, kept as <name>.png in folder
        for people to look at."""
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name + ".png")
        reply = self.call("ui.screenshot", {"path": path})
        self.assertTrue(reply["ok"], reply)
        self.assertGreater(os.path.getsize(path), 1000)


class EmptyDrawingCase(AppCase):
    """The program started without a drawing to open: it begins on a new,
    empty one."""

    @classmethod
    def setUpClass(cls):
        global FIXTURE
        FIXTURE = None
        super().setUpClass()

    def assert_drawing_empty(self):
        """Waits until the new drawing is there; it holds nothing."""
        reply = wait_for(lambda: self.call("drawing.inspect", {"entities": True}),
                         lambda r: r["ok"])
        self.assertTrue(reply["ok"], reply)
        self.assertEqual(reply["result"]["entities"], [])


class FolderCase(EmptyDrawingCase):
    """A new, empty drawing and a temporary folder of the class's own
    (`cls.folder`) for the files its tests write and open."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.folder = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            cls.folder.cleanup()


class OwnConfigCase(EmptyDrawingCase):
    """One program for the whole class, started on a new, empty drawing and a
    configuration folder of the class's own, so that a test can start a
    second program on the same folder and see what the first one kept."""

    @classmethod
    def setUpClass(cls):
        if not os.environ.get("DISPLAY"):
            raise unittest.SkipTest("no display")
        global FIXTURE
        FIXTURE = None
        cls.home = tempfile.TemporaryDirectory()
        cls.config = os.path.join(cls.home.name, "config")
        cls.app = App(cls.config, env=cls.app_env)

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            cls.home.cleanup()


class ControlChannel(AppCase):
    def test_token_file_is_private(self):
        mode = os.stat(os.path.join(self.app.config, "control-token")).st_mode & 0o777
        self.assertEqual(mode, 0o600)
        self.assertGreaterEqual(len(self.app.token), 32)
        log = os.path.join(self.app.config, "logs", "zendral.log")
        with open(log, encoding="utf-8", errors="replace") as f:
            text = f.read()
        self.assertIn("control server listening on 127.0.0.1:%d" % self.app.port, text)
        self.assertNotIn(self.app.token, text)

    def test_ping_and_methods(self):
        self.assertEqual(self.call("ping", rid=7), {"id": 7, "ok": True, "result": "pong"})
        methods = self.call("control.methods")["result"]
        self.assertEqual(len(methods), 27)
        self.assertEqual(methods[0]["method"], "cmdline.input")
        self.assertEqual(methods[-1]["method"], "ping")

    def test_reply_line_is_compact_with_sorted_keys(self):
        self.conn.send_raw(('{"method":"ping","id":"x","token":"%s"}\n' % self.app.token).encode())
        self.assertEqual(self.conn.line(), '{"id":"x","ok":true,"result":"pong"}')

    def test_engine_execute_and_command_line(self):
        view = self.call("engine.execute", {"command": "view.get"})
        self.assertTrue(view["ok"], view)
        state = self.call("cmdline.input", {"text": "zoom"})["result"]
        self.assertEqual(state["running"], "zoom")
        self.assertIn("ZOOM", state["prompt"])
        self.assertTrue(state["output"])
        now = self.call("cmdline.state")["result"]
        self.assertEqual(now["running"], "zoom")
        self.assertIsInstance(now["keywords"], list)
        self.assertIsInstance(now["accept"], dict)
        done = self.call("cmdline.key", {"key": "escape"})["result"]
        self.assertIsNone(done["running"])
        self.assertEqual(done["prompt"], "Command:")

    def test_inspect_and_entities_of_the_opened_fixture(self):
        result = self.wait_for_fixture()
        types = sorted(e["type"] for e in result["entities"])
        self.assertEqual(types, ["Circle", "Line"])
        handles = sorted(e["handle"] for e in result["entities"])
        self.assertEqual(handles, ["2A", "2B"])
        lines = self.call("engine.execute", {"command": "entities", "params": {"type": "Line"}})
        self.assertTrue(lines["ok"], lines)
        self.assertEqual(lines["result"]["count"], 1)
        self.assertEqual(self.call("document.inspect", {"entities": True})["result"]["entities"],
                         result["entities"])

    def test_inspect_of_a_huge_polyline_answers_within_its_limit(self):
        # The limit bounds the vertices: one polyline of 200,000 of them, in a
        # drawing of its own, answers with the first 20,000 (100 for each of
        # the 200 summaries the default limit allows) and says it was cut.
        self.wait_for_fixture()
        opened = self.run_command("new")
        try:
            points = [[i, i % 3] for i in range(200000)]
            made = self.run_command("pline", {"vertices": points})
            self.conn.send_raw((json.dumps({"id": 2, "method": "drawing.inspect",
                                            "token": self.app.token}) + "\n").encode())
            line = self.conn.line()
            self.assertLess(len(line), 2 * 1024 * 1024)
            result = json.loads(line)["result"]
            [summary] = result["entities"]
            self.assertEqual(summary["handle"], made["handle"])
            self.assertTrue(summary["truncated"])
            vertices = summary["geometry"]["vertices"]
            self.assertEqual(len(vertices), 20000)
            self.assertEqual(vertices[19999]["p"], {"x": 19999.0, "y": 1.0})
            self.assertEqual(result["counts"], {"Polyline": 1})
        finally:
            self.run_command("close", {"index": opened["index"]})

    def test_save_and_open_run_their_commands(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "copy.dxf")
            # With a path the save is a Save As, without one a plain save;
            # either way the reply is the command's own.
            for params, command in (({"path": path}, "saveas"), ({}, "qsave")):
                direct = self.call("engine.execute", {"command": command, "params": params})
                self.assertEqual(self.call("app.save", params), direct)
            missing = os.path.join(tmp, "none.dxf")
            self.assertEqual(self.call("app.open", {"path": missing}),
                             self.call("engine.execute",
                                       {"command": "open", "params": {"path": missing}}))
        self.assertEqual(self.call("app.open")["error"], "missing path")

    def test_menu_list_is_the_menu_tree(self):
        self.wait_for_fixture()
        menus = self.call("ui.menu.list")["result"]
        self.assertEqual([m["label"] for m in menus],
                         ["File", "Edit", "View", "Insert", "Format", "Tools", "Draw",
                          "Dimension", "Modify", "Window", "Help"])
        file_menu = menus[0]["children"]
        commands = [e.get("command") for e in file_menu]
        recent = file_menu[commands.index("open") + 1]
        self.assertEqual(recent["label"], "Open Recent")
        self.assertEqual(recent["children"][-1]["command"], "ui.recent.clear")

        # Every item of an engine command is enabled exactly when the command
        # table says the command may run now; some may not.
        enabled = {c["id"]: c["enabled"] for c in self.call("engine.commands")["result"]}
        seen = []

        def walk(entries):
            for e in entries:
                if "children" in e:
                    walk(e["children"])
                elif e["command"] in enabled and not e["command"].startswith("ui."):
                    self.assertEqual(e["enabled"], enabled[e["command"]], e)
                    seen.append(e["enabled"])

        for m in menus:
            walk(m["children"])
        self.assertIn(False, seen)
        self.assertIn(True, seen)

    def test_menu_invoke_runs_interface_commands(self):
        before = self.call("engine.execute", {"command": "ui.saveformat"})["result"]
        try:
            # (DWG is offered only by a build that writes it; this one does not.)
            state = self.call("ui.menu.invoke", {"command": "ui.saveformat.dxf"})["result"]
            self.assertEqual(state["history"][-1], "New drawings will be saved as DXF")
            self.assertEqual(self.call("engine.execute", {"command": "ui.saveformat"})["result"],
                             {"saveFormat": "dxf"})
        finally:
            self.call("engine.execute", {"command": "ui.saveformat",
                                         "params": {"format": before["saveFormat"]}})
        commands = self.call("engine.commands")["result"]
        ui_rows = [c for c in commands if c.get("ui")]
        self.assertEqual(len(ui_rows), 56)
        self.assertEqual(commands[-56:], ui_rows)

    def spacemouse(self, command, params=None):
        return self.call("engine.execute", {"command": command, "params": params})

    def elements(self, label, present=True):
        return wait_for(lambda: self.call("ui.elements", {"label": label})["result"],
                        lambda found: bool(found) == present)

    def test_3d_mouse_without_a_daemon(self):
        self.wait_for_fixture()
        state = self.spacemouse("ui.spacemouse", {"settings": {"panSpeed": 1.2}})["result"]
        # No spacenav daemon here: the link keeps searching.
        self.assertEqual(state["status"], "searching")
        self.assertEqual(state["settings"], {"enabled": True, "panSpeed": 1.2,
                                             "zoomSpeed": 1.6, "reverseZoom": False})
        self.assertEqual(self.spacemouse("ui.spacemouse.calibrate")["error"],
                         "Connect a 3D mouse before calibrating")
        before = self.call("engine.execute", {"command": "view.get"})["result"]
        moved = self.spacemouse("ui.spacemouse.navigate", {"pan": [0, 0], "zoom": 2})
        self.assertTrue(moved["ok"], moved)
        self.assertAlmostEqual(moved["result"]["height"], before["height"] / 2)

        # The dialog: Calibrate stays disabled, the checkbox turns navigation off.
        self.call("ui.menu.invoke", {"command": "ui.spacemouse"})
        calibrate = self.elements("Calibrate")
        self.assertTrue(calibrate, "the 3D Mouse dialog did not open")
        self.assertFalse(calibrate[0]["enabled"])
        # A new window settles its size and place over its first frames.
        box = self.wait_until(still_between_frames(
            lambda: self.ok("ui.inspect")["frame"],
            lambda: self.elements("Enable 3D mouse navigation")[0]))
        self.assertIsNotNone(box, "the checkbox did not settle")
        self.assertTrue(box["selected"])
        x, y, w, h = box["rect"]
        self.call("ui.click", {"x": x + 8, "y": y + h / 2})
        self.assertTrue(wait_until(
            lambda: not self.spacemouse("ui.spacemouse")["result"]["settings"]["enabled"]),
            "the checkbox did not turn navigation off")
        self.assertIsNone(self.spacemouse("ui.spacemouse.navigate",
                                          {"pan": [0.1, 0], "zoom": 1})["result"])
        self.call("ui.key", {"key": "escape"})
        self.assertFalse(self.elements("Calibrate", present=False))

    def test_render_returns_a_png_of_the_asked_size(self):
        self.wait_for_fixture()
        result = self.call("ui.render", {"width": 320, "height": 200})["result"]
        png = base64.b64decode(result["pngBase64"])
        self.assertEqual(len(png), result["bytes"])
        self.assertEqual(png_size(png), (320, 200))
        self.assertEqual((result["width"], result["height"]), (320, 200))

    def test_screenshot_of_the_window(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "shot.png")
            reply = self.call("ui.screenshot", {"path": path})
            self.assertTrue(reply["ok"], reply)
            self.assertEqual(reply["result"]["path"], path)
            with open(path, "rb") as f:
                size = png_size(f.read())
            self.assertEqual(size, (reply["result"]["width"], reply["result"]["height"]))
            self.assertGreater(size[0], 0)
        private = self.call("ui.screenshot")
        self.assertTrue(private["ok"], private)
        shot = private["result"]["path"]
        self.assertEqual(os.stat(shot).st_mode & 0o777, 0o600)
        self.assertEqual(os.stat(os.path.dirname(shot)).st_mode & 0o777, 0o700)
        os.remove(shot)
        os.rmdir(os.path.dirname(shot))

    def test_bad_json_and_unknown_method(self):
        self.conn.send_raw(b"{bad\n")
        bad = json.loads(self.conn.line())
        self.assertFalse(bad["ok"])
        self.assertNotIn("id", bad)
        self.assertTrue(bad["error"].startswith("bad JSON: "), bad)
        unknown = self.call("Ping", rid=3)
        self.assertEqual(unknown, {"id": 3, "ok": False, "error": "unknown method `Ping`; "
                                   "`control.methods` lists them (docs/control-protocol.md)"})

    def test_missing_or_wrong_token_closes_the_connection(self):
        for token in (None, "0" * 32, 5):
            conn = self.app.connect()
            req = {"id": 1, "method": "ping"}
            if token is not None:
                req["token"] = token
            conn.send_raw((json.dumps(req) + "\n").encode())
            self.assertEqual(json.loads(conn.line()), {"error": "unauthorized", "ok": False})
            self.assertIsNone(conn.line())
            conn.close()

    def test_http_request_line_closes_at_once(self):
        conn = self.app.connect()
        conn.send_raw(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        self.assertIsNone(conn.line())
        conn.close()

    def test_seventeenth_connection_is_refused(self):
        # This test's own connection is the first of sixteen.
        self.assertEqual(self.call("ping")["result"], "pong")
        others = []
        try:
            for i in range(15):
                # Connections of earlier tests free their slots once the server
                # has seen them close; wait for that rather than race it.
                def ping(rid=i):
                    c = self.app.connect()
                    reply = self.app.call(c, "ping", rid=rid)
                    if not reply.get("ok"):
                        c.close()
                    return c, reply

                c, reply = wait_for(ping, lambda answer: answer[1].get("ok"))
                self.assertEqual(reply["result"], "pong")
                others.append(c)
            extra = self.app.connect()
            self.assertEqual(json.loads(extra.line()),
                             {"error": "too many control connections", "ok": False})
            self.assertIsNone(extra.line())
            extra.close()
        finally:
            for c in others:
                c.close()


if __name__ == "__main__":
    ZENDRAL = sys.argv[1]
    FIXTURE = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
