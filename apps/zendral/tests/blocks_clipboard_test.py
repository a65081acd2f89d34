#!/usr/bin/python3
"""Blocks and the clipboard in the real program, through its control channel
and real keyboard and pointer input: Ctrl+C in one drawing puts the objects on
the system clipboard as a drawing text, Ctrl+V and a click on the canvas paste
them into another drawing; then a block with an attribute made by typed
ATTDEF and BLOCK, placed by typed INSERT, and its value changed by ATTEDIT on
a clicked reference, each checked in the drawing and on the screen.

Usage: blocks_clipboard_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import ctypes
import ctypes.util
import sys
import unittest

import control_channel_test as channel
from workflow_test import PointerCase, xy

# Drawing A: two lines and a circle; the lower-left of their bounds is the
# clipboard's base point.
FIRST_LINE = ((2.0, 1.0), (12.0, 1.0))
SECOND_LINE = ((2.0, 1.0), (2.0, 9.0))
CIRCLE_CENTRE, CIRCLE_RADIUS = (8.0, 5.0), 2.0
CLIP_BASE = (2.0, 1.0)

# The block: a 10 x 6 box with its attribute definition inside.
BOX = [[0.0, 0.0], [10.0, 0.0], [10.0, 6.0], [0.0, 6.0]]
BLOCK = "ROOMBLK"
TAG, PROMPT, DEFAULT = "ROOM", "Room name", "none"
ATTDEF_AT = (1.0, 2.0)
TEXT_HEIGHT = 1.5
PLACED_AT = (30.0, 5.0)


# --- the X clipboard, read as another program would ---

class _XSelectionEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                ("target", ctypes.c_ulong), ("property", ctypes.c_ulong),
                ("time", ctypes.c_ulong)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xselection", _XSelectionEvent),
                ("pad", ctypes.c_long * 24)]


def _xlib():
    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    ptr, ulong, c_int = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
    x.XOpenDisplay.restype = ptr
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ulong
    x.XInternAtom.argtypes = [ptr, ctypes.c_char_p, c_int]
    x.XDefaultRootWindow.restype = ulong
    x.XDefaultRootWindow.argtypes = [ptr]
    x.XCreateSimpleWindow.restype = ulong
    x.XCreateSimpleWindow.argtypes = [ptr, ulong, c_int, c_int, ctypes.c_uint, ctypes.c_uint,
                                      ctypes.c_uint, ulong, ulong]
    x.XConvertSelection.argtypes = [ptr, ulong, ulong, ulong, ulong, ulong]
    x.XCheckTypedWindowEvent.argtypes = [ptr, ulong, c_int, ctypes.POINTER(_XEvent)]
    x.XGetWindowProperty.argtypes = [ptr, ulong, ulong, ctypes.c_long, ctypes.c_long, c_int,
                                     ulong, ctypes.POINTER(ulong), ctypes.POINTER(c_int),
                                     ctypes.POINTER(ulong), ctypes.POINTER(ulong),
                                     ctypes.POINTER(ptr)]
    x.XFree.argtypes = [ptr]
    x.XFlush.argtypes = [ptr]
    x.XDestroyWindow.argtypes = [ptr, ulong]
    x.XCloseDisplay.argtypes = [ptr]
    return x


def system_clipboard_text(seconds=10.0):
    """The clipboard's text as UTF-8, asked of its owner; None when there is
    no owner, it does not answer, or it has no text."""
    x = _xlib()
    display = x.XOpenDisplay(None)
    if not display:
        return None
    try:
        window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
        prop = x.XInternAtom(display, b"ZENDRAL_TEST_CLIPBOARD", 0)
        x.XConvertSelection(display, x.XInternAtom(display, b"CLIPBOARD", 0),
                            x.XInternAtom(display, b"UTF8_STRING", 0), prop, window, 0)
        x.XFlush(display)
        event = _XEvent()
        # 31 is SelectionNotify: the owner's answer.
        if not channel.wait_until(
                lambda: x.XCheckTypedWindowEvent(display, window, 31, ctypes.byref(event)), seconds):
            return None
        if event.xselection.property == 0:
            return None
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        x.XGetWindowProperty(display, window, prop, 0, 1 << 26, 1, 0, ctypes.byref(kind),
                             ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                             ctypes.byref(data))
        try:
            if fmt.value != 8 or not data.value:
                return None
            return ctypes.string_at(data.value, count.value).decode("utf-8", "replace")
        finally:
            if data.value:
                x.XFree(data)
            x.XDestroyWindow(display, window)
    finally:
        x.XCloseDisplay(display)


def dxf_pairs(text):
    lines = text.replace("\r\n", "\n").split("\n")
    return [(lines[i].strip(), lines[i + 1].strip()) for i in range(0, len(lines) - 1, 2)]


def dxf_entity_types(pairs):
    """The entity types of the ENTITIES section, in order."""
    types, inside = [], False
    for i, (code, value) in enumerate(pairs):
        if code == "2" and i > 0 and pairs[i - 1] == ("0", "SECTION"):
            inside = value == "ENTITIES"
        elif code == "0" and inside and value not in ("SECTION", "ENDSEC"):
            types.append(value)
        elif (code, value) == ("0", "ENDSEC"):
            inside = False
    return types


def dxf_header_point(pairs, name):
    for i, pair in enumerate(pairs):
        if pair == ("9", name):
            values = dict(pairs[i + 1:i + 4])
            return float(values["10"]), float(values["20"])
    return None


class BlocksClipboard(PointerCase):
    # --- helpers ---

    def documents(self):
        return self.ok("ui.inspect")["session"]["documents"]

    def new_drawing(self):
        """Opens a new drawing and waits until it is the active, empty one."""
        index = self.run_command("new")["index"]
        self.assertTrue(self.wait_until(
            lambda: any(d["active"] and d["index"] == index and d["entities"] == 0
                        for d in self.documents())), self.documents())
        return index

    def screen(self, center, height):
        return self.shot(center, height)

    def click_at(self, view, canvas, wx, wy):
        self.ok("ui.click", self.window_point(view, canvas, wx, wy))

    def references(self):
        return [e for e in self.entities() if e["type"] == "Block Reference"]

    def placed_reference(self):
        refs = [e for e in self.references() if xy(e["geometry"]["insert"]) == PLACED_AT]
        self.assertEqual(len(refs), 1, self.references())
        return refs[0]

    def assert_near(self, got, want, delta, msg=None):
        self.assertAlmostEqual(got[0], want[0], delta=delta, msg=msg)
        self.assertAlmostEqual(got[1], want[1], delta=delta, msg=msg)

    def with_osmode(self, value):
        before = self.run_command("getvar", {"name": "OSMODE"})["value"]
        self.run_command("setvar", {"name": "OSMODE", "value": value})
        self.addCleanup(self.run_command, "setvar", {"name": "OSMODE", "value": before})

    # --- the tests, in order ---

    def test_0_the_drawing_is_empty(self):
        self.assert_drawing_empty()

    def test_1_ctrl_c_and_ctrl_v_with_a_click(self):
        handles = [self.run_command("line", {"points": list(map(list, ends))})["handles"][0]
                   for ends in (FIRST_LINE, SECOND_LINE)]
        handles.append(self.run_command("circle", {"center": list(CIRCLE_CENTRE),
                                                   "radius": CIRCLE_RADIUS})["handle"])
        self.run_command("select", {"handles": handles})
        self.ok("ui.key", {"key": "C", "ctrl": True})
        self.assertTrue(self.wait_until(lambda: "Command: COPYCLIP" in self.state()["history"]),
                        self.state())
        self.assertTrue(self.idle(), self.state())

        # A following frame hands the copy to the system clipboard as a
        # drawing text with the base point as its insertion base.
        def drawing_text():
            text = system_clipboard_text()
            return text if text and "ENTITIES" in text else None

        text = self.wait_until(drawing_text)
        self.assertTrue(text, "the system clipboard holds no drawing text")
        pairs = dxf_pairs(text)
        self.assertEqual(pairs[0], ("0", "SECTION"))
        self.assertEqual(sorted(dxf_entity_types(pairs)), ["CIRCLE", "LINE", "LINE"])
        self.assertEqual(dxf_header_point(pairs, "$INSBASE"), CLIP_BASE)

        self.new_drawing()
        self.with_osmode(0)
        view, canvas = self.show((20.0, 10.0), 40.0)
        self.ok("ui.key", {"key": "V", "ctrl": True})
        self.assertTrue(self.wait_until(
            lambda: self.state()["prompt"] == "PASTECLIP Specify insertion point:"), self.state())

        # Near the canvas middle, off the pixel grid of whole drawing units.
        x0, y0, w, h = canvas
        sx, sy = x0 + w / 2 + 61.0, y0 + h / 2 - 43.0
        scale = h / view["height"]
        at = (view["center"][0] + (sx - x0 - w / 2) / scale,
              view["center"][1] - (sy - y0 - h / 2) / scale)
        self.ok("ui.click", {"x": sx, "y": sy})
        self.assertTrue(self.idle(), self.state())

        pasted = self.entities()
        self.assertEqual(sorted(e["type"] for e in pasted), ["Circle", "Line", "Line"])
        dx, dy = at[0] - CLIP_BASE[0], at[1] - CLIP_BASE[1]
        pixel = 1.5 / scale

        def moved(p):
            return (p[0] + dx, p[1] + dy)

        lines = sorted((xy(e["geometry"]["a"]), xy(e["geometry"]["b"]))
                       for e in pasted if e["type"] == "Line")
        for got, want in zip(lines, sorted((FIRST_LINE, SECOND_LINE))):
            self.assert_near(got[0], moved(want[0]), pixel, lines)
            self.assert_near(got[1], moved(want[1]), pixel, lines)
        # Moved as one: both lines start at the same pasted base point.
        self.assertEqual(lines[0][0], lines[1][0])
        circle = next(e["geometry"] for e in pasted if e["type"] == "Circle")
        self.assert_near(xy(circle["center"]), moved(CIRCLE_CENTRE), pixel, circle)
        self.assertEqual(circle["radius"], CIRCLE_RADIUS)

        # The source drawing keeps its objects.
        self.assertEqual(self.documents()[0]["entities"], 3)

        # Without the grips of the pasted objects, which stay selected.
        self.run_command("select", {"clear": True})
        screen = self.screen(view["center"], view["height"])
        (ax, ay), (bx, by) = FIRST_LINE
        (px, py), (qx, qy) = SECOND_LINE
        cx, cy = CIRCLE_CENTRE
        shown = [moved(p) for p in (((ax + bx) / 2, ay), (px, (py + qy) / 2),
                                    (cx + CIRCLE_RADIUS, cy), (cx, cy + CIRCLE_RADIUS))]
        self.assertEqual([screen.drawn_near(*p) for p in shown], [True] * 4, shown)
        self.assertFalse(screen.drawn_near(*moved((cx, cy))), "nothing at the circle's centre")

    def test_2_typed_block_with_an_attribute_and_insert(self):
        self.new_drawing()
        self.run_command("setvar", {"name": "TEXTSIZE", "value": TEXT_HEIGHT})
        self.run_command("line", {"points": BOX, "closed": True})
        self.assertEqual([e["type"] for e in self.entities()], ["Line"] * 4)

        self.type_lines(["attdef", TAG.lower(), PROMPT, DEFAULT])
        self.assertEqual(self.state()["prompt"], "ATTDEF Specify start point of text:")
        self.type_lines(["%g,%g" % ATTDEF_AT])
        self.assertTrue(self.idle(), self.state())
        self.assertEqual(len(self.entities()), 5)

        self.type_lines(["block", BLOCK, "0,0", "w", "-1,-1", "11,7"])
        self.assertEqual(self.state()["prompt"], "BLOCK Select objects:")
        self.type_lines([""])
        self.assertTrue(self.idle(), self.state())
        self.assertIn('Block "%s" defined with 5 object(s).' % BLOCK, self.state()["history"])

        # The objects became one reference of the new block, its attribute
        # at the default value.
        inspect = self.ok("drawing.inspect", {"entities": True})
        self.assertIn(BLOCK, inspect["blocks"])
        [converted] = inspect["entities"]
        self.assertEqual(converted["type"], "Block Reference")
        self.assertEqual(converted["geometry"]["block"], BLOCK)
        self.assertEqual(xy(converted["geometry"]["insert"]), (0.0, 0.0))
        self.assertEqual([(a["tag"], a["text"]["value"]) for a in converted["geometry"]["attribs"]],
                         [(TAG, DEFAULT)])

        self.type_lines(["insert", BLOCK])
        self.assertTrue(self.state()["prompt"].startswith("INSERT Specify insertion point"),
                        self.state())
        self.type_lines(["%g,%g" % PLACED_AT, "", "", ""])
        self.assertEqual(self.state()["prompt"], "INSERT %s <%s>:" % (PROMPT, DEFAULT))
        self.type_lines(["Kitchen"])
        self.assertTrue(self.idle(), self.state())

        placed = self.placed_reference()["geometry"]
        self.assertEqual(placed["block"], BLOCK)
        self.assertEqual((xy(placed["scale"]), placed["rotation"]), ((1.0, 1.0), 0.0))
        [attrib] = placed["attribs"]
        self.assertEqual((attrib["tag"], attrib["text"]["value"]), (TAG, "Kitchen"))
        self.assertEqual(xy(attrib["text"]["insert"]),
                         (PLACED_AT[0] + ATTDEF_AT[0], PLACED_AT[1] + ATTDEF_AT[1]))
        self.assertEqual(attrib["text"]["height"], TEXT_HEIGHT)
        # The reference made by BLOCK keeps its own value.
        self.assertEqual(len(self.references()), 2)

        screen = self.screen((35.0, 8.0), 20.0)
        box = [(35.0, 5.0), (40.0, 8.0), (35.0, 11.0), (30.0, 8.0)]
        self.assertEqual([screen.drawn_near(*p) for p in box], [True] * 4)
        self.assertGreater(screen.ink_in(*self.text_area()), 20)
        # Nothing drawn in the box above and below the text.
        self.assertEqual(screen.ink_in((31.0, 9.5), (39.0, 10.5)), 0)
        self.assertEqual(screen.ink_in((31.0, 5.5), (39.0, 6.5)), 0)

    def test_2b_insert_offers_the_block_inserted_last(self):
        """However the block came in, typed or by its JSON arguments, the
        typed INSERT offers it on Enter."""
        self.run_command("setvar", {"name": "INSNAME", "value": "."})
        self.type_lines(["insert"])
        self.assertTrue(self.wait_until(
            lambda: self.state()["prompt"] == "INSERT Enter block name or [?]:"), self.state())
        self.ok("cmdline.key", {"key": "escape"})
        self.assertTrue(self.idle(), self.state())

        placed = self.run_command("insert", {"name": BLOCK.lower(), "at": [60, 5],
                                             "attribs": {TAG: "Hall"}})
        self.type_lines(["insert"])
        self.assertTrue(self.wait_until(
            lambda: self.state()["prompt"] == "INSERT Enter block name or [?] <%s>:" % BLOCK),
            self.state())
        self.type_lines([""])
        self.assertTrue(self.prompt_has("Specify insertion point"), self.state())
        self.ok("cmdline.key", {"key": "escape"})
        self.assertTrue(self.idle(), self.state())
        self.run_command("erase", {"handles": [placed["handle"]]})

    def text_area(self):
        x, y = PLACED_AT[0] + ATTDEF_AT[0], PLACED_AT[1] + ATTDEF_AT[1]
        return (x, y - 0.2), (x + 8.0, y + TEXT_HEIGHT + 0.2)

    def test_3_attedit_of_a_clicked_reference(self):
        before = self.screen((35.0, 8.0), 20.0)
        self.with_osmode(0)
        view, canvas = self.show((35.0, 8.0), 20.0)
        self.type_lines(["attedit"])
        self.assertEqual(self.state()["prompt"], "ATTEDIT Select block reference:")
        self.click_at(view, canvas, 35.0, 5.0)
        self.assertTrue(self.wait_until(
            lambda: self.state()["prompt"] == "ATTEDIT Enter value for %s <Kitchen>:" % TAG),
            self.state())
        self.type_lines(["Bath"])
        self.assertTrue(self.idle(), self.state())

        values = {xy(e["geometry"]["insert"]): [a["text"]["value"] for a in e["geometry"]["attribs"]]
                  for e in self.references()}
        self.assertEqual(values, {(0.0, 0.0): [DEFAULT], PLACED_AT: ["Bath"]})

        after = self.screen((35.0, 8.0), 20.0)
        text = before.area(*self.text_area())
        changed = sum(1 for x, y in text if before.inked(x, y) != after.inked(x, y))
        self.assertGreater(changed, 20)
        self.assertGreater(after.ink_in(*self.text_area()), 10)
        # The shorter value leaves the end of the longer one's place empty.
        (x, y), (_, top) = self.text_area()
        tail = ((x + 6.0, y), (x + 8.0, top))
        self.assertGreater(before.ink_in(*tail), 10)
        self.assertEqual(after.ink_in(*tail), 0)
        # The box itself is drawn as before.
        for p in ((35.0, 5.0), (40.0, 8.0)):
            self.assertTrue(after.drawn_near(*p), p)


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
