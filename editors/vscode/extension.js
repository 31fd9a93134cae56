// The VS Code client: gives .txt files that are macro sources the language "kastrel", keeps
// the file encoding of the language in step with kastrel.codePage, and runs kastrel-lsp with
// the kastrel.* settings.
const vscode = require("vscode");
const { LanguageClient } = require("vscode-languageclient/node");
const { isMacroSource } = require("./detection");

const LANGUAGE = "kastrel";
let client;

// With a code page the server takes the document as UTF-8 and converts it; without one every
// character U+0000 to U+00FF is one byte of the file, which is what Latin-1 gives.
function encodingFor(codePage) {
    return codePage ? "utf8" : "iso88591";
}

function settings() {
    const config = vscode.workspace.getConfiguration("kastrel");
    return {
        codePage: config.get("codePage", null) || null,
        strict: config.get("strict", false),
        lints: config.get("lints", {}),
        serverPath: config.get("serverPath", "kastrel-lsp") || "kastrel-lsp",
    };
}

// A source that was read in another encoding than its settings ask for (a .txt file opens
// before it is known to be a source) is read again, where this VS Code can, unless it holds
// changes: read as UTF-8, a file of bytes would lose every byte that is no UTF-8.
async function reread(document, codePage) {
    const wanted = encodingFor(codePage);
    if (typeof document.encoding !== "string" || document.encoding === wanted || document.isDirty) return document;
    return vscode.workspace.openTextDocument(document.uri, { encoding: wanted });
}

// A manifest's firstLine cannot win over Plain Text's own claim on .txt, so the rule is
// applied here to every plain-text .txt document that opens.
async function detect(document) {
    if (document.languageId === LANGUAGE) return reread(document, settings().codePage);
    if (document.languageId !== "plaintext" || !/\.txt$/i.test(document.fileName)) return document;
    if (!isMacroSource(document.getText(new vscode.Range(0, 0, 200, 0)))) return document;
    const source = await vscode.languages.setTextDocumentLanguage(document, LANGUAGE);
    return reread(source, settings().codePage);
}

async function applyEncoding(codePage) {
    const files = vscode.workspace.getConfiguration("files", { languageId: LANGUAGE });
    const wanted = encodingFor(codePage);
    if (files.get("encoding") !== wanted) {
        await files.update("encoding", wanted, vscode.ConfigurationTarget.Global, true);
    }
}

function startClient(context, current) {
    const { serverPath, ...options } = current;
    client = new LanguageClient(
        LANGUAGE, "kastrel-lsp",
        { command: serverPath, args: [] },
        {
            documentSelector: [{ language: LANGUAGE }],
            initializationOptions: { kastrel: options },
            synchronize: { configurationSection: "kastrel" },
        });
    context.subscriptions.push({ dispose: () => client && client.stop() });
    return client.start();
}

async function activate(context) {
    context.subscriptions.push(vscode.workspace.onDidOpenTextDocument(detect));
    for (const document of vscode.workspace.textDocuments) await detect(document);
    let current = settings();
    await applyEncoding(current.codePage);
    context.subscriptions.push(vscode.workspace.onDidChangeConfiguration(async event => {
        if (!event.affectsConfiguration("kastrel")) return;
        const previous = current;
        current = settings();
        if (current.codePage !== previous.codePage) {
            await applyEncoding(current.codePage);
            for (const document of vscode.workspace.textDocuments) {
                if (document.languageId === LANGUAGE) await reread(document, current.codePage);
            }
        }
        // A new program needs a new client; the other settings reach the running server.
        if (current.serverPath !== previous.serverPath && client) {
            await client.stop();
            await startClient(context, current);
        }
    }));
    await startClient(context, current);
}

function deactivate() {
    return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate, encodingFor, settings };
