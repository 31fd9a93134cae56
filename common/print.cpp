// print_message and the fixed texts shared by both programs.
#include "print.h"

void print_message(std::string& printed, const char* text)
{
    for (std::size_t i = 0; i < PRINT_MESSAGE_LIMIT && text[i] != '\0'; ++i)
        printed.push_back(text[i]);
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
