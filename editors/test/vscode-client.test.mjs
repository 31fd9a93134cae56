// The VS Code extension's client code, loaded in node with a stub of the vscode module and of
// vscode-languageclient's LanguageClient: it gives macro sources among .txt files the language
// kastrel, sets files.encoding for the language from kastrel.codePage and reads a source
// opened in another encoding again, and starts kastrel-lsp with the configured settings; and
// the detection rule on a table of texts. Last, the same extension with the real
// vscode-languageclient (from editors/vscode/node_modules) and a stub vscode that answers
// anything: it starts kastrel-lsp (KASTREL_LSP) with the settings as initializationOptions.
import assert from "node:assert/strict";
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import Module from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

const require = Module.createRequire(import.meta.url);
const extensionPath = new URL("../vscode/extension.js", import.meta.url).pathname;
const { isMacroSource } = require("../vscode/detection.js");

// A stub vscode with the settings given, recording what the extension asks of it.
function makeWorld(config, documents) {
    const world = { config: { ...config }, encodingUpdates: [], languageSets: [], reopened: [], clients: [], listeners: {} };
    const configuration = section => ({
        get: (key, fallback) => {
            const full = `${section}.${key}`;
            return full in world.config ? world.config[full] : fallback;
        },
        update: async (key, value, target, overrideInLanguage) => {
            world.encodingUpdates.push({ section, key, value, target, overrideInLanguage });
            world.config[`${section}.${key}`] = value;
        },
    });
    world.vscode = {
        ConfigurationTarget: { Global: 1, Workspace: 2 },
        Range: class { constructor(...args) { this.args = args; } },
        languages: {
            setTextDocumentLanguage: async (document, language) => {
                world.languageSets.push([document.fileName, language]);
                document.languageId = language;
                return document;
            },
        },
        workspace: {
            textDocuments: documents,
            openTextDocument: async (uri, options) => {
                world.reopened.push([uri, options.encoding]);
                const document = documents.find(d => d.uri === uri);
                if (document) document.encoding = options.encoding;
                return document;
            },
            getConfiguration: (section, scope) => {
                if (section === "files") assert.deepEqual(scope, { languageId: "kastrel" });
                return configuration(section);
            },
            onDidOpenTextDocument: listener => { world.listeners.open = listener; return { dispose() {} }; },
            onDidChangeConfiguration: listener => { world.listeners.config = listener; return { dispose() {} }; },
        },
    };
    world.languageclient = {
        LanguageClient: class {
            constructor(id, name, serverOptions, clientOptions) {
                Object.assign(this, { id, name, serverOptions, clientOptions, started: false, stopped: false });
                world.clients.push(this);
            }
            async start() { this.started = true; }
            async stop() { this.stopped = true; }
        },
    };
    return world;
}

// Loads extension.js afresh with the world's stubs in place of vscode and, unless the world
// has none, of the client library.
function loadExtension(world) {
    const originalLoad = Module._load;
    Module._load = function (request, parent, isMain) {
        if (request === "vscode") return world.vscode;
        if (request === "vscode-languageclient/node" && world.languageclient) return world.languageclient;
        return originalLoad.call(this, request, parent, isMain);
    };
    try {
        for (const key of Object.keys(require.cache)) {
            if (key === extensionPath || key.includes("vscode-languageclient")) delete require.cache[key];
        }
        return require(extensionPath);
    } finally {
        Module._load = originalLoad;
    }
}

// Everything of vscode that a test does not give: callable, constructible, and giving the same
// again for any property, so that the real client library finds what it asks for.
function anything(given = {}) {
    const made = {};
    return new Proxy(function () {}, {
        get(target, property) {
            if (property in given) return given[property];
            if (property === "then") return undefined;
            if (property === Symbol.toPrimitive) return () => "";
            if (property === Symbol.iterator) return function* () {};
            if (property === "dispose") return () => {};
            if (!(property in made)) made[property] = anything();
            return made[property];
        },
        apply: () => anything(),
        construct: () => anything(),
    });
}

