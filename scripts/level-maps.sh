#!/usr/bin/env bash
# Draws every level of content/scenes.json from above, with the path the good autopilot took,
# into a folder: build/level-maps/levelN.png for level N, unless another folder is given. The
# pictures are made, not kept: the folder is not committed. The README's level guide shows them.
#
#   scripts/level-maps.sh                    # build/level-maps/
#   scripts/level-maps.sh /tmp/maps --seed 3 # another folder; the gates' numbers of seed 3
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
out=build/level-maps
if [[ $# -gt 0 && $1 != --* ]]; then
    out=$1
    shift
fi
bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target mobrix
mkdir -p "$out"
# Levels are build index 3 and up (level N is build index N + 2); a scene there without a squad
# (the demo, the sample) is no level and is passed over.
for index in $(grep -o '"index": *[0-9]*' content/scenes.json | grep -o '[0-9]*$'); do
    ((index >= 3)) || continue
    level=$((index - 2))
    if err=$(./build/release/mobrix --level-map "$level" "$out/level$level.png" "$@" 2>&1); then
        echo "level $level: $out/level$level.png"
    elif [[ $err == *"not a level"* ]]; then
        echo "build index $index: not a level, passed over"
    else
        echo "$err" >&2
        exit 1
    fi
done
