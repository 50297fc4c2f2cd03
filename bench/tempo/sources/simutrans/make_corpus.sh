#!/bin/bash
# Render the Simutrans tempo corpus from Debian 12 packages, in one command:
#   ./make_corpus.sh --out DIR [-j N] [--force]      e.g. ./make_corpus.sh --out /tmp/velmora-tempo/simutrans/corpus
#   ./make_corpus.sh --list                          the candidates and the decision; renders nothing
# DIR receives ID.wav, simutrans.csv, excluded.csv, simutrans.wav.md5, render.log and src/ (the
# renders, reused by later runs). The music is simutrans-data's /usr/share/games/simutrans/music/*.mid.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../midi_corpus.sh" "$here" simutrans-data "$@"
