// The browser module's calls in Node against the same calls natively in-process. For every kind
// of source make_source knows, read in every way the kind is read (as bytes, or in each code
// page it lists) and with strict off and on: the median time of five compiles of a megabyte in
// one instance, as a page calls it (after 200 ms of calls not counted), against
// bench/pipeline_bench's compile_call of the same source with the same options; and the
// module's memory after one compile of ten megabytes in a fresh instance against its bound of
// 4 x the source + 16 MiB. Then the render and the dump of
// both largest files under every code page against pipeline_bench's render_call and dump_call.
// A ratio over 2 or a memory over its bound is marked MISSED; the script measures, it never
// fails on a figure.
//
//   node bench/module_bench.mjs --module build-web/web/macros.mjs \
//       --make-source build-bench/bench/make_source [--pipeline-bench build-bench/bench/pipeline_bench]
//       [--size 1000000] [--big 10000000] [--only KIND,KIND...] [--markdown]
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

function option(name, fallback)
{
    const at = process.argv.indexOf(name);
    return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

const MODULE = option("--module");
const MAKE_SOURCE = option("--make-source");
const PIPELINE_BENCH = option("--pipeline-bench");
const SIZE = Number(option("--size", "1000000"));
const BIG = Number(option("--big", "10000000"));
const ONLY = option("--only", "").split(",").filter((kind) => kind !== "");
const MARKDOWN = process.argv.includes("--markdown");
const CALLS = 5;
const WARM_MS = 200;
const MOST_RATIO = 2;
const MIB = 1024 * 1024;

if (!MODULE || !MAKE_SOURCE) {
    process.stderr.write("usage: module_bench.mjs --module MACROS.MJS --make-source MAKE_SOURCE " +
                         "[--pipeline-bench PIPELINE_BENCH] [--size BYTES] [--big BYTES] " +
                         "[--only KINDS] [--markdown]\n");
    process.exit(2);
}

const loadMacros = (await import(pathToFileURL(resolve(MODULE)).href)).default;
const work = mkdtempSync(join(tmpdir(), "module-bench-"));
process.on("exit", () => rmSync(work, { recursive: true, force: true }));

function make_source(args)
{
    const path = join(work, "source.txt");
    execFileSync(MAKE_SOURCE, [...args, path], { stdio: "ignore" });
    return new Uint8Array(readFileSync(path));
}

function median(values)
{
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[sorted.length >> 1];
}

// The median of CALLS calls, after calls that are not counted for WARM_MS: the engine first
// runs WebAssembly from a quick compile and moves a function to its optimizing one once it has
// run a while, as pipeline_bench's first iterations warm the native code and its caches.
function time_of(call)
{
    const warm = performance.now();
    do
        call();
    while (performance.now() - warm < WARM_MS);
    const times = [];
    for (let i = 0; i < CALLS; ++i) {
        const start = performance.now();
        call();
        times.push(performance.now() - start);
    }
    return median(times);
}

// Milliseconds per call natively, by pipeline_bench's name of the call ("compile_call/typed/-",
// "compile_call/typed/437/strict", "dump_call/largest-keys/932", ...); empty without it.
function native_times()
{
    const times = new Map();
    if (!PIPELINE_BENCH)
        return times;
    const filter = ONLY.length === 0 ? "^(compile|render|dump)_call/"
                                     : `^((render|dump)_call/|compile_call/(${ONLY.join("|")})/)`;
    process.stderr.write("module_bench: timing the native calls (pipeline_bench)\n");
    const json = execFileSync(PIPELINE_BENCH, [`--benchmark_filter=${filter}`,
                                               "--benchmark_format=json"],
                              { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"],
                                maxBuffer: 64 * MIB });
    for (const row of JSON.parse(json).benchmarks) {
        const scale = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[row.time_unit] ?? 1e-6;
        times.set(row.name, row.real_time * scale);
    }
    return times;
}

const mark = (met) => (met ? "met" : "MISSED");
const pageName = (page) => (page === "-" ? "bytes" : `--code-page=${page}`);
const optionsOf = (page, strict) => (page === "-" ? { strict } : { codePage: Number(page), strict });

// One row: the call, how it reads, strict, module ms, native ms, ratio, then the memory cells.
function timed_row(call, page, strict, ms, nativeMs, digits)
{
    const known = nativeMs !== undefined;
    const ratio = known ? ms / nativeMs : undefined;
    return { cells: [call, pageName(page), strict ? "yes" : "", ms.toFixed(digits),
                     known ? nativeMs.toFixed(digits) : "-", known ? ratio.toFixed(2) : "-"],
             targets: known ? [`<= ${MOST_RATIO} x native: ${mark(ratio <= MOST_RATIO)}`] : [] };
}

const kinds = execFileSync(MAKE_SOURCE, ["--list"], { encoding: "utf8" }).trim().split("\n")
                  .map((line) => line.split(" "))
                  .map(([name, , pages]) => ({ name, pages: pages.split(",") }))
                  .filter((kind) => ONLY.length === 0 || ONLY.includes(kind.name));
const native = native_times();
const timing = await loadMacros();
const rows = [];
for (const kind of kinds) {
    process.stderr.write(`module_bench: ${kind.name}\n`);
    const small = make_source([kind.name, String(SIZE)]);
    for (const page of kind.pages) {
        for (const strict of [false, true]) {
            const options = optionsOf(page, strict);
            const ms = time_of(() => timing.compile(small, options));
            const suffix = `${kind.name}/${page}${strict ? "/strict" : ""}`;
            const row = timed_row(kind.name, page, strict, ms, native.get(`compile_call/${suffix}`), 2);
            row.kind = kind.name;
            row.options = options;
            rows.push(row);
        }
    }
}

// Both largest files, compiled from make_source's sources of them, rendered and dumped.
for (const source of ["largest-typed", "largest-keys"]) {
    const file = timing.compile(make_source([source]), {}).file;
    for (const page of ["-", "437", "850", "932"]) {
        const options = optionsOf(page, false);
        for (const [what, call] of [["render", () => timing.render(file, "BIG.MAC", options)],
                                    ["dump", () => timing.dump(file, "BIG.MAC", options)]]) {
            const row = timed_row(`${what} ${source}`, page, false, time_of(call),
                                  native.get(`${what}_call/${source}/${page}`), 4);
            rows.push(row);
        }
    }
}

// The memory after ten megabytes, each call in an instance of its own, once every time is
// taken (the instances left behind are garbage the timings should not meet).
for (const kind of kinds) {
    const big = make_source([kind.name, String(BIG)]);
    const bound = 4 * big.length + 16 * MIB;
    for (const row of rows.filter((r) => r.kind === kind.name)) {
        const fresh = await loadMacros();
        const result = fresh.compile(big, row.options);
        const memory = fresh.memoryBytes();
        row.cells.push(String(result.diagnostics.length + result.moreReports),
                       (memory / MIB).toFixed(1), (bound / MIB).toFixed(1));
        row.targets.push(`memory: ${mark(memory <= bound)}`);
    }
}

const head = ["Call", "Read as", "Strict", `Module ms (${SIZE} B)`, "Native ms", "Ratio",
              `Reports (${BIG} B)`, "Memory MiB", "Bound MiB", "Targets"];
const lines = rows.map((row) => [...row.cells, ...(row.kind ? [] : ["-", "-", "-"]),
                                 row.targets.join("; ")]);
if (MARKDOWN) {
    console.log(`| ${head.join(" | ")} |`);
    console.log("|---|---|---|---:|---:|---:|---:|---:|---:|---|");
    for (const cells of lines)
        console.log(`| ${cells.join(" | ")} |`);
} else {
    const widths = head.map((h, i) => Math.max(h.length, ...lines.map((r) => r[i].length)));
    const left = (i) => i < 3 || i === head.length - 1;
    const line = (cells) => cells.map((c, i) => (left(i) ? c.padEnd(widths[i]) : c.padStart(widths[i])))
                                 .join("  ").trimEnd();
    console.log(line(head));
    for (const cells of lines)
        console.log(line(cells));
}
