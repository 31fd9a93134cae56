// kastrel-lsp driven through the JSON-RPC connection and the protocol types that VS Code's own
// client is built on. Every request the server offers is made on every example and on a table
// of sources with each diagnostic and lint, in UTF-16 and in UTF-8 positions, with non-ASCII
// text before each fault; the diagnostics are checked against native kastrel --locate.
//   node protocol.test.mjs BUILD-FOLDER
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import {
    createProtocolConnection,
    StreamMessageReader,
    StreamMessageWriter,
    InitializeRequest,
    InitializedNotification,
    DidOpenTextDocumentNotification,
    DidChangeTextDocumentNotification,
    DidCloseTextDocumentNotification,
    DidChangeConfigurationNotification,
    PublishDiagnosticsNotification,
    CompletionRequest,
    HoverRequest,
    DocumentSymbolRequest,
    FoldingRangeRequest,
    SemanticTokensRequest,
    CodeActionRequest,
    ShutdownRequest,
    ExitNotification,
} from "vscode-languageserver-protocol/node.js";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const build = path.resolve(process.argv[2] ?? path.join(root, "build"));
const server = path.join(build, "lsp", "kastrel-lsp");
const kastrel = path.join(build, "kastrel", "kastrel");

let failures = 0;
let checks = 0;
function check(label, fn) {
    checks++;
    try {
        fn();
    } catch (error) {
        failures++;
        console.log(`FAIL ${label}\n  ${error.message.split("\n").join("\n  ")}`);
    }
}

// ---- Places as the protocol counts them --------------------------------------------------

// The position of a UTF-16 index of text: lines end at CR, LF or CR LF; characters count
// UTF-16 units, or UTF-8 bytes.
function positionOf(text, index, utf8) {
    let line = 0;
    let lineStart = 0;
    for (let i = 0; i < index; i++) {
        const c = text[i];
        if (c === "\r" || (c === "\n" && text[i - 1] !== "\r")) {
            line++;
            lineStart = i + 1;
        } else if (c === "\n") {
            lineStart = i + 1;
        }
    }
    const prefix = text.slice(lineStart, index);
    return { line, character: utf8 ? Buffer.byteLength(prefix, "utf8") : prefix.length };
}

function rangeOf(text, start, end, utf8) {
    return { start: positionOf(text, start, utf8), end: positionOf(text, end, utf8) };
}

// The UTF-16 index of a byte offset of the document's source bytes (Latin-1: one each; with a
// code page the text's UTF-8).
function indexOfByte(text, offset, codePage) {
    if (!codePage)
        return offset;
    return Buffer.from(text, "utf8").subarray(0, offset).toString("utf8").length;
}

// ---- A session with the server -------------------------------------------------------------

async function startServer(utf8, initializationOptions = {}) {
    const child = spawn(server, [], { stdio: ["pipe", "pipe", "inherit"] });
    const connection = createProtocolConnection(
        new StreamMessageReader(child.stdout),
        new StreamMessageWriter(child.stdin),
    );
    const published = new Map();
    const waiting = new Map();
    connection.onNotification(PublishDiagnosticsNotification.type, (params) => {
        published.set(params.uri, params);
        const resolve = waiting.get(params.uri);
        if (resolve) {
            waiting.delete(params.uri);
            resolve(params);
        }
    });
    connection.listen();
    const exited = new Promise((resolve) => child.on("exit", (code) => resolve(code)));
    const result = await connection.sendRequest(InitializeRequest.type, {
        processId: process.pid,
        rootUri: null,
        capabilities: utf8 ? { general: { positionEncodings: ["utf-8", "utf-16"] } } : {},
        initializationOptions,
    });
    await connection.sendNotification(InitializedNotification.type, {});
    let version = 0;
    const session = {
        connection,
        result,
        exited,
        utf8,
        // Opens (or replaces) a document and waits for its diagnostics.
        async open(uri, text) {
            const done = new Promise((resolve) => waiting.set(uri, resolve));
            await connection.sendNotification(DidOpenTextDocumentNotification.type, {
                textDocument: { uri, languageId: "kastrel", version: ++version, text },
            });
            return done;
        },
        async change(uri, changes) {
            const done = new Promise((resolve) => waiting.set(uri, resolve));
            await connection.sendNotification(DidChangeTextDocumentNotification.type, {
                textDocument: { uri, version: ++version },
                contentChanges: changes,
            });
            return done;
        },
        async close(uri) {
            const done = new Promise((resolve) => waiting.set(uri, resolve));
            await connection.sendNotification(DidCloseTextDocumentNotification.type, {
                textDocument: { uri },
            });
            return done;
        },
        // New settings; every open document is published again, uri among them.
        async configure(settings, uri) {
            const done = new Promise((resolve) => waiting.set(uri, resolve));
            await connection.sendNotification(DidChangeConfigurationNotification.type, { settings });
            return done;
        },
        async stop() {
            assert.equal(await connection.sendRequest(ShutdownRequest.type), null);
            await connection.sendNotification(ExitNotification.type);
            const code = await exited;
            connection.dispose();
            return code;
        },
    };
    return session;
}

