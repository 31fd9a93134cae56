// Generators of realistic macro sources, one per kind. Each counts the body bytes that the
// compiler will make of what it writes, so that no body passes 510 bytes, and the "skipped"
// reports that the compiler will print.
#include "source_kinds.h"

#include "code_page.h"
#include "key_names.h"
#include "macro_file.h"

// Sources of ASCII alone read the same as bytes and as UTF-8 in every code page.
#define ANY_CODE_PAGE "-,437,850,932"

const SourceKind source_kinds[SOURCE_KIND_COUNT] = {
    {"typed", false, ANY_CODE_PAGE, "typed text: words, spaces, punctuation, line ends"},
    {"keys", false, ANY_CODE_PAGE,
     "dense named keys: mixed case, modifiers, merges, Alt tap, chain calls"},
    {"mixed", false, ANY_CODE_PAGE, "words and key names together, now and then a chain call"},
    {"headers", false, ANY_CODE_PAGE, "definition headers only, titles of every length"},
    {"comments", false, ANY_CODE_PAGE, "comment lines of every length, a few definitions"},
    {"double-byte", false, "-", "double-byte text with typeable trail bytes"},
    {"spaces-in-braces", false, ANY_CODE_PAGE, "key names written with spaces inside the braces"},
    {"untypeable", true, ANY_CODE_PAGE,
     "control characters and '}' after one header, each one report"},
    {"untypeable-trails", true, "-",
     "lead bytes with untypeable trail bytes, each pair one report"},
    {"unknown-keys", true, ANY_CODE_PAGE, "key names that are not in the table, each one report"},
    {"rowless-leads", true, "-", "bytes 0xF0 to 0xF2, lead bytes without a row, each one report"},
    {"empty-titles", false, ANY_CODE_PAGE, "bodies of empty titles \"\", each typed as two quotes"},
    {"chain-calls", false, ANY_CODE_PAGE, "bodies of chain calls such as {Fn+F2}"},
    {"many-headers", false, ANY_CODE_PAGE, "headers {Fn+F3}=\"T\", one after another"},
    {"space-lines", false, ANY_CODE_PAGE, "lines of spaces only, each typed"},
    {"letter-breaks", false, ANY_CODE_PAGE, "a letter then a line feed or a NUL, repeated"},
    {"lead-breaks", false, "-", "a lead byte, a line feed, its trail byte, a line feed, repeated"},
    {"line-breaks", false, ANY_CODE_PAGE, "short words between tabs, line ends and NUL bytes"},
    {"cr-lines", false, ANY_CODE_PAGE, "typed text whose lines end in a carriage return alone"},
    {"utf8-latin", false, "437,850", "UTF-8 text of accented Latin letters"},
    {"utf8-japanese", false, "932", "UTF-8 Japanese text: kana and ideographs"},
    {"key-copies", false, ANY_CODE_PAGE,
     "the source of the largest file of named keys, copied over and over"},
    {"redefined", false, ANY_CODE_PAGE,
     "short bodies after headers with and without titles, slots defined again"},
    {"spaced-headers", false, ANY_CODE_PAGE, "headers written { fn + f3 }=, a word of body each"},
    {"header-lines", false, ANY_CODE_PAGE,
     "headers {Fn+F1}= and {Fn+F2}=\"\", on lines of their own"},
    {"quoted-bodies", false, ANY_CODE_PAGE, "bodies of typed text with quoted stretches in them"},
    {"chain-files", false, ANY_CODE_PAGE, "chain calls with a chain file name, {<NEXT3.MAC>Fn+F5}"},
    {"broken-keys", false, ANY_CODE_PAGE, "key names broken by line ends and tabs in the braces"},
    {"high-mixed", false, "-", "single bytes 0xA0 to 0xDF and double-byte characters mixed"},
    {"typed-reports", true, ANY_CODE_PAGE,
     "typed letters with control bytes and '}' between, each of those one report"},
    {"brace-runs", true, ANY_CODE_PAGE, "names of runs of '{' such as {{{}, each one report"},
    {"utf8-lines", false, "437,850",
     "UTF-8 words on short lines, ended by line feeds, carriage returns and tabs"},
    {"utf8-comments", false, "437,850",
     "UTF-8 comment lines holding characters of every length that the code page lacks"},
    {"utf8-key-names", true, "437,850",
     "key names of accented letters in UTF-8, not in the table, each one report"},
    {"utf8-japanese-keys", true, "932",
     "key names of 1 to 7 Japanese characters in UTF-8, not in the table, each one report"},
};

SourceKindId find_source_kind(const std::string& name)
{
    for (int kind = 0; kind < SOURCE_KIND_COUNT; ++kind) {
        if (name == source_kinds[kind].name)
            return static_cast<SourceKindId>(kind);
    }
    return SOURCE_KIND_COUNT;
}

