// The workbench page: the editor with its line numbers and marks, the live compile, the
// diagnostics, the ten macros, the download, opening a file of either kind, the dump, the key
// names, the examples, sharing through the address and keeping the work in the browser's
// storage. In index.html this script follows macros.mjs in one module script, in a block of
// its own, so that loadMacros and latin1_text are at hand and the names of both stay apart.
//
// The editor's text becomes the source's bytes in one of two ways: with a code page it is
// UTF-8 (kastrel converts it), without one each character is one byte, U+0000 to U+00FF,
// which keeps any file's bytes as they are through the text field.
//
// A large source is never all in the page at once: the text field holds a window of lines
// around what is seen (all of a source of ordinary size), the rest is kept as two strings
// before and after it, and only the lines in sight get line numbers and marks. So a key
// press costs the window, never the whole text.

const COMPILE_DELAY_MS = 200;
const SAVE_DELAY_MS = 500;
const LIVE_COMPILE_LIMIT = 64 * 1024;      // characters; above it the Compile button compiles
const AUTOSAVE_LIMIT = 4_000_000;          // characters (4 MB) kept in the browser's storage at most
const SHARE_LIMIT = 64 * 1024;             // characters of the address's fragment at most
const WINDOW_LINES = 1200;                 // lines in the text field of a large source
const WINDOW_CHARACTERS = 128 * 1024;      // and characters, about
const DIRECT_INSERT_LIMIT = 64 * 1024;     // larger pastes go around the text field
const DRAWN_MARGIN_LINES = 30;             // lines drawn beyond those in sight
const COMPLETIONS_SHOWN = 12;              // the first completions that match what is typed
const NAME_LIMIT = 200;                    // characters of a saved file's name
const NAME_BYTE_LIMIT = 200;               // and its bytes in UTF-8, with room for the browser's suffix
const DEFAULT_FILE_NAME = "MACROS.MAC";
const SLOT_COUNT = 10;
const STORAGE_KEY = "kastrel-workbench";
const ASIDE_KEY = "kastrel-workbench-aside";  // the source a shared link took the place of
const FRAGMENT_PREFIX = "#v1.";
const UTF8_DECODER = new TextDecoder("utf-8");
const UTF8_STRICT = new TextDecoder("utf-8", { fatal: true });
const UTF8_ENCODER = new TextEncoder();
// Controls that change the direction or order of text, taken out of every name shown or saved.
const BIDI_CONTROLS = /[\u200E\u200F\u202A-\u202E\u2066-\u2069]/g;

const element = (id) => document.getElementById(id);
const ui = {
    codePage: element("code-page"),
    strict: element("strict"),
    fileName: element("file-name"),
    example: element("example"),
    compile: element("compile"),
    download: element("download"),
    open: element("open"),
    share: element("share"),
    openFile: element("open-file"),
    status: element("status"),
    notice: element("notice"),
    dropTarget: element("drop-target"),
    source: element("source"),
    scroller: element("scroller"),
    sizer: element("sizer"),
    gutter: element("gutter"),
    gutterLines: element("gutter-lines"),
    backdrop: element("backdrop"),
    highlight: element("highlight"),
    editor: element("editor"),
    facts: element("facts"),
    completions: element("completions"),
    outline: element("outline"),
    hoverTip: element("hover-tip"),
    firstDiagnostic: element("first-diagnostic"),
    diagnosticCount: element("diagnostic-count"),
    diagnostics: element("diagnostics"),
    macros: element("macros").tBodies[0],
    macrosTable: element("macros"),
    macrosNote: element("macros-note"),
    dump: element("dump"),
    dumpCompiled: element("dump-compiled"),
    dumpOpened: element("dump-opened"),
    dumpOpenedLabel: element("dump-opened-label"),
    keySearch: element("key-search"),
    keyCount: element("key-count"),
    keys: element("keys"),
};

const state = {
    macros: null,     // the module's interface
    compiled: null,   // the last compile's result, or null when the text had no bytes
    good: null,       // the last compile that made a file
    entries: [],      // the diagnostics shown, with their places in the whole text
    opened: null,     // { kind, name, bytes, text }: the last file opened, and the text it gave
    compileTimer: 0,
    saveTimer: 0,
    version: 0,        // counts the changes of the text
    compiledVersion: -1,
    keptVersion: 0,    // the version last autosaved, downloaded or shared
    saveNote: "",      // why the text is not autosaved
    hint: "",          // how an opened source would read better
    tokens: [],        // the language service's token classes of the text
    outline: [],       // and its macros
    lintCount: 0,
    completions: [],   // the completions shown, and the one chosen
    chosen: 0,
    factsTimer: 0,
    tipTimer: 0,
    aside: null,       // { source, codePage, strict, fileName } that a shared link replaced
};

// The text and its window: head and tail are the text before and after the text field's,
// each a whole number of lines; the counts are of their line feeds.
const doc = {
    head: "",
    tail: "",
    headLines: 0,
    tailLines: 0,
    windowText: "",       // the text field's value as last seen
    windowStarts: [0],    // where each line of the window starts in it
    allSelected: false,   // Ctrl+A in a windowed text: the whole text is meant
    lineHeight: 22,
    charWidth: 8,
    // The scroll area as last seen by its scroll and resize events, so that drawing after a
    // key press never waits for the browser to lay the text out again.
    viewTop: 0,
    viewHeight: 400,
    viewWidth: 600,
    padTop: 8,
    padLeft: 12,
};

function code_page()
{
    return ui.codePage.value === "" ? undefined : Number(ui.codePage.value);
}

// One byte per character, U+0000 to U+00FF; text that has none above is the caller's check.
function latin1_bytes(text)
{
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i)
        bytes[i] = text.charCodeAt(i);
    return bytes;
}

// Bytes of the programs (the text of a render, a title, a body) as the editor shows them.
function text_of_bytes(bytes)
{
    return code_page() ? UTF8_DECODER.decode(bytes) : latin1_text(bytes);
}

// The programs' printed text, one character per byte, as a person reads it: in UTF-8 with a
// code page, control characters as their pictures, no line end at the end.
function readable(printed)
{
    const text = code_page() ? UTF8_DECODER.decode(latin1_bytes(printed)) : printed;
    return text.replace(/\n$/, "").replace(/[\x00-\x09\x0B-\x1F]/g,
                                          (c) => String.fromCharCode(0x2400 + c.charCodeAt(0)));
}

function plural(count, one, many)
{
    return `${count.toLocaleString("en")} ${count === 1 ? one : many}`;
}

function say(text, problem = false)
{
    ui.status.textContent = text;
    ui.status.classList.toggle("problem", problem);
}

// A file name as the page shows it: without the controls that would reorder it.
function shown_name(name)
{
    return String(name).replace(BIDI_CONTROLS, "");
}

