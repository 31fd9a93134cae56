// Typed double-byte first bytes that the rendered text cannot carry back.
#include "lead_notes.h"

#include "key_names.h"
#include "reference_build.h"
#include "render_body.h"

namespace {

// A byte that kastrel pairs with a double-byte first byte before it: one it has a row for.
constexpr bool taken_as_second(unsigned char b)
{
    return b >= 0x20 && b != '{' && b != '}' && !(b >= 0xF0 && b <= 0xF2);
}

// The first byte the renderer writes for an item; false for an item that writes nothing.
bool first_written_byte(const BodyItem& item, Modifier modifier, unsigned char& b)
{
    switch (item.kind) {
    case ITEM_PLAIN:
        b = item.w;
        return true;
    case ITEM_SPACE:
        b = modifier == MODIFIER_SHIFT ? '{' : ' ';  // "{Shift+Space}" in a Shift bracket
        return true;
    case ITEM_KEY:
    case ITEM_ALT_TAP:
    case ITEM_CHAIN:
        b = '{';
        return true;
    case ITEM_BRACKET_OPEN:
    case ITEM_BRACKET_CLOSE:
    case ITEM_NO_KEY:
        break;
    }
    return false;
}

// How a body ends for the first bytes in it.
enum BodyEnd {
    BODY_KEEPS_FIRST_BYTES,
    BODY_LOSES_FIRST_BYTE,   // one is followed by a byte kastrel takes as no second byte
    BODY_ENDS_IN_FIRST_BYTE  // lost only when another macro's header follows
};

// What the first bytes of a body have come to so far.
struct FirstBytes {
    bool waiting = false;  // the last byte written is a first byte that waits for its second
    bool lost = false;
};

// For each byte: whether kastrel takes it as a second byte, and whether, typed, it waits for one.
constexpr unsigned char TAKEN_AS_SECOND = 1;
constexpr unsigned char WAITS_FOR_SECOND = 2;
struct ByteRoles {
    unsigned char of[256];
};

constexpr ByteRoles build_byte_roles()
{
    ByteRoles roles{};
    for (unsigned b = 0; b < 256; ++b) {
        const unsigned char byte = static_cast<unsigned char>(b);
        roles.of[b] =
            static_cast<unsigned char>((taken_as_second(byte) ? TAKEN_AS_SECOND : 0) |
                                       (is_double_byte_first(byte) ? WAITS_FOR_SECOND : 0));
    }
    return roles;
}

constexpr ByteRoles byte_roles = build_byte_roles();

// After an item that writes b first; typed: b is a typed character's. A first byte that
// waits takes the next written byte as its second, or is lost.
void after_written(FirstBytes& state, unsigned char b, bool typed)
{
    const unsigned char role = byte_roles.of[b];
    if (state.waiting) {
        state.lost = state.lost || (role & TAKEN_AS_SECOND) == 0;
        state.waiting = false;
        return;
    }
    state.waiting = typed && (role & WAITS_FOR_SECOND) != 0;
}

void after_item(FirstBytes& state, const BodyItem& item, Modifier modifier)
{
    unsigned char b = 0;
    if (first_written_byte(item, modifier, b))
        after_written(state, b, item.kind == ITEM_PLAIN);
}

BodyEnd body_end(const FirstBytes& state)
{
    return state.lost      ? BODY_LOSES_FIRST_BYTE
           : state.waiting ? BODY_ENDS_IN_FIRST_BYTE
                           : BODY_KEEPS_FIRST_BYTES;
}

// Walks one body as the renderer does, item by item. pos ends after the last item; the
// modifier state outlives the call.
BodyEnd walk_body_reference(const FileImage& file, std::size_t& pos, std::size_t bodyLength,
                            Modifier& modifier)
{
    const std::size_t end = pos + bodyLength;
    FirstBytes state;
    BodyItem item;
    while (pos < end && read_body_item(file, pos, item)) {
        after_item(state, item, modifier);
        modifier = modifier_after(item, modifier);
        pos += item.length;
    }
    return body_end(state);
}

// The same over runs of whole pairs through the table of pair rules, as the renderer's fast
// loop takes them; a chain call of odd length ends its run.
BodyEnd walk_body_fast(const FileImage& file, std::size_t& pos, std::size_t bodyLength,
                       Modifier& modifier)
{
    const std::size_t end = pos + bodyLength;
    FirstBytes state;
    BodyItem item;
    while (pos < end) {
        const unsigned char* run = nullptr;
        const std::size_t pairs = pairs_at(file, pos, end, SIZE_MAX, run);
        if (pairs == 0)
            break;  // the pair at pos is not all in the file
        const unsigned char* p = run;
        const unsigned char* stop = run + 2 * pairs;
        while (p < stop) {
            const std::size_t pair = pair_number(p[0], p[1]);
            const PairRule rule = pair_rules.of[pair];
            if (rule == PAIR_PLAIN) {
                after_written(state, p[0], true);
            } else if (rule == PAIR_LOOKUP) {
                if (key_rows_by_pair.row[pair] != PAIR_HAS_NO_ROW)
                    after_written(state, '{', false);
            } else if (rule == PAIR_SPACE) {
                after_written(state, modifier == MODIFIER_SHIFT ? '{' : ' ', false);
            } else if (rule == PAIR_OPEN) {
                modifier = modifier_of_byte(p[0]);
            } else if (rule == PAIR_CLOSE) {
                modifier = MODIFIER_NONE;
            } else if (rule == PAIR_ALT_OPEN) {
                const bool tap = is_alt_tap(file, pos + static_cast<std::size_t>(p - run));
                if (tap)
                    after_written(state, '{', false);  // "{Alt}"
                modifier = tap ? MODIFIER_NONE : MODIFIER_ALT;
                p += tap ? 2 : 0;  // the Alt close pair
            } else {               // a chain call
                const std::size_t here = pos + static_cast<std::size_t>(p - run);
                if (!read_chain_call(file, here, item)) {
                    pos = here;
                    return body_end(state);
                }
                after_written(state, '{', false);
                p += item.length;
                if (item.length % 2 != 0)
                    stop = p;  // the next pair starts at an odd place
                continue;
            }
            p += 2;
        }
        pos += static_cast<std::size_t>(p - run);
    }
    return body_end(state);
}

using WalkBody = BodyEnd (*)(const FileImage&, std::size_t&, std::size_t, Modifier&);

std::vector<std::size_t> keys_losing(const FileImage& file, WalkBody walk_body)
{
    std::vector<std::size_t> keys;
    std::size_t pos = DATA_OFFSET;
    Modifier modifier = MODIFIER_NONE;  // never reset between macros
    std::size_t waitingKey = 0;         // a macro that ends in a first byte, 0 for none
    for (std::size_t slot = 1; slot <= MACRO_SLOT_COUNT; ++slot) {
        const DirectoryEntry entry = read_entry(file, slot);
        if (entry.titleLength == 0 && entry.bodyLength == 0)
            continue;
        // The header's '{' follows the first byte that ended the macro before.
        if (waitingKey != 0)
            keys.push_back(waitingKey);
        waitingKey = 0;
        pos += entry.titleLength;
        const BodyEnd bodyEnd = walk_body(file, pos, entry.bodyLength, modifier);
        if (bodyEnd == BODY_LOSES_FIRST_BYTE)
            keys.push_back(slot);
        else if (bodyEnd == BODY_ENDS_IN_FIRST_BYTE)
            waitingKey = slot;
    }
    return keys;
}

}  // namespace

std::vector<std::size_t> keys_losing_first_bytes(const FileImage& file)
{
    if (REFERENCE_PATHS_ONLY)
        return keys_losing(file, walk_body_reference);
    return keys_losing(file, walk_body_fast);
}

std::vector<std::size_t> keys_losing_first_bytes_reference(const FileImage& file)
{
    return keys_losing(file, walk_body_reference);
}

std::vector<std::size_t> keys_losing_first_bytes_fast(const FileImage& file)
{
    return keys_losing(file, walk_body_fast);
}
