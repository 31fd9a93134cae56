// Located diagnostics of the in-memory compile: every message from the source carries the line
// and column of the byte that caused it, counted in the source as read (carriage returns, tabs,
// comments, spaces and a byte-order mark included), then "error: " or "warning: ", and the
// message text stays as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes.h"
#include "code_page.h"
#include "compile.h"
#include "expected_messages.h"

namespace {

// One expected report: its place and its text. Both numbers start at 1, so an empty source is
// reported at 1:1, and the column counts bytes, not characters. check_located builds the printed
// output from these rows and also compares each field with the diagnostics list.
struct Place {
    std::size_t line;
    std::size_t column;
    std::string text;
};

struct LocateCase {
    const char* label;
    const char* codePage;  // nullptr: none
    // When set, the first skipped character or name ends the run as a failure, so such a row lists
    // one place and ok is false.
    bool strict;
    std::string source;
    std::vector<Place> places;  // every diagnostic, in the order printed
    bool ok;
};

const std::string NAME = "dir/m.txt";

// A comment line, a definition on a line of its own, then a tab: what follows stands at line 3,
// column 2.
const std::string BEFORE = "; macros\r\n{Fn+F1}=\"One\",a\r\n\t";

// Compiles the row's source with every option the same but locate, so that any difference between
// the two results comes from that flag.
CompileResult compile(const LocateCase& row, bool locate)
{
    CompileOptions options;
    options.locate = locate;
    options.sourceName = NAME;
    options.strict = row.strict;
    if (row.codePage != nullptr)
        options.codePage = find_code_page(row.codePage);
    // A copy of exactly the source's size, so that the sanitizers see any read past its end.
    const std::vector<unsigned char> bytes = as_bytes(row.source);
    // For the empty source the size is 0 and data() may be a null pointer. The vector ends with
    // this call while the checks go on using the result, so the result must not refer into it.
    return compile_source(bytes.data(), bytes.size(), options);
}

// A "skipped" report is a warning, unless it ends a strict run; every other message is an
// error.
bool is_warning(const LocateCase& row, const Place& place)
{
    return !row.strict && place.text.compare(0, 10, "skipped : ") == 0;
}

void check_located(const LocateCase& row)
{
    SCOPED_TRACE(row.label);
    const CompileResult located = compile(row, true);
    std::string printed;
    std::string unlocated;
    for (const Place& p : row.places) {
        printed += NAME + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": ";
        printed += is_warning(row, p) ? "warning: " : "error: ";
        printed += p.text;
        unlocated += p.text;
    }
    EXPECT_EQ(describe_difference(printed, located.printed), "") << located.printed;
    EXPECT_EQ(located.ok, row.ok);
    ASSERT_EQ(located.diagnostics.size(), row.places.size());
    for (std::size_t i = 0; i < row.places.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(located.diagnostics[i].line, row.places[i].line);
        EXPECT_EQ(located.diagnostics[i].column, row.places[i].column);
        EXPECT_EQ(located.diagnostics[i].text, row.places[i].text);
        EXPECT_EQ(located.diagnostics[i].warning, is_warning(row, row.places[i]));
    }
    // Without --locate: the same texts and the same file, and no places.
    const CompileResult plain = compile(row, false);
    EXPECT_EQ(describe_difference(unlocated, plain.printed), "");
    EXPECT_TRUE(plain.diagnostics.empty());
    EXPECT_EQ(plain.ok, located.ok);
    EXPECT_EQ(describe_difference(as_string(plain.file), as_string(located.file)), "");
}

// A skipped name is printed in upper case, without spaces and without a chain file name. Thus
// {HELP}, { he lp } and {<B.MAC>HELP} share this text, each placed at its opening brace.
const std::string SKIPPED_HELP = "skipped : {HELP}\n";
const std::string SKIPPED_BRACE = "skipped : }\n";

// Lengths sit just past their limits: 56 title characters against 55, 21 letters in a key name
// against 20, and 256 letters of two bytes each, 512 against 510 for a body. Reports come in the
// order they are found, not sorted by place: a body that is too long is placed at its header, so
// 2:2 follows the brace at 3:257. A source without any header is placed at 1:1, but text typed
// before a header at its first byte.
TEST(Locate, EveryMessageOfTheSourceAtItsFirstByte)
{
    // clang-format off
    const LocateCase rows[] = {
        {"title not closed", nullptr, false, BEFORE + "\"abc",
         {{3, 2, TEXT_TITLE_NOT_CLOSED}}, false},
        {"header title over 55", nullptr, false,
         "; c\r\n\t{Fn+F1}=\"" + std::string(56, 't') + "\",x", {{2, 10, TEXT_TITLE_TOO_LONG}},
         false},
        {"quoted stretch over 55", nullptr, false, BEFORE + "\"" + std::string(56, 't') + "\"",
         {{3, 2, TEXT_TITLE_TOO_LONG}}, false},
        {"comment over 80", nullptr, false, BEFORE + ";" + std::string(80, 'c') + "\r\n",
         {{3, 2, TEXT_COMMENT_TOO_LONG}}, false},
        {"key name over 20", nullptr, false, BEFORE + "{ABCDEFGHIJKLMNOPQRSTU}",
         {{3, 2, TEXT_KEY_TOO_LONG}}, false},
        {"key name not closed", nullptr, false, BEFORE + "{ENT", {{3, 2, TEXT_KEY_NOT_CLOSED}},
         false},
        {"key name not closed after typed spaces", nullptr, false, BEFORE + "x y  {ENT",
         {{3, 7, TEXT_KEY_NOT_CLOSED}}, false},
        {"chain file name over 40", nullptr, false,
         BEFORE + "{<" + std::string(40, 'n') + ">Fn+F2}", {{3, 2, TEXT_CHAIN_TOO_LONG}}, false},
        {"chain file name not closed", nullptr, false, BEFORE + "{<B.MAC",
         {{3, 2, TEXT_CHAIN_NOT_CLOSED}}, false},
        {"body over 510, at the end", nullptr, false,
         "; c\r\n\t{Fn+F1}=" + std::string(256, 'a'), {{2, 2, TEXT_BODY_TOO_LONG}}, false},
        {"body over 510, at the next header, after a report", nullptr, false,
         "; c\r\n\t{Fn+F1}=\r\n" + std::string(256, 'a') + "}\r\n{Fn+F2}=b",
         {{3, 257, SKIPPED_BRACE}, {2, 2, TEXT_BODY_TOO_LONG}}, false},
        {"bad header", nullptr, false, BEFORE + "{Fn+F0}=b", {{3, 2, TEXT_NOT_ASSIGNED}}, false},
        {"typed before any header", nullptr, false, "; c\r\n\r\n\tx{Fn+F1}=",
         {{3, 2, TEXT_NOT_ASSIGNED}}, false},
        {"a space typed before any header", nullptr, false, "\r\n   {Fn+F1}=",
         {{2, 1, TEXT_NOT_ASSIGNED}}, false},
        {"a key before any header", nullptr, false, "; c\r\n\t{ENTER}",
         {{2, 2, TEXT_NOT_ASSIGNED}}, false},
        {"the Alt tap before any header", nullptr, false, "\r\n\t{alt}",
         {{2, 2, TEXT_NOT_ASSIGNED}}, false},
        {"a chain call before any header", nullptr, false, "\t\t{<B.MAC>Fn+F2}",
         {{1, 3, TEXT_NOT_ASSIGNED}}, false},
        {"no header at all", nullptr, false, "; only a comment\r\n",
         {{1, 1, TEXT_NOT_ASSIGNED}}, false},
        {"an empty source", nullptr, false, "", {{1, 1, TEXT_NOT_ASSIGNED}}, false},
        {"reports and no header", nullptr, false, "\r\n}",
         {{2, 1, SKIPPED_BRACE}, {1, 1, TEXT_NOT_ASSIGNED}}, false},
        {"skipped character", nullptr, false, BEFORE + "}", {{3, 2, SKIPPED_BRACE}}, true},
        {"skipped key name", nullptr, false, BEFORE + "{HELP}", {{3, 2, SKIPPED_HELP}}, true},
        {"skipped key name with a chain file name", nullptr, false, BEFORE + "{<B.MAC>HELP}",
         {{3, 2, SKIPPED_HELP}}, true},
        {"skipped key name with spaces inside", nullptr, false, BEFORE + "{ he lp }",
         {{3, 2, SKIPPED_HELP}}, true},
        {"skipped control byte", nullptr, false, BEFORE + "\x01", {{3, 2, "skipped : \x01\n"}},
         true},
        {"lead and trail across a line end", nullptr, false, BEFORE + "\x81\r\n\x01",
         {{3, 2, "skipped : \x81\x01\n"}}, true},
        {"lead with '{' as its trail", nullptr, false, BEFORE + "\x81{x}",
         {{3, 2, "skipped : \x81{\n"}, {3, 5, SKIPPED_BRACE}}, true},
        {"a lead without a row", nullptr, false, BEFORE + "\xF0" "a",
         {{3, 2, "skipped : \xF0\n"}}, true},
        {"a title over two lines counts its line feed", nullptr, false,
         "{Fn+F1}=\"a\r\nb\",\r\n}", {{3, 1, SKIPPED_BRACE}}, true},
        {"reports in source order", nullptr, false, BEFORE + "}{HELP}\r\n\t\t\x01",
         {{3, 2, SKIPPED_BRACE}, {3, 3, SKIPPED_HELP}, {4, 3, "skipped : \x01\n"}}, true},
        {"strict: the first report ends the run", nullptr, true, BEFORE + "{HELP}b}",
         {{3, 2, SKIPPED_HELP}}, false},
        {"strict: a lead and its trail", nullptr, true, BEFORE + "\x81{",
         {{3, 2, "skipped : \x81{\n"}}, false},
    };
    // clang-format on
    for (const LocateCase& row : rows)
        check_located(row);
}

// With a code page the source is UTF-8: places count its bytes, a byte-order mark among them,
// and a report is placed at the first byte of the character.
TEST(Locate, UnicodeSourcesAreCountedInTheirOwnBytes)
{
    const std::string bom = "\xEF\xBB\xBF";
    // clang-format off
    const LocateCase rows[] = {
        {"a byte-order mark before a header", "932", false, bom + "{Fn+F1}={HELP}",
         {{1, 12, SKIPPED_HELP}}, true},
        {"a byte-order mark, then typed text", "850", false, bom + "ab",
         {{1, 4, TEXT_NOT_ASSIGNED}}, false},
        {"a byte-order mark alone", "437", false, bom, {{1, 1, TEXT_NOT_ASSIGNED}}, false},
        {"a character not in the code page", "437", false, bom + "{Fn+F1}=a\r\n\t\xE2\x82\xAC",
         {{2, 2, text_cannot_type("20AC", 437)}}, false},
        {"not UTF-8", "850", false, "{Fn+F1}=a\r\n\t\xFF", {{2, 2, TEXT_NOT_UTF8}}, false},
        {"a skipped character shown in UTF-8", "437", false, "{Fn+F1}=a\r\n\t\xE2\x89\xA1",
         {{2, 2, "skipped : \xE2\x89\xA1\n"}}, true},
        {"lead and trail of one character", "932", false,
         bom + "{Fn+F1}=a\r\n\tx\xEF\xBC\x8B", {{2, 3, "skipped : \xEF\xBC\x8B\n"}}, true},
        {"strict: lead and trail of one character", "932", true,
         "{Fn+F1}=\xEF\xBC\x8B}", {{1, 9, "skipped : \xEF\xBC\x8B\n"}}, false},
        {"after a character of three bytes", "932", false, "{Fn+F1}=\xE3\x81\x82}",
         {{1, 12, SKIPPED_BRACE}}, true},
        {"after characters of two bytes", "437", false, "{Fn+F1}=\xC3\xA9\xC3\xA9{ENT",
         {{1, 13, TEXT_KEY_NOT_CLOSED}}, false},
        {"after a comment in UTF-8", "932", false,
         "; \xE3\x81\x82\xE3\x81\x82\r\n\t{Fn+F0}=", {{2, 2, TEXT_NOT_ASSIGNED}}, false},
        {"a title not closed after converted text", "437", false, "{Fn+F1}=\xC3\xA9\"abc",
         {{1, 11, TEXT_TITLE_NOT_CLOSED}}, false},
    };
    // clang-format on
    for (const LocateCase& row : rows)
        check_located(row);
}

// A limit on the reports shown: the first ones are printed and located exactly as without
// it, the rest only counted, the run-ending one included; the file is the same.
TEST(Locate, ReportsPastTheLimitAreOnlyCounted)
{
    struct LimitCase {
        const char* label;
        std::string source;
        std::size_t limit;
        std::size_t shown;
        std::size_t more;
        bool ok;
    };
    const std::string skipping = "{Fn+F1}=a{HELP}b}c{HELP}\r\n\t}";
    // clang-format off
    const LimitCase rows[] = {
        {"below the limit", skipping, 5, 4, 0, true},
        {"at the limit", skipping, 4, 4, 0, true},
        {"past the limit", skipping, 2, 2, 2, true},
        {"no report shown", skipping, 0, 0, 4, true},
        {"the run-ending message past the limit", skipping + "{Fn+F0}=", 3, 3, 2, false},
    };
    // clang-format on
    for (const LimitCase& row : rows) {
        SCOPED_TRACE(row.label);
        const std::vector<unsigned char> bytes = as_bytes(row.source);
        CompileOptions options;
        options.locate = true;
        options.sourceName = NAME;
        const CompileResult whole = compile_source(bytes.data(), bytes.size(), options);
        options.reportLimit = row.limit;
        const CompileResult limited = compile_source(bytes.data(), bytes.size(), options);
        EXPECT_EQ(limited.ok, row.ok);
        EXPECT_EQ(whole.moreReports, 0u);
        EXPECT_EQ(limited.moreReports, row.more);
        ASSERT_EQ(whole.diagnostics.size(), row.shown + row.more);
        ASSERT_EQ(limited.diagnostics.size(), row.shown);
        std::string printed;
        for (std::size_t i = 0; i < row.shown; ++i) {
            EXPECT_EQ(limited.diagnostics[i].line, whole.diagnostics[i].line);
            EXPECT_EQ(limited.diagnostics[i].column, whole.diagnostics[i].column);
            EXPECT_EQ(limited.diagnostics[i].text, whole.diagnostics[i].text);
            EXPECT_EQ(limited.diagnostics[i].warning, whole.diagnostics[i].warning);
            printed += NAME + ":" + std::to_string(whole.diagnostics[i].line) + ":" +
                       std::to_string(whole.diagnostics[i].column) + ": " +
                       (whole.diagnostics[i].warning ? "warning: " : "error: ") +
                       whole.diagnostics[i].text;
        }
        EXPECT_EQ(describe_difference(printed, limited.printed), "");
        EXPECT_EQ(describe_difference(as_string(limited.file), as_string(whole.file)), "");
        // Without places the limit holds as well: the first texts, the rest counted.
        options.locate = false;
        const CompileResult unplaced = compile_source(bytes.data(), bytes.size(), options);
        std::string texts;
        for (std::size_t i = 0; i < row.shown; ++i)
            texts += whole.diagnostics[i].text;
        EXPECT_EQ(describe_difference(texts, unplaced.printed), "");
        EXPECT_EQ(unplaced.moreReports, row.more);
        EXPECT_EQ(unplaced.ok, row.ok);
    }
}

// A bound on the texts shown (without places): each report is shown while the texts before it
// stay under the bound, and the rest are only counted, with and without places.
TEST(Locate, ReportsPastTheTextBoundAreOnlyCounted)
{
    struct BoundCase {
        const char* label;
        std::string source;
        std::size_t bound;
        std::size_t shown;
        std::size_t more;
        bool ok;
    };
    const std::string skipping = "{Fn+F1}=a\x01\x01{HELP}\x01";  // texts of 12, 12, 17, 12 bytes
    // clang-format off
    const BoundCase rows[] = {
        {"the texts within the bound", skipping, 53, 4, 0, true},
        {"the texts before the last one just under the bound", skipping, 42, 4, 0, true},
        {"the texts before the last one at the bound", skipping, 41, 3, 1, true},
        {"the first report is always shown", skipping, 1, 1, 3, true},
        {"no report shown", skipping, 0, 0, 4, true},
        {"the run-ending message past the bound", skipping + "{Fn+F0}=", 24, 2, 3, false},
        {"the run-ending message within it", skipping + "{Fn+F0}=", 54, 5, 0, false},
    };
    // clang-format on
    for (const BoundCase& row : rows) {
        SCOPED_TRACE(row.label);
        const std::vector<unsigned char> bytes = as_bytes(row.source);
        for (const bool locate : {true, false}) {
            SCOPED_TRACE(locate ? "located" : "without places");
            CompileOptions options;
            options.locate = true;
            options.sourceName = NAME;
            const CompileResult whole = compile_source(bytes.data(), bytes.size(), options);
            ASSERT_EQ(whole.diagnostics.size(), row.shown + row.more);
            options.locate = locate;
            options.reportTextLimit = row.bound;
            const CompileResult bounded = compile_source(bytes.data(), bytes.size(), options);
            EXPECT_EQ(bounded.ok, row.ok);
            EXPECT_EQ(bounded.moreReports, row.more);
            std::string printed;
            for (std::size_t i = 0; i < row.shown; ++i) {
                const Diagnostic& diagnostic = whole.diagnostics[i];
                if (locate)
                    printed += NAME + ":" + std::to_string(diagnostic.line) + ":" +
                               std::to_string(diagnostic.column) + ": " +
                               (diagnostic.warning ? "warning: " : "error: ");
                printed += diagnostic.text;
            }
            EXPECT_EQ(describe_difference(printed, bounded.printed), "");
            EXPECT_EQ(bounded.diagnostics.size(), locate ? row.shown : 0u);
            EXPECT_EQ(describe_difference(as_string(bounded.file), as_string(whole.file)), "");
        }
    }
}

// Past placeLimit reports are printed without their places and have no diagnostic.
TEST(Locate, ReportsPastThePlaceLimitHaveNoPlace)
{
    const std::string source = "{Fn+F1}=a\x01\x01{HELP}\x01{Fn+F0}=";
    const std::vector<unsigned char> bytes = as_bytes(source);
    CompileOptions options;
    options.locate = true;
    options.sourceName = NAME;
    const CompileResult whole = compile_source(bytes.data(), bytes.size(), options);
    ASSERT_EQ(whole.diagnostics.size(), 5u);
    for (const std::size_t limit : {0u, 2u, 5u}) {
        SCOPED_TRACE(limit);
        options.placeLimit = limit;
        const CompileResult limited = compile_source(bytes.data(), bytes.size(), options);
        EXPECT_FALSE(limited.ok);
        EXPECT_EQ(limited.moreReports, 0u);
        ASSERT_EQ(limited.diagnostics.size(), limit);
        std::string placed;
        std::string unplaced;
        for (std::size_t i = 0; i < whole.diagnostics.size(); ++i) {
            const Diagnostic& diagnostic = whole.diagnostics[i];
            if (i < limit) {
                EXPECT_EQ(limited.diagnostics[i].text, diagnostic.text);
                EXPECT_EQ(limited.diagnostics[i].column, diagnostic.column);
                placed += NAME + ":" + std::to_string(diagnostic.line) + ":" +
                          std::to_string(diagnostic.column) + ": " +
                          (diagnostic.warning ? "warning: " : "error: ") + diagnostic.text;
            } else {
                unplaced += diagnostic.text;
            }
        }
        EXPECT_EQ(describe_difference(placed + unplaced, limited.printed), "");
        EXPECT_EQ(limited.unplacedAt, limit < 5 ? placed.size() : std::string::npos);
    }
}

}  // namespace
