// Translation loop: key tokens, definition headers and ordinary characters.
#include "translate.h"

#include <cstring>

#include "delimited_field.h"
#include "kastrel_messages.h"
#include "listening.h"
#include "named_keys.h"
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

// Reads a key token from its '{' into keyName, with a chain file name in angle brackets
// right after the '{' going to chainFileName. Leaves textPos on the '}'. Every message of a
// token is located at its '{'.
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
    // Most tokens are a '{', a name and its '}' within their first 20 bytes, and no chain file
    // name: read three words at once, find the '}', raise the letters.
    if (namePos == st.textPos + 1 && least_significant_first() && end - st.textPos >= 24) {
        const unsigned char* p = text + st.textPos;
        std::size_t close = 24;
        for (std::size_t word = 0; word < 3 && close == 24; ++word) {
            const std::uint64_t marks = bytes_equal(load_word(p + 8 * word), '}');
            if (marks != 0)
                close = 8 * word + first_marked(marks);
        }
        if (close < MAX_KEY_NAME_LENGTH) {
            // Only the words the token reaches are raised; the rest are not read again.
            const std::size_t length = close + 1;
            const std::uint64_t words[3] = {raise_letters(load_word(p)),
                                            length > 8 ? raise_letters(load_word(p + 8)) : 0,
                                            length > 16 ? raise_letters(load_word(p + 16)) : 0};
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
    // Otherwise byte by byte. Its '}' must stand within its first 20 characters, braces
    // included; the name after a chain file name counts on its own.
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

// Untypeable characters from pos, as many as follow each other, each reported on its own line:
// a byte without a row (not '{', not a lead), or a lead with an untypeable trail, reported
// together. Written straight into the print block; returns where they end.
[[gnu::noinline]] std::size_t report_untypeable(const unsigned char* text, std::size_t end,
                                                std::size_t pos, const TypingTable& typing,
                                                Printed& printed)
{
    // Each report is written as two words, "skipped " and ": ", the character (one byte or
    // two) and a line feed, and whatever else fills the word; so each needs 16 bytes of room,
    // and four at once 52.
    constexpr std::size_t ROOM = 52;
    std::uint64_t skipped;
    std::memcpy(&skipped, MSG_SKIPPED, 8);  // "skipped "
    const std::uint64_t rest = load_word(reinterpret_cast<const unsigned char*>(": \0\n    "));
    const std::uint64_t pairRest = load_word(reinterpret_cast<const unsigned char*>(": \0\0\n   "));
    print_room(printed, ROOM);
    char* block = printed.block.get();
    char* at = block + printed.used;
    const char* const lastRoom = block + PRINT_BLOCK_SIZE - ROOM;
    const bool* const alone = typing.reportedAlone;
    while (pos < end) {
        if (at > lastRoom) {
            printed.used = static_cast<std::size_t>(at - block);
            flush_printed(printed);
            at = block;
        }
        const unsigned char c = text[pos];
        if (alone[c]) {
            const std::uint64_t line = rest | std::uint64_t(c) << 16;
            std::memcpy(at, &skipped, 8);
            std::memcpy(at + 8, &line, 8);
            at += 12;
            ++pos;
            // Up to three more at once, each over the end of the last word.
            for (int more = 0; more < 3 && pos < end && alone[text[pos]]; ++more) {
                const std::uint64_t next = rest | std::uint64_t(text[pos]) << 16;
                std::memcpy(at, &skipped, 8);
                std::memcpy(at + 8, &next, 8);
                at += 12;
                ++pos;
            }
        } else if (typing.of[c].kind == TYPE_LEAD && pos + 1 < end &&
                   !has_row(typing.of[text[pos + 1]].kind)) {
            const std::uint64_t line =
                pairRest | std::uint64_t(c) << 16 | std::uint64_t(text[pos + 1]) << 24;
            std::memcpy(at, &skipped, 8);
            std::memcpy(at + 8, &line, 8);
            at += 13;
            pos += 2;
        } else {
            break;
        }
    }
    printed.used = static_cast<std::size_t>(at - block);
    return pos;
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

// Typed text is the bulk of most bodies. From textPos, types what translate_char would type
// one by one: plain characters (with a row, and no double-byte lead), a lead together with its
// trail when the trail has a row, and, when reports need neither a place nor a code page and
// do not end the run, untypeable characters other than '{' and lead bytes, and leads with an
// untypeable trail (whose pair translate_char would append and take back). Stops at anything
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
            while (out <= roomEnd) {
                const unsigned char* const runStart = out;
                const std::size_t fits = static_cast<std::size_t>(roomEnd - out) / 2 + 1;
                const std::size_t stop = end - pos < fits ? end : pos + fits;
                // Each pair taken as one 16-bit value: it is 0 exactly for bytes that are no
                // plain character, since no byte with a row is 0.
                while (pos < stop) {
                    std::uint16_t pair;
                    std::memcpy(&pair, &plain[text[pos]], 2);
                    if (pair == 0)
                        break;
                    std::memcpy(out, &pair, 2);
                    out += 2;
                    ++pos;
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
        if (!st.reportHere)
            break;
        const std::size_t reported = report_untypeable(text, end, pos, typing, diagnostics.printed);
        if (reported == pos)
            break;
        pos = reported;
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

// A key token of at most 16 bytes at p, its '}' at close, written[] its bytes, that is not in
// the table: reported as skipped, its letters raised, unless it is a chain call (no name of
// the table holds a '<') or holds a NUL (the report ends there); false then. Kept out of the
// loop of type_keys.
[[gnu::noinline]] bool report_unknown_token(const unsigned char* p, std::size_t close,
                                            const std::uint64_t written[2], Printed& printed)
{
    if (p[1] == '<' || bytes_equal(written[0] | ~token_masks.of[close][0], 0) != 0 ||
        (close >= 8 && bytes_equal(written[1] | ~token_masks.of[close][1], 0) != 0))
        return false;
    const std::uint64_t first = raise_letters(written[0]);
    const std::uint64_t second = raise_letters(written[1]);
    char* at = print_room(printed, 10 + 16);
    std::memcpy(at, MSG_SKIPPED, 10);  // "skipped : "
    std::memcpy(at + 10, &first, 8);
    std::memcpy(at + 18, &second, 8);
    at[10 + close + 1] = '\n';
    printed.used += 10 + close + 2;
    return true;
}

// Where a run of plain characters stopped: its place in the text and the length of the body.
struct TypedRun {
    std::size_t pos;
    std::size_t length;
};

// Plain characters from pos, each pair taken as one 16-bit value: it is 0 exactly for bytes
// that are no plain character, since no byte with a row is 0; while the body has room.
TypedRun type_plain_run(const unsigned char* text, std::size_t pos, std::size_t end,
                        const TypingTable& typing, unsigned char* body, std::size_t length)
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

// The commonest stretch of a body in one go: key tokens with, right after their '{', a name of
// the key-name table that is no chain call, their '}' within 13 characters and no '=' after
// it, Alt taps, and plain characters between them (with a row, and no double-byte lead),
// while the body has room for them, up to 24 bytes before the end of the text. Names that are
// not in the table are reported on the spot when the report is a plain line. Stops at
// anything else (and at once on a machine that keeps the most significant byte of a word
// first), and returns where it stopped; textPos when nothing was taken. Needs no pending lead.
std::size_t type_keys(const unsigned char* text, std::size_t end, TranslationState& st,
                      Diagnostics& diagnostics)
{
    std::size_t pos = st.textPos;
    if (st.currentSlot == NO_SLOT || st.bodyTooLong || !least_significant_first())
        return pos;
    unsigned char* const body = st.body;
    std::size_t length = st.bodyLength;
    Modifier last = st.lastModifier;
    const std::size_t lastStart = end >= 24 ? end - 24 : 0;  // 24 bytes from here to the end
    while (end >= 24 && pos <= lastStart) {
        const unsigned char* p = text + pos;
        if (*p != '{') {
            const std::size_t from = pos;
            const TypedRun run = type_plain_run(text, pos, end, *st.typing, body, length);
            pos = run.pos;
            length = run.length;
            if (pos == from)
                break;
            last = MODIFIER_NONE;
            continue;
        }
        const std::uint64_t head = load_word(p);
        const std::uint64_t tail = load_word(p + 8);
        std::uint64_t marks = bytes_equal(head, '}');
        std::size_t close = 0;
        if (marks != 0) {
            close = first_marked(marks);
        } else {
            marks = bytes_equal(tail, '}');
            if (marks == 0)
                break;
            close = 8 + first_marked(marks);
        }
        if (close >= LONGEST_KEY_NAME || p[close + 1] == '=')
            break;
        const std::uint64_t written[2] = {head & token_masks.of[close][0],
                                          tail & token_masks.of[close][1]};
        if (close == 4 && ((written[0] ^ ALT_TAP_WORD) & ALT_TAP_KEPT) == 0) {
            if (length + 4 > BODY_STORE_LIMIT)
                break;
            const unsigned char tap[4] = {MOD_ALT, BRACKET_OPEN, MOD_ALT, BRACKET_CLOSE};
            std::memcpy(body + length, tap, 4);
            length += 4;
            last = MODIFIER_NONE;
            pos += 5;
            continue;
        }
        const int row = find_key_as_written(written[0], written[1]);
        if (row == KEY_NOT_FOUND) {
            if (!st.reportHere || !report_unknown_token(p, close, written, diagnostics.printed))
                break;
            pos += close + 1;
            continue;
        }
        if (!put_key(body, length, last, row))
            break;  // a chain call, or a body that outgrows its room: the long way
        pos += close + 1;
    }
    st.bodyLength = length;
    st.lastModifier = last;
    return pos;
}

}  // namespace

bool translate_text(const unsigned char* text, std::size_t end, MacroSlot slots[MACRO_SLOT_COUNT],
                    const TypingTable& typing, Diagnostics& diagnostics)
{
    for (std::size_t i = 0; i < MACRO_SLOT_COUNT; ++i) {
        slots[i].titleLength = 0;
        slots[i].bodyLength = 0;
    }
    TranslationState st;
    st.typing = &typing;
    st.reportHere =
        diagnostics.locator == nullptr && diagnostics.codePage == nullptr && !diagnostics.strict;
    // A listener hears every element on its own, so it takes none of the quick paths.
    const bool heard = diagnostics.listener != nullptr;
    while (st.textPos < end) {
        if (!st.leadPending && !heard) {
            st.textPos = type_keys(text, end, st, diagnostics);
            if (st.textPos == end)
                break;
        }
        if (text[st.textPos] == '{' && !st.leadPending) {
            if (!read_key_token(text, end, st, diagnostics))
                return false;
            const std::size_t closePos = st.textPos;
            bool header = st.textPos + 1 < end && text[st.textPos + 1] == '=';
            bool ok = header ? start_definition(text, end, st, slots, diagnostics)
                             : translate_named_key(st, diagnostics);
            if (!ok)
                return false;
            if (heard && header)
                hear_header(diagnostics, text, closePos, st);
            else if (heard)
                hear_key(diagnostics, text, st);
            st.chainFileName[0] = '\0';
            ++st.textPos;
            continue;
        }
        if (!st.leadPending && st.currentSlot != NO_SLOT && !heard) {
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
    if (st.currentSlot == NO_SLOT) {
        print_diagnostic(diagnostics, IN_READ, 0, MSG_NOT_ASSIGNED);
        return false;
    }
    return close_body(st, slots, diagnostics);
}
