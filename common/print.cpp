// print_message and the fixed texts shared by both programs.
#include "print.h"

void print_message(std::string& printed, const char* text)
{
    for (std::size_t i = 0; i < PRINT_MESSAGE_LIMIT && text[i] != '\0'; ++i)
        printed.push_back(text[i]);
}

// Four lines of 88 characters in all: program line, empty line, usage line, empty line.
const char* const KASTREL_USAGE =
    "kastrel 1.0 macro compiler  written by its authors\n\n   usage: kastrel infile [outfile]\n\n";
const char* const MIRVANE_USAGE =
    "mirvane 1.0 macro renderer  written by its authors\n\n   usage: mirvane infile [outfile]\n\n";
const char* const KASTREL_VERSION = "kastrel 1.0\n";
const char* const MIRVANE_VERSION = "mirvane 1.0\n";
