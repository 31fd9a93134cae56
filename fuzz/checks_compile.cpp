// The properties of a compile: its printed text and the file it writes.
#include <cstring>

#include "char_table.h"
#include "checks.h"
#include "kastrel_messages.h"
#include "key_names.h"
#include "translation_state.h"

namespace {

// The messages that end a compile in memory; the file messages belong to the program's main.
const char* const run_ending_messages[] = {
    MSG_TITLE_NOT_CLOSED,    MSG_TITLE_TOO_LONG,        MSG_COMMENT_TOO_LONG,
    MSG_CHAIN_NAME_TOO_LONG, MSG_CHAIN_NAME_NOT_CLOSED, MSG_KEY_NAME_TOO_LONG,
    MSG_KEY_NAME_NOT_CLOSED, MSG_BODY_TOO_LONG,         MSG_NOT_ASSIGNED,
};

// Bytes without a row in the character keystroke table: control bytes, the braces and
// 0xF0 to 0xF2. Written out here rather than taken from the table, so that a report of a
// typeable byte is caught.
bool untypeable(unsigned char c)
{
    return c < 0x20 || c == '{' || c == '}' || (c >= 0xF0 && c <= 0xF2);
}

bool dbcs_lead(unsigned char c)
{
    return (c >= 0x80 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFE);
}

// A key token as reported: from its '{', letters raised, at most 20 characters; ended by its
// '}' and then not a table name (nor the Alt tap), or cut short by a NUL that a quoted
// stretch put into it, and then without a '}'.
bool reported_key_name(const unsigned char* v, std::size_t length)
{
    if (length < 1 || length > MAX_KEY_NAME_LENGTH || v[0] != '{')
        return false;
    for (std::size_t i = 1; i < length; ++i) {
        if (v[i] == '\0' || (v[i] >= 'a' && v[i] <= 'z'))
            return false;
        if (v[i] == '}' && i != length - 1)
            return false;
    }
    if (v[length - 1] != '}')
        return true;
    const std::string name(reinterpret_cast<const char*>(v), length);
    return name != "{ALT}" && find_key_by_name(name.c_str()) == KEY_NOT_FOUND;
}

// The value of one "skipped : " report.
bool reported_value(const unsigned char* v, std::size_t length)
{
    if (length == 1 && untypeable(v[0]) && v[0] != '{')
        return true;  // a '{' is a key token, unless it is a trail byte
    if (length == 2 && dbcs_lead(v[0]) && untypeable(v[1]))
        return true;
    return reported_key_name(v, length);
}

bool is_bracket_byte(unsigned char b)
{
    return b == MOD_SHIFT || b == MOD_CTRL || b == MOD_ALT;
}

Modifier modifier_of_byte(unsigned char b)
{
    return b == MOD_SHIFT ? MODIFIER_SHIFT : b == MOD_CTRL ? MODIFIER_CTRL : MODIFIER_ALT;
}

Modifier modifier_of_name(const char* name)
{
    if (std::strncmp(name, "{SHI", 4) == 0)
        return MODIFIER_SHIFT;
    if (std::strncmp(name, "{CTR", 4) == 0)
        return MODIFIER_CTRL;
    if (std::strncmp(name, "{ALT", 4) == 0)
        return MODIFIER_ALT;
    return MODIFIER_NONE;
}

// One keystroke pair inside a bracket of modifier m, or outside any bracket (m none).
const char* check_pair(unsigned char w, unsigned char c, Modifier m)
{
    if (m == MODIFIER_NONE) {
        const CharKeyEntry* row = find_char_key(w);
        if (row != nullptr && row->scan == c)
            return nullptr;  // a typed character
    }
    int key = find_key_by_pair(w, c);
    if (key == KEY_NOT_FOUND)
        return m == MODIFIER_NONE ? "a pair that is neither a typed character nor a key"
                                  : "a pair in a bracket that is not a key";
    if (key_name_table[key].scanCode == 0)
        return "the pair of a chain row instead of a chain record";
    if (modifier_of_name(key_name_table[key].name) != m)
        return m == MODIFIER_NONE ? "a key with a modifier outside its bracket"
                                  : "a key in a bracket of another modifier";
    return nullptr;
}

// The items of one body, split as the renderer splits them; none may run past the body.
const char* check_body(const unsigned char* body, std::size_t length)
{
    std::size_t pos = 0;
    Modifier open = MODIFIER_NONE;
    std::size_t keysInBracket = 0;
    while (pos < length) {
        if (length - pos < 2)
            return "a body that ends in the middle of a pair";
        const unsigned char w = body[pos];
        const unsigned char c = body[pos + 1];
        if (w == MOD_ALT && c == BRACKET_OPEN && length - pos >= 4 && body[pos + 2] == MOD_ALT &&
            body[pos + 3] == BRACKET_CLOSE) {
            if (open != MODIFIER_NONE)
                return "an Alt tap inside a bracket";
            pos += 4;
        } else if (is_bracket_byte(w) && c == BRACKET_OPEN) {
            if (open != MODIFIER_NONE)
                return "a bracket inside a bracket";
            open = modifier_of_byte(w);
            keysInBracket = 0;
            pos += 2;
        } else if (is_bracket_byte(w) && c == BRACKET_CLOSE) {
            if (open != modifier_of_byte(w))
                return "a close pair without its open pair";
            if (keysInBracket == 0)
                return "an empty bracket";
            open = MODIFIER_NONE;
            pos += 2;
        } else if (w == CHAIN_MARK && c == CHAIN_MARK) {
            if (open != MODIFIER_NONE)
                return "a chain record inside a bracket";
            if (length - pos < 4)
                return "a chain record that runs past its body";
            const unsigned char n = body[pos + 2];
            if (n < 1 || n > 10)
                return "a chain record with a key number outside 1 to 10";
            std::size_t name = pos + 3;
            std::size_t end = name;
            while (end < length && body[end] != CHAIN_END) {
                if (body[end] == '>')
                    return "a chain file name holding '>'";
                ++end;
            }
            if (end == length)
                return "a chain record without its terminator in the body";
            if (end - name > MAX_CHAIN_NAME_LENGTH)
                return "a chain file name over 39 bytes";
            pos = end + 1;
        } else {
            if (const char* failure = check_pair(w, c, open))
                return failure;
            if (open != MODIFIER_NONE)
                ++keysInBracket;
            pos += 2;
        }
    }
    return open == MODIFIER_NONE ? nullptr : "a body that ends inside a bracket";
}

}  // namespace

