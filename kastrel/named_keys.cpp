// Named keys: the Alt tap, keys from the key-name table in modifier brackets, chain calls.
#include "named_keys.h"

#include <cstring>

#include "kastrel_messages.h"
#include "key_names.h"

namespace {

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
bool translate_named_key(TranslationState& st, Diagnostics& diagnostics)
{
    if (st.keyLength == 5 && st.nameWords[0] == ALT_TAP_WORD) {
        if (!need_slot(st, diagnostics))
            return false;
        const unsigned char tap[4] = {MOD_ALT, BRACKET_OPEN, MOD_ALT, BRACKET_CLOSE};
        append_body(st, tap, 4);
        st.lastModifier = MODIFIER_NONE;
        return true;
    }

    // A NUL inside the token ends the name for the lookup and the report; no name of the
    // table holds one, so the padded words of such a token match none either.
    int row = st.keyLength <= LONGEST_KEY_NAME ? find_key_by_words(st.nameWords[0], st.nameWords[1])
                                               : KEY_NOT_FOUND;
    if (row == KEY_NOT_FOUND) {
        const char* name = reinterpret_cast<const char*>(st.keyName);
        print_skipped(diagnostics, st.tokenPos, st.keyName, std::strlen(name));
        return !diagnostics.strict;
    }
    const KeyNameEntry& key = key_name_table[row];
    if (!need_slot(st, diagnostics))
        return false;

    if (key.scanCode == 0) {  // "{FN+F1}" to "{FN+F10}": a chain call
        const std::size_t nameLength = std::strlen(st.chainFileName);
        unsigned char record[4 + MAX_CHAIN_NAME_LENGTH] = {CHAIN_MARK, CHAIN_MARK, key.charCode};
        std::memcpy(record + 3, st.chainFileName, nameLength);
        record[3 + nameLength] = CHAIN_END;
        append_body(st, record, 4 + nameLength);
        st.lastModifier = MODIFIER_NONE;
        return true;
    }

    append_key(st, row);
    return true;
}

void append_key(TranslationState& st, int row)
{
    const KeyNameEntry& key = key_name_table[row];
    const Modifier m = key_name_modifiers.row[row];
    const unsigned char modByte = modifier_byte(m);
    if (m == MODIFIER_NONE) {
        const unsigned char pair[2] = {key.charCode, key.scanCode};
        append_body(st, pair, 2);
    } else if (st.lastModifier == m) {
        drop_last_pair(st);
        const unsigned char merged[4] = {key.charCode, key.scanCode, modByte, BRACKET_CLOSE};
        append_body(st, merged, 4);
    } else {
        const unsigned char bracket[6] = {modByte,      BRACKET_OPEN, key.charCode,
                                          key.scanCode, modByte,      BRACKET_CLOSE};
        append_body(st, bracket, 6);
    }
    st.lastModifier = m;
}
