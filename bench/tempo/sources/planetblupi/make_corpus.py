#!/usr/bin/env python3
"""Planet Blupi tempo corpus: the game's MIDI music from the Debian 12 package planetblupi-music-midi.

usage: make_corpus.py --out DIR [-j N] [--force] [--list]
Truth, trust rule and rendering: ../midi_corpus.py (shared by the MIDI sources).
"""
import glob
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import midi_corpus  # noqa: E402

MUSIC = "/usr/share/planetblupi/music"

# Left out after a look at the parts (id -> reason); none so far.
OVERRIDES = {}
# Kept at the map's quarter note, with a reason why a listener may tap another level.
DOUBTS = {}


def candidates():
    for path in sorted(glob.glob(os.path.join(MUSIC, "*.mid"))):
        yield "blupi-" + midi_corpus.slug(os.path.splitext(os.path.basename(path))[0]), path


if __name__ == "__main__":
    found = list(candidates())
    if not found:
        sys.exit("no MIDI files in %s: install planetblupi-music-midi" % MUSIC)
    sys.exit(midi_corpus.main("planetblupi", found, OVERRIDES, DOUBTS))
