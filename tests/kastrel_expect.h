// Expected system macro files written out slot by slot, and the in-memory compile of a source.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes.h"
#include "compile.h"

// One defined slot of an expected file: its number 1 to 10, title bytes and body in hex.
struct ExpectedSlot {
    int key;
    std::string title;
    std::string bodyHex;
};

// Header, ten directory entries, then title and body of each slot in key order.
inline std::string expected_file(const std::vector<ExpectedSlot>& slots)
{
    std::string titles[10];
    std::string bodies[10];
    for (const ExpectedSlot& s : slots) {
        titles[s.key - 1] = s.title;
        bodies[s.key - 1] = hex_bytes(s.bodyHex);
    }
    std::string file = "SM\x0B\x0E";
    for (int k = 0; k < 10; ++k) {
        file.push_back(static_cast<char>(titles[k].size()));
        file.push_back(static_cast<char>(bodies[k].size() & 0xFF));
        file.push_back(static_cast<char>(bodies[k].size() >> 8));
    }
    for (int k = 0; k < 10; ++k)
        file += titles[k] + bodies[k];
    return file;
}

struct Compiled {
    std::string printed;
    std::string file;  // empty when the run ended with a diagnostic
    bool ok = false;
};

inline Compiled compile_text(const std::string& source)
{
    CompileResult r =
        compile_source(reinterpret_cast<const unsigned char*>(source.data()), source.size());
    Compiled c;
    c.printed = r.printed;
    c.file.assign(r.file.begin(), r.file.end());
    c.ok = r.ok;
    return c;
}

// A row of a compile table: the source, what it prints and, when it succeeds, its file.
struct CompileCase {
    const char* label;
    std::string source;
    std::string printed;
    bool ok;
    std::vector<ExpectedSlot> slots;  // the whole file when ok
};

inline void check_compile(const CompileCase& c)
{
    SCOPED_TRACE(c.label);
    Compiled got = compile_text(c.source);
    EXPECT_EQ(got.printed, c.printed);
    EXPECT_EQ(got.ok, c.ok);
    if (c.ok && got.ok) {
        EXPECT_EQ(describe_difference(expected_file(c.slots), got.file), "");
    }
}
