// Checks the manifest of the packed extension: node vsix-manifest.mjs MANIFEST VERSION, with
// KASTREL_LSP the server. The name, the version (the project's, as vsce needs it), the
// language with its configuration and the .kmac extension, the grammar, the four settings,
// and every semantic token type and modifier of kastrel-lsp's legend either standard or
// contributed, so that VS Code colours them. Prints each fault; exits non-zero on one.
import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";

const [manifestPath, version] = process.argv.slice(2);
const m = JSON.parse(readFileSync(manifestPath, "utf8"));
let faults = 0;
const want = (what, ok) => {
    if (!ok) {
        console.log(`manifest: ${what}`);
        faults++;
    }
};

want(`name is ${m.name}`, m.name === "kastrel");
want(`version is ${m.version}, the project is ${version}`, m.version === version);
want(`main is ${m.main}`, m.main === "./extension.js");
const c = m.contributes || {};
const language = (c.languages || []).find(l => l.id === "kastrel");
want("no language kastrel with a configuration and .kmac",
     language && language.configuration && (language.extensions || []).includes(".kmac"));
const grammar = (c.grammars || []).find(g => g.language === "kastrel");
want("no grammar source.kastrel", grammar && grammar.scopeName === "source.kastrel" && grammar.path);
const properties = (c.configuration || {}).properties || {};
for (const key of ["kastrel.codePage", "kastrel.strict", "kastrel.lints", "kastrel.serverPath"]) {
    want(`no setting ${key}`, key in properties);
}

// The server's legend, from its answer to initialize.
function legend() {
    return new Promise((resolve, reject) => {
        const server = spawn(process.env.KASTREL_LSP, [], { stdio: ["pipe", "pipe", "inherit"] });
        let buffer = Buffer.alloc(0);
        server.stdout.on("data", chunk => {
            buffer = Buffer.concat([buffer, chunk]);
            const header = buffer.indexOf("\r\n\r\n");
            if (header < 0) return;
            const length = Number(/Content-Length: (\d+)/i.exec(buffer.slice(0, header).toString())[1]);
            if (buffer.length < header + 4 + length) return;
            const reply = JSON.parse(buffer.slice(header + 4, header + 4 + length).toString());
            server.kill();
            resolve(reply.result.capabilities.semanticTokensProvider.legend);
        });
        server.on("error", reject);
        const body = JSON.stringify({ jsonrpc: "2.0", id: 1, method: "initialize", params: { capabilities: {} } });
        server.stdin.write(`Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`);
    });
}
const STANDARD_TYPES = ["namespace", "type", "class", "enum", "interface", "struct", "typeParameter", "parameter",
                        "variable", "property", "enumMember", "event", "function", "method", "macro", "keyword",
                        "modifier", "comment", "string", "number", "regexp", "operator", "decorator"];
const STANDARD_MODIFIERS = ["declaration", "definition", "readonly", "static", "deprecated", "abstract", "async",
                            "modification", "documentation", "defaultLibrary"];
const { tokenTypes, tokenModifiers } = await legend();
const types = STANDARD_TYPES.concat((c.semanticTokenTypes || []).map(t => t.id));
const modifiers = STANDARD_MODIFIERS.concat((c.semanticTokenModifiers || []).map(t => t.id));
for (const type of tokenTypes) want(`the server's token type ${type} is not contributed`, types.includes(type));
for (const modifier of tokenModifiers) {
    want(`the server's token modifier ${modifier} is not contributed`, modifiers.includes(modifier));
}
const scopes = ((c.semanticTokenScopes || []).find(s => s.language === "kastrel") || {}).scopes || {};
for (const type of Object.keys(scopes)) want(`semanticTokenScopes names ${type}, no type of the server`, tokenTypes.includes(type));
if (faults === 0) console.log(`manifest: ${m.name} ${m.version}, ${tokenTypes.length} token types, all contributed`);
process.exitCode = faults === 0 ? 0 : 1;
