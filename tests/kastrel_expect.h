// The in-memory compile of a source, and rows of sources with the files they compile to.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes.h"
#include "compile.h"
#include "macro_files.h"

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
