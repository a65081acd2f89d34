#!/usr/bin/python3
"""Words the interface paints in table cells and tabs, measured by the
fitting check (`ui.elements` lists them as texts, `clipped` where their cell
or tab cuts them) and shown whole in the languages whose words are longest:
the Layer Properties Manager's lineweight cell (ru, uk, es), the Tool Sets
tabs (ru) and the Command Reference's titles beside the aliases (de, ru).

Usage: cell_texts_language_channel_test.py <zendral executable>
Run under cmake/with_display.sh; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel


class CellTextsFit(channel.EmptyDrawingCase):
    def frame(self):
        return self.ok("ui.inspect")["frame"]

    def speak(self, code):
        shown = self.ok("engine.execute",
                        {"command": "ui.language", "params": {"lang": code}})["shown"]
        self.assertEqual(shown, code, "the machine's fonts cannot show %s" % code)

    def tearDown(self):
        self.ok("ui.set", {"dialog": None})
        self.speak("en")
        super().tearDown()

    def settled_window(self, label, role):
        """The controls of the window that shows the one `label` control of
        that role, once two frames list the same."""
        def look():
            shown = self.visible(label, role)
            if len(shown) != 1:
                return None
            return self.ok("ui.elements", {"window": shown[0]["window"]})
        found = self.wait_until(channel.still_between_frames(self.frame, look))
        self.assertTrue(found, "no window shows %s %r" % (role, label))
        return found

    def settled_named(self, window):
        """The controls of that window, once two frames list the same."""
        found = self.wait_until(channel.still_between_frames(
            self.frame, lambda: self.ok("ui.elements", {"window": window}) or None))
        self.assertTrue(found, "no window %r" % window)
        return found

    @staticmethod
    def inside(element, box):
        x, y, w, h = element["rect"]
        bx, by, bw, bh = box["rect"]
        return x >= bx - 0.5 and y >= by - 0.5 and y + h <= by + bh + 0.5 and x < bx + bw

    def assert_whole(self, controls, where):
        cut = [(c["label"], c["role"], c["rect"]) for c in controls if c["clipped"]]
        self.assertEqual(cut, [], where)

    def test_the_lineweight_cell_shows_its_name_whole(self):
        for code in ("ru", "uk", "es"):
            with self.subTest(code):
                self.speak(code)
                self.ok("ui.set", {"dialog": "layers"})
                controls = self.settled_window("Lineweight of 0", "button")
                [cell] = [c for c in controls if c["label"] == "Lineweight of 0"]
                words = [c for c in controls if c["role"] == "text" and self.inside(c, cell)]
                self.assertEqual(len(words), 1, (cell, words))
                self.assertFalse(words[0]["clipped"], (cell, words))
                self.assert_whole(controls, code)
                self.ok("ui.set", {"dialog": None})

    def test_the_tool_sets_tabs_show_their_names_whole(self):
        self.speak("ru")
        controls = self.settled_window("Моделирование", "text")
        tabs = [c for c in controls if c["role"] == "text"
                and c["label"] in ("Построения", "Моделирование")]
        self.assertEqual(len(tabs), 2, [c["label"] for c in controls if c["role"] == "text"])
        self.assertEqual([t for t in tabs if t["clipped"] or not t["visible"]], [])

    def test_command_reference_titles_stop_at_the_aliases(self):
        for code in ("de", "ru"):
            with self.subTest(code):
                self.speak(code)
                self.ok("ui.set", {"dialog": "commands"})
                controls = self.settled_named("Command Reference")
                titles = [c for c in controls if c["role"] == "text" and c["visible"]]
                # Each row's title is measured, not only the aliases.
                links = [c for c in controls if c["role"] == "link" and c["visible"]]
                self.assertGreater(len(links), 5, links)
                untitled = [l["label"] for l in links
                            if not any(abs(t["rect"][1] - l["rect"][1]) < 3.0 and
                                       t["rect"][0] > l["rect"][0] + l["rect"][2]
                                       for t in titles)]
                self.assertEqual(untitled, [], "rows whose title is not measured")
                self.assert_whole(controls, code)
                self.ok("ui.set", {"dialog": None})


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
