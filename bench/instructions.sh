#!/usr/bin/env bash
# Whole-process instruction counts (valgrind callgrind) and peak memory (GNU time) of both
# programs on the largest system macro file and on long sources, against cp of the same file.
#
#   bench/instructions.sh [build-folder]     default: build-bench, configured as Release
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKASTREL_BENCHMARKS=ON -DKASTREL_TESTS=OFF >/dev/null
cmake --build "$build" -j --target kastrel mirvane make_source >/dev/null
kastrel=$build/kastrel/kastrel
mirvane=$build/mirvane/mirvane
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

count() {  # instructions executed by the whole process, loader and start-up included
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
peak_kib() {
    /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

"$build/bench/make_source" largest-typed "$work/BIG.TXT" >/dev/null
"$kastrel" "$work/BIG.TXT" "$work/BIG.MAC" >/dev/null
size=$(stat -c %s "$work/BIG.MAC")
[ "$size" = 5684 ] || { echo "the largest source gave $size bytes, not 5684" >&2; exit 1; }

cp_count=$(count cp "$work/BIG.MAC" "$work/COPY.MAC")
k_count=$(count "$kastrel" "$work/BIG.TXT" "$work/K.MAC")
m_count=$(count "$mirvane" "$work/BIG.MAC" "$work/M.TXT")
echo "largest file ($size bytes, source $(stat -c %s "$work/BIG.TXT") bytes)"
printf '  %-34s %10s instructions\n' "cp of the file" "$cp_count"
printf '  %-34s %10s instructions  %s x cp\n' "kastrel on its source" "$k_count" "$(ratio "$k_count" "$cp_count")"
printf '  %-34s %10s instructions  %s x cp\n' "mirvane on the file" "$m_count" "$(ratio "$m_count" "$cp_count")"
printf '  %-34s %10s KiB kastrel, %s KiB mirvane\n' "peak memory" \
    "$(peak_kib "$kastrel" "$work/BIG.TXT" "$work/K2.MAC")" "$(peak_kib "$mirvane" "$work/BIG.MAC" "$work/M2.TXT")"

echo "long sources (many definitions over all ten slots)"
for bytes in 1000000 10000000; do
    "$build/bench/make_source" mixed "$bytes" "$work/LONG.TXT" >/dev/null
    actual=$(stat -c %s "$work/LONG.TXT")
    n=$(count "$kastrel" "$work/LONG.TXT" "$work/LONG.MAC")
    kib=$(peak_kib "$kastrel" "$work/LONG.TXT" "$work/LONG2.MAC")
    printf '  %-10s %12s instructions  %s per source byte  peak %s KiB (limit %s KiB)\n' \
        "$actual B" "$n" "$(ratio "$n" "$actual")" "$kib" "$(( (2 * actual) / 1024 + 4096 ))"
done
