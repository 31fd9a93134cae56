// Named keys: the Alt tap, keys from the key-name table in modifier brackets, chain calls.
#include <cstring>

#include "key_names.h"
#include "messages.h"
#include "print.h"
#include "translate.h"

namespace {

// The bracket a key name takes follows from its first four characters alone.
Modifier name_modifier(const char* keyName)
{
    if (std::strncmp(keyName, "{SHI", 4) == 0)
        return MODIFIER_SHIFT;
    if (std::strncmp(keyName, "{CTR", 4) == 0)
        return MODIFIER_CTRL;
    if (std::strncmp(keyName, "{ALT", 4) == 0)
        return MODIFIER_ALT;
    return MODIFIER_NONE;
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
    if (std::strcmp(st.keyName, "{ALT}") == 0) {
        if (!need_slot(st, printed))
            return false;
        append_body_byte(st, slots, MOD_ALT);
        append_body_byte(st, slots, BRACKET_OPEN);
        append_body_byte(st, slots, MOD_ALT);
        append_body_byte(st, slots, BRACKET_CLOSE);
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
        append_body_byte(st, slots, CHAIN_MARK);
        append_body_byte(st, slots, CHAIN_MARK);
        append_body_byte(st, slots, key.charCode);
        for (const char* p = st.chainFileName; *p != '\0'; ++p)
            append_body_byte(st, slots, static_cast<unsigned char>(*p));
        append_body_byte(st, slots, CHAIN_END);
        st.lastModifier = MODIFIER_NONE;
        return true;
    }

    if (!need_slot(st, printed))
        return false;
    Modifier m = name_modifier(st.keyName);
    if (m == MODIFIER_NONE) {
        append_body_byte(st, slots, key.charCode);
        append_body_byte(st, slots, key.scanCode);
    } else {
        unsigned char modByte = modifier_byte(m);
        append_body_byte(st, slots, modByte);
        append_body_byte(st, slots, BRACKET_OPEN);
        if (st.lastModifier == m)
            st.bodyPos -= 4;
        append_body_byte(st, slots, key.charCode);
        append_body_byte(st, slots, key.scanCode);
        append_body_byte(st, slots, modByte);
        append_body_byte(st, slots, BRACKET_CLOSE);
    }
    st.lastModifier = m;
    return true;
}
