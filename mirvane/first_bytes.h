// The typed double-byte first bytes of a rendered body, as kastrel reads the text back without
// a code page: each takes the next written byte as its second, or is lost when that byte is
// none kastrel pairs with it.
#pragma once

// True for the bytes that begin a double-byte character when no code page is given:
// 0x80-0x9F and 0xE0-0xFE.
constexpr bool is_double_byte_first(unsigned char b)
{
    return (b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFE);
}

// A byte that kastrel pairs with a double-byte first byte before it: one it has a row for.
constexpr bool taken_as_second(unsigned char b)
{
    return b >= 0x20 && b != '{' && b != '}' && !(b >= 0xF0 && b <= 0xF2);
}

// What the first bytes of a body have come to so far.
struct FirstBytes {
    bool waiting = false;  // the last byte written is a typed first byte that waits for its second
    bool lost = false;     // one was followed by a byte kastrel takes as no second byte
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

// After an item whose text begins with b; typed: b is a typed character.
inline void note_written(FirstBytes& state, unsigned char b, bool typed)
{
    const unsigned char role = byte_roles.of[b];
    if (state.waiting) {
        state.lost = state.lost || (role & TAKEN_AS_SECOND) == 0;
        state.waiting = false;
        return;
    }
    state.waiting = typed && (role & WAITS_FOR_SECOND) != 0;
}
