#!/usr/bin/python3
"""A user's session driven through the control channel of the real program:
the file commands' whole flow, the drawing on screen, and typing at the
command line through synthetic keys.

Usage: workflow_test.py <zendral executable> <fixture DXF file>
Run under xvfb-run; without a display the tests are skipped."""

import collections
import ctypes
import ctypes.util
import os
import sys
import tempfile
import time
import unittest

import control_channel_test as channel

RELEASES = [2000, 2004, 2007, 2010, 2013, 2018]


class _PngImage(ctypes.Structure):
    """libpng's simplified reader's record of one image (png.h's png_image)."""
    _fields_ = [("opaque", ctypes.c_void_p), ("version", ctypes.c_uint32),
                ("width", ctypes.c_uint32), ("height", ctypes.c_uint32),
                ("format", ctypes.c_uint32), ("flags", ctypes.c_uint32),
                ("colormap_entries", ctypes.c_uint32), ("warning_or_error", ctypes.c_uint32),
                ("message", ctypes.c_char * 64)]


_PNG_IMAGE_VERSION = 1
_PNG_FORMAT_RGBA = 3
_libpng = []


def _png_library():
    """libpng, which the program itself is built with, loaded once."""
    if not _libpng:
        lib = ctypes.CDLL(ctypes.util.find_library("png16") or "libpng16.so.16")
        image = ctypes.POINTER(_PngImage)
        lib.png_image_begin_read_from_memory.argtypes = [image, ctypes.c_void_p, ctypes.c_size_t]
        lib.png_image_finish_read.argtypes = [image, ctypes.c_void_p, ctypes.c_void_p,
                                              ctypes.c_int32, ctypes.c_void_p]
        lib.png_image_free.argtypes = [image]
        _libpng.append(lib)
    return _libpng[0]


class PixelRow:
    """One row of a decoded picture, read as a list of (r, g, b) tuples: a
    pixel or a slice of them is made when it is asked for. Most checks read
    a few hundred pixels of a picture of a million, and making a tuple of
    every pixel of every screenshot took longer than the program took to
    take it."""

    __slots__ = ("_raw", "_start", "_width")

    def __init__(self, raw, start, width):
        self._raw, self._start, self._width = raw, start, width

    def __len__(self):
        return self._width

    def __getitem__(self, i):
        raw = self._raw
        if isinstance(i, slice):
            a, b, step = i.indices(self._width)
            if step != 1:
                return [self[k] for k in range(a, b, step)]
            part = raw[self._start + a * 4:self._start + max(a, b) * 4]
            return list(zip(part[0::4], part[1::4], part[2::4]))
        if i < 0:
            i += self._width
        if not 0 <= i < self._width:
            raise IndexError("pixel %d of a row of %d" % (i, self._width))
        at = self._start + i * 4
        return (raw[at], raw[at + 1], raw[at + 2])

    def __iter__(self):
        return iter(self[:])

    def __eq__(self, other):
        return list(self) == list(other)

    def raw(self, a, b):
        """The bytes of pixels a to b, four a pixel (red, green, blue,
        alpha): for comparing whole rows, which as tuples of pixels took
        longer than the program took to draw them."""
        return self._raw[self._start + a * 4:self._start + b * 4]

    def __repr__(self):
        return repr(self[:])


