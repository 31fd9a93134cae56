// macros.mjs against the native programs: every example and a few hundred generated sources
// and files go through both, with each code page and without, strict and not, and every byte
// that either side gives is compared: printed text, .MAC file, rendered text, dump, located
// diagnostics and the key list.
//
//   node web/test/module.test.mjs [--kastrel PATH] [--mirvane PATH] [--module PATH]
//
// The paths may also come from KASTREL, MIRVANE and MACROS_MODULE; by default they are the
// programs of build/ and the module of build-web/web/. WEB_TEST_CASES sets how many sources
// and files are generated (300 of each), WEB_TEST_SEED the seed.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { cpus, tmpdir } from "node:os";
import { join } from "node:path";
import test from "node:test";
import { pathToFileURL } from "node:url";

import { make_file, make_random, make_source } from "./generate.mjs";
import { ROOT, setting } from "./settings.mjs";


const KASTREL = setting("--kastrel", "KASTREL", join(ROOT, "build/kastrel/kastrel"));
const MIRVANE = setting("--mirvane", "MIRVANE", join(ROOT, "build/mirvane/mirvane"));
const MODULE = setting("--module", "MACROS_MODULE", join(ROOT, "build-web/web/macros.mjs"));
const CASES = Number(process.env.WEB_TEST_CASES || 300);
const SEED = Number(process.env.WEB_TEST_SEED || 20240611);
const CODE_PAGES = [0, 437, 850, 932];  // 0: none
const SOURCE_NAME = "src.txt";          // the name in kastrel's located diagnostics
const FILE_NAME = "in.MAC";             // the name in mirvane's messages
const REPORTED_LIMIT = 8;               // mismatches shown in full per test

for (const [what, path] of [["kastrel", KASTREL], ["mirvane", MIRVANE], ["macros.mjs", MODULE]])
    if (!existsSync(path))
        throw new Error(`${what} not found at ${path}: build it, or give its path`);

const loadMacros = (await import(pathToFileURL(MODULE).href)).default;
const macros = await loadMacros();
const scratch = mkdtempSync(join(tmpdir(), "macros-web-test-"));
process.on("exit", () => rmSync(scratch, { recursive: true, force: true }));

// A few native runs at once: more than four only slow the spawning down.
const slots = { free: Math.min(Math.max(2, cpus().length), 4), waiting: [] };
async function with_slot(work)
{
    if (slots.free === 0)
        await new Promise((wake) => slots.waiting.push(wake));
    else
        --slots.free;
    try {
        return await work();
    } finally {
        const next = slots.waiting.shift();
        if (next)
            next();
        else
            ++slots.free;
    }
}

// Runs a native program in folder; its exit status, standard output and standard error.
function run_native(program, args, folder)
{
    return with_slot(() => new Promise((done, fail) => {
        execFile(program, args, { cwd: folder, encoding: "buffer", maxBuffer: 1 << 26 },
                 (error, stdout, stderr) => {
                     if (error && typeof error.code !== "number")
                         fail(error);
                     else
                         done({ status: error ? error.code : 0, stdout, stderr });
                 });
    }));
}

function new_folder()
{
    return mkdtempSync(join(scratch, "case-"));
}

function read_if_there(path)
{
    return existsSync(path) ? new Uint8Array(readFileSync(path)) : null;
}

const latin1_bytes = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));
const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join(" ");

// null when both are equal; otherwise where they first differ, with the bytes around it.
function difference(label, moduleBytes, nativeBytes)
{
    if (moduleBytes === null || nativeBytes === null) {
        if (moduleBytes === nativeBytes)
            return null;
        return `${label}: module ${moduleBytes === null ? "none" : moduleBytes.length + " bytes"}` +
               `, native ${nativeBytes === null ? "none" : nativeBytes.length + " bytes"}`;
    }
    const length = Math.min(moduleBytes.length, nativeBytes.length);
    let at = 0;
    while (at < length && moduleBytes[at] === nativeBytes[at])
        ++at;
    if (at === length && moduleBytes.length === nativeBytes.length)
        return null;
    const from = Math.max(0, at - 8);
    return `${label}: first difference at offset ${at} (module ${moduleBytes.length} bytes, ` +
           `native ${nativeBytes.length})\n    module: ${hex(moduleBytes.subarray(from, at + 16))}` +
           `\n    native: ${hex(nativeBytes.subarray(from, at + 16))}`;
}

