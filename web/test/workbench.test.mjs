// The workbench in headless Chromium, tried as a person would: the layout at every width,
// names with bidirectional controls, marks on text that holds NUL, long download names, the
// state after an error, a large source, autosave and the leave warning, sharing through the
// address, the examples, opening files by their signature, the content policy, and axe-core
// in light and dark at a desktop's and a phone's size. Screenshots of the states the README
// shows go to build-web/ (workbench-*.png).
//
//   node web/test/workbench.test.mjs [--kastrel PATH] [--page PATH]
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync }
    from "node:fs";
import { randomBytes } from "node:crypto";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";
import { inflateRawSync } from "node:zlib";

import { allow_downloads, launch_browser } from "./browser.mjs";
import { ROOT, setting } from "./settings.mjs";

const KASTREL = setting("--kastrel", "KASTREL", join(ROOT, "build/kastrel/kastrel"));
const PAGE = setting("--page", "WEB_PAGE", join(ROOT, "build-web/web/index.html"));
const SHOTS = setting("--shots", "WEB_SHOTS", join(ROOT, "build-web"));
const PAGE_URL = pathToFileURL(PAGE).href;
const AXE = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const DESKTOP = { width: 1280, height: 800 };
const PHONE = { width: 390, height: 844, isMobile: true, hasTouch: true };
const scratch = mkdtempSync(join(tmpdir(), "workbench-test-"));
let browser;

before(async () => {
    assert.ok(existsSync(PAGE), `the page is built: ${PAGE}`);
    browser = await launch_browser(scratch);
});

after(async () => {
    await browser.close();
    rmSync(scratch, { recursive: true, force: true });
});

// A fresh page (its own storage when fresh is set) at a size, ready; problems gathers its
// errors and the content policy's reports.
async function open_page(size = DESKTOP, url = PAGE_URL, context = null)
{
    const owner = context ?? await browser.createBrowserContext();
    const page = await owner.newPage();
    page.problems = [];
    page.on("console", (message) => {
        if (message.type() === "error")
            page.problems.push(`console: ${message.text()}`);
    });
    page.on("pageerror", (error) => page.problems.push(`page error: ${error.message}`));
    // Waits poll by time: a page behind another gets no animation frames.
    const wait = page.waitForFunction.bind(page);
    page.waitForFunction = (check, options, ...args) =>
        wait(check, { polling: 100, timeout: 15000, ...options }, ...args);
    await page.setViewport(size);
    await page.goto(url);
    await page.waitForSelector("body[data-ready=true]", { timeout: 10000 });
    page.owner = owner;
    return page;
}

async function close_page(page)
{
    await page.owner.close();
}

// Puts text in place of the editor's text as typing would (one edit of the text field).
async function type_text(page, text)
{
    await page.evaluate((text) => {
        const source = document.getElementById("source");
        source.focus();
        source.select();
        document.execCommand("insertText", false, text);
    }, text);
}

async function compile(page)
{
    await page.click("#compile");
}

// A paste of text into the editor at its caret, as the clipboard gives it.
async function paste(page, text)
{
    await page.evaluate((text) => {
        const source = document.getElementById("source");
        source.focus();
        const data = new DataTransfer();
        data.setData("text/plain", text);
        const event = new ClipboardEvent("paste", { clipboardData: data, bubbles: true,
                                                     cancelable: true });
        if (source.dispatchEvent(event))
            document.execCommand("insertText", false, text);
    }, text);
}

const text_of = (page, selector) => page.$eval(selector, (e) => e.textContent);

function kastrel_file(sourceText, flags = [])
{
    const folder = mkdtempSync(join(scratch, "native-"));
    writeFileSync(join(folder, "in.txt"), Buffer.from(sourceText, "latin1"));
    let status = 0;
    try {
        execFileSync(KASTREL, [...flags, "in.txt", "out.MAC"], { cwd: folder, stdio: "ignore" });
    } catch (error) {
        status = error.status;
    }
    const out = join(folder, "out.MAC");
    return { status, file: status === 0 && existsSync(out) ? readFileSync(out) : null };
}

