#!/bin/bash
# ABC tunes from Debian's abcmidi and abcm2ps examples -> DIR/ID.wav, DIR/abc.csv, DIR/excluded.csv.
# usage: make_corpus.sh --out DIR [-j N] [--list]     (SKIP_APT=1: do not install packages)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../install_missing.sh"
install_missing abcmidi abcm2ps fluidsynth fluid-soundfont-gm sox python3
exec nice /usr/bin/python3 "$here/make_corpus.py" "$@"