// ---- Native kastrel ------------------------------------------------------------------------

// The located messages of kastrel --locate for source bytes: [{line, column, severity, text}].
function nativeMessages(bytes, codePage) {
    const args = ["--locate", "--check", "-"];
    if (codePage)
        args.unshift(`--code-page=${codePage}`);
    const run = spawnSync(kastrel, args, { input: bytes });
    const lines = run.stdout.toString("latin1").split("\n").filter((l) => l.length > 0);
    return lines.map((l) => {
        const m = /^-:(\d+):(\d+): (error|warning): (.*)$/s.exec(l);
        assert.ok(m, `unexpected line from kastrel: ${l}`);
        return { line: Number(m[1]), column: Number(m[2]), severity: m[3], text: m[4] };
    });
}

// The document text for source bytes, as an editor opens them: UTF-8 with a code page,
// Latin-1 without.
function documentText(bytes, codePage) {
    return codePage ? bytes.toString("utf8") : bytes.toString("latin1");
}

// Compares the server's own diagnostics (no lint) with native kastrel's messages.
function checkAgainstNative(label, session, bytes, codePage, diagnostics) {
    const text = documentText(bytes, codePage);
    const own = diagnostics.filter((d) => !isLint(d.code));
    const native = nativeMessages(bytes, codePage);
    check(`${label}: as many diagnostics as kastrel prints`, () =>
        assert.equal(own.length, native.length, JSON.stringify({ own, native })));
    for (let i = 0; i < Math.min(own.length, native.length); i++) {
        const n = native[i];
        // kastrel counts line feeds and bytes; find the byte offset, then the protocol's place.
        let offset = 0;
        for (let line = 1; line < n.line; line++)
            offset = bytes.indexOf(0x0a, offset) + 1;
        offset += n.column - 1;
        const expected = positionOf(text, indexOfByte(text, offset, codePage), session.utf8);
        const message = codePage ? Buffer.from(n.text, "latin1").toString("utf8") : n.text;
        check(`${label} #${i}: place, severity and text of "${message}"`, () => {
            assert.deepEqual(own[i].range.start, expected);
            assert.equal(own[i].severity, n.severity === "error" ? 1 : 2);
            assert.equal(own[i].message, message);
        });
    }
}

const LINTS = new Set([
    "typed-semicolon", "redefined-slot", "leading-space", "title-line-break", "body-near-limit",
    "chain-name", "unknown-key", "double-byte-lead", "self-call", "header-name", "line-start-space",
]);
function isLint(code) {
    return LINTS.has(code);
}

// ---- Every request on a document -----------------------------------------------------------

