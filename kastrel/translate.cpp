// Translation loop: key tokens, definition headers and ordinary characters.
#include "translate.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "delimited_field.h"
#include "kastrel_messages.h"
#include "listening.h"
#include "named_keys.h"
#include "reference_build.h"
#include "word_scan.h"

namespace {

// Every byte value with the letters a to z raised to A to Z.
struct RaisedBytes {
    unsigned char of[256];
};

constexpr RaisedBytes build_raised()
{
    RaisedBytes raised{};
    for (std::size_t c = 0; c < 256; ++c)
        raised.of[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return raised;
}

constexpr RaisedBytes raised_bytes = build_raised();

// Reads a key token from its '{' into keyName, byte by byte, with a chain file name in angle
// brackets right after the '{' going to chainFileName. Leaves textPos on the '}'. Every
// message of a token is located at its '{'.
bool read_key_token(const unsigned char* text, std::size_t end, TranslationState& st,
                    Diagnostics& diagnostics)
{
    st.tokenPos = st.textPos;
    std::size_t namePos = st.textPos + 1;
    std::size_t length = 0;
    if (namePos < end && text[namePos] == '<') {
        switch (read_delimited_field(text, end, namePos + 1, '>', MAX_CHAIN_NAME_LENGTH, length)) {
        case FIELD_CLOSED:
            std::memcpy(st.chainFileName, text + namePos + 1, length);
            st.chainFileName[length] = '\0';
            namePos += length + 2;
            break;
        case FIELD_NOT_CLOSED:
            print_diagnostic(diagnostics, IN_FILTERED, st.tokenPos, MSG_CHAIN_NAME_NOT_CLOSED);
            return false;
        case FIELD_TOO_LONG:
            print_diagnostic(diagnostics, IN_FILTERED, st.tokenPos, MSG_CHAIN_NAME_TOO_LONG);
            return false;
        }
    }
    // Its '}' must stand within its first 20 characters, braces included; the name after a
    // chain file name counts on its own.
    std::memset(st.keyName, 0, KEY_NAME_PADDED);
    st.keyName[0] = '{';
    const std::size_t nameEnd =
        end - namePos < MAX_KEY_NAME_LENGTH - 1 ? end : namePos + MAX_KEY_NAME_LENGTH - 1;
    std::size_t at = namePos;
    unsigned char* out = st.keyName + 1;
    while (at < nameEnd && text[at] != '}')
        *out++ = raised_bytes.of[text[at++]];
    if (at == nameEnd) {
        // 19 characters without a '}' are too many, even when the text ends after them.
        const bool tooLong = nameEnd - namePos == MAX_KEY_NAME_LENGTH - 1;
        print_diagnostic(diagnostics, IN_FILTERED, st.tokenPos,
                         tooLong ? MSG_KEY_NAME_TOO_LONG : MSG_KEY_NAME_NOT_CLOSED);
        return false;
    }
    *out++ = '}';
    *out = '\0';
    st.keyLength = static_cast<std::size_t>(out - st.keyName);
    st.nameText = text + namePos;
    padded_name_words(st.keyName, st.nameWords[0], st.nameWords[1]);
    st.textPos = at;
    return true;
}

// A token read as whole words: its '}' within its first 20 bytes lies in the first three.
constexpr std::size_t TOKEN_WORDS = 3;
constexpr std::size_t TOKEN_READ = 8 * TOKEN_WORDS;
static_assert(TOKEN_READ >= MAX_KEY_NAME_LENGTH && sizeof(TranslationState::keyName) >= TOKEN_READ,
              "a whole token lies in the words read, and keyName takes them");

// The same as read_key_token. Most tokens are a '{', a name and its '}' within their first 20
// bytes, and no chain file name: these are read three words at once, the '}' found and the
// letters raised in each word; the others go to read_key_token.
bool read_key_token_words(const unsigned char* text, std::size_t end, TranslationState& st,
                          Diagnostics& diagnostics)
{
    if (least_significant_first() && end - st.textPos >= TOKEN_READ &&
        text[st.textPos + 1] != '<') {
        const unsigned char* p = text + st.textPos;
        std::size_t close = TOKEN_READ;
        for (std::size_t word = 0; word < TOKEN_WORDS && close == TOKEN_READ; ++word) {
            const std::uint64_t marks = bytes_equal(load_word(p + 8 * word), '}');
            if (marks != 0)
                close = 8 * word + first_marked(marks);
        }
        if (close < MAX_KEY_NAME_LENGTH) {
            // Only the words the token reaches are raised; the rest are not read again.
            const std::size_t length = close + 1;
            const std::uint64_t words[TOKEN_WORDS] = {
                raise_letters(load_word(p)), length > 8 ? raise_letters(load_word(p + 8)) : 0,
                length > 16 ? raise_letters(load_word(p + 16)) : 0};
            st.tokenPos = st.textPos;
            std::memcpy(st.keyName, words, sizeof words);
            st.nameText = p + 1;
            st.keyLength = length;
            st.keyName[length] = '\0';
            st.nameWords[0] = first_bytes(words[0], length);
            st.nameWords[1] = length > 8 ? first_bytes(words[1], length - 8) : 0;
            st.textPos += close;
            return true;
        }
    }
    return read_key_token(text, end, st, diagnostics);
}

// Stores the length of the current slot's body. False after the message when it is too long.
bool close_body(TranslationState& st, MacroSlot slots[MACRO_SLOT_COUNT], Diagnostics& diagnostics)
{
    if (st.currentSlot == NO_SLOT)
        return true;
    MacroSlot& slot = slots[st.currentSlot];
    slot.bodyLength = st.bodyLength;
    if (diagnostics.listener != nullptr)
        hear_body(diagnostics, st);
    if (st.bodyTooLong || slot.bodyLength > MAX_BODY_LENGTH) {
        print_diagnostic(diagnostics, IN_FILTERED, st.headerPos, MSG_BODY_TOO_LONG);
        return false;
    }
    return true;
}

// The end of the text: the body of the current slot is closed; a text without a header is
// refused.
bool close_text(TranslationState& st, MacroSlot slots[MACRO_SLOT_COUNT], Diagnostics& diagnostics)
{
    if (st.currentSlot == NO_SLOT) {
        print_diagnostic(diagnostics, IN_READ, 0, MSG_NOT_ASSIGNED);
        return false;
    }
    return close_body(st, slots, diagnostics);
}

void clear_slots(MacroSlot slots[MACRO_SLOT_COUNT])
{
    for (std::size_t i = 0; i < MACRO_SLOT_COUNT; ++i) {
        slots[i].titleLength = 0;
        slots[i].bodyLength = 0;
    }
}

// The slot named by a header: the character at position 5 of the token minus '1', or the
// last slot when position 6 holds '0'. Plain arithmetic, so any name with such characters
// there selects a slot; positions past the token's '}' hold no digit.
int header_slot(const TranslationState& st)
{
    if (st.keyLength > 6 && st.keyName[6] == '0')
        return LAST_SLOT;
    if (st.keyLength > 5)
        return st.keyName[5] - '1';
    return -1;
}

// A definition header: textPos on the token's '}', the next byte is '='. Selects the slot
// and copies the title, if one follows, into it; a comma after the title is consumed.
bool start_definition(const unsigned char* text, std::size_t end, TranslationState& st,
                      MacroSlot slots[MACRO_SLOT_COUNT], Diagnostics& diagnostics)
{
    if (!close_body(st, slots, diagnostics))
        return false;
    int slot = header_slot(st);
    if (slot < 0 || slot > LAST_SLOT) {
        print_diagnostic(diagnostics, IN_FILTERED, st.tokenPos, MSG_NOT_ASSIGNED);
        return false;
    }
    st.currentSlot = slot;
    st.headerPos = st.tokenPos;
    st.body = slots[slot].body;
    st.bodyLength = 0;  // a slot defined again starts from an empty body
    st.bodyTooLong = false;
    st.leadPending = false;
    st.lastModifier = MODIFIER_NONE;
    MacroSlot& target = slots[slot];
    ++st.textPos;  // onto the '='

    const std::size_t quotePos = st.textPos + 1;
    if (quotePos >= end || text[quotePos] != '"')
        return true;  // no title: the slot keeps the one it had
    std::size_t length = 0;
    switch (read_delimited_field(text, end, quotePos + 1, '"', MAX_TITLE_LENGTH, length)) {
    case FIELD_CLOSED:
        break;
    case FIELD_NOT_CLOSED:
        print_diagnostic(diagnostics, IN_FILTERED, quotePos, MSG_TITLE_NOT_CLOSED);
        return false;
    case FIELD_TOO_LONG:
        print_diagnostic(diagnostics, IN_FILTERED, quotePos, MSG_TITLE_TOO_LONG);
        return false;
    }
    // A short title as a whole word (the title area is longer than one).
    static_assert(sizeof target.title >= 8, "a word fits the title area");
    if (length < 8 && end - (quotePos + 1) >= 8)
        std::memcpy(target.title, text + quotePos + 1, 8);
    else
        std::memcpy(target.title, text + quotePos + 1, length);
    target.titleLength = length;
    st.textPos = quotePos + 1 + length;  // on the closing quote
    if (st.textPos + 1 < end && text[st.textPos + 1] == ',')
        ++st.textPos;
    return true;
}

// One ordinary character: typed through the typing table, or reported as skipped together
// with its lead byte when it is the untypeable trail of a double-byte character.
bool translate_char(const unsigned char* text, TranslationState& st, Diagnostics& diagnostics)
{
    const unsigned char c = text[st.textPos];
    const TypingEntry entry = st.typing->of[c];
    bool appended = false;
    if (has_row(entry.kind)) {
        if (st.currentSlot == NO_SLOT) {
            print_diagnostic(diagnostics, IN_FILTERED, st.textPos, MSG_NOT_ASSIGNED);
            return false;
        }
        const unsigned char pair[2] = {c, entry.scan};
        append_body(st, pair, 2);
        appended = true;
    } else if (st.leadPending) {
        if (st.leadAppended)
            drop_last_pair(st);
        print_skipped(diagnostics, st.textPos - 1, text + st.textPos - 1, 2);
        if (diagnostics.strict)
            return false;
    } else {
        print_skipped(diagnostics, st.textPos, text + st.textPos, 1);
        if (diagnostics.strict)
            return false;
    }
    st.lastModifier = MODIFIER_NONE;
    const bool trail = st.leadPending;
    if (st.leadPending) {
        st.leadPending = false;
    } else {
        st.leadPending = is_lead(entry.kind);
        st.leadAppended = appended;
    }
    if (diagnostics.listener != nullptr)
        hear_typed(diagnostics, text, st, appended, trail);
    return true;
}

// A "skipped" line written straight into the print block as two words: the first eight bytes
// of "skipped : ", then the rest of it, the character (one byte or two), the line feed, and
// whatever else fills the word, which the next line writes over.
constexpr std::size_t SKIPPED_LENGTH = std::char_traits<char>::length(MSG_SKIPPED);
constexpr std::size_t LINE_WRITE = 16;
constexpr std::size_t ONE_BYTE_LINE = SKIPPED_LENGTH + 2;
constexpr std::size_t TWO_BYTE_LINE = SKIPPED_LENGTH + 3;
static_assert(SKIPPED_LENGTH >= 8 && TWO_BYTE_LINE <= LINE_WRITE,
              "a line with two bytes fits the two words");

// The second word of a line, the reported bytes left 0.
constexpr std::uint64_t second_line_word(std::size_t reported)
{
    std::uint64_t word = 0;
    for (std::size_t i = 8; i < SKIPPED_LENGTH; ++i)
        word |= std::uint64_t(static_cast<unsigned char>(MSG_SKIPPED[i])) << 8 * (i - 8);
    return word | std::uint64_t('\n') << 8 * (SKIPPED_LENGTH - 8 + reported);
}

constexpr unsigned REPORTED_SHIFT = 8 * (SKIPPED_LENGTH - 8);  // the first reported byte

// Untypeable characters from pos, as many as follow each other, each reported on its own line:
// a byte without a row (not '{', not a lead), a lead with an untypeable trail, reported
// together, and a lead without a row, reported alone and then with its untypeable trail (or
// alone at the end of the text). Written straight into the print block; returns where they
// end.
[[gnu::noinline]] std::size_t report_untypeable(const unsigned char* text, std::size_t end,
                                                std::size_t pos, const TypingTable& typing,
                                                const bool* alone, bool pairs, Printed& printed)
{
    // At most four single-byte lines at once, or a line of a byte and one of a pair.
    constexpr std::size_t ROOM = 3 * ONE_BYTE_LINE + LINE_WRITE;
    static_assert(ROOM >= ONE_BYTE_LINE + LINE_WRITE && ROOM >= 2 * TWO_BYTE_LINE + LINE_WRITE,
                  "three pairs at once, and a lead without a row, have room too");
    std::uint64_t skipped;
    std::memcpy(&skipped, MSG_SKIPPED, 8);
    constexpr std::uint64_t rest = second_line_word(1);
    constexpr std::uint64_t pairRest = second_line_word(2);
    print_room(printed, ROOM);
    char* block = printed.block.get();
    char* at = block + printed.used;
    const char* const lastRoom = block + PRINT_BLOCK_SIZE - ROOM;
    while (pos < end) {
        if (at > lastRoom) {
            printed.used = static_cast<std::size_t>(at - block);
            flush_printed(printed);
            at = block;
        }
        const unsigned char c = text[pos];
        if (alone[c]) {
            const std::uint64_t line = rest | std::uint64_t(c) << REPORTED_SHIFT;
            std::memcpy(at, &skipped, 8);
            std::memcpy(at + 8, &line, 8);
            at += ONE_BYTE_LINE;
            ++pos;
            // Up to three more at once, each over the end of the last word.
            for (int more = 0; more < 3 && pos < end && alone[text[pos]]; ++more) {
                const std::uint64_t next = rest | std::uint64_t(text[pos]) << REPORTED_SHIFT;
                std::memcpy(at, &skipped, 8);
                std::memcpy(at + 8, &next, 8);
                at += ONE_BYTE_LINE;
                ++pos;
            }
        } else if (!pairs) {
            break;
        } else if (typing.of[c].kind == TYPE_LEAD && pos + 1 < end &&
                   !has_row(typing.of[text[pos + 1]].kind)) {
            // A lead whose trail is untypeable, reported with it; up to two more at once.
            int more = 0;
            do {
                const std::uint64_t line = pairRest | std::uint64_t(text[pos]) << REPORTED_SHIFT |
                                           std::uint64_t(text[pos + 1]) << (REPORTED_SHIFT + 8);
                std::memcpy(at, &skipped, 8);
                std::memcpy(at + 8, &line, 8);
                at += TWO_BYTE_LINE;
                pos += 2;
            } while (++more < 3 && pos + 1 < end && typing.of[text[pos]].kind == TYPE_LEAD &&
                     !has_row(typing.of[text[pos + 1]].kind));
        } else if (typing.of[c].kind == TYPE_NONE_LEAD &&
                   (pos + 1 == end || !has_row(typing.of[text[pos + 1]].kind))) {
            // A lead without a row: reported alone, then with its trail when that is
            // untypeable too (or alone at the end of the text).
            const std::uint64_t line = rest | std::uint64_t(c) << REPORTED_SHIFT;
            std::memcpy(at, &skipped, 8);
            std::memcpy(at + 8, &line, 8);
            at += ONE_BYTE_LINE;
            if (++pos < end) {
                const std::uint64_t pair = pairRest | std::uint64_t(c) << REPORTED_SHIFT |
                                           std::uint64_t(text[pos]) << (REPORTED_SHIFT + 8);
                std::memcpy(at, &skipped, 8);
                std::memcpy(at + 8, &pair, 8);
                at += TWO_BYTE_LINE;
                ++pos;
            }
        } else {
            break;
        }
    }
    printed.used = static_cast<std::size_t>(at - block);
    return pos;
}

// Untypeable characters of a located run, reported one after another where its walk goes
// straight: the filtered bytes are then the source's own, one for one, but for the line breaks
// it drops, and each report's place is the last one's, a column or two on, or the first of the
// next line. The same reports as report_untypeable_each, in the same order, for the values
// that print as read; quickAlone holds the bytes reported alone that print as read and keep
// the walk straight. Each place is copied from the last, its last digit counted up in place.
// Needs skips_quickly. Stops at anything else (another byte, a carry past the place's room, a
// full block) and returns where it stopped: pos when it took nothing.
std::size_t report_untypeable_straight(const unsigned char* text, std::size_t end, std::size_t pos,
                                       const TypingTable& typing, const bool* quickAlone,
                                       Diagnostics& diagnostics)
{
    Locator& locator = *diagnostics.locator;
    SourceWalk& w = locator.walk;
    if (w.straight == nullptr || pos < w.passed || pos - w.passed > 2)
        return pos;
    const unsigned char* const source = locator.source;
    const std::size_t size = locator.size;
    const StraightBytes& straight = *w.straight;
    // The walk stands a byte or two before pos, as after a report of a lead and its trail
    // placed at the lead: straight bytes are walked up to pos.
    while (w.passed < pos && w.readAt < size && straight.of[source[w.readAt]]) {
        w.lastRead = w.readAt++;
        ++w.passed;
    }
    if (w.passed != pos || w.readAt - locator.quickStart > locator.quickSpan)
        return pos;
    // The filtered byte value[k] is the one the walk takes at r.
    const unsigned char* const value = text + pos;
    const std::size_t count = end - pos;
    std::size_t k = 0;
    std::size_t r = w.readAt;
    std::size_t lastRead = w.lastRead;
    bool atLineStart = false;
    std::size_t lineStart = locator.quickStart;
    char* const place = locator.placeText;
    std::size_t length = locator.placeLength;
    char* digit = place + locator.columnEnd - 1;
    std::size_t placeOffset = locator.placeOffset;
    // The place of the byte at r, written at at: false when it takes the long way (as it does
    // once the place has outgrown the quick way).
    auto write_place = [&](char*& at) {
        const std::size_t offset = r - lineStart;
        const std::size_t step = offset - placeOffset;
        if (step >= 10 || locator.quickStart == SIZE_MAX)
            return false;
        if (*digit + step <= '9') {
            *digit = static_cast<char>(*digit + step);
        } else {
            locator.placeOffset = placeOffset;
            if (!carry_column(locator, offset))
                return false;
            digit = place + locator.columnEnd - 1;
            length = locator.placeLength;
        }
        placeOffset = offset;
        copy_place(at, place, length);
        at += length;
        return true;
    };
    // "skipped : ", the value's bytes and a line feed.
    std::uint64_t skipped;
    std::memcpy(&skipped, MSG_SKIPPED, 8);
    static_assert(SKIPPED_LENGTH == 10, "the rest of the report's text");
    auto write_value = [&](char* at, const unsigned char* bytes, std::size_t n) {
        std::memcpy(at, &skipped, 8);
        at[8] = MSG_SKIPPED[8];
        at[9] = MSG_SKIPPED[9];
        at[SKIPPED_LENGTH] = static_cast<char>(bytes[0]);
        if (n > 1)
            at[SKIPPED_LENGTH + 1] = static_cast<char>(bytes[1]);
        at[SKIPPED_LENGTH + n] = '\n';
        return at + SKIPPED_LENGTH + n + 1;
    };
    Printed& printed = diagnostics.printed;
    print_room(printed, 0);
    char* const block = printed.block.get();
    char* at = block + printed.used;
    // Room for a lead reported alone and then with its trail.
    char* const limit = block + PRINT_BLOCK_SIZE - 2 * (QUICK_PLACE + SKIPPED_LENGTH + 3);
    std::size_t reports = 0;
    while (k < count && r < size && at <= limit) {
        const unsigned char s = source[r];
        if (straight.breaks[s]) {
            // Dropped; a line feed begins the next line, whose first place is made here.
            if (s == '\n') {
                if (r != locator.lineEnd)
                    break;
                locator.placeOffset = placeOffset;
                if (!place_next_line(locator, r)) {
                    placeOffset = locator.placeOffset;
                    ++r;
                    atLineStart = true;
                    break;
                }
                lineStart = locator.lineStart;
                length = locator.placeLength;
                digit = place + locator.columnEnd - 1;
                placeOffset = locator.placeOffset;
            }
            ++r;
            atLineStart = true;
            continue;
        }
        const unsigned char c = value[k];
        if (c != s || !(atLineStart ? straight.begins[s] : straight.of[s]))
            break;
        if (quickAlone[c]) {
            if (!write_place(at))
                break;
            at = write_value(at, value + k, 1);
            lastRead = r++;
            ++k;
            ++reports;
            atLineStart = false;
            // The next ones alone too, each a column on, while the last digit counts up and
            // the block has room.
            const std::size_t line = length + SKIPPED_LENGTH + 2;
            std::size_t most = std::min(count - k, size - r);
            most = at > limit ? 0 : std::min(most, static_cast<std::size_t>(limit - at) / line + 1);
            const unsigned char* const from = source + r;
            const unsigned char* const shown = value + k;
            char last = *digit;
            std::size_t j = 0;
            for (; j < most; ++j) {
                const unsigned char b = from[j];
                if (b != shown[j] || !quickAlone[b])
                    break;
                if (last == '9') {
                    // A carry into the digits before; one that needs a digit more is left to
                    // the loop around, which makes room for the longer place.
                    const std::size_t offset = r + j - lineStart;
                    locator.placeOffset = offset - 1;
                    if (!carry_column(locator, offset) || locator.placeLength != length) {
                        digit = place + locator.columnEnd - 1;
                        length = locator.placeLength;
                        if (locator.quickStart != SIZE_MAX) {
                            copy_place(at, place, length);
                            at = write_value(at + length, shown + j, 1);
                            ++j;
                        }
                        break;
                    }
                    last = *digit;
                } else {
                    *digit = ++last;
                }
                copy_place(at, place, length);
                write_value(at + length, shown + j, 1);
                at += line;
            }
            if (j > 0) {
                r += j;
                k += j;
                reports += j;
                placeOffset += j;
                lastRead = r - 1;
            }
            continue;
        }
        // A lead with an untypeable trail that is straight too.
        if (k + 1 == count || r + 1 == size || source[r + 1] != value[k + 1] ||
            !straight.of[source[r + 1]] || has_row(typing.of[value[k + 1]].kind))
            break;
        const TypingKind kind = typing.of[c].kind;
        if (kind == TYPE_LEAD) {
            if (!write_place(at))
                break;
            at = write_value(at, value + k, 2);
            ++reports;
        } else if (kind == TYPE_NONE_LEAD) {
            // Alone, then with its trail.
            if (!write_place(at))
                break;
            at = write_value(at, value + k, 1);
            write_place(at);
            at = write_value(at, value + k, 2);
            reports += 2;
        } else {
            break;
        }
        lastRead = r + 1;
        r += 2;
        k += 2;
        atLineStart = false;
        // The next pairs too, each two columns on, while the last digit counts up and the block
        // has room for both reports of a lead without a row.
        const std::size_t pairLines = 2 * (length + SKIPPED_LENGTH + 3);
        std::size_t most = std::min(count - k, size - r) / 2;
        most = std::min(most, static_cast<std::size_t>('9' - *digit) / 2);
        most =
            at > limit ? 0 : std::min(most, static_cast<std::size_t>(limit - at) / pairLines + 1);
        const unsigned char* const from = source + r;
        const unsigned char* const shown = value + k;
        char lastDigit = *digit;
        std::size_t j = 0;
        for (; j < most; ++j) {
            const unsigned char lead = from[2 * j];
            const unsigned char trail = from[2 * j + 1];
            if (lead != shown[2 * j] || trail != shown[2 * j + 1] || !straight.of[lead] ||
                !straight.of[trail] || has_row(typing.of[trail].kind))
                break;
            const TypingKind next = typing.of[lead].kind;
            if (next != TYPE_LEAD && next != TYPE_NONE_LEAD)
                break;
            lastDigit = static_cast<char>(lastDigit + 2);
            *digit = lastDigit;
            copy_place(at, place, length);
            at += length;
            if (next == TYPE_NONE_LEAD) {
                at = write_value(at, shown + 2 * j, 1);
                copy_place(at, place, length);
                at += length;
                ++reports;
            }
            at = write_value(at, shown + 2 * j, 2);
            ++reports;
        }
        if (j > 0) {
            r += 2 * j;
            k += 2 * j;
            placeOffset += 2 * j;
            lastRead = r - 1;
        }
    }
    w.readAt = r;
    w.passed = pos + k;
    w.lastRead = lastRead;
    w.prepass.atLineStart = atLineStart;
    if (atLineStart)
        w.straight = nullptr;
    locator.placeOffset = placeOffset;
    printed.used = static_cast<std::size_t>(at - block);
    diagnostics.reports += reports;
    return pos + k;
}

// One report of report_untypeable_each: the quick way when it may take it.
template <bool QUICK>
[[gnu::always_inline]] inline void report_skipped(Diagnostics& diagnostics, std::size_t filtered,
                                                  const unsigned char* value, std::size_t length)
{
    if (QUICK && prints_as_read(diagnostics.codePage, value, length))
        print_skipped_quickly<false>(diagnostics, filtered, value, length);
    else
        print_skipped(diagnostics, filtered, value, length);
}

// The same reports as report_untypeable, for the same characters, each printed through
// print_skipped: located, converted to UTF-8 or counted as the run asks; QUICK when
// skips_quickly, with quickAlone as report_untypeable_straight takes it.
template <bool QUICK>
std::size_t report_untypeable_each_as(const unsigned char* text, std::size_t end, std::size_t pos,
                                      const TypingTable& typing, const bool* quickAlone,
                                      Diagnostics& diagnostics)
{
    const bool* const alone = typing.reportedAlone;
    while (pos < end) {
        const unsigned char c = text[pos];
        // A run of reports takes the straight loop; a byte reported alone between typed
        // characters is placed on its own.
        if (QUICK && ((quickAlone[c] && pos + 1 < end && quickAlone[text[pos + 1]]) ||
                      is_lead(typing.of[c].kind))) {
            const std::size_t next =
                report_untypeable_straight(text, end, pos, typing, quickAlone, diagnostics);
            if (next != pos) {
                pos = next;
                continue;
            }
        }
        if (alone[c]) {
            report_skipped<QUICK>(diagnostics, pos, text + pos, 1);
            ++pos;
            continue;
        }
        const bool trailUntypeable = pos + 1 < end && !has_row(typing.of[text[pos + 1]].kind);
        if (typing.of[c].kind == TYPE_LEAD && trailUntypeable) {
            report_skipped<QUICK>(diagnostics, pos, text + pos, 2);
            pos += 2;
        } else if (typing.of[c].kind == TYPE_NONE_LEAD && (pos + 1 == end || trailUntypeable)) {
            report_skipped<QUICK>(diagnostics, pos, text + pos, 1);
            if (++pos < end) {
                report_skipped<QUICK>(diagnostics, pos - 1, text + pos - 1, 2);
                ++pos;
            }
        } else {
            break;
        }
    }
    return pos;
}

[[gnu::noinline]] std::size_t report_untypeable_each(const unsigned char* text, std::size_t end,
                                                     std::size_t pos, const TypingTable& typing,
                                                     const bool* quickAlone,
                                                     Diagnostics& diagnostics)
{
    if (quickAlone != nullptr)
        return report_untypeable_each_as<true>(text, end, pos, typing, quickAlone, diagnostics);
    return report_untypeable_each_as<false>(text, end, pos, typing, quickAlone, diagnostics);
}

// Four keystroke pairs as one word, the first lowest: 1 and the high bit of each pair.
constexpr std::uint64_t PAIR_ONES = 0x0001000100010001u;
constexpr std::uint64_t PAIR_HIGHS = 0x8000800080008000u;

// The high bit of the pairs of the word that are 0: the mark of the first is right, later
// ones may not be.
constexpr std::uint64_t zero_pairs(std::uint64_t four)
{
    return (four - PAIR_ONES) & ~four & PAIR_HIGHS;
}

// Where a run of plain characters stopped: its place in the text and the length of the body.
struct TypedRun {
    std::size_t pos;
    std::size_t length;
};

// Plain characters from pos, each pair taken as one 16-bit value: it is 0 exactly for bytes
// that are no plain character, since no byte with a row is 0; while the body has room.
[[gnu::always_inline]] inline TypedRun type_plain_run(const unsigned char* text, std::size_t pos,
                                                      std::size_t end, const TypingTable& typing,
                                                      unsigned char* body, std::size_t length)
{
    const TypedPair* const plain = typing.plain;
    const std::size_t fits = (BODY_STORE_LIMIT - length) / 2;
    const std::size_t stop = end - pos < fits ? end : pos + fits;
    // Four at a time, as one word of four pairs: the first pair of it that is 0 (its mark is
    // right; later ones may not be) ends the run, and the pairs before it are kept; the body
    // has room for the whole word.
    while (stop - pos >= 4) {
        std::uint16_t first;
        std::uint16_t third;
        std::memcpy(&first, &plain[text[pos]], 2);
        std::memcpy(&third, &plain[text[pos + 2]], 2);
        const std::uint64_t four = (first | typing.plainSecond[text[pos + 1]]) |
                                   std::uint64_t(third | typing.plainSecond[text[pos + 3]]) << 32;
        std::memcpy(body + length, &four, 8);
        const std::uint64_t zeros = zero_pairs(four);
        if (zeros != 0) {
            const std::size_t typed = static_cast<std::size_t>(__builtin_ctzll(zeros)) / 16;
            return {pos + typed, length + 2 * typed};
        }
        length += 8;
        pos += 4;
    }
    // The last few, one at a time.
    while (pos < stop) {
        std::uint16_t pair;
        std::memcpy(&pair, &plain[text[pos]], 2);
        if (pair == 0)
            break;
        std::memcpy(body + length, &pair, 2);
        length += 2;
        ++pos;
    }
    return {pos, length};
}

// Typed text among bytes reported alone (the reports on lines of their own, straight into the
// print block, as report_untypeable writes them): from pos, runs of plain characters into the
// body while it has room, and the bytes of alone between them, one after another. Stops at
// anything else, and returns where it stopped with the body's new length. With counted, the
// reports are only counted there (past the limit of reports shown), not printed.
[[gnu::noinline]] TypedRun type_among_reports(const unsigned char* text, std::size_t pos,
                                              std::size_t end, const TypingTable& typing,
                                              const bool* alone, unsigned char* body,
                                              std::size_t length, Printed& printed,
                                              std::size_t* counted)
{
    std::uint64_t skipped;
    std::memcpy(&skipped, MSG_SKIPPED, 8);
    constexpr std::uint64_t rest = second_line_word(1);
    print_room(printed, LINE_WRITE);
    char* block = printed.block.get();
    char* at = block + printed.used;
    const char* const lastRoom = block + PRINT_BLOCK_SIZE - LINE_WRITE;
    // A few plain characters one at a time, the rest of a longer run four at a time.
    constexpr int ONE_AT_A_TIME = 4;
    int typed = 0;
    while (pos < end) {
        const unsigned char c = text[pos];
        if (alone[c] && counted != nullptr) {
            ++*counted;
            ++pos;
            typed = 0;
            continue;
        }
        if (alone[c]) {
            if (at > lastRoom) {
                printed.used = static_cast<std::size_t>(at - block);
                flush_printed(printed);
                at = block;
            }
            const std::uint64_t line = rest | std::uint64_t(c) << REPORTED_SHIFT;
            std::memcpy(at, &skipped, 8);
            std::memcpy(at + 8, &line, 8);
            at += ONE_BYTE_LINE;
            ++pos;
            typed = 0;
            continue;
        }
        std::uint16_t pair;
        std::memcpy(&pair, &typing.plain[c], 2);
        if (pair == 0 || length + 2 > BODY_STORE_LIMIT)
            break;
        if (typed < ONE_AT_A_TIME) {
            std::memcpy(body + length, &pair, 2);
            length += 2;
            ++pos;
            ++typed;
            continue;
        }
        const TypedRun run = type_plain_run(text, pos, end, typing, body, length);
        pos = run.pos;
        length = run.length;
        typed = 0;
    }
    printed.used = static_cast<std::size_t>(at - block);
    return {pos, length};
}

// type_among_reports for a located run that skips_quickly, while the walk of the source goes
// straight: each filtered byte is then the source's own, but for the line breaks the walk
// drops, so that a report's place is the source byte it stands at. From pos, with the walk
// just before it: plain characters into the body while it has room, and the bytes of
// quickAlone placed and reported one at a time. Stops at anything else, and leaves the walk
// where it stopped.
[[gnu::noinline]] TypedRun type_among_located_reports(const unsigned char* text, std::size_t pos,
                                                      std::size_t end, const TypingTable& typing,
                                                      const bool* quickAlone, unsigned char* body,
                                                      std::size_t length, Diagnostics& diagnostics)
{
    Locator& locator = *diagnostics.locator;
    SourceWalk& w = locator.walk;
    if (w.straight == nullptr || w.passed != pos)
        return {pos, length};
    const StraightBytes& straight = *w.straight;
    const unsigned char* const source = locator.source;
    const std::size_t size = locator.size;
    std::size_t r = w.readAt;
    std::size_t lastRead = w.lastRead;
    bool atLineStart = false;
    while (pos < end && r < size) {
        const unsigned char s = source[r];
        if (straight.breaks[s]) {
            ++r;
            atLineStart = true;
            continue;
        }
        const unsigned char c = text[pos];
        if (c != s || !(atLineStart ? straight.begins[s] : straight.of[s]))
            break;
        if (quickAlone[c]) {
            print_skipped_placed<false>(diagnostics, r, text + pos, 1);
        } else {
            std::uint16_t pair;
            std::memcpy(&pair, &typing.plain[c], 2);
            if (pair == 0 || length + 2 > BODY_STORE_LIMIT)
                break;
            std::memcpy(body + length, &pair, 2);
            length += 2;
        }
        lastRead = r++;
        ++pos;
        atLineStart = false;
    }
    w.readAt = r;
    w.passed = pos;
    w.lastRead = lastRead;
    w.prepass.atLineStart = atLineStart;
    if (atLineStart)
        w.straight = nullptr;
    return {pos, length};
}

// Typed text is the bulk of most bodies. From textPos, types what translate_char would type
// one by one: plain characters (with a row, and no double-byte lead), a lead together with its
// trail when the trail has a row, and, when reports do not end the run, untypeable characters
// other than '{' and lead bytes, and leads with an untypeable trail (whose pair translate_char
// would append and take back): written straight into the print block when they need neither
// a place nor a code page, through print_skipped otherwise. Stops at anything
// else and returns where it stopped (textPos when nothing was typed). Needs a slot, and no
// pending lead.
std::size_t type_run(const unsigned char* text, std::size_t end, TranslationState& st,
                     Diagnostics& diagnostics)
{
    const TypingTable& typing = *st.typing;
    const TypedPair* const plain = typing.plain;
    std::size_t pos = st.textPos;
    while (pos < end) {
        if (!st.bodyTooLong) {
            // Straight into the body while it has room for a double-byte character more:
            // runs of plain characters, and double-byte characters between them.
            unsigned char* out = st.body + st.bodyLength;
            unsigned char* const roomEnd = st.body + BODY_STORE_LIMIT - 4;
            while (out <= roomEnd && pos < end) {
                const unsigned char* const runStart = out;
                if (plain[text[pos]].ch != 0) {
                    const TypedRun run = type_plain_run(text, pos, end, typing, st.body,
                                                        static_cast<std::size_t>(out - st.body));
                    pos = run.pos;
                    out = st.body + run.length;
                }
                // Two double-byte characters at a time, as one word of four pairs (lead,
                // trail, lead, trail), while the body has room for the word: the first pair of
                // it that is 0 (its mark is right) ends the steps, and the character before it,
                // if whole, is kept.
                if (least_significant_first() && end - pos >= 4 && out + 4 <= roomEnd) {
                    const std::size_t room = static_cast<std::size_t>(roomEnd + 4 - out) / 8;
                    const std::size_t steps = (end - pos) / 4 < room ? (end - pos) / 4 : room;
                    const unsigned char* in = text + pos;
                    const unsigned char* const last = in + 4 * steps;
                    for (; in != last; in += 4, out += 8) {
                        const std::uint64_t four =
                            (typing.lead[in[0]] | typing.trail[in[1]]) |
                            std::uint64_t(typing.lead[in[2]] | typing.trail[in[3]]) << 32;
                        std::memcpy(out, &four, 8);
                        const std::uint64_t zeros = zero_pairs(four);
                        if (zeros != 0) {
                            const std::size_t whole = __builtin_ctzll(zeros) < 32 ? 0 : 1;
                            in += 2 * whole;
                            out += 4 * whole;
                            break;
                        }
                    }
                    pos = static_cast<std::size_t>(in - text);
                }
                while (pos + 1 < end && out <= roomEnd && typing.of[text[pos]].kind == TYPE_LEAD &&
                       has_row(typing.of[text[pos + 1]].kind)) {
                    const unsigned char lead = text[pos];
                    const unsigned char trail = text[pos + 1];
                    out[0] = lead;
                    out[1] = typing.of[lead].scan;
                    out[2] = trail;
                    out[3] = typing.of[trail].scan;
                    out += 4;
                    pos += 2;
                }
                if (out == runStart)
                    break;
            }
            st.bodyLength = static_cast<std::size_t>(out - st.body);
            if (pos == end)
                break;
        }
        // Near the end of the body's room, or past it, or what is not typed straight in.
        const unsigned char c = text[pos];
        if (plain[c].ch != 0) {
            append_body(st, &plain[c].ch, 2);
            ++pos;
            if (st.bodyTooLong)
                break;  // what follows is read by type_keys, which keeps none of it
            continue;
        }
        const TypingKind kind = typing.of[c].kind;
        if (kind == TYPE_LEAD && pos + 1 < end && has_row(typing.of[text[pos + 1]].kind)) {
            const unsigned char pairs[4] = {c, typing.of[c].scan, text[pos + 1],
                                            typing.of[text[pos + 1]].scan};
            append_body(st, pairs, 4);
            pos += 2;
            continue;
        }
        if (!st.reportsGoOn)
            break;
        if (kind == TYPE_NONE_LEAD && pos + 1 < end && has_row(typing.of[text[pos + 1]].kind)) {
            // A lead without a row is reported alone; the byte after it, its trail, is typed.
            print_skipped(diagnostics, pos, text + pos, 1);
            const unsigned char pair[2] = {text[pos + 1], typing.of[text[pos + 1]].scan};
            append_body(st, pair, 2);
            pos += 2;
            continue;
        }
        std::size_t reported = pos;
        if (st.reportHere)
            reported = report_untypeable(text, end, pos, typing, typing.reportedAlone, true,
                                         diagnostics.printed);
        else if (st.reportedAsRead != nullptr)
            reported = report_untypeable(text, end, pos, typing, st.reportedAsRead, false,
                                         diagnostics.printed);
        if (reported == pos && !st.reportHere)
            reported = report_untypeable_each(text, end, pos, typing, st.quickAlone, diagnostics);
        if (reported == pos)
            break;
        pos = reported;
        // Typed text between such reports goes on in one loop with them; so it does past the
        // limit of reports shown, where the reports are only counted.
        const bool counting = !st.reportHere && st.reportsGoOn && !diagnostics.quiet &&
                              diagnostics.reports >= diagnostics.reportLimit;
        std::size_t* const counted = counting ? &diagnostics.reports : nullptr;
        const bool* const alone =
            st.reportHere || counting ? typing.reportedAlone : st.reportedAsRead;
        if (alone != nullptr && pos < end && (alone[text[pos]] || plain[text[pos]].ch != 0)) {
            if (!st.bodyTooLong) {
                const TypedRun run =
                    type_among_reports(text, pos, end, typing, alone, st.body, st.bodyLength,
                                       diagnostics.printed, counted);
                pos = run.pos;
                st.bodyLength = run.length;
            } else {
                // Nothing more is kept: the typed characters go into a scratch area.
                unsigned char scratch[BODY_STORE_LIMIT + 8];
                pos = type_among_reports(text, pos, end, typing, alone, scratch, 0,
                                         diagnostics.printed, counted)
                          .pos;
            }
        } else if (st.quickAlone != nullptr && pos < end && plain[text[pos]].ch != 0) {
            // Located, the same: the reports' places found as the walk goes on with them.
            if (!st.bodyTooLong) {
                const TypedRun run = type_among_located_reports(
                    text, pos, end, typing, st.quickAlone, st.body, st.bodyLength, diagnostics);
                pos = run.pos;
                st.bodyLength = run.length;
            } else {
                unsigned char scratch[BODY_STORE_LIMIT + 8];
                pos = type_among_located_reports(text, pos, end, typing, st.quickAlone, scratch, 0,
                                                 diagnostics)
                          .pos;
            }
        }
    }
    if (pos != st.textPos)
        st.lastModifier = MODIFIER_NONE;
    return pos;
}

// The bytes of a key token whose '}' stands at 0 to 15, in its first two words.
struct TokenMasks {
    std::uint64_t of[16][2];
};

constexpr TokenMasks build_token_masks()
{
    TokenMasks masks{};
    for (std::size_t close = 0; close < 16; ++close) {
        masks.of[close][0] = byte_mask(close + 1);
        masks.of[close][1] = close >= 8 ? byte_mask(close - 7) : 0;
    }
    return masks;
}

constexpr TokenMasks token_masks = build_token_masks();

// The bits of "{ALT}" that the case of its letters leaves alone.
constexpr std::uint64_t ALT_TAP_KEPT = 0xFFDFDFDFFFu;

// An unknown name of length bytes in a buffer of 16, its '{' at pos, reported the quick located
// way when it prints as it is read (ASCII alone, so that no pair of a double-byte code page
// stands in it): false when it does not.
[[gnu::noinline]] bool report_name_quickly(const unsigned char name[16], std::size_t length,
                                           std::size_t pos, const TranslationState& st,
                                           Diagnostics& diagnostics)
{
    for (std::size_t i = 0; i < length; ++i)
        if (!st.valuesAsRead[name[i]])
            return false;
    print_skipped_quickly<true>(diagnostics, pos, name, length);
    return true;
}

// The UTF-8 form of a character of a code page: its bytes, then their count (0: no character),
// written as one piece of four bytes.
struct PageForm {
    char bytes[3];
    unsigned char length;
};
static_assert(sizeof(PageForm) == 4, "a form is written as one piece");

// The forms of a code page of double-byte characters: of each byte that is a character of its
// own, and of each place of its pairs, as decode_in_page and utf8_form give them.
struct PairForms {
    const CodePage* page;
    PageForm single[256];
    std::unique_ptr<PageForm[]> pair;
};

PageForm form_of(std::uint32_t codePoint)
{
    PageForm form{};
    if (codePoint != NO_CHARACTER) {
        char out[UTF8_FORM_LONGEST] = {};
        form.length = static_cast<unsigned char>(utf8_form(codePoint, out));
        std::memcpy(form.bytes, out, sizeof form.bytes);  // a page's characters take at most 3
    }
    return form;
}

std::unique_ptr<PairForms> find_pair_forms(const CodePage& page)
{
    std::unique_ptr<PairForms> forms(new PairForms);
    forms->page = &page;
    for (unsigned c = 0; c < 256; ++c)
        forms->single[c] = form_of(page.singleByte[c]);
    std::size_t rows = 0;
    for (unsigned c = 0; c < 256; ++c)
        rows = page.leadRow[c] + std::size_t{1} > rows ? page.leadRow[c] + std::size_t{1} : rows;
    const std::size_t places = rows * page.trailCount;
    forms->pair.reset(new PageForm[places]);
    for (std::size_t place = 0; place < places; ++place)
        forms->pair[place] = form_of(page.doubleByte[place]);
    return forms;
}

// Found the first time a name of pairs is reported: only the page of double-byte characters
// has them.
const PairForms& pair_forms(const CodePage& page)
{
    static const std::unique_ptr<PairForms> forms = find_pair_forms(page);
    return *forms;
}

// An unknown name of a key token, its '{' at p[0] and its '}' at p[close], its letters raised,
// reported in a code page of double-byte characters with nothing else
// asked of the reports, as report_unknown_name shows it: each pair between the braces as it
// was read, every other byte raised, in UTF-8. Both walks of the long way, the pairs kept and
// the bytes shown, take the same steps while every byte above ASCII there is a character or
// the lead of a pair as read: one walk does for them. False, with nothing printed, at any
// other byte, which the long way shows, and for a chain call or a name holding a NUL. Needs
// reports that do not end the run and no limit of reports shown.
[[gnu::noinline]] bool report_pairs_quickly(const unsigned char* p, std::size_t close,
                                            const CodePage& page, Diagnostics& diagnostics)
{
    static_assert(KEPT_BELOW == 0x80, "a byte is kept as it is when its high bit is clear");
    const PairForms& forms = pair_forms(page);
    if (forms.page != &page)
        return false;
    // Each byte shown takes at most 3 bytes, and a form writes one past its own.
    char* const at = print_room(diagnostics.printed, SKIPPED_LENGTH + 3 * 16 + 2);
    std::memcpy(at, MSG_SKIPPED, SKIPPED_LENGTH);
    char* o = at + SKIPPED_LENGTH;
    *o++ = '{';
    std::size_t i = 1;
    if (p[1] == '<')
        return false;  // a chain call
    while (i < close) {
        const unsigned char c = p[i];
        if (c < KEPT_BELOW) {
            if (c == '\0')
                return false;  // the report ends there
            *o++ = static_cast<char>(raised_bytes.of[p[i++]]);
            continue;
        }
        PageForm form = forms.single[c];
        ++i;
        if (form.length == 0) {
            if (i == close)
                return false;  // a lead right before the '}'
            const std::size_t place = double_byte_place(page, c, p[i]);
            if (place == NO_DOUBLE_BYTE_PLACE)
                return false;
            form = forms.pair[place];
            if (form.length == 0)
                return false;
            ++i;
        }
        std::memcpy(o, &form, sizeof form);
        o += form.length;
    }
    *o++ = '}';
    *o++ = '\n';
    ++diagnostics.reports;
    diagnostics.printed.used += static_cast<std::size_t>(o - at);
    return true;
}

// The same in a single-byte code page whose every byte is a character: each byte of the name,
// letters raised, in UTF-8 (every byte is a character there).
[[gnu::noinline]] bool report_forms_quickly(const unsigned char* p, std::size_t close,
                                            const ByteForms& forms, Diagnostics& diagnostics)
{
    if (p[1] == '<')
        return false;  // a chain call
    char* const at = print_room(diagnostics.printed, SKIPPED_LENGTH + 16 * UTF8_FORM_LONGEST + 1);
    std::memcpy(at, MSG_SKIPPED, SKIPPED_LENGTH);
    char* o = at + SKIPPED_LENGTH;
    static_assert(KEPT_BELOW == 0x80, "the braces stand for themselves in every page");
    *o++ = '{';
    for (std::size_t i = 1; i < close; ++i) {
        const unsigned char c = raised_bytes.of[p[i]];
        if (c == '\0')
            return false;  // the report ends there
        std::memcpy(o, forms.form[c], UTF8_FORM_LONGEST);
        o += forms.length[c];
    }
    *o++ = '}';
    *o++ = '\n';
    diagnostics.printed.used += static_cast<std::size_t>(o - at);
    return true;
}

// A key token of at most 16 bytes at text[pos], its '}' at close, written[] its bytes, that is
// not in the table: reported as skipped, its letters raised, unless it is a chain call (no
// name of the table holds a '<') or holds a NUL (the report ends there), or the report ends
// the run or shows double-byte pairs; false then. Kept out of the loop of type_keys.
[[gnu::noinline]] bool report_unknown_token(const unsigned char* text, std::size_t pos,
                                            std::size_t close, const std::uint64_t written[2],
                                            const TranslationState& st, Diagnostics& diagnostics)
{
    const unsigned char* const p = text + pos;
    if (st.pairPage != nullptr && ((written[0] | written[1]) & st.notShownAsRead) != 0 &&
        report_pairs_quickly(p, close, *st.pairPage, diagnostics))
        return true;
    if (st.byteForms != nullptr && ((written[0] | written[1]) & st.notShownAsRead) != 0 &&
        report_forms_quickly(p, close, *st.byteForms, diagnostics))
        return true;
    if (p[1] == '<' || bytes_equal(written[0] | ~token_masks.of[close][0], 0) != 0 ||
        (close >= 8 && bytes_equal(written[1] | ~token_masks.of[close][1], 0) != 0))
        return false;
    // Past the limit of reports shown a report is only counted, however it would be shown.
    if (st.reportsGoOn && !diagnostics.quiet && diagnostics.reports >= diagnostics.reportLimit) {
        ++diagnostics.reports;
        return true;
    }
    const std::uint64_t first = raise_letters(written[0]);
    const std::uint64_t second = raise_letters(written[1]);
    unsigned char name[16];
    std::memcpy(name, &first, 8);
    std::memcpy(name + 8, &second, 8);
    if (st.valuesAsRead != nullptr && report_name_quickly(name, close + 1, pos, st, diagnostics))
        return true;
    Printed& printed = diagnostics.printed;
    // In a code page with nothing else asked of the reports, a name whose every byte UTF-8
    // shows as it is (no lead byte among them, so no pair either) is printed as it stands: one
    // of ASCII alone at once where the page shows every byte of ASCII as it is. In a
    // single-byte page any other name goes out byte by byte in UTF-8, as print_skipped shows
    // it (every byte is a character there).
    if (!st.reportHere && ((written[0] | written[1]) & st.notShownAsRead) != 0) {
        bool asRead = st.printsAsRead != nullptr;
        for (std::size_t i = 0; asRead && i <= close; ++i)
            asRead = st.printsAsRead[name[i]];
        if (!asRead) {
            // Located, converted to UTF-8, or counted: as the long way reports it. A code page
            // of double-byte characters shows a name's pairs as they were read.
            if (!st.reportsGoOn)
                return false;
            if (diagnostics.codePage != nullptr &&
                has_double_byte_characters(*diagnostics.codePage)) {
                unsigned char shown[16];
                show_pairs_as_read(*diagnostics.codePage, name, p + 1, close + 1, shown);
                print_skipped(diagnostics, pos, shown, close + 1);
                return true;
            }
            print_skipped(diagnostics, pos, name, close + 1);
            return true;
        }
    }
    char* at = print_room(printed, SKIPPED_LENGTH + 16);
    std::memcpy(at, MSG_SKIPPED, SKIPPED_LENGTH);
    std::memcpy(at + SKIPPED_LENGTH, &first, 8);
    std::memcpy(at + SKIPPED_LENGTH + 8, &second, 8);
    at[SKIPPED_LENGTH + close + 1] = '\n';
    printed.used += SKIPPED_LENGTH + close + 2;
    return true;
}

// The same as report_unknown_token when nothing else is asked of the reports (reportHere) and
// the print block has room for the line: the token at p, its '}' at close, first and second
// its two words as written; its line straight into the block, the name's letters raised in
// the words it reaches. False, with nothing printed, for every other token and when the
// block is full: report_unknown_token's then. Calls nothing, so that it saves no registers.
[[gnu::always_inline]] inline bool print_unknown_name(const unsigned char* p, std::size_t close,
                                                      std::uint64_t first, std::uint64_t second,
                                                      Printed& printed)
{
    constexpr std::size_t ROOM = SKIPPED_LENGTH + 16;
    if (p[1] == '<' || bytes_equal(first | ~token_masks.of[close][0], 0) != 0 ||
        (close >= 8 && bytes_equal(second | ~token_masks.of[close][1], 0) != 0) ||
        printed.block == nullptr || printed.used + ROOM > TEXT_BLOCK_SIZE)
        return false;
    char* at = printed.block.get() + printed.used;
    std::memcpy(at, MSG_SKIPPED, SKIPPED_LENGTH);
    first = raise_letters(first);
    std::memcpy(at + SKIPPED_LENGTH, &first, 8);
    if (close >= 8) {
        second = raise_letters(second);
        std::memcpy(at + SKIPPED_LENGTH + 8, &second, 8);
    }
    at[SKIPPED_LENGTH + close + 1] = '\n';
    printed.used += SKIPPED_LENGTH + close + 2;
    return true;
}

// report_unknown_token, the plain way first: the key run calls this one, whose plain way
// calls nothing and saves no registers, and which hands every other report on as it came.
[[gnu::noinline]] bool report_unknown_in_run(const unsigned char* text, std::size_t pos,
                                             std::size_t close, const std::uint64_t written[2],
                                             const TranslationState& st, Diagnostics& diagnostics)
{
    if (st.reportHere &&
        print_unknown_name(text + pos, close, written[0], written[1], diagnostics.printed))
        return true;
    return report_unknown_token(text, pos, close, written, st, diagnostics);
}

// A key token is read as two words and the byte after them: its '}' must stand within them.
constexpr std::size_t KEYS_READ = 2 * 8 + 1;
static_assert(LONGEST_KEY_NAME < 2 * 8, "every name of the table and its '}' lie in two words");

// The commonest stretch of a body in one go: key tokens with, right after their '{', a name of
// the key-name table (chain calls without a chain file name among them), their '}' within
// LONGEST_KEY_NAME characters and no '=' after it, definition headers that quick_header
// takes, Alt taps, and plain characters between
// them (with a row, and no double-byte lead), while the body has room for them, up to
// KEYS_READ bytes before the end of the text. Names that are not in the table are reported on
// the spot when the report is a plain line. Stops at anything else (and at once on a machine
// that keeps the most significant byte of a word first), and returns where it stopped; textPos
// when nothing was taken. Needs no pending lead.
// A definition header taken in the key run, as start_definition takes it: its token at pos of
// close + 1 bytes with no chain file name, the body before it within 510 bytes (length), a
// slot digit where header_slot finds one, and no title or one that closes within the word
// after its quote. Gives where the translation goes on, with the body before it closed, the
// new slot current and length 0; or 0, with nothing changed, for any other header, which is
// the long way's.
[[gnu::always_inline]] inline std::size_t take_header(const unsigned char* text, std::size_t end,
                                                      std::size_t pos, std::size_t close,
                                                      MacroSlot*& current, int& currentSlot,
                                                      MacroSlot slots[MACRO_SLOT_COUNT],
                                                      std::size_t& length)
{
    const unsigned char* const p = text + pos;
    const std::size_t keyLength = close + 1;
    if (p[1] == '<' || length > MAX_BODY_LENGTH)
        return 0;
    const int slot = keyLength > 6 && p[6] == '0' ? LAST_SLOT : keyLength > 5 ? p[5] - '1' : -1;
    if (slot < 0 || slot > LAST_SLOT)
        return 0;
    std::size_t next = pos + keyLength + 1;  // after the '='
    std::size_t titleLength = 0;
    const bool titled = next < end && text[next] == '"';
    if (titled) {
        if (end - (next + 1) < 8)
            return 0;
        const std::uint64_t quotes = bytes_equal(load_word(text + next + 1), '"');
        if (quotes == 0)
            return 0;
        titleLength = first_marked(quotes);
    }
    current->bodyLength = length;
    current = slots + slot;
    currentSlot = slot;
    length = 0;
    if (titled) {
        static_assert(sizeof slots[0].title >= 8, "a word fits the title area");
        std::memcpy(current->title, text + next + 1, 8);
        current->titleLength = titleLength;
        next += titleLength + 2;
        if (next < end && text[next] == ',')
            ++next;
    }
    return next;
}

// A header straight after another, at p with KEYS_READ bytes there, the body before it empty:
// taken as take_header takes it when its '}' stands in its first word and a title closes
// within the word after its quote with a byte after that; gives where the translation goes
// on, with its slot current. Gives nullptr, with nothing changed, for any other, which
// quick_header's caller takes. In a name whose '}' comes fifth or later the slot digit lies
// inside the name, and a '0' after it is the name's too: the '}' and the '=' come first
// otherwise.
[[gnu::always_inline]] inline const unsigned char*
take_next_header(const unsigned char* p, const unsigned char* textEnd, MacroSlot*& current,
                 int& currentSlot, MacroSlot slots[MACRO_SLOT_COUNT])
{
    const std::uint64_t closes = bytes_equal(load_word(p), '}');
    if (closes == 0)
        return nullptr;
    const std::size_t close = first_marked(closes);
    if (close < 5 || p[close + 1] != '=' || p[1] == '<')
        return nullptr;
    const unsigned slot = p[6] == '0' ? unsigned(LAST_SLOT) : unsigned(p[5]) - '1';
    if (slot > unsigned(LAST_SLOT))
        return nullptr;
    const unsigned char* next = p + close + 2;  // after the '='
    if (*next != '"') {
        current->bodyLength = 0;
        current = slots + slot;
        currentSlot = static_cast<int>(slot);
        return next;
    }
    if (textEnd - next < 10)
        return nullptr;
    const std::uint64_t title = load_word(next + 1);
    const std::uint64_t quotes = bytes_equal(title, '"');
    if (quotes == 0)
        return nullptr;
    const std::size_t titleLength = first_marked(quotes);
    current->bodyLength = 0;
    current = slots + slot;
    currentSlot = static_cast<int>(slot);
    std::memcpy(current->title, &title, 8);
    current->titleLength = titleLength;
    next += titleLength + 2;
    return *next == ',' ? next + 1 : next;
}

// The header at pos as take_header takes it, and the headers that follow it straight after,
// up to KEYS_READ bytes before the end of the text, while take_next_header takes them: gives
// where the translation goes on after the last one taken, with the last one's slot current
// and length 0, or 0 when the first is not taken.
[[gnu::noinline]] std::size_t quick_header(const unsigned char* text, std::size_t end,
                                           std::size_t pos, std::size_t close, TranslationState& st,
                                           MacroSlot slots[MACRO_SLOT_COUNT], std::size_t& length)
{
    int currentSlot = st.currentSlot;
    MacroSlot* current = slots + currentSlot;
    std::size_t bodyLength = length;
    const std::size_t first =
        take_header(text, end, pos, close, current, currentSlot, slots, bodyLength);
    if (first == 0)
        return 0;
    const unsigned char* header = text + pos;
    const unsigned char* next = text + first;
    const unsigned char* const textEnd = text + end;
    if (textEnd - next >= static_cast<std::ptrdiff_t>(KEYS_READ) && *next == '{') {
        do {
            const unsigned char* const further =
                take_next_header(next, textEnd, current, currentSlot, slots);
            if (further == nullptr)
                break;
            header = next;
            next = further;
        } while (textEnd - next >= static_cast<std::ptrdiff_t>(KEYS_READ) && *next == '{');
    }
    st.currentSlot = currentSlot;
    st.headerPos = static_cast<std::size_t>(header - text);
    st.body = current->body;
    length = 0;
    return static_cast<std::size_t>(next - text);
}

// A chain call that names its file, {<NAME>FN+F2}, at pos, as the long way reads it: the name
// (no NUL in it) closed by '>' within MAX_CHAIN_NAME_LENGTH bytes, then a name of the table
// whose row is a chain call, its '}' within LONGEST_KEY_NAME bytes, and no '=' after it. Its
// record goes into the body, whose room starts again at restart when it is full and restart
// is not 0; gives the bytes taken, or 0, with nothing changed, for anything else, which is the
// long way's (as is a token too near the end of the text).
[[gnu::noinline]] std::size_t take_named_chain_call(const unsigned char* text, std::size_t end,
                                                    std::size_t pos, unsigned char* body,
                                                    std::size_t& length, std::size_t restart)
{
    const unsigned char* const p = text + pos;
    constexpr std::size_t NAME_WORDS = (MAX_CHAIN_NAME_LENGTH + 1 + 7) / 8;
    static_assert(8 * NAME_WORDS >= MAX_CHAIN_NAME_LENGTH + 1, "the '>' lies in the words read");
    if (p[1] != '<' || end - pos < 2 + 8 * NAME_WORDS + 2 * 8)
        return 0;
    const unsigned char* const name = p + 2;
    std::size_t nameLength = MAX_CHAIN_NAME_LENGTH + 1;
    for (std::size_t w = 0; w < NAME_WORDS && nameLength > MAX_CHAIN_NAME_LENGTH; ++w) {
        const std::uint64_t word = load_word(name + 8 * w);
        const std::uint64_t ends = zero_bytes(word ^ (WORD_ONES * '>')) | zero_bytes(word);
        if (ends != 0)
            nameLength = 8 * w + first_marked(ends);
    }
    if (nameLength > MAX_CHAIN_NAME_LENGTH || name[nameLength] != '>')
        return 0;
    // The key's token as if it began at the '>': a '{' there, then the name after it.
    const unsigned char* const token = name + nameLength;
    const std::uint64_t head = (load_word(token) & ~std::uint64_t(0xFF)) | '{';
    const std::uint64_t tail = load_word(token + 8);
    std::uint64_t marks = bytes_equal(head, '}');
    std::size_t close = 2 * 8;
    if (marks != 0) {
        close = first_marked(marks);
    } else {
        marks = bytes_equal(tail, '}');
        if (marks != 0)
            close = 8 + first_marked(marks);
    }
    if (close >= LONGEST_KEY_NAME || token[close + 1] == '=')
        return 0;
    const int row =
        find_key_as_written(head & token_masks.of[close][0], tail & token_masks.of[close][1]);
    if (row == KEY_NOT_FOUND || key_name_table[row].scanCode != 0)
        return 0;
    const std::size_t bytes = 4 + nameLength;
    if (length + bytes > BODY_STORE_LIMIT) {
        if (restart == 0)
            return 0;
        length = restart;
    }
    unsigned char* const at = body + length;
    at[0] = CHAIN_MARK;
    at[1] = CHAIN_MARK;
    at[2] = key_name_table[row].charCode;
    // In whole words: the body's bytes past its end take a word, and the name's words were
    // all read above.
    static_assert(sizeof MacroSlot::body >= BODY_STORE_LIMIT + 8, "a word past the body's end");
    for (std::size_t i = 0; i < nameLength; i += 8)
        std::memcpy(at + 3 + i, name + i, 8);
    at[3 + nameLength] = CHAIN_END;
    length += bytes;
    return static_cast<std::size_t>(token - p) + close + 1;
}

// OVERFLOWED: the body has outgrown its room and keeps nothing more, but what follows up to
// its end is read all the same, for its reports: into a scratch area that starts again
// whenever it is full (after a pair, so that a merge has a close pair to take back).
template <bool OVERFLOWED>
std::size_t type_keys_as(const unsigned char* text, std::size_t end, TranslationState& st,
                         MacroSlot slots[MACRO_SLOT_COUNT], Diagnostics& diagnostics)
{
    std::size_t pos = st.textPos;
    if (st.currentSlot == NO_SLOT || !least_significant_first())
        return pos;
    constexpr std::size_t SCRATCH_START = 2;
    unsigned char scratch[OVERFLOWED ? BODY_STORE_LIMIT + 8 : 1];
    unsigned char* body = OVERFLOWED ? scratch : st.body;
    std::size_t length = OVERFLOWED ? SCRATCH_START : st.bodyLength;
    Modifier last = st.lastModifier;
    const std::size_t lastStart = end >= KEYS_READ ? end - KEYS_READ : 0;
    while (end >= KEYS_READ && pos <= lastStart) {
        const unsigned char* p = text + pos;
        if (*p != '{') {
            const std::size_t from = pos;
            const TypedRun run = type_plain_run(text, pos, end, *st.typing, body, length);
            pos = run.pos;
            length = run.length;
            if (pos == from) {
                if (!OVERFLOWED || st.typing->plain[*p].ch == 0)
                    break;
                length = SCRATCH_START;
                continue;
            }
            last = MODIFIER_NONE;
            continue;
        }
        const std::uint64_t head = load_word(p);
        const std::uint64_t tail = load_word(p + 8);
        std::uint64_t marks = bytes_equal(head, '}');
        std::size_t close = 2 * 8;  // no '}' within the two words
        if (marks != 0) {
            close = first_marked(marks);
        } else {
            marks = bytes_equal(tail, '}');
            if (marks != 0)
                close = 8 + first_marked(marks);
        }
        if (close >= LONGEST_KEY_NAME) {
            // A chain call with a file name is longer than any name of the table.
            const std::size_t taken =
                take_named_chain_call(text, end, pos, body, length, OVERFLOWED ? SCRATCH_START : 0);
            if (taken != 0) {
                last = MODIFIER_NONE;
                pos += taken;
                continue;
            }
            // Any other key token within the two words names no key of the table.
            if (close == 2 * 8 || p[close + 1] == '=')
                break;
            const std::uint64_t longer[2] = {head & token_masks.of[close][0],
                                             tail & token_masks.of[close][1]};
            if (!report_unknown_in_run(text, pos, close, longer, st, diagnostics))
                break;
            pos += close + 1;
            continue;
        }
        if (p[close + 1] == '=') {
            if (OVERFLOWED)
                break;  // the body ends too long: the long way says so
            const std::size_t next = quick_header(text, end, pos, close, st, slots, length);
            if (next == 0)
                break;
            body = st.body;
            last = MODIFIER_NONE;
            pos = next;
            continue;
        }
        const std::uint64_t written[2] = {head & token_masks.of[close][0],
                                          tail & token_masks.of[close][1]};
        if (close == 4 && ((written[0] ^ ALT_TAP_WORD) & ALT_TAP_KEPT) == 0) {
            if (length + 4 > BODY_STORE_LIMIT) {
                if (!OVERFLOWED)
                    break;
                length = SCRATCH_START;
            }
            const unsigned char tap[4] = {MOD_ALT, BRACKET_OPEN, MOD_ALT, BRACKET_CLOSE};
            std::memcpy(body + length, tap, 4);
            length += 4;
            last = MODIFIER_NONE;
            pos += 5;
            continue;
        }
        const int row = find_key_as_written(written[0], written[1]);
        if (row == KEY_NOT_FOUND) {
            if (!report_unknown_in_run(text, pos, close, written, st, diagnostics)) {
                // A chain call with a short file name.
                const std::size_t taken = take_named_chain_call(text, end, pos, body, length,
                                                                OVERFLOWED ? SCRATCH_START : 0);
                if (taken == 0)
                    break;
                last = MODIFIER_NONE;
                pos += taken;
                continue;
            }
            pos += close + 1;
            continue;
        }
        // A chain call is one without a chain file name here, since a name after '<' is no
        // row's. A body that outgrows its room goes the long way.
        if (!put_key(body, length, last, row)) {
            if (!OVERFLOWED)
                break;
            length = SCRATCH_START;
            put_key(body, length, last, row);
        }
        pos += close + 1;
    }
    if (!OVERFLOWED)
        st.bodyLength = length;
    st.lastModifier = last;
    return pos;
}

std::size_t type_keys(const unsigned char* text, std::size_t end, TranslationState& st,
                      MacroSlot slots[MACRO_SLOT_COUNT], Diagnostics& diagnostics)
{
    return st.bodyTooLong ? type_keys_as<true>(text, end, st, slots, diagnostics)
                          : type_keys_as<false>(text, end, st, slots, diagnostics);
}

}  // namespace

// Kept out of line: inlined into the compile, its loop loses registers to the steps around it.
[[gnu::noinline]] bool translate_text_fast(const unsigned char* text, std::size_t end,
                                           MacroSlot slots[MACRO_SLOT_COUNT],
                                           const TypingTable& typing, Diagnostics& diagnostics)
{
    clear_slots(slots);
    TranslationState st;
    st.typing = &typing;
    st.reportHere = diagnostics.locator == nullptr && diagnostics.codePage == nullptr &&
                    !diagnostics.strict && !diagnostics.quiet &&
                    diagnostics.reportLimit == SIZE_MAX;
    st.reportsGoOn = !diagnostics.strict;
    // With a code page and nothing else asked of the reports, the bytes reported alone that
    // are in UTF-8 what they are in the page (the control bytes among them) go straight into
    // the print block too.
    bool printsAsRead[256];
    bool aloneAsRead[256];
    ByteForms byteForms;
    if (diagnostics.codePage != nullptr && diagnostics.locator == nullptr && !diagnostics.strict &&
        !diagnostics.quiet && diagnostics.reportLimit == SIZE_MAX) {
        for (unsigned c = 0; c < 256; ++c) {
            const unsigned char byte = static_cast<unsigned char>(c);
            std::uint32_t codePoint = 0;
            printsAsRead[c] = c < 0x80 &&
                              decode_code_page(*diagnostics.codePage, &byte, 1, codePoint) == 1 &&
                              codePoint == c;
            aloneAsRead[c] = typing.reportedAlone[c] && printsAsRead[c];
        }
        bool asciiPrintsAsRead = true;
        for (unsigned c = 0; c < 0x80; ++c)
            asciiPrintsAsRead = asciiPrintsAsRead && printsAsRead[c];
        if (asciiPrintsAsRead)
            st.notShownAsRead = WORD_HIGHS;
        st.printsAsRead = printsAsRead;
        st.reportedAsRead = aloneAsRead;
        if (has_double_byte_characters(*diagnostics.codePage)) {
            st.pairPage = diagnostics.codePage;
        } else {
            find_byte_forms(*diagnostics.codePage, byteForms);
            if (byteForms.everyByteIsCharacter)
                st.byteForms = &byteForms;
        }
    }
    bool valuesAsRead[256];
    bool quickAlone[256];
    if (skips_quickly(diagnostics)) {
        const StraightBytes& straight = straight_of(*diagnostics.locator);
        for (unsigned c = 0; c < 256; ++c) {
            const unsigned char byte = static_cast<unsigned char>(c);
            valuesAsRead[c] = prints_as_read(diagnostics.codePage, &byte, 1);
            quickAlone[c] = valuesAsRead[c] && typing.reportedAlone[c] && straight.of[c];
        }
        st.valuesAsRead = valuesAsRead;
        st.quickAlone = quickAlone;
    }
    while (st.textPos < end) {
        if (!st.leadPending) {
            st.textPos = type_keys(text, end, st, slots, diagnostics);
            if (st.textPos == end)
                break;
        }
        if (text[st.textPos] == '{' && !st.leadPending) {
            if (!read_key_token_words(text, end, st, diagnostics))
                return false;
            bool header = st.textPos + 1 < end && text[st.textPos + 1] == '=';
            bool ok = header ? start_definition(text, end, st, slots, diagnostics)
                             : translate_named_key(st, diagnostics);
            if (!ok)
                return false;
            st.chainFileName[0] = '\0';
            ++st.textPos;
            continue;
        }
        if (!st.leadPending && st.currentSlot != NO_SLOT) {
            // A plain character on its own, between key tokens, is typed here; longer runs of
            // typed text go to type_run.
            const TypedPair pair = typing.plain[text[st.textPos]];
            if (pair.ch != 0 && (st.textPos + 1 == end || text[st.textPos + 1] == '{')) {
                const unsigned char bytes[2] = {pair.ch, pair.scan};
                append_body(st, bytes, 2);
                st.lastModifier = MODIFIER_NONE;
                ++st.textPos;
                continue;
            }
            std::size_t next = type_run(text, end, st, diagnostics);
            if (next != st.textPos) {
                st.textPos = next;
                continue;
            }
        }
        if (!translate_char(text, st, diagnostics))
            return false;
        ++st.textPos;
    }
    return close_text(st, slots, diagnostics);
}

bool translate_text_reference(const unsigned char* text, std::size_t end,
                              MacroSlot slots[MACRO_SLOT_COUNT], const TypingTable& typing,
                              Diagnostics& diagnostics)
{
    clear_slots(slots);
    TranslationState st;
    st.typing = &typing;
    for (; st.textPos < end; ++st.textPos) {
        if (text[st.textPos] == '{' && !st.leadPending) {
            if (!read_key_token(text, end, st, diagnostics))
                return false;
            const std::size_t closePos = st.textPos;
            const bool header = st.textPos + 1 < end && text[st.textPos + 1] == '=';
            if (!(header ? start_definition(text, end, st, slots, diagnostics)
                         : translate_named_key_reference(st, diagnostics)))
                return false;
            if (diagnostics.listener != nullptr && header)
                hear_header(diagnostics, text, closePos, st);
            else if (diagnostics.listener != nullptr)
                hear_key(diagnostics, text, st);
            st.chainFileName[0] = '\0';
        } else if (!translate_char(text, st, diagnostics)) {
            return false;
        }
    }
    return close_text(st, slots, diagnostics);
}

bool translate_text(const unsigned char* text, std::size_t end, MacroSlot slots[MACRO_SLOT_COUNT],
                    const TypingTable& typing, Diagnostics& diagnostics)
{
    // A listener hears every element on its own, as the reference translation meets them.
    if (REFERENCE_PATHS_ONLY || diagnostics.listener != nullptr)
        return translate_text_reference(text, end, slots, typing, diagnostics);
    return translate_text_fast(text, end, slots, typing, diagnostics);
}
