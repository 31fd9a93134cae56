// Keystroke rendering: bracket pairs, the Alt tap, key names, chain calls, the space and
// plain bytes; the reference item by item, and the fast loop over runs of pairs.
#include "render_body.h"

#include <cstring>

#include "key_names.h"
#include "reference_build.h"
#include "text_check.h"

namespace {

constexpr unsigned char SPACE_CHAR = 0x20;
constexpr unsigned char SPACE_SCAN = 0x39;   // 20 39: a typed space, or Shift+Space in a bracket
constexpr std::size_t CHAIN_NAME_START = 3;  // 77 77 n, then the name

// The pairs that go to the key-name table: every control code as first byte, the Shift
// forms of the cursor-pad keys (first byte '!' to '9', scan code above 0x40), and two more.
constexpr bool in_lookup_class(unsigned char w, unsigned char c)
{
    return w < 0x20 || (w >= 0x21 && w <= 0x39 && c > 0x40) || (w == 0x7F && c == 0x0E) ||
           (w == 0xF0 && c == 0x1C);
}

// The rules in their order for a pair's two bytes alone (see PairRule): the one place where
// that order is written; read_body_item and the table of the fast loops both take it from here.
constexpr PairRule rule_of_pair(unsigned char w, unsigned char c)
{
    const Modifier bracket = modifier_of_byte(w);
    if (bracket != MODIFIER_NONE && c == BRACKET_OPEN)
        return bracket == MODIFIER_ALT ? PAIR_ALT_OPEN : PAIR_OPEN;
    if (bracket != MODIFIER_NONE && c == BRACKET_CLOSE)
        return PAIR_CLOSE;
    if (in_lookup_class(w, c))
        return PAIR_LOOKUP;
    if (w == CHAIN_MARK && c == CHAIN_MARK)
        return PAIR_CHAIN;
    if (w == SPACE_CHAR && c == SPACE_SCAN)
        return PAIR_SPACE;
    return PAIR_PLAIN;
}

constexpr std::size_t NAMELESS_CHAIN_LENGTH = 4;  // 77 77 n 00

// The function-key number of a chain call: "10" for 10, otherwise the one character 0x30 + n.
char* write_chain_number(unsigned char n, char* at)
{
    if (n == 10) {
        at[0] = '1';
        at[1] = '0';
        return at + 2;
    }
    *at = static_cast<char>(0x30 + n);
    return at + 1;
}

static_assert(2 + MAX_CHAIN_NAME_COPY <= ITEM_TEXT_LIMIT, "\"{<\" and the longest name fit");
constexpr std::size_t SHORT_NAME_COPY = 16;
static_assert(SHORT_NAME_COPY < MAX_CHAIN_NAME_COPY, "a short name is copied in a shorter piece");

// A chain call's text, its name (nameLength bytes) read from call, which has inFile bytes of
// the file from its 77 77 on.
inline char* write_chain_at(const unsigned char* call, std::size_t inFile, unsigned char key,
                            std::size_t nameLength, char* at)
{
    *at++ = '{';
    if (nameLength > 0) {
        const unsigned char* name = call + CHAIN_NAME_START;
        const std::size_t nameRoom = inFile - CHAIN_NAME_START;  // the name lies in the file
        *at++ = '<';
        // The name in one piece of fixed size where the file holds it, SHORT_NAME_COPY or the
        // longest (the text's room holds it too: ITEM_TEXT_LIMIT); what lies past the name is
        // written over.
        if (nameLength <= SHORT_NAME_COPY && nameRoom >= SHORT_NAME_COPY)
            std::memcpy(at, name, SHORT_NAME_COPY);
        else if (nameRoom >= MAX_CHAIN_NAME_COPY)
            std::memcpy(at, name, MAX_CHAIN_NAME_COPY);
        else
            std::memcpy(at, name, nameLength);
        at += nameLength;
        *at++ = '>';
    }
    std::memcpy(at, "Fn+F", 4);
    at = write_chain_number(key, at + 4);
    *at++ = '}';
    return at;
}

inline char* write_chain(const FileImage& file, std::size_t pos, const BodyItem& item, char* at)
{
    return write_chain_at(file.bytes + pos, file.size - pos, item.chainKey, item.nameLength, at);
}

char* write_key(int row, char* at)
{
    const WrittenName& name = written_key_names.row[row];
    std::memcpy(at, name.text, WRITTEN_NAME_SIZE);
    return at + name.length;
}

constexpr char ALT_TAP_TEXT[] = "{Alt}";
constexpr char SHIFT_SPACE_TEXT[] = "{Shift+Space}";

char* write_fixed(const char* text, std::size_t length, char* at)
{
    std::memcpy(at, text, length);
    return at + length;
}

constexpr PairRules build_pair_rules()
{
    PairRules rules{};
    for (unsigned w = 0; w < 256; ++w) {
        for (unsigned c = 0; c < 256; ++c) {
            const unsigned char first = static_cast<unsigned char>(w);
            const unsigned char second = static_cast<unsigned char>(c);
            rules.of[pair_number(first, second)] = rule_of_pair(first, second);
        }
    }
    return rules;
}

}  // namespace

