#!/usr/bin/env bash
# The language server's answer to a change of the largest valid sources (largest-typed and
# largest-keys, about 4 and 8 KB), in instructions per change as callgrind counts them inside
# answer_change alone: reading the didChange message, applying the edit, the compile followed
# element by element, and publishing the diagnostics. The target is under 2,000,000.
# Builds a Release tree in build-bench (as run.sh does). Packages: valgrind, cmake, g++,
# nlohmann-json3-dev.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKASTREL_BENCHMARKS=ON -DKASTREL_TESTS=OFF \
    >/dev/null
cmake --build build-bench -j --target lsp_change_bench >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='*answer_change*' \
    build-bench/bench/lsp_change_bench >/dev/null 2>&1
events=$(sed -n 's/^summary: //p' "$out")
changes=20  # ten on each source
per=$((events / changes))
target="met"
[ "$per" -lt 2000000 ] || target="not met"
printf '| Workload | Changes | Instructions | Per change | Target |\n|---|---:|---:|---:|---|\n'
printf '| kastrel-lsp change of the largest sources | %d | %d | %d | < 2,000,000: %s |\n' \
    "$changes" "$events" "$per" "$target"
[ "$target" = met ]
