// The interface of macros.mjs over the C functions of macros_api.cpp. In macros.mjs this text
// follows the Emscripten glue, which defines createMacrosCore, and MACROS_WASM, the
// WebAssembly in base64; web/assemble.mjs puts the three together.
//
//   import loadMacros from "./macros.mjs";
//   const m = await loadMacros();                  // or loadMacros({ memoryLimit: bytes })
//   m.compile(source, { codePage, strict }) -> { ok, printed, file, moreReports,
//                                                 diagnostics: [{ line, column, text, warning }] }
//   m.render(file, name, { codePage })      -> { ok, printed, text }
//   m.dump(file, name, { codePage })        -> { ok, printed, text }
//   m.slots(file, name, { codePage })       -> { ok, printed, slots: [{ key, titleLength,
//                                                 bodyLength, title, body }] }
//   m.keys()                                -> [{ name, pair }]
//   m.memoryBytes()                         -> the module's memory now (it never shrinks)
//
// The language service, on a text as a string (with a code page it is the source in UTF-8,
// without one each character U+0000 to U+00FF is one byte); every place is an index into the
// string, as its characters are counted in JavaScript:
//   m.analyze(text, { codePage, strict })   -> { diagnostics: [{ start, end, severity, code,
//                                                 message, lint, related, fixes }],
//                                               tokens: [{ start, end, kind, modifiers }],
//                                               outline: [{ slot, name, title, titleBytes,
//                                                 bodyBytes, keystrokes, header, whole }] }
//   m.hover(text, at, { codePage, strict }) -> { text, start, end }
//   m.complete(text, at, { ... })           -> [{ label, detail, newText, start, end, kind }]
//
// Bytes go in and come out as Uint8Array; printed and the diagnostics' texts are the
// programs' bytes, one character per byte (Latin-1). A compile keeps its first 1,000
// diagnostics; printed is what kastrel prints without --locate as long as it fits in 1 MiB,
// else the reports that fit whole in it (a line each) and then "... N more reports\n" for the
// N left out, and moreReports is N (else 0). A run that finds no memory left gives ok false
// and printed "not enough memory\n".

const CODE_PAGES = [437, 850, 932];
const PAGE_BYTES = 65536;                 // WebAssembly's unit of memory
const INITIAL_MEMORY = 16 * 1024 * 1024;  // as the link gives it (-sINITIAL_MEMORY)
const NO_MEMORY = "not enough memory\n";
const TEXT_CHUNK = 0x2000;  // bytes per String.fromCharCode call
const WINDOWS_1252 = new TextDecoder("windows-1252");
const BEYOND_LATIN1 = /[^\u0000-\u00ff]/;
const NAME_ENCODER = new TextEncoder();

function wasm_bytes()
{
    const text = atob(MACROS_WASM);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i)
        bytes[i] = text.charCodeAt(i);
    return bytes;
}

// One character per byte: U+0000 to U+00FF for the bytes 00 to FF. A long text goes through
// the decoder of windows-1252, which gives each byte one character, the same but for some of
// the bytes 80 to 9F, which it shows above U+00FF: such a text is taken again the long way.
function latin1_text(bytes)
{
    if (bytes.length > TEXT_CHUNK) {
        const decoded = WINDOWS_1252.decode(bytes);
        if (!BEYOND_LATIN1.test(decoded))
            return decoded;
    }
    let text = "";
    for (let at = 0; at < bytes.length; at += TEXT_CHUNK)
        text += String.fromCharCode.apply(null, bytes.subarray(at, at + TEXT_CHUNK));
    return text;
}

// The code page of the options as the C functions take it: 0 for none.
function code_page_number(options)
{
    const value = options === undefined || options === null ? undefined : options.codePage;
    if (value === undefined || value === null)
        return 0;
    const number = Number(value);
    if (!CODE_PAGES.includes(number))
        throw new RangeError(`codePage is 437, 850, 932 or absent, not ${String(value)}`);
    return number;
}

