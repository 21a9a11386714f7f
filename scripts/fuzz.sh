#!/usr/bin/env bash
# Builds the fuzz targets (the `fuzz` preset: clang 14's libFuzzer with the address and
# undefined-behaviour sanitizers) and runs each for as long as asked.
#   ./scripts/fuzz.sh [--seconds S | --runs N] [--preset fuzz|asan] [TARGET...]
#                                            (default: 60 seconds each, all targets, the fuzz preset)
# TARGET is input, scene, template, prefs, schedule or args. Each keeps what it finds in build/fuzz/corpus/TARGET,
# starting from the seeds (content/ and fuzz/seeds/); with --runs it starts from the seeds alone and
# keeps nothing, so the same N inputs run every time (what scripts/test.sh does). A crash, a hang
# or a sanitizer report stops a target, leaves the input that showed it in
# build/fuzz/crashes/TARGET/ and makes this script fail. The asan preset builds the same targets
# beside the tests (unoptimised), which test.sh uses so that its short runs need no build of their own.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

limit=(-max_total_time=60)
fresh=false
preset=fuzz
targets=()
while (($# > 0)); do
    case $1 in
        --seconds | --runs)
            [[ $# -ge 2 ]] || { echo "fuzz.sh: $1 needs a value" >&2; exit 2; }
            [[ $2 =~ ^[0-9]+$ ]] || { echo "fuzz.sh: $1: '$2' is not a whole number" >&2; exit 2; }
            if [[ $1 == --seconds ]]; then
                limit=(-max_total_time="$2")
                fresh=false
            else
                limit=(-runs="$2" -seed=1)
                fresh=true
            fi
            shift 2
            ;;
        --preset)
            [[ $# -ge 2 && ($2 == fuzz || $2 == asan) ]] || { echo "fuzz.sh: --preset is fuzz or asan" >&2; exit 2; }
            preset=$2
            shift 2
            ;;
        input | scene | template | prefs | schedule | args)
            targets+=("$1")
            shift
            ;;
        -h | --help)
            sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
            exit 0
            ;;
        *)
            echo "fuzz.sh: unknown argument '$1' (see --help)" >&2
            exit 2
            ;;
    esac
done
((${#targets[@]} > 0)) || targets=(input scene template prefs schedule args)

bash scripts/deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

# Where each target's seeds come from.
seeds() {
    case $1 in
        input) echo content/tests/inputs ;;
        scene) echo content/scenes content/tests ;;
        template) echo content/templates ;;
        prefs) echo fuzz/seeds/prefs ;;
        schedule) echo fuzz/seeds/schedule ;;
        args) echo fuzz/seeds/args ;;
    esac
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=()
for target in "${targets[@]}"; do
    corpus=build/$preset/corpus/$target
    $fresh && corpus=$scratch/$target
    crashes=build/$preset/crashes/$target
    mkdir -p "$corpus" "$crashes"
    options=("${limit[@]}" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$crashes/")
    [[ $target == scene || $target == template ]] && options+=(-dict=fuzz/content.dict)
    echo "fuzz.sh: $target ${limit[*]}"
    # shellcheck disable=SC2046  # the seed folders are words of their own
    log=build/$preset/fuzz/$target.log
    if ! "build/$preset/fuzz/fuzz_$target" "${options[@]}" "$corpus" $(seeds "$target") >"$log" 2>&1; then
        failed+=("$target")
        tail -n 40 "$log" >&2
    else
        grep -E '^Done' "$log" || true
    fi
done
if ((${#failed[@]} > 0)); then
    echo "fuzz.sh: found a fault in: ${failed[*]} (inputs in build/$preset/crashes/)" >&2
    exit 1
fi
