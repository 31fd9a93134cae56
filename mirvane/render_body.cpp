// Keystroke rendering: bracket pairs, the Alt tap, key names, chain calls, typed characters.
#include "render_body.h"

#include <cstring>

#include "key_names.h"

namespace {

constexpr std::size_t NAME_COPY_SIZE = 40;
constexpr std::size_t MAX_CHAIN_NAME_COPY = 40;  // name bytes copied before the terminator
constexpr unsigned char SPACE_CHAR = 0x20;
constexpr unsigned char SPACE_SCAN = 0x39;  // 20 39: a typed space, or Shift+Space in a bracket

struct FixedForm {
    const char* tableName;
    const char* written;
};

// Names whose written form the generic case folding would not give.
// clang-format off
const FixedForm fixed_forms[] = {
    {"{PGUP}",        "{PgUp}"},
    {"{SHIFT+PGUP}",  "{Shift+PgUp}"},
    {"{CTRL+PGUP}",   "{Ctrl+PgUp}"},
    {"{PGDN}",        "{PgDn}"},
    {"{SHIFT+PGDN}",  "{Shift+PgDn}"},
    {"{CTRL+PGDN}",   "{Ctrl+PgDn}"},
    {"{BACKSP}",      "{BackSp}"},
    {"{CTRL+BACKSP}", "{Ctrl+BackSp}"},
    {"{NOTETAKER}",   "{NoteTaker}"},
    {"{DOS}",         "{DOS}"},
    {"{WORLDTIME}",   "{WorldTime}"},
    {"{LAPLINKRA}",   "{LapLink RA}"},
    {"{CC:MAIL}",     "{cc:Mail}"},
};
// clang-format on

// The written form of a table name: its fixed form, or the generic case folding, which keeps
// '{' and the first letter, keeps a character after a '+', lowers the other letters A to Z,
// and keeps everything else, up to the 40th character.
void write_key_name(const char* tableName, std::string& out)
{
    char copy[NAME_COPY_SIZE] = {};
    std::strncpy(copy, tableName, NAME_COPY_SIZE - 1);
    for (const FixedForm& form : fixed_forms) {
        if (std::strcmp(copy, form.tableName) == 0) {
            append_text(out, form.written);
            return;
        }
    }
    for (std::size_t i = 0; i < NAME_COPY_SIZE && copy[i] != '\0'; ++i) {
        char c = copy[i];
        if (i >= 2 && copy[i - 1] != '+' && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 0x20);
        out.push_back(c);
    }
}

// Every named row's written form, made once from the table, so that a key costs one copy.
struct WrittenNames {
    std::string row[KEY_NAME_COUNT];
};

const WrittenNames& written_names()
{
    static const WrittenNames names = [] {
        WrittenNames built;
        for (std::size_t row = 0; row < KEY_NAME_COUNT; ++row)
            write_key_name(key_name_table[row].name, built.row[row]);
        return built;
    }();
    return names;
}

// The pairs that rules 1 to 7 left and that go to the key-name table (rule 8).
bool in_lookup_class(unsigned char w, unsigned char c)
{
    return w < 0x20 || (w >= 0x21 && w <= 0x39 && c > 0x40) || (w == 0x7F && c == 0x0E) ||
           (w == 0xF0 && c == 0x1C);
}

// Rule 9, after the 77 77: '{', the chain file name in angle brackets when one follows, "Fn+F",
// the number, '}'; then the terminator is passed over whatever its value.
bool render_chain(const FileImage& file, std::size_t& pos, std::string& text)
{
    unsigned char n;
    unsigned char b;
    if (!peek_byte(file, pos, n))
        return false;
    ++pos;
    text.push_back('{');
    if (!peek_byte(file, pos, b))
        return false;
    if (b != CHAIN_END) {
        text.push_back('<');
        for (std::size_t copied = 0; copied < MAX_CHAIN_NAME_COPY; ++copied) {
            if (!peek_byte(file, pos, b))
                return false;
            if (b == CHAIN_END)
                break;
            text.push_back(static_cast<char>(b));
            ++pos;
        }
        text.push_back('>');
    }
    append_text(text, "Fn+F");
    if (n == 10) {
        append_text(text, "10");
    } else {
        text.push_back(static_cast<char>(0x30 + n));
    }
    text.push_back('}');
    if (!has_bytes(file, pos, 1))
        return false;
    ++pos;  // the terminator
    return true;
}

// Rule 5 looks at the two bytes after an Alt open pair; beyond the file there is no Alt tap.
bool alt_close_follows(const FileImage& file, std::size_t pos)
{
    return has_bytes(file, pos, 2) && file.bytes[pos] == MOD_ALT &&
           file.bytes[pos + 1] == BRACKET_CLOSE;
}

}  // namespace

void append_text(std::string& text, const char* s)
{
    for (std::size_t i = 0; i < APPEND_TEXT_LIMIT && s[i] != '\0'; ++i)
        text.push_back(s[i]);
}

// The rules in order, first fit: bracket pairs (1 to 7) only set the modifier state; the
// lookup class (8) gives a key name or nothing; 77 77 a chain call (9); 20 39 Shift+Space in
// a Shift bracket, a space elsewhere (10); any other pair its first byte alone (11).
bool render_body(const FileImage& file, std::size_t& pos, std::size_t bodyLength, std::string& text,
                 Modifier& modifier)
{
    const std::size_t end = pos + bodyLength;  // the consumed count reaches bodyLength here
    while (pos < end) {
        unsigned char w;
        unsigned char c;
        if (!take_pair(file, pos, w, c))
            return false;
        if (c == BRACKET_OPEN || c == BRACKET_CLOSE) {
            const bool open = c == BRACKET_OPEN;
            if (w == MOD_SHIFT) {
                modifier = open ? MODIFIER_SHIFT : MODIFIER_NONE;  // rules 1, 2
                continue;
            }
            if (w == MOD_CTRL) {
                modifier = open ? MODIFIER_CTRL : MODIFIER_NONE;  // rules 3, 4
                continue;
            }
            if (w == MOD_ALT) {
                if (open && alt_close_follows(file, pos)) {  // rule 5: 08 7E 08 FE
                    pos += 2;
                    modifier = MODIFIER_NONE;
                    append_text(text, "{Alt}");
                } else {
                    modifier = open ? MODIFIER_ALT : MODIFIER_NONE;  // rules 6, 7
                }
                continue;
            }
        }
        if (in_lookup_class(w, c)) {
            const int row = find_key_by_pair(w, c);
            if (row != KEY_NOT_FOUND)
                text += written_names().row[row];
        } else if (w == CHAIN_MARK && c == CHAIN_MARK) {
            if (!render_chain(file, pos, text))
                return false;
        } else if (w == SPACE_CHAR && c == SPACE_SCAN) {
            if (modifier == MODIFIER_SHIFT) {
                append_text(text, "{Shift+Space}");
            } else {
                text.push_back(' ');
            }
        } else {
            text.push_back(static_cast<char>(w));
        }
    }
    return true;
}
