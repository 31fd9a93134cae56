// The workbench page: the editor with its line numbers and marks, the live compile, the
// diagnostics, the ten macros, the download, opening a .MAC file, the dump and the key names.
// In index.html this script follows macros.mjs in one module script, in a block of its own,
// so that loadMacros is at hand and the names of both stay apart.
//
// The editor's text becomes the source's bytes in one of two ways: with a code page it is
// UTF-8 (kastrel converts it), without one each character is one byte, U+0000 to U+00FF,
// which keeps any file's bytes as they are through the text field.

const COMPILE_DELAY_MS = 200;
const DEFAULT_FILE_NAME = "MACROS.MAC";
const SLOT_COUNT = 10;
const UTF8_DECODER = new TextDecoder("utf-8");
const UTF8_ENCODER = new TextEncoder();

const element = (id) => document.getElementById(id);
const ui = {
    codePage: element("code-page"),
    strict: element("strict"),
    fileName: element("file-name"),
    download: element("download"),
    open: element("open"),
    openFile: element("open-file"),
    status: element("status"),
    dropTarget: element("drop-target"),
    source: element("source"),
    gutter: element("gutter"),
    backdrop: element("backdrop"),
    diagnosticCount: element("diagnostic-count"),
    diagnostics: element("diagnostics"),
    macros: element("macros").tBodies[0],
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
    compiled: null,   // the last compile's result, or null when the text has no bytes
    entries: [],      // the diagnostics shown, with their places in the editor's text
    opened: null,     // { name, bytes, text }: the last file opened, and the text it gave
    timer: 0,
    lineCount: 0,
};

function code_page()
{
    return ui.codePage.value === "" ? undefined : Number(ui.codePage.value);
}

function latin1_text(bytes)
{
    let text = "";
    for (let at = 0; at < bytes.length; at += 0x2000)
        text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x2000));
    return text;
}

const latin1_bytes = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));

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

// The editor's text as source bytes; without a code page, the first character that is not
// one byte is reported in its place instead.
function source_bytes(text)
{
    if (code_page())
        return { bytes: UTF8_ENCODER.encode(text) };
    for (let i = 0; i < text.length; ++i) {
        if (text.charCodeAt(i) > 0xFF) {
            const character = String.fromCodePoint(text.codePointAt(i));
            return { badAt: i, badLength: character.length, character };
        }
    }
    return { bytes: latin1_bytes(text) };
}

