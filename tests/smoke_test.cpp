// The worked example of a two-macro file, compiled by the real program.
#include <gtest/gtest.h>

#include "run.h"

// Runs the compiler on a source with slots 1 and 3 only and compares the written file byte for
// byte.
TEST(Smoke, CompilesTwoMacrosToTheDocumentedBytes)
{
    std::string folder = make_temp_folder();
    write_file(folder + "/a.txt", "{Fn+F1}=\"Home\",{SHIFT+HOME}x\r\n{Fn+F3}=\"Go\",{<B.MAC>Fn+F2}\r\n");
    RunResult run = run_program(kastrel_path(), {"a.txt"}, folder);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    // The gap at slot 2 stays three zero bytes; slot 3's 02 09 00 counts two title bytes and nine
    // body bytes.
    std::string expected = hex_bytes(
        "53 4D 0B 0E  04 08 00  00 00 00  02 09 00"
        "00 00 00  00 00 00  00 00 00  00 00 00  00 00 00  00 00 00  00 00 00"
        "48 6F 6D 65 83 7E 37 47 83 FE 78 2D 47 6F 77 77 02 42 2E 4D 41 43 00");
    EXPECT_EQ(describe_difference(expected, read_file(folder + "/a.MAC")), "");
    remove_folder(folder);
}
