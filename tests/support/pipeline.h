// The in-memory compile and render on test strings: single runs, rows of a compile table, and
// the round trip from source to file to text and back to the same file.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macro_files.h"
#include "render_file.h"

struct Compiled {
    std::string printed;
    std::string file;  // empty when the run ended with a diagnostic
    bool ok = false;
};

Compiled compile_text(const std::string& source);

// The bytes are copied into a buffer of exactly their size, so that the sanitizer build
// catches any read past the end of the file.
RenderResult render_bytes(const std::string& file, const std::string& name = "IN.MAC");

// A row of a compile table: the source, what it prints and, when it succeeds, its file.
struct CompileCase {
    const char* label;
    std::string source;
    std::string printed;
    bool ok;
    std::vector<ExpectedSlot> slots;  // the whole file when ok
};

void check_compile(const CompileCase& c);

// Compiles source, renders the file under renderName and compiles the text: neither compile
// reports anything, the render prints nothing, and the text compiles to the same file.
testing::AssertionResult round_trip(const std::string& source,
                                    const std::string& renderName = "RT.MAC");

// The same, when source must first compile to expectedFile.
testing::AssertionResult round_trip_from(const std::string& expectedFile, const std::string& source,
                                         const std::string& renderName);
