// Keystroke rendering: bracket pairs, the Alt tap, key names, chain calls, the space and
// plain bytes.
#include "render_body.h"

#include <cstring>

#include "key_names.h"

namespace {

constexpr unsigned char SPACE_CHAR = 0x20;
constexpr unsigned char SPACE_SCAN = 0x39;   // 20 39: a typed space, or Shift+Space in a bracket
constexpr std::size_t CHAIN_NAME_START = 3;  // 77 77 n, then the name

// The pairs that go to the key-name table: every control code as first byte, the Shift
// forms of the cursor-pad keys (first byte '!' to '9', scan code above 0x40), and two more.
bool in_lookup_class(unsigned char w, unsigned char c)
{
    return w < 0x20 || (w >= 0x21 && w <= 0x39 && c > 0x40) || (w == 0x7F && c == 0x0E) ||
           (w == 0xF0 && c == 0x1C);
}

Modifier modifier_of_byte(unsigned char w)
{
    return w == MOD_SHIFT  ? MODIFIER_SHIFT
           : w == MOD_CTRL ? MODIFIER_CTRL
           : w == MOD_ALT  ? MODIFIER_ALT
                           : MODIFIER_NONE;
}

// A chain call after its 77 77: the number, a name of up to 40 bytes ended by a 0, and the
// terminator, the byte after the name whatever its value.
bool read_chain(const FileImage& file, std::size_t pos, BodyItem& item)
{
    std::size_t at = pos + 2;
    if (!peek_byte(file, at, item.chainKey))
        return false;
    ++at;
    unsigned char b = 0;
    item.nameLength = 0;
    while (item.nameLength < MAX_CHAIN_NAME_COPY) {
        if (!peek_byte(file, at, b))
            return false;
        if (b == CHAIN_END)
            break;
        ++item.nameLength;
        ++at;
    }
    if (!has_bytes(file, at, 1))
        return false;
    item.length = at + 1 - pos;
    return true;
}

// The longest text one item gives: a chain call with a name of 40 bytes, 50 characters.
constexpr std::size_t ITEM_TEXT_LIMIT = 64;

char* write_chain(const FileImage& file, std::size_t pos, const BodyItem& item, char* at)
{
    *at++ = '{';
    if (item.nameLength > 0) {
        *at++ = '<';
        std::memcpy(at, file.bytes + pos + CHAIN_NAME_START, item.nameLength);
        at += item.nameLength;
        *at++ = '>';
    }
    std::memcpy(at, "Fn+F", 4);
    at += 4;
    if (item.chainKey == 10) {
        *at++ = '1';
        *at++ = '0';
    } else {
        *at++ = static_cast<char>(0x30 + item.chainKey);
    }
    *at++ = '}';
    return at;
}

// How the first byte of a pair decides the commonest items at once: always the plain byte; the
// plain byte when the scan code is not above 0x40 (the first bytes '!' to '9'); always a key of
// the lookup class (the control codes but the two bracket bytes among them); a bracket byte,
// whose pairs with 7E and FE are brackets; or only the item reader knows.
enum FirstByteKind : unsigned char {
    FIRST_ANY,
    FIRST_PLAIN,
    FIRST_PLAIN_UP_TO_40,
    FIRST_KEY,
    FIRST_BRACKET,
};

struct FirstByteKinds {
    FirstByteKind of[256];
    Modifier bracket[256];  // of a bracket byte
};

constexpr FirstByteKinds build_first_byte_kinds()
{
    FirstByteKinds kinds{};
    for (std::size_t w = 0; w < 256; ++w) {
        bool special = w <= 0x20 || w == CHAIN_MARK || w == 0x7F || w == 0xF0 || w == MOD_SHIFT;
        kinds.of[w] = w < 0x20 ? FIRST_KEY : special ? FIRST_ANY : FIRST_PLAIN;
    }
    for (std::size_t w = 0x21; w <= 0x39; ++w)
        kinds.of[w] = FIRST_PLAIN_UP_TO_40;
    kinds.of[MOD_SHIFT] = FIRST_BRACKET;
    kinds.of[MOD_CTRL] = FIRST_BRACKET;
    kinds.of[MOD_ALT] = FIRST_BRACKET;
    kinds.bracket[MOD_SHIFT] = MODIFIER_SHIFT;
    kinds.bracket[MOD_CTRL] = MODIFIER_CTRL;
    kinds.bracket[MOD_ALT] = MODIFIER_ALT;
    return kinds;
}

constexpr FirstByteKinds first_byte_kinds = build_first_byte_kinds();

}  // namespace

void append_text(TextOut& out, const char* s)
{
    std::size_t length = 0;
    while (length < APPEND_TEXT_LIMIT && s[length] != '\0')
        ++length;
    append_bytes(out, s, length);
}

