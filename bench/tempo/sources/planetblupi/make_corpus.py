#!/usr/bin/env python3
"""Planet Blupi tempo corpus: the game's MIDI music from the Debian 12 package planetblupi-music-midi.

usage: make_corpus.py --out DIR [-j N] [--force] [--list]
Truth, trust rule and rendering: ../midi_corpus.py (shared by the MIDI sources).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import midi_corpus  # noqa: E402

if __name__ == "__main__":
    sys.exit(midi_corpus.main("planetblupi", midi_corpus.midi_candidates(
        "/usr/share/planetblupi/music", "planetblupi-music-midi", lambda name: "blupi-" + midi_corpus.slug(name))))
