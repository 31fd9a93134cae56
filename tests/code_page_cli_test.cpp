// Both built programs run with --code-page: files and standard streams, what they print and
// where, their exit status and every file they leave, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes.h"
#include "expected_messages.h"
#include "macro_files.h"
#include "program_test.h"

namespace {

// Characters in UTF-8.
const std::string E_ACUTE = "\xC3\xA9";
const std::string EURO = "\xE2\x82\xAC";
const std::string NICHI = "\xE6\x97\xA5";  // 93 FA in 932
const std::string HON = "\xE6\x9C\xAC";    // 96 7B in 932
const std::string GO = "\xE8\xAA\x9E";     // 8C EA in 932

// A macro in Japanese: its source, the file kastrel --code-page=932 makes of it (hon's second
// byte is '{', so hon is skipped), and the text mirvane --code-page=932 renders of that file.
const std::string JAPANESE_SOURCE = "{Fn+F1}=\"" + NICHI + "\"," + NICHI + HON + GO + "{ENTER}\r\n";
// A typed character is its byte and then its scan code, so nichi (93 FA) becomes 93 2D FA FF,
// while the title holds the bare code-page bytes. Nothing stands for hon; 0D 1C is the Enter key.
const std::string JAPANESE_FILE = expected_file({{1, "\x93\xFA", "93 2D FA FF 8C FF EA 07 0D 1C"}});
// The renderer starts a new line after the title's comma, writes key names in its own spelling and
// ends each macro with two line breaks, so this differs from the source even apart from hon.
const std::string JAPANESE_TEXT = "{Fn+F1}=\"" + NICHI + "\",\n" + NICHI + GO + "{Enter}\r\n\r\n";
const std::string JAPANESE_REPORT = "skipped : " + HON + "\n";

// Accented text in 850, with a chain call: source, file and text.
const std::string LATIN_SOURCE =
    "{Fn+F2}=\"Caf" + E_ACUTE + "\",caf" + E_ACUTE + "{<" + E_ACUTE + ".MAC>Fn+F3}\r\n";
// After the four typed characters, 77 77 marks the chain call and 03 goes with Fn+F3; the file
// name follows as bare code-page bytes without scan codes, ended by a zero.
const std::string LATIN_FILE =
    expected_file({{2, "Caf\x82", "63 2E 61 1E 66 21 82 FF 77 77 03 82 2E 4D 41 43 00"}});
const std::string LATIN_TEXT =
    "{Fn+F2}=\"Caf" + E_ACUTE + "\",\ncaf" + E_ACUTE + "{<" + E_ACUTE + ".MAC>Fn+F3}\r\n\r\n";

// A file whose text 932 has no character for: a typed 0x80.
const std::string NO_CHARACTER_FILE = expected_file({{1, "T", "41 1E 80 FF"}});

// Runs the programs in a temporary folder of the test's own, so that plain file names work as
// arguments and the folder's full contents can be compared at the end.
class CodePageCli : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return folder.file(name); }
    void put(const std::string& name, const std::string& bytes) const
    {
        write_file(path(name), bytes);
    }
    RunResult kastrel(const std::vector<std::string>& args, const RunOptions& options = {}) const
    {
        return run_program(kastrel_path(), args, folder.path, options);
    }
    RunResult mirvane(const std::vector<std::string>& args, const RunOptions& options = {}) const
    {
        return run_program(mirvane_path(), args, folder.path, options);
    }
    void expect_files(const Files& after) const
    {
        const Files got = folder_files(folder.path);
        // The sizes are compared as well as each expected name, so that an extra file fails the
        // check too.
        EXPECT_EQ(got.size(), after.size());
        for (const auto& [name, bytes] : after) {
            SCOPED_TRACE(name);
            const auto found = got.find(name);
            // Leaves this helper before the iterator is read; the calling test goes on.
            ASSERT_NE(found, got.end()) << "missing file";
            EXPECT_EQ(describe_difference(bytes, found->second), "");
        }
    }

    // Made anew for each test, as the test framework builds a new fixture object for each one.
    const TempFolder folder;
};