async function wait_for_file(folder, name)
{
    for (let i = 0; i < 100; ++i) {
        const names = readdirSync(folder);
        const busy = names.some((f) => f.endsWith(".crdownload"));
        if (names.includes(name) && !busy && statSync(join(folder, name)).size > 0)
            return readFileSync(join(folder, name));
        await new Promise((wake) => setTimeout(wake, 100));
    }
    throw new Error(`${name} was not downloaded; the folder holds ${readdirSync(folder).join(", ")}`);
}

function overlap(a, b)
{
    const width = Math.min(a.right, b.right) - Math.max(a.left, b.left);
    const height = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

test("the source pane covers no other section at any width, wherever the page is scrolled", async () => {
    const page = await open_page();
    try {
        for (const width of [390, 800, 1024, 1100, 1280, 1600, 2200]) {
            await page.setViewport({ width, height: 800 });
            const height = await page.evaluate(() => document.documentElement.scrollHeight);
            for (let y = 0; y <= height; y += 120) {
                const covered = await page.evaluate((y) => {
                    window.scrollTo(0, y);
                    const rect = (e) => e.getBoundingClientRect();
                    const pane = rect(document.querySelector(".source-pane"));
                    const others = [...document.querySelectorAll("section, footer, .status")]
                                       .filter((e) => !e.classList.contains("source-pane") &&
                                                      !e.closest(".source-pane"));
                    return others.map((e) => ({ id: e.className, r: rect(e).toJSON() }));
                }, y);
                const pane = await page.$eval(".source-pane", (e) => e.getBoundingClientRect().toJSON());
                for (const other of covered)
                    assert.equal(overlap(pane, other.r), 0,
                                 `at ${width} px, scrolled to ${y}: the source pane covers ${other.id}`);
            }
        }
    } finally {
        await close_page(page);
    }
});

test("bidirectional controls are taken out of every file name shown or saved", async () => {
    const page = await open_page();
    const downloads = mkdtempSync(join(scratch, "downloads-"));
    await allow_downloads(page, downloads);
    try {
        const controls = "\u200E\u200F\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069";
        const name = `gnp.\u202E${controls}CAM.\u2066MY\u2069.MAC`;
        const file = kastrel_file(readFileSync(join(ROOT, "examples/sign.txt"), "latin1")).file;
        await page.evaluate((name, bytes) => {
            const data = new DataTransfer();
            data.items.add(new File([new Uint8Array(bytes)], name));
            const target = document.getElementById("drop-target");
            target.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true,
                                                         cancelable: true }));
        }, name, [...file]);
        await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Opened"));
        const shown = await page.evaluate(() => [
            document.getElementById("status").textContent,
            document.getElementById("file-name").value,
            document.getElementById("dump-opened-label").textContent,
        ]);
        const bidi = /[\u200E\u200F\u202A-\u202E\u2066-\u2069]/;
        for (const text of shown)
            assert.ok(!bidi.test(text), `no control in ${JSON.stringify(text)}`);
        assert.ok(shown[0].includes("gnp.CAM.MY.MAC"), shown[0]);
        // A name typed with controls is saved without them.
        await page.$eval("#file-name", (e, name) => {
            e.value = name;
            e.dispatchEvent(new Event("input"));
        }, `\u202Eabc\u2067.MAC`);
        await page.click("#download");
        const saved = await wait_for_file(downloads, "abc.MAC");
        assert.ok(saved.equals(file));
        assert.equal(await text_of(page, "#status"), `Downloaded abc.MAC, ${file.length} bytes.`);
    } finally {
        await close_page(page);
    }
});

