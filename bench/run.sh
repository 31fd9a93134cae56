#!/usr/bin/env bash
# Whole-process instruction counts (valgrind callgrind: loader and start-up included) and
# peak memory (GNU time) of kastrel on every kind of source at several sizes under every set
# of options and on the two sources of the largest file, and of mirvane on the largest files
# and on a padded one, against cp of the largest file. Every source is first compiled once to
# check that it compiles as intended. Prints one table on standard output, progress on
# standard error.
#
#   bench/run.sh [options] [-- CMAKE-ARGUMENTS...]
#     --sizes LIST   sizes of the kinds of source without options, e.g. 1M,10M
#                    (default 1M,10M,100M)
#     --option-sizes LIST  sizes under the other option sets (default 1M,10M)
#     --quick        the same as --sizes 1M --option-sizes 1M
#     --only LIST    only these workloads (the yardstick cp is always counted)
#     --options LIST only these option sets, named as --list-options names them
#     --markdown     the table in Markdown
#     --build DIR    the Release tree (default build-bench)
#     --jobs N       workloads counted at once (default half the processors)
#     --list         the workloads, one a line
#     --list-options the option sets, one a line
#     --reference    also count the reference build (KASTREL_REFERENCE=ON, in DIR-reference):
#                    its instructions per byte beside each row of kastrel and mirvane
# Packages: valgrind, time, cmake, g++.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
sizes=1M,10M,100M
option_sizes=1M,10M
only=
only_options=
list_options=0
markdown=0
list=0
reference=0
jobs=$(($(nproc) / 2))
[ "$jobs" -ge 1 ] || jobs=1
cmake_args=()

usage() {
    sed -n '/^#   bench/,/^# Packages/p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

while [ $# -gt 0 ]; do
    case $1 in
    --sizes) [ $# -ge 2 ] || usage; sizes=$2; shift 2 ;;
    --option-sizes) [ $# -ge 2 ] || usage; option_sizes=$2; shift 2 ;;
    --quick) sizes=1M; option_sizes=1M; shift ;;
    --only) [ $# -ge 2 ] || usage; only=$2; shift 2 ;;
    --options) [ $# -ge 2 ] || usage; only_options=$2; shift 2 ;;
    --list-options) list_options=1; shift ;;
    --markdown) markdown=1; shift ;;
    --build) [ $# -ge 2 ] || usage; build=$(realpath -m "$2"); shift 2 ;;
    --jobs) [ $# -ge 2 ] || usage; jobs=$2; shift 2 ;;
    --list) list=1; shift ;;
    --reference) reference=1; shift ;;
    --) shift; cmake_args=("$@"); break ;;
    *) usage ;;
    esac
done
[[ $jobs =~ ^[1-9][0-9]*$ ]] || usage

started=$(date +%s)
say() { printf '[%4ds] %s\n' $(($(date +%s) - started)) "$*" >&2; }
die() { printf 'run.sh: %s\n' "$*" >&2; exit 1; }

for tool in valgrind cmake; do
    command -v "$tool" >/dev/null || die "$tool is needed (Debian package $tool)"
done
[ -x /usr/bin/time ] || die "/usr/bin/time is needed (Debian package time)"

