// The TextMate grammar of macro source, built from the key-name table as kastrel --list-keys
// prints it. generate.mjs writes it to kastrel.tmLanguage.json; the grammar test builds it
// again from the kastrel it is given and compares.
//
// The grammar is line-based, as TextMate grammars are. What it follows of the language:
// - a ';' opens a comment at the start of a line, or after a tab or NUL, with spaces, tabs or
//   NULs between; anywhere else it is typed text. The comment runs to the line's end, and
//   from its 80th character after the ';' on it ends the run (a carriage return before the
//   line feed counts too, which an editor does not show: there the server tells);
// - a '"' starts a quoted stretch, wherever it stands outside a comment, and the stretch runs
//   to the next '"', over lines: after a header's '=' it is the title, elsewhere typed text;
//   its 56th character ends the run (marked where the stretch starts on the same line);
// - spaces, tabs and NULs inside braces are dropped, so `{ Shift + F3 }` is `{SHIFT+F3}`;
//   in a quoted stretch they are copied, so there such a brace group names no key;
// - a header is a brace group directly followed by '=' (tabs and NULs between are dropped).
//   Its slot is the digit that stands fifth after the '{' (1 to 9), or 10 when the sixth is
//   '0'; any other name is a header the compiler refuses;
// - a key name is found in the table after upper-casing; `{Fn+F1}` to `{Fn+F10}` are chain
//   calls, with a file name in angle brackets or without;
// - without a code page, a character from U+0080 to U+009F (a lead byte, as a file opened as
//   Latin-1 shows it) and the character after it are one double-byte character, so a '{' right
//   after it is no key token. Lead bytes from 0xE0 on are left alone: in a file opened as
//   UTF-8 (with a code page) those characters are letters;
// - bytes that no key types: control characters, a '}' outside a key name, and a double-byte
//   character whose second byte has no keystroke.
// Key names broken over lines and the lead bytes left alone are the language server's
// semantic tokens to mark.

// Spaces, tabs and NULs, dropped inside braces.
const GAP = "[ \\t\\x00]*";
// One character of a brace group that is kept: no brace, quote or dropped byte.
const KEPT = "[^}\" \\t\\x00]";
// Untypeable as ordinary characters: controls (tab, line ends and NUL are dropped before).
const CONTROL = "\\x01-\\x08\\x0B\\x0C\\x0E-\\x1F";
const LEAD = "[\\x{80}-\\x{9F}]";
// Second bytes that no key types; with their lead they are skipped.
const BAD_TRAIL = `[${CONTROL}{}\\x{F0}-\\x{F2}]`;
// A comment: its ';', up to 79 characters after it, and from the 80th on what ends the run.
const COMMENT = "((;)(?:.{0,79})(.*))";
const commentCaptures = {
    1: { name: "comment.line.semicolon.kastrel" },
    2: { name: "punctuation.definition.comment.kastrel" },
    3: { name: "invalid.illegal.comment-too-long.kastrel" },
};
// A ';' after a tab or NUL (spaces between) opens a comment, even inside braces.
const TAB_THEN_COMMENT = "[\\t\\x00](?=[ \\t\\x00]*;)";

function escape(c) {
    return /[A-Za-z0-9]/.test(c) ? c : `\\${c}`;
}

// A name written with gaps allowed between every two characters.
function spaced(text, gap = GAP) {
    return [...text].map(escape).join(gap);
}

function alternatives(words, gap = GAP) {
    const sorted = [...new Set(words)].sort((a, b) => b.length - a.length || (a < b ? -1 : 1));
    return `(?:${sorted.map(word => spaced(word, gap)).join("|")})`;
}

// The table's names, upper case without braces or spaces, from kastrel --list-keys lines.
export function keyNamesFromListing(listing) {
    const names = [];
    for (const line of listing.split("\n")) {
        const match = /^\{(.*)\}  [0-9A-F]{2} [0-9A-F]{2}$/.exec(line);
        if (match) names.push(match[1].replace(/ /g, "").toUpperCase());
    }
    return names;
}

