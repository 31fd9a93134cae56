// Named keys: the Alt tap, keys from the key-name table in modifier brackets, chain calls.
#include "named_keys.h"

#include <cstring>

#include "code_page_layout.h"
#include "kastrel_messages.h"
#include "key_names.h"
#include "word_scan.h"

void show_pairs_as_read(const CodePage& codePage, const unsigned char* raised,
                        const unsigned char* read, std::size_t length, unsigned char* shown)
{
    std::memcpy(shown, raised, length);
    for (std::size_t i = 1; i + 1 < length; ++i) {
        std::uint32_t codePoint = 0;
        if (decode_in_page(codePage, read + (i - 1), length - 1 - i, codePoint) == 2) {
            shown[i] = read[i - 1];
            shown[i + 1] = read[i];
            ++i;
        }
    }
}

namespace {

// "skipped : " and the name as raised, up to a NUL. With a code page of double-byte
// characters the second byte of a pair is left as it was read, so that the report shows the
// character that stands in the source.
void report_unknown_name(const TranslationState& st, Diagnostics& diagnostics)
{
    const std::size_t length = std::strlen(reinterpret_cast<const char*>(st.keyName));
    if (diagnostics.codePage == nullptr || !has_double_byte_characters(*diagnostics.codePage)) {
        print_skipped(diagnostics, st.tokenPos, st.keyName, length);
        return;
    }
    // Bytes below KEPT_BELOW are characters of their own: a name of them alone has no pair.
    static_assert(KEPT_BELOW == 0x80, "a byte is kept as it is when its high bit is clear");
    if (length < 3 || !any_high_bit(st.nameText, length - 2)) {
        print_skipped(diagnostics, st.tokenPos, st.keyName, length);
        return;
    }
    unsigned char shown[MAX_KEY_NAME_LENGTH + 1];
    show_pairs_as_read(*diagnostics.codePage, st.keyName, st.nameText, length, shown);
    print_skipped(diagnostics, st.tokenPos, shown, length);
}

// Keys, the Alt tap and chain calls need a definition header before them.
bool need_slot(const TranslationState& st, Diagnostics& diagnostics)
{
    if (st.currentSlot != NO_SLOT)
        return true;
    print_diagnostic(diagnostics, IN_FILTERED, st.tokenPos, MSG_NOT_ASSIGNED);
    return false;
}

// The Alt tap: 08 7E 08 FE.
void append_alt_tap(TranslationState& st)
{
    const unsigned char tap[4] = {MOD_ALT, BRACKET_OPEN, MOD_ALT, BRACKET_CLOSE};
    append_body(st, tap, 4);
    st.lastModifier = MODIFIER_NONE;
}

// A chain call: 77 77, the key's number, the chain file name as written, 00.
void append_chain_call(TranslationState& st, const KeyNameEntry& key)
{
    const std::size_t nameLength = std::strlen(st.chainFileName);
    unsigned char record[4 + MAX_CHAIN_NAME_LENGTH] = {CHAIN_MARK, CHAIN_MARK, key.charCode};
    std::memcpy(record + 3, st.chainFileName, nameLength);
    record[3 + nameLength] = CHAIN_END;
    append_body(st, record, 4 + nameLength);
    st.lastModifier = MODIFIER_NONE;
}

// The modifier of a key name, from its first four characters.
Modifier modifier_of_name(const unsigned char* keyName)
{
    if (std::memcmp(keyName, "{SHI", 4) == 0)
        return MODIFIER_SHIFT;
    if (std::memcmp(keyName, "{CTR", 4) == 0)
        return MODIFIER_CTRL;
    if (std::memcmp(keyName, "{ALT", 4) == 0)
        return MODIFIER_ALT;
    return MODIFIER_NONE;
}

}  // namespace

bool translate_named_key_reference(TranslationState& st, Diagnostics& diagnostics)
{
    const char* name = reinterpret_cast<const char*>(st.keyName);
    if (std::strcmp(name, "{ALT}") == 0) {
        st.keyRow = ROW_ALT_TAP;
        if (!need_slot(st, diagnostics))
            return false;
        append_alt_tap(st);
        return true;
    }
    const int row = find_key_by_name(name);
    st.keyRow = row;
    if (row == KEY_NOT_FOUND) {
        report_unknown_name(st, diagnostics);
        return !diagnostics.strict;
    }
    const KeyNameEntry& key = key_name_table[row];
    if (!need_slot(st, diagnostics))
        return false;
    if (key.scanCode == 0) {  // "{FN+F1}" to "{FN+F10}"
        append_chain_call(st, key);
        return true;
    }
    const Modifier m = modifier_of_name(st.keyName);
    const unsigned char pair[2] = {key.charCode, key.scanCode};
    if (m == MODIFIER_NONE) {
        append_body(st, pair, 2);
    } else {
        const unsigned char open[2] = {modifier_byte(m), BRACKET_OPEN};
        const unsigned char close[2] = {modifier_byte(m), BRACKET_CLOSE};
        append_body(st, open, 2);
        if (st.lastModifier == m) {  // the bracket before stays open
            drop_last_pair(st);
            drop_last_pair(st);
        }
        append_body(st, pair, 2);
        append_body(st, close, 2);
    }
    st.lastModifier = m;
    return true;
}

// Consecutive keys with one modifier share a bracket: the previous key's close pair is taken
// back and the new key's pair and a close pair follow, so the earlier bracket stays open.
bool translate_named_key(TranslationState& st, Diagnostics& diagnostics)
{
    if (st.keyLength == 5 && st.nameWords[0] == ALT_TAP_WORD) {
        if (!need_slot(st, diagnostics))
            return false;
        append_alt_tap(st);
        return true;
    }

    // A NUL inside the token ends the name for the lookup and the report; no name of the
    // table holds one, so the padded words of such a token match none either.
    int row = st.keyLength <= LONGEST_KEY_NAME ? find_key_by_words(st.nameWords[0], st.nameWords[1])
                                               : KEY_NOT_FOUND;
    if (row == KEY_NOT_FOUND) {
        report_unknown_name(st, diagnostics);
        return !diagnostics.strict;
    }
    const KeyNameEntry& key = key_name_table[row];
    if (!need_slot(st, diagnostics))
        return false;

    if (key.scanCode == 0) {  // "{FN+F1}" to "{FN+F10}": a chain call
        append_chain_call(st, key);
        return true;
    }

    append_key(st, row);
    return true;
}

void append_key(TranslationState& st, int row)
{
    if (st.bodyTooLong || !put_key(st.body, st.bodyLength, st.lastModifier, row)) {
        st.bodyTooLong = true;
        st.lastModifier = key_name_strokes.row[row].modifier;
    }
}
