// One compile followed element by element: the findings of the language service in offsets of
// the source as read, before they are turned into places in the document's text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "compile.h"
#include "language_service.h"
#include "macro_file.h"

// A diagnostic in offsets of the source as read; its texts in the source's own bytes (Latin-1
// without a code page, UTF-8 with one).
struct Finding {
    TextRange range;
    Severity severity = SEVERITY_WARNING;
    std::string code;
    std::string message;
    bool lint = false;
    bool hasRelated = false;
    TextRange related;
    std::string relatedMessage;
    std::vector<QuickFix> fixes;  // ranges in the source as read
};

// What the compile met for one slot: its last header, the length of its last closed body.
struct SlotFacts {
    bool defined = false;
    TextRange header;  // the key token
    std::size_t titleOpen = NO_OFFSET;
    std::size_t titleClose = NO_OFFSET;
    std::size_t titleBytes = 0;  // as the compiler stored it
    bool bodyKnown = false;
    std::size_t bodyBytes = 0;
    std::size_t wholeEnd = 0;  // the end of the last element of its last body
};

// What an answer needs; the rest is not gathered.
struct AnalysisWants {
    bool findings = true;
    bool comments = false;  // the comments' places (tokens need them too)
    bool tokens = false;
    bool hover = false;
    std::size_t hoverOffset = 0;
    bool reportLines = false;  // the run's printed lines, for kastrel --lint
    std::string sourceName;    // NAME in those lines
};

// One printed line of kastrel --lint: a message of the run as printed, or a lint.
struct ListingLine {
    std::size_t offset;
    bool lint;
    std::string text;  // a lint: "TEXT [CODE]"; a message: its whole line as printed
};

struct Analysis {
    std::vector<Finding> findings;  // at most MAX_DIAGNOSTICS
    std::size_t findingsLeft = 0;   // found past the limit
    std::vector<SourceToken> tokens;
    SlotFacts slots[MACRO_SLOT_COUNT];
    std::vector<TextRange> comments;
    bool ran = false;  // the run got through the pre-pass
    bool ok = false;   // the run ended without a run-ending message
    HoverFacts hover;  // in offsets of the source as read
    std::vector<ListingLine> lines;
    std::vector<unsigned char> file;
};

// Compiles source (bytes as read: UTF-8 with a code page) and gathers what wants asks for.
void analyse_source(const unsigned char* source, std::size_t size, const ServiceSettings& settings,
                    const AnalysisWants& wants, Analysis& analysis);

// The texts of a finding shown as UTF-8 when the source's bytes are Latin-1.
std::string latin1_to_utf8(const std::string& bytes);
