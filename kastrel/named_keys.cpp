// Named keys: the Alt tap, keys from the key-name table in modifier brackets, chain calls.
#include <cstring>

#include "kastrel_messages.h"
#include "key_names.h"
#include "named_keys.h"
#include "print.h"

namespace {

bool starts_with(const char* text, const char (&prefix)[5])
{
    return text[0] == prefix[0] && text[1] == prefix[1] && text[2] == prefix[2] &&
           text[3] == prefix[3];
}

// The bracket a key name takes follows from its first four characters alone.
Modifier name_modifier(const char* keyName)
{
    if (starts_with(keyName, "{SHI"))
        return MODIFIER_SHIFT;
    if (starts_with(keyName, "{CTR"))
        return MODIFIER_CTRL;
    if (starts_with(keyName, "{ALT"))
        return MODIFIER_ALT;
    return MODIFIER_NONE;
}

// Appends a keystroke pair, an open pair or a close pair.
void append_pair(TranslationState& st, MacroSlot slots[MACRO_SLOT_COUNT], unsigned char first,
                 unsigned char second)
{
    unsigned char* at = body_room(st, slots, 2);
    at[0] = first;
    at[1] = second;
}

bool need_slot(const TranslationState& st, std::string& printed)
{
    if (st.currentSlot != NO_SLOT)
        return true;
    print_message(printed, MSG_NOT_ASSIGNED);
    return false;
}

}  // namespace

// Consecutive keys with one modifier share a bracket: the previous close pair and the new
// open pair are dropped by stepping bodyPos back 4, so the earlier bracket stays open.
bool translate_named_key(TranslationState& st, MacroSlot slots[MACRO_SLOT_COUNT],
                         std::string& printed)
{
    if (starts_with(st.keyName, "{ALT") && st.keyName[4] == '}' && st.keyName[5] == '\0') {
        if (!need_slot(st, printed))
            return false;
        append_pair(st, slots, MOD_ALT, BRACKET_OPEN);
        append_pair(st, slots, MOD_ALT, BRACKET_CLOSE);
        st.lastModifier = MODIFIER_NONE;
        return true;
    }

    int row = find_key_by_name(st.keyName);
    if (row == KEY_NOT_FOUND) {
        printed += MSG_SKIPPED;
        printed += st.keyName;
        printed += '\n';
        return true;
    }
    const KeyNameEntry& key = key_name_table[row];

    if (key.scanCode == 0) {  // "{FN+F1}" to "{FN+F10}": a chain call
        if (!need_slot(st, printed))
            return false;
        std::size_t nameLength = std::strlen(st.chainFileName);
        unsigned char* at = body_room(st, slots, 4 + nameLength);
        at[0] = CHAIN_MARK;
        at[1] = CHAIN_MARK;
        at[2] = key.charCode;
        std::memcpy(at + 3, st.chainFileName, nameLength);
        at[3 + nameLength] = CHAIN_END;
        st.lastModifier = MODIFIER_NONE;
        return true;
    }

    if (!need_slot(st, printed))
        return false;
    Modifier m = name_modifier(st.keyName);
    if (m == MODIFIER_NONE) {
        append_pair(st, slots, key.charCode, key.scanCode);
    } else {
        unsigned char modByte = modifier_byte(m);
        append_pair(st, slots, modByte, BRACKET_OPEN);
        if (st.lastModifier == m)
            st.bodyPos -= 4;
        append_pair(st, slots, key.charCode, key.scanCode);
        append_pair(st, slots, modByte, BRACKET_CLOSE);
    }
    st.lastModifier = m;
    return true;
}
