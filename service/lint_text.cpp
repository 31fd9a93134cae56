// Lint and hover texts.
#include "lint_text.h"

#include <cstring>

#include "key_names.h"
#include "macro_file.h"
#include "source_events.h"

// ORDER: lint codes
const char* const LINT_CODES[LINT_COUNT] = {
    "typed-semicolon", "redefined-slot", "leading-space",    "title-line-break",
    "body-near-limit", "chain-name",     "unknown-key",      "double-byte-lead",
    "self-call",       "header-name",    "line-start-space",
};

LintKind find_lint(const std::string& code)
{
    for (int i = 0; i < LINT_COUNT; ++i)
        if (code == LINT_CODES[i])
            return static_cast<LintKind>(i);
    return LINT_COUNT;
}

namespace {

const char HEX[] = "0123456789ABCDEF";

std::string hex_byte(unsigned char b)
{
    return std::string{HEX[b >> 4], HEX[b & 0x0F]};
}

std::string pair_text(unsigned char a, unsigned char b)
{
    return hex_byte(a) + " " + hex_byte(b);
}

std::string number(std::size_t n)
{
    return std::to_string(n);
}

std::string written(int row)
{
    return written_key_names.row[row].text;
}

// The bracket pairs of a modifier: "Shift bracket 83 7E … 83 FE".
std::string bracket_text(Modifier m)
{
    const char* name = m == MODIFIER_SHIFT ? "Shift" : m == MODIFIER_CTRL ? "Ctrl" : "Alt";
    const unsigned char b = modifier_byte(m);
    return std::string(name) + " bracket " + pair_text(b, BRACKET_OPEN) + " \u2026 " +
           pair_text(b, BRACKET_CLOSE);
}

// The edit distance of a and b, or more than limit once it is sure to be: a row of the table
// whose least entry is past the limit ends the count.
std::size_t edit_distance(const unsigned char* a, std::size_t la, const char* b, std::size_t lb,
                          std::size_t limit)
{
    std::size_t row[MAX_CHAIN_NAME_LENGTH + 2];
    for (std::size_t j = 0; j <= lb; ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= la; ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        std::size_t least = row[0];
        for (std::size_t j = 1; j <= lb; ++j) {
            const std::size_t above = row[j];
            const std::size_t cost = a[i - 1] == static_cast<unsigned char>(b[j - 1]) ? 0 : 1;
            std::size_t best = diagonal + cost;
            if (above + 1 < best)
                best = above + 1;
            if (row[j - 1] + 1 < best)
                best = row[j - 1] + 1;
            row[j] = best;
            diagonal = above;
            if (best < least)
                least = best;
        }
        if (least > limit)
            return limit + 1;
    }
    return row[lb];
}

// A lower bound of the edit distance of two names from the characters they share: an edit
// script keeps at most the shared characters, and every other character of the longer name
// costs an edit. counts holds how often each byte stands in the first name; it is left as it
// was. The other name is one of the table's, at most LONGEST_KEY_NAME + 2 bytes.
std::size_t shared_bound(unsigned char counts[256], std::size_t length, const char* other,
                         std::size_t otherLength)
{
    unsigned char taken[LONGEST_KEY_NAME + 2];
    std::size_t shared = 0;
    for (std::size_t i = 0; i < otherLength && shared < sizeof taken; ++i) {
        const unsigned char c = static_cast<unsigned char>(other[i]);
        if (counts[c] > 0) {
            --counts[c];
            taken[shared++] = c;
        }
    }
    for (std::size_t i = 0; i < shared; ++i)
        ++counts[taken[i]];
    return (length > otherLength ? length : otherLength) - shared;
}

}  // namespace

std::string shown_bytes(const unsigned char* bytes, std::size_t length, const CodePage* codePage)
{
    if (codePage == nullptr)
        return std::string(reinterpret_cast<const char*>(bytes), length);
    std::string text;
    std::size_t i = 0;
    while (i < length) {
        std::uint32_t codePoint = 0;
        const std::size_t used = decode_code_page(*codePage, bytes + i, length - i, codePoint);
        append_utf8(text, used == 0 ? 0xFFFD : codePoint);
        i += used == 0 ? 1 : used;
    }
    return text;
}

std::string shown_utf8(const unsigned char* bytes, std::size_t length, const CodePage* codePage)
{
    if (codePage != nullptr)
        return shown_bytes(bytes, length, codePage);
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        append_utf8(text, bytes[i]);
    return text;
}

std::string slot_name(int slot)
{
    return "Fn+F" + number(static_cast<std::size_t>(slot) + 1);
}

