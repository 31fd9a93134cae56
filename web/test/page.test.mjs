// index.html in headless Chromium, opened from the disk with no network: the example is
// loaded, a source typed into the editor shows the diagnostics kastrel --locate gives, the
// downloaded file is kastrel's, a .MAC file opened through the file input is rendered into
// the editor and dumped as mirvane does it, and the page asks for nothing but itself.
// Screenshots go to build-web/ (web-screenshot.png, and web-screenshot-phone.png for a
// phone's width).
//
//   node web/test/page.test.mjs [--kastrel PATH] [--mirvane PATH] [--page PATH]
//
// Chromium is the one in CHROMIUM or the first chromium on the PATH; KASTREL, MIRVANE,
// WEB_PAGE and WEB_SCREENSHOT may give the other paths.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync }
    from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import test from "node:test";
import { pathToFileURL } from "node:url";

import { allow_downloads, launch_browser } from "./browser.mjs";
import { ROOT, setting } from "./settings.mjs";


const KASTREL = setting("--kastrel", "KASTREL", join(ROOT, "build/kastrel/kastrel"));
const MIRVANE = setting("--mirvane", "MIRVANE", join(ROOT, "build/mirvane/mirvane"));
const PAGE = setting("--page", "WEB_PAGE", join(ROOT, "build-web/web/index.html"));
const SHOT = setting("--screenshot", "WEB_SCREENSHOT", join(ROOT, "build-web/web-screenshot.png"));
const PHONE_SHOT = SHOT.replace(/\.png$/, "-phone.png");
const PAGE_URL = pathToFileURL(PAGE).href;
const scratch = mkdtempSync(join(tmpdir(), "macros-page-test-"));

// kastrel or mirvane on files in the scratch folder: exit status, standard output, the output.
function run_native(program, args, output)
{
    const outputPath = join(scratch, output);
    rmSync(outputPath, { force: true });
    let status = 0;
    let stdout;
    try {
        stdout = execFileSync(program, args, { cwd: scratch });
    } catch (error) {
        if (typeof error.status !== "number")
            throw error;
        status = error.status;
        stdout = error.stdout;
    }
    return { status, stdout, output: existsSync(outputPath) ? readFileSync(outputPath) : null };
}

function kastrel(sourceText, flags = [])
{
    writeFileSync(join(scratch, "typed.txt"), Buffer.from(sourceText, "latin1"));
    const plain = run_native(KASTREL, [...flags, "typed.txt", "typed.MAC"], "typed.MAC");
    const located = run_native(KASTREL, [...flags, "--locate", "typed.txt", "located.MAC"],
                               "located.MAC");
    // "typed.txt:LINE:COLUMN: message", one a line.
    const diagnostics = located.stdout.toString("latin1").split("\n").filter((l) => l !== "")
                            .map((l) => {
                                const m = /^typed\.txt:(\d+):(\d+): (warning|error): (.*)$/.exec(l);
                                assert.ok(m, `a located line of kastrel: ${l}`);
                                return { line: Number(m[1]), column: Number(m[2]), text: m[4],
                                         warning: m[3] === "warning" };
                            });
    return { ...plain, diagnostics };
}

// What the page lists: the place and the message of each diagnostic.
function shown_diagnostics(page)
{
    return page.$$eval("#diagnostics button:not(.lint)", (buttons) => buttons.map((button) => ({
        place: button.querySelector(".place").textContent,
        message: button.querySelector(".message").textContent,
        kind: button.className,
    })));
}

function expected_list(diagnostics)
{
    return diagnostics.map((d) => ({ place: `Line ${d.line}, col ${d.column}`, message: d.text }));
}