constexpr PairRules pair_rules = build_pair_rules();

namespace {

// The most text one pair of a run writes: a key name, copied in a piece of WRITTEN_NAME_SIZE
// bytes (the Alt tap and a chain call take at least two pairs for at most ITEM_TEXT_LIMIT).
constexpr std::size_t PAIR_TEXT_LIMIT = WRITTEN_NAME_SIZE;
static_assert(sizeof SHIFT_SPACE_TEXT - 1 <= PAIR_TEXT_LIMIT, "Shift+Space fits a pair's room");
static_assert(TEXT_ROOM_LIMIT > ITEM_TEXT_LIMIT + PAIR_TEXT_LIMIT, "a run holds a pair");
// A pair's text in UTF-8 (a typed byte takes at most 3 bytes), the Alt tap's and a chain
// call's for their 4 bytes or more: none is longer for its bytes than a key name.
static_assert(PAIR_TEXT_LIMIT <= 2 * MOST_TEXT_PER_BODY_BYTE, "a key name's text per byte");
static_assert(ITEM_TEXT_LIMIT <= 4 * 2 * MOST_TEXT_PER_BODY_BYTE, "a chain call's per byte");

}  // namespace

void append_text(TextOut& out, const char* s)
{
    std::size_t length = 0;
    while (length < APPEND_TEXT_LIMIT && s[length] != '\0')
        ++length;
    append_bytes(out, s, length);
}

bool is_alt_tap(const FileImage& file, std::size_t pos)
{
    unsigned char w = 0;
    unsigned char c = 0;
    std::size_t next = pos + 2;
    return take_pair(file, next, w, c) && w == MOD_ALT && c == BRACKET_CLOSE;
}

namespace {

// read_chain_call's steps, for the loops to take in place: the call at call, 77 77 there, with
// inFile bytes of the file from there on (2 at least). Sets key and nameLength, and gives the
// call's length; 0 when it runs past the end of the file.
inline std::size_t chain_call_in(const unsigned char* call, std::size_t inFile, unsigned char& key,
                                 std::size_t& nameLength)
{
    if (inFile <= CHAIN_NAME_START - 1)
        return 0;  // no number
    key = call[CHAIN_NAME_START - 1];
    // The name: up to the first 0 or MAX_CHAIN_NAME_COPY bytes, within the file, and the
    // terminator after it.
    const std::size_t nameRoom = inFile - CHAIN_NAME_START;
    const std::size_t most = nameRoom < MAX_CHAIN_NAME_COPY ? nameRoom : MAX_CHAIN_NAME_COPY;
    const unsigned char* name = call + CHAIN_NAME_START;
    std::size_t length = 0;
    while (length < most && name[length] != CHAIN_END)
        ++length;
    if (length == nameRoom)
        return 0;  // the file ends before a 0 or the longest name, or before the terminator
    nameLength = length;
    return CHAIN_NAME_START + length + 1;
}

inline bool chain_call_at(const FileImage& file, std::size_t pos, BodyItem& item)
{
    const std::size_t length =
        chain_call_in(file.bytes + pos, file.size - pos, item.chainKey, item.nameLength);
    if (length == 0)
        return false;
    item.length = length;
    return true;
}

}  // namespace

