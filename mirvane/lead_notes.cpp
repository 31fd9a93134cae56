// Typed double-byte first bytes that the rendered text cannot carry back.
#include "lead_notes.h"

#include "render_body.h"
#include "render_file.h"

namespace {

// Walks one body as the renderer does, item by item. pos ends after the last item; the
// modifier state outlives the call.
FirstBytes walk_body(const FileImage& file, std::size_t& pos, std::size_t bodyLength,
                     Modifier& modifier)
{
    const std::size_t end = pos + bodyLength;
    FirstBytes firstBytes;
    BodyItem item;
    while (pos < end && read_body_item(file, pos, item)) {
        note_item_written(firstBytes, item, modifier);
        modifier = modifier_after(item, modifier);
        pos += item.length;
    }
    return firstBytes;
}

}  // namespace

std::vector<std::size_t> keys_losing_first_bytes(const FileImage& file)
{
    return render_file(file.bytes, file.size, std::string()).keysLosingFirstBytes;
}

std::vector<std::size_t> keys_losing_first_bytes_reference(const FileImage& file)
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
        const FirstBytes firstBytes = walk_body(file, pos, entry.bodyLength, modifier);
        if (firstBytes.lost)
            keys.push_back(slot);
        else if (firstBytes.waiting)
            waitingKey = slot;
    }
    return keys;
}