RunOptions with_stdin(const std::string& bytes)
{
    RunOptions options;
    options.stdinBytes = bytes;
    return options;
}

TEST_F(CodePageCli, KastrelWritesTheCodePageBytes)
{
    put("latin.txt", LATIN_SOURCE);
    put("jp.txt", JAPANESE_SOURCE);
    RunResult latin = kastrel({"--code-page=850", "latin.txt"});
    EXPECT_EQ(latin.out, "");
    EXPECT_EQ(latin.err, "");
    EXPECT_EQ(latin.status, 0);
    RunResult jp = kastrel({"jp.txt", "--locate", "jp", "--code-page=932"});
    EXPECT_EQ(jp.out, "jp.txt:1:18: warning: " + JAPANESE_REPORT);
    EXPECT_EQ(jp.err, "");
    EXPECT_EQ(jp.status, 0);
    expect_files({{"latin.txt", LATIN_SOURCE},
                  {"latin.MAC", LATIN_FILE},
                  {"jp.txt", JAPANESE_SOURCE},
                  {"jp.MAC", JAPANESE_FILE}});
}

TEST_F(CodePageCli, KastrelEndsTheRunAndWritesNothing)
{
    const std::string old = "SM former contents of the output";
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::string source;
        std::string out;
    };
    const Case cases[] = {
        {"a character 437 lacks",
         {"--code-page=437", "src.txt", "old.MAC"},
         "{Fn+F1}=\"\"," + EURO,
         text_cannot_type("20AC", 437)},
        {"a character 932 lacks, located",
         {"--code-page=932", "--locate", "src.txt", "new"},
         "{Fn+F1}=\"\",caf" + E_ACUTE,
         "src.txt:1:15: error: " + text_cannot_type("00E9", 932)},
        {"bytes that are not UTF-8",
         {"--code-page=850", "src.txt", "old.MAC"},
         "{Fn+F1}=\"\",caf\xE9",
         TEXT_NOT_UTF8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TempFolder rowFolder;
        write_file(rowFolder.file("src.txt"), c.source);
        write_file(rowFolder.file("old.MAC"), old);
        const RunResult run = run_program(kastrel_path(), c.args, rowFolder.path);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 1);
        const Files after = folder_files(rowFolder.path);
        EXPECT_EQ(after, (Files{{"src.txt", c.source}, {"old.MAC", old}}));
    }
}

TEST_F(CodePageCli, KastrelThroughStandardStreams)
{
    const RunResult good =
        kastrel({"--code-page=932", "--locate", "-"}, with_stdin("\xEF\xBB\xBF" + JAPANESE_SOURCE));
    EXPECT_EQ(describe_difference(JAPANESE_FILE, good.out), "");
    EXPECT_EQ(good.err, "-:1:21: warning: " + JAPANESE_REPORT);
    EXPECT_EQ(good.status, 0);

    const RunResult bad =
        kastrel({"--locate", "--code-page=437", "-"}, with_stdin("\r\n{Fn+F1}=\"\"," + NICHI));
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "-:2:12: error: " + text_cannot_type("65E5", 437));
    EXPECT_EQ(bad.status, 1);
    expect_files({});
}

TEST_F(CodePageCli, MirvaneWritesUtf8)
{
    put("JP.MAC", JAPANESE_FILE);
    put("LATIN.MAC", LATIN_FILE);
    const RunResult jp = mirvane({"--code-page=932", "JP.MAC", "jp.txt"});
    EXPECT_EQ(jp.out, "");
    EXPECT_EQ(jp.status, 0);
    // LATIN is completed to LATIN.MAC, and the text's name is made from it with .TXT.
    const RunResult latin = mirvane({"LATIN", "--code-page=850"});
    EXPECT_EQ(latin.out, "");
    EXPECT_EQ(latin.status, 0);
    expect_files({{"JP.MAC", JAPANESE_FILE},
                  {"jp.txt", JAPANESE_TEXT},
                  {"LATIN.MAC", LATIN_FILE},
                  {"LATIN.TXT", LATIN_TEXT}});
}