function line_starts(text)
{
    const starts = [0];
    for (let i = text.indexOf("\n"); i >= 0; i = text.indexOf("\n", i + 1))
        starts.push(i + 1);
    return starts;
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

function escape_html(text)
{
    return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

// Line numbers, with a mark on each line that has a diagnostic.
function draw_gutter(text, starts)
{
    const kinds = new Map();
    for (const entry of state.entries) {
        const line = line_of(starts, entry.start);
        if (kinds.get(line) !== "error")
            kinds.set(line, entry.kind);
    }
    const parts = [];
    for (let line = 1; line <= starts.length; ++line) {
        const kind = kinds.get(line);
        parts.push(kind ? `<span class="${kind}">${line}</span>` : `<span>${line}</span>`);
    }
    ui.gutter.innerHTML = parts.join("");
    state.lineCount = starts.length;
    follow_scroll();
}

// The marks behind the text: the same characters, invisible, with each diagnostic's
// characters highlighted.
function draw_backdrop(text)
{
    const marks = [...state.entries].sort((a, b) => a.start - b.start);
    let html = "";
    let at = 0;
    for (const mark of marks) {
        if (mark.start < at)
            continue;  // two diagnostics at one place share a mark
        html += escape_html(text.slice(at, mark.start));
        const inner = text.slice(mark.start, mark.end);
        const empty = inner.length === 0 ? " empty" : "";
        html += `<mark class="${mark.kind}${empty}">${escape_html(inner)}</mark>`;
        at = mark.end;
    }
    html += escape_html(text.slice(at)) + " ";
    ui.backdrop.innerHTML = html;
    follow_scroll();
}

function follow_scroll()
{
    ui.gutter.scrollTop = ui.source.scrollTop;
    ui.backdrop.style.transform =
        `translate(${-ui.source.scrollLeft}px, ${-ui.source.scrollTop}px)`;
}

function plural(count, one, many)
{
    return `${count} ${count === 1 ? one : many}`;
}

// The list of diagnostics, each a button that selects its place in the editor.
function show_diagnostics(ok)
{
    ui.diagnostics.replaceChildren();
    state.entries.forEach((entry, index) => {
        const item = document.createElement("li");
        const button = document.createElement("button");
        button.type = "button";
        button.className = entry.kind;
        button.dataset.index = String(index);
        const place = document.createElement("span");
        place.className = "place";
        place.textContent = `Line ${entry.line}, col ${entry.column}`;
        const message = document.createElement("span");
        message.className = "message";
        message.textContent = entry.message;
        button.append(place, message);
        button.setAttribute("aria-label", `Line ${entry.line}, column ${entry.column}: ` +
                                          `${entry.message}. Select it in the source.`);
        item.append(button);
        ui.diagnostics.append(item);
    });
    const count = state.entries.length;
    if (!ok)
        ui.diagnosticCount.textContent = count === 0
            ? "The source cannot be compiled."
            : `${plural(count, "diagnostic", "diagnostics")}; the last one ends the run: no file.`;
    else if (count === 0)
        ui.diagnosticCount.textContent = "No diagnostics.";
    else
        ui.diagnosticCount.textContent =
            `${plural(count, "diagnostic", "diagnostics")}; the run goes on and the file is made.`;
}

function go_to_entry(entry)
{
    ui.source.focus();
    ui.source.setSelectionRange(entry.start, Math.max(entry.end, entry.start));
    const lineHeight = parseFloat(getComputedStyle(ui.source).lineHeight) || 20;
    const top = (entry.line - 1) * lineHeight;
    if (top < ui.source.scrollTop || top > ui.source.scrollTop + ui.source.clientHeight - 2 * lineHeight)
        ui.source.scrollTop = Math.max(0, top - ui.source.clientHeight / 3);
    follow_scroll();
}

function file_name()
{
    const name = ui.fileName.value.trim().replace(/[\\/:*?"<>|\x00-\x1F]/g, "_");
    return name === "" ? DEFAULT_FILE_NAME : name;
}

// The ten macros of the compiled file, each as the renderer writes it.
function show_macros()
{
    const result = state.compiled;
    ui.macros.replaceChildren();
    let slots = [];
    if (result && result.ok) {
        const view = state.macros.slots(result.file, file_name(), { codePage: code_page() });
        slots = view.slots;
        ui.macrosNote.textContent = view.ok ? "" : readable(view.printed);
    } else {
        ui.macrosNote.textContent = "No file: see the diagnostics.";
    }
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
    if (ui.dumpOpened.checked && state.opened) {
        result = state.macros.dump(state.opened.bytes, state.opened.name, options);
    } else if (state.compiled && state.compiled.ok) {
        result = state.macros.dump(state.compiled.file, file_name(), options);
    } else {
        ui.dump.textContent = "No compiled file to list.";
        return;
    }
    ui.dump.textContent = result.ok ? text_of_bytes(result.text) : readable(result.printed);
}

function show_file_state()
{
    const result = state.compiled;
    const ready = result !== null && result.ok;
    ui.download.disabled = !ready;
    ui.download.textContent = ready ? `Download .MAC (${plural(result.file.length, "byte", "bytes")})`
                                    : "Download .MAC";
    ui.download.title = ready ? `Saves ${file_name()}` : "The source has no file to download";
}

// Compiles the editor's text and shows all that follows from it.
function compile_now()
{
    clearTimeout(state.timer);
    if (!state.macros)
        return;
    const text = ui.source.value;
    const starts = line_starts(text);
    const encoded = source_bytes(text);
    if (!encoded.bytes) {
        const line = line_of(starts, encoded.badAt);
        const column = encoded.badAt - starts[line - 1] + 1;
        const point = encoded.character.codePointAt(0).toString(16).toUpperCase().padStart(4, "0");
        state.compiled = null;
        state.entries = [{
            line, column, kind: "error", start: encoded.badAt,
            end: encoded.badAt + encoded.badLength,
            message: `"${encoded.character}" (U+${point}) is not one byte: choose a code page ` +
                     "to type it",
        }];
        show_diagnostics(false);
    } else {
        const result = state.macros.compile(encoded.bytes, { codePage: code_page(),
                                                             strict: ui.strict.checked });
        state.compiled = result;
        const last = result.diagnostics.length - 1;
        state.entries = result.diagnostics.map((diagnostic, index) => {
            const start = offset_of(text, starts, diagnostic.line, diagnostic.column);
            return {
                line: diagnostic.line,
                column: diagnostic.column,
                kind: !result.ok && index === last ? "error" : "warn",
                start,
                end: mark_end(text, start),
                message: readable(diagnostic.text),
            };
        });
        show_diagnostics(result.ok);
    }
    draw_gutter(text, starts);
    draw_backdrop(text);
    show_macros();
    show_dump();
    show_file_state();
}

function compile_soon()
{
    clearTimeout(state.timer);
    state.timer = setTimeout(compile_now, COMPILE_DELAY_MS);
    // Line numbers follow at once when lines come or go; the marks wait for the compile.
    const lines = line_starts(ui.source.value);
    if (lines.length !== state.lineCount)
        draw_gutter(ui.source.value, lines);
}

function say(text, problem = false)
{
    ui.status.textContent = text;
    ui.status.classList.toggle("problem", problem);
}

// Puts text into the editor as one edit, so that the browser's undo takes it back.
function replace_text(text, from = 0, to = ui.source.value.length)
{
    ui.source.focus();
    ui.source.setSelectionRange(from, to);
    if (!document.execCommand || !document.execCommand("insertText", false, text))
        ui.source.setRangeText(text, from, to, "end");
}

function download()
{
    const result = state.compiled;
    if (!result || !result.ok)
        return;
    const name = file_name();
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([result.file], { type: "application/octet-stream" }));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    say(`Downloaded ${name}, ${plural(result.file.length, "byte", "bytes")}.`);
}

// Renders the opened file into the editor; shows its dump whatever the render says.
function render_opened()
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
    replace_text(text_of_bytes(result.text));
    opened.text = ui.source.value;  // as the text field keeps it: its line ends are line feeds
    ui.source.setSelectionRange(0, 0);
    ui.source.scrollTop = 0;
    ui.fileName.value = opened.name;
    compile_now();
    say(`Opened ${opened.name} (${plural(opened.bytes.length, "byte", "bytes")}) and rendered it ` +
        "into the editor; the browser's undo brings the former text back.");
}

async function open_file(file)
{
    if (!file || !state.macros)
        return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    state.opened = { name: file.name, bytes, text: null };
    render_opened();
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
        button.setAttribute("aria-label", `${key.name}, keystroke pair ${key.pair}: put it into the source`);
        const name = document.createElement("span");
        name.textContent = key.name;
        const pair = document.createElement("span");
        pair.className = "pair";
        pair.textContent = key.pair;
        button.append(name, pair);
        item.append(button);
        return item;
    }));
    ui.keyCount.textContent = wanted === "" ? `${all.length} key names.`
                                            : `${shown.length} of ${all.length} key names match.`;
}