# "1M" is 1,000,000 bytes, "500K" 500,000; a plain number is a count of bytes.
bytes_of_size() {
    case $1 in
    *[!0-9KM]* | "" | K | M) return 1 ;;
    *K) echo $((${1%K} * 1000)) ;;
    *M) echo $((${1%M} * 1000000)) ;;
    *) echo "$1" ;;
    esac
}
IFS=, read -r -a size_list <<<"$sizes"
IFS=, read -r -a option_size_list <<<"$option_sizes"
[ ${#size_list[@]} -gt 0 ] && [ ${#option_size_list[@]} -gt 0 ] || usage
for size in "${size_list[@]}" "${option_size_list[@]}"; do
    bytes_of_size "$size" >/dev/null || die "not a size: $size (examples: 1M, 10M, 500K)"
done

say "building $build"
log=$(mktemp)
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKASTREL_BENCHMARKS=ON \
    -DKASTREL_TESTS=OFF "${cmake_args[@]}" && cmake --build "$build" -j \
    --target kastrel mirvane make_source; } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    die "the build failed"
fi
if [ "$reference" = 1 ]; then
    say "building $build-reference"
    if ! { cmake -S "$root" -B "$build-reference" -DCMAKE_BUILD_TYPE=Release \
        -DKASTREL_REFERENCE=ON -DKASTREL_TESTS=OFF "${cmake_args[@]}" &&
        cmake --build "$build-reference" -j --target kastrel mirvane; } >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        die "the reference build failed"
    fi
fi
rm -f "$log"
kastrel_reference=$build-reference/kastrel/kastrel
mirvane_reference=$build-reference/mirvane/mirvane
kastrel=$build/kastrel/kastrel
mirvane=$build/mirvane/mirvane
make_source=$build/bench/make_source

# The kinds of source, whether each is about reports and how it is read ("-": as bytes, or
# the code pages of a UTF-8 source), as the generators list them.
kinds=()
declare -A kind_reports kind_pages
while read -r name what pages _; do
    kinds+=("$name")
    kind_reports[$name]=$what
    kind_pages[$name]=$pages
done < <("$make_source" --list)

# clang-format off
# The option sets every kind is counted under, each once as bytes or in each code page the
# kind is read in (the kind's --code-page added): a name, how the source comes in (a file, or
# a pipe to "-" with the file going to standard output), and the options.
option_sets=(
    "default                file"
    "locate                 file --locate"
    "strict                 file --strict"
    "check                  file --check"
    "locate-strict          file --locate --strict"
    "locate-check           file --locate --check"
    "strict-check           file --strict --check"
    "locate-strict-check    file --locate --strict --check"
    "pipe                   pipe"
    "pipe-locate            pipe --locate"
)
# clang-format on
if [ "$list_options" = 1 ]; then
    for set in "${option_sets[@]}"; do
        read -r name _ <<<"$set"
        echo "$name"
    done
    exit 0
fi
declare -A wanted_options
if [ -n "$only_options" ]; then
    IFS=, read -r -a only_list <<<"$only_options"
    for name in "${only_list[@]}"; do
        printf '%s\n' "${option_sets[@]}" | grep -q "^$name " ||
            die "no option set $name (bench/run.sh --list-options names them)"
        wanted_options[$name]=1
    done
fi
options_wanted() { [ -z "$only_options" ] || [ -n "${wanted_options[$1]:-}" ]; }

fixed=(cp cat largest-typed largest-keys mirvane-largest-typed mirvane-largest-keys
    mirvane-padded)
if [ "$list" = 1 ]; then
    printf '%s\n' "${fixed[@]}" "${kinds[@]}"
    exit 0
fi
declare -A wanted
if [ -n "$only" ]; then
    IFS=, read -r -a only_list <<<"$only"
    for name in "${only_list[@]}"; do
        printf '%s\n' "${fixed[@]}" "${kinds[@]}" | grep -qx -- "$name" ||
            die "no workload $name (bench/run.sh --list names them)"
        wanted[$name]=1
    done
    wanted[cp]=1
fi
is_wanted() { [ -z "$only" ] || [ -n "${wanted[$1]:-}" ]; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/results" "$work/failed"

# The two sources of the largest file, its two files and the padded one: made first, and
# checked before anything is counted.
LARGEST_FILE=5684
PADDED_SIZE=100000000
for name in largest-typed largest-keys; do
    "$make_source" "$name" "$work/$name.txt" >/dev/null
    status=0
    printed=$("$kastrel" "$work/$name.txt" "$work/$name.MAC") || status=$?
    if [ "$status" != 0 ] || [ -n "$printed" ]; then
        die "kastrel on $name exited with $status and printed: $printed"
    fi
    got=$(stat -c %s "$work/$name.MAC")
    [ "$got" = "$LARGEST_FILE" ] ||
        die "the source $name gave a file of $got bytes, not $LARGEST_FILE"
done
cp "$work/largest-typed.MAC" "$work/padded.MAC"
truncate -s "$PADDED_SIZE" "$work/padded.MAC"

count_instructions() {  # instructions of the whole process; its output goes nowhere
    local log
    log=$(mktemp -p "$work")
    valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$log" "$@" \
        >/dev/null 2>&1 </dev/null || true
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$log"
    rm -f "$log"
}

count_piped() {  # SOURCE COMMAND...: the same, the source coming in through a pipe
    local log source=$1
    shift
    log=$(mktemp -p "$work")
    cat "$source" | valgrind --tool=callgrind --callgrind-out-file=/dev/null \
        --log-file="$log" "$@" >/dev/null 2>&1 || true
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$log"
    rm -f "$log"
}

peak_kib() {  # the file GNU time wrote: a line on a non-zero status, then %M
    tail -n 1 "$1"
}

# One row of the table, as the table is built from it: tab-separated fields.
#   workload program size-label bytes instructions peak-KiB limit-KiB kind reported allowance
#   reference
# (reported: 1 when the run prints reports; allowance: what a UTF-8 source under --code-page
# may add to the instructions per byte; reference: the instructions of the reference build,
# with --reference)
put_row() {
    local IFS=$'\t'
    echo "$*" >"$work/results/$id"
}

fail() {
    printf '%s\n' "$*" >"$work/failed/$id"
    exit 1
}

# kastrel on one source under one option set: a run that must exit as expected (1 when
# --strict meets a report) and print exactly the expected number of "skipped" lines (each
# located with --locate, with its mark) and nothing else, and leave a file (or write it to
# standard output) unless it failed or had --check; which also gives the peak memory; then the
# count.
measure_kastrel() {  # ID WORKLOAD SIZE-LABEL SOURCE EXPECTED-REPORTS KIND SET PAGE
    id=$1
    local workload=$2 label=${3#-} source=$4 expected=$5 kind=$6 set=$7 page=$8
    local bytes out=$4.$1.MAC mem=$4.$1.kib printed=$4.$1.printed seen=(0 0) status peak=0
    local runs=3 n set_name input options=() args what want_status=0 allowance=0
    read -r set_name input options_text <<<"$(set_line "$set")"
    read -r -a options <<<"${options_text:-}"
    [ "$page" = - ] || { options+=("--code-page=$page"); [ "${kind_pages[$kind]:-}" = "-,437,850,932" ] || allowance=10; }
    local check=0 strict=0
    [[ " ${options[*]} " == *" --check "* ]] && check=1
    [[ " ${options[*]} " == *" --strict "* ]] && strict=1
    if [ "$strict" = 1 ] && [ "$expected" -gt 0 ]; then
        expected=1
        want_status=1
    fi
    if [ "$input" = pipe ]; then
        args=("${options[@]}" -)
    elif [ "$check" = 1 ]; then
        args=("${options[@]}" "$source")
    else
        args=("${options[@]}" "$source" "$out")
    fi
    what="kastrel $workload${label:+ $label} ${options[*]}${input/file/}"
    bytes=$(stat -c %s "$source")
    [ "$bytes" -lt 50000000 ] || runs=1
    for ((n = 0; n < runs; n++)); do
        rm -f "$out"
        status=0
        if [ "$input" = pipe ]; then
            cat "$source" | /usr/bin/time -f %M -o "$mem" "$kastrel" "${args[@]}" >"$out" \
                2>"$printed" || status=$?
        else
            /usr/bin/time -f %M -o "$mem" "$kastrel" "${args[@]}" >"$printed" 2>&1 || status=$?
        fi
        [ "$status" = "$want_status" ] || fail "$what exited with $status"
        read -r -a seen < <(LC_ALL=C awk '!/^([^\n]*:[0-9]+:[0-9]+: (warning: |error: )?)?skipped : / { other++ }
            END { print NR, other + 0 }' "$printed")
        if [ "${seen[0]}" != "$expected" ] || [ "${seen[1]}" != 0 ]; then
            fail "$what printed ${seen[0]} lines, ${seen[1]} of them" \
                "other than \"skipped\", where $expected reports were expected"
        fi
        [ "$(peak_kib "$mem")" -le "$peak" ] || peak=$(peak_kib "$mem")
    done
    if [ "$check" = 1 ] || [ "$want_status" != 0 ]; then
        [ ! -s "$out" ] || fail "$what wrote a file"
    else
        [ "$(stat -c %s "$out")" -ge 34 ] || fail "$what wrote no file"
    fi
    rm -f "$printed" "$out"
    say "$what: $bytes bytes, $expected reports; counting"
    local instructions reference_count=
    if [ "$input" = pipe ]; then
        instructions=$(count_piped "$source" "$kastrel" "${args[@]}")
        [ "$reference" = 0 ] ||
            reference_count=$(count_piped "$source" "$kastrel_reference" "${args[@]}")
    else
        [ "$check" = 1 ] || args[${#args[@]} - 1]=$out.counted
        instructions=$(count_instructions "$kastrel" "${args[@]}")
        [ "$reference" = 0 ] ||
            reference_count=$(count_instructions "$kastrel_reference" "${args[@]}")
    fi
    rm -f "$out.counted"
    [ -n "$instructions" ] || fail "valgrind gave no count for $what"
    local shown="${options[*]}"
    [ "$input" = file ] || shown="${shown:+$shown }- (a pipe)"
    put_row "$workload${shown:+ $shown}" kastrel "$label" "$bytes" "$instructions" "$peak" \
        $(((2 * bytes + 4 * 1048576) / 1024)) "$kind" "$(( expected > 0 ))" "$allowance" \
        "$reference_count"
    say "$what: done"
}

# The line of the option set of that name.
set_line() {
    local set
    for set in "${option_sets[@]}"; do
        [[ $set == "$1 "* ]] && { echo "$set"; return; }
    done
    [ "$1" = default ] && echo "default file"
}

# mirvane on one file: it must exit with 0, print nothing, and give a text that kastrel
# compiles back to the first 5684 bytes of the file (the whole file, but for the padding).
measure_mirvane() {  # ID WORKLOAD FILE
    id=$1
    local workload=$2 file=$3 text=$3.$1.TXT mem=$3.$1.kib status=0 printed peak=0 n
    for ((n = 0; n < 3; n++)); do
        printed=$(/usr/bin/time -f %M -o "$mem" "$mirvane" "$file" "$text" 2>&1) || status=$?
        if [ "$status" != 0 ] || [ -n "$printed" ]; then
            fail "mirvane on $workload exited with $status and printed: $printed"
        fi
        [ "$(peak_kib "$mem")" -le "$peak" ] || peak=$(peak_kib "$mem")
    done
    "$kastrel" "$text" "$text.MAC" >/dev/null || fail "kastrel does not compile what mirvane wrote"
    if ! cmp -s -n "$LARGEST_FILE" "$file" "$text.MAC" ||
        [ "$(stat -c %s "$text.MAC")" != "$LARGEST_FILE" ]; then
        fail "the text mirvane wrote for $workload does not compile back to the same file"
    fi
    local instructions reference_count=
    instructions=$(count_instructions "$mirvane" "$file" "$text.counted")
    [ -n "$instructions" ] || fail "valgrind gave no count for mirvane on $workload"
    [ "$reference" = 0 ] ||
        reference_count=$(count_instructions "$mirvane_reference" "$file" "$text.counted")
    put_row "$workload" mirvane "" "$(stat -c %s "$file")" "$instructions" "$peak" 4096 fixed 0 0 \
        "$reference_count"
    say "mirvane $workload: done"
}

measure_tool() {  # ID WORKLOAD TOOL: cp or cat of the largest file
    id=$1
    local workload=$2 tool=$3 file=$work/largest-typed.MAC instructions
    if [ "$tool" = cp ]; then
        instructions=$(count_instructions cp "$file" "$work/copy.$1.MAC")
    else
        instructions=$(count_instructions cat "$file")
    fi
    [ -n "$instructions" ] || fail "valgrind gave no count for $tool"
    put_row "$workload" "$tool" "" "$(stat -c %s "$file")" "$instructions" "" "" fixed 0 0
}

measure_kind() {  # ID KIND SIZE-LABEL SET PAGE: generates the source, measures, removes it
    id=$1
    local kind=$2 label=$3 bytes source expected
    bytes=$(bytes_of_size "$label")
    source=$work/$kind.$label.$1.txt
    expected=$("$make_source" "$kind" "$bytes" "$source") || fail "make_source $kind failed"
    measure_kastrel "$1" "$kind" "$label" "$source" "$expected" "$kind" "$4" "$5"
    rm -f "$source" "$source".*
}

# The jobs, the largest sizes first so that the long counts start early; each writes its
# row under its number, which is the row's place in the table.
declare -a job_lines
add_job() { job_lines+=("$*"); }
is_wanted cp && add_job 0 measure_tool 0 cp cp
is_wanted cat && add_job 0 measure_tool 1 cat cat
is_wanted largest-typed && add_job 0 measure_kastrel 2 largest-typed - \
    "$work/largest-typed.txt" 0 fixed default -
is_wanted largest-keys && add_job 0 measure_kastrel 3 largest-keys - \
    "$work/largest-keys.txt" 0 fixed default -
is_wanted mirvane-largest-typed && add_job 0 measure_mirvane 4 mirvane-largest-typed \
    "$work/largest-typed.MAC"
is_wanted mirvane-largest-keys && add_job 0 measure_mirvane 5 mirvane-largest-keys \
    "$work/largest-keys.MAC"
is_wanted mirvane-padded && add_job "$PADDED_SIZE" measure_mirvane 6 mirvane-padded \
    "$work/padded.MAC"
row=10
for kind in "${kinds[@]}"; do
    is_wanted "$kind" || continue
    for set in "${option_sets[@]}"; do
        read -r set_name _ <<<"$set"
        options_wanted "$set_name" || continue
        if [ "$set_name" = default ]; then set_sizes=("${size_list[@]}"); else set_sizes=("${option_size_list[@]}"); fi
        IFS=, read -r -a pages <<<"${kind_pages[$kind]}"
        for page in "${pages[@]}"; do
            for size in "${set_sizes[@]}"; do
                add_job "$(bytes_of_size "$size")" measure_kind "$row" "$kind" "$size" "$set_name" "$page"
                row=$((row + 1))
            done
        done
    done
done

total=${#job_lines[@]}
say "counting $total workloads, $jobs at a time"
while read -r _ job; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    # shellcheck disable=SC2086 # the job line is split into its words on purpose
    $job &
done < <(printf '%s\n' "${job_lines[@]}" | sort -s -k1,1nr)
wait || true

if [ -n "$(find "$work/failed" -type f)" ]; then
    cat "$work/failed"/* >&2
    die "some workloads did not run as intended; nothing was counted for them"
fi
done_rows=$(find "$work/results" -type f | wc -l)
[ "$done_rows" = "$total" ] || die "$((total - done_rows)) workloads gave no result"

# The table: ratios against cp, per-byte cost and its change from the smallest size of
# the same kind, and the targets each row has.
find "$work/results" -type f -printf '%f\n' | sort -n |
    while read -r n; do cat "$work/results/$n"; done |
    LC_ALL=C awk -F '\t' -v markdown="$markdown" -v reference="$reference" '
    function group(n,    s, out) {
        s = sprintf("%.0f", n); out = ""
        for (; length(s) > 3; s = substr(s, 1, length(s) - 3))
            out = "," substr(s, length(s) - 2) out
        return s out
    }
    function mib(kib) { return kib == "" ? "" : sprintf("%.1f", kib / 1024) }
    function mark(ok) { return ok ? "met" : "MISSED" }
    function add(list, item) { return list == "" ? item : list "; " item }
    {
        rows++
        name[rows] = $1; prog[rows] = $2; label[rows] = $3; bytes[rows] = $4
        count[rows] = $5; peak[rows] = $6; limit[rows] = $7; kind[rows] = $8
        reported[rows] = $9; allowance[rows] = $10; referenced[rows] = $11
        perbyte[rows] = $5 / $4
        if ($2 == "cp") cp = $5
        if ($3 != "" && (!($1 in smallest) || $4 < bytes[smallest[$1]])) smallest[$1] = rows
    }
    END {
        header = "Workload|Size|Bytes|Instructions|Per byte|" \
            (reference ? "Reference per byte|" : "") "x cp|Change|Peak MiB|Limit MiB|Targets"
        for (r = 1; r <= rows; r++) {
            w = name[r]
            sub(/^mirvane-/, "", w)
            w = prog[r] == "cp" || prog[r] == "cat" ? prog[r] " of the largest file" \
                : prog[r] " " w
            ratio = kind[r] == "fixed" && cp > 0 ? sprintf("%.2f", count[r] / cp) : ""
            change = ""; targets = ""
            most = name[r] == "largest-typed" ? 0.20 : name[r] == "largest-keys" ? 0.30 \
                : name[r] ~ /^mirvane-largest-/ ? 0.25 : 0
            if (most > 0)
                targets = add(targets, sprintf("<= %.2f x cp: ", most) mark(count[r] / cp <= most))
            if (label[r] == "10M") {
                most = (reported[r] ? 25 : 15) + allowance[r]
                targets = add(targets, "<= " most " per byte: " mark(perbyte[r] <= most))
            }
            if (label[r] != "" && smallest[name[r]] != r) {
                base = perbyte[smallest[name[r]]]
                c = (perbyte[r] - base) / base * 100
                change = sprintf("%+.1f %%", c)
                targets = add(targets, "within 10 % of " label[smallest[name[r]]] ": " \
                    mark(c <= 10 && c >= -10))
            }
            if (limit[r] != "") targets = add(targets, "memory: " mark(peak[r] <= limit[r]))
            referenceCell = !reference ? "" \
                : (referenced[r] == "" ? "" : sprintf("%.2f", referenced[r] / bytes[r])) "|"
            line[r] = w "|" label[r] "|" group(bytes[r]) "|" group(count[r]) "|" \
                sprintf("%.2f", perbyte[r]) "|" referenceCell ratio "|" change "|" \
                mib(peak[r]) "|" mib(limit[r]) "|" targets
        }
        if (markdown) {
            print "| " md(header) " |"
            print "|---|---|---:|---:|---:|" (reference ? "---:|" : "") "---:|---:|---:|---:|---|"
            for (r = 1; r <= rows; r++) print "| " md(line[r]) " |"
            exit
        }
        cells = split(header, h, "|")
        for (i = 1; i <= cells; i++) width[i] = length(h[i])
        for (r = 1; r <= rows; r++) {
            split(line[r], f, "|")
            for (i = 1; i <= cells; i++) if (length(f[i]) > width[i]) width[i] = length(f[i])
        }
        print plain(header)
        for (r = 1; r <= rows; r++) print plain(line[r])
    }
    function md(s) { gsub(/\|/, " | ", s); return s }
    function plain(s,    f, n, i, out, cell) {
        n = split(s, f, "|")
        for (i = 1; i <= n; i++) {
            # Text to the left, figures to the right.
            cell = i == 1 || i == 2 || i == n ? sprintf("%-" width[i] "s", f[i]) \
                : sprintf("%" width[i] "s", f[i])
            out = out (i > 1 ? "  " : "") cell
        }
        sub(/ +$/, "", out)
        return out
    }'
# The browser module's calls, when its build (cmake --workflow --preset web) and Node are there.
# Its table follows kastrel's, in the same form (--markdown).
if [ -f "$root/build-web/web/macros.mjs" ] && command -v node >/dev/null; then
    module_args=(--module "$root/build-web/web/macros.mjs" --make-source "$make_source")
    [ ! -x "$build/bench/pipeline_bench" ] ||
        module_args+=(--pipeline-bench "$build/bench/pipeline_bench")
    [ "$markdown" = 0 ] || module_args+=(--markdown)
    [ -z "$only" ] || module_args+=(--only "$only")
    say "the browser module's calls"
    echo
    node "$root/bench/module_bench.mjs" "${module_args[@]}"
fi
say "done in $(($(date +%s) - started)) s"
