// Typed double-byte first bytes that the rendered text cannot carry back.
#include "lead_notes.h"

#include "render_body.h"

namespace {

// A byte that kastrel pairs with a double-byte first byte before it: one it has a row for.
bool taken_as_second(unsigned char b)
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

// Walks one body as the renderer does. pos ends after the last item; the modifier state
// outlives the call.
BodyEnd walk_body(const FileImage& file, std::size_t& pos, std::size_t bodyLength,
                  Modifier& modifier)
{
    const std::size_t end = pos + bodyLength;
    bool waiting = false;  // the last byte written is a first byte that waits for its second
    bool lost = false;
    BodyItem item;
    while (pos < end && read_body_item(file, pos, item)) {
        unsigned char b = 0;
        if (first_written_byte(item, modifier, b)) {
            if (waiting)
                lost = lost || !taken_as_second(b);
            waiting = !waiting && item.kind == ITEM_PLAIN && is_double_byte_first(b);
        }
        modifier = modifier_after(item, modifier);
        pos += item.length;
    }
    return lost      ? BODY_LOSES_FIRST_BYTE
           : waiting ? BODY_ENDS_IN_FIRST_BYTE
                     : BODY_KEEPS_FIRST_BYTES;
}

}  // namespace

std::vector<std::size_t> keys_losing_first_bytes(const FileImage& file)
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
