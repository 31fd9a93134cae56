// The in-memory compile and render driven from test strings.
#include "pipeline.h"

#include "bytes.h"
#include "compile.h"

namespace {

// Runs test strings through the compiler and renderer in memory and checks what comes back.
// compile_text and render_bytes adapt strings to the byte buffers those calls take. The round trip
// chains them as compile, render, compile, and stops at the first step that fails, with that
// step's output in the message. check_compile instead tests one table row.
testing::AssertionResult check_round_trip(const std::string* expectedFile,
                                          const std::string& source, const std::string& renderName)
{
    const Compiled first = compile_text(source);
    if (!first.ok || !first.printed.empty())
        return testing::AssertionFailure()
               << "the source does not compile cleanly: " << first.printed;
    // A null expectedFile skips this comparison, which is how round_trip differs from
    // round_trip_from.
    if (expectedFile != nullptr) {
        const std::string wrong = describe_difference(*expectedFile, first.file);
        if (!wrong.empty())
            return testing::AssertionFailure() << "the source compiles to other bytes:\n" << wrong;
    }
    const RenderResult text = render_bytes(first.file, renderName);
    if (!text.ok || !text.printed.empty())
        return testing::AssertionFailure() << "the file does not render: " << text.printed;
    const Compiled second = compile_text(text.text);
    if (!second.ok || !second.printed.empty())
        return testing::AssertionFailure()
               << "the text does not compile cleanly: " << second.printed << "\ntext:\n"
               << text.text;
    // The files are compared, not the texts, because rendering may change the spelling:
    // {SHIFT+HOME} comes back as {Shift+Home} yet stands for the same bytes.
    const std::string back = describe_difference(first.file, second.file);
    if (!back.empty())
        return testing::AssertionFailure() << "the text compiles to other bytes:\n"
                                           << back << "\ntext:\n"
                                           << text.text;
    return testing::AssertionSuccess();
}

}  // namespace

Compiled compile_text(const std::string& source)
{
    CompileResult r =
        compile_source(reinterpret_cast<const unsigned char*>(source.data()), source.size());
    Compiled c;
    c.printed = r.printed;
    c.file = as_string(r.file);
    c.ok = r.ok;
    return c;
}

RenderResult render_bytes(const std::string& file, const std::string& name)
{
    // The named vector keeps the bytes alive while render_file reads them through the pointer.
    const std::vector<unsigned char> bytes = as_bytes(file);
    return render_file(bytes.data(), bytes.size(), name);
}

void check_compile(const CompileCase& c)
{
    SCOPED_TRACE(c.label);
    Compiled got = compile_text(c.source);
    EXPECT_EQ(got.printed, c.printed);
    EXPECT_EQ(got.ok, c.ok);
    // The slots describe a file only for a row that should succeed. If the run failed
    // unexpectedly, the checks above have already reported it, and comparing bytes would only add
    // noise.
    if (c.ok && got.ok) {
        EXPECT_EQ(describe_difference(expected_file(c.slots), got.file), "");
    }
}

testing::AssertionResult round_trip(const std::string& source, const std::string& renderName)
{
    return check_round_trip(nullptr, source, renderName);
}

testing::AssertionResult round_trip_from(const std::string& expectedFile, const std::string& source,
                                         const std::string& renderName)
{
    return check_round_trip(&expectedFile, source, renderName);
}
