#!/bin/sh
# First-sight sheets of every level, from the window and from the phone page: a whole game from a
# fresh save with the good autopilot, a picture each time a piece of a course first comes into
# view, then one contact sheet per level (web/sights.mjs).
#
#   scripts/sight-sheets.sh OUT [window|page|both] [SEED]
#
# writes OUT/window/levelNN.png and OUT/page/levelNN.png, the pictures they are made of under
# OUT/window/raw and OUT/page/raw (with sights.jsonl). Needs the debug build (window), the web build
# (page), xvfb-run, Chromium and `npm ci` in web/. About a minute each with the debug build.
set -eu
out=${1:?usage: scripts/sight-sheets.sh OUT [window|page|both] [SEED]}
which=${2:-both}
seed=${3:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
last=26

if [ "$which" = window ] || [ "$which" = both ]; then
    rm -rf "$out/window/raw"
    mkdir -p "$out/window"
    prefs=$(mktemp -u /tmp/mobrix-sights-XXXXXX.json)
    # The 26 levels and their interludes take about 1,530 s of game time.
    xvfb-run -a -s "-screen 0 1280x1280x24" "$root/build/debug/mobrix" --scene 0 --window 390x844 \
        --autopilot good --seed "$seed" --prefs "$prefs" --log "$out/window/run.log" --seconds 1600 \
        --shot-at-first-sight "$out/window/raw"
    rm -f "$prefs"
    node "$root/web/sights.mjs" sheets "$out/window/raw" "$out/window" --title "window 390x844, seed $seed" --last $last
fi
if [ "$which" = page ] || [ "$which" = both ]; then
    rm -rf "$out/page/raw"
    mkdir -p "$out/page"
    node "$root/web/sights.mjs" page "$out/page/raw" --seed "$seed" --last $last
    node "$root/web/sights.mjs" sheets "$out/page/raw" "$out/page" --title "phone page 390x844, seed $seed" --last $last
fi
