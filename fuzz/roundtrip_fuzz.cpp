// Source bytes compiled, the file rendered, the text compiled again: the second file must be
// the first, byte for byte, unless the first holds something that its text does not carry
// back (listed at text_does_not_carry_back).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "char_table.h"
#include "checks.h"
#include "compile.h"
#include "key_names.h"
#include "render_file.h"

namespace {

bool has_macro(const std::vector<unsigned char>& file)
{
    for (std::size_t slot = 1; slot <= MACRO_SLOT_COUNT; ++slot)
        if (title_length(file.data(), slot) != 0 || body_length(file.data(), slot) != 0)
            return true;
    return false;
}

std::size_t last_macro(const std::vector<unsigned char>& file)
{
    std::size_t last = 0;
    for (std::size_t slot = 1; slot <= MACRO_SLOT_COUNT; ++slot)
        if (title_length(file.data(), slot) != 0 || body_length(file.data(), slot) != 0)
            last = slot;
    return last;
}

// How the compiler will read the rendered text of one body, item by item.
struct ReadBack {
    bool leadPending = false;    // the last typed byte is a double-byte lead: the next byte
                                 // of the text is its trail, whatever it is
    bool onlySpaces = true;      // the body's text so far is spaces, or nothing
    bool afterKeyToken = false;  // the text so far ends with the '}' of a key token
};

// A key name, an Alt tap or a chain call: its text begins with '{' and ends with '}'.
const char* key_token(ReadBack& back)
{
    if (back.leadPending)
        return "a double-byte lead byte right before a key token: the '{' is read as its trail";
    back.onlySpaces = false;
    back.afterKeyToken = true;
    return nullptr;
}

// A typed character: the text holds the byte itself.
const char* typed(ReadBack& back, unsigned char c)
{
    if (c == '"')
        return "a typed double quote: it begins a quoted stretch";
    if (back.leadPending) {
        back.leadPending = false;  // a trail byte, taken as the lead's partner
    } else {
        if (c == ';' && back.onlySpaces)
            return "a body whose text begins with ';': the line is read as a comment";
        if (c == '=' && back.afterKeyToken)
            return "a typed '=' right after a key token: it is read as a definition header";
        back.leadPending = is_dbcs_lead(c);
    }
    back.onlySpaces = back.onlySpaces && c == ' ';
    back.afterKeyToken = false;
    return nullptr;
}

// A chain file name comes back as written unless the pre-pass changes it inside braces.
const char* chain_name(const unsigned char* name, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char b = name[i];
        if (b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '"')
            return "a chain file name holding a space, a tab, a line end or a quote";
    }
    return nullptr;
}

// Why the rendered text of a compiled file would not compile back to the same bytes, or
// nullptr when it must. The file is one the compiler wrote, so its bodies split into whole
// items. What the compiler writes carries back, except where the text it renders means
// something else to the compiler when read again:
// - a typed double quote begins a quoted stretch, which the pre-pass copies as it is;
// - a body whose text begins with ';' (after spaces, which keep the line's start) is read as
//   a comment line;
// - a chain file name with a space, tab, line end or quote: only a quoted stretch can have
//   put one there, and without the stretch the pre-pass drops or reads them differently;
// - a typed '=' right after a key name, Alt tap or chain call turns that token into a
//   definition header when read again (in the source something that leaves no bytes, such
//   as an untypeable character, stood between them);
// - two brackets of one modifier side by side: in the source an untypeable character stood
//   between the two keys, which ends a merge but leaves no bytes; the text has the keys next
//   to each other, and the compiler merges them into one bracket;
// - a byte typed as a double-byte lead that the text then follows with a '{' (a key token,
//   or the next macro's header when the body ends with it): the '{' is read as its trail.
//   The source may have had the byte as the trail of an untypeable lead (0xF0 to 0xF2),
//   which the text does not hold, or it may have ended right after it in a macro that the
//   text, in slot order, does not put last.
const char* text_does_not_carry_back(const std::vector<unsigned char>& file)
{
    const std::size_t last = last_macro(file);
    std::size_t pos = DATA_OFFSET;
    for (std::size_t slot = 1; slot <= MACRO_SLOT_COUNT; ++slot) {
        pos += title_length(file.data(), slot);
        const unsigned char* body = file.data() + pos;
        const std::size_t length = body_length(file.data(), slot);
        pos += length;
        ReadBack back;
        bool inBracket = false;
        unsigned char justClosed = 0;  // the modifier byte of a close pair right before
        for (std::size_t at = 0; at < length;) {
            const unsigned char w = body[at];
            const unsigned char c = body[at + 1];
            const char* failure = nullptr;
            const unsigned char closedBefore = justClosed;
            justClosed = 0;
            if (w == MOD_ALT && c == BRACKET_OPEN && at + 3 < length && body[at + 2] == MOD_ALT &&
                body[at + 3] == BRACKET_CLOSE) {
                failure = key_token(back);  // "{Alt}"
                at += 4;
            } else if ((w == MOD_SHIFT || w == MOD_CTRL || w == MOD_ALT) &&
                       (c == BRACKET_OPEN || c == BRACKET_CLOSE)) {
                inBracket = c == BRACKET_OPEN;  // no text of its own
                if (inBracket && w == closedBefore)
                    failure = "two brackets of one modifier side by side: read back as "
                              "neighbouring keys, they merge into one";
                if (!inBracket)
                    justClosed = w;
                at += 2;
            } else if (w == CHAIN_MARK && c == CHAIN_MARK) {
                std::size_t end = at + 3;
                while (body[end] != CHAIN_END)
                    ++end;
                failure = key_token(back);
                if (failure == nullptr)
                    failure = chain_name(body + at + 3, end - (at + 3));
                at = end + 1;
            } else {
                const CharKeyEntry* row = find_char_key(w);
                const bool isTyped = !inBracket && row != nullptr && row->scan == c;
                failure = isTyped ? typed(back, w) : key_token(back);
                at += 2;
            }
            if (failure != nullptr)
                return failure;
        }
        if (back.leadPending && slot < last)
            return "a double-byte lead byte at the end of a body: the next header's '{' is "
                   "read as its trail";
    }
    return nullptr;
}

const char* same_bytes(const CompileResult& first, const CompileResult& second)
{
    if (!second.ok)
        return "the rendered text does not compile";
    if (!second.printed.empty())
        return "the rendered text compiles with reports";
    return second.file == first.file ? nullptr : "the rendered text compiles to other bytes";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CompileResult first = compile_source(data, size);
    if (!first.ok)
        return 0;
    require(check_compiled_file(first.file), "round trip: compiled file");
    const RenderResult text = render_file(first.file.data(), first.file.size(), "RT.MAC");
    require(text.ok && text.printed.empty() ? nullptr : "a compiled file was refused",
            "round trip: render");
    if (!has_macro(first.file) || text_does_not_carry_back(first.file) != nullptr)
        return 0;
    const CompileResult second =
        compile_source(reinterpret_cast<const unsigned char*>(text.text.data()), text.text.size());
    require(same_bytes(first, second), "round trip: compile again");
    return 0;
}
