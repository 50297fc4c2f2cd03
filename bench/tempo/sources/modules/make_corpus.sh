#!/bin/bash
# Tracker-module tempo corpus: installs the Debian packages it reads (root; SKIP_APT=1 skips),
# then make_corpus.py renders DIR/ID.wav and writes DIR/modules.csv and DIR/excluded.csv.
# usage: make_corpus.sh --out DIR [-j N] [--force] [--list]
set -eu
export PYTHONDONTWRITEBYTECODE=1   # keep the source folder clean
here=$(cd "$(dirname "$0")" && pwd)
pkgs=$(python3 -c "import sys; sys.path.insert(0, '$here'); import make_corpus; print(' '.join(make_corpus.PACKAGES))")
pkgs="$pkgs openmpt123 sox"
if [ "${SKIP_APT:-0}" != 1 ]; then
    missing=""
    for p in $pkgs; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    if [ -n "$missing" ]; then
        # the data packages only recommend their games; the music files are all we need
        export DEBIAN_FRONTEND=noninteractive
        apt-get install -y -q --no-install-recommends $missing ||
            { apt-get update -q && apt-get install -y -q --no-install-recommends $missing; }
    fi
fi
exec nice python3 "$here/make_corpus.py" "$@"
