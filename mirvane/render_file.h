// The whole render in memory: file bytes in, printed text and generated macro source out.
#pragma once

#include <cstddef>
#include <string>

struct RenderResult {
    std::string printed;  // every byte the run prints, in order
    std::string text;     // the generated macro source when ok
    bool ok = false;      // false: a run-ending message is in printed
};

// Checks the file and renders every non-empty slot: the definition header line ended by a
// line feed alone, the body, then CR LF CR LF. inputName is the name as opened, for the
// messages. The modifier state starts at none and lasts the whole run.
RenderResult render_file(const unsigned char* bytes, std::size_t size,
                         const std::string& inputName);