function show_source(bytes)
{
    const text = JSON.stringify(Buffer.from(bytes).toString("latin1"));
    return text.length > 300 ? text.slice(0, 300) + "..." : text;
}

// Collects mismatches and ends the test with all of them.
function make_report()
{
    const found = [];
    return {
        check(label, moduleBytes, nativeBytes)
        {
            const text = difference(label, moduleBytes, nativeBytes);
            if (text !== null)
                found.push(text);
        },
        note(text) { found.push(text); },
        finish(checked)
        {
            assert.ok(checked > 0, "nothing was checked");
            if (found.length > 0) {
                const shown = found.slice(0, REPORTED_LIMIT).join("\n");
                assert.fail(`${found.length} mismatches in ${checked} checks:\n${shown}`);
            }
        },
    };
}

function options_label(codePage, strict)
{
    return `${codePage ? "code page " + codePage : "no code page"}${strict ? ", strict" : ""}`;
}

function compile_flags(codePage, strict)
{
    return [...(codePage ? [`--code-page=${codePage}`] : []), ...(strict ? ["--strict"] : [])];
}

// A diagnostic of the module as kastrel --locate prints it.
function located_line(diagnostic)
{
    const mark = diagnostic.warning ? "warning" : "error";
    return `${SOURCE_NAME}:${diagnostic.line}:${diagnostic.column}: ${mark}: ${diagnostic.text}`;
}

// One source in one set of options: kastrel without and with --locate against the module.
// Returns the native file, for the renders.
async function check_compile(report, label, source, codePage, strict)
{
    const folder = new_folder();
    writeFileSync(join(folder, SOURCE_NAME), source);
    const flags = compile_flags(codePage, strict);
    const plain = await run_native(KASTREL, [...flags, SOURCE_NAME, "plain.MAC"], folder);
    const located =
        await run_native(KASTREL, [...flags, "--locate", SOURCE_NAME, "located.MAC"], folder);
    const nativeFile = read_if_there(join(folder, "plain.MAC"));
    const result = macros.compile(source, { codePage: codePage || undefined, strict });

    const where = `${label} (${options_label(codePage, strict)}), source ${show_source(source)}`;
    for (const run of [plain, located]) {
        if (run.status !== 0 && run.status !== 1)
            report.note(`${where}: kastrel exit status ${run.status}`);
        // kastrel's notes (hints about the options) are the program's own, not the pipeline's.
        const other = run.stderr.toString("latin1").split("\n")
                          .filter((line) => line !== "" && !line.startsWith("kastrel: note: "));
        if (other.length > 0)
            report.note(`${where}: kastrel wrote to standard error: ${other.join("\n")}`);
    }
    if (result.ok !== (plain.status === 0))
        report.note(`${where}: module ok ${result.ok}, kastrel exit status ${plain.status}`);
    report.check(`${where}: printed`, latin1_bytes(result.printed), new Uint8Array(plain.stdout));
    report.check(`${where}: .MAC file`, result.file, nativeFile);
    report.check(`${where}: .MAC file with --locate`, nativeFile,
                 read_if_there(join(folder, "located.MAC")));
    const placed = result.diagnostics.map(located_line).join("");
    report.check(`${where}: located diagnostics`, latin1_bytes(placed),
                 new Uint8Array(located.stdout));
    const joined = result.diagnostics.map((d) => d.text).join("");
    if (joined !== result.printed)
        report.note(`${where}: printed is not the diagnostics' texts one after the other`);
    rmSync(folder, { recursive: true, force: true });
    return nativeFile;
}

