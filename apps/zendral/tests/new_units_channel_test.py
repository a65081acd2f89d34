#!/usr/bin/python3
"""The units of new drawings in the real program: it starts on an imperial
drawing; New (metric) clicked on the Start tab makes a metric one, and so
does Ctrl+N afterwards; after a restart on the same configuration folder the
first drawing is metric too, until New on the Start tab chooses imperial
again.

Every choice comes from clicks and keys; the channel only reads the state.

Usage: new_units_channel_test.py <zendral executable>
Run under xvfb-run; without a display the tests are skipped."""

import sys
import unittest

import control_channel_test as channel


class NewUnitsChannel(channel.OwnConfigCase):
    """One program at a time on a configuration folder of the class's own, so
    that a second program can start on it again."""

    def var(self, name):
        return self.run_command("getvar", {"name": name})["value"]

    def documents(self):
        return self.ok("ui.inspect")["session"]["documents"]

    def units_of_current(self):
        """MEASUREMENT and the dimension style of the current drawing."""
        return self.var("MEASUREMENT"), self.var("DIMSTYLE")

    def new_by(self, act):
        """The current drawing's units once `act` has opened one more."""
        count = len(self.documents())
        act()
        self.assertTrue(self.wait_until(lambda: len(self.documents()) == count + 1),
                        self.documents())
        return self.units_of_current()

    def start_tab_action(self, label):
        self.click(self.settled("Start", "tab"))
        return self.new_by(lambda: self.click(self.settled(label, "button")))

    def ctrl_n(self):
        return self.new_by(lambda: self.ok("ui.key", {"key": "N", "ctrl": True}))

    def test_0_the_first_run_starts_imperial(self):
        self.assert_drawing_empty()
        self.assertEqual(self.units_of_current(), (0, "Standard"))
        self.assertEqual(self.var("MEASUREINIT"), 0)
        self.assertEqual(self.ctrl_n(), (0, "Standard"))

    def test_1_metric_on_the_start_tab_makes_ctrl_n_metric(self):
        self.assertEqual(self.start_tab_action("New (metric)"), (1, "ISO-25"))
        self.assertEqual(self.var("MEASUREINIT"), 1)
        self.assertEqual(self.ctrl_n(), (1, "ISO-25"))

    def test_2_the_choice_outlives_a_restart_until_new_chooses_imperial(self):
        self.restart()
        self.assertEqual(self.var("MEASUREINIT"), 1)
        self.assertEqual(self.units_of_current(), (1, "ISO-25"))
        self.assertEqual(self.start_tab_action("New"), (0, "Standard"))
        self.assertEqual(self.ctrl_n(), (0, "Standard"))


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
