#!/usr/bin/env bash
# Installs what is missing, builds the debug preset (game, tests, benchmarks) and runs the tests.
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