// One file in one code page: mirvane and mirvane --dump against the module; and the module's
// macros put together again give the rendered text.
async function check_render(report, label, file, codePage)
{
    const folder = new_folder();
    writeFileSync(join(folder, FILE_NAME), file);
    const flags = codePage ? [`--code-page=${codePage}`] : [];
    const where = `${label} (${options_label(codePage, false)}), file ${hex(file.subarray(0, 48))}`;
    for (const dump of [false, true]) {
        const output = dump ? "dump.TXT" : "render.TXT";
        const native = await run_native(MIRVANE, [...flags, ...(dump ? ["--dump"] : []),
                                                  FILE_NAME, output], folder);
        const options = { codePage: codePage || undefined };
        const result = dump ? macros.dump(file, FILE_NAME, options)
                            : macros.render(file, FILE_NAME, options);
        const what = `${where}: ${dump ? "dump" : "render"}`;
        if (native.status !== 0 && native.status !== 1)
            report.note(`${what}: mirvane exit status ${native.status}`);
        if (result.ok !== (native.status === 0))
            report.note(`${what}: module ok ${result.ok}, mirvane exit status ${native.status}`);
        report.check(`${what} printed`, latin1_bytes(result.printed), new Uint8Array(native.stdout));
        report.check(`${what} text`, result.text, read_if_there(join(folder, output)));
        if (!dump)
            check_slots(report, what, file, options, result);
    }
    rmSync(folder, { recursive: true, force: true });
}

function check_slots(report, what, file, options, render)
{
    const view = macros.slots(file, FILE_NAME, options);
    if (view.ok !== render.ok || view.printed !== render.printed) {
        report.note(`${what}: slots give ok ${view.ok} "${view.printed}", the render ok ` +
                    `${render.ok} "${render.printed}"`);
        return;
    }
    if (!render.ok)
        return;
    const parts = [];
    for (const slot of view.slots)
        parts.push(Buffer.from(`{Fn+F${slot.key}}="`), slot.title, Buffer.from('",\n'), slot.body,
                   Buffer.from("\r\n\r\n"));
    report.check(`${what}: slots put together`, new Uint8Array(Buffer.concat(parts)), render.text);
    for (const slot of view.slots) {
        const entry = 4 + 3 * (slot.key - 1);
        if (slot.titleLength !== file[entry] || slot.bodyLength !== (file[entry + 1] | file[entry + 2] << 8))
            report.note(`${what}: slot ${slot.key} lengths differ from its directory entry`);
    }
}

const keyNames = macros.keys().map((key) => key.name);
const keyPairs = macros.keys().map((key) => key.pair.split(" ").map((h) => parseInt(h, 16)));

test("the key list is kastrel --list-keys", async () => {
    const native = await run_native(KASTREL, ["--list-keys"], ROOT);
    assert.equal(native.status, 0);
    const list = macros.keys().map((key) => `${key.name}  ${key.pair}\n`).join("");
    assert.equal(list, native.stdout.toString("latin1"));
    assert.ok(macros.keys().length >= 180);
    assert.deepEqual(macros.keys().at(-1), { name: "{Alt}", pair: "08 7E 08 FE" });
});

test("options outside the code pages and inputs that are no bytes are refused", () => {
    const source = new TextEncoder().encode('{Fn+F1}="a",b');
    for (const codePage of [0, 1252, "utf-8", 437.5])
        assert.throws(() => macros.compile(source, { codePage }), RangeError, String(codePage));
    assert.throws(() => macros.render(source, "X.MAC", { codePage: 65001 }), RangeError);
    assert.throws(() => macros.compile("text", {}), TypeError);
    assert.equal(macros.compile(source, { codePage: "850" }).ok, true);
    assert.equal(macros.compile(source).ok, true);
});

