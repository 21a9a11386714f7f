#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds the debug preset (game, tests, benchmarks) and runs the tests,
# then the same tests on the asan preset, the fuzz targets briefly and the kill test briefly,
# then builds the web preset and runs the browser tests (web/test/) in headless Chromium.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/deps.sh
# Formatting is part of the build: an unformatted file fails here, before anything is compiled.
bash scripts/format.sh
jobs="$(nproc)"
cmake --preset debug
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs"

# The benchmarks were built above so they keep compiling; one short pass checks they still run.
# Their numbers mean nothing in a debug build: measure with the release preset.
for bench in build/debug/bench/*; do
    if [[ -f $bench && -x $bench ]]; then
        "$bench" --benchmark_min_time=0.01 >/dev/null
    fi
done

# The whole suite again under the address and undefined-behaviour sanitizers: a sanitizer report
# fails its test. The monkey (tests/app/MonkeyTest.cpp: random fingers on every scene) runs in it.
# The casual player's check of the difficulty curve plays the levels the proof already plays under
# the sanitizers, a hundred runs more for no new code: the debug pass keeps it.
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs" -E 'CasualCurveTest'

# Each fuzz target for a fixed number of inputs, as the asan preset built them beside the tests
# (scripts/fuzz.sh runs them for as long as asked). A scene takes longer to try than a save.
bash scripts/fuzz.sh --preset asan --runs 2000 input prefs schedule args
bash scripts/fuzz.sh --preset asan --runs 200 scene template

# The save under kills: 50 SIGKILLs of a writer at random moments (scripts/killtest.sh does 1000 by
# default); the writer was built with the debug preset.
bash scripts/killtest.sh 50

# The web version in a real browser: Debian's Chromium driven by playwright-core (pinned in
# web/package-lock.json; it downloads no browser). A missing build or browser fails, never skips.
cmake --preset web
cmake --build --preset web -j "$jobs"
# npm comes with the machine's Node.js; with Debian's own nodejs it is a package of its own.
if ! command -v npm >/dev/null; then
    as_root=()
    [[ $(id -u) -ne 0 ]] && as_root=(sudo)
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends npm
fi
(cd web && npm ci --no-audit --no-fund)
node --test web/test/*.test.mjs