def read_png(data):
    """Width, height and rows (PixelRow, read as lists of (r, g, b) tuples)
    of a PNG. The pixels are unfiltered by libpng: a whole-window screenshot
    unfiltered byte by byte in Python took seconds, more than the program
    took to draw it."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    lib = _png_library()
    image = _PngImage(version=_PNG_IMAGE_VERSION)
    if not lib.png_image_begin_read_from_memory(ctypes.byref(image), data, len(data)):
        raise AssertionError("libpng does not read the PNG: " + image.message.decode())
    image.format = _PNG_FORMAT_RGBA
    width, height, stride = image.width, image.height, image.width * 4
    pixels = ctypes.create_string_buffer(stride * height)
    if not lib.png_image_finish_read(ctypes.byref(image), None, pixels, stride, None):
        message = image.message.decode()
        lib.png_image_free(ctypes.byref(image))
        raise AssertionError("libpng did not decode the PNG: " + message)
    raw = pixels.raw
    return width, height, [PixelRow(raw, y * stride, width) for y in range(height)]


def screenshot(case):
    """One ui.screenshot: the picture's width, height and rows, and what the
    program says the frame it shows showed (the reply's "shows")."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "shot.png")
        reply = case.call("ui.screenshot", {"path": path})
        case.assertTrue(reply["ok"], reply)
        with open(path, "rb") as f:
            width, height, rows = read_png(f.read())
    return width, height, rows, reply["result"]["shows"]


def same_view(shown, view):
    """Whether a frame's view is the one view.get gave (the frame's height
    comes back through the canvas's scale, a rounding away)."""
    def close(a, b):
        return abs(a - b) <= 1e-9 * max(1.0, abs(a), abs(b))
    return (shown is not None and close(shown["height"], view["height"])
            and all(close(a, b) for a, b in zip(shown["center"], view["center"])))


def frame_shot(case, view=None):
    """A screenshot of a frame that shows the program as it stands now, with
    the pointer off the canvas so that no crosshair is drawn. The program
    answers with a settled frame, drawn after every request before the
    screenshot, with no synthetic input still to come and no background
    build of the canvas's display list. With `view` (as view.get gives it)
    the frame must also show the current drawing, at its present revision, in
    that view. Until such a frame comes another is asked for; the deadline
    only fails a test whose frame never comes. Returns the picture's width,
    height and rows, and what its frame showed: "canvasRect" and "view" map
    drawing points onto the picture."""
    case.assertTrue(case.call("ui.move", {"x": 2, "y": 2})["ok"])
    wanted = None
    if view is not None:
        docs = case.call("ui.inspect")["result"]["session"]["documents"]
        active = next(d for d in docs if d["active"])
        wanted = (active["index"], active["revision"])
    end = time.monotonic() + channel.WAIT_S
    while True:
        width, height, rows, shows = screenshot(case)
        if shows is not None and shows["settled"] and (
                wanted is None or ((shows["document"], shows["revision"]) == wanted
                                   and same_view(shows["view"], view))):
            return width, height, rows, shows
        case.assertLess(time.monotonic(), end,
                        "no frame showed document and revision %r in view %r; the last "
                        "showed %r" % (wanted, view, shows))


def still_shot(case, view=None):
    """The picture of `frame_shot`: its width, height and rows."""
    width, height, rows, _ = frame_shot(case, view)
    return width, height, rows


def picture_map(shows):
    """The map from drawing to picture coordinates of a frame's canvas."""
    x0, y0, w, h = shows["canvasRect"]
    view = shows["view"]
    scale = h / view["height"]
    cx, cy = view["center"]

    def to_screen(wx, wy):
        return x0 + w / 2 + (wx - cx) * scale, y0 + h / 2 - (wy - cy) * scale

    return to_screen


def shot_of_extents(case):
    """Zooms the program under test to the extents and screenshots the first
    frame that shows the drawing so, with the pointer off the canvas. Returns
    the picture's width, height and rows, and the map from drawing to
    picture coordinates."""
    case.run_command("zoom", {"mode": "extents"})
    view = case.run_command("view.get")
    width, height, rows, shows = frame_shot(case, view)
    return width, height, rows, picture_map(shows)


def line_ends(geometry):
    """The two end points of a line entity's geometry as (x, y) pairs."""
    assert geometry["type"] == "line", geometry
    return tuple((geometry[k]["x"], geometry[k]["y"]) for k in ("a", "b"))


def xy(p):
    return (p["x"], p["y"]) if isinstance(p, dict) else (p[0], p[1])


class Screen:
    """One screenshot of the canvas in a known view, read in drawing
    coordinates."""

    def __init__(self, rows, view, canvas):
        self.rows = rows
        x0, y0, w, h = canvas
        self.scale = h / view["height"]
        self.origin = (x0 + w / 2, y0 + h / 2)
        self.center = view["center"]
        # The paper is the colour most of the canvas's middle shows.
        ox, oy = int(self.origin[0]), int(self.origin[1])
        counts = collections.Counter(rows[y][x] for y in range(oy - 100, oy + 100, 4)
                                     for x in range(ox - 100, ox + 100, 4))
        self.paper = counts.most_common(1)[0][0]

    def pixel(self, wx, wy):
        return (int(round(self.origin[0] + (wx - self.center[0]) * self.scale)),
                int(round(self.origin[1] - (wy - self.center[1]) * self.scale)))

    def inked(self, sx, sy):
        p = self.rows[sy][sx]
        return sum(abs(p[i] - self.paper[i]) for i in range(3)) > 60

    def drawn_near(self, wx, wy):
        sx, sy = self.pixel(wx, wy)
        return any(self.inked(sx + dx, sy + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1))

    def crop(self, lo, hi):
        """The pixels of a drawing rectangle, row by row."""
        (ax, ay), (bx, by) = self.pixel(*lo), self.pixel(*hi)
        return [self.rows[y][ax:bx + 1] for y in range(by, ay + 1)]

    def area(self, lo, hi):
        """The pixels of a drawing rectangle, row by row."""
        (ax, ay), (bx, by) = self.pixel(*lo), self.pixel(*hi)
        return [(x, y) for y in range(by, ay + 1) for x in range(ax, bx + 1)]

    def ink_in(self, lo, hi):
        return sum(1 for x, y in self.area(lo, hi) if self.inked(x, y))

    def drawn(self, points):
        """The drawing points of `points` that have ink near them."""
        return [p for p in points if self.drawn_near(*p)]


def pointer_screen(case, view):
    """A settled frame with the pointer where the last input left it (so
    that a preview or rubber band is drawn), of the current drawing and
    revision in the view."""
    docs = case.ok("ui.inspect")["session"]["documents"]
    active = next(d for d in docs if d["active"])
    wanted = (active["index"], active["revision"])

    def one():
        _, _, rows, shows = screenshot(case)
        if (shows and shows["settled"] and (shows["document"], shows["revision"]) == wanted
                and same_view(shows["view"], view)):
            return Screen(rows, shows["view"], shows["canvasRect"])
        return None

    screen = case.wait_until(one)
    case.assertIsNotNone(screen, "no settled frame of revision %r" % (wanted,))
    return screen


def view_on(case, center, height):
    """Shows the drawing around a point; gives the view and the map from
    drawing points to window points."""
    case.run_command("zoom", {"mode": "center", "center": list(center), "height": height})
    view = case.run_command("view.get")
    x0, y0, w, h = case.ok("ui.inspect")["canvasRect"]
    scale = h / view["height"]
    cx, cy = view["center"]

    def to_window(wx, wy):
        return x0 + w / 2 + (wx - cx) * scale, y0 + h / 2 - (wy - cy) * scale

    return view, to_window


def still_screen(case, view):
    """A settled frame with the pointer off the canvas."""
    _, _, rows, shows = frame_shot(case, view)
    return Screen(rows, shows["view"], shows["canvasRect"])


class PointerCase(channel.EmptyDrawingCase):
    """Tests on an empty drawing that click and type like a user, in views
    given by centre and height (`view_center` and `view_height` by default)
    and read back through screenshots."""

    view_center = (0.0, 0.0)
    view_height = 10.0

    def setUp(self):
        # Closed after the cleanups, which still talk to the program.
        self.conn = self.app.connect()
        self.addCleanup(self.conn.close)

    def tearDown(self):
        pass

    def idle(self):
        return self.wait_until(lambda: self.state()["running"] is None)

    def prompt_has(self, text):
        return self.wait_until(lambda: text in self.state()["prompt"])

    def show(self, center=None, height=None):
        """Shows the drawing around a point; gives the view and canvas."""
        center = self.view_center if center is None else center
        height = self.view_height if height is None else height
        self.run_command("zoom", {"mode": "center", "center": list(center), "height": height})
        # The window's first frames still lay it out (its second frame gives
        # the canvas less height than its first), and a busy machine answers
        # many requests before drawing them: a point worked out on a canvas
        # that then changes lands somewhere else.
        canvas = self.wait_until(channel.still_between_frames(
            lambda: self.ok("ui.inspect")["frame"], lambda: self.ok("ui.inspect")["canvasRect"]))
        self.assertTrue(canvas, "waited for the canvas to keep its place between two frames")
        view = self.run_command("view.get")
        return view, canvas

    def open_text(self, text, name="drawing.dxf"):
        """Opens a drawing written from `text` into a folder of the test's
        own, which goes when the test ends."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        path = os.path.join(folder.name, name)
        with open(path, "w", encoding="ascii") as f:
            f.write(text)
        self.ok("app.open", {"path": path})

    def window_point(self, view, canvas, wx, wy):
        x0, y0, w, h = canvas
        scale = h / view["height"]
        cx, cy = view["center"]
        return {"x": x0 + w / 2 + (wx - cx) * scale, "y": y0 + h / 2 - (wy - cy) * scale}

    def shot(self, center=None, height=None):
        """The drawing around a point on the screen, read from the first
        frame that shows it in that view."""
        view, _ = self.show(center, height)
        _, _, rows, shows = frame_shot(self, view)
        return Screen(rows, shows["view"], shows["canvasRect"])


class Workflow(channel.AppCase):
    def inspect(self):
        reply = self.call("drawing.inspect", {"entities": True})
        self.assertTrue(reply["ok"], reply)
        return reply["result"]

    def documents(self):
        return self.call("ui.inspect")["result"]["session"]["documents"]

    def screenshot_of_extents(self):
        """Zooms to the extents, takes a screenshot and returns two readers of
        it in drawing coordinates: the colour at a point, and whether a pixel
        around a point differs from a colour."""
        width, height, rows, to_screen = shot_of_extents(self)

        def pixel(wx, wy):
            sx, sy = to_screen(wx, wy)
            # A point outside the picture would wrap around to its other edge.
            self.assertTrue(0 <= sx < width and 0 <= sy < height, (wx, wy))
            return rows[int(round(sy))][int(round(sx))]

        def near(wx, wy, colour, tolerance=60):
            # Anti-aliasing spreads a thin line over a pixel or two.
            sx, sy = to_screen(wx, wy)
            self.assertTrue(1 <= sx < width - 1 and 1 <= sy < height - 1, (wx, wy))
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    p = rows[int(round(sy)) + dy][int(round(sx)) + dx]
                    if sum(abs(p[i] - colour[i]) for i in range(3)) > tolerance:
                        return True
            return False

        return pixel, near

    def type_line(self, text):
        """Types the text into the command line and presses Enter."""
        for ch in text:
            self.assertTrue(self.call("ui.text", {"text": ch})["ok"])
        self.assertTrue(self.call("ui.key", {"key": "enter"})["ok"])

    def test_1_file_flow(self):
        original = sorted((e["type"], e["handle"]) for e in self.wait_for_fixture()["entities"])
        with tempfile.TemporaryDirectory() as tmp:
            for release in RELEASES:
                for binary in (False, True):
                    path = os.path.join(tmp, "copy-%d-%s.dxf" % (release, binary))
                    self.run_command("saveas", {"path": path, "version": release,
                                                "binary": binary})
                    self.assertTrue(os.path.getsize(path) > 0)
                    before = len(self.documents())
                    self.run_command("open", {"path": path})
                    self.assertEqual(len(self.documents()), before + 1)
                    again = sorted((e["type"], e["handle"]) for e in self.inspect()["entities"])
                    self.assertEqual(again, original, (release, binary))
                    self.run_command("zoom", {"mode": "extents"})
                    self.run_command("close")
                    self.assertEqual(len(self.documents()), before)
        # A new drawing, a switch back to the first, and closing the new one.
        count = len(self.documents())
        self.run_command("new")
        self.assertEqual(len(self.documents()), count + 1)
        self.assertEqual(self.inspect()["entities"], [])
        self.run_command("document.switch", {"index": 0})
        self.run_command("document.switch", {"index": count})
        self.run_command("close")
        self.assertEqual(len(self.documents()), count)

    def test_2_screenshot_shows_the_drawing_where_the_view_puts_it(self):
        self.wait_for_fixture()
        docs = self.documents()
        # The fixture's document (Save As in the flow above gave it other paths).
        fixture = next(d["index"] for d in docs if d["entities"] == 2)
        self.run_command("document.switch", {"index": fixture})
        pixel, near = self.screenshot_of_extents()
        # The circle's centre is empty: its colour is the background.
        background = pixel(5.0, 5.0)
        # Points on the line (0,0)-(10,5) and on the circle (5,5) r=2 differ from it.
        for t in (0.2, 0.35, 0.65, 0.8):
            self.assertTrue(near(10.0 * t, 5.0 * t, background), ("line", t))
        for wx, wy in ((7.0, 5.0), (3.0, 5.0), (5.0, 7.0)):
            self.assertTrue(near(wx, wy, background), ("circle", wx, wy))
        # Away from both, inside the view, the background again.
        self.assertFalse(near(9.0, 1.0, background))
        self.assertFalse(near(1.0, 6.5, background))

    def test_3_typing_at_the_command_line(self):
        before = self.call("cmdline.state")["result"]
        self.assertIsNone(before["running"])
        grid = self.run_command("getvar", {"name": "GRIDMODE"})["value"]
        for ch in "grid":
            self.assertTrue(self.call("ui.text", {"text": ch})["ok"])
        self.assertTrue(self.call("ui.key", {"key": "enter"})["ok"])
        # The keys reach the command line in later frames: GRID flips the setting.
        self.wait_until(lambda: self.run_command("getvar", {"name": "GRIDMODE"})["value"] != grid)
        self.assertNotEqual(self.run_command("getvar", {"name": "GRIDMODE"})["value"], grid)
        self.assertIsNone(self.call("cmdline.state")["result"]["running"])
        # Escape cancels a running command typed the same way.
        for ch in "zoom":
            self.call("ui.text", {"text": ch})
        self.call("ui.key", {"key": "enter"})
        self.wait_until(lambda: self.call("cmdline.state")["result"]["running"] is not None)
        self.assertEqual(self.call("cmdline.state")["result"]["running"], "zoom")
        self.call("ui.key", {"key": "escape"})
        self.wait_until(lambda: not self.call("cmdline.state")["result"]["running"])
        self.assertIsNone(self.call("cmdline.state")["result"]["running"])

    def test_4_typed_line_command_draws_the_lines(self):
        self.run_command("new")
        # With dynamic input on, a typed pair after the first point is
        # relative to the last point; "#" makes it absolute.
        for text in ("line", "0,0", "40,0", "#40,30", ""):
            self.type_line(text)
        # The keys reach the command line in later frames.
        self.wait_until(lambda: self.call("cmdline.state")["result"]["running"] is None
                        and len(self.inspect()["entities"]) == 2)
        self.assertIsNone(self.call("cmdline.state")["result"]["running"])
        entities = self.inspect()["entities"]
        self.assertEqual([e["type"] for e in entities], ["Line", "Line"], entities)
        ends = [line_ends(e["geometry"]) for e in entities]
        self.assertEqual(ends, [((0.0, 0.0), (40.0, 0.0)), ((40.0, 0.0), (40.0, 30.0))])

        pixel, near = self.screenshot_of_extents()
        background = pixel(20.0, 15.0)
        for t in (0.1, 0.3, 0.5, 0.7, 0.9):
            self.assertTrue(near(40.0 * t, 0.0, background), ("first line", t))
            self.assertTrue(near(40.0, 30.0 * t, background), ("second line", t))
        # Nothing was drawn where the closing side of the triangle would run.
        for t in (0.3, 0.5, 0.7):
            self.assertFalse(near(40.0 * t, 30.0 * t, background), ("no third line", t))

    def test_5_hovering_near_an_endpoint_snaps_and_a_click_takes_it(self):
        self.wait_for_fixture()
        fixture = next(d["index"] for d in self.documents() if d["entities"] == 2)
        self.run_command("document.switch", {"index": fixture})
        self.run_command("zoom", {"mode": "center", "center": [5.0, 3.5], "height": 14.0})
        osmode = self.run_command("getvar", {"name": "OSMODE"})["value"]
        self.run_command("setvar", {"name": "OSMODE", "value": 1})  # Endpoint alone
        try:
            view = self.run_command("view.get")
            x0, y0, w, h = self.call("ui.inspect")["result"]["canvasRect"]
            scale = h / view["height"]
            cx, cy = view["center"]
            # The line (0,0)-(10,5) ends at (10, 5); the pointer rests a few
            # points off it, well inside the aperture.
            sx = x0 + w / 2 + (10.0 - cx) * scale
            sy = y0 + h / 2 - (5.0 - cy) * scale
            px, py = sx + 3, sy - 2

            # No prompt asks for a point: no snap, the raw cursor.
            self.assertTrue(self.call("ui.move", {"x": px, "y": py})["ok"])
            raw = (10.0 + 3 / scale, 5.0 + 2 / scale)

            # The cursor is the pointer's own place near the end (the canvas
            # rectangle and the view's frame may differ by a point or two).
            def at_raw():
                cursor = self.call("ui.inspect")["result"]["cursor"]
                return cursor and abs(cursor[0] - raw[0]) < 0.1 and abs(cursor[1] - raw[1]) < 0.1 \
                    and cursor != [10.0, 5.0]
            self.assertTrue(self.wait_until(at_raw), self.call("ui.inspect")["result"]["cursor"])
            self.assertIsNone(self.call("ui.inspect")["result"]["snap"])

            state = self.call("cmdline.input", {"text": "pan"})["result"]
            self.assertEqual(state["running"], "pan")
            self.assertTrue(self.call("ui.move", {"x": px + 1, "y": py})["ok"])
            snapped = self.wait_until(
                lambda: self.call("ui.inspect")["result"]["snap"])
            self.assertEqual(snapped, {"mode": "Endpoint", "point": [10.0, 5.0]})
            self.assertEqual(self.call("ui.inspect")["result"]["cursor"], [10.0, 5.0])

            # The marker is painted in the snap marker green around the end
            # (the pointer stays where it is: the marker is drawn under it).
            width, height, rows, _ = screenshot(self)
            green = 0
            for y in range(int(sy) - 9, int(sy) + 10):
                for x in range(int(sx) - 9, int(sx) + 10):
                    if 0 <= x < width and 0 <= y < height:
                        r, g, b = rows[y][x]
                        if abs(r - 47) + abs(g - 208) + abs(b - 98) < 60:
                            green += 1
            self.assertGreater(green, 20, "no snap marker at the end point")

            # The click gives the command the exact end point.
            self.assertTrue(self.call("ui.click", {"x": px + 1, "y": py})["ok"])
            prompt = self.wait_until(
                lambda: "second point" in self.call("cmdline.state")["result"]["prompt"])
            self.assertTrue(prompt, self.call("cmdline.state")["result"])
            self.assertEqual(self.run_command("getvar", {"name": "LASTPOINT"})["value"],
                             [10.0, 5.0, 0.0])
        finally:
            self.call("cmdline.key", {"key": "escape"})
            self.run_command("setvar", {"name": "OSMODE", "value": osmode})


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    channel.FIXTURE = sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