function as_bytes(value, what)
{
    if (value instanceof Uint8Array)
        return value;
    if (value instanceof ArrayBuffer)
        return new Uint8Array(value);
    if (ArrayBuffer.isView(value))
        return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    throw new TypeError(`${what} must be a Uint8Array`);
}

// Where each UTF-8 byte offset of a text falls in the string: its index there.
function index_map(text, bytes)
{
    if (bytes.length === text.length)
        return (offset) => offset;
    const map = new Uint32Array(bytes.length + 1);
    let at = 0;
    for (let i = 0; i < text.length; ++i) {
        const code = text.codePointAt(i);
        const length = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        for (let k = 0; k < length; ++k)
            map[at + k] = i;
        at += length;
        if (code >= 0x10000)
            ++i;
    }
    map[at] = text.length;
    return (offset) => map[Math.min(offset, at)];
}

// Reads a record of the service: numbers of four bytes, texts as their length and UTF-8.
function record_reader(bytes)
{
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let at = 0;
    const number = () => {
        const value = view.getUint32(at, true);
        at += 4;
        return value;
    };
    const text = () => {
        const length = number();
        const value = UTF8_DECODER.decode(bytes.subarray(at, at + length));
        at += length;
        return value;
    };
    const list = (read) => Array.from({ length: number() }, read);
    return { number, text, list };
}

const UTF8_DECODER = new TextDecoder("utf-8");

