#!/usr/bin/env bash
# The difficulty curve: plays every level of content/scenes.json with the casual autopilot (an
# ordinary player's slips, src/app/Autopilot.h) over many seeds, in parallel processes of the
# release build, and prints a table by level (win rate, the median squad at the finish against
# what the boss needs, the median time from the tap to the verdict, where the losses happen) and
# draws win rate and margin by level into a PNG.
#
#   scripts/difficulty.sh                      # 50 seeds a level: build/difficulty/curve.png
#   scripts/difficulty.sh --seeds 20 --jobs 4  # fewer seeds, fewer processes
#   scripts/difficulty.sh --out /tmp/curve     # another folder (runs.jsonl, table.md, curve.png)
#   scripts/difficulty.sh --levels "1 2 3"     # some levels only
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seeds=50
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
out=build/difficulty
levels=""
while [[ $# -gt 0 ]]; do
    case $1 in
        --seeds) seeds=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        --levels) levels=$2; shift 2 ;;
        *) echo "difficulty.sh: unknown argument '$1'" >&2; exit 2 ;;
    esac
done
bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target mobrix >/dev/null
mkdir -p "$out/levels"
rm -f "$out"/levels/*.jsonl
if [[ -z $levels ]]; then
    # Levels are build index 3 and up (level N is build index N + 2); the scenes there without a
    # squad (the demo, the sample) are passed over when --curve says so.
    for index in $(grep -o '"index": *[0-9]*' content/scenes.json | grep -o '[0-9]*$'); do
        ((index >= 3)) && levels+="$((index - 2)) "
    done
fi
export out seeds
play() {
    if ! err=$(./build/release/mobrix --curve "$1" "$seeds" --seed 1 2>&1 >"$out/levels/$1.jsonl"); then
        rm -f "$out/levels/$1.jsonl"
        [[ $err == *"not a level"* ]] || { echo "$err" >&2; return 1; }
    fi
}
export -f play
start=$(date +%s)
printf '%s\n' $levels | xargs -P "$jobs" -I{} bash -c 'play {}'
cat $(ls "$out"/levels/*.jsonl | sort -V) >"$out/runs.jsonl"
./build/release/mobrix --curve-report "$out/runs.jsonl" "$out/curve.png" | tee "$out/table.md"
echo "$seeds seeds a level, $(($(date +%s) - start)) s; the plot: $out/curve.png"
