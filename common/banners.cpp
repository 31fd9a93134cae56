// The usage banners, the help text's usage lines and the version texts of both programs.
#include "banners.h"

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

// After the banner in the help text, before the option lines.
const char* const KASTREL_HELP_USAGE = "Usage: kastrel [OPTION]... infile [outfile]\n";
const char* const MIRVANE_HELP_USAGE = "Usage: mirvane [OPTION]... infile [outfile]\n";

#define VERSION_TEXT(program)                                                                      \
    program " " KASTREL_PROJECT_VERSION "\n"                                                       \
            "Copyright (C) 2026 the " program " authors\n"                                         \
            "License MIT: <https://opensource.org/license/mit>\n"                                  \
            "This is free software: you are free to change and redistribute it.\n"                 \
            "There is NO WARRANTY, to the extent permitted by law.\n"

const char* const KASTREL_VERSION = VERSION_TEXT("kastrel");
const char* const MIRVANE_VERSION = VERSION_TEXT("mirvane");
