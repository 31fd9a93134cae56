// Offsets to protocol positions and back.
#include "positions.h"

bool is_line_break(char c)
{
    return c == '\n' || c == '\r';
}

void step_cursor(const std::string& text, TextCursor& cursor)
{
    const unsigned char b = static_cast<unsigned char>(text[cursor.offset]);
    if (b == '\n' || b == '\r') {
        if (b == '\r' || !cursor.afterCr)
            ++cursor.line;
        cursor.bytes = 0;
        cursor.units = 0;
        cursor.afterCr = b == '\r';
    } else {
        cursor.afterCr = false;
        ++cursor.bytes;
        if ((b & 0xC0) != 0x80)
            cursor.units += b >= 0xF0 ? 2 : 1;  // four UTF-8 bytes: a surrogate pair
    }
    ++cursor.offset;
}

void index_positions(const std::string& text, TextPositions& positions)
{
    positions.marks.clear();
    TextCursor cursor;
    positions.marks.push_back(cursor);
    while (cursor.offset < text.size()) {
        const std::size_t next = positions.marks.size() * POSITION_STEP;
        const std::size_t stop = text.size() < next ? text.size() : next;
        // Printable ASCII, the most of any text, one byte and one unit each.
        while (cursor.offset < stop) {
            const unsigned char c = static_cast<unsigned char>(text[cursor.offset]);
            if (c >= 0x20 && c < 0x80) {
                ++cursor.bytes;
                ++cursor.units;
                cursor.afterCr = false;
                ++cursor.offset;
            } else {
                step_cursor(text, cursor);
            }
        }
        // A mark stands between characters, never inside one.
        while (cursor.offset < text.size() && (text[cursor.offset] & 0xC0) == 0x80)
            step_cursor(text, cursor);
        if (cursor.offset >= next)
            positions.marks.push_back(cursor);
    }
}

std::size_t cursor_character(const TextPositions& positions, const TextCursor& cursor)
{
    return positions.utf8 ? cursor.bytes : cursor.units;
}

void move_cursor(const std::string& text, const TextPositions& positions, TextCursor& cursor,
                 std::size_t offset)
{
    if (offset > text.size())
        offset = text.size();
    // The mark at or before the offset: the one of its step, or the one before when that one
    // stands a few bytes on, past a character.
    std::size_t mark = offset / POSITION_STEP;
    if (mark >= positions.marks.size())
        mark = positions.marks.size() - 1;
    if (positions.marks[mark].offset > offset)
        --mark;
    if (cursor.offset > offset || positions.marks[mark].offset > cursor.offset)
        cursor = positions.marks[mark];
    while (cursor.offset < offset)
        step_cursor(text, cursor);
}

Position position_of(const std::string& text, const TextPositions& positions, std::size_t offset)
{
    TextCursor cursor;
    move_cursor(text, positions, cursor, offset);
    return Position{cursor.line, cursor_character(positions, cursor)};
}

namespace {

bool before(const TextPositions& positions, const TextCursor& cursor, Position position)
{
    return cursor.line < position.line ||
           (cursor.line == position.line &&
            cursor_character(positions, cursor) < position.character);
}

}  // namespace

std::size_t offset_of(const std::string& text, const TextPositions& positions, Position position)
{
    // The last mark at or before the position.
    std::size_t low = 0;
    std::size_t high = positions.marks.size();
    while (high - low > 1) {
        const std::size_t mid = (low + high) / 2;
        if (before(positions, positions.marks[mid], position) ||
            (positions.marks[mid].line == position.line &&
             cursor_character(positions, positions.marks[mid]) == position.character))
            low = mid;
        else
            high = mid;
    }
    TextCursor cursor = positions.marks[low];
    while (cursor.offset < text.size() && before(positions, cursor, position)) {
        const char c = text[cursor.offset];
        if (c == '\n' && cursor.afterCr) {
            step_cursor(text, cursor);  // the rest of a CR LF before the line
            continue;
        }
        if (cursor.line == position.line && is_line_break(c))
            break;  // past the line's end: at its end
        if (cursor.line == position.line && (c & 0xC0) != 0x80) {
            // A character that would go past the position is not entered.
            TextCursor next = cursor;
            step_cursor(text, next);
            while (next.offset < text.size() && (text[next.offset] & 0xC0) == 0x80)
                step_cursor(text, next);
            if (cursor_character(positions, next) > position.character)
                break;
            cursor = next;
            continue;
        }
        step_cursor(text, cursor);
    }
    // A LF right after a CR belongs to the line break before the position.
    if (cursor.offset < text.size() && cursor.afterCr && text[cursor.offset] == '\n')
        step_cursor(text, cursor);
    return cursor.offset;
}