// The module keeps the first 1,000 diagnostics as kastrel --locate gives them; printed is
// kastrel's text as long as it fits in 1 MiB, else the reports that fit whole in it and a last
// line that counts the rest, as moreReports does; the file is kastrel's.
test("a compile keeps its first 1,000 diagnostics and 1 MiB of printed", async () => {
    const cases = [
        { label: "1,000 reports: all kept", source: "{Fn+F1}=a" + "{HELP}".repeat(1000), more: 0 },
        { label: "1,500 reports", source: "{Fn+F1}=a" + "{HELP}\r\n\t}".repeat(750), more: 0 },
        { label: "reports, then the run-ending one", source: "{Fn+F1}=a" + "{X}".repeat(1200) + "{Fn+F0}=",
          more: 0 },
        { label: "50,000 reports in 700,000 bytes", source: "{Fn+F1}=a" + "{X}".repeat(50000), more: 0 },
        // "skipped : {HELP}\n" is 17 bytes: 61,680 of them fit in 1 MiB.
        { label: "100,000 reports past 1 MiB", source: "{Fn+F1}=a" + "{HELP}".repeat(100000),
          more: 38320 },
        { label: "past 1 MiB, then the run-ending one",
          source: "{Fn+F1}=a" + "\x01".repeat(100000) + "{Fn+F0}=", more: 100001 - 87381 },
        // Reports in UTF-8: bytes 80 to 9F throughout a long printed.
        { label: "2,000 reports in UTF-8", source: Buffer.from("{Fn+F1}=a" + "{Q\u00c7\u00fcQ}".repeat(2000)),
          codePage: 850, more: 0 },
    ];
    for (const row of cases) {
        const folder = new_folder();
        const source = Buffer.from(row.source, "latin1");
        writeFileSync(join(folder, SOURCE_NAME), source);
        const flags = compile_flags(row.codePage, false);
        const located = await run_native(KASTREL, [...flags, "--locate", SOURCE_NAME, "out.MAC"], folder);
        const plain = await run_native(KASTREL, [...flags, SOURCE_NAME, "plain.MAC"], folder);
        const lines = located.stdout.toString("latin1").split(/(?<=\n)/);
        const texts = lines.map((line) => line.replace(/^[^:]*:\d+:\d+: (warning|error): /, ""));
        const result = macros.compile(new Uint8Array(source), { codePage: row.codePage });
        assert.equal(result.moreReports, row.more, row.label);
        const inPrinted = lines.length - row.more;
        assert.equal(result.diagnostics.length, Math.min(1000, inPrinted), row.label);
        assert.deepEqual(result.diagnostics.map(located_line),
                         lines.slice(0, result.diagnostics.length), row.label);
        const whole = texts.slice(0, inPrinted).join("");
        assert.ok(whole.length <= 1024 * 1024, row.label);
        if (row.more === 0) {
            assert.equal(result.printed, plain.stdout.toString("latin1"), row.label);
        } else {
            assert.ok(whole.length + texts[inPrinted].length > 1024 * 1024, row.label);
            assert.equal(result.printed, `${whole}... ${row.more} more reports\n`, row.label);
        }
        assert.equal(result.ok, located.status === 0, row.label);
        const file = read_if_there(join(folder, "out.MAC"));
        assert.deepEqual(result.file, located.status === 0 ? file : null, row.label);
    }
});

// Ten megabytes of bytes that no key types: one report a byte, and the module's memory stays
// within 4 x the source + 16 MiB.
test("ten megabytes of untypeable bytes compile within the memory bound", async () => {
    for (const byte of [0x01, 0xF1]) {
        const fresh = await loadMacros();
        const source = new Uint8Array(10_000_000).fill(byte);
        const result = fresh.compile(source, {});
        assert.equal(result.diagnostics.length + result.moreReports > 1000, true);
        assert.equal(result.diagnostics.length, 1000);
        assert.ok(result.printed.endsWith(` ${result.moreReports} more reports\n`));
        const bound = 4 * source.length + 16 * 1024 * 1024;
        assert.ok(fresh.memoryBytes() <= bound, `${fresh.memoryBytes()} bytes of memory`);
    }
});

