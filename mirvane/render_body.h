// render_body: the items of one macro body back into macro source text; the reader that
// splits a body into items the way the rules read; append_text.
#pragma once

#include <cstddef>

#include "file_image.h"
#include "first_bytes.h"
#include "macro_file.h"
#include "text_out.h"

constexpr std::size_t APPEND_TEXT_LIMIT = 40;
constexpr std::size_t MAX_CHAIN_NAME_COPY = 40;  // name bytes read before the terminator
// The longest text one item gives: a chain call with a name of 40 bytes, 50 characters.
constexpr std::size_t ITEM_TEXT_LIMIT = 64;

// The most text that a body gives for each of its bytes, in UTF-8 too (and for the bytes that
// its last item runs past it): a key name of a pair, copied in WRITTEN_NAME_SIZE bytes, is
// the longest for its bytes.
constexpr std::size_t MOST_TEXT_PER_BODY_BYTE = 8;

// Appends the characters of a NUL-terminated text, stopping at the NUL or after 40 characters.
void append_text(TextOut& out, const char* s);

// What a pair is by its two bytes alone, the rules tried in their order: a bracket open pair
// (an Alt one may begin the Alt tap, which the two bytes after it decide), a close pair, a
// pair of the lookup class, 77 77, 20 39, and any other pair.
enum PairRule : unsigned char {
    PAIR_OPEN,
    PAIR_ALT_OPEN,
    PAIR_CLOSE,
    PAIR_LOOKUP,
    PAIR_CHAIN,
    PAIR_SPACE,
    PAIR_PLAIN,
};

constexpr Modifier modifier_of_byte(unsigned char w)
{
    return w == MOD_SHIFT  ? MODIFIER_SHIFT
           : w == MOD_CTRL ? MODIFIER_CTRL
           : w == MOD_ALT  ? MODIFIER_ALT
                           : MODIFIER_NONE;
}

// The rule of every pair, indexed by its pair_number (key_names.h): rule_of_pair for each,
// made when the program is built, for the loops that take runs of pairs.
struct PairRules {
    PairRule of[256 * 256];
};
extern const PairRules pair_rules;

// The kinds of body item, in the order in which a pair is tried.
enum ItemKind {
    ITEM_BRACKET_OPEN,   // 83, 04 or 08 with 7E: sets the modifier state, writes nothing
    ITEM_BRACKET_CLOSE,  // the same with FE: clears it
    ITEM_ALT_TAP,        // 08 7E then 08 FE: "{Alt}"
    ITEM_KEY,            // a pair of the lookup class that the key-name table has
    ITEM_NO_KEY,         // a pair of the lookup class that it has not: writes nothing
    ITEM_CHAIN,          // 77 77, the key number, a name, a terminator
    ITEM_SPACE,          // 20 39: "{Shift+Space}" in a Shift bracket, a space elsewhere
    ITEM_PLAIN,          // any other pair: its first byte alone
};

struct BodyItem {
    ItemKind kind;
    std::size_t length;      // bytes the item takes
    unsigned char w;         // the first byte of its first pair
    unsigned char c;         // the second
    Modifier bracket;        // of a bracket pair
    int row;                 // of a key
    unsigned char chainKey;  // of a chain call: the function-key number
    std::size_t nameLength;  // of a chain call: the name bytes after the number
};

// The Alt tap: an Alt open pair at pos whose next two bytes in the file are an Alt close
// pair. Past the end of the file there is none.
bool is_alt_tap(const FileImage& file, std::size_t pos);

// A chain call at pos, 77 77 there: the number, a name of up to 40 bytes ended by a 0, and the
// terminator, the byte after the name whatever its value. Sets the item's chainKey,
// nameLength and length; false when it runs past the end of the file.
bool read_chain_call(const FileImage& file, std::size_t pos, BodyItem& item);

// The item that starts at pos; false when it needs bytes past the end of the file.
bool read_body_item(const FileImage& file, std::size_t pos, BodyItem& item);

// The modifier state after an item.
Modifier modifier_after(const BodyItem& item, Modifier modifier);

// Writes the text of the item that starts at pos, under the modifier state before it: at most
// ITEM_TEXT_LIMIT bytes from at. Returns the end of what it wrote.
char* write_item_text(const FileImage& file, std::size_t pos, const BodyItem& item,
                      Modifier modifier, char* at);

// After an item, under the modifier state before it: the first bytes of its body, as kastrel
// reads them (first_bytes.h), by the byte that the item's text begins with.
void note_item_written(FirstBytes& firstBytes, const BodyItem& item, Modifier modifier);

// Appends the text of the body that starts at pos and is bodyLength bytes long; pos ends
// after the last item, which may run past the body's end. The modifier state is read and
// changed by bracket pairs and the Alt tap and outlives the call. firstBytes, when given,
// follows the typed double-byte first bytes of the text it writes (not where the text is only
// passed over). False
// when an item needs bytes past the end of the file; the text is then incomplete. This is the fast
// loop, or in a build of the reference paths only (KASTREL_REFERENCE) the reference.
bool render_body(const FileImage& file, std::size_t& pos, std::size_t bodyLength, TextOut& out,
                 Modifier& modifier, FirstBytes* firstBytes = nullptr);

// The two ways of rendering a body, which give the same text and the same positions and
// states for every body of every file. The reference takes one item at a time through
// read_body_item; the fast loop takes runs of whole pairs through a table of what each pair
// does, made from the same rules when the program is built, and hands the rarer items to
// the reference's reader.
bool render_body_reference(const FileImage& file, std::size_t& pos, std::size_t bodyLength,
                           TextOut& out, Modifier& modifier, FirstBytes* firstBytes = nullptr);
bool render_body_fast(const FileImage& file, std::size_t& pos, std::size_t bodyLength, TextOut& out,
                      Modifier& modifier, FirstBytes* firstBytes = nullptr);
