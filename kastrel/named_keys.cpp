// Named keys: the Alt tap, keys from the key-name table in modifier brackets, chain calls.
#include "named_keys.h"

#include <cstring>

#include "kastrel_messages.h"
#include "key_names.h"

namespace {

bool starts_with(const unsigned char* text, const char (&prefix)[5])
{
    return text[0] == prefix[0] && text[1] == prefix[1] && text[2] == prefix[2] &&
           text[3] == prefix[3];
}

// The bracket a key name takes follows from its first four characters alone.
Modifier name_modifier(const unsigned char* keyName)
{
    if (starts_with(keyName, "{SHI"))
        return MODIFIER_SHIFT;
    if (starts_with(keyName, "{CTR"))
        return MODIFIER_CTRL;
    if (starts_with(keyName, "{ALT"))
        return MODIFIER_ALT;
    return MODIFIER_NONE;
}

// Keys, the Alt tap and chain calls need a definition header before them.
bool need_slot(const TranslationState& st, Diagnostics& diagnostics)
{
    if (st.currentSlot != NO_SLOT)
        return true;
    print_diagnostic(diagnostics, IN_FILTERED, st.tokenPos, MSG_NOT_ASSIGNED);
    return false;
}

}  // namespace

// Consecutive keys with one modifier share a bracket: the previous key's close pair is taken
// back and the new key's pair and a close pair follow, so the earlier bracket stays open.
bool translate_named_key(TranslationState& st, MacroSlot slots[MACRO_SLOT_COUNT],
                         Diagnostics& diagnostics)
{
    const char* name = reinterpret_cast<const char*>(st.keyName);  // read up to a NUL
    if (std::strcmp(name, "{ALT}") == 0) {
        if (!need_slot(st, diagnostics))
            return false;
        const unsigned char tap[4] = {MOD_ALT, BRACKET_OPEN, MOD_ALT, BRACKET_CLOSE};
        append_body(st, slots[st.currentSlot], tap, 4);
        st.lastModifier = MODIFIER_NONE;
        return true;
    }

    int row = find_key_by_name(name);
    if (row == KEY_NOT_FOUND) {
        print_skipped(diagnostics, st.tokenPos, st.keyName, std::strlen(name));
        return !diagnostics.strict;
    }
    const KeyNameEntry& key = key_name_table[row];
    if (!need_slot(st, diagnostics))
        return false;
    MacroSlot& slot = slots[st.currentSlot];

    if (key.scanCode == 0) {  // "{FN+F1}" to "{FN+F10}": a chain call
        const std::size_t nameLength = std::strlen(st.chainFileName);
        unsigned char record[4 + MAX_CHAIN_NAME_LENGTH] = {CHAIN_MARK, CHAIN_MARK, key.charCode};
        std::memcpy(record + 3, st.chainFileName, nameLength);
        record[3 + nameLength] = CHAIN_END;
        append_body(st, slot, record, 4 + nameLength);
        st.lastModifier = MODIFIER_NONE;
        return true;
    }

    const Modifier m = name_modifier(st.keyName);
    const unsigned char modByte = modifier_byte(m);
    if (m == MODIFIER_NONE) {
        const unsigned char pair[2] = {key.charCode, key.scanCode};
        append_body(st, slot, pair, 2);
    } else if (st.lastModifier == m) {
        drop_last_pair(st, slot);
        const unsigned char merged[4] = {key.charCode, key.scanCode, modByte, BRACKET_CLOSE};
        append_body(st, slot, merged, 4);
    } else {
        const unsigned char bracket[6] = {modByte,      BRACKET_OPEN, key.charCode,
                                          key.scanCode, modByte,      BRACKET_CLOSE};
        append_body(st, slot, bracket, 6);
    }
    st.lastModifier = m;
    return true;
}
