// The language service: what an editor shows of a macro source, from the compiler's own run.
//
// A document is its text in UTF-8 and its settings. Every place the service gives is a byte
// offset into that UTF-8 text; turning offsets into an editor's lines and columns is the
// caller's work (kastrel-lsp counts them as the protocol does, the browser page in its own
// way). The text becomes the source the compiler reads in one of two ways:
// - with a code page, the text is the source, read as UTF-8 and converted through the same
//   tables as kastrel --code-page;
// - without one, each character U+0000 to U+00FF is one byte of the source (what an editor
//   shows of a file opened as Latin-1), and any other character is an error diagnostic
//   "character U+XXXX cannot be typed without a code page".
// Every answer runs the compile once, in time linear in the text and in memory bounded by a
// few times the text: no threads, no files, nothing kept between calls.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "code_page.h"

// The lints, each with the code it is reported with; all are on unless a setting turns one off.
// ORDER: lint codes
enum LintKind {
    LINT_TYPED_SEMICOLON,   // a ';' typed as a character, where the user likely meant a comment
    LINT_REDEFINED_SLOT,    // a second header for one slot drops the first body
    LINT_LEADING_SPACE,     // a space right after a header is typed as the first keystroke
    LINT_TITLE_LINE_BREAK,  // a title holding a line end or a tab
    LINT_BODY_NEAR_LIMIT,   // a body at 90 % or more of its 510 bytes
    LINT_CHAIN_NAME,        // a chained file name the palmtop's file system cannot hold
    LINT_UNKNOWN_KEY,       // a skipped key name with the nearest known names
    LINT_DOUBLE_BYTE_LEAD,  // without a code page, a Latin-1 letter that swallows the next byte
    LINT_SELF_CALL,         // a macro that calls itself
    LINT_HEADER_NAME,       // a header whose name is not {Fn+F1} to {Fn+F10}
    LINT_LINE_START_SPACE,  // spaces that indent a line of a body are typed
    LINT_COUNT,
};

extern const char* const LINT_CODES[LINT_COUNT];

// The lint whose code is code, or LINT_COUNT.
LintKind find_lint(const std::string& code);

struct ServiceSettings {
    const CodePage* codePage = nullptr;  // nullptr: one byte per character U+0000 to U+00FF
    bool strict = false;                 // a "skipped" report ends the run, as kastrel --strict
    bool lints[LINT_COUNT] = {true, true, true, true, true, true, true, true, true, true, true};
};

// Severity as the Language Server Protocol numbers it.
enum Severity {
    SEVERITY_ERROR = 1,        // the message that ends the run
    SEVERITY_WARNING = 2,      // a "skipped" report; most lints
    SEVERITY_INFORMATION = 3,  // a few lints, and "N more"
};

struct TextRange {
    std::size_t start = 0;  // byte offsets in the document's UTF-8 text
    std::size_t end = 0;
};

// A change that mends a diagnostic: the text in range replaced by newText.
struct QuickFix {
    std::string title;
    TextRange range;
    std::string newText;
};

struct ServiceDiagnostic {
    TextRange range;  // the whole key token, title, header or character that caused it
    Severity severity = SEVERITY_WARNING;
    std::string code;     // "skipped-key", "title-too-long", "typed-semicolon", ...
    std::string message;  // the compiler's text (no place, no line feed), or the lint's, in UTF-8
    bool lint = false;
    bool hasRelated = false;  // a place the message refers to, such as the first header
    TextRange related;
    std::string relatedMessage;
    std::vector<QuickFix> fixes;
};

constexpr std::size_t MAX_DIAGNOSTICS = 1000;    // then one information diagnostic "N more"
constexpr std::size_t MAX_TOKEN_TEXT = 1 << 20;  // semantic tokens for texts up to 1 MiB

// The compiler's diagnostics and the lints that are on, in source order: each of the
// compiler's messages where it arose, each lint where it points. At most MAX_DIAGNOSTICS,
// then "N more".
std::vector<ServiceDiagnostic> document_diagnostics(const std::string& text,
                                                    const ServiceSettings& settings);

