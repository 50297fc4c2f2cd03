#!/bin/bash
# Render the Planet Blupi tempo corpus from Debian 12 packages, in one command:
#   ./make_corpus.sh --out DIR [-j N] [--force]      e.g. ./make_corpus.sh --out /tmp/velmora-tempo/planetblupi/corpus
#   ./make_corpus.sh --list                          the candidates and the decision; renders nothing
# DIR receives ID.wav, planetblupi.csv, excluded.csv, planetblupi.wav.md5, render.log and src/ (the
# renders, reused by later runs). The music is planetblupi-music-midi's /usr/share/planetblupi/music/*.mid.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../midi_corpus.sh" "$here" planetblupi-music-midi "$@"
