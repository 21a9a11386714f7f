#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts the game.
# Arguments go to mobrix, e.g. scripts/play.sh --headless --scene 0 --dump-scene
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target mobrix
exec ./build/release/mobrix "$@"
