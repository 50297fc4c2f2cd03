#!/usr/bin/env python3
"""Simutrans tempo corpus: the game's MIDI music from the Debian 12 package simutrans-data.

usage: make_corpus.py --out DIR [-j N] [--force] [--list]
Truth, trust rule and rendering: ../midi_corpus.py (shared by the MIDI sources).
"""
import glob
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import midi_corpus  # noqa: E402

MUSIC = "/usr/share/games/simutrans/music"

# Left out after a look at the parts (id -> reason); none so far.
OVERRIDES = {}
# Kept at the map's quarter note, with a reason why a listener may tap another level.
DOUBTS = {}


def candidates():
    for path in sorted(glob.glob(os.path.join(MUSIC, "*.mid"))):
        name = os.path.splitext(os.path.basename(path))[0]
        yield "st-" + midi_corpus.slug(re.sub(r"^(\d+)-", r"\1 ", name)), path


if __name__ == "__main__":
    found = list(candidates())
    if not found:
        sys.exit("no MIDI files in %s: install simutrans-data" % MUSIC)
    sys.exit(midi_corpus.main("simutrans", found, OVERRIDES, DOUBTS))
