// The TextMate grammar in vscode-textmate with vscode-oniguruma, the engine VS Code runs:
// - the committed grammar is the one built from the key names of the kastrel under test;
// - the tricky lines of grammar-cases.mjs give exactly their tokens;
// - every key name of kastrel --list-keys, as written, in upper and lower case and spread out
//   with spaces, is a key (or a chain call), and one letter more makes it unknown;
// - every shipped example gives exactly the tokens of expected/NAME.tokens (opened as VS Code
//   opens it: as UTF-8 when it is meant for a code page, else as Latin-1).
// KASTREL names the kastrel program. UPDATE=1 writes the expected files anew, to be read over.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import { test } from "node:test";
import { buildGrammar, keyNamesFromListing } from "../textmate/grammar.mjs";
import { cases } from "./grammar-cases.mjs";
import { loadGrammar, tokenizeText } from "./tokenize.mjs";

const here = new URL(".", import.meta.url);
const grammarPath = new URL("../textmate/kastrel.tmLanguage.json", here).pathname;
const examples = new URL("../../examples/", here).pathname;
const kastrel = process.env.KASTREL;
assert.ok(kastrel, "KASTREL names the kastrel program");
const listing = execFileSync(kastrel, ["--list-keys"], { encoding: "latin1" });
const grammar = await loadGrammar(grammarPath);

test("the committed grammar is the one built from kastrel's key names", () => {
    const committed = JSON.parse(readFileSync(grammarPath, "utf8"));
    assert.deepEqual(committed, buildGrammar(keyNamesFromListing(listing)),
                     "run node editors/textmate/generate.mjs KASTREL");
});

for (const c of cases) {
    test(`line: ${c.name}`, () => {
        assert.deepEqual(tokenizeText(grammar, c.text), c.tokens);
    });
}

test("every key name of the table is a key, in any case and with spaces inside", () => {
    // The table's 180 rows, and the Alt tap where the listing shows it.
    const written = listing.split("\n").filter(Boolean).map(line => line.slice(1, line.indexOf("}  ")));
    assert.ok(written.length >= 180, `${written.length} key names`);
    for (const name of written) {
        const compact = name.replace(/ /g, "");
        const forms = [name, compact.toUpperCase(), compact.toLowerCase(), [...compact].join(" "), ` ${compact}\t`];
        for (const form of forms) {
            const tokens = tokenizeText(grammar, `{${form}}`)[0];
            const scope = /^fn\+f/i.test(compact) ? "meta.function-call.chain.kastrel" : "meta.key.kastrel";
            assert.ok(tokens.every(([, scopes]) => scopes.startsWith(scope)), `{${form}}: ${JSON.stringify(tokens)}`);
            assert.ok(!tokens.some(([, scopes]) => scopes.includes("invalid")), `{${form}}: ${JSON.stringify(tokens)}`);
        }
        const wrong = tokenizeText(grammar, `{${compact}Q}`)[0];
        assert.deepEqual(wrong[1], [`${compact}Q`, "meta.key.kastrel invalid.illegal.unknown-key.kastrel"], compact);
    }
});

// One line a token: LINE, the text as JSON, the scopes.
function listTokens(lines) {
    const out = [];
    lines.forEach((tokens, index) => {
        for (const [text, scopes] of tokens) out.push(`${index + 1}\t${JSON.stringify(text)}\t${scopes}`);
    });
    return out.join("\n") + "\n";
}

const codePageExamples = new Set(["accents.txt"]);
for (const name of readdirSync(examples).filter(n => n.endsWith(".txt")).sort()) {
    test(`example: ${name}`, () => {
        const text = readFileSync(examples + name, codePageExamples.has(name) ? "utf8" : "latin1");
        const listed = listTokens(tokenizeText(grammar, text));
        const expectedPath = new URL(`expected/${name.replace(/\.txt$/, ".tokens")}`, here);
        if (process.env.UPDATE === "1") writeFileSync(expectedPath, listed);
        assert.equal(listed, readFileSync(expectedPath, "utf8"));
    });
}
