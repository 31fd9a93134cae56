// Named keys: the Alt tap, keys of the key-name table in modifier brackets, chain calls.
#pragma once

#include <cstring>

#include "diagnostics.h"
#include "translation_state.h"

// A key token's name as its report shows it in a code page of double-byte characters: its
// length bytes from the '{' with letters raised (raised), but each pair of the bytes between
// its braces as it was read (read: the bytes after the '{'), so that the report shows the
// character that stands in the source. The walk takes pairs from the first byte on.
void show_pairs_as_read(const CodePage& codePage, const unsigned char* raised,
                        const unsigned char* read, std::size_t length, unsigned char* shown);

// Appends the body bytes of the key token in state.keyName to the current body; a name that
// is not in the key-name table is reported as skipped. False after a run-ending message.
bool translate_named_key(TranslationState& state, Diagnostics& diagnostics);

// The same as the steps of the rule read: the modifier from the first four characters of the
// name, the open pair, the previous close pair and this open pair taken back for a merge, the
// key's pair and the close pair, each appended on its own.
bool translate_named_key_reference(TranslationState& state, Diagnostics& diagnostics);

// Writes the body bytes of a row of the key-name table at the end of a body of length bytes:
// the key's pair in a bracket of its modifier, merged with the bracket before it when that has
// the same modifier (last, which follows). False, with nothing changed, when the body would
// grow past BODY_STORE_LIMIT (body has room for a word there). A chain call's row writes its
// record with no chain file name.
inline bool put_key(unsigned char* body, std::size_t& length, Modifier& last, int row)
{
    const KeyStroke& key = key_name_strokes.row[row];
    // A merge takes the close pair before it back and writes the rest of the bracket there.
    const bool merged = static_cast<unsigned char>(last) == key.mergesAfter;
    const std::size_t at = merged ? length - 2 : length;
    const std::size_t count = merged ? 4 : key.count;
    if (at + count > BODY_STORE_LIMIT)
        return false;
    std::memcpy(body + at, merged ? key.merged : key.bytes, 8);
    length = at + count;
    last = key.modifier;
    return true;
}

// The same into the body being filled, which is marked too long when it outgrows its room.
void append_key(TranslationState& state, int row);