bool read_chain_call(const FileImage& file, std::size_t pos, BodyItem& item)
{
    return chain_call_at(file, pos, item);
}

bool read_body_item(const FileImage& file, std::size_t pos, BodyItem& item)
{
    std::size_t at = pos;
    if (!take_pair(file, at, item.w, item.c))
        return false;
    item.length = 2;
    item.bracket = MODIFIER_NONE;
    item.row = KEY_NOT_FOUND;
    item.chainKey = 0;
    item.nameLength = 0;
    switch (rule_of_pair(item.w, item.c)) {
    case PAIR_ALT_OPEN:
        if (is_alt_tap(file, pos)) {
            item.kind = ITEM_ALT_TAP;
            item.length = 4;
            return true;
        }
        item.kind = ITEM_BRACKET_OPEN;
        item.bracket = MODIFIER_ALT;
        return true;
    case PAIR_OPEN:
        item.kind = ITEM_BRACKET_OPEN;
        item.bracket = modifier_of_byte(item.w);
        return true;
    case PAIR_CLOSE:
        item.kind = ITEM_BRACKET_CLOSE;
        item.bracket = modifier_of_byte(item.w);
        return true;
    case PAIR_LOOKUP:
        item.row = find_key_by_pair(item.w, item.c);
        item.kind = item.row == KEY_NOT_FOUND ? ITEM_NO_KEY : ITEM_KEY;
        return true;
    case PAIR_CHAIN:
        item.kind = ITEM_CHAIN;
        return read_chain_call(file, pos, item);
    case PAIR_SPACE:
        item.kind = ITEM_SPACE;
        return true;
    case PAIR_PLAIN:
        break;
    }
    item.kind = ITEM_PLAIN;
    return true;
}

Modifier modifier_after(const BodyItem& item, Modifier modifier)
{
    switch (item.kind) {
    case ITEM_BRACKET_OPEN:
        return item.bracket;
    case ITEM_BRACKET_CLOSE:
    case ITEM_ALT_TAP:
        return MODIFIER_NONE;
    default:
        return modifier;
    }
}

char* write_item_text(const FileImage& file, std::size_t pos, const BodyItem& item,
                      Modifier modifier, char* at)
{
    switch (item.kind) {
    case ITEM_BRACKET_OPEN:
    case ITEM_BRACKET_CLOSE:
    case ITEM_NO_KEY:
        return at;
    case ITEM_ALT_TAP:
        return write_fixed(ALT_TAP_TEXT, sizeof ALT_TAP_TEXT - 1, at);
    case ITEM_KEY:
        return write_key(item.row, at);
    case ITEM_CHAIN:
        return write_chain(file, pos, item, at);
    case ITEM_SPACE:
        if (modifier == MODIFIER_SHIFT)
            return write_fixed(SHIFT_SPACE_TEXT, sizeof SHIFT_SPACE_TEXT - 1, at);
        *at = ' ';
        return at + 1;
    case ITEM_PLAIN:
        break;
    }
    *at = static_cast<char>(item.w);  // the scan code is dropped
    return at + 1;
}

void note_item_written(FirstBytes& firstBytes, const BodyItem& item, Modifier modifier)
{
    switch (item.kind) {
    case ITEM_PLAIN:
        note_written(firstBytes, item.w, true);
        return;
    case ITEM_SPACE:  // "{Shift+Space}" in a Shift bracket
        note_written(firstBytes, modifier == MODIFIER_SHIFT ? '{' : ' ', false);
        return;
    case ITEM_KEY:
    case ITEM_ALT_TAP:
    case ITEM_CHAIN:
        note_written(firstBytes, '{', false);
        return;
    case ITEM_BRACKET_OPEN:
    case ITEM_BRACKET_CLOSE:
    case ITEM_NO_KEY:
        return;  // nothing written
    }
}

