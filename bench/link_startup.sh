#!/usr/bin/env bash
# Whole-process instruction counts (valgrind callgrind, loader and start-up included) of both
# programs for each way of linking them (KASTREL_LINK): the version line, and a small compile
# and render (examples/sign.txt and the file it gives).
#
#   bench/link_startup.sh [folder]     default: build-link, holding one Release tree per choice
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base=${1:-$root/build-link}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

count() {  # instructions executed by the whole process
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

cp "$root/examples/sign.txt" "$work/sign.txt"
printf '%-16s %18s %18s %18s %18s\n' KASTREL_LINK "kastrel --version" "kastrel sign.txt" \
    "mirvane --version" "mirvane SIGN.MAC"
for link in static static-runtime dynamic; do
    build=$base/$link
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKASTREL_TESTS=OFF \
        -DKASTREL_LINK="$link" >/dev/null
    cmake --build "$build" -j --target kastrel mirvane >/dev/null
    kastrel=$build/kastrel/kastrel
    mirvane=$build/mirvane/mirvane
    "$kastrel" "$work/sign.txt" "$work/SIGN.MAC" >/dev/null
    printf '%-16s %18s %18s %18s %18s\n' "$link" "$(count "$kastrel" --version)" \
        "$(count "$kastrel" "$work/sign.txt" "$work/K.MAC")" "$(count "$mirvane" --version)" \
        "$(count "$mirvane" "$work/SIGN.MAC" "$work/M.TXT")"
done
printf '%-16s %18s\n' "cp of SIGN.MAC" "$(count cp "$work/SIGN.MAC" "$work/COPY.MAC")"