test("marks stand on the characters they mark whatever the text holds, NUL included", async () => {
    const page = await open_page();
    try {
        const cases = ['{Fn+F1}="a' + "\0".repeat(8) + '",xyz{NOPE}abc',
                       '{Fn+F1}="\0a\0",\0\0x\x01{NOPE}\0{HELP}',
                       '{Fn+F1}="<b>&amp;</b>",<i>{NOPE}'];
        for (const source of cases) {
            await type_text(page, source);
            await compile(page);
            const drawn = await page.evaluate(() => {
                const backdrop = document.getElementById("backdrop");
                const mark = [...backdrop.querySelectorAll("mark")].find((m) => m.textContent === "{NOPE}");
                const range = document.createRange();
                range.setStart(backdrop, 0);
                range.setEndBefore(mark);
                return { before: range.toString(), mark: mark.textContent,
                         all: backdrop.textContent };
            });
            const at = source.indexOf("{NOPE}");
            assert.equal(drawn.before, source.slice(0, at), JSON.stringify(source));
            assert.equal(drawn.mark, "{NOPE}");
            assert.equal(drawn.all, source + " ");
            // The diagnostic selects the same characters in the text field.
            const index = await page.$$eval("#diagnostics button", (buttons) =>
                buttons.findIndex((b) => b.textContent.includes("{NOPE}")));
            await page.click(`#diagnostics li:nth-child(${index + 1}) button`);
            const selected = await page.$eval("#source", (e) => [e.selectionStart, e.selectionEnd]);
            assert.deepEqual(selected, [at, at + 6]);
        }
    } finally {
        await close_page(page);
    }
});

test("a long download name is cut to 200 characters and the status names the file saved", async () => {
    const page = await open_page();
    const downloads = mkdtempSync(join(scratch, "downloads-"));
    await allow_downloads(page, downloads);
    try {
        for (const [typed, saved] of [["A".repeat(300) + ".MAC", "A".repeat(196) + ".MAC"],
                                      ["B".repeat(304), "B".repeat(200)],
                                      ["\u00e9".repeat(150) + ".MAC", "\u00e9".repeat(98) + ".MAC"]]) {
            await page.$eval("#file-name", (e, name) => {
                e.value = name;
                e.dispatchEvent(new Event("input"));
            }, typed);
            await page.click("#download");
            const bytes = await wait_for_file(downloads, saved);
            assert.ok(bytes.length > 34);
            assert.ok(Buffer.byteLength(saved) <= 200);
            assert.match(await text_of(page, "#status"), new RegExp(`^Downloaded ${saved}, `));
        }
    } finally {
        await close_page(page);
    }
});

test("after an error the status, the Download button and the table say what holds", async () => {
    for (const size of [DESKTOP, PHONE]) {
        const page = await open_page(size);
        try {
            const rows = () => page.$$eval("#macros tbody tr", (trs) => trs.map((tr) => tr.textContent));
            await compile(page);
            const good = await rows();
            assert.ok(good.some((row) => row.includes("Signature")));
            // An opening quote typed at the end: the title is not closed.
            await page.click("#source");
            await page.keyboard.down("Control");
            await page.keyboard.press("End");
            await page.keyboard.up("Control");
            await page.keyboard.type('\n{Fn+F8}="');
            await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Not compiled"));
            const status = await text_of(page, "#status");
            const first = await page.$eval("#diagnostics button:not(.lint)", (b) => b.textContent);
            assert.equal(status, `Not compiled: ${first.replace(/^(Line \d+, col \d+) /, "$1: ")}`);
            assert.match(await text_of(page, "#download"), /^Download \.MAC \(off: error on line \d+\)$/);
            assert.equal(await page.$eval("#download", (b) => b.disabled), true);
            assert.deepEqual(await rows(), good, "the last good table stays");
            assert.match(await text_of(page, "#macros-note"), /^Out of date/);
            if (size === PHONE) {
                // The first diagnostic stands right under the editor, in sight with it.
                const place = await page.evaluate(() => {
                    const editor = document.getElementById("editor").getBoundingClientRect();
                    const note = document.getElementById("first-diagnostic").getBoundingClientRect();
                    return { gap: note.top - editor.bottom, height: note.height };
                });
                assert.ok(place.height > 0 && place.gap >= 0 && place.gap < 40, JSON.stringify(place));
                assert.equal(await page.$eval("#first-diagnostic button", (b) => b.textContent),
                             first.replace(/^(Line \d+, col \d+) /, "$1: "));
            }
            await page.keyboard.type('Help",x');
            await page.waitForFunction(() => !document.getElementById("download").disabled);
            assert.match(await text_of(page, "#status"), /^Ready/);
            assert.equal(await text_of(page, "#macros-note"), "");
        } finally {
            await close_page(page);
        }
    }
});

