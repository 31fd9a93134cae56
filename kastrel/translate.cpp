// Translation loop: key tokens, definition headers and ordinary characters.
#include "translate.h"

#include "char_table.h"
#include "kastrel_messages.h"
#include "named_keys.h"
#include "print.h"

namespace {

char raise_letter(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

void fail(std::string& printed, const char* message)
{
    print_message(printed, message);
}

// Reads a key token from its '{' into keyName, with a chain file name in angle brackets
// right after the '{' going to chainFileName. Leaves textPos on the '}'.
bool read_key_token(std::string_view text, TranslationState& st, std::string& printed)
{
    const std::size_t end = text.size();
    st.keyName[0] = '{';
    ++st.textPos;
    if (st.textPos < end && text[st.textPos] == '<') {
        ++st.textPos;
        std::size_t copied = 0;
        for (;;) {
            if (st.textPos == end) {
                fail(printed, MSG_CHAIN_NAME_NOT_CLOSED);
                return false;
            }
            char c = text[st.textPos];
            if (c == '>')
                break;
            st.chainFileName[copied] = c;
            ++st.textPos;
            if (++copied == MAX_CHAIN_NAME_LENGTH + 1) {
                fail(printed, MSG_CHAIN_NAME_TOO_LONG);
                return false;
            }
        }
        st.chainFileName[copied] = '\0';
        ++st.textPos;
    }
    // Positions 1 to 19 of the name; the '}' must be among them.
    for (std::size_t p = 1; p < MAX_KEY_NAME_LENGTH; ++p) {
        if (st.textPos == end) {
            fail(printed, MSG_KEY_NAME_NOT_CLOSED);
            return false;
        }
        char c = raise_letter(text[st.textPos]);
        st.keyName[p] = c;
        if (c == '}') {
            st.keyName[p + 1] = '\0';
            return true;
        }
        ++st.textPos;
    }
    fail(printed, MSG_KEY_NAME_TOO_LONG);
    return false;
}

// Stores the running body length into the current slot. False when the body is too long.
bool close_body(TranslationState& st, MacroSlot slots[MACRO_SLOT_COUNT], std::string& printed)
{
    if (st.currentSlot != NO_SLOT)
        slots[st.currentSlot].bodyLength = st.bodyPos;
    if (st.bodyPos > MAX_BODY_LENGTH) {
        fail(printed, MSG_BODY_TOO_LONG);
        return false;
    }
    return true;
}

// The slot named by a header: the character at position 5 minus '1', or 9 when position 6
// holds '0'. Plain arithmetic, so any name with such characters there selects a slot.
int header_slot(const char* keyName)
{
    std::size_t length = 0;
    while (keyName[length] != '\0')
        ++length;
    if (length > 6 && keyName[6] == '0')
        return 9;
    if (length > 5)
        return static_cast<unsigned char>(keyName[5]) - '1';
    return -1;
}

// A definition header: textPos on the token's '}', the next byte is '='. Selects the slot
// and copies the title, if one follows, into it.
bool start_definition(std::string_view text, TranslationState& st,
                      MacroSlot slots[MACRO_SLOT_COUNT], std::string& printed)
{
    if (!close_body(st, slots, printed))
        return false;
    int slot = header_slot(st.keyName);
    if (slot < 0 || slot > 9) {
        fail(printed, MSG_NOT_ASSIGNED);
        return false;
    }
    st.currentSlot = slot;
    st.bodyPos = 0;
    st.leadPending = false;
    st.lastModifier = MODIFIER_NONE;
    ++st.textPos;  // onto the '='

    const std::size_t end = text.size();
    if (st.textPos + 1 >= end || text[st.textPos + 1] != '"')
        return true;
    st.textPos += 2;
    MacroSlot& target = slots[slot];
    std::size_t count = 0;
    for (;;) {
        if (st.textPos == end) {
            fail(printed, MSG_TITLE_NOT_CLOSED);
            return false;
        }
        char c = text[st.textPos];
        if (c == '"') {
            if (st.textPos + 1 < end && text[st.textPos + 1] == ',')
                ++st.textPos;
            break;
        }
        target.title[count++] = static_cast<unsigned char>(c);
        ++st.textPos;
        if (count == MAX_TITLE_LENGTH + 1)
            break;
    }
    target.titleLength = count;
    if (count > MAX_TITLE_LENGTH) {
        fail(printed, MSG_TITLE_TOO_LONG);
        return false;
    }
    return true;
}

// One ordinary character: typed through the character table, or reported as skipped
// together with its lead byte when it is the untypeable trail of a double-byte character.
bool translate_char(std::string_view text, TranslationState& st, MacroSlot slots[MACRO_SLOT_COUNT],
                    std::string& printed)
{
    unsigned char c = static_cast<unsigned char>(text[st.textPos]);
    const CharKeyEntry* row = find_char_key(c);
    bool appended = false;
    if (row != nullptr) {
        if (st.currentSlot == NO_SLOT) {
            fail(printed, MSG_NOT_ASSIGNED);
            return false;
        }
        unsigned char* at = body_room(st, slots, 2);
        at[0] = row->ch;
        at[1] = row->scan;
        appended = true;
    } else {
        print_message(printed, MSG_SKIPPED);
        if (st.leadPending) {
            printed.push_back(text[st.textPos - 1]);
            if (st.leadAppended)
                st.bodyPos -= 2;
        }
        printed.push_back(static_cast<char>(c));
        printed.push_back('\n');
    }
    st.lastModifier = MODIFIER_NONE;
    if (st.leadPending) {
        st.leadPending = false;
    } else {
        st.leadPending = is_dbcs_lead(c);
        st.leadAppended = appended;
    }
    return true;
}

// Typed text is the bulk of most bodies. A run of characters that all have a row and none
// of which is a double-byte lead is typed in one pass, exactly as translate_char would type
// them one by one. Returns the number of characters typed (0 when the run is empty).
std::size_t type_plain_run(std::string_view text, TranslationState& st,
                           MacroSlot slots[MACRO_SLOT_COUNT])
{
    const std::size_t start = st.textPos;
    const std::size_t end = text.size();
    std::size_t pos = start;
    while (pos < end) {
        // Room for a stretch of up to 64 characters, then type until the run ends.
        std::size_t stretchEnd = end - pos > 64 ? pos + 64 : end;
        unsigned char* at = body_room(st, slots, 2 * (stretchEnd - pos));
        while (pos < stretchEnd) {
            unsigned char c = static_cast<unsigned char>(text[pos]);
            unsigned char rowPlusOne = char_key_index.rowPlusOne[c];
            if (rowPlusOne == 0 || is_dbcs_lead(c))
                break;
            *at++ = c;
            *at++ = char_key_table[rowPlusOne - 1].scan;
            ++pos;
        }
        st.bodyPos -= 2 * (stretchEnd - pos);  // give back the room not used
        if (pos < stretchEnd)
            break;
    }
    if (pos == start)
        return 0;
    st.lastModifier = MODIFIER_NONE;
    return pos - start;
}

}  // namespace

bool translate_text(std::string_view text, MacroSlot slots[MACRO_SLOT_COUNT], std::string& printed)
{
    for (std::size_t i = 0; i < MACRO_SLOT_COUNT; ++i) {
        slots[i].titleLength = 0;
        slots[i].bodyLength = 0;
    }
    TranslationState st;
    const std::size_t end = text.size();
    while (st.textPos < end) {
        if (text[st.textPos] == '{' && !st.leadPending) {
            if (!read_key_token(text, st, printed))
                return false;
            bool header = st.textPos + 1 < end && text[st.textPos + 1] == '=';
            bool ok = header ? start_definition(text, st, slots, printed)
                             : translate_named_key(st, slots, printed);
            if (!ok)
                return false;
            st.chainFileName[0] = '\0';
        } else if (std::size_t typed = st.leadPending || st.currentSlot == NO_SLOT
                                           ? 0
                                           : type_plain_run(text, st, slots)) {
            st.textPos += typed - 1;
        } else if (!translate_char(text, st, slots, printed)) {
            return false;
        }
        ++st.textPos;
    }
    if (st.currentSlot == NO_SLOT) {
        fail(printed, MSG_NOT_ASSIGNED);
        return false;
    }
    return close_body(st, slots, printed);
}