async function everyRequest(label, session, uri, text, diagnostics) {
    const c = session.connection;
    const doc = { uri };
    const symbols = await c.sendRequest(DocumentSymbolRequest.type, { textDocument: doc });
    check(`${label}: documentSymbol`, () => {
        assert.ok(Array.isArray(symbols));
        for (const s of symbols) {
            assert.match(s.name, /^Fn\+F([1-9]|10)$/);
            assert.match(s.detail, /title \d+\/55/);
        }
    });
    const folds = await c.sendRequest(FoldingRangeRequest.type, { textDocument: doc });
    check(`${label}: foldingRange`, () => {
        for (const f of folds)
            assert.ok(f.endLine > f.startLine);
    });
    const tokens = await c.sendRequest(SemanticTokensRequest.type, { textDocument: doc });
    check(`${label}: semanticTokens`, () => {
        assert.equal(tokens.data.length % 5, 0);
        const legend = session.result.capabilities.semanticTokensProvider.legend;
        for (let i = 0; i < tokens.data.length; i += 5) {
            assert.ok(tokens.data[i + 2] > 0);
            assert.ok(tokens.data[i + 3] < legend.tokenTypes.length);
        }
    });
    // A hover and the quick fixes at each diagnostic.
    for (const d of diagnostics.slice(0, 20)) {
        const hover = await c.sendRequest(HoverRequest.type, { textDocument: doc, position: d.range.start });
        check(`${label}: hover at ${JSON.stringify(d.range.start)}`, () =>
            assert.ok(hover === null || typeof hover.contents.value === "string"));
        const actions = await c.sendRequest(CodeActionRequest.type, {
            textDocument: doc,
            range: d.range,
            context: { diagnostics: [d] },
        });
        check(`${label}: codeAction at ${JSON.stringify(d.range.start)}`, () => {
            for (const a of actions) {
                assert.equal(a.kind, "quickfix");
                assert.ok(a.edit.changes[uri].length === 1);
            }
        });
    }
    // A completion after the first '{'.
    const brace = text.indexOf("{");
    if (brace >= 0) {
        const completion = await c.sendRequest(CompletionRequest.type, {
            textDocument: doc,
            position: positionOf(text, brace + 1, session.utf8),
        });
        check(`${label}: completion after '{'`, () => {
            assert.ok(completion.items.some((i) => i.label === "{Enter}" && i.detail === "0D 1C"));
        });
    }
}

// ---- The table of sources ------------------------------------------------------------------

// «» mark the range each diagnostic must have, in order; the code follows in the list.
const CASES = [
    { codePage: "850", source: '{Fn+F1}="Café ☃",é«{Nope}»', codes: ["skipped-key"], cannot: true },
    { codePage: "850", source: '{Fn+F1}="Café",é«{Zzzzzz}»', codes: ["skipped-key"] },
    { codePage: "850", source: '{Fn+F1}="Café",é«{Entr}»', codes: ["skipped-key", "unknown-key"], same: true },
    { codePage: "850", source: '{Fn+F1}="Crème",é«{Qq + Qqq}»é«}»', codes: ["skipped-key", "skipped-character"] },
    { codePage: "850", source: '{Fn+F1}="é",x «€»', codes: ["cannot-type"] },
    { codePage: null, source: '{Fn+F1}="Ça",x «€»', codes: ["cannot-type"] },
    { codePage: "850", source: '{Fn+F1}=é«"abc»\n', codes: ["title-not-closed"], open: true },
    { codePage: "850", source: `{Fn+F1}=«"é${"x".repeat(55)}»`, codes: ["title-too-long"], open: true },
    { codePage: "850", source: `é\n«;${"c".repeat(80)}»\n{Fn+F1}=a`, codes: ["comment-too-long"] },
    { codePage: "850", source: `{Fn+F1}=é«{<${"N".repeat(40)}»`, codes: ["chain-name-too-long"], open: true },
    { codePage: "850", source: "{Fn+F1}=é«{<NAME.MAC»", codes: ["chain-name-not-closed"], open: true },
    { codePage: "850", source: "{Fn+F1}=é«{ABCDEFGHIJKLMNOPQRST»", codes: ["key-name-too-long"], open: true },
    { codePage: "850", source: "{Fn+F1}=é«{ABC»", codes: ["key-name-not-closed"], open: true },
    { codePage: "850", source: `«{Fn+F2}»="é",${"a".repeat(256)}`, codes: ["body-too-long"] },
    { codePage: "850", source: '{Fn+F1}="é"\r\n«{Fn+F0}»=x', codes: ["not-assigned"] },
    { codePage: "850", source: "«é»", codes: ["not-assigned"] },
    { codePage: "850", source: '{Fn+F1}="é",x«;»y', codes: ["typed-semicolon"] },
    { codePage: "850", source: '{Fn+F1}="é",x\n«{Fn+F1}»=y', codes: ["redefined-slot"] },
    { codePage: "850", source: '{Fn+F1}="é",« »x', codes: ["leading-space"] },
    { codePage: "850", source: '{Fn+F1}=«"é\rb"»,x', codes: ["title-line-break"] },
    { codePage: "850", source: `«{Fn+F1}»="é",${"a".repeat(230)}`, codes: ["body-near-limit"] },
    { codePage: "850", source: '{Fn+F1}="é",{<«NINECHARS.MAC»>Fn+F2}', codes: ["chain-name"] },
    { codePage: null, source: '{Fn+F1}="Ça",«éx»', codes: ["double-byte-lead"] },
    { codePage: "850", source: '{Fn+F2}="é",«{Fn+F2}»', codes: ["self-call"] },
    { codePage: "850", source: '«{Fn+F20}»="é",x', codes: ["header-name"] },
    { codePage: "850", source: '{Fn+F1}="é",x\r\n«  »y', codes: ["line-start-space"] },
    { codePage: "932", source: '{Fn+F1}="日本",漢字«{Zzzzzz}»', codes: ["skipped-key"] },
    { codePage: null, source: '{Fn+F1}="Ça",ÿ«\u0001»', codes: ["skipped-character"] },
];

