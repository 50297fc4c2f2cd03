#!/bin/bash
# What the MIDI sources' make_corpus.sh share: installs the source's data package and the renderer
# when any is missing (root; SKIP_APT=1 skips), then runs the source's make_corpus.py, its log in
# DIR/render.log.
# usage: midi_corpus.sh SOURCE_FOLDER DATA_PACKAGE --out DIR [-j N] [--force] | --list
set -eu
source_dir=$1 data_package=$2
shift 2
PACKAGES=(
    "$data_package"
    fluidsynth musescore-general-soundfont     # MIDI rendering (MuseScore_General_Full.sf3)
    sox python3                                # excerpts; the generator (standard library only)
)
source "$(dirname "$0")/install_missing.sh"
install_missing "${PACKAGES[@]}"
out=
prev=
for arg in "$@"; do
    case $arg in
        --out=*) out=${arg#--out=} ;;
        --list) exec /usr/bin/python3 "$source_dir/make_corpus.py" --out /nonexistent "$@" ;;  # writes nothing
    esac
    [ "$prev" = --out ] && out=$arg
    prev=$arg
done
[ -n "$out" ] || { echo "usage: make_corpus.sh --out DIR [-j N] [--force] | --list" >&2; exit 2; }
mkdir -p "$out"
/usr/bin/python3 "$source_dir/make_corpus.py" "$@" 2>&1 | tee "$out/render.log"
exit "${PIPESTATUS[0]}"