namespace {

// A small linear congruential generator: the same sources on every machine.
struct Random {
    unsigned state;
};

unsigned next_random(Random& random)
{
    random.state = random.state * 1103515245u + 12345u;
    return (random.state >> 16) & 0x7FFF;
}

std::size_t pick(Random& random, std::size_t count)
{
    return next_random(random) % count;
}

template <std::size_t N>
const char* pick_of(Random& random, const char* const (&names)[N])
{
    return names[pick(random, N)];
}

// clang-format off
const char* const WORDS[] = {
    "the", "meeting", "notes", "are", "attached", "please", "call", "me", "before", "Monday",
    "agenda", "budget", "project", "summary", "phone", "review", "and", "of", "to", "in",
    "for", "with", "on", "at", "from", "report", "invoice", "order", "thank", "you",
    "regards", "team", "office", "tomorrow", "morning", "week", "client", "draft", "final",
    "copy", "file", "memo", "list", "date", "time", "room", "lunch", "quarter", "sales",
    "update", "minutes", "schedule", "next", "last", "all", "new", "our", "your", "is", "was",
};
// Words with the punctuation of everyday text in them.
const char* const SYMBOL_WORDS[] = {
    "10:30", "3.5%", "$120", "#7", "A&B", "(see", "page 4)", "[draft]", "it's", "don't",
    "e-mail", "50/50", "@home", "C:\\DATA", "x*y", "2+2=4", "<b>", "a|b", "~jo", "re:",
    "_id", "^2", "`x`", "1,200", "no.5",
};
const char* const PLAIN_KEYS[] = {
    "{Enter}", "{Tab}", "{Home}", "{End}", "{PgUp}", "{PgDn}", "{Up}", "{Down}", "{Left}",
    "{Right}", "{Esc}", "{Del}", "{Ins}", "{BackSp}", "{F2}", "{F7}", "{F10}", "{Date}",
    "{Time}", "{Cut}", "{Copy}", "{Paste}", "{Menu}", "{Zoom}", "{Memo}", "{Phone}", "{Appt}",
    "{Filer}",
};
const char* const SHIFT_KEYS[] = {
    "{Shift+Up}", "{Shift+Down}", "{Shift+Left}", "{Shift+Right}", "{Shift+Home}",
    "{Shift+End}", "{Shift+PgUp}", "{Shift+PgDn}", "{Shift+Tab}", "{Shift+Del}", "{Shift+Ins}",
    "{Shift+F3}", "{Shift+F8}", "{Shift+Space}",
};
const char* const CTRL_KEYS[] = {
    "{Ctrl+Right}", "{Ctrl+Left}", "{Ctrl+Home}", "{Ctrl+End}", "{Ctrl+Up}", "{Ctrl+Down}",
    "{Ctrl+C}", "{Ctrl+V}", "{Ctrl+X}", "{Ctrl+S}", "{Ctrl+Z}", "{Ctrl+Enter}", "{Ctrl+Del}",
    "{Ctrl+F5}",
};
const char* const ALT_KEYS[] = {
    "{Alt+F}", "{Alt+E}", "{Alt+S}", "{Alt+Tab}", "{Alt+F4}", "{Alt+X}", "{Alt+Enter}",
    "{Alt+Memo}", "{Alt+Calc}", "{Alt+Q}",
};
const char* const CHAIN_FILES[] = {"NOTES.MAC", "WORK.MAC", "NEXT.MAC", "HOME.MAC", "B.MAC"};
// Names people write for keys that have another name here, or none.
const char* const WRONG_KEY_NAMES[] = {
    "{Return}", "{Escape}", "{Delete}", "{Insert}", "{PageUp}", "{Page Down}", "{Backspace}",
    "{Control}", "{Shift}", "{Ctrl}", "{Win}", "{PrintScreen}", "{CapsLock}", "{NumLock}",
    "{ScrollLock}", "{Space}", "{Entre}", "{Hoem}", "{Tabb}", "{XY}", "{Q}", "{Control+C}",
    "{Alt+Shift}", "{Break}", "{Pause}", "{Calendar}", "{Notepad}",
};
// clang-format on

// Lines of a source are broken once they pass this many bytes.
constexpr std::size_t LINE_WIDTH = 64;

// The source written so far and where its last line starts.
struct Writer {
    std::string text;
    std::size_t lineStart = 0;
    std::size_t reports = 0;
    const char* lineEnd = "\r\n";
};

void end_line(Writer& w)
{
    w.text += w.lineEnd;
    w.lineStart = w.text.size();
}

void end_line_if_long(Writer& w, std::size_t width = LINE_WIDTH)
{
    if (w.text.size() - w.lineStart >= width)
        end_line(w);
}

// What the compiler makes of a body so far: its bytes, and the modifier of the bracket that
// the last key wrote (the next key of that modifier merges into it).
struct BodyCount {
    std::size_t bytes = 0;
    Modifier lastModifier = MODIFIER_NONE;
};

std::size_t key_cost(const BodyCount& body, Modifier m)
{
    if (m == MODIFIER_NONE || body.lastModifier == m)
        return 2;
    return 6;
}

void count_key(BodyCount& body, Modifier m)
{
    body.bytes += key_cost(body, m);
    body.lastModifier = m;
}

// Typed characters, an Alt tap or a chain call: a number of bytes, and no bracket to merge.
void count_bytes(BodyCount& body, std::size_t bytes)
{
    body.bytes += bytes;
    body.lastModifier = MODIFIER_NONE;
}

const char* pick_key(Random& random, Modifier m)
{
    switch (m) {
    case MODIFIER_SHIFT:
        return pick_of(random, SHIFT_KEYS);
    case MODIFIER_CTRL:
        return pick_of(random, CTRL_KEYS);
    case MODIFIER_ALT:
        return pick_of(random, ALT_KEYS);
    case MODIFIER_NONE:
        break;
    }
    return pick_of(random, PLAIN_KEYS);
}

Modifier pick_modifier(Random& random)
{
    return static_cast<Modifier>(MODIFIER_SHIFT + pick(random, 3));
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A key name in one of the ways people write it: as listed, in upper or in lower case.
void write_key(Writer& w, Random& random, const char* name)
{
    const std::size_t style = pick(random, 4);
    for (const char* c = name; *c != '\0'; ++c)
        w.text += style == 2 ? upper(*c) : style == 3 ? lower(*c) : *c;
}

// The same with spaces inside the braces, as in "{ Shift + F3 }" or "{ctrl + home}".
void write_spaced_key(Writer& w, Random& random, const char* name)
{
    const std::size_t style = pick(random, 3);
    const bool outer = pick(random, 3) != 0;
    for (const char* c = name; *c != '\0'; ++c) {
        const char ch = style == 1 ? upper(*c) : style == 2 ? lower(*c) : *c;
        if (*c == '+') {
            w.text += " + ";
        } else if (*c == '}' && outer) {
            w.text += " }";
        } else {
            w.text += ch;
            if (*c == '{' && outer)
                w.text += ' ';
        }
    }
}

void write_header(Writer& w, std::size_t slot, const std::string& title)
{
    w.text += "{Fn+F" + std::to_string(slot) + "}=\"" + title + "\",";
    end_line(w);
}

// Words up to a length, cut or filled to exactly that length.
std::string words_of_length(Random& random, std::size_t length)
{
    std::string text;
    while (text.size() < length) {
        if (!text.empty())
            text += ' ';
        text += pick_of(random, WORDS);
    }
    text.resize(length);
    return text;
}

// A title of a few whole words, capitalised, with a number that tells the definitions apart.
std::string short_title(Random& random, std::size_t definition)
{
    std::string title;
    const std::size_t words = 1 + pick(random, 5);
    for (std::size_t i = 0; i < words; ++i)
        title += std::string(pick_of(random, WORDS)) + ' ';
    title[0] = upper(title[0]);
    return title + std::to_string(definition);
}

// One word of typed text, with what follows it: punctuation now and then, then a space.
// Returns the text; atSentenceStart says whether it starts a sentence and is updated.
std::string next_word(Random& random, bool& atSentenceStart)
{
    std::string word =
        pick(random, 12) == 0 ? pick_of(random, SYMBOL_WORDS) : pick_of(random, WORDS);
    if (atSentenceStart)
        word[0] = upper(word[0]);
    atSentenceStart = false;
    const std::size_t mark = pick(random, 40);
    if (mark < 3) {
        word += ',';
    } else if (mark < 7) {
        word += '.';
        atSentenceStart = true;
    } else if (mark == 7) {
        word += '?';
        atSentenceStart = true;
    } else if (mark == 8) {
        word += '!';
        atSentenceStart = true;
    } else if (mark == 9) {
        word += ':';
    } else if (mark == 10) {
        word += ';';
    }
    return word + ' ';
}

// Typed text up to about target body bytes; a line end is the key {Enter}, after a sentence
// now and then.
void write_typed_body(Writer& w, Random& random, BodyCount& body, std::size_t target)
{
    bool atSentenceStart = true;
    while (true) {
        const std::string word = next_word(random, atSentenceStart);
        if (body.bytes + 2 * word.size() > target)
            break;
        w.text += word;
        count_bytes(body, 2 * word.size());
        if (atSentenceStart && pick(random, 3) == 0 && body.bytes + 2 <= target) {
            w.text += "{Enter}";
            count_bytes(body, 2);
        }
        end_line_if_long(w);
    }
}

void write_typed(Writer& w, Random& random, std::size_t definition)
{
    if (pick(random, 3) == 0) {
        w.text += "; letter " + std::to_string(definition) + " of the correspondence";
        end_line(w);
    }
    write_header(w, definition % 10 + 1, short_title(random, definition));
    BodyCount body;
    write_typed_body(w, random, body, 300 + pick(random, 200));
    end_line(w);
    end_line(w);
}

// Named keys: runs of one modifier that share a bracket, keys without modifier, the Alt tap
// with the letters of a menu, and now and then a chain call at the end.
void write_keys_body(Writer& w, Random& random, BodyCount& body, std::size_t target, bool spaced)
{
    while (true) {
        const std::size_t choice = pick(random, 20);
        if (choice < 7) {
            const Modifier m = pick_modifier(random);
            const std::size_t run = 1 + pick(random, 4);
            std::size_t done = 0;
            while (done < run && body.bytes + key_cost(body, m) <= target) {
                const char* name = pick_key(random, m);
                spaced ? write_spaced_key(w, random, name) : write_key(w, random, name);
                count_key(body, m);
                ++done;
            }
            if (done < run)
                break;
        } else if (choice < 15) {
            if (body.bytes + 2 > target)
                break;
            const char* name = pick_key(random, MODIFIER_NONE);
            spaced ? write_spaced_key(w, random, name) : write_key(w, random, name);
            count_key(body, MODIFIER_NONE);
        } else if (choice < 17) {
            const std::size_t letters = 1 + pick(random, 2);
            if (body.bytes + 4 + 2 * letters > target)
                break;
            spaced ? write_spaced_key(w, random, "{Alt}") : write_key(w, random, "{Alt}");
            for (std::size_t i = 0; i < letters; ++i)
                w.text += "fsexo"[pick(random, 5)];
            count_bytes(body, 4 + 2 * letters);
        } else {
            // A typed space or letter between keys, as in "{Home} {Shift+End}".
            if (body.bytes + 2 > target)
                break;
            w.text += " abc"[pick(random, 4)];
            count_bytes(body, 2);
        }
        end_line_if_long(w);
    }
    if (pick(random, 3) == 0) {
        const char* file = pick_of(random, CHAIN_FILES);
        const std::string key = "Fn+F" + std::to_string(1 + pick(random, 10));
        const bool named = pick(random, 2) == 0;
        const std::size_t bytes = 4 + (named ? std::string(file).size() : 0);
        if (body.bytes + bytes <= MAX_BODY_LENGTH) {
            w.text += named ? "{<" + std::string(file) + ">" + key + "}" : "{" + key + "}";
            count_bytes(body, bytes);
        }
    }
}

void write_keys(Writer& w, Random& random, std::size_t definition, bool spaced)
{
    const std::size_t slot = definition % 10 + 1;
    const std::string title = short_title(random, definition);
    if (spaced && pick(random, 2) == 0) {
        w.text += "{ Fn + F" + std::to_string(slot) + " }=\"" + title + "\",";
        end_line(w);
    } else {
        write_header(w, slot, title);
    }
    BodyCount body;
    write_keys_body(w, random, body, 300 + pick(random, 190), spaced);
    end_line(w);
    end_line(w);
}

// The mix of the earlier long sources: words and key names, merged Shift keys, the Alt tap
// and now and then a chain call, broken into lines.
std::string mixed_body_text(Random& random, std::size_t target)
{
    const char* const keys[] = {"{ENTER}", "{TAB}", "{Home}", "{End}", "{F2}", "{Esc}", "{DATE}"};
    const char* const words[] = {"meeting", "notes",   "invoice", "report", "Monday", "agenda",
                                 "budget",  "project", "summary", "phone",  "call",   "review"};
    std::string text;
    std::size_t bytes = 0;
    while (bytes + 14 < target) {
        unsigned choice = next_random(random) % 10;
        if (choice < 6) {
            const char* word = words[next_random(random) % 12];
            text += word;
            text += ' ';
            bytes += 2 * (std::string(word).size() + 1);
        } else if (choice < 8) {
            text += keys[next_random(random) % 7];
            bytes += 2;
        } else if (choice == 8) {
            text += "{Shift+Up}{Shift+Down}";
            bytes += 8;
        } else {
            text += "{Alt}f";
            bytes += 6;
        }
        if (next_random(random) % 8 == 0)
            text += "\r\n";
    }
    // The estimate above never passes 500 bytes; the chain call comes only when it fits.
    if (next_random(random) % 4 == 0 && bytes + 12 <= MAX_BODY_LENGTH)
        text += "{<NEXT.MAC>Fn+F2}";
    return text;
}

void write_mixed(Writer& w, Random& random, std::size_t definition)
{
    w.text += "; definition " + std::to_string(definition) + " of a long macro library\r\n";
    w.text += "{Fn+F" + std::to_string(definition % 10 + 1) + "}=\"Work macro " +
              std::to_string(definition) + "\",\r\n";
    w.text += mixed_body_text(random, 200 + next_random(random) % 300);
    w.text += "\r\n\r\n";
    w.lineStart = w.text.size();
}

// A header on each line, titles of every length from none to 55 characters; now and then
// a header without a title, or in lower case.
void write_headers(Writer& w, Random& random, std::size_t definition)
{
    const std::size_t slot = definition % 10 + 1;
    const std::size_t form = pick(random, 10);
    if (form == 0) {
        w.text += "{Fn+F" + std::to_string(slot) + "}=";
        end_line(w);
        return;
    }
    std::string title = words_of_length(random, pick(random, MAX_TITLE_LENGTH + 1));
    if (!title.empty())
        title[0] = upper(title[0]);
    if (form == 1) {
        w.text += "{fn+f" + std::to_string(slot) + "}=\"" + title + "\",";
        end_line(w);
    } else {
        write_header(w, slot, title);
    }
}

// Comment lines of every length up to the 78 characters that fit before a carriage return,
// rulers and blank lines; a short definition after every dozen or so.
void write_comments(Writer& w, Random& random, std::size_t definition)
{
    const std::size_t lines = 10 + pick(random, 20);
    for (std::size_t i = 0; i < lines; ++i) {
        const std::size_t form = pick(random, 12);
        if (form == 0) {
            end_line(w);
        } else if (form == 1) {
            w.text += ";" + std::string(pick(random, 79), '-');
            end_line(w);
        } else {
            w.text += "; " + words_of_length(random, pick(random, 77));
            end_line(w);
        }
    }
    write_header(w, definition % 10 + 1, short_title(random, definition));
    BodyCount body;
    write_typed_body(w, random, body, 20 + pick(random, 100));
    end_line(w);
}

// Bytes that no key types: the control bytes that the pre-pass keeps, and '}'.
unsigned char untypeable_byte(Random& random)
{
    // clang-format off
    static const unsigned char BYTES[] = {
        0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x0B, 0x0C, 0x0E, 0x0F,
        0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B,
        0x1C, 0x1D, 0x1E, 0x1F, '}',
    };
    // clang-format on
    return BYTES[pick(random, sizeof BYTES)];
}

unsigned char lead_byte(Random& random)
{
    const std::size_t n = pick(random, 0x1F + 0x10);
    return static_cast<unsigned char>(n < 0x1F ? 0x81 + n : 0xE0 + (n - 0x1F));
}

// A trail byte that a key types: 0x40 to 0x7E and 0x80 to 0xFC, but for the braces and for
// 0xF0 to 0xF2, which have no row.
unsigned char typeable_trail(Random& random, unsigned char first, unsigned char last)
{
    while (true) {
        const unsigned char c = static_cast<unsigned char>(first + pick(random, last - first + 1));
        if (c != 0x7B && c != 0x7D && c != 0x7F && (c < 0xF0 || c > 0xF2))
            return c;
    }
}

// A lead byte of a full row of ideographs in the Japanese code page: 0x89 to 0x9F but 0x98,
// and 0xE0 to 0xE9.
unsigned char ideograph_lead(Random& random)
{
    while (true) {
        const std::size_t n = pick(random, 0x17 + 0x0A);
        const unsigned char c = static_cast<unsigned char>(n < 0x17 ? 0x89 + n : 0xE0 + n - 0x17);
        if (c != 0x98)
            return c;
    }
}

// One character of Japanese text in the double-byte code page: mostly the syllables of the
// two kana rows, and ideographs of many lead bytes.
void write_double_byte_char(std::string& text, Random& random)
{
    const std::size_t kind = pick(random, 10);
    if (kind < 5) {
        text += static_cast<char>(0x82);
        text += static_cast<char>(typeable_trail(random, 0x9F, 0xF1));
    } else if (kind < 7) {
        text += static_cast<char>(0x83);
        text += static_cast<char>(typeable_trail(random, 0x40, 0x96));
    } else {
        text += static_cast<char>(ideograph_lead(random));
        text += static_cast<char>(typeable_trail(random, 0x40, 0xFC));
    }
}

void write_double_byte(Writer& w, Random& random, std::size_t definition)
{
    std::string title;
    const std::size_t titleChars = 3 + pick(random, 25);
    for (std::size_t i = 0; i < titleChars; ++i)
        write_double_byte_char(title, random);
    write_header(w, definition % 10 + 1, title);
    BodyCount body;
    const std::size_t target = 300 + pick(random, 200);
    std::size_t sinceMark = 0;
    while (body.bytes + 4 <= target) {
        write_double_byte_char(w.text, random);
        count_bytes(body, 4);
        if (++sinceMark > 8 + pick(random, 12)) {
            // A comma or a full stop, the latter now and then with a line end; or a number.
            const std::size_t mark = pick(random, 4);
            const std::string number = std::to_string(1 + pick(random, 99));
            if (mark == 0 && body.bytes + 2 * number.size() <= target) {
                w.text += number;
                count_bytes(body, 2 * number.size());
            } else if (mark > 0 && body.bytes + 6 <= target) {
                w.text += static_cast<char>(0x81);
                w.text += static_cast<char>(mark == 1 ? 0x41 : 0x42);  // comma, full stop
                w.text += mark == 3 ? "{Enter}" : "";
                count_bytes(body, mark == 3 ? 6 : 4);
            }
            sinceMark = 0;
        }
        end_line_if_long(w, 40);
    }
    end_line(w);
    end_line(w);
}

// After the one header, lines of untypeable bytes: each one is a report.
void write_untypeable(Writer& w, Random& random, bool trails)
{
    const std::size_t count = 20 + pick(random, 40);
    for (std::size_t i = 0; i < count; ++i) {
        if (trails)
            w.text += static_cast<char>(lead_byte(random));
        w.text += static_cast<char>(untypeable_byte(random));
        ++w.reports;
    }
    end_line(w);
}

// A key name that is in no row of the table, as it is read: spaces dropped, letters raised.
bool is_unknown_key(const std::string& name)
{
    std::string read;
    for (char c : name) {
        if (c != ' ')
            read += upper(c);
    }
    return read != "{ALT}" && find_key_by_name(read.c_str()) == KEY_NOT_FOUND;
}

// Names that are not keys: names of other keyboards and misspellings, and short and long
// made-up names of 1 to 18 letters.
std::string unknown_key(Random& random)
{
    while (true) {
        std::string name;
        if (pick(random, 3) == 0) {
            name = pick_of(random, WRONG_KEY_NAMES);
        } else {
            const std::size_t form = pick(random, 10);
            const std::size_t length = form < 5   ? 1 + pick(random, 3)
                                       : form < 8 ? 4 + pick(random, 7)
                                                  : 11 + pick(random, 8);
            const bool lowered = pick(random, 2) == 0;
            name = "{";
            for (std::size_t i = 0; i < length; ++i) {
                const char c = static_cast<char>('A' + pick(random, 26));
                name += lowered && i > 0 ? lower(c) : c;
            }
            name += "}";
        }
        if (is_unknown_key(name))
            return name;
    }
}

void write_unknown_keys(Writer& w, Random& random, std::size_t definition)
{
    write_header(w, definition % 10 + 1, "Keys of another keyboard " + std::to_string(definition));
    const std::size_t count = 10 + pick(random, 30);
    for (std::size_t i = 0; i < count; ++i) {
        w.text += unknown_key(random);
        ++w.reports;
        end_line_if_long(w);
    }
    end_line(w);
    end_line(w);
}

// After the one header, lines of the lead bytes 0xF0 to 0xF2, which have no row: each byte is
// one report, alone or as the trail of the lead before it.
void write_rowless_leads(Writer& w, Random& random)
{
    const std::size_t count = 20 + pick(random, 40);
    for (std::size_t i = 0; i < count; ++i) {
        w.text += static_cast<char>(0xF0 + pick(random, 3));
        ++w.reports;
    }
    end_line(w);
}

// Bodies of empty titles: each "" is a title to the pre-pass and two typed quotes to the
// translation; a space between them now and then.
void write_empty_titles(Writer& w, Random& random, std::size_t definition)
{
    write_header(w, definition % 10 + 1, short_title(random, definition));
    BodyCount body;
    const std::size_t target = 300 + pick(random, 200);
    while (body.bytes + 6 <= target) {
        w.text += "\"\"";
        count_bytes(body, 4);
        if (pick(random, 8) == 0) {
            w.text += ' ';
            count_bytes(body, 2);
        }
        end_line_if_long(w);
    }
    end_line(w);
}

// Bodies of chain calls to the macros of the same file, in the ways people write them.
void write_chain_calls(Writer& w, Random& random, std::size_t definition)
{
    write_header(w, definition % 10 + 1, short_title(random, definition));
    BodyCount body;
    const std::size_t target = 300 + pick(random, 200);
    while (body.bytes + 4 <= target) {
        const std::string key = std::to_string(1 + pick(random, 10));
        w.text += pick(random, 4) == 0 ? "{fn+f" + key + "}" : "{Fn+F" + key + "}";
        count_bytes(body, 4);
        end_line_if_long(w);
    }
    end_line(w);
}

// Headers with short titles one after another, each macro left with an empty body.
void write_many_headers(Writer& w, Random& random)
{
    const std::size_t slot = 1 + pick(random, 10);
    const char* const titles[] = {"T", "Ab", "", "Go", "x"};
    w.text += "{Fn+F" + std::to_string(slot) + "}=\"" + pick_of(random, titles) + "\",";
    end_line_if_long(w);
}

// Bodies of lines that hold only spaces, every space typed.
void write_space_lines(Writer& w, Random& random, std::size_t definition)
{
    write_header(w, definition % 10 + 1, short_title(random, definition));
    BodyCount body;
    const std::size_t target = 300 + pick(random, 200);
    while (true) {
        const std::size_t spaces = 1 + pick(random, 80);
        if (body.bytes + 2 * spaces > target)
            break;
        w.text += std::string(spaces, ' ');
        count_bytes(body, 2 * spaces);
        end_line(w);
    }
    end_line(w);
}

// Bodies of single letters, each followed by a line feed or a NUL byte.
void write_letter_breaks(Writer& w, Random& random, std::size_t definition)
{
    write_header(w, definition % 10 + 1, short_title(random, definition));
    BodyCount body;
    const std::size_t target = 300 + pick(random, 200);
    while (body.bytes + 2 <= target) {
        w.text += static_cast<char>('a' + pick(random, 26));
        w.text += pick(random, 4) == 0 ? '\0' : '\n';
        count_bytes(body, 2);
    }
    w.lineStart = w.text.size();
}

// Bodies of double-byte characters whose lead ends a line: the lead, a line feed, the trail,
// a line feed.
void write_lead_breaks(Writer& w, Random& random, std::size_t definition)
{
    write_header(w, definition % 10 + 1, short_title(random, definition));
    BodyCount body;
    const std::size_t target = 300 + pick(random, 200);
    while (body.bytes + 4 <= target) {
        w.text += static_cast<char>(lead_byte(random));
        w.text += '\n';
        w.text += static_cast<char>(typeable_trail(random, 0x40, 0xFC));
        w.text += '\n';
        count_bytes(body, 4);
    }
    w.lineStart = w.text.size();
}

// Short words between line breaks of every kind: tabs, line ends of three forms, NUL bytes.
void write_line_breaks(Writer& w, Random& random, std::size_t definition)
{
    const char* const breaks[] = {"\t", "\r\n", "\n", "\r"};
    write_header(w, definition % 10 + 1, short_title(random, definition));
    BodyCount body;
    const std::size_t target = 300 + pick(random, 200);
    while (true) {
        const std::string word = pick_of(random, WORDS);
        if (body.bytes + 2 * word.size() > target)
            break;
        w.text += word;
        count_bytes(body, 2 * word.size());
        const std::size_t b = pick(random, 5);
        if (b == 4)
            w.text += '\0';
        else
            w.text += breaks[b];
    }
    end_line(w);
}

// Typed text whose lines end in a carriage return alone, as older editors wrote them; no
// comments, which run to a line feed.
void write_cr_lines(Writer& w, Random& random, std::size_t definition)
{
    write_header(w, definition % 10 + 1, short_title(random, definition));
    BodyCount body;
    write_typed_body(w, random, body, 300 + pick(random, 200));
    end_line(w);
    end_line(w);
}

// clang-format off
const char* const ACCENTED_WORDS[] = {
    "café", "crème", "déjà", "français", "über", "Größe", "naïve", "élève", "señor", "Müller",
    "Straße", "château", "où", "garçon", "fenêtre", "hôtel", "plaît", "Ärger", "Öl", "noël",
    "brûlé", "reçu", "maïs", "mañana", "schön", "Grüße", "voilà", "tête", "âge", "forêt",
};
// clang-format on

// Characters of a UTF-8 text: its bytes less its continuation bytes.
std::size_t utf8_characters(const std::string& text)
{
    std::size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// UTF-8 text of everyday words, every other one with accents, each character typed as one
// byte of the single-byte code page.
void write_utf8_latin(Writer& w, Random& random, std::size_t definition)
{
    write_header(w, definition % 10 + 1, "Lettre " + std::to_string(definition) + " à Zoë");
    BodyCount body;
    const std::size_t target = 300 + pick(random, 200);
    while (true) {
        const std::string word = std::string(pick(random, 2) == 0 ? pick_of(random, ACCENTED_WORDS)
                                                                  : pick_of(random, WORDS)) +
                                 (pick(random, 10) == 0 ? ", " : " ");
        const std::size_t bytes = 2 * utf8_characters(word);
        if (body.bytes + bytes > target)
            break;
        w.text += word;
        count_bytes(body, bytes);
        end_line_if_long(w);
    }
    end_line(w);
    end_line(w);
}

// A character of Japanese text as UTF-8, one whose bytes in code page 932 are a lead and a
// typeable trail: kana of both rows mostly, ideographs of every row now and then.
void write_japanese_char(std::string& text, Random& random)
{
    const CodePage& page = *find_code_page("932");
    while (true) {
        const std::size_t kind = pick(random, 10);
        const std::uint32_t codePoint = kind < 5   ? 0x3041 + pick(random, 0x53)
                                        : kind < 7 ? 0x30A1 + pick(random, 0x56)
                                                   : 0x4E00 + pick(random, 0x51A0);
        unsigned char bytes[2];
        if (encode_code_page(page, codePoint, bytes) != 2)
            continue;
        const unsigned char trail = bytes[1];
        if (trail == 0x7B || trail == 0x7D || trail == 0x7F || (trail >= 0xF0 && trail <= 0xF2))
            continue;
        append_utf8(text, codePoint);
        return;
    }
}

void write_utf8_japanese(Writer& w, Random& random, std::size_t definition)
{
    std::string title;
    const std::size_t titleChars = 3 + pick(random, 25);
    for (std::size_t i = 0; i < titleChars; ++i)
        write_japanese_char(title, random);
    write_header(w, definition % 10 + 1, title);
    BodyCount body;
    const std::size_t target = 300 + pick(random, 200);
    std::size_t sinceMark = 0;
    while (body.bytes + 4 <= target) {
        write_japanese_char(w.text, random);
        count_bytes(body, 4);
        if (++sinceMark > 8 + pick(random, 12) && body.bytes + 4 <= target) {
            w.text += pick(random, 2) == 0 ? "、" : "。";  // 0x81 0x41, 0x81 0x42
            count_bytes(body, 4);
            sinceMark = 0;
        }
        end_line_if_long(w, 60);
    }
    end_line(w);
    end_line(w);
}

// Short bodies after headers of a few slots, with a title or without, each slot defined again
// and again.
void write_redefined(Writer& w, Random& random, std::size_t definition)
{
    const std::size_t slots[] = {1, 1, 2, 10};
    w.text += "{Fn+F" + std::to_string(slots[pick(random, 4)]) + "}=";
    if (pick(random, 2) == 0)
        w.text += "\"T" + std::to_string(definition % 100) + "\",";
    const std::size_t words = 1 + pick(random, 2);
    for (std::size_t i = 0; i < words; ++i)
        w.text += std::string(i == 0 ? "" : " ") + pick_of(random, WORDS);
    end_line(w);
}

// Headers with spaces in their braces and in lower case now and then, a word of body each.
void write_spaced_header(Writer& w, Random& random)
{
    const std::string slot = std::to_string(1 + pick(random, 10));
    w.text += pick(random, 2) == 0 ? "{ fn + f" + slot + " }=" : "{ Fn+F" + slot + "}=";
    w.text += "\"T\"," + std::string(pick_of(random, WORDS));
    end_line(w);
}

// Headers on lines of their own, without a title or with an empty one, and no body.
void write_header_line(Writer& w, Random& random)
{
    w.text += "{Fn+F" + std::to_string(1 + pick(random, 10)) + "}=";
    if (pick(random, 3) == 0)
        w.text += "\"\",";
    end_line(w);
}

// Typed text with quoted stretches, which the pre-pass copies as they stand.
void write_quoted_bodies(Writer& w, Random& random, std::size_t definition)
{
    write_header(w, definition % 10 + 1, short_title(random, definition));
    BodyCount body;
    const std::size_t target = 300 + pick(random, 200);
    while (true) {
        const std::string quoted = words_of_length(random, 3 + pick(random, 20));
        const std::string word = pick_of(random, WORDS);
        const std::size_t bytes = 2 * (quoted.size() + 2 + word.size() + 1);
        if (body.bytes + bytes > target)
            break;
        w.text += word + " \"" + quoted + "\"";
        count_bytes(body, bytes);
        end_line_if_long(w);
    }
    end_line(w);
}

// Bodies of chain calls that name the file to chain to.
void write_chain_files(Writer& w, Random& random, std::size_t definition)
{
    write_header(w, definition % 10 + 1, short_title(random, definition));
    BodyCount body;
    const std::size_t target = 300 + pick(random, 200);
    while (true) {
        const std::string file = pick_of(random, CHAIN_FILES);
        const std::size_t bytes = 4 + file.size();
        if (body.bytes + bytes > target)
            break;
        w.text += "{<" + file + ">Fn+F" + std::to_string(1 + pick(random, 10)) + "}";
        count_bytes(body, bytes);
        end_line_if_long(w);
    }
    end_line(w);
}

// Key names broken by a line end or a tab inside their braces, typed letters between them.
void write_broken_keys(Writer& w, Random& random, std::size_t definition)
{
    write_header(w, definition % 10 + 1, short_title(random, definition));
    const char* const broken[] = {"{Shift\r\n+Up}", "{Ctrl\t+Left}", "{En\r\nter}", "{Ho\nme}",
                                  "{Alt+\tF4}"};
    const Modifier modifiers[] = {MODIFIER_SHIFT, MODIFIER_CTRL, MODIFIER_NONE, MODIFIER_NONE,
                                  MODIFIER_ALT};
    BodyCount body;
    const std::size_t target = 300 + pick(random, 200);
    while (true) {
        const std::size_t k = pick(random, 5);
        if (body.bytes + key_cost(body, modifiers[k]) + 4 > target)
            break;
        w.text += broken[k];
        count_key(body, modifiers[k]);
        w.text += "ab";
        count_bytes(body, 4);
    }
    end_line(w);
}

// Text of the double-byte code page as it is mixed: single bytes 0xA0 to 0xDF, typed one by
// one, between double-byte characters.
void write_high_mixed(Writer& w, Random& random, std::size_t definition)
{
    write_header(w, definition % 10 + 1, short_title(random, definition));
    BodyCount body;
    const std::size_t target = 300 + pick(random, 200);
    while (body.bytes + 4 <= target) {
        if (pick(random, 2) == 0) {
            w.text += static_cast<char>(lead_byte(random));
            w.text += static_cast<char>(typeable_trail(random, 0x40, 0xFC));
            count_bytes(body, 4);
        } else {
            w.text += static_cast<char>(0xA0 + pick(random, 0x40));
            count_bytes(body, 2);
        }
        end_line_if_long(w);
    }
    end_line(w);
}

// Typed letters with untypeable bytes between them, each of which is one report.
void write_typed_reports(Writer& w, Random& random, std::size_t definition)
{
    write_header(w, definition % 10 + 1, short_title(random, definition));
    const std::size_t count = 40 + pick(random, 40);
    for (std::size_t i = 0; i < count; ++i) {
        w.text += std::string("abcxyz").substr(pick(random, 6), 1 + pick(random, 2));
        w.text += static_cast<char>(untypeable_byte(random));
        ++w.reports;
    }
    end_line(w);
}

// Names made of a run of '{' and a '}', none of them a key: each one report.
void write_brace_runs(Writer& w, Random& random, std::size_t definition)
{
    write_header(w, definition % 10 + 1, short_title(random, definition));
    const std::size_t count = 20 + pick(random, 40);
    for (std::size_t i = 0; i < count; ++i) {
        w.text += std::string(1 + pick(random, 5), '{') + "}ab";
        ++w.reports;
    }
    end_line(w);
}

// UTF-8 words (every other one with accents), one or two to a line, the lines ended by a line
// feed, a carriage return and line feed, a carriage return alone or a tab.
void write_utf8_lines(Writer& w, Random& random, std::size_t definition)
{
    static const char* const ENDS[] = {"\n", "\r\n", "\r", "\t"};
    write_header(w, definition % 10 + 1, "Zeilen " + std::to_string(definition));
    BodyCount body;
    const std::size_t target = 300 + pick(random, 200);
    while (true) {
        std::string words;
        for (std::size_t i = 0, count = 1 + pick(random, 2); i < count; ++i)
            words +=
                std::string(i == 0 ? "" : " ") +
                (pick(random, 2) == 0 ? pick_of(random, ACCENTED_WORDS) : pick_of(random, WORDS));
        const std::size_t bytes = 2 * utf8_characters(words);
        if (body.bytes + bytes > target)
            break;
        w.text += words;
        w.text += pick_of(random, ENDS);
        count_bytes(body, bytes);
    }
    end_line(w);
    end_line(w);
}

// Characters that neither single-byte code page holds, of two, three and four bytes in UTF-8.
const std::uint32_t UNHELD_CODE_POINTS[] = {0x0100, 0x0151,  0x20AC, 0x2122,
                                            0x4E2D, 0x1F642, 0x1D11E};

// Comment lines of words, accented words and characters that the code page lacks (each of
// which stands in the comment as one byte), then a short definition.
void write_utf8_comments(Writer& w, Random& random, std::size_t definition)
{
    const CodePage& page437 = *find_code_page("437");
    const CodePage& page850 = *find_code_page("850");
    const std::size_t lines = 5 + pick(random, 10);
    for (std::size_t i = 0; i < lines; ++i) {
        std::string line = ";";
        std::size_t characters = 0;
        const std::size_t most = 10 + pick(random, 60);
        while (characters < most) {
            const std::size_t form = pick(random, 4);
            std::string piece;
            if (form == 0) {
                const std::uint32_t codePoint = UNHELD_CODE_POINTS[pick(
                    random, sizeof UNHELD_CODE_POINTS / sizeof UNHELD_CODE_POINTS[0])];
                unsigned char bytes[2];
                if (encode_code_page(page437, codePoint, bytes) != 0 ||
                    encode_code_page(page850, codePoint, bytes) != 0)
                    continue;
                append_utf8(piece, codePoint);
            } else {
                piece = std::string(form == 1 ? pick_of(random, ACCENTED_WORDS)
                                              : pick_of(random, WORDS)) +
                        " ";
            }
            line += piece;
            characters += utf8_characters(piece);
        }
        w.text += line;
        end_line(w);
    }
    write_header(w, definition % 10 + 1, short_title(random, definition));
    BodyCount body;
    write_typed_body(w, random, body, 20 + pick(random, 100));
    end_line(w);
}

// Key names of accented letters, which no key of the table has: each one report.
void write_utf8_key_names(Writer& w, Random& random, std::size_t definition)
{
    write_header(w, definition % 10 + 1, "Tasten " + std::to_string(definition));
    const std::size_t count = 10 + pick(random, 30);
    for (std::size_t i = 0; i < count; ++i) {
        w.text += std::string("{") + pick_of(random, ACCENTED_WORDS) + "}";
        ++w.reports;
        end_line_if_long(w);
    }
    end_line(w);
    end_line(w);
}

// Key names of Japanese characters, which no key of the table has: each one report. Most
// characters are a lead and a trail byte in code page 932 (trail letters among them), now and
// then a half-width katakana of one byte.
void write_utf8_japanese_keys(Writer& w, Random& random, std::size_t definition)
{
    write_header(w, definition % 10 + 1, "Keys " + std::to_string(definition));
    const std::size_t count = 10 + pick(random, 30);
    for (std::size_t i = 0; i < count; ++i) {
        std::string name = "{";
        for (std::size_t length = 1 + pick(random, 7); length > 0; --length) {
            if (pick(random, 4) == 0)
                append_utf8(name, 0xFF71 + pick(random, 0x2D));  // 0xB1 to 0xDD
            else
                write_japanese_char(name, random);
        }
        w.text += name + "}";
        ++w.reports;
        end_line_if_long(w);
    }
    end_line(w);
    end_line(w);
}

}  // namespace

GeneratedSource make_kind_source(SourceKindId kind, std::size_t size)
{
    Writer w;
    w.text.reserve(size + 4096);
    Random random{12345};
    if (kind == KIND_CR_LINES)
        w.lineEnd = "\r";
    if (kind == KIND_UNTYPEABLE || kind == KIND_UNTYPEABLE_TRAILS || kind == KIND_ROWLESS_LEADS) {
        w.text += "; Bytes that no key types, each reported as skipped.";
        end_line(w);
        write_header(w, 1, "Untypeable");
    }
    const std::string keyCopy = kind == KIND_KEY_COPIES ? largest_keys_source().text : "";
    for (std::size_t definition = 0; w.text.size() < size; ++definition) {
        switch (kind) {
        case KIND_TYPED:
            write_typed(w, random, definition);
            break;
        case KIND_KEYS:
            write_keys(w, random, definition, false);
            break;
        case KIND_MIXED:
            write_mixed(w, random, definition);
            break;
        case KIND_HEADERS:
            write_headers(w, random, definition);
            break;
        case KIND_COMMENTS:
            write_comments(w, random, definition);
            break;
        case KIND_DOUBLE_BYTE:
            write_double_byte(w, random, definition);
            break;
        case KIND_SPACES_IN_BRACES:
            write_keys(w, random, definition, true);
            break;
        case KIND_UNTYPEABLE:
            write_untypeable(w, random, false);
            break;
        case KIND_UNTYPEABLE_TRAILS:
            write_untypeable(w, random, true);
            break;
        case KIND_UNKNOWN_KEYS:
            write_unknown_keys(w, random, definition);
            break;
        case KIND_ROWLESS_LEADS:
            write_rowless_leads(w, random);
            break;
        case KIND_EMPTY_TITLES:
            write_empty_titles(w, random, definition);
            break;
        case KIND_CHAIN_CALLS:
            write_chain_calls(w, random, definition);
            break;
        case KIND_MANY_HEADERS:
            write_many_headers(w, random);
            break;
        case KIND_SPACE_LINES:
            write_space_lines(w, random, definition);
            break;
        case KIND_LETTER_BREAKS:
            write_letter_breaks(w, random, definition);
            break;
        case KIND_LEAD_BREAKS:
            write_lead_breaks(w, random, definition);
            break;
        case KIND_LINE_BREAKS:
            write_line_breaks(w, random, definition);
            break;
        case KIND_CR_LINES:
            write_cr_lines(w, random, definition);
            break;
        case KIND_UTF8_LATIN:
            write_utf8_latin(w, random, definition);
            break;
        case KIND_UTF8_JAPANESE:
            write_utf8_japanese(w, random, definition);
            break;
        case KIND_KEY_COPIES:
            // Every copy defines the ten macros again, each replacing the one before.
            w.text += keyCopy;
            break;
        case KIND_REDEFINED:
            write_redefined(w, random, definition);
            break;
        case KIND_SPACED_HEADERS:
            write_spaced_header(w, random);
            break;
        case KIND_HEADER_LINES:
            write_header_line(w, random);
            break;
        case KIND_QUOTED_BODIES:
            write_quoted_bodies(w, random, definition);
            break;
        case KIND_CHAIN_FILES:
            write_chain_files(w, random, definition);
            break;
        case KIND_BROKEN_KEYS:
            write_broken_keys(w, random, definition);
            break;
        case KIND_HIGH_MIXED:
            write_high_mixed(w, random, definition);
            break;
        case KIND_TYPED_REPORTS:
            write_typed_reports(w, random, definition);
            break;
        case KIND_BRACE_RUNS:
            write_brace_runs(w, random, definition);
            break;
        case KIND_UTF8_LINES:
            write_utf8_lines(w, random, definition);
            break;
        case KIND_UTF8_COMMENTS:
            write_utf8_comments(w, random, definition);
            break;
        case KIND_UTF8_KEY_NAMES:
            write_utf8_key_names(w, random, definition);
            break;
        case KIND_UTF8_JAPANESE_KEYS:
            write_utf8_japanese_keys(w, random, definition);
            break;
        case SOURCE_KIND_COUNT:
            return GeneratedSource{};
        }
    }
    return GeneratedSource{std::move(w.text), w.reports};
}

GeneratedSource largest_typed_source()
{
    std::string text = "; Ten full macros: 55-character titles, 510-byte bodies.\r\n";
    for (int slot = 1; slot <= 10; ++slot) {
        std::string title = "Macro " + std::to_string(slot) + " with a title of the longest length";
        title.resize(MAX_TITLE_LENGTH, '.');
        text += "{Fn+F" + std::to_string(slot) + "}=\"" + title + "\",\r\n";
        // 255 two-byte items: letters, digits, spaces, punctuation and a line end key now and
        // then.
        for (int count = 0; count < 255; ++count) {
            if (count % 40 == 39) {
                text += "{ENTER}\r\n";
            } else {
                text += "abcdefghij klmnopqrstuvwxyz ,.0123456789"[count % 40];
            }
        }
        text += "\r\n";
    }
    return GeneratedSource{text, 0};
}

namespace {

struct KeyStep {
    const char* text;   // a key name, or typed letters
    Modifier modifier;  // the key's bracket
    std::size_t typed;  // letters typed, 0 for a key name
};

// clang-format off
// The round of steps that the bodies of largest-keys are made of: keys of the three
// modifiers and keys without one, runs that merge into one bracket, the Alt tap with the
// letters of a menu, and a few typed letters.
const KeyStep KEY_ROUND[] = {
    {"{Shift+Up}", MODIFIER_SHIFT, 0},    {"{Ctrl+C}", MODIFIER_CTRL, 0},
    {"{Alt+F}", MODIFIER_ALT, 0},         {"{Enter}", MODIFIER_NONE, 0},
    {"ab", MODIFIER_NONE, 2},             {"{Shift+End}", MODIFIER_SHIFT, 0},
    {"{Ctrl+V}", MODIFIER_CTRL, 0},       {"{Alt+E}", MODIFIER_ALT, 0},
    {"pq", MODIFIER_NONE, 2},             {"{Shift+Down}", MODIFIER_SHIFT, 0},
    {"{Shift+Down}", MODIFIER_SHIFT, 0},  {"{Ctrl+X}", MODIFIER_CTRL, 0},
    {"{Alt+S}", MODIFIER_ALT, 0},         {"ok", MODIFIER_NONE, 2},
    {"{Home}", MODIFIER_NONE, 0},         {"{Ctrl+S}", MODIFIER_CTRL, 0},
    {"{Alt+X}", MODIFIER_ALT, 0},         {"{Alt}", MODIFIER_NONE, 0},
    {"fs", MODIFIER_NONE, 2},             {"{Shift+Up}", MODIFIER_SHIFT, 0},
    {"{Ctrl+Z}", MODIFIER_CTRL, 0},       {"{Alt+Q}", MODIFIER_ALT, 0},
    {"xy", MODIFIER_NONE, 2},             {"{Ctrl+Right}", MODIFIER_CTRL, 0},
    {"{Alt+F}", MODIFIER_ALT, 0},         {"{Alt+O}", MODIFIER_ALT, 0},
    {"{Shift+Tab}", MODIFIER_SHIFT, 0},   {"{Tab}", MODIFIER_NONE, 0},
    {"no", MODIFIER_NONE, 2},
};
// clang-format on

// Body bytes of a step: the Alt tap is 4, typed letters 2 each, keys as the bracket rules say.
std::size_t step_cost(const BodyCount& body, const KeyStep& step)
{
    if (step.typed > 0)
        return 2 * step.typed;
    if (std::string(step.text) == "{Alt}")
        return 4;
    return key_cost(body, step.modifier);
}

constexpr std::size_t KEY_ROUND_STEPS = sizeof KEY_ROUND / sizeof KEY_ROUND[0];

}  // namespace

GeneratedSource largest_keys_source()
{
    Writer w;
    w.text = "; Ten full macros of named keys: 55-character titles, 510-byte bodies.";
    end_line(w);
    for (std::size_t slot = 1; slot <= MACRO_SLOT_COUNT; ++slot) {
        std::string title = "Keys " + std::to_string(slot) + " with a title of the longest length";
        title.resize(MAX_TITLE_LENGTH, '.');
        write_header(w, slot, title);
        BodyCount body;
        std::size_t step = 3 * slot;
        while (true) {
            const KeyStep& s = KEY_ROUND[step++ % KEY_ROUND_STEPS];
            const std::size_t cost = step_cost(body, s);
            if (body.bytes + cost > MAX_BODY_LENGTH)
                break;
            w.text += s.text;
            if (s.typed > 0 || s.modifier == MODIFIER_NONE)
                count_bytes(body, cost);
            else
                count_key(body, s.modifier);
            end_line_if_long(w);
        }
        // Every step is a whole number of pairs, so typed letters fill the body exactly.
        while (body.bytes < MAX_BODY_LENGTH) {
            w.text += 'z';
            count_bytes(body, 2);
        }
        end_line(w);
    }
    return GeneratedSource{std::move(w.text), 0};
}