const doc = (fileName, text, languageId = "plaintext", more = {}) =>
    ({ fileName, uri: `file://${fileName}`, languageId, getText: () => text, ...more });
const context = () => ({ subscriptions: [] });

test("detection rule", () => {
    const table = [
        ["; a comment\n{Fn+F1}=x", true],
        ["{Fn+F1}=\"T\",x", true],
        ["{fn+f10}=", true],
        ["{ FN + F2 }=x", true],
        ["\n\n  \t\r\n  ; indented comment", true],
        ["\uFEFF{Fn+F1}=x", true],
        ["\t{Fn+F3}=x", true],
        ["Dear Jo,\n; not a macro", false],
        ["{Enter}", false],
        ["{F1}=x", false],
        ["", false],
        ["   \n\t\n", false],
        [" ".repeat(4000) + ";", false],
    ];
    for (const [text, expected] of table) assert.equal(isMacroSource(text), expected, JSON.stringify(text));
});

test("activation: detects .txt macro sources, sets Latin-1 without a code page, starts the server", async () => {
    const documents = [
        doc("/w/macros.txt", "; macros\n{Fn+F1}=x"),
        doc("/w/letter.txt", "Dear Jo,"),
        doc("/w/notes.md", "; looks like one"),
        doc("/w/SIGN.TXT", "{Fn+F2}=\"Sign\",Jo"),
        doc("/w/other.txt", "; already something else", "markdown"),
    ];
    const world = makeWorld({ "kastrel.lints": { "typed-semicolon": false } }, documents);
    const extension = loadExtension(world);
    await extension.activate(context());
    assert.deepEqual(world.languageSets, [["/w/macros.txt", "kastrel"], ["/w/SIGN.TXT", "kastrel"]]);
    assert.deepEqual(world.encodingUpdates,
                     [{ section: "files", key: "encoding", value: "iso88591", target: 1, overrideInLanguage: true }]);
    assert.equal(world.clients.length, 1);
    const [client] = world.clients;
    assert.equal(client.started, true);
    assert.deepEqual(client.serverOptions, { command: "kastrel-lsp", args: [] });
    assert.deepEqual(client.clientOptions.documentSelector, [{ language: "kastrel" }]);
    assert.deepEqual(client.clientOptions.initializationOptions,
                     { kastrel: { codePage: null, strict: false, lints: { "typed-semicolon": false } } });
    assert.equal(client.clientOptions.synchronize.configurationSection, "kastrel");

    // A document opened later goes through the same rule.
    await world.listeners.open(doc("/w/later.txt", "\n;x"));
    await world.listeners.open(doc("/w/plain.txt", "x;"));
    assert.deepEqual(world.languageSets.slice(2), [["/w/later.txt", "kastrel"]]);
    assert.deepEqual(world.reopened, [], "this VS Code tells no document's encoding");
});

test("a source read in another encoding is read again, unless it holds changes", async () => {
    const documents = [
        doc("/w/macros.txt", "; macros", "plaintext", { encoding: "utf8", isDirty: false }),
        doc("/w/edited.txt", "; macros", "plaintext", { encoding: "utf8", isDirty: true }),
        doc("/w/right.txt", "; macros", "plaintext", { encoding: "iso88591", isDirty: false }),
        doc("/w/named.kmac", "x", "kastrel", { encoding: "utf8", isDirty: false }),
        doc("/w/letter.txt", "Dear Jo,", "plaintext", { encoding: "utf8", isDirty: false }),
    ];
    const world = makeWorld({}, documents);
    const extension = loadExtension(world);
    await extension.activate(context());
    assert.deepEqual(world.reopened, [["file:///w/macros.txt", "iso88591"], ["file:///w/named.kmac", "iso88591"]]);

    // With a code page the open sources are read again as UTF-8.
    world.config["kastrel.codePage"] = "437";
    await world.listeners.config({ affectsConfiguration: section => section === "kastrel" });
    assert.deepEqual(world.reopened.slice(2),
                     [["file:///w/macros.txt", "utf8"], ["file:///w/right.txt", "utf8"], ["file:///w/named.kmac", "utf8"]]);
});

