// Realistic macro sources for the benchmarks, one generator per kind of source, shared by
// make_source (files for the whole-process counts) and pipeline_bench (in-process timings).
#pragma once

#include <cstddef>
#include <string>

// A generated source and what compiling it prints: the number of "skipped" lines.
struct GeneratedSource {
    std::string text;
    std::size_t reports = 0;
};

enum SourceKindId {
    KIND_TYPED,
    KIND_KEYS,
    KIND_MIXED,
    KIND_HEADERS,
    KIND_COMMENTS,
    KIND_DOUBLE_BYTE,
    KIND_SPACES_IN_BRACES,
    KIND_UNTYPEABLE,
    KIND_UNTYPEABLE_TRAILS,
    KIND_UNKNOWN_KEYS,
    KIND_ROWLESS_LEADS,
    KIND_EMPTY_TITLES,
    KIND_CHAIN_CALLS,
    KIND_MANY_HEADERS,
    KIND_SPACE_LINES,
    KIND_LETTER_BREAKS,
    KIND_LEAD_BREAKS,
    KIND_LINE_BREAKS,
    KIND_CR_LINES,
    KIND_UTF8_LATIN,
    KIND_UTF8_JAPANESE,
    KIND_KEY_COPIES,
    KIND_REDEFINED,
    KIND_SPACED_HEADERS,
    KIND_HEADER_LINES,
    KIND_QUOTED_BODIES,
    KIND_CHAIN_FILES,
    KIND_BROKEN_KEYS,
    KIND_HIGH_MIXED,
    KIND_TYPED_REPORTS,
    KIND_BRACE_RUNS,
    KIND_UTF8_LINES,
    KIND_UTF8_COMMENTS,
    KIND_UTF8_KEY_NAMES,
    KIND_UTF8_JAPANESE_KEYS,
    SOURCE_KIND_COUNT,
};

struct SourceKind {
    const char* name;  // as the scripts name it
    bool reports;      // the kind is about "skipped" reports
    const char*
        codePages;  // how it is read: "-" as bytes, or the --code-page values, comma-separated
    const char* summary;  // one line for the usage text
};

extern const SourceKind source_kinds[SOURCE_KIND_COUNT];

// The kind of that name, or SOURCE_KIND_COUNT when there is none.
SourceKindId find_source_kind(const std::string& name);

// Definitions of one kind until at least size bytes are written; every body stays within
// the 510-byte limit, so the source compiles with exit status 0.
GeneratedSource make_kind_source(SourceKindId kind, std::size_t size);

// The sources of the largest file (5684 bytes): ten 55-character titles and ten 510-byte
// bodies, of typed characters or mostly of named keys with modifiers.
GeneratedSource largest_typed_source();
GeneratedSource largest_keys_source();