// A source of about size characters: the example's lines over and over, one skipped key in
// each copy.
function large_source(size)
{
    const piece = readFileSync(join(ROOT, "examples/macros.txt"), "latin1").replace(/\r/g, "") +
                  "{Fn+F9}=x{NOPE}\n";
    return piece.repeat(Math.ceil(size / piece.length));
}

test("a 10 MB paste: only the lines in sight are drawn, and Compile compiles it all", async () => {
    const page = await open_page();
    const downloads = mkdtempSync(join(scratch, "downloads-"));
    await allow_downloads(page, downloads);
    try {
        const source = large_source(10_000_000);
        await type_text(page, "");
        await paste(page, source);
        const lines = source.split("\n").length;
        const view = await page.evaluate(() => ({
            nodes: document.getElementsByTagName("*").length,
            field: document.getElementById("source").value.length,
            status: document.getElementById("status").textContent,
        }));
        assert.ok(view.nodes < 3000, `${view.nodes} elements`);
        assert.ok(view.field < 1_000_000, `the text field holds ${view.field} characters`);
        assert.match(view.status, /press Compile/);
        // Ctrl+End goes to the end of the whole text, Ctrl+Home back to its start.
        await page.click("#source");
        await page.keyboard.down("Control");
        await page.keyboard.press("End");
        await page.keyboard.up("Control");
        await page.keyboard.type("Z");
        assert.equal(await page.$eval("#source", (e) => e.value.slice(-8)), source.slice(-7) + "Z");
        await page.keyboard.press("Backspace");
        await page.keyboard.down("Control");
        await page.keyboard.press("Home");
        await page.keyboard.up("Control");
        assert.equal(await page.$eval("#source", (e) => e.selectionStart), 0);
        assert.equal(await page.$eval("#gutter-lines span", (e) => e.textContent), "1");
        // Scrolled to the end, the gutter numbers the last line.
        await page.$eval("#scroller", (e) => { e.scrollTop = e.scrollHeight; });
        await page.waitForFunction((lines) => {
            const spans = document.querySelectorAll("#gutter-lines span");
            return spans.length > 0 && spans[spans.length - 1].textContent === String(lines);
        }, { timeout: 5000 }, lines);
        await compile(page);
        const native = kastrel_file(source);
        assert.equal(native.status, 0);
        const count = await text_of(page, "#diagnostic-count");
        const reports = source.split("{NOPE}").length - 1;
        assert.ok(count.startsWith(`${reports.toLocaleString("en")} diagnostics`), count);
        assert.equal(await page.$$eval("#diagnostics li", (items) => items.length), 1000);
        await page.click("#download");
        const saved = await wait_for_file(downloads, "MACROS.MAC");
        assert.ok(saved.equals(native.file), "the download is kastrel's file of the whole text");
        // A diagnostic far below the window brings its line into the editor.
        await page.click("#diagnostics li:last-child button");
        const selected = await page.$eval("#source", (e) => e.value.slice(e.selectionStart, e.selectionEnd));
        assert.equal(selected, "{NOPE}");
        // Typing over it and compiling again: one report fewer.
        await page.keyboard.type("Q");
        await compile(page);
        const again = await text_of(page, "#diagnostic-count");
        assert.ok(again.startsWith(`${(reports - 1).toLocaleString("en")} diagnostics`), again);
        assert.deepEqual(page.problems, []);
    } finally {
        await close_page(page);
    }
});

