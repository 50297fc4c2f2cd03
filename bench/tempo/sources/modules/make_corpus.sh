#!/bin/bash
# Tracker-module tempo corpus: installs the Debian packages it reads (root; SKIP_APT=1 skips),
# then make_corpus.py renders DIR/ID.wav and writes DIR/modules.csv and DIR/excluded.csv.
# usage: make_corpus.sh --out DIR [-j N] [--force] [--list]
set -eu
export PYTHONDONTWRITEBYTECODE=1   # keep the source folder clean
here=$(cd "$(dirname "$0")" && pwd)
pkgs=$(python3 -c "import sys; sys.path.insert(0, '$here'); import make_corpus; print(' '.join(make_corpus.PACKAGES))")
source "$here/../install_missing.sh"
install_missing $pkgs openmpt123 sox
exec nice python3 "$here/make_corpus.py" "$@"
