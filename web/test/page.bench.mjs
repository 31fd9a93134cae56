// The workbench's responsiveness with large sources, in headless Chromium: the longest
// main-thread task after a 10 MB paste, and the time from a key press to the next frame drawn
// with a 1 MB source and with one of 64 KB, compiled as one types (each of 30 keystrokes). Prints the figures (targets: under 200 ms after
// the paste, under 50 ms per keystroke); measures, never fails on a figure.
//
//   node web/test/page.bench.mjs [--page PATH]
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

import { launch_browser } from "./browser.mjs";
import { ROOT, setting } from "./settings.mjs";

const PAGE = setting("--page", "WEB_PAGE", join(ROOT, "build-web/web/index.html"));
const KEYSTROKES = 30;
const scratch = mkdtempSync(join(tmpdir(), "workbench-bench-"));

// The piece a large source repeats: the example and a skipped key name.
const PIECE = readFileSync(join(ROOT, "examples/macros.txt"), "latin1").replace(/\r/g, "") +
              "{Fn+F9}=x{NOPE}\n";

// Starts counting the page's long tasks (50 ms and more, as the browser reports them).
function watch_tasks(page)
{
    return page.evaluate(() => {
        window.benchTasks = [];
        new PerformanceObserver((list) => {
            for (const entry of list.getEntries())
                window.benchTasks.push(entry.duration);
        }).observe({ type: "longtask" });
    });
}

// A paste of size characters into the editor, and the time until the frame after it is
// drawn. The text is made in the page, in a task of its own before the paste.
async function paste_time(page, size)
{
    await page.evaluate((piece, size) => {
        window.benchText = piece.repeat(Math.ceil(size / piece.length)).slice(0, size);
    }, PIECE, size);
    await new Promise((wake) => setTimeout(wake, 500));
    await page.evaluate(() => window.benchTasks.splice(0));
    return page.evaluate(async () => {
        const text = window.benchText;
        const source = document.getElementById("source");
        source.focus();
        const start = performance.now();
        const data = new DataTransfer();
        data.setData("text/plain", text);
        if (source.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true,
                                                                cancelable: true })))
            document.execCommand("insertText", false, text);
        const handled = performance.now() - start;
        await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
        return { handled, drawn: performance.now() - start };
    });
}

// Times from each key press to the next frame drawn after its input.
async function keystroke_times(page)
{
    await page.evaluate(() => {
        window.benchKeys = [];
        const source = document.getElementById("source");
        if (!window.benchListening) {
            window.benchListening = true;
            source.addEventListener("keydown", () => {
                const start = performance.now();
                requestAnimationFrame(() => setTimeout(() => window.benchKeys.push(performance.now() - start), 0));
            });
        }
        source.setSelectionRange(source.value.length >> 1, source.value.length >> 1);
    });
    for (let i = 0; i < KEYSTROKES; ++i) {
        await page.keyboard.press(i % 5 === 4 ? "Backspace" : "KeyQ");
        await new Promise((wake) => setTimeout(wake, 60));
    }
    await new Promise((wake) => setTimeout(wake, 300));
    return page.evaluate(() => window.benchKeys);
}

const longest = (list) => (list.length === 0 ? 0 : Math.max(...list));
const ms = (value) => `${value.toFixed(1)} ms`;

const browser = await launch_browser(scratch);
try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    await page.goto(pathToFileURL(PAGE).href);
    await page.waitForSelector("body[data-ready=true]");

    await watch_tasks(page);
    const big = await paste_time(page, 10_000_000);
    await new Promise((wake) => setTimeout(wake, 1500));
    const bigTasks = await page.evaluate(() => window.benchTasks.splice(0));
    console.log(`10 MB paste: handled in ${ms(big.handled)}, next frame drawn after ${ms(big.drawn)}; ` +
                `longest main-thread task ${bigTasks.length ? ms(longest(bigTasks)) : "under 50 ms"} ` +
                "(target: under 200 ms)");

    // Keystrokes in a source of 1 MB (compiled on demand) and in one just under the size up to
    // which it is compiled as one types (each pause brings the compile and the analysis).
    for (const [label, size] of [["1 MB", 1_000_000], ["64 KB", 64_000]]) {
        await page.evaluate(() => {
            const source = document.getElementById("source");
            source.focus();
            source.select();
        });
        await page.keyboard.down("Control");
        await page.keyboard.press("a");
        await page.keyboard.up("Control");
        await page.keyboard.press("Backspace");
        await paste_time(page, size);
        await new Promise((wake) => setTimeout(wake, 1500));
        await page.evaluate(() => window.benchTasks.splice(0));
        const keys = await keystroke_times(page);
        const keyTasks = await page.evaluate(() => window.benchTasks.splice(0));
        const sorted = [...keys].sort((a, b) => a - b);
        console.log(`${label} source, ${keys.length} keystrokes: key press to frame median ` +
                    `${ms(sorted[sorted.length >> 1] ?? 0)}, longest ${ms(longest(keys))}; longest ` +
                    `main-thread task ${keyTasks.length ? ms(longest(keyTasks)) : "under 50 ms"} ` +
                    "(target: under 50 ms)");
    }
} finally {
    await browser.close();
    rmSync(scratch, { recursive: true, force: true });
}