test("the source is kept across a reload, and a source too large to keep warns on leaving", async () => {
    const context = await browser.createBrowserContext();
    try {
        let page = await open_page(DESKTOP, PAGE_URL, context);
        await type_text(page, '{Fn+F3}="Kept",kept\n');
        await page.select("#code-page", "850");
        await new Promise((wake) => setTimeout(wake, 800));
        await page.reload();
        await page.waitForSelector("body[data-ready=true]");
        assert.equal(await page.$eval("#source", (e) => e.value), '{Fn+F3}="Kept",kept\n');
        assert.equal(await page.$eval("#code-page", (e) => e.value), "850");
        assert.equal(await text_of(page, "#notice"), "");
        // Over 4 MB: not kept, and the page says so; leaving asks first.
        await paste(page, large_source(4_000_001));
        await new Promise((wake) => setTimeout(wake, 800));
        assert.match(await text_of(page, "#notice"), /over 4 MB, so it is not kept/);
        await page.click("#source");
        await page.keyboard.type("x");
        let asked = false;
        page.once("dialog", async (dialog) => {
            asked = dialog.type() === "beforeunload";
            await dialog.dismiss();
        });
        await page.reload({ timeout: 3000 }).catch(() => {});
        assert.ok(asked, "leaving asks first");
        // Downloaded since: leaving asks nothing, and the page goes.
        await allow_downloads(page, mkdtempSync(join(scratch, "downloads-")));
        await compile(page);
        await page.click("#download");
        let askedAgain = false;
        page.once("dialog", async (dialog) => {
            askedAgain = true;
            await dialog.accept();
        });
        await page.reload();
        await page.waitForSelector("body[data-ready=true]");
        assert.equal(askedAgain, false, "nothing is asked once the file is downloaded");
        assert.equal(await page.$eval("#source", (e) => e.value), '{Fn+F3}="Kept",kept\n',
                     "the last source kept comes back");
    } finally {
        await context.close();
    }
});

