// Tricky lines for the TextMate grammar, each with every token it must give: [text, scopes],
// the root scope left out, neighbours of the same scopes joined. A case's text may hold line
// ends; its tokens are then one list a line.
const HEADER = "meta.header.kastrel";
const KEY = "meta.key.kastrel";
const CHAIN = "meta.function-call.chain.kastrel";
const TITLE = `${HEADER} string.quoted.double.title.kastrel`;
const COMMENT = "comment.line.semicolon.kastrel";

export const open = (scope = KEY) => [ "{", `${scope} punctuation.definition.key.begin.kastrel` ];
export const close = (scope = KEY) => [ "}", `${scope} punctuation.definition.key.end.kastrel` ];
const typed = text => [ text, "" ];
const comment = text => [ [ ";", `${COMMENT} punctuation.definition.comment.kastrel` ],
                          ...(text ? [ [ text, COMMENT ] ] : []) ];
const key = name => [ open(), [ name, `${KEY} support.constant.key.kastrel` ], close() ];
const modified = (modifier, name, gap = "") => [
    open(),
    ...(gap ? [ [ gap, KEY ] ] : []),
    [ modifier, `${KEY} storage.modifier.kastrel` ],
    ...(gap ? [ [ gap, KEY ] ] : []),
    [ "+", `${KEY} punctuation.separator.modifier.kastrel` ],
    ...(gap ? [ [ gap, KEY ] ] : []),
    [ name, `${KEY} support.constant.key.kastrel` ],
    ...(gap ? [ [ gap, KEY ] ] : []),
    close(),
];
const unknown = name => [ open(), [ name, `${KEY} invalid.illegal.unknown-key.kastrel` ], close() ];
const header = (slot, title, { comma = true, valid = true } = {}) => [
    [ "{", `${HEADER} punctuation.definition.header.begin.kastrel` ],
    [ slot, `${HEADER} ${valid ? "entity.name.function.slot.kastrel" : "invalid.illegal.slot.kastrel"}` ],
    [ "}", `${HEADER} punctuation.definition.header.end.kastrel` ],
    [ "=", `${HEADER} keyword.operator.assignment.kastrel` ],
    ...(title === undefined ? [] : [
        [ "\"", `${TITLE} punctuation.definition.string.begin.kastrel` ],
        ...(title ? [ [ title, TITLE ] ] : []),
        [ "\"", `${TITLE} punctuation.definition.string.end.kastrel` ],
        ...(comma ? [ [ ",", `${HEADER} punctuation.separator.header.kastrel` ] ] : []),
    ]),
];
const chain = (file, slot) => [
    open(CHAIN),
    ...(file === undefined ? [] : [
        [ "<", `${CHAIN} punctuation.definition.file-name.begin.kastrel` ],
        [ file, `${CHAIN} string.unquoted.file-name.kastrel` ],
        [ ">", `${CHAIN} punctuation.definition.file-name.end.kastrel` ],
    ]),
    [ slot, `${CHAIN} entity.name.function.call.kastrel` ],
    close(CHAIN),
];
const untypeable = text => [ text, "invalid.illegal.untypeable.kastrel" ];
const doubleByte = text => [ text, "meta.character.double-byte.kastrel" ];
const quoted = text => [ text, "meta.quoted.kastrel" ];