// First fit: a bracket pair; an Alt open pair followed by an Alt close pair, the Alt tap;
// a pair of the lookup class; 77 77, a chain call; 20 39, the space; any other pair.
bool read_body_item(const FileImage& file, std::size_t pos, BodyItem& item)
{
    if (!has_bytes(file, pos, 2))
        return false;
    item.w = file.bytes[pos];
    item.c = file.bytes[pos + 1];
    item.length = 2;
    item.bracket = MODIFIER_NONE;
    item.row = KEY_NOT_FOUND;
    item.chainKey = 0;
    item.nameLength = 0;
    const Modifier bracket = modifier_of_byte(item.w);
    if (bracket != MODIFIER_NONE && (item.c == BRACKET_OPEN || item.c == BRACKET_CLOSE)) {
        // The Alt tap looks at the two bytes after an Alt open pair; past the file there is none.
        if (bracket == MODIFIER_ALT && item.c == BRACKET_OPEN && has_bytes(file, pos + 2, 2) &&
            file.bytes[pos + 2] == MOD_ALT && file.bytes[pos + 3] == BRACKET_CLOSE) {
            item.kind = ITEM_ALT_TAP;
            item.length = 4;
            return true;
        }
        item.kind = item.c == BRACKET_OPEN ? ITEM_BRACKET_OPEN : ITEM_BRACKET_CLOSE;
        item.bracket = bracket;
        return true;
    }
    if (in_lookup_class(item.w, item.c)) {
        item.row = find_key_by_pair(item.w, item.c);
        item.kind = item.row == KEY_NOT_FOUND ? ITEM_NO_KEY : ITEM_KEY;
        return true;
    }
    if (item.w == CHAIN_MARK && item.c == CHAIN_MARK) {
        item.kind = ITEM_CHAIN;
        return read_chain(file, pos, item);
    }
    item.kind = item.w == SPACE_CHAR && item.c == SPACE_SCAN ? ITEM_SPACE : ITEM_PLAIN;
    return true;
}

Modifier modifier_after(const BodyItem& item, Modifier modifier)
{
    switch (item.kind) {
    case ITEM_BRACKET_OPEN:
        return item.bracket;
    case ITEM_BRACKET_CLOSE:
    case ITEM_ALT_TAP:
        return MODIFIER_NONE;
    default:
        return modifier;
    }
}

bool render_body(const FileImage& file, std::size_t& pos, std::size_t bodyLength, TextOut& out,
                 Modifier& modifier)
{
    const std::size_t end = pos + bodyLength;  // the consumed count reaches bodyLength here
    BodyItem item;
    while (pos < end) {
        char* at = text_room(out, ITEM_TEXT_LIMIT);
        // The commonest items first, typed text, keys, bracket pairs and the Alt tap, as the
        // item reader would take them, while the block has room for the longest item.
        char* const block = out.block.get();
        char* const roomEnd = block + TEXT_BLOCK_SIZE - ITEM_TEXT_LIMIT;
        const std::size_t pairsEnd = file.size > 0 ? file.size - 1 : 0;  // a pair starts before
        while (pos < end && pos < pairsEnd && at <= roomEnd) {
            const unsigned char w = file.bytes[pos];
            const unsigned char c = file.bytes[pos + 1];
            const FirstByteKind kind = first_byte_kinds.of[w];
            if (kind == FIRST_PLAIN || (kind == FIRST_PLAIN_UP_TO_40 && c <= 0x40)) {
                *at++ = static_cast<char>(w);  // the scan code is dropped
                pos += 2;
                continue;
            }
            const bool bracketPair = c == BRACKET_OPEN || c == BRACKET_CLOSE;
            if (kind == FIRST_BRACKET && bracketPair) {
                // An Alt open pair and an Alt close pair right after it, in the file, are the
                // Alt tap.
                if (w == MOD_ALT && c == BRACKET_OPEN && pos + 4 <= file.size &&
                    file.bytes[pos + 2] == MOD_ALT && file.bytes[pos + 3] == BRACKET_CLOSE) {
                    std::memcpy(at, "{Alt}", 5);
                    at += 5;
                    modifier = MODIFIER_NONE;
                    pos += 4;
                    continue;
                }
                modifier = c == BRACKET_OPEN ? first_byte_kinds.bracket[w] : MODIFIER_NONE;
                pos += 2;
                continue;
            }
            if (kind == FIRST_KEY || kind == FIRST_PLAIN_UP_TO_40 ||
                (kind == FIRST_BRACKET && w != MOD_SHIFT && !bracketPair)) {
                const int row = find_key_by_pair(w, c);
                if (row != KEY_NOT_FOUND) {
                    const WrittenName& name = written_key_names.row[row];
                    std::memcpy(at, name.text, WRITTEN_NAME_SIZE);
                    at += name.length;
                }
                pos += 2;
                continue;
            }
            break;
        }
        out.used = static_cast<std::size_t>(at - block);
        if (pos >= end)
            break;
        if (at > roomEnd)
            continue;  // the block is handed on first
        if (!read_body_item(file, pos, item))
            return false;
        char* const from = at;
        switch (item.kind) {
        case ITEM_BRACKET_OPEN:
        case ITEM_BRACKET_CLOSE:
        case ITEM_NO_KEY:
            break;
        case ITEM_ALT_TAP:
            std::memcpy(at, "{Alt}", 5);
            at += 5;
            break;
        case ITEM_KEY: {
            const WrittenName& name = written_key_names.row[item.row];
            std::memcpy(at, name.text, WRITTEN_NAME_SIZE);
            at += name.length;
            break;
        }
        case ITEM_CHAIN:
            at = write_chain(file, pos, item, at);
            break;
        case ITEM_SPACE:
            if (modifier == MODIFIER_SHIFT) {
                std::memcpy(at, "{Shift+Space}", 13);
                at += 13;
            } else {
                *at++ = ' ';
            }
            break;
        case ITEM_PLAIN:
            *at++ = static_cast<char>(item.w);  // the scan code is dropped
            break;
        }
        out.used += static_cast<std::size_t>(at - from);
        modifier = modifier_after(item, modifier);
        pos += item.length;
    }
    return true;
}
