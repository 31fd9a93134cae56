// Writes the tricky lines of grammar-cases.mjs as the Vim and Emacs tests read them (JSON on
// standard output): node editor-cases.mjs vim|emacs. Each case has its lines and, for the
// first and the last character of every token, where it is and what the token's scopes stand
// for there: for Vim the byte column in UTF-8 and the syntax group, for Emacs the position in
// the buffer and the face. Vim holds no NUL in a line, so it gets no case with one.
import { cases } from "./grammar-cases.mjs";

const has = (scopes, name) => scopes.split(" ").some(s => s.startsWith(name));

// The most telling scope first; a token of a container alone (gaps in a header) is not checked.
function vimGroup(scopes) {
    if (has(scopes, "invalid.illegal.comment-too-long")) return "kastrelCommentOver";
    if (has(scopes, "invalid.illegal.title-too-long")) return "kastrelTitleOver";
    if (has(scopes, "comment.line")) {
        return has(scopes, "meta.header") ? "kastrelHeaderComment" : has(scopes, "meta.key") ? "kastrelTabComment" : "kastrelComment";
    }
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
    for (const [scope, group] of table) if (has(scopes, scope)) return group;
    return "";
}

// Emacs shows every quoted stretch as a string and leaves separators and gaps plain.
function emacsFace(scopes) {
    const table = [
        ["invalid.illegal.comment-too-long", "font-lock-warning-face"],
        ["invalid.illegal.title-too-long", "font-lock-warning-face"],
        ["punctuation.definition.comment", "font-lock-comment-delimiter-face"],
        ["comment.line", "font-lock-comment-face"],
        ["string.quoted.double.title", "font-lock-string-face"],
        ["meta.quoted", "font-lock-string-face"],
        ["entity.name.function", "font-lock-function-name-face"],
        ["invalid", "font-lock-warning-face"],
        ["keyword.operator.assignment", "font-lock-keyword-face"],
        ["punctuation.definition", "font-lock-delimiter-face"],
        ["punctuation.separator.modifier", "font-lock-delimiter-face"],
        ["storage.modifier", "font-lock-builtin-face"],
        ["support.constant.key", "font-lock-constant-face"],
        ["string.unquoted.file-name", "font-lock-string-face"],
        ["meta.character.double-byte", "kastrel-double-byte-face"],
    ];
    for (const [scope, face] of table) if (has(scopes, scope)) return face;
    return null;
}

function vimChecks(c) {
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
    return checks;
}

function emacsChecks(c) {
    const checks = [];
    let position = 1;
    for (const tokens of c.tokens) {
        for (const [text, scopes] of tokens) {
            const length = [...text].length;
            const face = emacsFace(scopes);
            if (length > 0) checks.push({ position, face, text });
            if (length > 1) checks.push({ position: position + length - 1, face, text });
            position += length;
        }
        position += 1;  // the line feed
    }
    return checks;
}

const editor = process.argv[2];
if (editor !== "vim" && editor !== "emacs") {
    console.error("usage: node editor-cases.mjs vim|emacs");
    process.exit(2);
}

const out = [];
for (const c of cases) {
    if (editor === "vim") {
        if (c.text.includes("\u0000")) continue;
        out.push({ name: c.name, lines: c.text.split("\n"), checks: vimChecks(c) });
    } else {
        out.push({ name: c.name, text: c.text, checks: emacsChecks(c) });
    }
}
process.stdout.write(JSON.stringify(out));