test("Share puts the source and its code page into the address, and the address opens it", async () => {
    const page = await open_page();
    try {
        const source = '{Fn+F1}="Café ☕ 日本",{Enter}\n; a comment\n{Fn+F2}=x\0y';
        await page.select("#code-page", "932");
        await type_text(page, source);
        await page.click("#share");
        await page.waitForFunction(() => location.hash.startsWith("#v1."), { polling: 100 });
        const hash = await page.evaluate(() => location.hash);
        assert.match(hash, /^#v1\.[A-Za-z0-9_-]+$/);
        assert.ok(hash.length <= 65536);
        const payload = JSON.parse(inflateRawSync(Buffer.from(hash.slice(4), "base64url")).toString("utf8"));
        assert.deepEqual(payload, { codePage: "932", source });
        const other = await open_page(DESKTOP, PAGE_URL + hash);
        assert.equal(await other.$eval("#source", (e) => e.value), source);
        assert.equal(await other.$eval("#code-page", (e) => e.value), "932");
        await close_page(other);
        // A link opened where work is kept puts that work aside, and a button brings it back.
        const context = await browser.createBrowserContext();
        const mine = await open_page(DESKTOP, PAGE_URL, context);
        await type_text(mine, "{Fn+F5}=mine");
        await new Promise((wake) => setTimeout(wake, 800));
        await mine.goto(PAGE_URL + hash);
        await mine.waitForSelector("body[data-ready=true]");
        assert.equal(await mine.$eval("#source", (e) => e.value), source);
        await new Promise((wake) => setTimeout(wake, 800));
        await mine.reload();
        await mine.waitForSelector("body[data-ready=true]");
        assert.equal(await mine.$eval("#aside", (e) => e.hidden), false);
        await mine.click("#aside button");
        assert.equal(await mine.$eval("#source", (e) => e.value), "{Fn+F5}=mine");
        assert.equal(await mine.$eval("#aside", (e) => e.hidden), true);
        await context.close();
        // Too large: random characters do not deflate below 64 KiB.
        const noise = Array.from(randomBytes(120_000), (b) => String.fromCharCode(0x21 + b % 94))
                          .join("");
        await page.select("#code-page", "");
        await type_text(page, noise);
        await page.click("#share");
        await page.waitForFunction(() => document.getElementById("status").textContent.includes("too large to share"));
        assert.equal(await page.evaluate(() => location.hash), hash, "the address is left as it was");
        // A large source that deflates well is shared all the same.
        await type_text(page, "");
        const repeated = "{Fn+F1}=a\n" + "; the same comment line again\n".repeat(70_000);
        await paste(page, repeated);
        await page.click("#share");
        await page.waitForFunction((old) => location.hash !== old, {}, hash);
        const large = await page.evaluate(() => location.hash);
        assert.ok(large.length <= 65536, `${large.length} characters`);
        assert.equal(JSON.parse(inflateRawSync(Buffer.from(large.slice(4), "base64url"))
                                    .toString("utf8")).source, repeated);
        // A fragment that is no shared source is said to be so.
        const broken = await open_page(DESKTOP, PAGE_URL + "#v1.AAAA");
        assert.match(await text_of(broken, "#status"), /cannot be read/);
        await close_page(broken);
    } finally {
        await close_page(page);
    }
});

test("the examples menu holds every example, each opened as kastrel reads it", async () => {
    const page = await open_page();
    try {
        const names = readdirSync(join(ROOT, "examples")).filter((n) => n.endsWith(".txt")).sort();
        const listed = await page.$$eval("#example option", (options) => options.slice(1).map((o) => o.value));
        assert.deepEqual(listed, names);
        for (const name of names) {
            await page.select("#code-page", "");
            await page.select("#example", name);
            const bytes = readFileSync(join(ROOT, "examples", name));
            await page.waitForFunction((name) => document.getElementById("status").textContent.startsWith(`Opened ${name}`),
                                       {}, name);
            assert.equal(await page.$eval("#source", (e) => e.value),
                         bytes.toString("latin1").replace(/\r\n?/g, "\n"), name);
            const native = kastrel_file(bytes.toString("latin1"));
            assert.equal(await page.$eval("#download", (b) => b.disabled), native.status !== 0, name);
        }
    } finally {
        await close_page(page);
    }
});

test("a code-page-932 source opened without a code page gets the hint, and 932 reads it", async () => {
    const page = await open_page();
    try {
        const bytes = readFileSync(join(ROOT, "examples/twobyte.txt"));
        await page.select("#example", "twobyte.txt");
        await page.waitForFunction(() => document.getElementById("notice").textContent !== "");
        assert.match(await text_of(page, "#notice"), /Japanese text: choose code page 932/);
        await page.select("#code-page", "932");
        const text = await page.$eval("#source", (e) => e.value);
        assert.equal(text, new TextDecoder("shift_jis").decode(bytes).replace(/\r\n?/g, "\n"));
        assert.equal(await text_of(page, "#notice"), "");
        // A UTF-8 source without a code page gets its own hint.
        await page.select("#code-page", "");
        await page.select("#example", "accents.txt");
        await page.waitForFunction(() => document.getElementById("notice").textContent.includes("UTF-8"));
        await page.select("#code-page", "850");
        assert.equal(await page.$eval("#source", (e) => e.value),
                     readFileSync(join(ROOT, "examples/accents.txt"), "utf8").replace(/\r\n?/g, "\n"));
        // A source dropped as a .txt file is opened as a source.
        await page.evaluate(() => {
            const data = new DataTransfer();
            data.items.add(new File(['{Fn+F4}="Dropped",x'], "dropped.txt"));
            document.getElementById("drop-target").dispatchEvent(
                new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
        });
        await page.waitForFunction(() => document.getElementById("source").value === '{Fn+F4}="Dropped",x');
    } finally {
        await close_page(page);
    }
});

test("the content policy lets only the page's own script and style run", async () => {
    const page = await open_page();
    try {
        const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content);
        assert.ok(!policy.includes("unsafe-inline"), policy);
        assert.match(policy, /script-src 'sha256-[A-Za-z0-9+/=]+' 'wasm-unsafe-eval'/);
        assert.match(policy, /style-src 'sha256-[A-Za-z0-9+/=]+'/);
        assert.match(policy, /base-uri 'none'/);
        assert.match(policy, /form-action 'none'/);
        const ran = await page.evaluate(async () => {
            window.injected = [];
            const blocked = [];
            document.addEventListener("securitypolicyviolation", (e) => blocked.push(e.violatedDirective));
            const holder = document.createElement("div");
            holder.innerHTML = '<img src="data:," onerror="window.injected.push(\'img\')">' +
                               '<b onclick="window.injected.push(\'click\')">x</b>';
            document.body.append(holder);
            holder.querySelector("b").click();
            const script = document.createElement("script");
            script.textContent = "window.injected.push('script')";
            document.body.append(script);
            const style = document.createElement("style");
            style.textContent = "body { color: rgb(1, 2, 3) }";
            document.head.append(style);
            await new Promise((wake) => setTimeout(wake, 300));
            return { injected: window.injected, blocked,
                     color: getComputedStyle(document.body).color };
        });
        assert.deepEqual(ran.injected, []);
        assert.ok(ran.blocked.some((d) => d.startsWith("script-src")), ran.blocked.join(" "));
        assert.notEqual(ran.color, "rgb(1, 2, 3)");
    } finally {
        await close_page(page);
    }
});

test("the language service: colours, lints, facts at the caret, completions, outline, dump links", async () => {
    const page = await open_page();
    try {
        const source = '{Fn+F1}="Home",{Shift+Home}x ;y\n{Fn+F2}="Two", {HELP}\n';
        await type_text(page, source);
        await compile(page);
        // Token classes colour the text; the text field's own text is then transparent.
        const colours = await page.$$eval("#highlight span", (spans) => spans.map((s) => [s.className, s.textContent]));
        for (const wanted of [["token-function", "{Fn+F1}"], ["token-string", '"Home"'],
                              ["token-enumMember", "{Shift+Home}"], ["token-unknownKey", "{HELP}"]])
            assert.ok(colours.some(([c, t]) => c === wanted[0] && t === wanted[1]), JSON.stringify(wanted));
        assert.equal(await page.$eval("#editor", (e) => e.classList.contains("highlighted")), true);
        // The lints are in the list with their codes, beside kastrel's reports.
        const listed = await page.$$eval("#diagnostics button.lint .message", (m) => m.map((e) => e.textContent));
        for (const code of ["typed-semicolon", "leading-space", "unknown-key"])
            assert.ok(listed.some((text) => text.endsWith(`[${code}]`)), `${code} in ${listed.join(" | ")}`);
        // Facts at the caret: a key name's pair and bracket.
        await page.$eval("#source", (e, at) => { e.focus(); e.setSelectionRange(at, at); },
                         source.indexOf("{Shift+Home}") + 2);
        await page.waitForFunction(() => document.getElementById("facts").textContent !== "");
        const facts = await text_of(page, "#facts");
        assert.match(facts, /37 47/);
        assert.match(facts, /Shift/);
        // The same facts in a tip under the mouse.
        const key = await page.$$eval("#highlight span", (spans) => {
            const span = spans.find((s) => s.textContent === "{Shift+Home}");
            const box = span.getBoundingClientRect();
            return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
        });
        await page.mouse.move(key.x, key.y);
        await page.waitForFunction(() => !document.getElementById("hover-tip").hidden);
        assert.equal(await text_of(page, "#hover-tip"), facts);
        await page.mouse.move(5, 5);
        // The outline: each macro with its budgets, the caret's one marked, and the dump's
        // group of the same macro.
        const outline = await page.$$eval("#outline button", (b) => b.map((e) => [e.textContent, e.className]));
        assert.equal(outline.length, 2);
        assert.match(outline[0][0], /^Fn\+F1 Home title 4\/55, keystrokes \d+\/255$/);
        assert.equal(outline[0][1], "current");
        assert.equal(await page.$eval(".dump-macro.current", (e) => e.dataset.slot), "0");
        // A dump title goes to its macro's header in the source.
        await page.click('.dump-macro[data-slot="1"] .dump-link');
        const selected = await page.$eval("#source", (e) => e.value.slice(e.selectionStart, e.selectionEnd));
        assert.equal(selected, "{Fn+F2}");
        assert.equal(await page.$eval(".dump-macro.current", (e) => e.dataset.slot), "1");
        // Completions after '{', narrowed as one types; Enter takes the one chosen.
        await page.keyboard.press("End");
        await page.keyboard.type("{ente");
        await page.waitForFunction(() => !document.getElementById("completions").hidden);
        const offered = await page.$$eval("#completions li", (items) => items.map((i) => i.textContent));
        assert.ok(offered.length > 0 && offered[0].startsWith("{Enter}"), offered.join(" | "));
        await page.keyboard.press("Enter");
        const text = await page.$eval("#source", (e) => e.value);
        assert.equal(text, source.replace("{HELP}\n", "{HELP}{Enter}\n"));
        assert.equal(await page.$eval("#completions", (e) => e.hidden), true);
        assert.deepEqual(page.problems, []);
    } finally {
        await close_page(page);
    }
});

// axe-core with its default rules on the page as it stands.
async function axe_violations(page)
{
    await page.addScriptTag({ content: AXE });
    return page.evaluate(async () => {
        const result = await window.axe.run(document);
        return result.violations.map((v) => `${v.id} (${v.impact}): ` +
                                            v.nodes.slice(0, 3).map((n) => n.target.join(" ")).join(", "));
    });
}

test("axe-core finds no violation in light and dark, at a desktop's and a phone's size", async () => {
    for (const theme of ["light", "dark"])
        for (const [label, size] of [["desktop", DESKTOP], ["phone", PHONE]]) {
            const context = await browser.createBrowserContext();
            const page = await context.newPage();
            await page.setBypassCSP(true);
            await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: theme }]);
            await page.setViewport(size);
            await page.goto(PAGE_URL);
            await page.waitForSelector("body[data-ready=true]");
            try {
                // The states the page shows: the example with reports, then an error.
                await page.click("#source");
                await page.keyboard.down("Control");
                await page.keyboard.press("End");
                await page.keyboard.up("Control");
                await page.keyboard.type("\n{Fn+F7}={HELP}x");
                await page.click("#compile");
                assert.deepEqual(await axe_violations(page), [], `${theme}, ${label}, reports`);
                await page.evaluate(() => window.scrollTo(0, 0));
                await page.screenshot({ path: join(SHOTS, `workbench-${label}-${theme}.png`) });
                // Completions open under the caret.
                await page.click("#source");
                await page.keyboard.type("{Shi");
                await page.waitForFunction(() => !document.getElementById("completions").hidden,
                                           { polling: 100 });
                assert.deepEqual(await axe_violations(page), [], `${theme}, ${label}, completions`);
                await page.keyboard.press("Escape");
                for (let i = 0; i < 4; ++i)
                    await page.keyboard.press("Backspace");
                await page.click("#source");
                await page.keyboard.down("Control");
                await page.keyboard.press("End");
                await page.keyboard.up("Control");
                await page.keyboard.type('\n{Fn+F8}="');
                await page.click("#compile");
                assert.match(await text_of(page, "#status"), /^Not compiled/);
                assert.deepEqual(await axe_violations(page), [], `${theme}, ${label}, an error`);
                await page.evaluate(() => document.getElementById("status").scrollIntoView());
                if (theme === "light")
                    await page.screenshot({ path: join(SHOTS, `workbench-${label}-error.png`) });
            } finally {
                await context.close();
            }
        }
});