// The text without the marks, and the ranges they marked.
function unmark(source) {
    const ranges = [];
    let text = "";
    let open = -1;
    for (const c of source) {
        if (c === "«")
            open = text.length;
        else if (c === "»")
            ranges.push([open, text.length]);
        else
            text += c;
    }
    return { text, ranges };
}

async function runCases(utf8) {
    const label = utf8 ? "utf-8" : "utf-16";
    for (const [n, row] of CASES.entries()) {
        const { text, ranges } = unmark(row.source);
        const session = await startServer(utf8, { kastrel: { codePage: row.codePage } });
        const uri = `file:///case${n}.txt`;
        const published = await session.open(uri, text);
        const name = `${label} case ${n} ${JSON.stringify(row.source)}`;
        const wanted = row.cannot ? ["cannot-type"] : row.codes;
        check(`${name}: codes`, () =>
            assert.deepEqual(published.diagnostics.map((d) => d.code), wanted));
        if (!row.cannot) {
            for (const [i, [start, end]] of ranges.entries()) {
                const d = published.diagnostics[i];
                if (!d)
                    continue;
                const expected = rangeOf(text, start, end, utf8);
                check(`${name}: range of ${d.code}`, () => {
                    if (row.open)
                        assert.deepEqual(d.range.start, expected.start);
                    else
                        assert.deepEqual(d.range, expected);
                });
                if (row.same && i === 0)
                    check(`${name}: both diagnostics on one range`, () =>
                        assert.deepEqual(published.diagnostics[1].range, d.range));
            }
            if (row.codePage !== null || !text.includes("€")) {
                const bytes = row.codePage ? Buffer.from(text, "utf8") : Buffer.from(text, "latin1");
                checkAgainstNative(name, session, bytes, row.codePage, published.diagnostics);
            }
        }
        await everyRequest(name, session, uri, text, published.diagnostics);
        const status = await session.stop();
        check(`${name}: exit status after shutdown`, () => assert.equal(status, 0));
    }
}

async function runExamples(utf8) {
    const label = utf8 ? "utf-8" : "utf-16";
    const folder = path.join(root, "examples");
    for (const name of readdirSync(folder).filter((f) => f.endsWith(".txt")).sort()) {
        const bytes = readFileSync(path.join(folder, name));
        for (const codePage of name === "accents.txt" ? ["850", "437"] : [null]) {
            const session = await startServer(utf8, { kastrel: { codePage } });
            const uri = `file:///${name}`;
            const text = documentText(bytes, codePage);
            const published = await session.open(uri, text);
            const tag = `${label} ${name} code page ${codePage}`;
            checkAgainstNative(tag, session, bytes, codePage, published.diagnostics);
            await everyRequest(tag, session, uri, text, published.diagnostics);
            check(`${tag}: no error on a shipped example`, () =>
                assert.ok(published.diagnostics.every((d) => d.severity !== 1)));
            await session.stop();
        }
    }
}

