// Properties that every run of the in-memory compile and render must have, shared by the
// fuzz targets. Each check returns nullptr when the property holds, or what failed.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "macro_file.h"

// Ends the run with a note on standard error when a check failed: libFuzzer keeps the input
// as a crash, and the corpus replay fails.
inline void require(const char* failure, const char* where)
{
    if (failure == nullptr)
        return;
    std::fprintf(stderr, "property failed in %s: %s\n", where, failure);
    std::abort();
}

// The lengths of slot 1 to 10 from the directory; the 34 bytes of header and directory
// must be there.
inline std::size_t title_length(const unsigned char* file, std::size_t slot)
{
    return file[DIRECTORY_OFFSET + DIRECTORY_ENTRY_SIZE * (slot - 1)];
}

inline std::size_t body_length(const unsigned char* file, std::size_t slot)
{
    const unsigned char* entry = file + DIRECTORY_OFFSET + DIRECTORY_ENTRY_SIZE * (slot - 1);
    return entry[1] + 256u * entry[2];  // low byte first
}

// The printed text of a compile: "skipped : " reports only, each with a value the compiler
// can report (an untypeable byte, a lead byte with its untypeable trail, or a key name that
// is not in the key-name table); then, when the run did not succeed, exactly one of the
// compiler's run-ending messages and nothing after it.
const char* check_compile_printed(const std::string& printed, bool ok);

// A system macro file as the compiler writes it: the four header bytes, every title within
// 55 bytes and without a quote, every body within 510 bytes, the lengths adding up to the
// file size, and every body made of whole items: typed characters with their own scan code,
// keys of the key-name table bare or in a bracket of their own modifier, Alt taps, and chain
// records with a number 1 to 10 and a name of at most 39 bytes.
const char* check_compiled_file(const std::vector<unsigned char>& file);

// The printed text of a render: empty when the render succeeded; otherwise exactly one of
// the two refusals, with the input name in place of its %s.
const char* check_render_printed(const std::string& printed, bool ok, const std::string& name);

// What a render must give, decided from the file's bytes alone.
enum ExpectedRender {
    RENDER_MUST_SUCCEED,    // a file the compiler could have written
    RENDER_NOT_MACRO_FILE,  // shorter than 2 bytes, or not 'S' 'M'
    RENDER_TRUNCATED,       // no complete directory, or lengths that point past the end
    RENDER_EITHER,          // only the walk over the items can tell
};
ExpectedRender expected_render(const unsigned char* file, std::size_t size, bool compilerShaped);

// Whether the printed text names the refusal the file must get.
const char* check_render_outcome(ExpectedRender expected, const std::string& printed,
                                 const std::string& name);

// A successful render's text: one header line per non-empty slot in slot order, each with
// its title, the first at the start of the text, the text ending in CR LF CR LF; empty when
// every slot is empty.
const char* check_render_text(const unsigned char* file, std::size_t size, const std::string& text);
