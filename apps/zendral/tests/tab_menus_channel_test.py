#!/usr/bin/python3
"""The right-click menus of the tabs in the real window: a layout tab's menu
makes a new layout, a drawing tab's menu offers the drawing's own actions.

Usage: tab_menus_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel


class TabMenus(channel.AppCase):
    def tabs(self, prefix):
        return [e["label"] for e in self.call("ui.elements", {"role": "tab"})["result"]
                if e["visible"] and e["label"].startswith(prefix)]

    def right_click(self, element):
        x, y = self.middle(element)
        self.ok("ui.click", {"x": x, "y": y, "button": "right"})

    def test_a_layout_tab_menu_makes_a_layout(self):
        self.right_click(self.settled("Layout1", "tab"))
        self.assertTrue(self.settled("Page Setup Manager...", "menuitem"))
        before = self.tabs("Layout")
        self.click(self.settled("New Layout", "menuitem"))
        grown = self.wait_until(lambda: len(self.tabs("Layout")) > len(before))
        self.assertTrue(grown, "waited for a new layout tab: %s" % self.tabs("Layout"))

    def test_a_drawing_tab_menu_offers_the_drawing_actions(self):
        drawing = self.wait_until(lambda: self.tabs("Drawing"))
        self.assertTrue(drawing, "waited for a drawing tab")
        tab = self.settled(drawing[0], "tab")
        self.right_click(tab)
        for label in ("Save As...", "Close", "Copy Full File Path"):
            self.assertTrue(self.settled(label, "menuitem"), label)
        # A click on the tab itself, outside the menu, closes it.
        self.click(tab)
        gone = self.wait_until(lambda: not self.visible("Copy Full File Path", "menuitem"))
        self.assertTrue(gone, "waited for the menu to close")


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
