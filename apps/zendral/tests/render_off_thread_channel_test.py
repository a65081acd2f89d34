#!/usr/bin/python3
"""`ui.render` draws off the interface thread, in the real program: while a
large render is drawn the window goes on answering another connection's
requests, an edit among them, and the render's reply, when it comes, is the
picture of the drawing as it was when the render was asked. Two renders asked
at once each draw what they were asked.

Usage: render_off_thread_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import base64
import json
import random
import select
import sys
import threading
import unittest

import control_channel_test as channel
from workflow_test import PointerCase

# Wavy splines given by their fit points alone, a hundred a row: the reader
# fits every curve and the render draws each one finely enough for its
# picture, which takes many of the window's frames, while the picture stays
# small enough that its reply is written in a moment.
SPLINES = 6000
BIG = {"width": 480, "height": 360}
SMALL = {"width": 160, "height": 120}


def splines_dxf():
    rng = random.Random(135)
    out = ["0", "SECTION", "2", "ENTITIES"]
    for i in range(SPLINES):
        x, y = 80.0 * (i % 100), 40.0 * (i // 100)
        out += ["0", "SPLINE", "8", "0", "100", "AcDbEntity", "100", "AcDbSpline",
                "210", "0.0", "220", "0.0", "230", "1.0",
                "70", "8", "71", "3", "72", "0", "73", "0", "74", "7", "44", "1e-10"]
        for k in range(7):
            out += ["11", repr(x + 10.0 * k + rng.uniform(-2, 2)),
                    "21", repr(y + rng.uniform(0, 20)), "31", "0.0"]
    out += ["0", "ENDSEC", "0", "EOF"]
    return "\n".join(out) + "\n"


class RenderOffThread(PointerCase):
    def count(self):
        return self.ok("drawing.inspect")["entityCount"]

    def open_splines(self):
        self.open_text(splines_dxf(), "splines.dxf")
        self.assertTrue(self.wait_until(lambda: self.count() == SPLINES),
                        "the splines were never opened")

    def png(self, params):
        return base64.b64decode(self.ok("ui.render", params)["pngBase64"])

    def start_render(self, params):
        """`ui.render` asked on a connection of its own: the thread that
        waits for the reply, and the dictionary the reply lands in."""
        conn = self.app.connect()
        self.addCleanup(conn.close)
        answer = {}

        def ask():
            answer["reply"] = self.app.call(conn, "ui.render", params)

        thread = threading.Thread(target=ask)
        thread.start()
        return thread, answer

    def rendered(self, thread, answer):
        thread.join(timeout=channel.WAIT_S)
        self.assertFalse(thread.is_alive(), "the render was never answered")
        self.assertTrue(answer["reply"]["ok"], answer["reply"])
        return base64.b64decode(answer["reply"]["result"]["pngBase64"])

    def test_the_window_answers_and_edits_while_a_render_is_drawn(self):
        self.open_splines()
        handles = [e["handle"] for e in
                   self.ok("drawing.inspect", {"entities": True, "limit": SPLINES})["entities"]]
        self.assertEqual(len(handles), SPLINES)
        before = self.png(BIG)

        # The render is asked on a connection of its own; its reply is not
        # read until this connection's requests have been answered, one
        # after the other, for as long as none of it has come. Requests are
        # answered between the window's frames: with the render drawn in a
        # frame, none asked after it would be answered before its reply.
        drawer = self.app.connect()
        self.addCleanup(drawer.close)
        drawer.send_raw((json.dumps({"id": 7, "method": "ui.render", "params": BIG,
                                     "token": self.app.token}) + "\n").encode())
        # The first request answered shows the render was taken before the
        # edit that follows it.
        answered_meanwhile = 0
        while answered_meanwhile < 50:
            if answered_meanwhile == 1:
                self.run_command("erase", {"handles": handles})
            else:
                self.ok("ui.inspect")
            if select.select([drawer.sock], [], [], 0)[0]:
                break
            answered_meanwhile += 1
        reply = json.loads(drawer.line())
        self.assertTrue(reply["ok"], reply)
        during = base64.b64decode(reply["result"]["pngBase64"])
        self.assertGreaterEqual(answered_meanwhile, 3,
                                "the window answered no requests while the render was drawn")
        self.assertEqual(self.count(), 0)
        # The drawing as it was when the render was asked, whatever was
        # erased while it was drawn.
        self.assertEqual(during, before)
        self.assertNotEqual(self.png(BIG), before)

        self.run_command("undo")
        self.assertEqual(self.count(), SPLINES)
        self.assertEqual(self.png(BIG), before)

    def test_renders_asked_at_once_each_draw_what_they_asked(self):
        self.open_splines()
        small = self.png(SMALL)
        big = self.png(BIG)
        first = self.start_render(BIG)
        second = self.start_render(SMALL)
        self.assertEqual(self.rendered(*second), small)
        self.assertEqual(self.rendered(*first), big)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