function connect()
{
    ui.source.addEventListener("input", compile_soon);
    ui.source.addEventListener("scroll", follow_scroll);
    ui.codePage.addEventListener("change", () => {
        // A file rendered into the editor and not edited since is rendered again in the new
        // code page, so that its bytes stay what they were.
        if (state.opened && state.opened.text !== null && state.opened.text === ui.source.value)
            render_opened();
        else
            compile_now();
    });
    ui.strict.addEventListener("change", compile_now);
    ui.fileName.addEventListener("input", show_file_state);
    ui.download.addEventListener("click", download);
    ui.open.addEventListener("click", () => ui.openFile.click());
    ui.openFile.addEventListener("change", () => {
        open_file(ui.openFile.files[0]);
        ui.openFile.value = "";
    });
    ui.dumpCompiled.addEventListener("change", show_dump);
    ui.dumpOpened.addEventListener("change", show_dump);
    ui.diagnostics.addEventListener("click", (event) => {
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
        }
    });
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

async function start()
{
    try {
        state.macros = await loadMacros();
    } catch (error) {
        say(`The compiler could not be started in this browser: ${error}`, true);
        return;
    }
    connect();
    show_keys();
    compile_now();
    say("Ready: the source is compiled as you type.");
    document.body.dataset.ready = "true";
}

start();
