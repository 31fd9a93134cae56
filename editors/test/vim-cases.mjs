// Writes the tricky lines of grammar-cases.mjs as Vim's syntax test reads them (JSON on
// standard output): each case's lines and, for the first and the last character of every
// token, its byte column in UTF-8 and the Vim syntax group that the token's scopes stand for.
// Vim holds no NUL in a line, so the cases with one are left out.
import { cases } from "./grammar-cases.mjs";

// The most telling scope first; a token of a container alone (gaps in a header) is not checked.
function vimGroup(scopes) {
    const has = name => scopes.split(" ").some(s => s.startsWith(name));
    if (has("comment.line")) return has("meta.header") ? "kastrelHeaderComment" : has("meta.key") ? "kastrelTabComment" : "kastrelComment";
    const table = [
        ["string.quoted.double.title", "kastrelTitle"],
        ["punctuation.separator.header", "kastrelTitleComma"],
        ["entity.name.function.slot", "kastrelSlot"],
        ["invalid.illegal.slot", "kastrelBadSlot"],
        ["punctuation.definition.header", "kastrelHeaderBrace"],
        ["keyword.operator.assignment", "kastrelAssign"],
        ["punctuation.definition.key", "kastrelKeyBrace"],
        ["storage.modifier", "kastrelModifier"],
        ["punctuation.separator.modifier", "kastrelKeyPlus"],
        ["support.constant.key", "kastrelKeyName"],
        ["invalid.illegal.unknown-key", "kastrelUnknownKey"],
        ["punctuation.definition.file-name", "kastrelChainAngle"],
        ["string.unquoted.file-name", "kastrelChainFile"],
        ["entity.name.function.call", "kastrelChainSlot"],
        ["invalid.illegal.untypeable", "kastrelUntypeable"],
        ["meta.character.double-byte", "kastrelDoubleByte"],
        ["meta.quoted", "kastrelQuoted"],
        ["meta.key", "kastrelKey"],
        ["meta.function-call.chain", "kastrelChain"],
        ["meta.header", null],
    ];
    for (const [scope, group] of table) if (has(scope)) return group;
    return "";
}

const out = [];
for (const c of cases) {
    if (c.text.includes("\u0000")) continue;
    const lines = c.text.split("\n");
    const checks = [];
    c.tokens.forEach((tokens, index) => {
        let column = 1;
        for (const [text, scopes] of tokens) {
            const bytes = Buffer.byteLength(text);
            const group = vimGroup(scopes);
            const last = [...text].pop();
            if (group !== null && bytes > 0) {
                checks.push({ line: index + 1, column, group, text });
                const lastColumn = column + bytes - Buffer.byteLength(last);
                if (lastColumn !== column) checks.push({ line: index + 1, column: lastColumn, group, text });
            }
            column += bytes;
        }
    });
    out.push({ name: c.name, lines, checks });
}
process.stdout.write(JSON.stringify(out));