// Lines end at CR, LF and CR LF; edits by ranges keep the server's text in step.
async function runLinesAndEdits(utf8) {
    const session = await startServer(utf8);
    const uri = "file:///lines.txt";
    let text = '; one\r; two\r\n{Fn+F1}="Ça",x\ny\r{Nope}';
    let published = await session.open(uri, text);
    const skipped = published.diagnostics.find((d) => d.code === "skipped-key");
    check("lines: a lone CR ends a line", () =>
        assert.deepEqual(skipped.range, rangeOf(text, text.indexOf("{Nope}"), text.length, utf8)));
    // Replace "{Nope}" with "{Enter}" by a range, then insert a line before everything.
    const at = text.indexOf("{Nope}");
    published = await session.change(uri, [
        { range: rangeOf(text, at, at + 6, utf8), text: "{Enter}" },
    ]);
    text = text.slice(0, at) + "{Enter}" + text.slice(at + 6);
    check("edits: the fixed key name leaves no diagnostic", () =>
        assert.deepEqual(published.diagnostics, []));
    published = await session.change(uri, [
        { range: rangeOf(text, 0, 0, utf8), text: "é\r\n" },
    ]);
    check("edits: typed text before the first header is an error at its place", () => {
        assert.equal(published.diagnostics[0].code, "not-assigned");
        assert.deepEqual(published.diagnostics[0].range.start, { line: 0, character: 0 });
    });
    // The configuration changes what the text means.
    await session.configure({ kastrel: { codePage: "850", lints: { "line-start-space": false } } }, uri);
    published = await session.change(uri, [{ text: "{Fn+F1}=a\n  b{Nope}" }]);
    check("configuration: a lint turned off is not reported", () =>
        assert.deepEqual(published.diagnostics.map((d) => d.code), ["skipped-key", "unknown-key"]));
    published = await session.close(uri);
    check("close: the diagnostics are cleared", () => assert.deepEqual(published.diagnostics, []));
    // Requests about a closed document are errors; the server goes on.
    await session.connection
        .sendRequest(HoverRequest.type, { textDocument: { uri }, position: { line: 0, character: 0 } })
        .then(
            () => check("unknown document: an error", () => assert.fail("answered")),
            (error) => check("unknown document: an error", () => assert.equal(error.code, -32602)),
        );
    await session.connection.sendRequest("kastrel/nothing", {}).then(
        () => check("unknown method: MethodNotFound", () => assert.fail("answered")),
        (error) => check("unknown method: MethodNotFound", () => assert.equal(error.code, -32601)),
    );
    // Exact answers on a small source (code page 850, set above), with non-ASCII text before
    // each place asked about.
    const facts = "file:///facts.txt";
    const factsText = '; é\n{Fn+F2}="Café",é{Shift+Up}x\n';
    await session.open(facts, factsText);
    const inside = (needle) => positionOf(factsText, factsText.indexOf(needle) + 1, utf8);
    const hover = await session.connection.sendRequest(HoverRequest.type, {
        textDocument: { uri: facts },
        position: inside("{Shift+Up}"),
    });
    check("hover: a key's written form, pair and bracket", () => {
        assert.equal(hover.contents.value, "{Shift+Up}\nkeystroke 38 48\nShift bracket 83 7E … 83 FE");
        assert.deepEqual(hover.range, rangeOf(factsText, factsText.indexOf("{Shift+Up}"),
            factsText.indexOf("{Shift+Up}") + 10, utf8));
    });
    const header = await session.connection.sendRequest(HoverRequest.type, {
        textDocument: { uri: facts },
        position: inside("{Fn+F2}"),
    });
    check("hover: a header's budgets", () =>
        assert.equal(header.contents.value,
            "Fn+F2\ntitle 4/55 bytes\nbody 5/255 keystrokes, 10/510 bytes"));
    const symbols = await session.connection.sendRequest(DocumentSymbolRequest.type, {
        textDocument: { uri: facts },
    });
    check("documentSymbol: the macro with its title and budgets", () => {
        assert.equal(symbols.length, 1);
        assert.equal(symbols[0].name, "Fn+F2");
        assert.equal(symbols[0].detail, "Café · title 4/55 · 5/255 keystrokes · body 10/510 bytes");
        assert.deepEqual(symbols[0].selectionRange, rangeOf(factsText, 4, 11, utf8));
    });
    const completion = await session.connection.sendRequest(CompletionRequest.type, {
        textDocument: { uri: facts },
        position: positionOf(factsText, factsText.length, utf8),
    });
    check("completion at a line's start: headers of the slots not defined", () => {
        const headers = completion.items.filter((i) => i.label.startsWith("{Fn+F") && i.label.endsWith('="",'));
        assert.deepEqual(headers.map((i) => i.label),
            [1, 3, 4, 5, 6, 7, 8, 9, 10].map((n) => `{Fn+F${n}}="",`));
    });
    await session.close(facts);
    check("encoding negotiated", () =>
        assert.equal(session.result.capabilities.positionEncoding, utf8 ? "utf-8" : "utf-16"));
    const status = await session.stop();
    check("lines: exit status 0 after shutdown", () => assert.equal(status, 0));
}

for (const utf8 of [false, true]) {
    await runCases(utf8);
    await runExamples(utf8);
    await runLinesAndEdits(utf8);
}
console.log(`${checks - failures} of ${checks} checks passed`);
process.exit(failures === 0 ? 0 : 1);
