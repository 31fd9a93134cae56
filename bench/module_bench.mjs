// The browser module's calls in Node: for every kind of source make_source knows, the median
// time of five compiles of a megabyte against the native in-process compile of the same kind
// (bench/pipeline_bench, when it is given), and the module's memory after one compile of ten
// megabytes in a fresh instance against its bound of 4 x the source + 16 MiB; then the render
// and the dump of the largest file. Prints one table; measures, never fails on a figure.
//
//   node bench/module_bench.mjs --module build-web/web/macros.mjs \
//       --make-source build-bench/bench/make_source [--pipeline-bench build-bench/bench/pipeline_bench]
//       [--size 1000000] [--big 10000000]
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
const CALLS = 5;
const MIB = 1024 * 1024;

if (!MODULE || !MAKE_SOURCE) {
    process.stderr.write("usage: module_bench.mjs --module MACROS.MJS --make-source MAKE_SOURCE " +
                         "[--pipeline-bench PIPELINE_BENCH] [--size BYTES] [--big BYTES]\n");
    process.exit(2);
}

const loadMacros = (await import(pathToFileURL(resolve(MODULE)).href)).default;
const work = mkdtempSync(join(tmpdir(), "module-bench-"));
process.on("exit", () => rmSync(work, { recursive: true, force: true }));

function source_of(kind, bytes)
{
    const path = join(work, `${kind}-${bytes}.txt`);
    execFileSync(MAKE_SOURCE, [kind, String(bytes), path], { stdio: "ignore" });
    return new Uint8Array(readFileSync(path));
}

function median(values)
{
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[sorted.length >> 1];
}

function time_of(call)
{
    const times = [];
    for (let i = 0; i < CALLS; ++i) {
        const start = performance.now();
        call();
        times.push(performance.now() - start);
    }
    return median(times);
}

// Nanoseconds per compile of each kind at a megabyte, natively: pipeline_bench's compile_kind.
function native_times()
{
    const times = new Map();
    if (!PIPELINE_BENCH)
        return times;
    const json = execFileSync(PIPELINE_BENCH, ["--benchmark_filter=compile_kind",
                                               "--benchmark_format=json"],
                              { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
    for (const row of JSON.parse(json).benchmarks) {
        const kind = row.name.replace(/^compile_kind\//, "").replace(/_/g, "-");
        const scale = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[row.time_unit] ?? 1e-6;
        times.set(kind, row.real_time * scale);
    }
    return times;
}

const kinds = execFileSync(MAKE_SOURCE, ["--list"], { encoding: "utf8" }).trim().split("\n")
                  .map((line) => line.split(" ")[0]);
const native = native_times();
const rows = [];
for (const kind of kinds) {
    const small = source_of(kind, SIZE);
    const macros = await loadMacros();
    const ms = time_of(() => macros.compile(small, {}));
    const nativeMs = native.get(kind);
    const big = source_of(kind, BIG);
    const fresh = await loadMacros();
    const result = fresh.compile(big, {});
    const memory = fresh.memoryBytes();
    const bound = 4 * big.length + 16 * MIB;
    rows.push([kind, ms.toFixed(2), nativeMs === undefined ? "-" : nativeMs.toFixed(2),
               nativeMs === undefined ? "-" : (ms / nativeMs).toFixed(2),
               String(result.diagnostics.length + result.moreReports),
               (memory / MIB).toFixed(1), (bound / MIB).toFixed(1), memory <= bound ? "yes" : "NO"]);
}

// The largest file: compiled from make_source's largest-typed source, rendered and dumped.
{
    const path = join(work, "largest.txt");
    execFileSync(MAKE_SOURCE, ["largest-typed", path], { stdio: "ignore" });
    const macros = await loadMacros();
    const file = macros.compile(new Uint8Array(readFileSync(path)), {}).file;
    for (const [what, call] of [["render largest", () => macros.render(file, "BIG.MAC", {})],
                                ["dump largest", () => macros.dump(file, "BIG.MAC", {})]])
        rows.push([what, time_of(call).toFixed(3), "-", "-", "-", "-", "-", "-"]);
}

const head = ["call", `module ms (${SIZE} B)`, "native ms", "ratio", `reports (${BIG} B)`,
              "memory MiB", "bound MiB", "within"];
const widths = head.map((h, i) => Math.max(h.length, ...rows.map((r) => r[i].length)));
const line = (cells) => cells.map((c, i) => (i === 0 ? c.padEnd(widths[i]) : c.padStart(widths[i])))
                             .join("  ");
console.log(line(head));
for (const row of rows)
    console.log(line(row));
