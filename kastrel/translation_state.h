// The state of the translation loop, shared by the translation of ordinary characters and
// headers and the named-key handling, and the appends to the body being filled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "char_table.h"
#include "key_names.h"
#include "macro_slot.h"
#include "text_out.h"

constexpr std::size_t MAX_KEY_NAME_LENGTH = 20;  // braces included
constexpr int NO_SLOT = static_cast<int>(MACRO_SLOT_COUNT);
constexpr int LAST_SLOT = static_cast<int>(MACRO_SLOT_COUNT) - 1;

// "{ALT}", the Alt tap, as the first word of a padded name, the first byte lowest.
constexpr std::uint64_t ALT_TAP_WORD = 0x7D544C417Bu;

// State of the translation loop, shared with the named-key handling.
struct TranslationState {
    std::size_t textPos = 0;
    int currentSlot = NO_SLOT;
    std::size_t headerPos = 0;  // the '{' of the current slot's header, where its body is reported
    // The body being filled, the current slot's: its first bodyLength bytes, until it grows
    // past BODY_STORE_LIMIT.
    unsigned char* body = nullptr;
    std::size_t bodyLength = 0;
    bool bodyTooLong = false;
    bool leadPending = false;   // the byte at textPos is the trail of a double-byte character
    bool leadAppended = false;  // the pending lead byte's pair went into the body
    Modifier lastModifier = MODIFIER_NONE;
    const TypingTable* typing = &typing_with_leads;
    bool reportHere = false;   // reports are printed plainly and do not end the run
    bool reportsGoOn = false;  // reports do not end the run (they may be located or converted)
    // Set under a code page when reports need nothing else: the bytes that UTF-8 shows as they
    // are, and those of them reported alone.
    const bool* printsAsRead = nullptr;
    const bool* reportedAsRead = nullptr;
    // The bits of the words of a name of which one set keeps it from printing as it is read
    // without a look at each byte: the high bits where every byte below 0x80 is among those
    // of printsAsRead.
    std::uint64_t notShownAsRead = ~std::uint64_t(0);
    // Set with them in a single-byte code page whose every byte is a character: each byte as
    // a report shows it in UTF-8.
    const ByteForms* byteForms = nullptr;
    // Set with them instead in a code page of double-byte characters: that page.
    const CodePage* pairPage = nullptr;
    // Set when reports take the quick located way: the bytes whose value prints as read, and
    // those of them reported alone that keep the walk of the places straight.
    const bool* valuesAsRead = nullptr;
    const bool* quickAlone = nullptr;
    // The current key token: keyName holds it from its '{' to its '}' as read, letters raised
    // (a NUL from a quoted stretch is a byte like any other here), keyLength bytes, then a NUL.
    std::size_t tokenPos = 0;  // its '{' in the filtered text
    unsigned char keyName[MAX_KEY_NAME_LENGTH + KEY_NAME_PADDED] = {};
    std::size_t keyLength = 0;
    std::uint64_t nameWords[2] = {};  // its first 16 bytes padded with zeros, for the lookup
    const unsigned char* nameText = nullptr;  // the name as read, after the '{' (or the '>')
    char chainFileName[MAX_CHAIN_NAME_LENGTH + 1] = {};  // as written, NUL-terminated
    int keyRow = 0;  // what the last key token named: a row, KEY_NOT_FOUND or ROW_ALT_TAP
};

// Appends bytes to the body. Past BODY_STORE_LIMIT nothing more is kept and the body is
// marked too long.
inline void append_body(TranslationState& st, const unsigned char* bytes, std::size_t count)
{
    if (st.bodyTooLong)
        return;
    if (st.bodyLength + count > BODY_STORE_LIMIT) {
        st.bodyTooLong = true;
        return;
    }
    std::memcpy(st.body + st.bodyLength, bytes, count);
    st.bodyLength += count;
}

// Takes the last two bytes of the body back: a withdrawn lead byte, or a close pair that a
// merge reopens.
inline void drop_last_pair(TranslationState& st)
{
    if (!st.bodyTooLong)
        st.bodyLength -= 2;
}
