// The one rule by which every editor package tells a macro source among text files: skipping
// a UTF-8 byte-order mark and the lines that hold nothing but spaces, tabs and carriage
// returns, the first other line, after its spaces and tabs, begins with ';' or with a header
// '{Fn+F' (any case, spaces allowed inside the brace). Only the first 4000 characters are
// looked at.
const LOOKED_AT = 4000;

function isMacroSource(text) {
    const start = text.slice(0, LOOKED_AT).replace(/^\uFEFF/, "");
    const match = /^[ \t\r\n]*(.)/.exec(start);
    if (!match) return false;
    const rest = start.slice(match.index + match[0].length - 1);
    return rest.startsWith(";") || /^\{[ \t]*f[ \t]*n[ \t]*\+[ \t]*f/i.test(rest);
}

module.exports = { isMacroSource, LOOKED_AT };
