#!/usr/bin/env bash
# Checks that the C++ sources (src, tests, bench, fuzz) are as .clang-format lays them out, and
# names each file that is not; `scripts/format.sh --fix` formats them in place.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -t files < <(git ls-files -co --exclude-standard -- src tests bench fuzz |
    grep -E '\.(c|cc|cpp|h|hpp)$' | while read -r f; do [[ -f $f ]] && echo "$f"; done)
if [[ ${1:-} == --fix ]]; then
    clang-format -i "${files[@]}"
    exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}" 2>/dev/null; then
    bad=()
    for f in "${files[@]}"; do
        clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
    done
    echo "format.sh: not as .clang-format lays it out (mend with scripts/format.sh --fix):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    exit 1
fi