TEST_F(CodePageCli, MirvaneRefusesAByteWithoutACharacterAndWritesNothing)
{
    put("BAD.MAC", NO_CHARACTER_FILE);
    put("old.txt", "former text");
    const RunResult named = mirvane({"--code-page=932", "BAD.MAC", "old.txt"});
    EXPECT_EQ(named.out, text_no_character("80", 932));
    EXPECT_EQ(named.err, "");
    EXPECT_EQ(named.status, 1);
    // An 'A' comes before the bad byte, yet standard output must stay empty, so the whole text has
    // to pass the conversion before its first byte goes out.
    const RunResult streamed = mirvane({"--code-page=932", "-"}, with_stdin(NO_CHARACTER_FILE));
    EXPECT_EQ(streamed.out, "");
    EXPECT_EQ(streamed.err, text_no_character("80", 932));
    EXPECT_EQ(streamed.status, 1);
    // The same byte is a character of the single-byte pages.
    const RunResult single = mirvane({"--code-page=437", "-"}, with_stdin(NO_CHARACTER_FILE));
    EXPECT_EQ(single.out, "{Fn+F1}=\"T\",\nA\xC3\x87\r\n\r\n");
    EXPECT_EQ(single.status, 0);
    expect_files({{"BAD.MAC", NO_CHARACTER_FILE}, {"old.txt", "former text"}});
}

TEST_F(CodePageCli, MirvaneThroughStandardStreamsAndDump)
{
    const RunResult text = mirvane({"-", "--code-page=932"}, with_stdin(JAPANESE_FILE));
    EXPECT_EQ(describe_difference(JAPANESE_TEXT, text.out), "");
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(text.status, 0);

    const RunResult dump = mirvane({"--dump", "--code-page=932", "-"}, with_stdin(JAPANESE_FILE));
    EXPECT_EQ(dump.err, "");
    EXPECT_EQ(dump.status, 0);
    // The title starts at offset 0x22 and takes two bytes, so the body starts at 0x24. The typed
    // pair is named whole on the row of its first byte; the 44 spaces fill the byte column up to
    // the description.
    EXPECT_NE(dump.out.find("\n000022  93 FA" + std::string(44, ' ') + "Fn+F1 title \"" + NICHI +
                            "\"\n000024  93 2D" + std::string(44, ' ') + NICHI +
                            "  typed, first byte\n"),
              std::string::npos)
        << dump.out;
}