const char* check_compile_printed(const std::string& printed, bool ok)
{
    // Every offset at which a report ends; a value may hold line feeds, so each possible
    // length is followed.
    const std::size_t size = printed.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(printed.data());
    const std::size_t prefix = std::strlen(MSG_SKIPPED);
    std::vector<bool> reached(size + 1, false);
    reached[0] = true;
    for (std::size_t at = 0; at < size; ++at) {
        if (!reached[at] || printed.compare(at, prefix, MSG_SKIPPED) != 0)
            continue;
        const std::size_t value = at + prefix;
        for (std::size_t length = 1; length <= MAX_KEY_NAME_LENGTH; ++length) {
            const std::size_t lineEnd = value + length;
            if (lineEnd >= size)
                break;
            if (bytes[lineEnd] == '\n' && reported_value(bytes + value, length))
                reached[lineEnd + 1] = true;
        }
    }
    if (ok)
        return reached[size] ? nullptr : "a successful compile printed more than skipped reports";
    for (const char* message : run_ending_messages) {
        const std::size_t length = std::strlen(message);
        if (length <= size && reached[size - length] &&
            printed.compare(size - length, length, message) == 0)
            return nullptr;
    }
    return "a failed compile did not print skipped reports and then one run-ending message";
}

const char* check_compiled_file(const std::vector<unsigned char>& file)
{
    if (file.size() < DATA_OFFSET)
        return "a file shorter than its header and directory";
    if (file[0] != SIGNATURE_FIRST || file[1] != SIGNATURE_SECOND || file[2] != HEADER_THIRD ||
        file[3] != HEADER_FOURTH)
        return "header bytes other than 53 4D 0B 0E";
    std::size_t pos = DATA_OFFSET;
    for (std::size_t slot = 1; slot <= MACRO_SLOT_COUNT; ++slot) {
        const std::size_t titleLength = title_length(file.data(), slot);
        const std::size_t bodyLength = body_length(file.data(), slot);
        if (titleLength > MAX_TITLE_LENGTH)
            return "a title over 55 bytes";
        if (bodyLength > MAX_BODY_LENGTH)
            return "a body over 510 bytes";
        if (file.size() - pos < titleLength + bodyLength)
            return "lengths that add up to more than the file size";
        for (std::size_t i = 0; i < titleLength; ++i)
            if (file[pos + i] == '"')
                return "a title holding a double quote";
        if (const char* failure = check_body(file.data() + pos + titleLength, bodyLength))
            return failure;
        pos += titleLength + bodyLength;
    }
    return pos == file.size() ? nullptr : "lengths that add up to less than the file size";
}