export function buildGrammar(keyNames) {
    const byModifier = { SHIFT: [], CTRL: [], ALT: [], "": [] };
    for (const name of keyNames) {
        const plus = name.indexOf("+");
        const modifier = plus > 0 ? name.slice(0, plus) : "";
        if (modifier === "FN") continue;  // chain calls, below
        if (!(modifier in byModifier)) throw new Error(`no modifier ${modifier} in ${name}`);
        byModifier[modifier].push(modifier ? name.slice(plus + 1) : name);
    }
    byModifier[""].push("ALT");  // the Alt tap: no row of the table, a key of its own
    const keyCaptures = {
        1: { name: "punctuation.definition.key.begin.kastrel" },
        2: { name: "punctuation.definition.file-name.begin.kastrel" },
        3: { name: "string.unquoted.file-name.kastrel" },
        4: { name: "punctuation.definition.file-name.end.kastrel" },
    };
    // Key tokens with the gaps the compiler drops between their characters: spaces, tabs and
    // NULs in a body, none in a quoted stretch, where they are copied.
    const keyRules = gap => {
        // Each modifier with the keys it has, then the keys without one (the Alt tap among them).
        const keyAlternatives = ["SHIFT", "CTRL", "ALT"]
            .map(m => `(${spaced(m, gap)})${gap}(\\+)${gap}(${alternatives(byModifier[m], gap)})`)
            .concat(`(${alternatives(byModifier[""], gap)})`)
            .join("|");
        const chainFile = `(?:(<)(${gap}(?:[^<>}" \\t\\x00]${gap}){0,39})(>)${gap})`;
        const fnKey = `${spaced("FN", gap)}${gap}\\+${gap}${spaced("F", gap)}${gap}(?:1${gap}0|[1-9])`;
        return {
            chainCall: {
                comment: "Fn+F1 to Fn+F10: a call of a macro of this file or of the file named in '<' '>'.",
                name: "meta.function-call.chain.kastrel",
                match: `(?i)(\\{)${gap}${chainFile}?(${fnKey})${gap}(\\})`,
                captures: {
                    ...keyCaptures,
                    5: { name: "entity.name.function.call.kastrel" },
                    6: { name: "punctuation.definition.key.end.kastrel" },
                },
            },
            key: {
                comment: "A key name of the table, any case; a chain file name in front is dropped.",
                name: "meta.key.kastrel",
                match: `(?i)(\\{)${gap}${chainFile}?(?:${keyAlternatives})${gap}(\\})`,
                captures: {
                    ...keyCaptures,
                    5: { name: "storage.modifier.kastrel" },
                    6: { name: "punctuation.separator.modifier.kastrel" },
                    7: { name: "support.constant.key.kastrel" },
                    8: { name: "storage.modifier.kastrel" },
                    9: { name: "punctuation.separator.modifier.kastrel" },
                    10: { name: "support.constant.key.kastrel" },
                    11: { name: "storage.modifier.kastrel" },
                    12: { name: "punctuation.separator.modifier.kastrel" },
                    13: { name: "support.constant.key.kastrel" },
                    14: { name: "support.constant.key.kastrel" },
                    15: { name: "punctuation.definition.key.end.kastrel" },
                },
            },
        };
    };
    const body = keyRules(GAP);
    const quoted = keyRules("");
    const slotName = `${GAP}(?:${KEPT}${GAP}){4}[1-9]${GAP}(?:${KEPT}${GAP}){0,13}` +
                     `|${GAP}(?:${KEPT}${GAP}){5}0${GAP}(?:${KEPT}${GAP}){0,12}`;
    const anyName = `(?:[^}"\\t\\x00]|${TAB_THEN_COMMENT.replace("(?=", "(?!")})*`;
    const headerStart = `(\\{)(?:(${slotName})|(${anyName}))(\\})[\\t\\x00]*(=)`;
    const headerCaptures = {
        1: { name: "punctuation.definition.header.begin.kastrel" },
        2: { name: "entity.name.function.slot.kastrel" },
        3: { name: "invalid.illegal.slot.kastrel" },
        4: { name: "punctuation.definition.header.end.kastrel" },
        5: { name: "keyword.operator.assignment.kastrel" },
    };
    return {
        $schema: "https://raw.githubusercontent.com/martinring/tmlanguage/master/tmlanguage.json",
        name: "Kastrel macro source",
        scopeName: "source.kastrel",
        fileTypes: ["kmac"],
        firstLineMatch: "^(?:[ \\t]*;|[ \\t]*\\{[ \\t]*[Ff][ \\t]*[Nn][ \\t]*\\+[ \\t]*[Ff])",
        patterns: [{ include: "#comment" }, { include: "#header" }, { include: "#body" }],
        repository: {
            comment: {
                comment: "A ';' at a line's start or after a tab or NUL, spaces between.",
                match: `(?:^|(?<=[\\t\\x00]))[ \\t\\x00]*${COMMENT}$`,
                captures: commentCaptures,
            },
            "tab-comment": {
                comment: "Inside braces a tab or NUL still lets a ';' open a comment.",
                match: `(?<=[\\t\\x00])[ \\t\\x00]*${COMMENT}$`,
                captures: commentCaptures,
            },
            header: {
                comment: "A header: after its '=' a quote, even after tabs, line ends or comments, opens the title.",
                name: "meta.header.kastrel",
                begin: headerStart,
                beginCaptures: headerCaptures,
                end: "(?<=,)|(?<=\")(?![\\t\\x00]*,)|(?<!\")(?=[^\\t\\x00\\n\";])|(?<=[^\\t\\x00])(?=;)",
                patterns: [
                    { include: "#comment" },
                    { include: "#title" },
                    { match: "(?<=\")[\\t\\x00]*(,)", captures: { 1: { name: "punctuation.separator.header.kastrel" } } },
                ],
            },
            title: {
                name: "string.quoted.double.title.kastrel",
                begin: "\"",
                beginCaptures: { 0: { name: "punctuation.definition.string.begin.kastrel" } },
                end: "\"",
                endCaptures: { 0: { name: "punctuation.definition.string.end.kastrel" } },
                patterns: [{ include: "#too-long" }],
            },
            "too-long": {
                comment: "Any quoted stretch of 56 characters or more ends the run (checked on one line).",
                match: `(?<="[^"]{55})[^"]+`,
                name: "invalid.illegal.title-too-long.kastrel",
            },
            body: {
                patterns: [
                    { include: "#double-byte" },
                    { include: "#quoted" },
                    { include: "#chain-call" },
                    { include: "#key" },
                    { include: "#unknown-key" },
                    { include: "#open-key" },
                    { include: "#untypeable" },
                ],
            },
            "double-byte": {
                comment: "A lead byte and the character after it; skipped whole when no key types that one.",
                patterns: [
                    { match: `${LEAD}${BAD_TRAIL}`, name: "invalid.illegal.untypeable.kastrel" },
                    { match: `${LEAD}[^"\\t\\x00]`, name: "meta.character.double-byte.kastrel" },
                ],
            },
            quoted: {
                comment: "A quoted stretch outside a header is typed, quotes and all; no comment opens in it.",
                name: "meta.quoted.kastrel",
                begin: "\"",
                end: "\"",
                patterns: [
                    { include: "#too-long" },
                    { include: "#double-byte" },
                    { include: "#quoted-chain-call" },
                    { include: "#quoted-key" },
                    { include: "#unknown-key" },
                    { include: "#untypeable" },
                ],
            },
            "chain-call": body.chainCall,
            key: body.key,
            "quoted-chain-call": quoted.chainCall,
            "quoted-key": quoted.key,
            "unknown-key": {
                comment: "A brace group on one line that names no key: skipped.",
                name: "meta.key.kastrel",
                match: `(\\{)(${anyName})(\\})`,
                captures: {
                    1: { name: "punctuation.definition.key.begin.kastrel" },
                    2: { name: "invalid.illegal.unknown-key.kastrel" },
                    3: { name: "punctuation.definition.key.end.kastrel" },
                },
            },
            "open-key": {
                comment: "A brace group that goes on over lines; the server's tokens tell what it names.",
                name: "meta.key.kastrel",
                begin: "\\{",
                beginCaptures: { 0: { name: "punctuation.definition.key.begin.kastrel" } },
                end: "\\}",
                endCaptures: { 0: { name: "punctuation.definition.key.end.kastrel" } },
                patterns: [{ include: "#tab-comment" }, { include: "#quoted" }],
            },
            untypeable: {
                match: `[${CONTROL}}]`,
                name: "invalid.illegal.untypeable.kastrel",
            },
        },
    };
}
