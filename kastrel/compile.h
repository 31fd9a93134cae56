// The whole compile in memory: source bytes in, printed text and file bytes out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct CompileResult {
    std::string printed;              // every byte the run prints, in order
    std::vector<unsigned char> file;  // the system macro file when ok
    bool ok = false;                  // false: a run-ending message is last in printed
};

CompileResult compile_source(const unsigned char* source, std::size_t size);