// Token classes for highlighting. ORDER: token classes
enum TokenClass {
    TOKEN_HEADER,       // the '=' and ',' of a definition header
    TOKEN_SLOT_KEY,     // the key token of a header, {Fn+F1}
    TOKEN_TITLE,        // a header's title with its quotes
    TOKEN_KEY_NAME,     // a key name of the table (modifier: its bracket), or {ALT}
    TOKEN_UNKNOWN_KEY,  // a key name the table lacks: skipped
    TOKEN_CHAIN_CALL,   // {Fn+F1} in a body, {<FILE.MAC>Fn+F1}
    TOKEN_COMMENT,
    TOKEN_TYPED_TEXT,   // ordinary characters typed as they are
    TOKEN_UNTYPEABLE,   // characters that cannot be typed: skipped
    TOKEN_DOUBLE_BYTE,  // a double-byte character, typed as two keystrokes
    TOKEN_CLASS_COUNT,
};

extern const char* const TOKEN_CLASS_NAMES[TOKEN_CLASS_COUNT];

enum TokenModifier {
    TOKEN_PLAIN = 0,
    TOKEN_SHIFT = 1,  // key names in a Shift bracket
    TOKEN_CTRL = 2,
    TOKEN_ALT = 4,
};

extern const char* const TOKEN_MODIFIER_NAMES[3];  // "shift", "ctrl", "alt"

struct SourceToken {
    std::size_t start;
    std::size_t end;
    TokenClass kind;
    unsigned modifiers;  // TokenModifier bits
};

// Every token in order, adjacent typed or untypeable characters in one; nothing for a text
// longer than MAX_TOKEN_TEXT. Tokens may span line ends (titles, key names broken over lines).
std::vector<SourceToken> document_tokens(const std::string& text, const ServiceSettings& settings);

// What the element at an offset is: Markdown-free plain text, and its range; empty text when
// there is nothing to say there.
struct HoverFacts {
    std::string text;
    TextRange range;
};

HoverFacts document_hover(const std::string& text, const ServiceSettings& settings,
                          std::size_t offset);

enum CompletionKind {
    COMPLETION_KEY_NAME,  // {Enter}, with its pair
    COMPLETION_MODIFIER,  // {Shift+ and the others
    COMPLETION_CHAIN,     // {<FILE.MAC>Fn+F1}
    COMPLETION_HEADER,    // {Fn+F3}="", for a slot not yet defined
};

struct Completion {
    std::string label;
    std::string detail;   // the pair, or what the item does
    std::string newText;  // replaces range
    TextRange range;
    CompletionKind kind;
};

// After a '{' (up to the cursor on the same line, no '}' between): every key name in its
// written form, the modifiers and the chain form; at the start of a line (nothing but spaces
// or a '{' before the cursor on it): headers for the slots not yet defined.
std::vector<Completion> document_completions(const std::string& text,
                                             const ServiceSettings& settings, std::size_t offset);

// One macro of the outline, in slot order: the last header for the slot.
struct MacroOutline {
    int slot;           // 0 to 9: Fn+F1 to Fn+F10
    std::string name;   // "Fn+F1"
    std::string title;  // UTF-8
    std::size_t titleBytes;
    std::size_t bodyBytes;
    std::size_t keystrokes;  // bodyBytes / 2
    bool bodyKnown;          // false when the run ended before the body was closed
    TextRange header;        // its key token
    TextRange whole;         // from the header to the end of the last element of its body
    std::string detail;      // "Hello · title 5/55 · 6/255 keystrokes · 12/510 bytes"
};

struct FoldRange {
    std::size_t start;
    std::size_t end;
    bool comment;  // a run of comment lines, else a macro
};

struct DocumentOutline {
    std::vector<MacroOutline> macros;
    std::vector<FoldRange> folds;
};

DocumentOutline document_outline(const std::string& text, const ServiceSettings& settings);
