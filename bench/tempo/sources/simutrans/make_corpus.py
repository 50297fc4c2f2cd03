#!/usr/bin/env python3
"""Simutrans tempo corpus: the game's MIDI music from the Debian 12 package simutrans-data.

usage: make_corpus.py --out DIR [-j N] [--force] [--list]
Truth, trust rule and rendering: ../midi_corpus.py (shared by the MIDI sources).
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import midi_corpus  # noqa: E402



def song_id(name):
    return "st-" + midi_corpus.slug(re.sub(r"^(\d+)-", r"\1 ", name))


if __name__ == "__main__":
    sys.exit(midi_corpus.main("simutrans", midi_corpus.midi_candidates(
        "/usr/share/games/simutrans/music", "simutrans-data", song_id)))