test("settings: a code page means UTF-8, and every setting reaches the server", async () => {
    const world = makeWorld({
        "kastrel.codePage": "932", "kastrel.strict": true, "kastrel.lints": { "body-near-limit": false },
        "kastrel.serverPath": "/opt/kastrel/bin/kastrel-lsp", "files.encoding": "utf8",
    }, []);
    const extension = loadExtension(world);
    await extension.activate(context());
    assert.deepEqual(world.encodingUpdates, [], "files.encoding is already utf8");
    const [client] = world.clients;
    assert.deepEqual(client.serverOptions, { command: "/opt/kastrel/bin/kastrel-lsp", args: [] });
    assert.deepEqual(client.clientOptions.initializationOptions,
                     { kastrel: { codePage: "932", strict: true, lints: { "body-near-limit": false } } });

    // The code page goes away: the files are Latin-1 again; the server stays.
    world.config["kastrel.codePage"] = null;
    await world.listeners.config({ affectsConfiguration: section => section === "kastrel" });
    assert.deepEqual(world.encodingUpdates.map(u => u.value), ["iso88591"]);
    assert.equal(world.clients.length, 1);

    // Another server program: the client is started again with it.
    world.config["kastrel.serverPath"] = "/usr/bin/kastrel-lsp";
    await world.listeners.config({ affectsConfiguration: section => section === "kastrel" });
    assert.equal(client.stopped, true);
    assert.equal(world.clients.length, 2);
    assert.deepEqual(world.clients[1].serverOptions, { command: "/usr/bin/kastrel-lsp", args: [] });
    assert.equal(world.clients[1].started, true);

    // Other sections are none of its business.
    await world.listeners.config({ affectsConfiguration: section => section === "editor" });
    assert.equal(world.clients.length, 2);
    assert.equal(extension.encodingFor("850"), "utf8");
    assert.equal(extension.encodingFor(null), "iso88591");
});

test("with the real vscode-languageclient, kastrel-lsp starts with the configured settings", async () => {
    const server = process.env.KASTREL_LSP;
    assert.ok(server, "KASTREL_LSP names the server");
    const work = mkdtempSync(join(tmpdir(), "kastrel-vscode-"));
    try {
        // The server program the settings name: kastrel-lsp, with what it reads kept aside.
        const log = join(work, "to-server.log");
        const wrapper = join(work, "kastrel-lsp");
        writeFileSync(wrapper, `#!/bin/sh\ntee '${log}' | exec '${server}'\n`);
        chmodSync(wrapper, 0o755);
        const world = makeWorld({
            "kastrel.codePage": "850", "kastrel.strict": true, "kastrel.lints": { "chain-name": false },
            "kastrel.serverPath": wrapper, "files.encoding": "utf8",
        }, []);
        delete world.languageclient;
        const workspace = world.vscode.workspace;
        world.vscode = anything({
            version: "1.90.0",
            ConfigurationTarget: world.vscode.ConfigurationTarget,
            Range: world.vscode.Range,
            languages: anything(world.vscode.languages),
            workspace: anything({
                textDocuments: [], getConfiguration: workspace.getConfiguration,
                onDidOpenTextDocument: workspace.onDidOpenTextDocument,
                onDidChangeConfiguration: workspace.onDidChangeConfiguration,
            }),
        });
        const extension = loadExtension(world);
        await extension.activate(context());
        await extension.deactivate();
        const sent = readFileSync(log, "latin1");
        const body = sent.slice(sent.indexOf("\r\n\r\n") + 4);
        const length = Number(/^Content-Length: (\d+)/.exec(sent)[1]);
        const initialize = JSON.parse(body.slice(0, length));
        assert.equal(initialize.method, "initialize");
        assert.deepEqual(initialize.params.initializationOptions,
                         { kastrel: { codePage: "850", strict: true, lints: { "chain-name": false } } });
        assert.match(sent, /"method":"initialized"/);
        assert.match(sent, /"method":"shutdown"/);
    } finally {
        rmSync(work, { recursive: true, force: true });
    }
});