function make_api(core)
{
    // Copies bytes into the module's memory (0: no memory left); the caller frees the copy.
    function put(bytes)
    {
        const at = core._malloc(Math.max(bytes.length, 1)) >>> 0;
        if (at !== 0)
            core.HEAPU8.set(bytes, at);
        return at;
    }

    // A copy of bytes of the module's memory; the memory may have grown since the last view.
    function take(pointer, size)
    {
        const at = pointer >>> 0;
        return core.HEAPU8.slice(at, at + (size >>> 0));
    }

    // Runs one C function on the input bytes and the name (written into the module's memory
    // in UTF-8, at most three bytes for each UTF-16 unit), reads its WebRun and frees it all;
    // when the module has no memory left for any of it, the result is none's.
    function run_on(input, name, start, read, none)
    {
        const nameRoom = 3 * name.length;
        const inputAt = put(input);
        const nameAt = inputAt !== 0 ? core._malloc(Math.max(nameRoom, 1)) >>> 0 : 0;
        try {
            let run = 0;
            if (nameAt !== 0) {
                const { written } =
                    NAME_ENCODER.encodeInto(name, core.HEAPU8.subarray(nameAt, nameAt + nameRoom));
                run = start(inputAt, input.length, nameAt, written) >>> 0;
            }
            if (run === 0)
                return { ok: false, printed: NO_MEMORY, ...none };
            try {
                return read(run);
            } finally {
                core._macros_free(run);
            }
        } finally {
            core._free(nameAt);
            core._free(inputAt);
        }
    }

    // The text of bytes of the module's memory, read in place.
    function text_at(pointer, size)
    {
        const at = pointer >>> 0;
        return latin1_text(core.HEAPU8.subarray(at, at + (size >>> 0)));
    }

    function printed_of(run)
    {
        return text_at(core._macros_printed(run), core._macros_printed_size(run));
    }

    function output_of(run)
    {
        return take(core._macros_output(run), core._macros_output_size(run));
    }

    // The kept diagnostics from their table of four numbers each (line, column, the size of
    // the text, warning); their texts are printed's first characters, one after the other.
    function diagnostics_of(run, printed)
    {
        const count = core._macros_diagnostic_count(run) >>> 0;
        const at = core._macros_diagnostic_table(run) >>> 2;
        const table = core.HEAPU32.subarray(at, at + 4 * count);
        const diagnostics = new Array(count);
        let start = 0;
        for (let i = 0; i < count; ++i) {
            const end = start + table[4 * i + 2];
            diagnostics[i] = { line: table[4 * i], column: table[4 * i + 1],
                               text: printed.slice(start, end), warning: table[4 * i + 3] === 1 };
            start = end;
        }
        return diagnostics;
    }

    function slots_of(run)
    {
        const slots = [];
        const count = core._macros_slot_count(run) >>> 0;
        for (let i = 0; i < count; ++i) {
            slots.push({
                key: core._macros_slot_key(run, i) >>> 0,
                titleLength: core._macros_slot_title_length(run, i) >>> 0,
                bodyLength: core._macros_slot_body_length(run, i) >>> 0,
                title: take(core._macros_slot_title(run, i), core._macros_slot_title_size(run, i)),
                body: take(core._macros_slot_body(run, i), core._macros_slot_body_size(run, i)),
            });
        }
        return slots;
    }

    // kastrel without --locate prints the diagnostics' texts one after the other.
    function compile(source, options)
    {
        const bytes = as_bytes(source, "source");
        const codePage = code_page_number(options);
        const strict = options !== undefined && options !== null && options.strict ? 1 : 0;
        return run_on(bytes, "",
                      (at, size) => core._macros_compile(at, size, codePage, strict),
                      (run) => {
                          const ok = core._macros_ok(run) === 1;
                          const printed = printed_of(run);
                          return {
                              ok,
                              printed,
                              file: ok ? output_of(run) : null,
                              diagnostics: diagnostics_of(run, printed),
                              moreReports: core._macros_more_reports(run) >>> 0,
                          };
                      },
                      { file: null, diagnostics: [], moreReports: 0 });
    }

    // A render or a dump: the text is the bytes of the output file that mirvane writes.
    function text_run(cFunction, file, name, options)
    {
        const bytes = as_bytes(file, "file");
        const codePage = code_page_number(options);
        return run_on(bytes, String(name),
                      (at, size, nameAt, nameSize) => cFunction(at, size, nameAt, nameSize,
                                                                codePage),
                      (run) => {
                          const ok = core._macros_ok(run) === 1;
                          return { ok, printed: printed_of(run), text: ok ? output_of(run) : null };
                      },
                      { text: null });
    }

    function render(file, name, options)
    {
        return text_run(core._macros_render, file, name, options);
    }

    function dump(file, name, options)
    {
        return text_run(core._macros_dump, file, name, options);
    }

    // Each non-empty macro of the file: its key, its lengths, its title and its body as the
    // render writes them (the body without the line ends that follow it).
    function slots(file, name, options)
    {
        const bytes = as_bytes(file, "file");
        const codePage = code_page_number(options);
        return run_on(bytes, String(name),
                      (at, size, nameAt, nameSize) => core._macros_slots(at, size, nameAt,
                                                                         nameSize, codePage),
                      (run) => {
                          const ok = core._macros_ok(run) === 1;
                          return { ok, printed: printed_of(run), slots: ok ? slots_of(run) : [] };
                      },
                      { slots: [] });
    }

    // The key names in the order of kastrel --list-keys, from its own text: each line is the
    // name, two spaces and the bytes it stands for, as "{Enter}  0D 1C".
    const keyRows = latin1_text(take(core._macros_key_list(), core._macros_key_list_size()))
                        .split("\n").filter((line) => line !== "").map((line) => {
                            const gap = line.indexOf("  ");
                            return { name: line.slice(0, gap), pair: line.slice(gap + 2) };
                        });

    function keys()
    {
        return keyRows.map((row) => ({ name: row.name, pair: row.pair }));
    }

    function memoryBytes()
    {
        return core.HEAPU8.buffer.byteLength;
    }

    // Runs one call of the service on text and reads its record; null when there was no
    // memory for it.
    function service_call(text, options, start, read)
    {
        if (typeof text !== "string")
            throw new TypeError("text must be a string");
        const codePage = code_page_number(options);
        const strict = options !== undefined && options !== null && options.strict ? 1 : 0;
        const bytes = NAME_ENCODER.encode(text);
        const at = put(bytes);
        if (at === 0)
            return null;
        try {
            const record = start(at, bytes.length, codePage, strict, bytes) >>> 0;
            if (record === 0)
                return null;
            try {
                const place = index_map(text, bytes);
                return read(record_reader(take(core._macros_record_bytes(record),
                                               core._macros_record_size(record))), place, bytes);
            } finally {
                core._macros_record_free(record);
            }
        } finally {
            core._free(at);
        }
    }

    function read_diagnostic(r, place)
    {
        const start = place(r.number());
        const end = place(r.number());
        const severity = r.number();
        const lint = r.number() === 1;
        const code = r.text();
        const message = r.text();
        const hasRelated = r.number() === 1;
        const related = { start: place(r.number()), end: place(r.number()), message: r.text() };
        const fixes = r.list(() => ({ title: r.text(), start: place(r.number()),
                                      end: place(r.number()), newText: r.text() }));
        return { start, end, severity, code, message, lint,
                 related: hasRelated ? related : null, fixes };
    }

    function read_macro(r, place)
    {
        return {
            slot: r.number(), name: r.text(), title: r.text(), titleBytes: r.number(),
            bodyBytes: r.number(), keystrokes: r.number(), bodyKnown: r.number() === 1,
            header: { start: place(r.number()), end: place(r.number()) },
            whole: { start: place(r.number()), end: place(r.number()) },
            detail: r.text(),
        };
    }

    function analyze(text, options)
    {
        return service_call(text, options, core._macros_analyze, (r, place) => {
            const diagnostics = r.list(() => read_diagnostic(r, place));
            const names = r.list(() => r.text());
            const tokens = r.list(() => ({ start: place(r.number()), end: place(r.number()),
                                           kind: names[r.number()], modifiers: r.number() }));
            const outline = r.list(() => read_macro(r, place));
            return { diagnostics, tokens, outline };
        });
    }

    // The UTF-8 offset of a string index.
    const byte_offset = (text, at) => NAME_ENCODER.encode(text.slice(0, at)).length;

    function hover(text, at, options)
    {
        const offset = byte_offset(text, at);
        return service_call(text, options,
                            (p, size, codePage, strict) => core._macros_hover(p, size, codePage,
                                                                              strict, offset),
                            (r, place) => ({ text: r.text(), start: place(r.number()),
                                             end: place(r.number()) }));
    }

    const COMPLETION_KINDS = ["key name", "modifier", "chain", "header"];

    function complete(text, at, options)
    {
        const offset = byte_offset(text, at);
        return service_call(text, options,
                            (p, size, codePage, strict) => core._macros_complete(p, size, codePage,
                                                                                 strict, offset),
                            (r, place) => r.list(() => ({
                                label: r.text(), detail: r.text(), newText: r.text(),
                                start: place(r.number()), end: place(r.number()),
                                kind: COMPLETION_KINDS[r.number()] ?? "other",
                            })));
    }

    return Object.freeze({ compile, render, dump, slots, keys, memoryBytes, analyze, hover,
                           complete });
}

// The module's memory: it grows as a run needs, up to memoryLimit bytes when that is given
// (rounded down to WebAssembly's pages, at least the memory it starts with).
function memory_of(options)
{
    const limit = options === undefined || options === null ? undefined : options.memoryLimit;
    if (limit === undefined || limit === null)
        return undefined;
    if (typeof limit !== "number" || !(limit >= INITIAL_MEMORY))
        throw new RangeError(`memoryLimit is a number of bytes from ${INITIAL_MEMORY} on`);
    const maximum = Math.min(Math.floor(limit / PAGE_BYTES), 65536);
    return new WebAssembly.Memory({ initial: INITIAL_MEMORY / PAGE_BYTES, maximum });
}

// A fresh instance of the pipelines; nothing is fetched, the WebAssembly is in this file.
export default async function loadMacros(options)
{
    const wasmMemory = memory_of(options);
    const settings = { wasmBinary: wasm_bytes() };
    if (wasmMemory !== undefined)
        settings.wasmMemory = wasmMemory;
    const core = await createMacrosCore(settings);
    return make_api(core);
}