// A module with a small memory: a run that does not fit ends as a run, and the module goes on.
test("a run that finds no memory says so and the module goes on", async () => {
    const small = await loadMacros({ memoryLimit: 24 * 1024 * 1024 });
    const noMemory = { ok: false, printed: "not enough memory\n" };
    const huge = new Uint8Array(30_000_000).fill(0x61);
    assert.deepEqual(small.compile(huge, {}), { ...noMemory, file: null, diagnostics: [],
                                                moreReports: 0 });
    const converted = new TextEncoder().encode("\u00e9".repeat(5_000_000));
    assert.deepEqual(small.compile(converted, { codePage: 850 }),
                     { ...noMemory, file: null, diagnostics: [], moreReports: 0 });
    assert.deepEqual(small.render(huge, "X.MAC", {}), { ...noMemory, text: null });
    const fine = small.compile(new TextEncoder().encode('{Fn+F1}="a",b'), {});
    assert.equal(fine.ok, true);
    assert.equal(fine.moreReports, 0);
    await assert.rejects(loadMacros({ memoryLimit: 1024 }), RangeError);
});

test("every example compiles and renders as with the native programs", async () => {
    const report = make_report();
    const folder = join(ROOT, "examples");
    const names = readdirSync(folder).filter((name) => name.endsWith(".txt")).sort();
    let checked = 0;
    for (const name of names) {
        const source = new Uint8Array(readFileSync(join(folder, name)));
        const files = [];
        for (const codePage of CODE_PAGES)
            for (const strict of [false, true]) {
                const file = await check_compile(report, name, source, codePage, strict);
                if (file !== null)
                    files.push(file);
                ++checked;
            }
        if (files.length === 0)
            report.note(`${name}: compiles in no set of options`);
        for (const codePage of CODE_PAGES) {
            await check_render(report, `${name} compiled`, files[0] ?? new Uint8Array(), codePage);
            ++checked;
        }
    }
    report.finish(checked);
});

// Comments, titles and lines of every length from 0 to 47 bytes at offsets in every place of a
// step of sixteen, the last comment without a line end, a report on every line: the module
// looks for ends of lines, comments and titles sixteen bytes at a time.
test("comments, titles and lines of every length compile as with kastrel", async () => {
    const report = make_report();
    const work = [];
    for (let length = 0; length < 48; ++length) {
        const run = (c) => c.repeat(length);
        const text = `${" ".repeat(length % 16)};${run("c")}\n{Fn+F1}="${"t".repeat(length)}",` +
                     `${run("a")}{NONE}\n{Fn+F2}=${run("b")}{NONE}\r\n{NONE};${run("x")}`;
        const source = new Uint8Array(Buffer.from(text, "latin1"));
        for (const codePage of [0, 932])
            work.push(check_compile(report, `length ${length}`, source, codePage, false));
    }
    await Promise.all(work);
    report.finish(work.length);
});

test(`${CASES} generated sources compile as with kastrel`, async () => {
    const report = make_report();
    const random = make_random(SEED);
    const work = [];
    for (let i = 0; i < CASES; ++i) {
        const source = make_source(random, keyNames, random.pick(CODE_PAGES));
        for (const codePage of CODE_PAGES)
            for (const strict of [false, true])
                work.push(check_compile(report, `source ${i} of seed ${SEED}`, source, codePage,
                                        strict));
    }
    const files = await Promise.all(work);
    // The files kastrel wrote render as mirvane renders them.
    const renders = [];
    files.filter((file, i) => file !== null && i % 16 === 0)
        .forEach((file, i) => renders.push(check_render(report, `compiled source ${i}`, file,
                                                        CODE_PAGES[i % CODE_PAGES.length])));
    await Promise.all(renders);
    report.finish(work.length + renders.length);
});

test(`${CASES} generated files render and dump as with mirvane`, async () => {
    const report = make_report();
    const random = make_random(SEED + 1);
    const work = [];
    for (let i = 0; i < CASES; ++i) {
        const file = make_file(random, keyPairs);
        for (const codePage of CODE_PAGES)
            work.push(check_render(report, `file ${i} of seed ${SEED + 1}`, file, codePage));
    }
    await Promise.all(work);
    report.finish(work.length);
});
