#!/usr/bin/env bash
# Listen benchmark: the time from Listen to its first sound (the first samples
# the sound output can take), from 30 s into four-minute songs in the formats
# users have most, rendered here by ffmpeg. The target is 300 ms.
# Usage: bench/listen/run.sh [build dir] [scratch dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
scratch=${2:-$(mktemp -d)}
trap 'rm -rf "$scratch/bench-listen"' EXIT
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench_listen pcmdump >/dev/null
mkdir -p "$scratch/bench-listen"
source="-f lavfi -i sine=f=220:d=240 -f lavfi -i anoisesrc=d=240:a=0.1 -filter_complex amix=inputs=2 -ac 2 -ar 44100"
for song in song.mp3 song.m4a song.flac song.ogg song.wav; do
  # shellcheck disable=SC2086
  ffmpeg -v error -y $source "$scratch/bench-listen/$song"
done
"$build/bench/bench_listen" "$scratch/bench-listen"/song.*
