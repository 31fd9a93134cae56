// The whole compile in memory: source bytes in, printed text and file bytes out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "code_page.h"
#include "source_events.h"
#include "source_map.h"

struct CompileOptions {
    const CodePage* codePage = nullptr;  // the source is UTF-8, typed in this code page
    bool strict = false;                 // a "skipped" report ends the run
    bool quiet = false;                  // no "skipped" report but the one that ends the run
    bool locate =
        false;  // diagnostics start with "NAME:LINE:COLUMN: " and "error: " or "warning: "
    std::string sourceName;              // NAME in located diagnostics
    std::FILE* reportStream = nullptr;   // what the run prints goes here as it arises
    std::size_t reportLimit = SIZE_MAX;  // reports past this many are only counted
    // Set: the reports after the texts shown (without places) come to this many bytes are only
    // counted.
    std::size_t reportTextLimit = SIZE_MAX;
    // Located: the reports past this many are printed without their places and have no
    // diagnostic; CompileResult::unplacedAt says where they start in printed.
    std::size_t placeLimit = SIZE_MAX;
    // Set: every diagnostic and every element of the source goes to it as it arises, located
    // (locate is implied); then nothing is printed or kept in the result.
    const SourceListener* listener = nullptr;
};

// A located diagnostic of a run kept in memory: its place, its message (line feed included,
// without the place and the mark) and whether it is a warning (a report the run goes on after)
// or an error.
struct Diagnostic {
    std::size_t line;
    std::size_t column;
    std::string text;
    bool warning = false;
};

struct CompileResult {
    std::string printed;              // every byte the run prints, in order (none with a stream)
    std::vector<unsigned char> file;  // the system macro file when ok
    bool ok = false;                  // false: a run-ending message is last in printed
    std::vector<Diagnostic> diagnostics;  // with locate and no stream: each one, in order
    std::size_t moreReports = 0;          // reports past reportLimit, neither printed nor kept
    std::size_t unplacedAt = std::string::npos;  // the first report printed without its place
};

CompileResult compile_source(const unsigned char* source, std::size_t size,
                             const CompileOptions& options = CompileOptions());
