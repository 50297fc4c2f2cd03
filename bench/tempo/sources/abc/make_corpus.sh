#!/bin/bash
# ABC tunes from Debian's abcmidi and abcm2ps examples -> DIR/ID.wav, DIR/abc.csv, DIR/excluded.csv.
# usage: make_corpus.sh --out DIR [-j N] [--list]     (SKIP_APT=1: do not install packages)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
packages="abcmidi abcm2ps fluidsynth fluid-soundfont-gm sox python3"
if [ "${SKIP_APT:-0}" != 1 ]; then
    missing=""
    for p in $packages; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
    done
    if [ -n "$missing" ]; then
        [ "$(id -u)" = 0 ] || { echo "missing packages:$missing (run as root, or install them)" >&2; exit 1; }
        apt-get update -q
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
    fi
fi
exec nice /usr/bin/python3 "$here/make_corpus.py" "$@"