// kastrel's file through mirvane and back, every step a built program on standard streams.
TEST_F(CodePageCli, BothProgramsCarryUtf8TextThrough)
{
    struct Case {
        const char* page;
        std::string source, file, text, report;
    };
    const Case cases[] = {
        {"932", JAPANESE_SOURCE, JAPANESE_FILE, JAPANESE_TEXT, JAPANESE_REPORT},
        {"850", LATIN_SOURCE, LATIN_FILE, LATIN_TEXT, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const std::string option = std::string("--code-page=") + c.page;
        const RunResult compiled = kastrel({option, "-"}, with_stdin(c.source));
        EXPECT_EQ(compiled.err, c.report);
        // The next step reads this output, so a wrong file ends the test here.
        ASSERT_EQ(describe_difference(c.file, compiled.out), "");
        const RunResult rendered = mirvane({option, "-"}, with_stdin(compiled.out));
        ASSERT_EQ(describe_difference(c.text, rendered.out), "");
        const RunResult again = kastrel({option, "-"}, with_stdin(rendered.out));
        // hon was dropped by the first compile and is not in the rendered text, so this time there
        // is nothing to report.
        EXPECT_EQ(again.err, "");
        EXPECT_EQ(describe_difference(c.file, again.out), "");
    }
    expect_files({});
}

// A text over 1 MiB is not kept: the file is rendered a second time straight into the output,
// converted block by block there too.
TEST_F(CodePageCli, LongTextIsConvertedWhenItIsWrittenStraightOut)
{
    // Each unit is {Ctrl+BackSp} and a typed nichi: 16 bytes of text from 6 bytes of body.
    const std::string unit = hex_bytes("7F 0E 93 2D FA FF");
    std::string text;
    std::string body;
    // 6 bytes times 10922 is 65532, so a body stays under 64 KiB, even with the 2 bytes added to
    // the last one below. Ten slots of 16 * 10922 = 174752 bytes make over 1.7 million bytes of
    // text.
    for (int i = 0; i < 10922; ++i)
        body += unit;
    for (int slot = 1; slot <= 10; ++slot) {
        text += "{Fn+F" + std::to_string(slot) + "}=\"\",\n" +
                repeat("{Ctrl+BackSp}" + NICHI, 10922) + "\r\n\r\n";
    }
    std::vector<FileSlot> fileSlots;
    for (std::size_t slot = 1; slot <= 10; ++slot)
        fileSlots.push_back({slot, "", body});
    const std::string file = macro_file(fileSlots);
    // At or under 1 MiB the text would be kept and the second rendering would not be tried.
    ASSERT_GT(text.size(), 1u << 20);
    put("BIG.MAC", file);
    const RunResult good = mirvane({"--code-page=932", "BIG.MAC", "big.txt"});
    EXPECT_EQ(good.out, "");
    EXPECT_EQ(good.status, 0);

    // The byte without a character comes at the very end, after more than 1 MiB of good text, and
    // even so no bad.txt may be left.
    fileSlots.back().body += hex_bytes("FD FF");
    const std::string bad = macro_file(fileSlots);
    put("BAD.MAC", bad);
    const RunResult refused = mirvane({"--code-page=932", "BAD.MAC", "bad.txt"});
    EXPECT_EQ(refused.out, text_no_character("FD", 932));
    EXPECT_EQ(refused.status, 1);
    expect_files({{"BIG.MAC", file}, {"big.txt", text}, {"BAD.MAC", bad}});
}

TEST_F(CodePageCli, OptionValues)
{
    struct Case {
        const char* label;
        const std::string* program;
        std::vector<std::string> args;
        std::string out;
    };
    const std::string& k = kastrel_path();
    const std::string& m = mirvane_path();
    const Case cases[] = {
        {"kastrel: a page it does not know",
         &k,
         {"--code-page=1252", "a.txt"},
         text_unknown_value("1252", "--code-page") + TEXT_KASTREL_USAGE},
        {"kastrel: no value",
         &k,
         {"a.txt", "--code-page"},
         text_needs_value("--code-page") + TEXT_KASTREL_USAGE},
        {"kastrel: the next argument is the value",
         &k,
         {"--code-page", "a.txt"},
         text_unknown_value("a.txt", "--code-page") + TEXT_KASTREL_USAGE},
        {"kastrel: an empty value",
         &k,
         {"a.txt", "--code-page="},
         text_needs_value("--code-page") + TEXT_KASTREL_USAGE},
        {"mirvane: a page it does not know",
         &m,
         {"--code-page=cp932", "A.MAC"},
         text_unknown_value("cp932", "--code-page") + TEXT_MIRVANE_USAGE},
        {"mirvane: an empty value",
         &m,
         {"--code-page=", "A.MAC"},
         text_needs_value("--code-page") + TEXT_MIRVANE_USAGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RunResult run = run_program(*c.program, c.args, folder.path);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.status, 2);
    }
    expect_files({});
}

}  // namespace
