#!/usr/bin/python3
"""What the window shows on the screen, read from the display server rather
than from a screenshot (which always draws a frame of its own), in the real
program: requests that change nothing leave the picture on the screen as it
was and as a drawn frame draws it, and a change reaches the screen with no
screenshot asking for it.

Usage: frame_reuse_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import ctypes
import sys
import unittest

import control_channel_test as channel
from kept_picture_channel_test import kept_picture_grid_dxf
from workflow_test import PointerCase, frame_shot, screenshot

_ZPIXMAP = 2
_ALL_PLANES = ~0 & 0xFFFFFFFFFFFFFFFF


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                ("blue_mask", ctypes.c_ulong)]


class Screen:
    """The virtual display's own pixels, through Xlib."""

    def __init__(self):
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
            [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
        x.XGetImage.restype = ctypes.POINTER(_XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x = x
        self.display = x.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("the display server does not answer")
        self.root = x.XDefaultRootWindow(self.display)

    def close(self):
        self.x.XCloseDisplay(self.display)

    def window_at(self, width, height):
        """Where the top-most window of this size lies on the screen."""
        x = self.x
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        n = ctypes.c_uint()
        x.XQueryTree(self.display, self.root, ctypes.byref(root), ctypes.byref(parent),
                     ctypes.byref(children), ctypes.byref(n))
        found = None
        for i in range(n.value):
            r = ctypes.c_ulong()
            wx, wy = ctypes.c_int(), ctypes.c_int()
            w, h, border, depth = (ctypes.c_uint() for _ in range(4))
            if x.XGetGeometry(self.display, children[i], ctypes.byref(r), ctypes.byref(wx),
                              ctypes.byref(wy), ctypes.byref(w), ctypes.byref(h),
                              ctypes.byref(border), ctypes.byref(depth)) and \
                    (w.value, h.value) == (width, height):
                found = (wx.value, wy.value)
        if children:
            x.XFree(children)
        return found

    def rgb(self, left, top, width, height):
        """The screen's pixels in that rectangle as r, g, b bytes, row by row."""
        image = self.x.XGetImage(self.display, self.root, left, top, width, height,
                                 _ALL_PLANES, _ZPIXMAP)
        if not image:
            raise RuntimeError("the display server gave no image")
        try:
            im = image.contents
            assert im.bits_per_pixel == 32, im.bits_per_pixel
            raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
        finally:
            self.x.XDestroyImage(image)
        out = bytearray(width * height * 3)
        for y in range(height):
            row = raw[y * im.bytes_per_line:y * im.bytes_per_line + width * 4]
            # Blue, green, red, unused: the server's order on this machine.
            out[y * width * 3 + 0:(y + 1) * width * 3:3] = row[2::4]
            out[y * width * 3 + 1:(y + 1) * width * 3:3] = row[1::4]
            out[y * width * 3 + 2:(y + 1) * width * 3:3] = row[0::4]
        return bytes(out)


def rgb_of(rows, width, height):
    """A screenshot's rows as r, g, b bytes, as `Screen.rgb` gives them."""
    out = bytearray(width * height * 3)
    for y, row in enumerate(rows):
        raw = row._raw[row._start:row._start + width * 4]
        out[y * width * 3 + 0:(y + 1) * width * 3:3] = raw[0::4]
        out[y * width * 3 + 1:(y + 1) * width * 3:3] = raw[1::4]
        out[y * width * 3 + 2:(y + 1) * width * 3:3] = raw[2::4]
    return bytes(out)


class FrameReuse(PointerCase):
    # The caret blinks for two seconds after input rather than ten, so that
    # the waits for the loop to rest are short.
    app_env = {"ZENDRAL_CARET_BLINK_SECONDS": "2"}

    def setUp(self):
        super().setUp()
        self.screen = Screen()
        self.addCleanup(self.screen.close)

    def rested(self):
        """Waits until a request finds the loop resting: no caret blinking,
        no picture still coming in."""
        return self.wait_until(lambda: self.ok("ui.inspect")["loopBefore"] == "resting")

    def test_requests_that_change_nothing_keep_the_picture_and_a_change_reaches_the_screen(self):
        self.open_text(kept_picture_grid_dxf(), "grid.dxf")
        first_view = self.run_command("view.get")
        width, height, rows, shows = frame_shot(self, first_view)
        at = self.screen.window_at(width, height)
        self.assertIsNotNone(at, "no window of %dx%d on the screen" % (width, height))

        # The canvas above the command line, which floats over its foot.
        x0, y0, w, h = (int(v) for v in shows["canvasRect"])
        h = h * 4 // 5

        def canvas_of(picture):
            line = width * 3
            return b"".join(picture[(y0 + y) * line + x0 * 3:(y0 + y) * line + (x0 + w) * 3]
                            for y in range(h))

        def on_screen():
            return self.screen.rgb(at[0], at[1], width, height)

        first = rgb_of(rows, width, height)
        self.assertTrue(self.rested(), "the window never came to rest")
        before = on_screen()
        self.assertEqual(canvas_of(before), canvas_of(first),
                         "the screen does not show the settled frame's canvas")

        # Requests that draw nothing new: the screen keeps its picture, and a
        # frame drawn for a screenshot draws that same picture.
        for _ in range(20):
            self.ok("ui.inspect")
            self.ok("ui.elements")
        self.assertTrue(self.rested())
        self.assertEqual(on_screen(), before, "requests that change nothing changed the screen")
        _, _, again_rows, _ = screenshot(self)
        self.assertEqual(rgb_of(again_rows, width, height), before,
                         "a drawn frame is not the picture the screen kept")
        self.assertTrue(self.rested())
        self.assertEqual(on_screen(), before)

        # A zoom in, settled, and back: the first view's picture comes back to
        # the screen with no screenshot asking for a frame.
        self.run_command("zoom", {"mode": "center", "center": [300.0, 505.0],
                                  "height": first_view["height"] / 2})
        _, _, zoomed_rows, _ = frame_shot(self, self.run_command("view.get"))
        zoomed = canvas_of(rgb_of(zoomed_rows, width, height))
        self.assertNotEqual(zoomed, canvas_of(first), "the zoom changed nothing on the canvas")
        self.run_command("zoom", {"mode": "center", "center": first_view["center"],
                                  "height": first_view["height"]})
        shown = self.wait_until(lambda: canvas_of(on_screen()) == canvas_of(first))
        self.assertTrue(shown, "the screen never showed the first view again")


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
