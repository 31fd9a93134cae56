// Inputs the fuzz targets found, each kept as a seed in fuzz/corpus/ and pinned down here.
#include <gtest/gtest.h>

#include <string>

#include "bytes.h"
#include "macro_files.h"
#include "pipeline.h"

// fuzz/corpus/compile/key-token-cut-after-brace.txt: a quoted stretch puts a NUL right after a
// key token's '{'; the name then ends at the NUL, and the report holds the brace alone.
TEST(FuzzRegression, CompileFindings)
{
    const CompileCase cases[] = {
        {"a key token cut by a NUL right after its brace is reported as the brace alone",
         with_nul("{Fn+F1}=\"\",a\"{\0\"}"),
         "skipped : {\n",
         true,
         {{1, "", "61 1E 22 28"}}},
    };
    for (const CompileCase& c : cases)
        check_compile(c);
}

// fuzz/corpus/roundtrip/brackets-kept-apart.txt: an untypeable character between two keys of
// one modifier ends the merge but leaves no bytes, so the file holds two brackets side by
// side; their text has the two keys next to each other, which compiles to one bracket. The
// round-trip target leaves such files out.
TEST(FuzzRegression, BracketsKeptApartByAnUntypeableCharacterMergeWhenReadBack)
{
    const Compiled first = compile_text("{Fn+F1}=\"m\",{Shift+Up}\x01{Shift+Down}");
    EXPECT_EQ(first.printed, "skipped : \x01\n");
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(describe_difference(expected_file({{1, "m", "83 7E 38 48 83 FE 83 7E 32 50 83 FE"}}),
                                  first.file),
              "");

    const RenderResult text = render_bytes(first.file, "RT.MAC");
    ASSERT_TRUE(text.ok) << text.printed;
    EXPECT_EQ(text.text, "{Fn+F1}=\"m\",\n{Shift+Up}{Shift+Down}\r\n\r\n");

    const Compiled second = compile_text(text.text);
    EXPECT_EQ(second.printed, "");
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(
        describe_difference(expected_file({{1, "m", "83 7E 38 48 32 50 83 FE"}}), second.file), "");
}