// Waits until the page lists the diagnostics that kastrel gives, then checks them.
async function expect_diagnostics(page, diagnostics, ok)
{
    const wanted = expected_list(diagnostics);
    await page.waitForFunction((places) => {
        const shown = [...document.querySelectorAll("#diagnostics button:not(.lint) .place")]
                          .map((e) => e.textContent);
        return JSON.stringify(shown) === JSON.stringify(places);
    }, { timeout: 5000 }, wanted.map((d) => d.place)).catch(() => {});
    const shown = await shown_diagnostics(page);
    assert.deepEqual(shown.map(({ place, message }) => ({ place, message })), wanted);
    shown.forEach((d, i) => assert.equal(d.kind, !ok && i === shown.length - 1 ? "error" : "warn",
                                         `the kind of diagnostic ${i + 1}`));
    const count = await page.$eval("#diagnostic-count", (e) => e.textContent);
    const number = diagnostics.length === 0 ? "No diagnostics" : `${diagnostics.length} diagnostic`;
    assert.ok(count.startsWith(number), `diagnostic count "${count}"`);
    // The gutter marks exactly the lines that have a diagnostic.
    const marked = await page.$$eval("#gutter span.warn, #gutter span.error",
                                     (spans) => spans.map((s) => Number(s.textContent)));
    assert.deepEqual(marked, [...new Set(diagnostics.map((d) => d.line))].sort((a, b) => a - b));
}

async function replace_source(page, text)
{
    await page.click("#source");
    await page.keyboard.down("Control");
    await page.keyboard.press("a");
    await page.keyboard.up("Control");
    await page.keyboard.press("Backspace");
    await page.keyboard.type(text);
}

async function wait_for_download(folder, name)
{
    const path = join(folder, name);
    for (let i = 0; i < 100; ++i) {
        const busy = readdirSync(folder).some((f) => f.endsWith(".crdownload"));
        if (existsSync(path) && !busy && statSync(path).size > 0)
            return readFileSync(path);
        await new Promise((wake) => setTimeout(wake, 100));
    }
    throw new Error(`${name} was not downloaded`);
}

async function select_code_page(page, value)
{
    await page.select("#code-page", value);
}

