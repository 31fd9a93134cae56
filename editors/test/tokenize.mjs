// Tokenizes text with the TextMate grammar through vscode-textmate and vscode-oniguruma, the
// engine VS Code runs, and gives each line's tokens as [text, scopes] with the root scope left
// out and neighbours of the same scopes joined.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import oniguruma from "vscode-oniguruma";
import textmate from "vscode-textmate";

const require = createRequire(import.meta.url);

export async function loadGrammar(path) {
    const wasm = readFileSync(require.resolve("vscode-oniguruma/release/onig.wasm"));
    await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
    const registry = new textmate.Registry({
        onigLib: Promise.resolve({
            createOnigScanner: patterns => new oniguruma.OnigScanner(patterns),
            createOnigString: text => new oniguruma.OnigString(text),
        }),
        loadGrammar: async () => textmate.parseRawGrammar(readFileSync(path, "utf8"), path),
    });
    return registry.loadGrammar("source.kastrel");
}

// Lines end at CR LF, LF or CR, as an editor splits them.
export function tokenizeText(grammar, text) {
    const lines = text.split(/\r\n|\n|\r/);
    let state = textmate.INITIAL;
    return lines.map(line => {
        const result = grammar.tokenizeLine(line, state);
        state = result.ruleStack;
        const tokens = [];
        for (const token of result.tokens) {
            const piece = line.slice(token.startIndex, token.endIndex);
            const scopes = token.scopes.slice(1).join(" ");
            const last = tokens[tokens.length - 1];
            if (last && last[1] === scopes) last[0] += piece;
            else tokens.push([piece, scopes]);
        }
        return tokens;
    });
}
