// Places in a document as the protocol counts them: lines end at CR, LF or CR LF; characters
// count UTF-16 code units, or bytes when UTF-8 was agreed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct Position {
    std::size_t line = 0;
    std::size_t character = 0;
};

// A place in the text with what the protocol calls it.
struct TextCursor {
    std::size_t offset = 0;
    std::size_t line = 0;
    std::size_t bytes = 0;  // in the line, as UTF-8
    std::size_t units = 0;  // in the line, as UTF-16
    bool afterCr = false;   // the byte before was a CR, so a LF here ends no further line
};

// Cursors about every POSITION_STEP bytes (at the first character boundary from each multiple
// of it), so that a place is found from the nearest one.
constexpr std::size_t POSITION_STEP = 512;

struct TextPositions {
    bool utf8 = false;  // characters count bytes
    std::vector<TextCursor> marks;
};

void index_positions(const std::string& text, TextPositions& positions);

// One byte on.
void step_cursor(const std::string& text, TextCursor& cursor);

std::size_t cursor_character(const TextPositions& positions, const TextCursor& cursor);

Position position_of(const std::string& text, const TextPositions& positions, std::size_t offset);

// The offset of a position; a character past its line's end stands at that end, a line past
// the text's end at the end, a place inside a character at its start.
std::size_t offset_of(const std::string& text, const TextPositions& positions, Position position);

// Moves the cursor on to offset (from where it is, or from the nearest mark before).
void move_cursor(const std::string& text, const TextPositions& positions, TextCursor& cursor,
                 std::size_t offset);

bool is_line_break(char c);
