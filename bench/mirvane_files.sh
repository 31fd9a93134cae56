#!/usr/bin/env bash
# Whole-process instruction counts (valgrind callgrind: loader and start-up included) of mirvane
# per byte of the file it reads, under every option set that changes its work, on the largest
# valid compiled file (both of bench/run.sh's sources of it) and on the largest files it reads
# (bench/make_macro_file: every directory entry FF FF FF, each kind of body item, and random
# bytes after the signature), the text written to a file and to standard output. Targets: at
# most 30 per byte for the text, with or without --code-page, and at most 300 for --dump.
# Prints one table on standard output.
#
#   bench/mirvane_files.sh [--markdown] [--build DIR] [--jobs N]
# Packages: valgrind, cmake, g++.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
markdown=0
jobs=$(($(nproc) / 2))
[ "$jobs" -ge 1 ] || jobs=1

usage() {
    sed -n '/^#   bench/,/^# Packages/p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

while [ $# -gt 0 ]; do
    case $1 in
    --markdown) markdown=1; shift ;;
    --build) [ $# -ge 2 ] || usage; build=$(realpath -m "$2"); shift 2 ;;
    --jobs) [ $# -ge 2 ] || usage; jobs=$2; shift 2 ;;
    *) usage ;;
    esac
done
[[ $jobs =~ ^[1-9][0-9]*$ ]] || usage
command -v valgrind >/dev/null || { echo "mirvane_files.sh: valgrind is needed" >&2; exit 1; }

log=$(mktemp)
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKASTREL_BENCHMARKS=ON \
    -DKASTREL_TESTS=OFF && cmake --build "$build" -j \
    --target kastrel mirvane make_source make_macro_file; } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "mirvane_files.sh: the build failed" >&2
    exit 1
fi
rm -f "$log"
kastrel=$build/kastrel/kastrel
mirvane=$build/mirvane/mirvane
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

LOAD_LIMIT=658364  # the most mirvane reads of a file
files=()
for name in largest-typed largest-keys; do
    "$build/bench/make_source" "$name" "$work/$name.txt" >/dev/null
    "$kastrel" "$work/$name.txt" "$work/$name.MAC" >/dev/null
    [ "$(stat -c %s "$work/$name.MAC")" = 5684 ] || {
        echo "mirvane_files.sh: $name did not give the largest file" >&2
        exit 1
    }
    files+=("$name")
done
while read -r kind _; do
    "$build/bench/make_macro_file" "$kind" "$work/$kind.MAC"
    files+=("$kind")
done < <("$build/bench/make_macro_file" --list)

# A set ending in "-" writes the text to standard output: a text that may be longer than
# mirvane keeps is then checked before any of it is written.
option_sets=("" "--code-page=437" "--code-page=850" "--code-page=932" "--dump"
    "--dump --code-page=932" "-" "--code-page=932 -")

# One count: the file's row and column, the instructions divided by the bytes read.
count() {  # ROW COLUMN FILE OPTIONS...
    local row=$1 column=$2 file=$3 bytes instructions output
    shift 3
    output=$file.$column.out
    if [ $# -gt 0 ] && [ "${!#}" = - ]; then
        output=-
        set -- "${@:1:$#-1}"
    fi
    bytes=$(stat -c %s "$file")
    [ "$bytes" -le "$LOAD_LIMIT" ] || bytes=$LOAD_LIMIT
    instructions=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null \
        "$mirvane" "$@" "$file" "$output" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p' || true)  # mirvane may refuse the file
    rm -f "$file.$column.out"
    awk -v n="$instructions" -v b="$bytes" 'BEGIN { printf "%.1f\n", n / b }' \
        >"$work/$row.$column.result"
}

row=0
for name in "${files[@]}"; do
    column=0
    for options in "${option_sets[@]}"; do
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
            wait -n || true
        done
        # shellcheck disable=SC2086 # the options are split into their words on purpose
        count "$row" "$column" "$work/$name.MAC" $options &
        column=$((column + 1))
    done
    row=$((row + 1))
done
wait

# The table: one row a file, one column an option set, each figure marked against its target.
{
    printf 'File|Bytes read'
    for options in "${option_sets[@]}"; do
        case $options in
        -) printf '|text to -' ;;
        *' -') printf '|%s to -' "${options% -}" ;;
        *) printf '|%s' "${options:-text}" ;;
        esac
    done
    printf '\n'
    row=0
    for name in "${files[@]}"; do
        bytes=$(stat -c %s "$work/$name.MAC")
        [ "$bytes" -le "$LOAD_LIMIT" ] || bytes=$LOAD_LIMIT
        printf '%s|%s' "$name" "$bytes"
        column=0
        for options in "${option_sets[@]}"; do
            figure=$(cat "$work/$row.$column.result")
            most=30
            case $options in --dump*) most=300 ;; esac
            mark=$(awk -v f="$figure" -v m="$most" 'BEGIN { print (f <= m ? "" : " MISSED") }')
            printf '|%s%s' "$figure" "$mark"
            column=$((column + 1))
        done
        printf '\n'
        row=$((row + 1))
    done
} | if [ "$markdown" = 1 ]; then
    awk -F '|' '{ line = "|"; for (i = 1; i <= NF; i++) line = line " " $i " |"; print line
        if (NR == 1) { line = "|---|"; for (i = 2; i <= NF; i++) line = line "---:|"; print line } }'
else
    column -t -s '|'
fi
