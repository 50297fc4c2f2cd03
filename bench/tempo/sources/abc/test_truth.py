#!/usr/bin/python3
"""Checks of the tempo rule: Q: parsing, the beat of each metre, and what a tune is judged to be."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_corpus as mc  # noqa: E402


def tune(*lines):
    return ["X:1", "T:t"] + list(lines)


class Truth(unittest.TestCase):
    def test_q_field(self):
        # (Q: text, quarters per minute or None, reason fragment or None)
        table = [
            ("1/4=120", 120, None),
            ("1/4 = 144", 144, None),
            ("3/8=60", 90, None),
            ("1/8=400", 200, None),
            ("1/4=ca. 80", 80, None),
            ('"Allegro" 1/2=60', 120, None),
            ("120", None, "without a note length"),
            ('"Tempo in the tune header"', None, "without a metronome value"),
            (None, None, "no Q: field"),
        ]
        for q, qpm, why in table:
            with self.subTest(q=q):
                got, _, reason = mc.parse_q(q)
                self.assertEqual(got, qpm)
                if why is None:
                    self.assertIsNone(reason)
                else:
                    self.assertIn(why, reason)

    def test_beat_of_metre(self):
        table = [("C", 0.25), ("4/4", 0.25), ("3/4", 0.25), ("2/4", 0.25), ("C|", 0.5), ("2/2", 0.5),
                 ("6/8", 0.375), ("9/8", 0.375), ("12/8", 0.375),
                 ("3/8", None), ("5/8", None), ("7/8", None), ("none", None), (None, None)]
        for metre, unit in table:
            with self.subTest(metre=metre):
                self.assertEqual(mc.beat_unit(metre)[0], unit)

    def test_judge(self):
        # (tune lines, truth BPM or None, reason fragment when left out)
        table = [
            (tune("M:6/8", "L:1/8", "Q:1/4=142", "K:Am", '"Am"A2B c2d|'), 142 / 1.5, None),
            (tune("M:6/8", "L:1/8", "Q:1/8=400", "K:D", "ABc def|"), 400 / 3, None),
            (tune("M:2/4", "L:1/16", "K:C", "Q:1/4=80", "V:1", "FEDC|"), 80, None),   # Q: just after K:
            (tune("M:4/4", "L:1/8", "Q:1/4=120", "K:G", "ABcd efga|[Q:1/4=90] ABcd|"), None, "tempo changes"),
            (tune("M:4/4", "L:1/8", "Q:1/4=120", "K:G", "ABcd efga|", "M:3/4", "ABc def|"), None, "metre changes"),
            (tune("M:3/4", "L:1/8", "Q:100", "K:Am", "ABcdef|"), None, "without a note length"),
            (tune("M:3/8", "L:1/16", "Q:1/4=110", "K:Dm", "ABcdef|"), None, "ambiguous"),
            (tune("M:4/4", "L:1/8", "Q:1/4=48", "K:C", "ABcd efga|"), None, "outside"),
        ]
        for lines, bpm, why in table:
            with self.subTest(lines=lines):
                row, reason, _ = mc.judge("pkg", "/x/t.abc", 1, lines)
                if bpm is None:
                    self.assertIn(why, reason)
                else:
                    self.assertIsNone(reason)
                    self.assertAlmostEqual(row["bpm_exact"], bpm, places=6)


if __name__ == "__main__":
    unittest.main()
