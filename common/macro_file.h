// Layout of the system macro file and the codes of its body items.
#pragma once

#include <cstddef>

constexpr std::size_t MACRO_SLOT_COUNT = 10;
constexpr std::size_t DIRECTORY_OFFSET = 4;
constexpr std::size_t DIRECTORY_ENTRY_SIZE = 3;
constexpr std::size_t DATA_OFFSET = 34;  // 4 header bytes + 10 entries of 3 bytes
constexpr std::size_t MAX_TITLE_LENGTH = 55;
constexpr std::size_t MAX_BODY_LENGTH = 510;
constexpr std::size_t MAX_CHAIN_NAME_LENGTH = 39;

constexpr unsigned char SIGNATURE_FIRST = 0x53;   // 'S'
constexpr unsigned char SIGNATURE_SECOND = 0x4D;  // 'M'
constexpr unsigned char HEADER_THIRD = 0x0B;      // written, never examined
constexpr unsigned char HEADER_FOURTH = 0x0E;     // written, never examined

constexpr unsigned char MOD_SHIFT = 0x83;
constexpr unsigned char MOD_CTRL = 0x04;
constexpr unsigned char MOD_ALT = 0x08;
constexpr unsigned char BRACKET_OPEN = 0x7E;
constexpr unsigned char BRACKET_CLOSE = 0xFE;
constexpr unsigned char CHAIN_MARK = 0x77;
constexpr unsigned char CHAIN_END = 0x00;

// The modifier of a bracket; the same values in the compiler and the renderer.
enum Modifier : unsigned char {
    MODIFIER_NONE = 0,
    MODIFIER_SHIFT = 1,
    MODIFIER_CTRL = 2,
    MODIFIER_ALT = 3,
};

// Modifier byte of the open and close pairs; 0 for MODIFIER_NONE.
constexpr unsigned char modifier_byte(Modifier m)
{
    return m == MODIFIER_SHIFT  ? MOD_SHIFT
           : m == MODIFIER_CTRL ? MOD_CTRL
           : m == MODIFIER_ALT  ? MOD_ALT
                                : 0;
}
