#!/usr/bin/env bash
# The mix as a player hears it: plays two levels in the window under a virtual display with SDL's
# disk driver recording the mixed output (and the mixer's trail of where each voice sounds in it,
# MOBRIX_VOICE_TRAIL), and prints each cue's level over the footsteps against
# the mix's plan and the longest run of samples at the limiter's ceiling (tests/tools/mix_levels.cpp
# says how a cue is measured). The first level is lost (level 2 by its scripted run: gates, a
# trap taking members, the squad dying), the second won by the good autopilot (level 3: gates,
# an enemy clash, the finish merge, the fight, the win and the coins' count-in).
#
#   scripts/mix-levels.sh                  # recordings and tables in build/mix-levels
#   scripts/mix-levels.sh --out /tmp/mix   # another folder
#
# Exit status 1 when a cue misses its plan by more than 2 dB or a run at the ceiling is longer
# than 10 ms. The window runs in real time: about 70 seconds.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
out=build/mix-levels
while [[ $# -gt 0 ]]; do
    case $1 in
        --out) out=$2; shift 2 ;;
        *) echo "mix-levels.sh: unknown argument '$1'" >&2; exit 2 ;;
    esac
done
bash scripts/deps.sh
cmake --preset debug >/dev/null
cmake --build --preset debug -j 4 --target mobrix mix_levels >/dev/null
mkdir -p "$out"
out=$(cd "$out" && pwd)

record() {  # name, then mobrix's arguments
    local name=$1
    shift
    rm -f "$out/$name".*
    # A save of its own, in the folder, so the player's is untouched and every run starts alike.
    (cd "$out" && MOBRIX_VOICE_TRAIL="$out/$name.voices" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/$name.raw" \
        xvfb-run -a -s "-screen 0 1280x1280x24" "$OLDPWD/build/debug/mobrix" --window 360x640 \
        --prefs "$out/$name.prefs.json" --events "$out/$name.events.jsonl" --log "$out/$name.log" "$@")
}

record lost --scene 4 --input "$PWD/content/tests/inputs/level2_good.json" --seconds 24
record won --level 3 --autopilot good --seconds 42

status=0
for name in lost won; do
    echo "== $name ($out/$name.raw)"
    build/debug/tests/mix_levels "$out/$name.raw" "$out/$name.voices" | tee "$out/$name.txt" || status=1
done
exit $status