test("the page compiles, downloads and opens files as the native programs do", async () => {
    assert.ok(existsSync(PAGE), `the page is built: ${PAGE}`);
    const browser = await launch_browser(scratch);
    try {
        const page = await browser.newPage();
        await page.setViewport({ width: 1280, height: 960 });
        const requests = [];
        const problems = [];
        page.on("request", (request) => requests.push(request.url()));
        page.on("console", (message) => {
            if (message.type() === "error" || message.type() === "warning")
                problems.push(`console ${message.type()}: ${message.text()}`);
        });
        page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
        const downloads = mkdtempSync(join(scratch, "downloads-"));
        await allow_downloads(page, downloads);

        await page.goto(PAGE_URL);
        await page.waitForSelector("body[data-ready=true]", { timeout: 10000 });

        // The example of the README is in the editor and compiles without a diagnostic.
        const example = readFileSync(join(ROOT, "examples/macros.txt"), "latin1");
        assert.equal(await page.$eval("#source", (e) => e.value), example.replace(/\r\n?/g, "\n"));
        await expect_diagnostics(page, kastrel(example).diagnostics, true);
        const rows = await page.$$eval("#macros tbody tr", (trs) => trs.map((tr) => tr.className));
        assert.equal(rows.length, 10, "ten macros in the table");
        const keyCount = execFileSync(KASTREL, ["--list-keys"]).toString("latin1").split("\n")
                             .filter((line) => line !== "").length;
        assert.equal(await page.$eval("#keys", (e) => e.children.length), keyCount);
        assert.equal(await page.$eval("#keys li:last-child button", (b) => b.textContent),
                     "{Alt} 08 7E 08 FE");

        // Typed at the end of the example: two key names that are skipped and one that is not.
        await page.click("#source");
        await page.keyboard.down("Control");
        await page.keyboard.press("End");
        await page.keyboard.up("Control");
        const typed = "\n; Fn+F7: an unknown name is skipped, the run goes on.\n" +
                      '{Fn+F7}="Help",{HELP}{F1}{Ctrl+Shift+Q}';
        await page.keyboard.type(typed);
        const source = example + typed;
        const compiled = kastrel(source);
        assert.equal(compiled.status, 0);
        assert.ok(compiled.diagnostics.length >= 2, "the typed source has diagnostics");
        await expect_diagnostics(page, compiled.diagnostics, true);

        // A diagnostic button selects its place in the editor.
        const last = compiled.diagnostics[compiled.diagnostics.length - 1];
        const reports = await page.$$("#diagnostics button:not(.lint)");
        await reports[reports.length - 1].click();
        const selected = await page.evaluate(() => ({
            focused: document.activeElement.id,
            start: document.getElementById("source").selectionStart,
            end: document.getElementById("source").selectionEnd,
        }));
        const lines = source.split("\n");
        const offset = lines.slice(0, last.line - 1).reduce((n, l) => n + l.length + 1, 0) +
                       last.column - 1;
        assert.deepEqual(selected, { focused: "source", start: offset,
                                     end: source.indexOf("}", offset) + 1 });

        // The download is kastrel's file, under the name given.
        await page.$eval("#file-name", (e) => e.select());
        await page.keyboard.type("TYPED.MAC");
        await page.click("#download");
        const downloaded = await wait_for_download(downloads, "TYPED.MAC");
        assert.ok(downloaded.equals(compiled.output), "the downloaded file is kastrel's");

        await page.evaluate(() => document.getElementById("source").setSelectionRange(0, 0));
        await page.evaluate(() => { document.getElementById("source").scrollTop = 0; });
        await page.screenshot({ path: SHOT });

        // A run-ending diagnostic: no file, and the download is off.
        const broken = '{Fn+F1}="Broken",{ENTER}{NOKEY}\n{Fn+F2}="Long",{ABCDEFGHIJKLMNOPQRSTUVWXYZ}';
        await replace_source(page, broken);
        const refused = kastrel(broken);
        assert.equal(refused.status, 1);
        await expect_diagnostics(page, refused.diagnostics, false);
        assert.equal(await page.$eval("#download", (e) => e.disabled), true);

        // A file opened through the file input, in code page 932: the editor holds mirvane's
        // text, the dump pane mirvane --dump's, and what compiles from the editor is what
        // kastrel compiles from mirvane's text.
        writeFileSync(join(scratch, "twobyte.txt"), readFileSync(join(ROOT, "examples/twobyte.txt")));
        const twobyte = run_native(KASTREL, ["twobyte.txt", "TWOBYTE.MAC"], "TWOBYTE.MAC");
        assert.equal(twobyte.status, 0);
        const rendered = run_native(MIRVANE, ["--code-page=932", "TWOBYTE.MAC", "TWOBYTE.TXT"],
                                    "TWOBYTE.TXT");
        const dumped = run_native(MIRVANE, ["--code-page=932", "--dump", "TWOBYTE.MAC", "DUMP.TXT"],
                                  "DUMP.TXT");
        assert.equal(rendered.status, 0);
        await select_code_page(page, "932");
        const input = await page.$("#open-file");
        await input.uploadFile(join(scratch, "TWOBYTE.MAC"));
        await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Opened"),
                                   { timeout: 5000 });
        const editorText = await page.$eval("#source", (e) => e.value);
        assert.equal(editorText, rendered.output.toString("utf8").replace(/\r\n?/g, "\n"));
        assert.equal(await page.$eval("#dump", (e) => e.textContent), dumped.output.toString("utf8"));
        assert.equal(await page.$eval("#file-name", (e) => e.value), "TWOBYTE.MAC");
        const again = run_native(KASTREL, ["--code-page=932", "TWOBYTE.TXT", "AGAIN.MAC"],
                                 "AGAIN.MAC");
        assert.equal(again.status, 0);
        assert.ok(again.output.equals(twobyte.output), "mirvane's text compiles to the file again");
        await page.click("#download");
        const reopened = await wait_for_download(downloads, "TWOBYTE.MAC");
        assert.ok(reopened.equals(again.output), "the editor's text compiles as kastrel compiles it");

        // The macros table shows each macro as mirvane writes it.
        const macros = await page.$$eval("#macros tbody tr:not(.empty)", (trs) => trs.map((tr) => ({
            key: tr.cells[0].textContent,
            title: tr.cells[1].textContent,
            body: tr.cells[3].textContent,
        })));
        const text = rendered.output.toString("utf8");
        assert.ok(macros.length > 0);
        for (const macro of macros)
            assert.ok(text.includes(`{${macro.key}}="${macro.title}",\n${macro.body}\r\n\r\n`),
                      `${macro.key} as mirvane renders it`);

        // Files dropped on the source pane open as what they are: one without the signature
        // is a source whatever its name; one with it that is cut short is refused as mirvane
        // refuses it, and the editor keeps its text.
        const drop = (name, bytes) => page.evaluate((name, bytes) => {
            const data = new DataTransfer();
            data.items.add(new File([new Uint8Array(bytes)], name));
            const target = document.getElementById("drop-target");
            for (const type of ["dragenter", "dragover", "drop"])
                target.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true,
                                                           cancelable: true }));
        }, name, [...bytes]);
        await drop("NOTES.MAC", Buffer.from("Notes, not macros\n"));
        await page.waitForFunction(() => document.getElementById("source").value === "Notes, not macros\n",
                                   { timeout: 5000 });
        assert.match(await page.$eval("#status", (e) => e.textContent), /^Opened NOTES\.MAC .* as a source/);
        await page.keyboard.down("Control");
        await page.keyboard.press("z");
        await page.keyboard.up("Control");
        await page.waitForFunction((text) => document.getElementById("source").value === text,
                                   { timeout: 5000 }, editorText);
        const cut = twobyte.output.subarray(0, 40);
        writeFileSync(join(scratch, "CUT.MAC"), cut);
        const refusal = run_native(MIRVANE, ["CUT.MAC", "CUT.TXT"], "CUT.TXT");
        assert.equal(refusal.status, 1);
        await drop("CUT.MAC", cut);
        await page.waitForFunction(() => document.getElementById("status").textContent.includes("CUT.MAC"),
                                   { timeout: 5000 });
        const status = await page.$eval("#status", (e) => e.textContent);
        assert.ok(status.includes(refusal.stdout.toString("latin1").trim()), status);
        assert.equal(await page.$eval("#source", (e) => e.value), editorText);
        assert.equal(await page.$eval("#dump", (e) => e.textContent),
                     refusal.stdout.toString("latin1").trim());

        // Every control has a name, and the focus is seen where the keyboard puts it.
        const unnamed = await page.$$eval("input, select, textarea, button", (controls) =>
            controls.filter((c) => !c.hidden && !c.getAttribute("aria-label") &&
                                   !(c.labels && c.labels.length > 0) &&
                                   !(c.tagName === "BUTTON" && c.textContent.trim() !== ""))
                .map((c) => c.outerHTML.slice(0, 80)));
        assert.deepEqual(unnamed, []);
        await page.focus("#strict");
        await page.keyboard.press("Tab");
        const focus = await page.evaluate(() => ({
            id: document.activeElement.id,
            outline: getComputedStyle(document.activeElement).outlineStyle,
        }));
        assert.deepEqual(focus, { id: "file-name", outline: "solid" });

        // The opened file, not edited since, is rendered again when the code page changes:
        // now one character a byte.
        await select_code_page(page, "932");
        await input.uploadFile(join(scratch, "TWOBYTE.MAC"));
        await page.waitForFunction((text) => document.getElementById("source").value === text,
                                   { timeout: 5000 }, editorText);
        const bytewise = run_native(MIRVANE, ["TWOBYTE.MAC", "BYTES.TXT"], "BYTES.TXT");
        await select_code_page(page, "");
        assert.equal(await page.$eval("#source", (e) => e.value),
                     bytewise.output.toString("latin1").replace(/\r\n?/g, "\n"));

        // The key list filters as one types.
        await page.type("#key-search", "ctrl+home");
        await page.waitForFunction((all) => document.getElementById("keys").children.length < all,
                                   {}, keyCount);
        const found = await page.$$eval("#keys button", (bs) => bs.map((b) => b.dataset.name));
        assert.ok(found.includes("{Ctrl+Home}"), `found ${found.join(" ")}`);

        // At a phone's width everything stands in one column.
        await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
        await page.evaluate(() => window.scrollTo(0, 0));
        const columns = await page.$eval(".work", (e) => getComputedStyle(e).gridTemplateColumns);
        assert.equal(columns.split(" ").length, 1, `one column: ${columns}`);
        const overflow = await page.evaluate(() => document.documentElement.scrollWidth -
                                                   document.documentElement.clientWidth);
        assert.ok(overflow <= 0, `the page is as wide as the phone (${overflow}px more)`);
        await page.screenshot({ path: PHONE_SHOT });

        assert.deepEqual(problems, []);
        const foreign = requests.filter((url) => url !== PAGE_URL && !url.startsWith("blob:") &&
                                                 !url.startsWith("data:"));
        assert.deepEqual(foreign, [], "the page requests nothing but itself");
    } finally {
        await browser.close();
        rmSync(scratch, { recursive: true, force: true });
    }
});