std::string typed_semicolon_text()
{
    return "this ';' is typed as a keystroke: a comment opens only after a line end or a tab "
           "(spaces between allowed)";
}

std::string redefined_slot_text(int slot, bool titleStays)
{
    return slot_name(slot) + " is defined again: the body of its first definition is dropped" +
           (titleStays ? " (its title stays)" : "");
}

std::string first_definition_text(int slot)
{
    return "the first definition of " + slot_name(slot);
}

std::string leading_space_text(int slot)
{
    return "the space after the header is typed as the first keystroke of " + slot_name(slot);
}

std::string title_break_text(bool tab)
{
    return tab ? "the title holds a tab, copied into the title as it is"
               : "the title holds a line end, copied into the title as it is (a missing '\"'?)";
}

std::string body_near_limit_text(int slot, std::size_t bodyLength)
{
    return "the body of " + slot_name(slot) + " holds " + number(bodyLength) + " of its " +
           number(MAX_BODY_LENGTH) + " bytes";
}

std::string double_byte_lead_text(unsigned char lead)
{
    return "byte " + hex_byte(lead) +
           " begins a double-byte character and takes the next character with it; accented "
           "letters need a code page (437 or 850)";
}

std::string self_call_text(int slot)
{
    return slot_name(slot) + " calls itself";
}

std::string line_start_space_text()
{
    return "the spaces at the start of this line are typed as keystrokes";
}

bool is_header_name(const unsigned char* name, std::size_t length, int slot)
{
    const std::string expected = "{FN+F" + number(static_cast<std::size_t>(slot) + 1) + "}";
    return length == expected.size() && std::memcmp(name, expected.data(), length) == 0;
}

std::string header_name_text(const std::string& shownName, int slot)
{
    return shownName + " is no header name of its own: it selects " + slot_name(slot);
}

const char* const CHAIN_NAME_SPACES_DROPPED = "the spaces and line ends written in it are dropped";

const char* chain_name_fault(const char* name, std::size_t length)
{
    static const char FORBIDDEN[] = "\"*+,/:;<=>?[\\]|";
    std::size_t dot = length;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = name[i];
        if (c == ' ')
            return "it holds a space";
        if (c != '\0' && std::strchr(FORBIDDEN, c) != nullptr)
            return "it holds a character a file name cannot hold";
        if (c == '.') {
            if (dot != length)
                return "it holds a second '.'";
            dot = i;
        }
    }
    if (dot > 8)
        return "more than 8 characters before its '.'";
    if (dot != length && length - dot - 1 > 3)
        return "more than 3 characters after its '.'";
    return nullptr;
}

std::string chain_name_text(const std::string& shownName, const char* fault)
{
    if (fault == CHAIN_NAME_SPACES_DROPPED)
        return "the chained file name is " + shownName + ": " + fault;
    return "the palmtop cannot hold a file named " + shownName + ": " + fault;
}

namespace {

// The rows nearest to the name, up to three of them; with firstOnly the first near row ends
// the search.
std::vector<int> near_key_rows(const unsigned char* name, std::size_t length, bool firstOnly)
{
    std::vector<int> rows;
    if (length > MAX_CHAIN_NAME_LENGTH)
        return rows;
    const std::size_t most = length <= 7 ? 2 : 3;
    std::size_t best = most + 1;
    unsigned char counts[256] = {};
    for (std::size_t i = 0; i < length; ++i)
        ++counts[name[i]];
    for (std::size_t row = 0; row < KEY_NAME_COUNT; ++row) {
        const char* candidate = key_name_table[row].name;
        const std::size_t lb = std::strlen(candidate);
        if ((lb > length ? lb - length : length - lb) > best ||
            shared_bound(counts, length, candidate, lb) > best)
            continue;
        const std::size_t d = edit_distance(name, length, candidate, lb, best);
        if (d < best) {
            best = d;
            rows.clear();
        }
        if (d == best && rows.size() < 3)
            rows.push_back(static_cast<int>(row));
        if (firstOnly && best <= most)
            break;
    }
    if (best > most)
        rows.clear();
    return rows;
}

}  // namespace

std::vector<int> nearest_key_rows(const unsigned char* name, std::size_t length)
{
    return near_key_rows(name, length, false);
}

bool has_near_key_row(const unsigned char* name, std::size_t length)
{
    return !near_key_rows(name, length, true).empty();
}

std::vector<QuickFix> replacement_fixes(const std::vector<int>& rows, TextRange token)
{
    std::vector<QuickFix> fixes;
    for (int row : rows)
        fixes.push_back(QuickFix{"Replace with " + written(row), token, written(row)});
    return fixes;
}