export const cases = [
    { name: "a ';' at the start of a line opens a comment", text: "; two macros", tokens: [ [ ...comment(" two macros") ] ] },
    { name: "a ';' after spaces at a line's start opens one; the spaces are typed", text: "  ;x",
      tokens: [ [ typed("  "), ...comment("x") ] ] },
    { name: "a ';' in the middle of a line is typed", text: "{Fn+F1}=a;b",
      tokens: [ [ ...header("Fn+F1"), typed("a;b") ] ] },
    { name: "a ';' after a letter and a space is typed", text: "{Fn+F1}=a ;b",
      tokens: [ [ ...header("Fn+F1"), typed("a ;b") ] ] },
    { name: "a ';' after a tab opens a comment, spaces between", text: "ab\t  ;c{Enter}",
      tokens: [ [ typed("ab\t  "), ...comment("c{Enter}") ] ] },
    { name: "a ';' after a NUL opens a comment", text: "x\u0000;c", tokens: [ [ typed("x\u0000"), ...comment("c") ] ] },
    { name: "a ';' right after a key name or a title is typed", text: "{Fn+F2}=\"T\";{Enter};",
      tokens: [ [ ...header("Fn+F2", "T", { comma: false }), typed(";"), ...key("Enter"), typed(";") ] ] },
    { name: "an empty comment", text: ";", tokens: [ [ ...comment("") ] ] },
    { name: "a comment of 79 characters after its ';' is one", text: `;${"c".repeat(79)}`,
      tokens: [ [ ...comment("c".repeat(79)) ] ] },
    { name: "from the 80th character after its ';' a comment ends the run", text: `\t;${"c".repeat(79)}de\nx;${"c".repeat(90)}`,
      tokens: [ [ typed("\t"), ...comment("c".repeat(79)),
                  [ "de", `${COMMENT} invalid.illegal.comment-too-long.kastrel` ] ], [ typed(`x;${"c".repeat(90)}`) ] ] },
    { name: "a header, its title and its comma", text: "{Fn+F1}=\"Say hi\",Hi there{ENTER}",
      tokens: [ [ ...header("Fn+F1", "Say hi"), typed("Hi there"), ...key("ENTER") ] ] },
    { name: "a header without a title", text: "{fn+f10}=x", tokens: [ [ ...header("fn+f10"), typed("x") ] ] },
    { name: "an empty title", text: "{Fn+F3}=\"\",", tokens: [ [ ...header("Fn+F3", "") ] ] },
    { name: "braces, a ';' and a key name inside a title are title text", text: "{Fn+F4}=\"{Enter}; x\",y",
      tokens: [ [ ...header("Fn+F4", "{Enter}; x"), typed("y") ] ] },
    { name: "a title of 55 characters is one; from the 56th a quoted stretch ends the run",
      text: `{Fn+F1}="${"t".repeat(55)}",{Fn+F2}="${"t".repeat(55)}uv","${"q".repeat(55)}r"`,
      tokens: [ [ ...header("Fn+F1", "t".repeat(55)), ...header("Fn+F2", "t".repeat(55)).slice(0, 6),
                  [ "uv", `${TITLE} invalid.illegal.title-too-long.kastrel` ],
                  [ "\"", `${TITLE} punctuation.definition.string.end.kastrel` ],
                  [ ",", `${HEADER} punctuation.separator.header.kastrel` ],
                  quoted(`"${"q".repeat(55)}`), [ "r", "meta.quoted.kastrel invalid.illegal.title-too-long.kastrel" ],
                  quoted("\"") ] ] },
    { name: "a title over lines", text: "{Fn+F5}=\"two\nlines\",{Tab}",
      tokens: [ [ ...header("Fn+F5").slice(0, 4), [ "\"", `${TITLE} punctuation.definition.string.begin.kastrel` ], [ "two", TITLE ] ],
                [ [ "lines", TITLE ], [ "\"", `${TITLE} punctuation.definition.string.end.kastrel` ],
                  [ ",", `${HEADER} punctuation.separator.header.kastrel` ], ...key("Tab") ] ] },
    { name: "a title after a line end and a comment still belongs to the header", text: "{Fn+F6}=\n; note\n\"T\",a",
      tokens: [ header("Fn+F6"), comment(" note").map(([ t, s ]) => [ t, `${HEADER} ${s}` ]),
                [ [ "\"", `${TITLE} punctuation.definition.string.begin.kastrel` ], [ "T", TITLE ],
                  [ "\"", `${TITLE} punctuation.definition.string.end.kastrel` ],
                  [ ",", `${HEADER} punctuation.separator.header.kastrel` ], typed("a") ] ] },
    { name: "a space after '=' is typed, and the quoted text after it too", text: "{Fn+F1}= \"x\"",
      tokens: [ [ ...header("Fn+F1"), typed(" "), quoted("\"x\"") ] ] },
    { name: "a quoted stretch in a body is typed; no comment opens in it", text: "\"a\t;b\"{Enter}",
      tokens: [ [ quoted("\"a\t;b\""), ...key("Enter") ] ] },
    { name: "spaces inside braces are dropped", text: "{ Shift + F3 }", tokens: [ modified("Shift", "F3", " ") ] },
    { name: "key names in any case, spaces anywhere inside",
      text: "{ctrl+home}{ Ctrl + Home }{LapLink RA}{la pl ink ra}{cc:mail}{alt}",
      tokens: [ [ ...modified("ctrl", "home"), ...modified("Ctrl", "Home", " "), ...key("LapLink RA"), ...key("la pl ink ra"),
                  ...key("cc:mail"), ...key("alt") ] ] },
    { name: "a modifier with a key it does not have is no key name", text: "{Shift+A}{Alt+Shift+F1}{Shift}",
      tokens: [ [ ...unknown("Shift+A"), ...unknown("Alt+Shift+F1"), ...unknown("Shift") ] ] },
    { name: "an unknown key name", text: "{Fn+F1}=\"Help\",{HELP}{F1}",
      tokens: [ [ ...header("Fn+F1", "Help"), ...unknown("HELP"), ...key("F1") ] ] },
    { name: "chain calls, with and without a file name", text: "{<NOTES.MAC>Fn+F2}{Fn+F10}{ < A.MAC > fn + f1 }",
      tokens: [ [ ...chain("NOTES.MAC", "Fn+F2"), ...chain(undefined, "Fn+F10"),
                  open(CHAIN), [ " ", CHAIN ], [ "<", `${CHAIN} punctuation.definition.file-name.begin.kastrel` ],
                  [ " A.MAC ", `${CHAIN} string.unquoted.file-name.kastrel` ],
                  [ ">", `${CHAIN} punctuation.definition.file-name.end.kastrel` ], [ " ", CHAIN ],
                  [ "fn + f1", `${CHAIN} entity.name.function.call.kastrel` ], [ " ", CHAIN ], close(CHAIN) ] ] },
    { name: "a chain file name in front of another key is dropped with it", text: "{<X.MAC>Enter}",
      tokens: [ [ open(), [ "<", `${KEY} punctuation.definition.file-name.begin.kastrel` ],
                  [ "X.MAC", `${KEY} string.unquoted.file-name.kastrel` ],
                  [ ">", `${KEY} punctuation.definition.file-name.end.kastrel` ],
                  [ "Enter", `${KEY} support.constant.key.kastrel` ], close() ] ] },
    { name: "a chain to Fn+F0 or Fn+F11 names no key", text: "{Fn+F0}{Fn+F11}",
      tokens: [ [ ...unknown("Fn+F0"), ...unknown("Fn+F11") ] ] },
    { name: "headers the compiler refuses, and one it takes as slot 9", text: "{FN+F0}=x{F1}=y{FN+F20}=",
      tokens: [ [ ...header("FN+F0", undefined, { valid: false }), typed("x"),
                  ...header("F1", undefined, { valid: false }), typed("y"), ...header("FN+F20") ] ] },
    { name: "a space between '}' and '=' makes no header", text: "{Fn+F1} =",
      tokens: [ [ ...chain(undefined, "Fn+F1"), typed(" =") ] ] },
    { name: "a '}' outside braces and control characters cannot be typed", text: "a}b\u0001c\u001f",
      tokens: [ [ typed("a"), untypeable("}"), typed("b"), untypeable("\u0001"), typed("c"), untypeable("\u001f") ] ] },
    { name: "double-byte text: a lead byte takes the next character, a '{' too",
      text: "\u0082\u00a0\u0082{Enter}\u0082\u00f1x",
      tokens: [ [ doubleByte("\u0082\u00a0"), untypeable("\u0082{"), typed("Enter"), untypeable("}\u0082\u00f1"), typed("x") ] ] },
    { name: "text in UTF-8 is typed as it is", text: "Café crème 予定",
      tokens: [ [ typed("Café crème 予定") ] ] },
    { name: "an unclosed brace goes on to the next line", text: "{Shift+\nF3}x",
      tokens: [ [ open(), [ "Shift+", KEY ] ], [ [ "F3", KEY ], close(), typed("x") ] ] },
    { name: "an unclosed brace at the end", text: "{Fn+F1}=a{Enter",
      tokens: [ [ ...header("Fn+F1"), typed("a"), open(), [ "Enter", KEY ] ] ] },
    { name: "inside braces a tab still lets a ';' open a comment", text: "{Enter\t;x}\n}",
      tokens: [ [ open(), [ "Enter\t", KEY ], ...comment("x}").map(([ t, s ]) => [ t, `${KEY} ${s}` ]) ],
                [ close() ] ] },
    { name: "a key name longer than 20 characters is refused", text: "{ABCDEFGHIJKLMNOPQRSTUVW}",
      tokens: [ unknown("ABCDEFGHIJKLMNOPQRSTUVW") ] },
];
