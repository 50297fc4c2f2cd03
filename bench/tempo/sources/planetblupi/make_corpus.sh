#!/bin/bash
# Render the Planet Blupi tempo corpus from Debian 12 packages, in one command:
#   ./make_corpus.sh --out DIR [-j N] [--force]      e.g. ./make_corpus.sh --out /tmp/velmora-tempo/planetblupi/corpus
#   ./make_corpus.sh --list                          the candidates and the decision; renders nothing
# DIR receives ID.wav, planetblupi.csv, excluded.csv, planetblupi.wav.md5, render.log and src/ (the
# renders, reused by later runs). Installs the packages when any is missing (root; SKIP_APT=1 skips).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
PACKAGES=(
    planetblupi-music-midi                     # /usr/share/planetblupi/music/*.mid
    fluidsynth musescore-general-soundfont     # MIDI rendering (MuseScore_General_Full.sf3)
    sox python3                                # excerpts; the generator (standard library only)
)
if [ -z "${SKIP_APT:-}" ]; then
    missing=()
    for p in "${PACKAGES[@]}"; do
        [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" = installed ] || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        [ "$(id -u)" -eq 0 ] || { echo "missing packages: ${missing[*]} (run as root or install them)" >&2; exit 1; }
        apt-get update
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
    fi
fi
out=
prev=
for arg in "$@"; do
    case $arg in
        --out=*) out=${arg#--out=} ;;
        --list) exec /usr/bin/python3 "$here/make_corpus.py" --out /nonexistent "$@" ;;  # writes nothing
    esac
    [ "$prev" = --out ] && out=$arg
    prev=$arg
done
[ -n "$out" ] || { echo "usage: make_corpus.sh --out DIR [-j N] [--force] | --list" >&2; exit 2; }
mkdir -p "$out"
/usr/bin/python3 "$here/make_corpus.py" "$@" 2>&1 | tee "$out/render.log"
exit "${PIPESTATUS[0]}"
