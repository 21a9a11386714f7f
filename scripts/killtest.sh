#!/usr/bin/env bash
# The save and the reminder schedule under kills at scale: starts a writer that keeps the file as
# the game does (build/debug/tests/save_writer, built by the debug preset) and SIGKILLs it at a
# random moment, again and again, each time checking that the file opens clean and holds the last
# value the writer acknowledged (or the one it was writing). The save starts with one bad value
# beside a good one: the good one must survive every kill.
#   ./scripts/killtest.sh [KILLS] [SEED]      (default 1000 kills, seed 1)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

kills=${1:-1000}
RANDOM=${2:-1}
writer=build/debug/tests/save_writer
[[ -x $writer ]] || { echo "killtest.sh: $writer is missing: build the debug preset first" >&2; exit 2; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# kill_rounds WHAT FILE WRITER_FLAG CHECK_FLAG: the writer killed KILLS times, each time checked.
kill_rounds() {
    local what=$1 file=$2 write_flag=$3 check_flag=$4
    local acked=-1 round next pid last out saved level
    for ((round = 1; round <= kills; ++round)); do
        next=$((acked + 1))
        "$writer" $write_flag "$file" "$next" >"$dir/acks" 2>/dev/null &
        pid=$!
        # 0 to 8 ms: most kills land mid-write, some before the first write or while the file opens.
        sleep "0.00$((RANDOM % 9))"
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        last=$(tail -n 1 "$dir/acks")
        [[ -n $last ]] && acked=$last

        if ! out=$("$writer" "$check_flag" "$file" 2>"$dir/check.err"); then
            echo "killtest.sh: $what round $round: the file did not open clean: $(cat "$dir/check.err")" >&2
            exit 1
        fi
        read -r saved level <<<"$out"
        if ((saved < acked || saved > acked + 1)); then
            echo "killtest.sh: $what round $round: the file holds k=$saved, but $acked was acknowledged" >&2
            exit 1
        fi
        # The save began with one bad value beside a good one: the good one is never lost.
        if [[ $what == save && $level != 6 ]]; then
            echo "killtest.sh: save round $round: LevelNo is ${level:-gone}, not the 6 it held" >&2
            exit 1
        fi
        acked=$saved
        for f in "$(dirname "$file")"/*; do
            case $(basename "$f") in
                "$(basename "$file")" | "$(basename "$file")".tmp.*) ;;  # a killed writer's temporary file is litter the next open removes
                *) echo "killtest.sh: $what round $round: unexpected file $(basename "$f")" >&2; exit 1 ;;
            esac
        done
    done
    echo "killtest.sh: $what: $kills kills, every file opened clean and kept what was acknowledged (k=$acked)"
}

save=$dir/save/prefs.json
mkdir -p "$dir/save"
printf '{"LevelNo": 6, "mobrix.sound": 1.5}' >"$save"
kill_rounds save "$save" "" --check
schedule=$dir/schedule/notifications.json
mkdir -p "$dir/schedule"
kill_rounds schedule "$schedule" --schedule --check-schedule
