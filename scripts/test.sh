#!/usr/bin/env bash
# Installs what is missing, builds the debug preset (game, tests, benchmarks) and runs the tests,
# then builds the web preset and runs the browser tests (web/test/) in headless Chromium.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/deps.sh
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