// The name a download is saved under: shown_name's, without characters that file systems
// refuse, and cut to NAME_LIMIT characters (and NAME_BYTE_LIMIT bytes) with its extension kept.
function file_name()
{
    const name = shown_name(ui.fileName.value).trim().replace(/[\\/:*?"<>|\x00-\x1F\x7F]/g, "_");
    if (name === "")
        return DEFAULT_FILE_NAME;
    const characters = Array.from(name);
    const dot = name.lastIndexOf(".");
    const extension = dot > 0 && name.length - dot <= 8 ? Array.from(name.slice(dot)) : [];
    const stem = characters.slice(0, characters.length - extension.length);
    const fits = (parts) => parts.length <= NAME_LIMIT &&
                            UTF8_ENCODER.encode(parts.join("")).length <= NAME_BYTE_LIMIT;
    while (!fits([...stem, ...extension]))
        stem.pop();
    return stem.join("") + extension.join("");
}

// The editor's text as a whole (the window and what lies around it).
function whole_text()
{
    return doc.head + ui.source.value + doc.tail;
}

function whole_length()
{
    return doc.head.length + ui.source.value.length + doc.tail.length;
}

function count_lines(text, from = 0, to = text.length)
{
    let count = 0;
    for (let i = text.indexOf("\n", from); i >= 0 && i < to; i = text.indexOf("\n", i + 1))
        ++count;
    return count;
}

function line_starts(text)
{
    const starts = [0];
    for (let i = text.indexOf("\n"); i >= 0; i = text.indexOf("\n", i + 1))
        starts.push(i + 1);
    return starts;
}

function line_of(starts, offset)
{
    let low = 0;
    let high = starts.length - 1;
    while (low < high) {
        const middle = (low + high + 1) >> 1;
        if (starts[middle] <= offset)
            low = middle;
        else
            high = middle - 1;
    }
    return low + 1;
}

// Columns a line takes in the editor's font: a tab to the next stop of eight, wide characters
// of East Asia two.
function columns_of(text, from, to)
{
    let columns = 0;
    for (let i = from; i < to; ++i) {
        const c = text.charCodeAt(i);
        if (c === 9)
            columns += 8 - (columns % 8);
        else if (c >= 0xDC00 && c < 0xE000)
            continue;
        else
            columns += c >= 0x1100 && (c < 0xFF61 || c > 0xFFDC) ? 2 : 1;
    }
    return columns;
}

function total_lines()
{
    return doc.headLines + doc.windowStarts.length + doc.tailLines;
}

function first_window_line()
{
    return doc.headLines + 1;
}

// The window's line starts, its size in the scroll area and the area's size.
function measure_window()
{
    const text = ui.source.value;
    doc.windowText = text;
    doc.windowStarts = line_starts(text);
    let widest = 0;
    for (let i = 0; i < doc.windowStarts.length; ++i) {
        const end = i + 1 < doc.windowStarts.length ? doc.windowStarts[i + 1] - 1 : text.length;
        widest = Math.max(widest, columns_of(text, doc.windowStarts[i], end));
    }
    const pad = 2 * doc.padTop;
    const width = Math.max(doc.viewWidth, (widest + 2) * doc.charWidth + 2 * doc.padLeft);
    ui.source.style.top = `${doc.headLines * doc.lineHeight}px`;
    ui.source.style.height = `${doc.windowStarts.length * doc.lineHeight + pad}px`;
    ui.source.style.width = `${width}px`;
    ui.sizer.style.height = `${total_lines() * doc.lineHeight + pad}px`;
    ui.sizer.style.width = `${width}px`;
    ui.gutter.style.setProperty("--digits", String(String(total_lines()).length));
}

// Puts the lines around line center (from 1) of text into the text field, the rest before
// and after it; the selection, given as offsets in text, is kept where it falls in the window.
function set_window(text, center, selectionStart, selectionEnd)
{
    const top = ui.scroller.scrollTop;
    const small = text.length <= WINDOW_CHARACTERS && count_lines(text) < WINDOW_LINES;
    let start = 0;
    let end = text.length;
    let startLine = 1;
    if (!small) {
        // The start of line center, then half a window back and a window on.
        let at = 0;
        let line = 1;
        while (line < center) {
            const next = text.indexOf("\n", at);
            if (next < 0)
                break;
            at = next + 1;
            ++line;
        }
        start = at;
        startLine = line;
        while (startLine > 1 && center - startLine < WINDOW_LINES / 2 &&
               at - start < WINDOW_CHARACTERS / 2) {
            start = start >= 2 ? text.lastIndexOf("\n", start - 2) + 1 : 0;
            --startLine;
        }
        end = start;
        let lines = 0;
        while (end < text.length && lines < WINDOW_LINES && end - start < WINDOW_CHARACTERS) {
            const next = text.indexOf("\n", end);
            end = next < 0 ? text.length : next + 1;
            ++lines;
        }
        // A line longer than the window comes whole.
        if (end === start)
            end = text.length;
    }
    doc.head = text.slice(0, start);
    doc.tail = text.slice(end);
    doc.headLines = startLine - 1;
    doc.tailLines = count_lines(doc.tail);
    doc.allSelected = false;
    ui.source.value = text.slice(start, end);
    const inside = (offset) => Math.min(Math.max(offset - start, 0), end - start);
    if (document.activeElement === ui.source || selectionStart !== undefined) {
        const from = inside(selectionStart ?? start);
        ui.source.setSelectionRange(from, Math.max(from, inside(selectionEnd ?? selectionStart ?? start)));
    }
    measure_window();
    ui.scroller.scrollTop = top;
    doc.viewTop = top;
}

// Replaces the whole text: the window goes to the line of caret (an offset in text).
function set_text(text, caret = 0)
{
    state.entries = [];
    const center = count_lines(text, 0, caret) + 1;
    set_window(text, center, caret, caret);
    text_changed(null);
}

// After a scroll: a window that no longer covers what is seen moves there.
function follow_view()
{
    const first = Math.floor(doc.viewTop / doc.lineHeight) + 1;
    const seen = Math.ceil(doc.viewHeight / doc.lineHeight) + 1;
    const windowFirst = first_window_line();
    const windowLast = windowFirst + doc.windowStarts.length - 1;
    const margin = DRAWN_MARGIN_LINES;
    if ((doc.head !== "" && first - margin < windowFirst) ||
        (doc.tail !== "" && first + seen + margin > windowLast)) {
        const offset = doc.head.length;
        set_window(whole_text(), first + (seen >> 1), offset + ui.source.selectionStart,
                   offset + ui.source.selectionEnd);
    }
    draw_view();
}

// The lines drawn: those in sight and a margin, within the window.
function drawn_lines()
{
    const first = Math.floor(doc.viewTop / doc.lineHeight) + 1;
    const seen = Math.ceil(doc.viewHeight / doc.lineHeight) + 1;
    const windowFirst = first_window_line();
    const windowLast = windowFirst + doc.windowStarts.length - 1;
    return {
        from: Math.max(windowFirst, first - DRAWN_MARGIN_LINES),
        to: Math.min(windowLast, first + seen + DRAWN_MARGIN_LINES),
    };
}

// Line numbers of the lines drawn, each line with a diagnostic marked.
function draw_gutter(from, to)
{
    const kinds = new Map();
    for (const entry of state.entries)
        if (entry.line >= from && entry.line <= to && kinds.get(entry.line) !== "error")
            kinds.set(entry.line, entry.kind);
    const spans = [];
    for (let line = from; line <= to; ++line) {
        const span = document.createElement("span");
        span.textContent = String(line);
        const kind = kinds.get(line);
        if (kind)
            span.className = kind;
        spans.push(span);
    }
    ui.gutterLines.replaceChildren(...spans);
    ui.gutterLines.style.top = `${doc.padTop + (from - 1) * doc.lineHeight - doc.viewTop}px`;
}

// The marks behind the lines drawn: the same characters as text nodes (so that every
// character, NUL included, takes its place), each diagnostic's characters in a mark.
function draw_backdrop(from, to)
{
    const text = ui.source.value;
    const starts = doc.windowStarts;
    const base = doc.head.length;
    const begin = starts[from - first_window_line()];
    const last = to - first_window_line();
    const end = last + 1 < starts.length ? starts[last + 1] : text.length;
    const marks = state.entries.filter((e) => e.end >= base + begin && e.start <= base + end)
                      .sort((a, b) => a.start - b.start);
    const nodes = [];
    let at = begin;
    for (const mark of marks) {
        const start = Math.max(mark.start - base, begin);
        if (start < at)
            continue;  // two diagnostics at one place share a mark
        const stop = Math.min(mark.end - base, end);
        nodes.push(document.createTextNode(text.slice(at, start)));
        const node = document.createElement("mark");
        node.className = mark.kind + (stop === start ? " empty" : "");
        node.textContent = text.slice(start, stop);
        nodes.push(node);
        at = stop;
    }
    nodes.push(document.createTextNode(text.slice(at, end) + " "));
    ui.backdrop.replaceChildren(...nodes);
    ui.backdrop.style.top = `${(from - 1) * doc.lineHeight}px`;
}

// The text of the lines drawn in the colours of its token classes, over the marks and under
// the text field, whose own text is then transparent.
function draw_highlight(from, to)
{
    const text = ui.source.value;
    const starts = doc.windowStarts;
    const base = doc.head.length;
    const begin = starts[from - first_window_line()];
    const last = to - first_window_line();
    const end = last + 1 < starts.length ? starts[last + 1] : text.length;
    const on = state.tokens.length > 0;
    ui.editor.classList.toggle("highlighted", on);
    if (!on) {
        ui.highlight.replaceChildren();
        return;
    }
    const nodes = [];
    let at = begin;
    for (const token of state.tokens) {
        if (token.end - base <= at || token.start - base >= end)
            continue;
        const start = Math.max(token.start - base, at);
        const stop = Math.min(token.end - base, end);
        if (start > at)
            nodes.push(document.createTextNode(text.slice(at, start)));
        const span = document.createElement("span");
        span.className = `token-${token.kind}`;
        span.textContent = text.slice(start, stop);
        nodes.push(span);
        at = stop;
    }
    nodes.push(document.createTextNode(text.slice(at, end) + " "));
    ui.highlight.replaceChildren(...nodes);
    ui.highlight.style.top = `${(from - 1) * doc.lineHeight}px`;
}

function draw_view()
{
    const { from, to } = drawn_lines();
    draw_gutter(from, to);
    draw_backdrop(from, to);
    draw_highlight(from, to);
    show_current_macro();
}

// What an edit of the window changed: the first offset and, before and after, the end.
function edit_of(before, after)
{
    const shorter = Math.min(before.length, after.length);
    let start = 0;
    while (start < shorter && before.charCodeAt(start) === after.charCodeAt(start))
        ++start;
    let tail = 0;
    while (tail < shorter - start &&
           before.charCodeAt(before.length - 1 - tail) === after.charCodeAt(after.length - 1 - tail))
        ++tail;
    return { start, oldEnd: before.length - tail, newEnd: after.length - tail };
}

// Marks after an edit move with their text; those inside it go.
function move_entries(edit, before, after)
{
    const base = doc.head.length;
    const start = base + edit.start;
    const oldEnd = base + edit.oldEnd;
    const shift = edit.newEnd - edit.oldEnd;
    const lines = count_lines(after, edit.start, edit.newEnd) -
                  count_lines(before, edit.start, edit.oldEnd);
    state.entries = state.entries.filter((e) => e.end <= start || e.start >= oldEnd).map((e) => {
        if (e.start < oldEnd)
            return e;
        return { ...e, start: e.start + shift, end: e.end + shift, line: e.line + lines };
    });
    state.tokens = state.tokens.filter((t) => t.end <= start || t.start >= oldEnd).map((t) => {
        if (t.start < oldEnd)
            return t;
        return { ...t, start: t.start + shift, end: t.end + shift };
    });
}

// After any change of the text: the window measured again, the view drawn, and the compile,
// the autosave and the state of the buttons brought along.
function text_changed(edit)
{
    if (edit !== null) {
        move_entries(edit, doc.windowText, ui.source.value);
        measure_window();
    }
    // A window that grew past twice its size is made again around the caret.
    if (ui.source.value.length > 2 * WINDOW_CHARACTERS) {
        const offset = doc.head.length;
        const caret = offset + ui.source.selectionStart;
        const text = whole_text();
        set_window(text, count_lines(text, 0, caret) + 1, caret, offset + ui.source.selectionEnd);
    }
    ++state.version;
    draw_view();
    schedule_save();
    clearTimeout(state.compileTimer);
    if (whole_length() <= LIVE_COMPILE_LIMIT)
        state.compileTimer = setTimeout(compile_now, COMPILE_DELAY_MS);
    show_compile_state();
}

function on_input()
{
    const before = doc.windowText;
    const after = ui.source.value;
    text_changed(edit_of(before, after));
}

// The editor's text as source bytes; without a code page, the first character that is not
// one byte is reported in its place instead.
function source_bytes(text)
{
    if (code_page())
        return { bytes: UTF8_ENCODER.encode(text) };
    const bad = text.search(/[^\u0000-\u00FF]/u);
    if (bad >= 0) {
        const character = String.fromCodePoint(text.codePointAt(bad));
        return { badAt: bad, badLength: character.length, character };
    }
    return { bytes: latin1_bytes(text) };
}

// The offset in the editor's text of a line and a column as kastrel counts them: columns are
// bytes from 1, which with a code page are bytes of UTF-8.
function offset_of(text, starts, line, column)
{
    const start = starts[Math.min(line, starts.length) - 1] ?? 0;
    const end = line < starts.length ? starts[line] - 1 : text.length;
    if (!code_page())
        return Math.min(start + column - 1, end);
    let bytes = 0;
    let at = start;
    while (at < end && bytes < column - 1) {
        const point = text.codePointAt(at);
        bytes += point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
        at += point >= 0x10000 ? 2 : 1;
    }
    return at;
}

// How far a mark reaches from its first character: a key name to its closing brace, anything
// else one character.
function mark_end(text, start)
{
    if (start >= text.length || text[start] === "\n")
        return start;
    if (text[start] === "{") {
        const close = text.indexOf("}", start);
        const lineEnd = text.indexOf("\n", start);
        if (close >= 0 && (lineEnd < 0 || close < lineEnd))
            return close + 1;
    }
    return start + String.fromCodePoint(text.codePointAt(start)).length;
}

function place_of(entry)
{
    return `Line ${entry.line}, col ${entry.column}`;
}

// The list of diagnostics, each a button that selects its place in the editor.
function show_diagnostics(ok, more)
{
    ui.diagnostics.replaceChildren(...state.entries.map((entry, index) => {
        const item = document.createElement("li");
        const button = document.createElement("button");
        button.type = "button";
        button.className = entry.kind + (entry.lint ? " lint" : "");
        button.dataset.index = String(index);
        const place = document.createElement("span");
        place.className = "place";
        place.textContent = place_of(entry);
        const message = document.createElement("span");
        message.className = "message";
        message.textContent = entry.message;
        button.append(place, " ", message);
        item.append(button);
        return item;
    }));
    const reported = state.entries.length - state.lintCount;
    const count = reported + more;
    const moreText = (more > 0 ? ` (the first ${plural(reported, "is", "are")} listed)` : "") +
                     (state.lintCount > 0 ? ` and ${plural(state.lintCount, "lint", "lints")}` : "");
    if (!ok)
        ui.diagnosticCount.textContent = count === 0
            ? "The source cannot be compiled."
            : `${plural(count, "diagnostic", "diagnostics")}${moreText}; the run ends with ` +
              "an error: no file.";
    else if (count === 0)
        ui.diagnosticCount.textContent = "No diagnostics.";
    else
        ui.diagnosticCount.textContent = `${plural(count, "diagnostic", "diagnostics")}${moreText}; ` +
                                         "the run goes on and the file is made.";
    const first = state.entries.find((e) => !e.lint);
    ui.firstDiagnostic.hidden = first === undefined;
    if (first !== undefined) {
        const button = document.createElement("button");
        button.type = "button";
        button.className = first.kind;
        button.dataset.index = String(state.entries.indexOf(first));
        button.textContent = `${place_of(first)}: ${first.message}`;
        ui.firstDiagnostic.replaceChildren(button);
    }
}

// Selects an entry's characters, bringing its line into the window and into sight.
function go_to_entry(entry)
{
    if (entry.start < doc.head.length || entry.end > doc.head.length + ui.source.value.length)
        set_window(whole_text(), entry.line, entry.start, entry.end);
    ui.source.focus({ preventScroll: true });
    const base = doc.head.length;
    ui.source.setSelectionRange(entry.start - base, Math.max(entry.end, entry.start) - base);
    const top = (entry.line - 1) * doc.lineHeight;
    if (top < ui.scroller.scrollTop ||
        top > ui.scroller.scrollTop + ui.scroller.clientHeight - 2 * doc.lineHeight)
        scroll_to(Math.max(0, top - ui.scroller.clientHeight / 3));
    follow_view();
}

// The ten macros of the last file compiled, each as the renderer writes it; after a failed
// compile the last good file's, marked out of date.
function show_macros()
{
    const result = state.good;
    ui.macros.replaceChildren();
    let slots = [];
    const stale = state.compiled === null || !state.compiled.ok;
    if (result) {
        const view = state.macros.slots(result.file, file_name(), { codePage: code_page() });
        slots = view.slots;
        ui.macrosNote.textContent = !view.ok ? readable(view.printed)
                                  : stale ? "Out of date: these are the macros of the last file " +
                                            "compiled; the source has changed or has an error."
                                          : "";
    } else {
        ui.macrosNote.textContent = "No file yet: see the diagnostics.";
    }
    ui.macrosTable.classList.toggle("stale", stale && result !== null);
    const byKey = new Map(slots.map((slot) => [slot.key, slot]));
    for (let key = 1; key <= SLOT_COUNT; ++key) {
        const slot = byKey.get(key);
        const row = ui.macros.insertRow();
        const head = document.createElement("th");
        head.scope = "row";
        head.textContent = `Fn+F${key}`;
        row.append(head);
        const title = row.insertCell();
        const length = row.insertCell();
        length.className = "number";
        const body = row.insertCell();
        body.className = "body";
        if (!slot) {
            row.className = "empty";
            title.textContent = "(empty)";
            length.textContent = "0";
            continue;
        }
        title.textContent = text_of_bytes(slot.title);
        length.textContent = String(slot.bodyLength);
        const code = document.createElement("code");
        code.textContent = text_of_bytes(slot.body);
        body.append(code);
    }
}

function show_dump()
{
    const options = { codePage: code_page() };
    let result;
    if (ui.dumpOpened.checked && state.opened && state.opened.kind === "file") {
        result = state.macros.dump(state.opened.bytes, state.opened.name, options);
    } else if (state.compiled && state.compiled.ok) {
        result = state.macros.dump(state.compiled.file, file_name(), options);
    } else {
        ui.dump.textContent = "No compiled file to list.";
        return;
    }
    if (!result.ok) {
        ui.dump.textContent = readable(result.printed);
        return;
    }
    show_dump_text(text_of_bytes(result.text), !ui.dumpOpened.checked || !state.opened);
}

// The dump's lines, each macro's (from its title to the next) in a group of its own; in the
// compiled file's dump the title line is a button to the macro's header in the source.
function show_dump_text(text, linked)
{
    const nodes = [];
    let group = null;
    for (const line of text.split(/(?<=\n)/)) {
        const title = / (Fn\+F(\d+)) title "/.exec(line);
        if (title) {
            group = document.createElement("span");
            group.className = "dump-macro";
            group.dataset.slot = String(Number(title[2]) - 1);
            if (linked) {
                const button = document.createElement("button");
                button.type = "button";
                button.className = "dump-link";
                button.textContent = line.replace(/\n$/, "");
                group.append(button, line.endsWith("\n") ? "\n" : "");
            } else {
                group.append(line);
            }
            nodes.push(group);
        } else if (group !== null && !/^[0-9A-F]{6}  .* (Fn\+F\d+: |signature)/.test(line)) {
            group.append(line);
        } else {
            group = null;
            nodes.push(document.createTextNode(line));
        }
    }
    ui.dump.replaceChildren(...nodes);
    show_current_macro();
}

// The macro that holds the caret: highlighted in the outline and in the dump.
function show_current_macro()
{
    const caret = doc.head.length + ui.source.selectionStart;
    let current = null;
    for (const macro of state.outline)
        if (macro.header.start <= caret && (current === null || macro.header.start > current.header.start))
            current = macro;
    const slot = current === null ? "" : String(current.slot);
    for (const node of ui.dump.querySelectorAll(".dump-macro"))
        node.classList.toggle("current", node.dataset.slot === slot);
    for (const node of ui.outline.querySelectorAll("button"))
        node.classList.toggle("current", node.dataset.slot === slot);
}

// The outline: each macro with its title and its budgets, a button to its header.
function show_outline()
{
    element("outline-note").textContent =
        whole_length() > LIVE_COMPILE_LIMIT
            ? `The outline, the colours, the lints and the completions come with sources of up ` +
              `to ${LIVE_COMPILE_LIMIT / 1024} KiB.`
            : state.outline.length === 0 ? "No macro yet." : "";
    ui.outline.replaceChildren(...state.outline.map((macro) => {
        const item = document.createElement("li");
        const button = document.createElement("button");
        button.type = "button";
        button.dataset.slot = String(macro.slot);
        const name = document.createElement("span");
        name.className = "outline-name";
        name.textContent = macro.name;
        const title = document.createElement("span");
        title.className = "outline-title";
        title.textContent = macro.title;
        const budget = document.createElement("span");
        budget.className = "outline-budget";
        budget.textContent = `title ${macro.titleBytes}/55, keystrokes ` +
                             `${macro.bodyKnown ? macro.keystrokes : "?"}/255`;
        button.append(name, " ", title, " ", budget);
        item.append(button);
        return item;
    }));
}

// Selects the header of the macro in a slot.
function go_to_macro(slot)
{
    const macro = state.outline.find((m) => m.slot === slot);
    if (!macro)
        return;
    const text = whole_text();
    go_to_entry({ start: macro.header.start, end: macro.header.end,
                  line: count_lines(text, 0, macro.header.start) + 1 });
}

// What the service says of the element at the caret, a moment after the caret stops.
function show_caret_facts()
{
    clearTimeout(state.factsTimer);
    state.factsTimer = setTimeout(() => {
        const caret = doc.head.length + ui.source.selectionStart;
        const facts = whole_length() <= LIVE_COMPILE_LIMIT
            ? state.macros.hover(whole_text(), caret, { codePage: code_page(),
                                                         strict: ui.strict.checked })
            : null;
        ui.facts.textContent = facts && facts.text !== "" ? facts.text : "";
    }, 120);
    show_current_macro();
}

// The offset in the whole text under a point of the scroll area, or -1 past the text.
function offset_at_point(x, y)
{
    const line = Math.floor((y - doc.padTop) / doc.lineHeight) + 1;
    const index = line - first_window_line();
    if (index < 0 || index >= doc.windowStarts.length)
        return -1;
    const text = ui.source.value;
    const start = doc.windowStarts[index];
    const end = index + 1 < doc.windowStarts.length ? doc.windowStarts[index + 1] - 1 : text.length;
    const wanted = (x - doc.padLeft) / doc.charWidth;
    let columns = 0;
    for (let at = start; at < end; ++at) {
        const width = text.charCodeAt(at) === 9 ? 8 - (columns % 8) : columns_of(text, at, at + 1);
        const next = columns + width;
        if (wanted < next)
            return doc.head.length + at;
        columns = next;
    }
    return -1;
}

// What the service says of the element under the mouse, in a tip beside it.
function show_hover_tip(event)
{
    clearTimeout(state.tipTimer);
    const area = ui.sizer.getBoundingClientRect();
    const x = event.clientX - area.left;
    const y = event.clientY - area.top;
    state.tipTimer = setTimeout(() => {
        const offset = whole_length() <= LIVE_COMPILE_LIMIT ? offset_at_point(x, y) : -1;
        const facts = offset < 0 ? null
            : state.macros.hover(whole_text(), offset, { codePage: code_page(),
                                                          strict: ui.strict.checked });
        if (!facts || facts.text === "") {
            ui.hoverTip.hidden = true;
            return;
        }
        ui.hoverTip.textContent = facts.text;
        ui.hoverTip.style.left = `${x}px`;
        ui.hoverTip.style.top = `${y + doc.lineHeight}px`;
        ui.hoverTip.hidden = false;
    }, 150);
}

// Completions after a '{' or at the start of a line, from the service, narrowed to what is
// typed; shown under the caret.
function show_completions()
{
    if (whole_length() > LIVE_COMPILE_LIMIT) {
        close_completions();
        return;
    }
    const text = whole_text();
    const caret = doc.head.length + ui.source.selectionStart;
    const lineStart = text.lastIndexOf("\n", caret - 1) + 1;
    const before = text.slice(lineStart, caret);
    const brace = before.lastIndexOf("{");
    if (text.length > LIVE_COMPILE_LIMIT || ui.source.selectionStart !== ui.source.selectionEnd ||
        brace < 0 || before.indexOf("}", brace) >= 0) {
        close_completions();
        return;
    }
    const all = state.macros.complete(text, caret, { codePage: code_page(),
                                                     strict: ui.strict.checked }) ?? [];
    const typed = before.slice(brace).toLowerCase().replace(/\s+/g, "");
    const shown = all.filter((c) => c.label.toLowerCase().replace(/\s+/g, "").startsWith(typed))
                     .slice(0, COMPLETIONS_SHOWN);
    if (shown.length === 0) {
        close_completions();
        return;
    }
    state.completions = shown;
    state.chosen = 0;
    ui.completions.replaceChildren(...shown.map((completion, index) => {
        const item = document.createElement("li");
        item.id = `completion-${index}`;
        item.setAttribute("role", "option");
        item.dataset.index = String(index);
        const label = document.createElement("span");
        label.textContent = completion.label;
        const detail = document.createElement("span");
        detail.className = "pair";
        detail.textContent = completion.detail;
        item.append(label, " ", detail);
        return item;
    }));
    const line = count_lines(ui.source.value, 0, ui.source.selectionStart) + doc.headLines;
    const column = columns_of(text, lineStart, lineStart + brace);
    ui.completions.style.left = `${doc.padLeft + column * doc.charWidth}px`;
    ui.completions.hidden = false;
    // Under the caret's line, or over it when the list would pass the bottom of what is seen.
    const height = ui.completions.offsetHeight;
    const below = doc.padTop + (line + 1) * doc.lineHeight;
    const above = doc.padTop + line * doc.lineHeight - height;
    const fits = below + height <= doc.viewTop + doc.viewHeight || above < doc.viewTop;
    ui.completions.style.top = `${fits ? below : above}px`;
    choose_completion(0);
}

function choose_completion(index)
{
    state.chosen = (index + state.completions.length) % state.completions.length;
    for (const item of ui.completions.children)
        item.setAttribute("aria-selected", String(Number(item.dataset.index) === state.chosen));
    ui.source.setAttribute("aria-activedescendant", `completion-${state.chosen}`);
}

function close_completions()
{
    state.completions = [];
    ui.completions.hidden = true;
    ui.completions.replaceChildren();
    ui.source.removeAttribute("aria-activedescendant");
}

function accept_completion(index)
{
    const completion = state.completions[index];
    close_completions();
    if (!completion)
        return;
    const base = doc.head.length;
    const caret = ui.source.selectionStart;
    replace_text(completion.newText, completion.start - base, Math.max(completion.end - base, caret));
}

// The Compile and Download buttons and the status line, as the text and the last compile are.
function show_compile_state()
{
    const result = state.compiled;
    const current = state.compiledVersion === state.version;
    const ready = result !== null && result.ok && current;
    const live = whole_length() <= LIVE_COMPILE_LIMIT;
    ui.download.disabled = !ready;
    if (ready) {
        ui.download.textContent = `Download .MAC (${plural(result.file.length, "byte", "bytes")})`;
        ui.download.title = `Saves ${file_name()}`;
    } else if (!current) {
        ui.download.textContent = "Download .MAC (off: compile first)";
        ui.download.title = "The source has changed since the last compile";
    } else {
        const first = state.entries.find((e) => e.kind === "error") ?? state.entries[0];
        ui.download.textContent = first ? `Download .MAC (off: error on line ${first.line})`
                                        : "Download .MAC (off: no file)";
        ui.download.title = "The last compile ended with an error and made no file";
    }
    ui.compile.classList.toggle("primary", !current && !live);
    if (!state.macros)
        return;
    if (!current) {
        if (!live)
            say(`The source has changed: it is over ${plural(LIVE_COMPILE_LIMIT / 1024, "KiB", "KiB")}, ` +
                "so it is compiled when you press Compile (Ctrl+Enter).");
        return;
    }
    const reports = state.entries.filter((e) => !e.lint);
    if (result === null || !result.ok) {
        const first = reports[0];
        say(first ? `Not compiled: ${place_of(first)}: ${first.message}`
                  : "Not compiled: the source cannot be compiled.", true);
    } else if (reports.length > 0) {
        say(`Compiled with ${plural(report_count(result), "report", "reports")}: ` +
            `${place_of(reports[0])}: ${reports[0].message}`);
    } else {
        say(live ? "Ready: the source is compiled as you type."
                 : "Compiled. Above this size the source is compiled when you press Compile.");
    }
}

// The reports of a compile: those in printed, a line each (when some were left out of it, its
// last line counts them), and moreReports, those left out. Its diagnostics are the first of them.
function report_count(result)
{
    let lines = 0;
    for (let at = result.printed.indexOf("\n"); at !== -1; at = result.printed.indexOf("\n", at + 1))
        ++lines;
    return lines - (result.moreReports > 0 ? 1 : 0) + result.moreReports;
}

// Compiles the editor's text and shows all that follows from it.
function compile_now()
{
    clearTimeout(state.compileTimer);
    state.compileTimer = 0;
    if (!state.macros)
        return;
    const text = whole_text();
    const encoded = source_bytes(text);
    let more = 0;
    if (!encoded.bytes) {
        const starts = line_starts(text.slice(0, encoded.badAt));
        const line = starts.length;
        const column = encoded.badAt - starts[line - 1] + 1;
        const point = encoded.character.codePointAt(0).toString(16).toUpperCase().padStart(4, "0");
        state.compiled = null;
        state.entries = [{
            line, column, kind: "error", start: encoded.badAt,
            end: encoded.badAt + encoded.badLength,
            message: `"${encoded.character}" (U+${point}) is not one byte: choose a code page ` +
                     "to type it",
        }];
    } else {
        const result = state.macros.compile(encoded.bytes, { codePage: code_page(),
                                                             strict: ui.strict.checked });
        state.compiled = result;
        more = report_count(result) - result.diagnostics.length;
        if (result.ok)
            state.good = result;
        const starts = result.diagnostics.length > 0 ? line_starts(text) : [0];
        state.entries = result.diagnostics.map((diagnostic) => {
            const start = offset_of(text, starts, diagnostic.line, diagnostic.column);
            return {
                line: diagnostic.line,
                column: diagnostic.column,
                kind: diagnostic.warning ? "warn" : "error",
                start,
                end: mark_end(text, start),
                message: readable(diagnostic.text),
            };
        });
    }
    state.compiledVersion = state.version;
    analyze(text);
    show_diagnostics(state.compiled !== null && state.compiled.ok, more);
    draw_view();
    show_macros();
    show_dump();
    show_outline();
    show_compile_state();
    show_caret_facts();
}

// The language service on a text of live size: its lints join the diagnostics, its tokens
// colour the text, its outline lists the macros. Larger texts get none of it.
function analyze(text)
{
    state.tokens = [];
    state.outline = [];
    state.lintCount = 0;
    if (text.length > LIVE_COMPILE_LIMIT)
        return;
    const analysis = state.macros.analyze(text, { codePage: code_page(), strict: ui.strict.checked });
    if (analysis === null)
        return;
    state.tokens = analysis.tokens;
    state.outline = analysis.outline;
    const starts = line_starts(text);
    const lints = analysis.diagnostics.filter((d) => d.lint).map((d) => {
        const line = line_of(starts, d.start);
        const from = starts[line - 1];
        const column = (code_page() ? UTF8_ENCODER.encode(text.slice(from, d.start)).length
                                    : d.start - from) + 1;
        return { line, column, kind: "info", lint: true, start: d.start,
                 end: Math.max(d.end, d.start), message: `${d.message} [${d.code}]`,
                 fixes: d.fixes };
    });
    state.lintCount = lints.length;
    state.entries = [...state.entries, ...lints].sort((a, b) => a.start - b.start ||
                                                              (a.lint === true) - (b.lint === true));
}

// Puts text into the editor as one edit, so that the browser's undo takes it back; a text
// too large for the text field goes around it.
function replace_text(text, from = 0, to = ui.source.value.length)
{
    if (text.length > DIRECT_INSERT_LIMIT) {
        insert_around(text, from, to);
        return;
    }
    ui.source.focus({ preventScroll: true });
    ui.source.setSelectionRange(from, to);
    if (!document.execCommand || !document.execCommand("insertText", false, text))
        ui.source.setRangeText(text, from, to, "end");
}

// Puts text in place of the whole text, as one edit of the text field where it can be.
function replace_all(text)
{
    if (doc.head !== "" || doc.tail !== "")
        set_text(text, 0);
    else
        replace_text(text);
}

// Puts text in place of from..to of the window (or of everything when all is selected)
// without the text field's own editing, which is slow for large texts.
function insert_around(text, from, to)
{
    if (doc.allSelected) {
        set_text(text, text.length);
        return;
    }
    const value = ui.source.value;
    const whole = doc.head + value.slice(0, from) + text + value.slice(to) + doc.tail;
    state.entries = [];
    set_text(whole, doc.head.length + from + text.length);
}

function download()
{
    if (state.compileTimer)
        compile_now();
    const result = state.compiled;
    if (!result || !result.ok || state.compiledVersion !== state.version)
        return;
    const name = file_name();
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([result.file], { type: "application/octet-stream" }));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    state.keptVersion = state.version;
    say(`Downloaded ${name}, ${plural(result.file.length, "byte", "bytes")}.`);
}

// Whether bytes that are not UTF-8 read as Japanese text in Shift JIS (code page 932).
function reads_as_japanese(bytes)
{
    let text;
    try {
        text = new TextDecoder("shift_jis", { fatal: true }).decode(bytes);
    } catch {
        return false;
    }
    return /[\u3040-\u30FF\u4E00-\u9FFF\uFF66-\uFF9F]/.test(text);
}

// A source file's bytes as the editor's text in the code page chosen, and a hint when
// another choice would read them better.
function source_text_of(bytes)
{
    const ascii = bytes.every((b) => b < 0x80);
    let utf8 = null;
    if (!ascii) {
        try {
            utf8 = UTF8_STRICT.decode(bytes);
        } catch {
            utf8 = null;
        }
    }
    const japanese = !ascii && utf8 === null && reads_as_japanese(bytes);
    const codePage = code_page();
    if (!codePage) {
        const hint = utf8 !== null ? "Its bytes read as UTF-8 text: choose a code page (437, 850 " +
                                     "or 932) to see and type its characters."
                   : japanese ? "Its bytes read as Japanese text: choose code page 932 to see " +
                                "them as such."
                              : "";
        return { text: latin1_text(bytes), hint };
    }
    if (utf8 !== null || ascii)
        return { text: utf8 ?? latin1_text(bytes), hint: "" };
    if (japanese && codePage === 932)
        return { text: new TextDecoder("shift_jis").decode(bytes), hint: "" };
    return { text: latin1_text(bytes), hint: "Its bytes are not UTF-8: choose None to keep " +
                                               "each byte as it is." };
}

// Shows an opened source in the editor, in the code page chosen.
function show_opened_source()
{
    const opened = state.opened;
    const { text, hint } = source_text_of(opened.bytes);
    state.entries = [];
    replace_all(text);
    opened.text = whole_text();
    ui.source.setSelectionRange(0, 0);
    scroll_to(0);
    follow_view();
    compile_now();
    state.hint = hint;
    show_notice();
    say(`Opened ${opened.name} (${plural(opened.bytes.length, "byte", "bytes")}) as a source.` +
        (hint ? ` ${hint}` : ""));
}

// Renders an opened .MAC file into the editor; shows its dump whatever the render says.
function show_opened_file()
{
    const opened = state.opened;
    const result = state.macros.render(opened.bytes, opened.name, { codePage: code_page() });
    ui.dumpOpened.disabled = false;
    ui.dumpOpenedLabel.textContent = `Opened file (${opened.name})`;
    ui.dumpOpened.checked = true;
    if (!result.ok) {
        opened.text = null;
        say(`${opened.name} was not opened: ${readable(result.printed)}`, true);
        show_dump();
        return;
    }
    state.entries = [];
    replace_all(text_of_bytes(result.text));
    opened.text = whole_text();  // as the text field keeps it: its line ends are line feeds
    ui.source.setSelectionRange(0, 0);
    scroll_to(0);
    ui.fileName.value = opened.name;
    state.hint = "";
    show_notice();
    compile_now();
    say(`Opened ${opened.name} (${plural(opened.bytes.length, "byte", "bytes")}) and rendered it ` +
        "into the editor; the browser's undo brings the former text back.");
}

function show_opened()
{
    if (state.opened.kind === "file")
        show_opened_file();
    else
        show_opened_source();
}

// A system macro file begins with its signature and holds at least its directory.
function is_macro_file(bytes)
{
    return bytes.length >= 34 && bytes[0] === 0x53 && bytes[1] === 0x4D;
}

// Opens bytes as what they are: a system macro file by its signature, else a source.
function open_bytes(name, bytes)
{
    state.opened = { kind: is_macro_file(bytes) ? "file" : "source", name: shown_name(name),
                     bytes, text: null };
    show_opened();
}

async function open_file(file)
{
    if (!file || !state.macros)
        return;
    open_bytes(file.name, new Uint8Array(await file.arrayBuffer()));
}

function base64_bytes(text)
{
    const binary = atob(text);
    return latin1_bytes(binary);
}

function open_example()
{
    const name = ui.example.value;
    const example = examples.find((e) => e.name === name);
    ui.example.value = "";
    if (example)
        open_bytes(example.name, base64_bytes(example.bytes));
}

// Autosave: the text, the code page and the options in the browser's storage, a moment after
// the last change; above AUTOSAVE_LIMIT nothing is saved and the page says so.
function schedule_save()
{
    clearTimeout(state.saveTimer);
    state.saveTimer = setTimeout(save_now, SAVE_DELAY_MS);
}

function save_now()
{
    clearTimeout(state.saveTimer);
    state.saveTimer = 0;
    const length = whole_length();
    let saved = false;
    if (length <= AUTOSAVE_LIMIT) {
        try {
            localStorage.setItem(STORAGE_KEY, JSON.stringify({
                source: whole_text(), codePage: ui.codePage.value, strict: ui.strict.checked,
                fileName: ui.fileName.value,
            }));
            saved = true;
        } catch {
            saved = false;
        }
    }
    state.saveTimer = 0;
    if (saved)
        state.keptVersion = state.version;
    state.saveNote = saved ? ""
                   : length > AUTOSAVE_LIMIT
                   ? "This source is over 4 MB, so it is not kept in the browser: download or " +
                     "share it to keep it."
                   : "The browser refused to keep this source: download or share it to keep it.";
    show_notice();
}

// The notice under the status line: why the source is not kept, and a hint about the code page.
function show_notice()
{
    ui.notice.textContent = [state.saveNote, state.hint].filter((t) => t !== "").join(" ");
}

function restore_saved()
{
    let saved = null;
    try {
        saved = JSON.parse(localStorage.getItem(STORAGE_KEY) ?? "null");
    } catch {
        saved = null;
    }
    if (saved === null || typeof saved.source !== "string")
        return false;
    if (["", "437", "850", "932"].includes(saved.codePage))
        ui.codePage.value = saved.codePage;
    ui.strict.checked = saved.strict === true;
    if (typeof saved.fileName === "string")
        ui.fileName.value = saved.fileName;
    set_text(saved.source, 0);
    return true;
}

function base64url(bytes)
{
    return btoa(latin1_text(bytes)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function base64url_bytes(text)
{
    const plain = text.replace(/-/g, "+").replace(/_/g, "/");
    return base64_bytes(plain + "=".repeat((4 - (plain.length % 4)) % 4));
}

async function through(stream, bytes)
{
    const response = new Response(new Blob([bytes]).stream().pipeThrough(stream));
    return new Uint8Array(await response.arrayBuffer());
}

// Share: the source and the code page, deflated and in base64url, as the address's fragment,
// which the browser never sends to a server.
async function share()
{
    if (state.compileTimer)
        compile_now();
    const text = whole_text();
    const payload = UTF8_ENCODER.encode(JSON.stringify({ codePage: ui.codePage.value, source: text }));
    const fragment = FRAGMENT_PREFIX + base64url(await through(new CompressionStream("deflate-raw"),
                                                               payload));
    if (fragment.length > SHARE_LIMIT) {
        say(`The source is too large to share (${plural(fragment.length, "character", "characters")} ` +
            "of address, 65,536 at most): download it instead.", true);
        return;
    }
    history.replaceState(null, "", fragment);
    state.keptVersion = state.version;
    let copied = false;
    try {
        await navigator.clipboard.writeText(location.href);
        copied = true;
    } catch {
        copied = false;
    }
    say(`The address now holds the source and its code page (${plural(fragment.length, "character",
        "characters")} after #)${copied ? " and is copied" : ""}: it is never sent to a server.`);
}

// The work a shared link replaces: the editor's text once the page runs, else the source kept
// from the last visit. Put aside (in memory, and in the storage when it fits) with a button
// that brings it back, unless it is the shared source itself or nothing.
function put_aside(shared)
{
    let previous = null;
    if (document.body.dataset.ready === "true") {
        previous = { source: whole_text(), codePage: ui.codePage.value, strict: ui.strict.checked,
                     fileName: ui.fileName.value };
    } else {
        try {
            previous = JSON.parse(localStorage.getItem(STORAGE_KEY) ?? "null");
        } catch {
            previous = null;
        }
    }
    if (previous === null || typeof previous.source !== "string" || previous.source === "" ||
        previous.source === shared)
        return;
    state.aside = previous;
    try {
        localStorage.setItem(ASIDE_KEY, JSON.stringify(previous));
    } catch {
        // kept in memory only
    }
    show_aside();
}

function show_aside()
{
    const aside = element("aside");
    aside.hidden = state.aside === null;
    if (state.aside === null)
        return;
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = "Bring back the source you had";
    button.addEventListener("click", bring_back);
    aside.replaceChildren(`The shared source took the place of yours (${plural(state.aside.source.length,
        "character", "characters")}), which is put aside. `, button);
}

function bring_back()
{
    const previous = state.aside;
    state.aside = null;
    try {
        localStorage.removeItem(ASIDE_KEY);
    } catch {
        // nothing was kept there
    }
    show_aside();
    if (previous === null)
        return;
    if (["", "437", "850", "932"].includes(previous.codePage))
        ui.codePage.value = previous.codePage;
    ui.strict.checked = previous.strict === true;
    if (typeof previous.fileName === "string")
        ui.fileName.value = previous.fileName;
    set_text(previous.source, 0);
    compile_now();
    say("The source you had is back in the editor.");
}

// Opens the source that the address's fragment holds: true when it did, false when the
// fragment could not be read (and the status says so), null when there is none.
async function open_fragment()
{
    const hash = location.hash;
    if (!hash.startsWith(FRAGMENT_PREFIX))
        return null;
    try {
        const bytes = await through(new DecompressionStream("deflate-raw"),
                                    base64url_bytes(hash.slice(FRAGMENT_PREFIX.length)));
        const text = UTF8_STRICT.decode(bytes);
        let shared;
        try {
            shared = JSON.parse(text);
        } catch {
            shared = { codePage: "", source: text };
        }
        if (typeof shared.source !== "string")
            throw new Error("no source");
        put_aside(shared.source);
        ui.codePage.value = ["437", "850", "932"].includes(String(shared.codePage))
            ? String(shared.codePage) : "";
        set_text(shared.source, 0);
        state.keptVersion = state.version;
        if (state.macros)
            compile_now();
        say("Opened the source that the address holds.");
        return true;
    } catch {
        say("The address holds a shared source that cannot be read.", true);
        return false;
    }
}

function show_keys()
{
    const wanted = ui.keySearch.value.toLowerCase().replace(/\s+/g, "");
    const all = state.macros.keys();
    const shown = all.filter((key) => wanted === "" ||
                                      key.name.toLowerCase().includes(wanted) ||
                                      key.pair.toLowerCase().replace(/\s+/g, "").includes(wanted));
    ui.keys.replaceChildren(...shown.map((key) => {
        const item = document.createElement("li");
        const button = document.createElement("button");
        button.type = "button";
        button.dataset.name = key.name;
        button.title = `Puts ${key.name} into the source`;
        const name = document.createElement("span");
        name.textContent = key.name;
        const pair = document.createElement("span");
        pair.className = "pair";
        pair.textContent = key.pair;
        button.append(name, " ", pair);
        item.append(button);
        return item;
    }));
    ui.keyCount.textContent = wanted === "" ? `${all.length} key names.`
                                            : `${shown.length} of ${all.length} key names match.`;
}

// Large insertions and Ctrl+A of a windowed text, which the text field cannot do itself.
function connect_editing()
{
    ui.source.addEventListener("paste", (event) => {
        const text = event.clipboardData ? event.clipboardData.getData("text/plain") : "";
        if (text.length > DIRECT_INSERT_LIMIT || doc.allSelected) {
            event.preventDefault();
            insert_around(text, ui.source.selectionStart, ui.source.selectionEnd);
        }
    });
    ui.source.addEventListener("beforeinput", (event) => {
        const data = typeof event.data === "string" ? event.data : null;
        if (doc.allSelected && (event.inputType.startsWith("delete") || data !== null)) {
            event.preventDefault();
            insert_around(data ?? "", 0, ui.source.value.length);
        } else if (data !== null && data.length > DIRECT_INSERT_LIMIT) {
            event.preventDefault();
            insert_around(data, ui.source.selectionStart, ui.source.selectionEnd);
        }
    });
    ui.source.addEventListener("keydown", (event) => {
        if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "a" &&
            (doc.head !== "" || doc.tail !== "")) {
            event.preventDefault();
            ui.source.setSelectionRange(0, ui.source.value.length);
            doc.allSelected = true;
        } else if (!event.ctrlKey && !event.metaKey) {
            doc.allSelected = doc.allSelected && !event.key.startsWith("Arrow") &&
                              !["Home", "End", "PageUp", "PageDown"].includes(event.key);
        }
    });
    ui.source.addEventListener("mousedown", () => { doc.allSelected = false; });
    // Keys that move the caret past the window's first or last line move the window first.
    ui.source.addEventListener("keydown", (event) => {
        if ((doc.head === "" && doc.tail === "") || state.completions.length > 0)
            return;
        const control = event.ctrlKey || event.metaKey;
        const value = ui.source.value;
        const caret = ui.source.selectionStart;
        const line = count_lines(value, 0, caret);
        const last = doc.windowStarts.length - 1;
        const text = () => whole_text();
        if (control && (event.key === "Home" || event.key === "End")) {
            event.preventDefault();
            const whole = text();
            const at = event.key === "Home" ? 0 : whole.length;
            set_window(whole, event.key === "Home" ? 1 : total_lines(), at, at);
            scroll_to(event.key === "Home" ? 0 : ui.scroller.scrollHeight);
            follow_view();
        } else if (!control && (((event.key === "ArrowUp" || event.key === "PageUp") && line <= 1 &&
                                 doc.head !== "") ||
                                ((event.key === "ArrowDown" || event.key === "PageDown") &&
                                 line >= last - 1 && doc.tail !== ""))) {
            const offset = doc.head.length;
            set_window(text(), first_window_line() + line, offset + caret, offset + caret);
        }
    });
    for (const type of ["copy", "cut"])
        ui.source.addEventListener(type, (event) => {
            if (!doc.allSelected || !event.clipboardData)
                return;
            event.preventDefault();
            event.clipboardData.setData("text/plain", whole_text());
            if (type === "cut")
                insert_around("", 0, ui.source.value.length);
        });
}

function connect_service()
{
    ui.source.addEventListener("input", (event) => {
        if (event.inputType === "insertText" || event.inputType === "deleteContentBackward" ||
            state.completions.length > 0)
            show_completions();
    });
    ui.source.addEventListener("keydown", (event) => {
        if (state.completions.length === 0)
            return;
        if (event.key === "ArrowDown" || event.key === "ArrowUp") {
            event.preventDefault();
            choose_completion(state.chosen + (event.key === "ArrowDown" ? 1 : -1));
        } else if (event.key === "Enter" || event.key === "Tab") {
            event.preventDefault();
            accept_completion(state.chosen);
        } else if (event.key === "Escape") {
            event.preventDefault();
            close_completions();
        }
    });
    ui.source.addEventListener("blur", () => setTimeout(() => {
        if (document.activeElement !== ui.source)
            close_completions();
    }, 150));
    ui.completions.addEventListener("mousedown", (event) => {
        const item = event.target.closest("li");
        if (item) {
            event.preventDefault();
            accept_completion(Number(item.dataset.index));
        }
    });
    ui.source.addEventListener("mousemove", show_hover_tip);
    for (const type of ["mouseleave", "keydown", "scroll"])
        (type === "scroll" ? ui.scroller : ui.source).addEventListener(type, () => {
            clearTimeout(state.tipTimer);
            ui.hoverTip.hidden = true;
        });
    document.addEventListener("selectionchange", () => {
        if (document.activeElement === ui.source)
            show_caret_facts();
    });
    ui.outline.addEventListener("click", (event) => {
        const button = event.target.closest("button");
        if (button)
            go_to_macro(Number(button.dataset.slot));
    });
    ui.dump.addEventListener("click", (event) => {
        const button = event.target.closest(".dump-link");
        if (button)
            go_to_macro(Number(button.closest(".dump-macro").dataset.slot));
    });
}

function connect()
{
    ui.source.addEventListener("input", on_input);
    connect_service();
    ui.scroller.addEventListener("scroll", () => {
        doc.viewTop = ui.scroller.scrollTop;
        follow_view();
    });
    new ResizeObserver(() => {
        read_view();
        measure_window();
        draw_view();
    }).observe(ui.scroller);
    connect_editing();
    ui.codePage.addEventListener("change", () => {
        // A file opened into the editor and not edited since is opened again in the new code
        // page, so that its bytes stay what they were.
        if (state.opened && state.opened.text !== null && state.opened.text === whole_text())
            show_opened();
        else
            compile_now();
        schedule_save();
    });
    ui.strict.addEventListener("change", () => { compile_now(); schedule_save(); });
    ui.fileName.addEventListener("input", () => { show_compile_state(); schedule_save(); });
    ui.compile.addEventListener("click", compile_now);
    ui.download.addEventListener("click", download);
    ui.share.addEventListener("click", share);
    ui.open.addEventListener("click", () => ui.openFile.click());
    ui.openFile.addEventListener("change", () => {
        open_file(ui.openFile.files[0]);
        ui.openFile.value = "";
    });
    ui.example.addEventListener("change", open_example);
    ui.dumpCompiled.addEventListener("change", show_dump);
    ui.dumpOpened.addEventListener("change", show_dump);
    for (const list of [ui.diagnostics, ui.firstDiagnostic])
        list.addEventListener("click", (event) => {
            const button = event.target.closest("button");
            if (button)
                go_to_entry(state.entries[Number(button.dataset.index)]);
        });
    ui.keySearch.addEventListener("input", show_keys);
    ui.keys.addEventListener("click", (event) => {
        const button = event.target.closest("button");
        if (button)
            replace_text(button.dataset.name, ui.source.selectionStart, ui.source.selectionEnd);
    });
    document.addEventListener("keydown", (event) => {
        if (!(event.ctrlKey || event.metaKey) || event.altKey)
            return;
        const key = event.key.toLowerCase();
        if (key === "s") {
            event.preventDefault();
            download();
        } else if (key === "o") {
            event.preventDefault();
            ui.openFile.click();
        } else if (key === "enter") {
            event.preventDefault();
            compile_now();
        }
    });
    // Leaving with a change that is kept nowhere asks first.
    window.addEventListener("beforeunload", (event) => {
        if (state.saveTimer)
            save_now();
        if (state.keptVersion !== state.version) {
            event.preventDefault();
            event.returnValue = "";
        }
    });
    window.addEventListener("hashchange", open_fragment);
    // A file dropped anywhere is not opened by the browser; on the source pane it is opened here.
    for (const type of ["dragover", "drop"])
        document.addEventListener(type, (event) => event.preventDefault());
    ui.dropTarget.addEventListener("dragenter", (event) => {
        if (event.dataTransfer && [...event.dataTransfer.types].includes("Files"))
            ui.dropTarget.classList.add("dragging");
    });
    ui.dropTarget.addEventListener("dragleave", (event) => {
        if (!ui.dropTarget.contains(event.relatedTarget))
            ui.dropTarget.classList.remove("dragging");
    });
    ui.dropTarget.addEventListener("drop", (event) => {
        ui.dropTarget.classList.remove("dragging");
        open_file(event.dataTransfer && event.dataTransfer.files[0]);
    });
}

// Scrolls the editor, and notes where it went (the browser keeps it within the text).
function scroll_to(top)
{
    ui.scroller.scrollTop = top;
    doc.viewTop = ui.scroller.scrollTop;
}

function read_view()
{
    doc.viewTop = ui.scroller.scrollTop;
    doc.viewHeight = ui.scroller.clientHeight;
    doc.viewWidth = ui.scroller.clientWidth;
}

// The editor's font: the height of a line and the width of a character, as drawn.
function measure_font()
{
    const style = getComputedStyle(ui.source);
    doc.lineHeight = parseFloat(style.lineHeight) || 22;
    doc.padTop = parseFloat(style.paddingTop) || 0;
    doc.padLeft = parseFloat(style.paddingLeft) || 0;
    const probe = document.createElement("span");
    probe.className = "probe";
    probe.textContent = "0".repeat(100);
    ui.backdrop.after(probe);
    doc.charWidth = probe.getBoundingClientRect().width / 100 || 8;
    probe.remove();
}

const examples = JSON.parse(element("examples").textContent);

function fill_examples()
{
    for (const example of examples) {
        const option = document.createElement("option");
        option.value = example.name;
        option.textContent = example.name;
        ui.example.append(option);
    }
}

async function start()
{
    fill_examples();
    measure_font();
    read_view();
    set_window(ui.source.value, 1);
    try {
        state.macros = await loadMacros();
    } catch (error) {
        say(`The compiler could not be started in this browser: ${error}`, true);
        return;
    }
    connect();
    show_keys();
    try {
        state.aside = JSON.parse(localStorage.getItem(ASIDE_KEY) ?? "null");
    } catch {
        state.aside = null;
    }
    if (state.aside !== null && typeof state.aside.source !== "string")
        state.aside = null;
    show_aside();
    const linked = await open_fragment();
    const restored = linked === null && restore_saved();
    compile_now();
    state.keptVersion = state.version;
    if (linked)
        say("Opened the source that the address holds.");
    else if (restored)
        say("Opened the source kept in this browser from the last visit.");
    else if (linked === null)
        say("Ready: the source is compiled as you type.");
    else
        say("The address holds a shared source that cannot be read.", true);
    document.body.dataset.ready = "true";
}

start();