namespace {

std::string name_choice(const std::vector<int>& rows)
{
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            text += i + 1 == rows.size() ? " or " : ", ";
        text += written(rows[i]);
    }
    return text;
}

}  // namespace

std::string unknown_key_text(const std::string& shownName, const std::vector<int>& rows)
{
    return shownName + " is no key name: did you mean " + name_choice(rows) + "?";
}

std::string key_hover(int row)
{
    if (row == ROW_ALT_TAP)
        return "{Alt}\nthe Alt key tapped on its own: 08 7E 08 FE";
    const KeyNameEntry& key = key_name_table[row];
    std::string text = written(row) + "\nkeystroke " + pair_text(key.charCode, key.scanCode);
    const Modifier m = key_name_strokes.row[row].modifier;
    if (m != MODIFIER_NONE)
        text += "\n" + bracket_text(m);
    return text;
}

std::string unknown_key_hover(const std::string& shownName, const std::vector<int>& rows)
{
    std::string text = shownName + "\nnot a key name: skipped";
    if (!rows.empty())
        text += "\ndid you mean " + name_choice(rows) + "?";
    return text;
}

std::string chain_hover(int row, const char* chainName, const CodePage* codePage)
{
    const unsigned char n = key_name_table[row].charCode;
    const bool named = chainName != nullptr && chainName[0] != '\0';
    const std::string file = named ? shown_utf8(reinterpret_cast<const unsigned char*>(chainName),
                                                std::strlen(chainName), codePage)
                                   : "";
    std::string text = named ? "{<" + file + ">" + written(row).substr(1) : written(row);
    text += "\ncalls Fn+F" + number(n);
    if (named)
        text += " of " + file;
    text += "\nchain record 77 77 " + hex_byte(n);
    if (named)
        for (const char* c = chainName; *c != '\0'; ++c)
            text += " " + hex_byte(static_cast<unsigned char>(*c));
    text += " 00";
    return text;
}

std::string typed_hover(unsigned char byte, unsigned char scan, bool lead, bool trail)
{
    const std::string pair = pair_text(byte, scan);
    if (lead)
        return "first byte of a double-byte character\nkeystroke " + pair;
    if (trail)
        return "second byte of a double-byte character\nkeystroke " + pair;
    return "typed character\nkeystroke " + pair;
}

std::string double_byte_hover(unsigned char lead, unsigned char leadScan, unsigned char trail,
                              unsigned char trailScan)
{
    return "double-byte character\nkeystrokes " + pair_text(lead, leadScan) + ", " +
           pair_text(trail, trailScan);
}

std::string untypeable_hover(unsigned char byte, bool trail)
{
    std::string why;
    if (trail)
        why = "the second byte of this double-byte character has no keystroke, so the "
              "character is skipped";
    else if (byte == '}')
        why = "'}' outside a key name has no keystroke";
    else if (byte < 0x20)
        why = "control characters have no keystroke; write a key name such as {Enter} or {Tab}";
    else
        why = "byte " + hex_byte(byte) + " has no keystroke";
    return "cannot be typed: skipped\n" + why;
}

std::string header_hover(int slot, std::size_t titleBytes, std::size_t bodyLength)
{
    std::string text = slot_name(slot) + "\ntitle " + number(titleBytes) + "/" +
                       number(MAX_TITLE_LENGTH) + " bytes";
    if (bodyLength == NO_OFFSET)
        text += "\nbody not complete";
    else if (bodyLength > MAX_BODY_LENGTH)
        text += "\nbody over " + number(MAX_BODY_LENGTH / 2) + " keystrokes, over " +
                number(MAX_BODY_LENGTH) + " bytes";
    else
        text += "\nbody " + number(bodyLength / 2) + "/" + number(MAX_BODY_LENGTH / 2) +
                " keystrokes, " + number(bodyLength) + "/" + number(MAX_BODY_LENGTH) + " bytes";
    return text;
}

std::string outline_detail(const std::string& title, std::size_t titleBytes, bool bodyKnown,
                           std::size_t bodyLength)
{
    std::string text = title.empty() ? "" : title + " \u00B7 ";
    text += "title " + number(titleBytes) + "/" + number(MAX_TITLE_LENGTH);
    if (bodyKnown && bodyLength > MAX_BODY_LENGTH)
        text += " \u00B7 body over " + number(MAX_BODY_LENGTH) + " bytes";
    else if (bodyKnown)
        text += " \u00B7 " + number(bodyLength / 2) + "/" + number(MAX_BODY_LENGTH / 2) +
                " keystrokes \u00B7 body " + number(bodyLength) + "/" + number(MAX_BODY_LENGTH) +
                " bytes";
    return text;
}
