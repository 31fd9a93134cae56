// The whole render in memory: file bytes in, printed text and generated macro source out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "code_page.h"
#include "file_image.h"
#include "text_out.h"

struct RenderOptions {
    const CodePage* codePage = nullptr;  // set: the text is converted from it to UTF-8
    std::size_t keepLimit = SIZE_MAX;    // a longer text is checked but not kept
    std::FILE* textStream = nullptr;     // set: the text goes here, block by block
    bool eachMacro = false;              // set: RenderResult::macros holds each macro too
    bool locate = false;                 // messages begin "NAME: error: "
    // The listing: the size of the whole input, and whether it goes on past that uncounted.
    std::uint64_t fileSize = 0;
    bool moreFollows = false;
};

// One non-empty macro of a file as the renderer writes it, title and body apart.
struct RenderedMacro {
    std::size_t key;  // 1 to 10 for Fn+F1 to Fn+F10
    std::size_t titleLength;
    std::size_t bodyLength;
    std::string title;  // the title's text (in UTF-8 with a code page)
    std::string body;   // the body's text, without the line ends after it
};

struct RenderResult {
    std::string printed;       // every byte the run prints, in order
    std::string text;          // the generated text when ok, unless it went to the stream
    bool ok = false;           // false: a run-ending message is in printed
    bool textKept = true;      // false: longer than keepLimit, to be made again into a stream
    bool writeFailed = false;  // a write to the stream failed
    std::vector<RenderedMacro> macros;  // with RenderOptions::eachMacro: every macro on its own
    // The text without a code page: the keys (1 to 10), in order, of the macros that hold a
    // typed double-byte first byte that the text cannot carry back to kastrel (lead_notes.h);
    // complete where the text was kept or written.
    std::vector<std::size_t> keysLosingFirstBytes;
};

// Checks the file and renders every non-empty slot: the definition header line ended by a
// line feed alone, the body, then CR LF CR LF. inputName is the name as opened, for the
// messages. The modifier state starts at none and lasts the whole run.
RenderResult render_file(const unsigned char* bytes, std::size_t size, const std::string& inputName,
                         const RenderOptions& options = RenderOptions());

// A message that carries the input name in place of its %s; names of any length.
void print_named(std::string& printed, const char* format, const std::string& name);

enum FileRefusal {
    NOT_MACRO_FILE,  // "NAME : this is not system macro file"
    TRUNCATED_FILE,  // "NAME : this system macro file is truncated"
};

// A refusal of the input by its name; located, "NAME: error: " and the refusal.
void print_refusal(std::string& printed, FileRefusal refusal, const std::string& inputName,
                   bool locate);

// Checks the file's header: true when it is fit to read; otherwise prints the refusal and
// gives false.
bool header_fits(const FileImage& file, const std::string& inputName, bool locate,
                 std::string& printed);

// "byte 0xNN has no character in code page CP"; located, after "NAME: error: ".
void print_no_character(std::string& printed, unsigned char byte, const CodePage& codePage,
                        const std::string& inputName, bool locate);

// What writes the text of a file whose header fits: the text of its slots, or the listing.
// False when an item needs bytes past the end of the file.
using WriteSlots = bool (*)(const FileImage& file, TextOut& out, const RenderOptions& options,
                            RenderResult& result);

enum TextConversion {
    TEXT_IN_CODE_PAGE,  // the text is in the file's code page: converted with options.codePage
    TEXT_AS_MADE,       // the text is made as it is written
};

// The run over one file that the text and the listing share: the header refused or passed,
// the text written, then the refusals that only the whole text shows (an item past the end of
// the file, a byte without a character) and what was made of it. mostText: the most text the
// file can give (0 where that is not known); when it is more than is kept, the text is first
// only checked.
RenderResult make_file_text(const unsigned char* bytes, std::size_t size,
                            const std::string& inputName, const RenderOptions& options,
                            WriteSlots write_slots, TextConversion conversion,
                            std::size_t mostText = 0);
