// Emission of the system macro file from the ten slots, front to back.
#include "emit.h"

// Lays the slots out as one byte vector: four header bytes, a directory of three-byte entries,
// then the titles and bodies. The directory holds lengths and no offsets, so both loops must walk
// the slots in the same order.
std::vector<unsigned char> emit_file(const MacroSlot slots[MACRO_SLOT_COUNT])
{
    std::vector<unsigned char> file = {SIGNATURE_FIRST, SIGNATURE_SECOND, HEADER_THIRD,
                                       HEADER_FOURTH};
    std::size_t size = DATA_OFFSET;
    for (std::size_t i = 0; i < MACRO_SLOT_COUNT; ++i)
        size += slots[i].titleLength + slots[i].bodyLength;
    file.reserve(size);
    for (std::size_t i = 0; i < MACRO_SLOT_COUNT; ++i) {
        file.push_back(static_cast<unsigned char>(slots[i].titleLength & 0xFF));
        // Low byte first: a body of 300 bytes (0x012C) is entered as 2C 01.
        file.push_back(static_cast<unsigned char>(slots[i].bodyLength & 0xFF));
        file.push_back(static_cast<unsigned char>((slots[i].bodyLength >> 8) & 0xFF));
    }
    for (std::size_t i = 0; i < MACRO_SLOT_COUNT; ++i) {
        const MacroSlot& slot = slots[i];
        file.insert(file.end(), slot.title, slot.title + slot.titleLength);
        file.insert(file.end(), slot.body, slot.body + slot.bodyLength);
    }
    return file;
}
