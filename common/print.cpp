// print_message and the print block shared by both programs.
#include "print.h"

#include <cstring>

void flush_printed(Printed& printed)
{
    if (printed.used == 0)
        return;
    if (printed.stream != nullptr) {
        // A reader that has gone away must not stop the run: the bytes are dropped.
        std::fwrite(printed.block.get(), 1, printed.used, printed.stream);
        std::fflush(printed.stream);
    } else {
        printed.kept.append(printed.block.get(), printed.used);
    }
    printed.used = 0;
}

void print_bytes(Printed& printed, const char* bytes, std::size_t count)
{
    while (count > 0) {
        std::size_t piece = count < PRINT_ROOM_LIMIT ? count : PRINT_ROOM_LIMIT;
        std::memcpy(print_room(printed, piece), bytes, piece);
        printed.used += piece;
        bytes += piece;
        count -= piece;
    }
}

void print_message(Printed& printed, const char* text)
{
    std::size_t length = 0;
    while (length < PRINT_MESSAGE_LIMIT && text[length] != '\0')
        ++length;
    print_bytes(printed, text, length);
}

const std::string& printed_text(Printed& printed)
{
    flush_printed(printed);
    return printed.kept;
}
