// print_message, the print block and the fixed texts shared by both programs.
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

// KASTREL_PROJECT_VERSION is the project's version, defined by the build.
#ifndef KASTREL_PROJECT_VERSION
#error "KASTREL_PROJECT_VERSION is defined by common/CMakeLists.txt"
#endif

// Four lines: program line, empty line, usage line, empty line; 88 characters in all for a
// three-character version.
const char* const KASTREL_USAGE =
    "kastrel " KASTREL_PROJECT_VERSION " macro compiler  written by its authors\n\n"
    "   usage: kastrel infile [outfile]\n\n";
const char* const MIRVANE_USAGE =
    "mirvane " KASTREL_PROJECT_VERSION " macro renderer  written by its authors\n\n"
    "   usage: mirvane infile [outfile]\n\n";
const char* const KASTREL_VERSION = "kastrel " KASTREL_PROJECT_VERSION "\n";
const char* const MIRVANE_VERSION = "mirvane " KASTREL_PROJECT_VERSION "\n";
