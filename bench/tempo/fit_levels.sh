#!/bin/bash
# Refits beatfind's metrical-level weights and doubt margin on rendered lists and
# prints each source's figures when held out (see fit_levels.py), with the Acc1 a
# preferred range of 70-140 or 80-160 BPM gives; then the same with the analyser's
# own weights; then, for each other detector whose results run.sh wrote beside every
# list (SECOND_OPINIONS, default Queen Mary's tracker, aubio and bpm-tools), what it adds held out as a
# second opinion on the level: refitted with it, and with the analyser's weights kept.
#
# usage: bench/tempo/fit_levels.sh [LIST.csv ...]
#   default: every list (corpora.sh's tempo_lists)
# Renders each list into OUT/<list name>/corpus when missing (as run.sh does).
# Environment: FEATURES=NAME,... (fit_levels.py's names) to fit another set of evidence.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/corpora.sh"
lists=("$@")
[ ${#lists[@]} -gt 0 ] || read -ra lists <<< "$(tempo_lists)"

command -v mma >/dev/null && command -v fluidsynth >/dev/null || DEBIAN_FRONTEND=noninteractive "$shared/install_deps.sh" >&2
build=$root/build-bench
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=ON >/dev/null
cmake --build "$build" --target level_evidence -j2 >/dev/null

args=()
for list in "${lists[@]}"; do
    corpus=$(tempo_render "$list")
    evidence=$OUT/$(basename "$list" .csv)/level_evidence.csv
    nice "$build/bench/level_evidence" "$corpus"/*.wav > "$evidence"
    args+=("$list" "$evidence")
done
/usr/bin/python3 "$here/fit_levels.py" --features "${FEATURES:-all}" --ranges 70-140,80-160 "${args[@]}"

# The analyser's own weights, as it ships: held out only for the sources they were not fitted on.
if [ -z "${FEATURES:-}" ]; then
    shipped=$(sed -n 's/^constexpr double kWeight[A-Za-z]* = \(-\{0,1\}[0-9.]*\);.*/\1/p' \
        "$root/tools/beatfind/metricallevel.cpp" | paste -sd,)
    echo
    echo "### With the analyser's own weights ($shipped), only the margin or threshold fitted held out"
    /usr/bin/python3 "$here/fit_levels.py" --weights "$shipped" --ranges 70-140,80-160 "${args[@]}"

    for detector in ${SECOND_OPINIONS:-qm-tempotrackv2 aubio-beat-median bpm-tools-50-200}; do
        for list in "${lists[@]}"; do
            [ -s "$OUT/$(basename "$list" .csv)/results/$detector.csv" ] || continue 2
        done
        echo
        echo "### $detector as a second opinion, refitted with the weights"
        /usr/bin/python3 "$here/fit_levels.py" --second-opinion "$detector" "${args[@]}"
        echo
        echo "### $detector as a second opinion beside the analyser's own weights, its weight fitted held out"
        /usr/bin/python3 "$here/fit_levels.py" --weights "$shipped" --second-opinion "$detector" "${args[@]}"
        echo
        echo "### $detector as a doubt signal only (its weight 0): the Alternative's rules"
        /usr/bin/python3 "$here/fit_levels.py" --weights "$shipped,0" --second-opinion "$detector" "${args[@]}"
    done
fi