bool render_body_reference(const FileImage& file, std::size_t& pos, std::size_t bodyLength,
                           TextOut& out, Modifier& modifier, FirstBytes* firstBytes)
{
    const std::size_t end = pos + bodyLength;  // the consumed count reaches bodyLength here
    BodyItem item;
    while (pos < end) {
        if (!read_body_item(file, pos, item))
            return false;
        char* at = text_room(out, ITEM_TEXT_LIMIT);
        out.used += static_cast<std::size_t>(write_item_text(file, pos, item, modifier, at) - at);
        if (firstBytes != nullptr)
            note_item_written(*firstBytes, item, modifier);
        modifier = modifier_after(item, modifier);
        pos += item.length;
    }
    return true;
}

namespace {

// What a pair does where the text is only passed over (text_only_passed): taken from its rule,
// PASS_KEEP for two bytes that leave the modifier state as it is, a Modifier value for a
// bracket pair (the state it sets), PASS_READ for the Alt open pair and 77 77, which the item
// reader's steps take on.
constexpr unsigned char PASS_KEEP = 4;
constexpr unsigned char PASS_READ = 5;
static_assert(MODIFIER_ALT < PASS_KEEP, "a step is a Modifier value or a mark");

struct PassSteps {
    unsigned char of[256 * 256];
};

constexpr PassSteps build_pass_steps()
{
    PassSteps steps{};
    for (std::size_t pair = 0; pair < 256 * 256; ++pair) {
        const unsigned char w = static_cast<unsigned char>(pair & 0xFF);
        switch (pair_rules.of[pair]) {
        case PAIR_OPEN:
            steps.of[pair] = modifier_of_byte(w);
            break;
        case PAIR_CLOSE:
            steps.of[pair] = MODIFIER_NONE;
            break;
        case PAIR_ALT_OPEN:
        case PAIR_CHAIN:
            steps.of[pair] = PASS_READ;
            break;
        case PAIR_LOOKUP:
        case PAIR_SPACE:
        case PAIR_PLAIN:
            steps.of[pair] = PASS_KEEP;
            break;
        }
    }
    return steps;
}

constexpr PassSteps pass_steps = build_pass_steps();
static_assert(pair_number(0x34, 0x12) == 0x1234, "build_pass_steps reads w from the low byte");

// The place in the file of a byte of it.
inline std::size_t here(const unsigned char* bytes, const unsigned char* at)
{
    return static_cast<std::size_t>(at - bytes);
}

// The rest of a body whose text is only passed over: the same items, end and states as the
// text would have, and false where it would fail, without writing any of it.
bool pass_runs(const FileImage& file, std::size_t& pos, std::size_t end, Modifier& modifier)
{
    const unsigned char* const bytes = file.bytes;
    const unsigned char* const stopAt = bytes + run_end(file, pos, end, SIZE_MAX);
    unsigned char state = modifier;
    const unsigned char* q = bytes + pos;
    while (q < stopAt) {
        const unsigned char step = pass_steps.of[pair_number(q[0], q[1])];
        if (step != PASS_READ) {
            state = step == PASS_KEEP ? state : step;
            q += 2;
            continue;
        }
        const std::size_t at = here(bytes, q);
        if (q[0] == MOD_ALT) {
            const bool tap = is_alt_tap(file, at);
            state = tap ? MODIFIER_NONE : MODIFIER_ALT;
            q += tap ? 4 : 2;
            continue;
        }
        const std::size_t inFile = file.size - at;
        if (inFile >= NAMELESS_CHAIN_LENGTH && q[CHAIN_NAME_START] == CHAIN_END) {
            q += NAMELESS_CHAIN_LENGTH;
            continue;
        }
        unsigned char key = 0;
        std::size_t nameLength = 0;
        const std::size_t length = chain_call_in(q, inFile, key, nameLength);
        if (length == 0) {
            pos = at;
            modifier = static_cast<Modifier>(state);
            return false;
        }
        q += length;
    }
    pos = here(bytes, q);
    modifier = static_cast<Modifier>(state);
    return pos >= end;  // short of it, the pair at pos is not all in the file
}

// The first byte of the text of a pair that is an item of its own, with no other byte of
// KEPT_BELOW or more: a typed byte, a key name, the space; -1 for the others.
inline int short_text_start(std::size_t pair, Modifier modifier)
{
    const PairRule rule = pair_rules.of[pair];
    if (rule == PAIR_PLAIN)
        return static_cast<int>(pair & 0xFF);
    if (rule == PAIR_LOOKUP) {
        const unsigned char row = key_rows_by_pair.row[pair];
        return row != PAIR_HAS_NO_ROW
                   ? static_cast<unsigned char>(written_key_names.row[row].text[0])
                   : -1;
    }
    if (rule == PAIR_SPACE)
        return modifier == MODIFIER_SHIFT ? SHIFT_SPACE_TEXT[0] : ' ';
    return -1;
}

// True when every one of count bytes is below KEPT_BELOW.
inline bool below_kept(const unsigned char* bytes, std::size_t count)
{
    unsigned char high = 0;
    for (std::size_t i = 0; i < count; ++i)
        high |= bytes[i];
    return high < KEPT_BELOW;
}

// The rest of a body whose text is only checked for bytes without a character (a text that
// is neither kept nor written, in a code page where a byte may lack one): the same items, end
// and states, each byte of the text through check_byte, without a block. Bytes below
// KEPT_BELOW are characters of their own in every code page, so one of them after another
// changes nothing that the check finds: of a text of such bytes alone (a key name,
// "{Shift+Space}", the Alt tap) only its first byte is checked, of a chain call the bytes that
// may be others and those after them.
bool check_runs(const FileImage& file, std::size_t& pos, std::size_t end, TextOut& out,
                Modifier& modifier)
{
    const unsigned char* const bytes = file.bytes;
    const unsigned char* const stopAt = bytes + run_end(file, pos, end, SIZE_MAX);
    const unsigned char* q = bytes + pos;
    while (q < stopAt) {
        const unsigned char w = q[0];
        const std::size_t pair = pair_number(w, q[1]);
        const PairRule rule = pair_rules.of[pair];
        if (rule == PAIR_PLAIN) {
            // With nothing held, check_byte's steps in place: a typed byte of a character of
            // its own leaves nothing to check; one without waits for the next, unless it makes
            // a double-byte character with the first byte of the next pair's text
            // (short_text_start), and the two are taken at once.
            if (!out.leadHeld) {
                if (out.forms->length[w] != 0) {
                    q += 2;
                    continue;
                }
                if (stopAt - q > 2 && out.codePage->leadRow != nullptr) {
                    const int trail = short_text_start(pair_number(q[2], q[3]), modifier);
                    if (trail >= 0 &&
                        double_byte_code_point(*out.codePage, w,
                                               static_cast<unsigned char>(trail)) != NO_CHARACTER) {
                        q += 4;
                        continue;
                    }
                }
                out.leadHeld = true;
                out.lead = w;
                q += 2;
                continue;
            }
            check_byte(out, w);
            q += 2;
            continue;
        }
        if (rule == PAIR_LOOKUP) {
            const unsigned char row = key_rows_by_pair.row[pair];
            if (row != PAIR_HAS_NO_ROW)
                check_byte(out, static_cast<unsigned char>(written_key_names.row[row].text[0]));
            q += 2;
            continue;
        }
        if (out.badByteFound) {  // nothing is left to find: the rest is only passed over
            pos = here(bytes, q);
            return pass_runs(file, pos, end, modifier);
        }
        switch (rule) {
        case PAIR_PLAIN:
        case PAIR_LOOKUP:
            break;
        case PAIR_SPACE:
            check_byte(out, modifier == MODIFIER_SHIFT ? SHIFT_SPACE_TEXT[0] : ' ');
            break;
        case PAIR_OPEN:
            modifier = modifier_of_byte(w);
            break;
        case PAIR_CLOSE:
            modifier = MODIFIER_NONE;
            break;
        case PAIR_ALT_OPEN:
            if (is_alt_tap(file, here(bytes, q))) {
                check_byte(out, ALT_TAP_TEXT[0]);
                modifier = MODIFIER_NONE;
                q += 2;  // the Alt close pair
            } else {
                modifier = MODIFIER_ALT;
            }
            break;
        case PAIR_CHAIN: {
            const std::size_t inFile = file.size - here(bytes, q);
            if (inFile >= NAMELESS_CHAIN_LENGTH && q[CHAIN_NAME_START] == CHAIN_END &&
                q[2] < KEPT_BELOW - '0') {
                // Without a file name, its number one below 0x80: "{Fn+F", the number and "}".
                check_byte(out, '{');
                q += NAMELESS_CHAIN_LENGTH - 2;
                break;
            }
            unsigned char key = 0;
            std::size_t nameLength = 0;
            const std::size_t length = chain_call_in(q, inFile, key, nameLength);
            if (length == 0) {
                pos = here(bytes, q);
                return false;
            }
            // "{", then "<", the name as it is, whatever its bytes, and ">" after it; "Fn+F",
            // the number's characters (0x30 + n, whatever n is) and "}". Of a name of bytes
            // below KEPT_BELOW alone, with such a number, only the '{' can matter.
            check_byte(out, '{');
            const unsigned char* name = q + CHAIN_NAME_START;
            if (nameLength > 0 && !below_kept(name, nameLength)) {
                for (std::size_t i = 0; i < nameLength; ++i)
                    check_byte(out, name[i]);
                check_byte(out, '>');
            }
            if (key >= KEPT_BELOW - '0') {  // 0x30 + n, not below KEPT_BELOW
                check_byte(out, static_cast<unsigned char>('0' + key));
                check_byte(out, '}');
            }
            q += length - 2;
            break;
        }
        }
        q += 2;
    }
    pos = here(bytes, q);
    return pos >= end;  // short of it, the pair at pos is not all in the file
}

// Runs of pairs, each through its rule in the table, the Alt tap and chain calls through the
// item reader's own steps, which may take the run past its last pair. A pair may start at any
// place of the run, so an item of odd length goes on in the same run. A text that is only
// checked goes on in check_runs, one only passed over in pass_runs.
template <bool FOLLOW_FIRST_BYTES>
bool render_runs(const FileImage& file, std::size_t& pos, std::size_t bodyLength, TextOut& out,
                 Modifier& modifier, FirstBytes& firstBytes)
{
    const std::size_t end = pos + bodyLength;
    const unsigned char* const bytes = file.bytes;
    while (pos < end) {
        if (text_only_checked(out)) {
            if (text_only_passed(out))
                return pass_runs(file, pos, end, modifier);
            begin_byte_check(out);
            return check_runs(file, pos, end, out, modifier);
        }
        char* at = text_room(out, TEXT_ROOM_LIMIT);
        const std::size_t limit =
            (TEXT_BLOCK_SIZE - out.used - ITEM_TEXT_LIMIT) / PAIR_TEXT_LIMIT * 2;
        const std::size_t stop = run_end(file, pos, end, limit);
        if (stop <= pos)
            return false;  // the pair at pos is not all in the file
        // The pair at q; here, its place in the file.
        const unsigned char* q = bytes + pos;
        const unsigned char* const stopAt = bytes + stop;
        while (q < stopAt) {
            const unsigned char w = q[0];
            const std::size_t pair = pair_number(w, q[1]);
            const PairRule rule = pair_rules.of[pair];
            // The two commonest first, without the switch's jump.
            if (rule == PAIR_PLAIN) {
                *at++ = static_cast<char>(w);  // the scan code is dropped
                if (FOLLOW_FIRST_BYTES)
                    note_written(firstBytes, w, true);
                q += 2;
                continue;
            }
            if (rule == PAIR_LOOKUP) {
                const unsigned char row = key_rows_by_pair.row[pair];
                if (row != PAIR_HAS_NO_ROW) {
                    at = write_key(row, at);
                    if (FOLLOW_FIRST_BYTES)
                        note_written(firstBytes, '{', false);
                }
                q += 2;
                continue;
            }
            switch (rule) {
            case PAIR_PLAIN:
            case PAIR_LOOKUP:
                break;
            case PAIR_SPACE:
                if (modifier == MODIFIER_SHIFT)
                    at = write_fixed(SHIFT_SPACE_TEXT, sizeof SHIFT_SPACE_TEXT - 1, at);
                else
                    *at++ = ' ';
                if (FOLLOW_FIRST_BYTES)
                    note_written(firstBytes, modifier == MODIFIER_SHIFT ? '{' : ' ', false);
                break;
            case PAIR_OPEN:
                modifier = modifier_of_byte(w);
                break;
            case PAIR_CLOSE:
                modifier = MODIFIER_NONE;
                break;
            case PAIR_ALT_OPEN:
                if (is_alt_tap(file, here(bytes, q))) {
                    at = write_fixed(ALT_TAP_TEXT, sizeof ALT_TAP_TEXT - 1, at);
                    if (FOLLOW_FIRST_BYTES)
                        note_written(firstBytes, '{', false);
                    modifier = MODIFIER_NONE;
                    q += 2;  // the Alt close pair
                } else {
                    modifier = MODIFIER_ALT;
                }
                break;
            case PAIR_CHAIN: {
                const std::size_t inFile = file.size - here(bytes, q);
                if (inFile >= NAMELESS_CHAIN_LENGTH && q[CHAIN_NAME_START] == CHAIN_END) {
                    // The commonest call, without a file name: 77 77 n 00.
                    at = write_chain_number(q[2], write_fixed("{Fn+F", 5, at));
                    *at++ = '}';
                    if (FOLLOW_FIRST_BYTES)
                        note_written(firstBytes, '{', false);
                    q += NAMELESS_CHAIN_LENGTH - 2;
                    break;
                }
                unsigned char key = 0;
                std::size_t nameLength = 0;
                const std::size_t length = chain_call_in(q, inFile, key, nameLength);
                if (length == 0) {
                    pos = here(bytes, q);
                    out.used = static_cast<std::size_t>(at - out.block.get());
                    return false;
                }
                at = write_chain_at(q, inFile, key, nameLength, at);
                if (FOLLOW_FIRST_BYTES)
                    note_written(firstBytes, '{', false);
                q += length - 2;
                break;
            }
            }
            q += 2;
        }
        pos = here(bytes, q);
        out.used = static_cast<std::size_t>(at - out.block.get());
    }
    return true;
}

}  // namespace

bool render_body_fast(const FileImage& file, std::size_t& pos, std::size_t bodyLength, TextOut& out,
                      Modifier& modifier, FirstBytes* firstBytes)
{
    FirstBytes unused;
    if (firstBytes != nullptr)
        return render_runs<true>(file, pos, bodyLength, out, modifier, *firstBytes);
    return render_runs<false>(file, pos, bodyLength, out, modifier, unused);
}

bool render_body(const FileImage& file, std::size_t& pos, std::size_t bodyLength, TextOut& out,
                 Modifier& modifier, FirstBytes* firstBytes)
{
    if (REFERENCE_PATHS_ONLY)
        return render_body_reference(file, pos, bodyLength, out, modifier, firstBytes);
    return render_body_fast(file, pos, bodyLength, out, modifier, firstBytes);
}
