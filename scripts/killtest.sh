#!/usr/bin/env bash
# The save under kills at scale: starts a writer that keeps the store as the game does
# (build/debug/tests/save_writer, built by the debug preset) and SIGKILLs it at a random moment,
# again and again, each time checking that the file opens clean and holds the last value the
# writer acknowledged (or the one it was writing).
#   ./scripts/killtest.sh [KILLS] [SEED]      (default 1000 kills, seed 1)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

kills=${1:-1000}
RANDOM=${2:-1}
writer=build/debug/tests/save_writer
[[ -x $writer ]] || { echo "killtest.sh: $writer is missing: build the debug preset first" >&2; exit 2; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
save=$dir/save/prefs.json
acked=-1
for ((round = 1; round <= kills; ++round)); do
    next=$((acked + 1))
    "$writer" "$save" "$next" >"$dir/acks" 2>/dev/null &
    pid=$!
    # 0 to 8 ms: most kills land mid-write, some before the first write or while the store opens.
    sleep "0.00$((RANDOM % 9))"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    last=$(tail -n 1 "$dir/acks")
    [[ -n $last ]] && acked=$last

    if ! saved=$("$writer" --check "$save" 2>"$dir/check.err"); then
        echo "killtest.sh: round $round: the save did not open clean: $(cat "$dir/check.err")" >&2
        exit 1
    fi
    if ((saved < acked || saved > acked + 1)); then
        echo "killtest.sh: round $round: the save holds k=$saved, but $acked was acknowledged" >&2
        exit 1
    fi
    acked=$saved
    for file in "$dir"/save/*; do
        case $(basename "$file") in
            prefs.json | prefs.json.tmp.*) ;;  # the killed writer's temporary file is litter the next open removes
            *) echo "killtest.sh: round $round: unexpected file $(basename "$file")" >&2; exit 1 ;;
        esac
    done
done
echo "killtest.sh: $kills kills, every save opened clean and kept what was acknowledged (k=$acked)"
