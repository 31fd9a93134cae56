// The language service: the compiler's diagnostics with ranges, the lints, token classes,
// hover facts, completions and the outline, on small sources and on every example.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis.h"
#include "bytes.h"
#include "code_page.h"
#include "compile.h"
#include "language_service.h"

namespace {

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> files_in(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".txt")
            names.push_back(folder + "/" + name);
    }
    closedir(dir);
    return names;
}

// Line and column (from 1, bytes, line feeds only) of an offset, as the compiler counts.
std::pair<std::size_t, std::size_t> line_and_column(const std::string& source, std::size_t offset)
{
    std::size_t line = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < offset && i < source.size(); ++i)
        if (source[i] == '\n') {
            ++line;
            start = i + 1;
        }
    return {line, offset - start + 1};
}

// The service's own diagnostics (no lint) are the compiler's: the same places, texts, severity
// and order; and the compile it follows gives the same file.
void expect_same_as_compiler(const std::string& source, const CodePage* codePage,
                             const std::string& label)
{
    CompileOptions options;
    options.locate = true;
    options.codePage = codePage;
    const CompileResult compiled = compile_source(
        reinterpret_cast<const unsigned char*>(source.data()), source.size(), options);
    ServiceSettings settings;
    settings.codePage = codePage;
    Analysis analysis;
    analyse_source(reinterpret_cast<const unsigned char*>(source.data()), source.size(), settings,
                   AnalysisWants(), analysis);
    std::vector<const Finding*> own;
    for (const Finding& f : analysis.findings)
        if (!f.lint)
            own.push_back(&f);
    ASSERT_EQ(own.size(), compiled.diagnostics.size()) << label;
    for (std::size_t i = 0; i < own.size(); ++i) {
        const Diagnostic& d = compiled.diagnostics[i];
        const auto place = line_and_column(source, own[i]->range.start);
        EXPECT_EQ(place.first, d.line) << label << " #" << i;
        EXPECT_EQ(place.second, d.column) << label << " #" << i;
        EXPECT_EQ(own[i]->message + "\n", d.text) << label << " #" << i;
        EXPECT_EQ(own[i]->severity == SEVERITY_WARNING, d.warning) << label << " #" << i;
        EXPECT_LE(own[i]->range.start, own[i]->range.end) << label;
        EXPECT_LE(own[i]->range.end, source.size()) << label;
    }
    EXPECT_EQ(analysis.ok, compiled.ok) << label;
    EXPECT_EQ(as_string(analysis.file), as_string(compiled.file)) << label;
}

const char* const CODE_PAGES[] = {nullptr, "437", "850", "932"};

TEST(ServiceDiagnostics, SameAsTheCompilerOnExamplesAndSeeds)
{
    std::vector<std::string> paths = files_in(EXAMPLES_DIR);
    for (const std::string& seed : files_in(std::string(EXAMPLES_DIR) + "/../fuzz/corpus/compile"))
        paths.push_back(seed);
    for (const std::string& seed :
         files_in(std::string(EXAMPLES_DIR) + "/../fuzz/corpus/roundtrip"))
        paths.push_back(seed);
    ASSERT_GT(paths.size(), 20u);
    for (const std::string& path : paths)
        for (const char* cp : CODE_PAGES)
            expect_same_as_compiler(read_file(path), cp ? find_code_page(cp) : nullptr,
                                    path + (cp ? " cp" + std::string(cp) : ""));
}

TEST(ServiceDiagnostics, SameAsTheCompilerOnTrickySources)
{
    const std::string sources[] = {
        "",
        "{Fn+F1}=\"Hi\",ab{HELP}}x",
        "x",
        "}{HELP}",
        "{Fn+F1}=\"abc",
        "{Fn+F1}=" + std::string("\x82\x7B") + "A}",
        "{Fn+F1}=" + std::string("\xF0x\x81\x01"),
        "; c\r\n{Fn+F1}=a\r\n\t;c\n{Fn+F2}=b{Shift + F3}{ALT}{<A.MAC>Fn+F1}",
        "{Fn+F1}=" + repeat("ab", 300) + "{Fn+F2}=x",
        "{Fn+F1}=" + repeat("a", 200) + "\n{Fn+F1}=" + repeat("b", 256),
        "{Fn+F0}=x",
        "{Fn+F1}={<" + repeat("N", 45) + ">Fn+F2}",
        "{Fn+F1}={VERYLONGKEYNAMEOVERTWENTY}",
        "{Fn+F1}=x{ENTER",
        ";" + repeat("c", 85),
        "{Fn+F1}=\"q\nr\",\"a;b\"" + with_nul("\0") + "z",
        "\xEF\xBB\xBF{Fn+F1}=caf\xC3\xA9 \xE2\x82\xAC",
        "{Fn+F1}=\xC3",
    };
    for (const std::string& source : sources)
        for (const char* cp : CODE_PAGES)
            expect_same_as_compiler(source, cp ? find_code_page(cp) : nullptr, "[" + source + "]");
}

// Sources made of the pieces the language is made of, any byte among them, in every order.
std::string generated_source(std::uint32_t& seed)
{
    static const char* const PIECES[] = {
        "{Fn+F1}=",
        "{fn+f2}=\"T\",",
        "{Fn+F10}=\"\",",
        "{FN+F0}=",
        "{Fn+F20}=",
        "{Shift+Up}",
        "{SHIFT + DOWN}",
        "{Ctrl+A}",
        "{ALT}",
        "{Alt+x}",
        "{Enter}",
        "{HELP}",
        "{Entr}",
        "{<N.MAC>Fn+F3}",
        "{<A B>Fn+F1}",
        "{<",
        ">",
        "{",
        "}",
        "\"",
        "\"q\nr\"",
        ";",
        "\n;c\n",
        "\r\n",
        "\t",
        " ",
        "  ",
        "abc",
        "x;y",
        "=",
        ",",
        "\n",
        "\r",
        "{ALT+F}{ALT+G}",
    };
    const std::size_t count = sizeof PIECES / sizeof PIECES[0];
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    std::string source = next() % 4 == 0 ? "" : "{Fn+F1}=";
    const std::size_t pieces = next() % 24;
    for (std::size_t i = 0; i < pieces; ++i) {
        if (next() % 5 == 0)
            source += static_cast<char>(next() % 256);  // any byte: leads, controls, NUL
        else
            source += PIECES[next() % count];
    }
    return source;
}

TEST(ServiceDiagnostics, SameAsTheCompilerOnGeneratedSources)
{
    std::uint32_t seed = 26;
    for (int i = 0; i < 1500; ++i) {
        const std::string source = generated_source(seed);
        for (const char* cp : CODE_PAGES)
            expect_same_as_compiler(source, cp ? find_code_page(cp) : nullptr,
                                    "generated #" + std::to_string(i));
        if (HasFailure())
            return;
    }
}

TEST(ServiceDiagnostics, StrictEndsAtTheFirstSkippedReport)
{
    ServiceSettings settings;
    settings.strict = true;
    const auto diagnostics = document_diagnostics("{Fn+F1}=a{HELP}b}", settings);
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].severity, SEVERITY_ERROR);
    EXPECT_EQ(diagnostics[0].code, "skipped-key");
    EXPECT_EQ(diagnostics[0].range.start, 9u);
    EXPECT_EQ(diagnostics[0].range.end, 15u);
    // The run ends at the report, before the key's own element: its quick fixes still come.
    const auto near = document_diagnostics("{Fn+F1}=a{Entr}b", settings);
    ASSERT_EQ(near.size(), 1u);
    ASSERT_EQ(near[0].fixes.size(), 1u);
    EXPECT_EQ(near[0].fixes[0].newText, "{Enter}");
    EXPECT_EQ(near[0].fixes[0].range.start, 9u);
    EXPECT_EQ(near[0].fixes[0].range.end, 15u);
    const auto spaced = document_diagnostics("{Fn+F1}=a{ En tr }b", settings);
    ASSERT_EQ(spaced.size(), 1u);
    ASSERT_EQ(spaced[0].fixes.size(), 1u);
    EXPECT_EQ(spaced[0].fixes[0].range.end, 18u);
    EXPECT_TRUE(document_diagnostics("{Fn+F1}=a{QWXQWXQWX}b", settings).at(0).fixes.empty());
}

// Each row: a source (UTF-8 text of a document) and, in order, every diagnostic it gets: its
// code and the text its range covers.
struct Expected {
    std::string code;
    std::string covered;
    Severity severity;
};

struct DocumentCase {
    const char* label;
    const char* codePage;
    std::string text;
    std::vector<Expected> diagnostics;
};

void check_document(const DocumentCase& row)
{
    ServiceSettings settings;
    settings.codePage = row.codePage ? find_code_page(row.codePage) : nullptr;
    const auto got = document_diagnostics(row.text, settings);
    ASSERT_EQ(got.size(), row.diagnostics.size()) << row.label;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].code, row.diagnostics[i].code) << row.label << " #" << i;
        EXPECT_EQ(row.text.substr(got[i].range.start, got[i].range.end - got[i].range.start),
                  row.diagnostics[i].covered)
            << row.label << " #" << i;
        EXPECT_EQ(got[i].severity, row.diagnostics[i].severity) << row.label << " #" << i;
    }
}

TEST(ServiceDiagnostics, RangesCoverWhatCausedThem)
{
    const DocumentCase rows[] = {
        {"key token with spaces",
         nullptr,
         "{Fn+F1}=a{ He lp }",
         {{"skipped-key", "{ He lp }", SEVERITY_WARNING},
          {"unknown-key", "{ He lp }", SEVERITY_INFORMATION}}},
        {"untypeable after accented text",
         nullptr,
         "{Fn+F1}=\xC3\xA0\xC3\xA0}",
         {{"double-byte-lead", "\xC3\xA0\xC3\xA0", SEVERITY_WARNING},
          {"skipped-character", "}", SEVERITY_WARNING}}},
        {"pair with an untypeable trail",
         "932",
         "{Fn+F1}=\xEF\xBD\xB1}",
         {{"skipped-character", "}", SEVERITY_WARNING}}},
        {"title not closed",
         nullptr,
         "{Fn+F1}=\"abc\nx",
         {{"title-not-closed", "\"abc", SEVERITY_ERROR}}},
        {"bad header",
         nullptr,
         "{Fn+F1}=a\n{Fn+F0}=b",
         {{"not-assigned", "{Fn+F0}", SEVERITY_ERROR}}},
        {"body too long",
         nullptr,
         "{Fn+F2}=" + repeat("a", 256),
         {{"body-too-long", "{Fn+F2}", SEVERITY_ERROR}}},
        {"typed before a header", nullptr, "ab", {{"not-assigned", "a", SEVERITY_ERROR}}},
        {"no code page, a euro sign",
         nullptr,
         "{Fn+F1}=caf\xC3\xA9 \xE2\x82\xAC}",
         {{"cannot-type", "\xE2\x82\xAC", SEVERITY_ERROR}}},
        {"code page 850, a euro sign",
         "850",
         "{Fn+F1}=caf\xC3\xA9 \xE2\x82\xAC",
         {{"cannot-type", "\xE2\x82\xAC", SEVERITY_ERROR}}},
        {"code page 850, accents before a skip",
         "850",
         "{Fn+F1}=\xC3\xA9\xC3\xA9{Zzzzzz}",
         {{"skipped-key", "{Zzzzzz}", SEVERITY_WARNING}}},
        {"comment over 80",
         nullptr,
         ";" + repeat("x", 80) + "\n{Fn+F1}=a",
         {{"comment-too-long", ";" + repeat("x", 80), SEVERITY_ERROR}}},
    };
    for (const DocumentCase& row : rows)
        check_document(row);
}

TEST(ServiceLints, EachLintWhereItPoints)
{
    const DocumentCase rows[] = {
        {"typed semicolon",
         nullptr,
         "{Fn+F1}=a;b\n\t;comment\n  ;comment",
         {{"typed-semicolon", ";", SEVERITY_WARNING},
          {"line-start-space", "  ", SEVERITY_INFORMATION}}},
        {"redefined slot",
         nullptr,
         "{Fn+F1}=\"A\",x\n{Fn+F1}=y",
         {{"redefined-slot", "{Fn+F1}", SEVERITY_WARNING}}},
        {"leading space", nullptr, "{Fn+F1}=\"A\", x", {{"leading-space", " ", SEVERITY_WARNING}}},
        {"title line break",
         nullptr,
         "{Fn+F1}=\"A\nB\",x",
         {{"title-line-break", "\"A\nB\"", SEVERITY_WARNING}}},
        {"title tab",
         nullptr,
         "{Fn+F1}=\"A\tB\",x",
         {{"title-line-break", "\"A\tB\"", SEVERITY_WARNING}}},
        {"body near its limit",
         nullptr,
         "{Fn+F1}=" + repeat("a", 230),
         {{"body-near-limit", "{Fn+F1}", SEVERITY_INFORMATION}}},
        {"body below 90 %", nullptr, "{Fn+F1}=" + repeat("a", 229), {}},
        {"body over its room",
         nullptr,
         "{Fn+F1}=" + repeat("a", 255) + "{<ABCDEFGH.MAC>Fn+F2}",
         {{"body-too-long", "{Fn+F1}", SEVERITY_ERROR}}},
        {"chain name too long",
         nullptr,
         "{Fn+F1}={<NINECHARS.MAC>Fn+F2}",
         {{"chain-name", "NINECHARS.MAC", SEVERITY_WARNING}}},
        {"chain name extension",
         nullptr,
         "{Fn+F1}={<A.MACRO>Fn+F2}",
         {{"chain-name", "A.MACRO", SEVERITY_WARNING}}},
        {"chain name two dots",
         nullptr,
         "{Fn+F1}={<A.B.C>Fn+F2}",
         {{"chain-name", "A.B.C", SEVERITY_WARNING}}},
        {"chain name forbidden",
         nullptr,
         "{Fn+F1}={<A*.MAC>Fn+F2}",
         {{"chain-name", "A*.MAC", SEVERITY_WARNING}}},
        {"chain name fine", nullptr, "{Fn+F1}={<NOTES.MAC>Fn+F2}{<EIGHTCHR.TXT>Fn+F2}", {}},
        {"chain name with spaces",
         nullptr,
         "{Fn+F1}={<MY FILE.MAC>Fn+F2}",
         {{"chain-name", "MY FILE.MAC", SEVERITY_WARNING}}},
        {"unknown key",
         nullptr,
         "{Fn+F1}={Entr}",
         {{"skipped-key", "{Entr}", SEVERITY_WARNING},
          {"unknown-key", "{Entr}", SEVERITY_INFORMATION}}},
        {"unknown key far from all",
         nullptr,
         "{Fn+F1}={QWXZQWXZQW}",
         {{"skipped-key", "{QWXZQWXZQW}", SEVERITY_WARNING}}},
        {"self call",
         nullptr,
         "{Fn+F2}=a{Fn+F2}{<B.MAC>Fn+F2}{Fn+F1}",
         {{"self-call", "{Fn+F2}", SEVERITY_WARNING}}},
        {"header name", nullptr, "{Fn+F20}=a", {{"header-name", "{Fn+F20}", SEVERITY_WARNING}}},
        {"latin-1 lead",
         nullptr,
         "{Fn+F1}=caf\xC3\xA9!",
         {{"double-byte-lead", "\xC3\xA9!", SEVERITY_WARNING}}},
        {"code page 850 accents", "850", "{Fn+F1}=caf\xC3\xA9!", {}},
    };
    for (const DocumentCase& row : rows)
        check_document(row);
}

TEST(ServiceLints, FixesAndRelatedPlaces)
{
    const std::string text = "{Fn+F1}=\"A\", a;b{Entr}\n{Fn+F1}=x";
    const auto got = document_diagnostics(text, ServiceSettings());
    std::vector<std::string> codes;
    for (const auto& d : got)
        codes.push_back(d.code);
    ASSERT_EQ(codes, (std::vector<std::string>{"leading-space", "typed-semicolon", "skipped-key",
                                               "unknown-key", "redefined-slot"}));
    EXPECT_EQ(got[0].fixes.at(0).newText, "");
    EXPECT_EQ(got[0].fixes.at(0).range.start, 12u);
    EXPECT_EQ(got[1].fixes.at(0).newText, "\n");
    EXPECT_EQ(got[1].fixes.at(0).range.start, 14u);
    EXPECT_EQ(got[2].fixes.at(0).newText, "{Enter}");
    EXPECT_EQ(got[3].fixes.at(0).newText, "{Enter}");
    EXPECT_EQ(got[3].message, "{ENTR} is no key name: did you mean {Enter}?");
    ASSERT_TRUE(got[4].hasRelated);
    EXPECT_EQ(got[4].related.start, 0u);
    EXPECT_EQ(got[4].related.end, 7u);
    EXPECT_EQ(got[4].message,
              "Fn+F1 is defined again: the body of its first definition is dropped (its title "
              "stays)");
}

struct SemicolonFixRow {
    std::string text;
    std::string fixed;  // the text once the fix is applied
    const char* codePage;
};

TEST(ServiceLints, TheSemicolonFixKeepsTheLinesAfterIt)
{
    // A comment runs through a lone CR to the next line feed: the fix ends the comment's line
    // with a line feed there, or the next lines would be part of it.
    const std::vector<SemicolonFixRow> rows = {
        {"{Fn+F1}=\"A\",a;b\n{Fn+F2}=x", "{Fn+F1}=\"A\",a\n;b\n{Fn+F2}=x", nullptr},
        {"{Fn+F1}=\"A\",a;b\r\n{Fn+F2}=x", "{Fn+F1}=\"A\",a\r\n;b\r\n{Fn+F2}=x", nullptr},
        {"{Fn+F1}=\"A\",a;b\r{Fn+F2}=x", "{Fn+F1}=\"A\",a\r;b\r\n{Fn+F2}=x", nullptr},
        {"{Fn+F1}=\"A\",a;b\r\r\n{Fn+F2}=x", "{Fn+F1}=\"A\",a\r;b\r\n\r\n{Fn+F2}=x", nullptr},
        {"{Fn+F1}=\"A\",a;b", "{Fn+F1}=\"A\",a\n;b", nullptr},
        {"{Fn+F1}=\"A\",a;\xC3\xA9\xC3\xBF\r{Fn+F2}=x",
         "{Fn+F1}=\"A\",a\r;\xC3\xA9\xC3\xBF\r\n{Fn+F2}=x", nullptr},
        {"{Fn+F1}=\"A\",a;\xC3\xA9\xC3\xBC\r{Fn+F2}=x",
         "{Fn+F1}=\"A\",a\r;\xC3\xA9\xC3\xBC\r\n{Fn+F2}=x", "850"},
    };
    for (const SemicolonFixRow& row : rows) {
        ServiceSettings settings;
        if (row.codePage != nullptr)
            settings.codePage = find_code_page(row.codePage);
        const auto got = document_diagnostics(row.text, settings);
        const ServiceDiagnostic* lint = nullptr;
        for (const auto& d : got)
            if (d.code == "typed-semicolon")
                lint = &d;
        ASSERT_NE(lint, nullptr) << row.text;
        ASSERT_EQ(lint->fixes.size(), 1u);
        const QuickFix& fix = lint->fixes[0];
        std::string fixed = row.text;
        fixed.replace(fix.range.start, fix.range.end - fix.range.start, fix.newText);
        EXPECT_EQ(fixed, row.fixed) << row.text;
        EXPECT_EQ(document_outline(fixed, settings).macros.size(),
                  document_outline(row.text, settings).macros.size())
            << row.text;
        for (const auto& d : document_diagnostics(fixed, settings))
            EXPECT_NE(d.code, "typed-semicolon") << fixed;
    }
}

TEST(ServiceLints, SettingsTurnThemOff)
{
    ServiceSettings settings;
    for (bool& on : settings.lints)
        on = false;
    EXPECT_TRUE(document_diagnostics("{Fn+F1}=\"A\", a;b\n{Fn+F1}=x", settings).empty());
    settings.lints[find_lint("typed-semicolon")] = true;
    EXPECT_EQ(document_diagnostics("{Fn+F1}=\"A\", a;b\n{Fn+F1}=x", settings).size(), 1u);
    EXPECT_EQ(find_lint("no-such-lint"), LINT_COUNT);
}

TEST(ServiceDiagnostics, EveryCharacterWithoutAByteIsAnError)
{
    const std::string text = "{Fn+F1}=\xE2\x82\xAC x \xF0\x9F\x98\x80}";
    const auto got = document_diagnostics(text, ServiceSettings());
    ASSERT_EQ(got.size(), 2u);  // the source has no bytes, so it is not compiled
    EXPECT_EQ(got[0].message, "character U+20AC cannot be typed without a code page");
    EXPECT_EQ(got[0].range.start, 8u);
    EXPECT_EQ(got[0].range.end, 11u);
    EXPECT_EQ(got[1].message, "character U+1F600 cannot be typed without a code page");
    EXPECT_EQ(got[1].range.start, 14u);
    EXPECT_EQ(got[1].range.end, 18u);
    const auto many = document_diagnostics(repeat("\xE2\x82\xAC", 1200), ServiceSettings());
    ASSERT_EQ(many.size(), MAX_DIAGNOSTICS + 1);
    EXPECT_EQ(many.back().message, "200 more");
}

struct MoreRow {
    std::string text;
    std::string more;  // the last diagnostic's message
};

TEST(ServiceDiagnostics, AThousandThenHowManyMore)
{
    // Past the limit every diagnostic is still counted, the lints of unknown names among them.
    const std::vector<MoreRow> rows = {
        {"{Fn+F1}=" + repeat("}", 1500), "500 more"},
        {"{Fn+F1}=\"T\"," + repeat("{Zz}", 1200), "1400 more"},        // skipped + unknown-key
        {"{Fn+F1}=\"T\"," + repeat("{QWXQWXQWX}", 1200), "200 more"},  // nothing near
    };
    for (const MoreRow& row : rows) {
        const auto got = document_diagnostics(row.text, ServiceSettings());
        ASSERT_EQ(got.size(), MAX_DIAGNOSTICS + 1) << row.more;
        EXPECT_EQ(got.back().severity, SEVERITY_INFORMATION);
        EXPECT_EQ(got.back().code, "more");
        EXPECT_EQ(got.back().message, row.more);
        EXPECT_EQ(got.back().range.start, got[999].range.start);
    }
    const auto ends = document_diagnostics(rows[0].text, ServiceSettings());
    EXPECT_EQ(ends[999].range.start, 8u + 999u);
}

struct TokenRow {
    TokenClass kind;
    std::string covered;
    unsigned modifiers;
};

TEST(ServiceTokens, EveryClassInOrder)
{
    const std::string text =
        "; c\n{Fn+F1}=\"T\",ab{Shift + Up}{Enter}{Nope}{<B.MAC>Fn+F2}}\x01\n{Fn+F2}=\xC2\x82x";
    const std::vector<TokenRow> expected = {
        {TOKEN_COMMENT, "; c", 0},
        {TOKEN_SLOT_KEY, "{Fn+F1}", 0},
        {TOKEN_HEADER, "=", 0},
        {TOKEN_TITLE, "\"T\"", 0},
        {TOKEN_HEADER, ",", 0},
        {TOKEN_TYPED_TEXT, "ab", 0},
        {TOKEN_KEY_NAME, "{Shift + Up}", TOKEN_SHIFT},
        {TOKEN_KEY_NAME, "{Enter}", 0},
        {TOKEN_UNKNOWN_KEY, "{Nope}", 0},
        {TOKEN_CHAIN_CALL, "{<B.MAC>Fn+F2}", 0},
        {TOKEN_UNTYPEABLE, "}\x01", 0},
        {TOKEN_SLOT_KEY, "{Fn+F2}", 0},
        {TOKEN_HEADER, "=", 0},
        {TOKEN_DOUBLE_BYTE, "\xC2\x82x", 0},
    };
    const auto got = document_tokens(text, ServiceSettings());
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].kind, expected[i].kind) << i;
        EXPECT_EQ(text.substr(got[i].start, got[i].end - got[i].start), expected[i].covered) << i;
        EXPECT_EQ(got[i].modifiers, expected[i].modifiers) << i;
    }
    // Code page 932: the lead and the trail of a character stand at the same place of the text,
    // and still make one token (82 F1 has a lead that types and a trail that does not).
    ServiceSettings japanese;
    japanese.codePage = find_code_page("932");
    const struct {
        std::string text;
        std::vector<TokenRow> tail;  // the tokens after the header's four
    } pages[] = {
        {"{Fn+F1}=\"A\",\xE6\xBC\xA2\xE5\xAD\x97"
         "a",
         {{TOKEN_DOUBLE_BYTE, "\xE6\xBC\xA2\xE5\xAD\x97", 0}, {TOKEN_TYPED_TEXT, "a", 0}}},
        {"{Fn+F1}=\"A\",\xE6\xBC\xA2\xE3\x82\x93"
         "a",
         {{TOKEN_DOUBLE_BYTE, "\xE6\xBC\xA2", 0},
          {TOKEN_UNTYPEABLE, "\xE3\x82\x93", 0},
          {TOKEN_TYPED_TEXT, "a", 0}}},
    };
    for (const auto& page : pages) {
        const auto tokens = document_tokens(page.text, japanese);
        ASSERT_EQ(tokens.size(), 4 + page.tail.size()) << page.text;
        for (std::size_t i = 0; i < page.tail.size(); ++i) {
            const SourceToken& t = tokens[4 + i];
            EXPECT_EQ(t.kind, page.tail[i].kind) << page.text << " #" << i;
            EXPECT_EQ(page.text.substr(t.start, t.end - t.start), page.tail[i].covered)
                << page.text << " #" << i;
        }
        for (std::size_t i = 1; i < tokens.size(); ++i)
            EXPECT_LE(tokens[i - 1].end, tokens[i].start) << page.text << " #" << i;
    }
    // Comments between macros and after the last one, with a two-byte character before them.
    const std::string between = "{Fn+F1}=\"a\",\xE6\xBC\xA2\n;c\n{Fn+F2}=y\n; d";
    std::vector<std::string> comments;
    for (const SourceToken& t : document_tokens(between, japanese))
        if (t.kind == TOKEN_COMMENT)
            comments.push_back(between.substr(t.start, t.end - t.start));
    EXPECT_EQ(comments, (std::vector<std::string>{";c", "; d"}));
    EXPECT_TRUE(document_tokens(std::string(MAX_TOKEN_TEXT + 1, 'a'), ServiceSettings()).empty());
    EXPECT_FALSE(
        document_tokens("{Fn+F1}=" + std::string(MAX_TOKEN_TEXT - 8, 'a'), ServiceSettings())
            .empty());
}

// Without a code page 0xFA leads a double-byte character, as every byte 0xE0 to 0xFE does; a
// lead that '{' follows is taken back, and the two make one untypeable character. A run of whole
// double-byte characters before it keeps its own token; NULs (which type nothing), line ends and
// comments between the two leave the lead and the '{' a token each. No two tokens share a byte.
TEST(ServiceTokens, ALeadTakenBackAfterARunOfDoubleByteCharacters)
{
    const std::string u = "\xC3\xBA";  // U+00FA, the source byte 0xFA
    const std::vector<std::pair<std::string, std::vector<TokenRow>>> rows = {
        {u + "{", {{TOKEN_UNTYPEABLE, u + "{", 0}}},
        {u + u + u + "{", {{TOKEN_DOUBLE_BYTE, u + u, 0}, {TOKEN_UNTYPEABLE, u + "{", 0}}},
        {u + u + u + u + u + "{",
         {{TOKEN_DOUBLE_BYTE, u + u + u + u, 0}, {TOKEN_UNTYPEABLE, u + "{", 0}}},
        {u + std::string(3, '\0') + "{", {{TOKEN_UNTYPEABLE, u, 0}, {TOKEN_UNTYPEABLE, "{", 0}}},
        {u + u + u + std::string(1, '\0') + "{",
         {{TOKEN_DOUBLE_BYTE, u + u, 0}, {TOKEN_UNTYPEABLE, u, 0}, {TOKEN_UNTYPEABLE, "{", 0}}},
        {u + "\n; c\n{",
         {{TOKEN_UNTYPEABLE, u, 0}, {TOKEN_COMMENT, "; c", 0}, {TOKEN_UNTYPEABLE, "{", 0}}},
    };
    for (const auto& row : rows) {
        const std::string text = "{Fn+F1}=\"T\"," + row.first;
        const auto got = document_tokens(text, ServiceSettings());
        ASSERT_EQ(got.size(), 4 + row.second.size()) << row.first;
        for (std::size_t i = 0; i < row.second.size(); ++i) {
            const SourceToken& token = got[4 + i];
            EXPECT_EQ(token.kind, row.second[i].kind) << row.first << " " << i;
            EXPECT_EQ(text.substr(token.start, token.end - token.start), row.second[i].covered)
                << row.first << " " << i;
        }
        for (std::size_t i = 1; i < got.size(); ++i)
            EXPECT_LE(got[i - 1].end, got[i].start) << row.first << " " << i;
    }
}

// A key token broken over lines may hold a comment line: the comment keeps its token, the key's
// token is cut around it, and no two tokens share a byte.
TEST(ServiceTokens, AKeyBrokenOverACommentLineIsCutAroundTheComment)
{
    const std::vector<std::pair<std::string, std::vector<TokenRow>>> rows = {
        {"{Fn+F1}=\"T\",{Shi\n; c\nft+Up}x",
         {{TOKEN_KEY_NAME, "{Shi\n", TOKEN_SHIFT},
          {TOKEN_COMMENT, "; c", 0},
          {TOKEN_KEY_NAME, "\nft+Up}", TOKEN_SHIFT},
          {TOKEN_TYPED_TEXT, "x", 0}}},
        {"{Fn+F1}=\"T\",{Qq\n; c\n; d\nzz}x",
         {{TOKEN_UNKNOWN_KEY, "{Qq\n", 0},
          {TOKEN_COMMENT, "; c", 0},
          {TOKEN_UNKNOWN_KEY, "\n", 0},
          {TOKEN_COMMENT, "; d", 0},
          {TOKEN_UNKNOWN_KEY, "\nzz}", 0},
          {TOKEN_TYPED_TEXT, "x", 0}}},
    };
    for (const auto& row : rows) {
        const auto got = document_tokens(row.first, ServiceSettings());
        ASSERT_EQ(got.size(), 4 + row.second.size()) << row.first;
        for (std::size_t i = 0; i < row.second.size(); ++i) {
            const SourceToken& token = got[4 + i];
            EXPECT_EQ(token.kind, row.second[i].kind) << row.first << " " << i;
            EXPECT_EQ(row.first.substr(token.start, token.end - token.start), row.second[i].covered)
                << row.first << " " << i;
            EXPECT_EQ(token.modifiers, row.second[i].modifiers) << row.first << " " << i;
        }
    }
    const std::string header = "{Fn+\n; c\nF1}=\"T\",x";
    const auto got = document_tokens(header, ServiceSettings());
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[0].kind, TOKEN_SLOT_KEY);
    EXPECT_EQ(header.substr(got[0].start, got[0].end - got[0].start), "{Fn+\n");
    EXPECT_EQ(got[1].kind, TOKEN_COMMENT);
    EXPECT_EQ(got[2].kind, TOKEN_SLOT_KEY);
    EXPECT_EQ(header.substr(got[2].start, got[2].end - got[2].start), "\nF1}");
}

TEST(ServiceHover, FactsAtAPlace)
{
    const std::string text = "{Fn+F1}=\"Hello\",a{Shift+Up}{Alt}{Entr}}{<N.MAC>Fn+F3}";
    const struct {
        std::size_t offset;
        std::string text;
    } rows[] = {
        {2, "Fn+F1\ntitle 5/55 bytes\nbody 10/255 keystrokes, 21/510 bytes"},
        {16, "typed character\nkeystroke 61 1E"},
        {20, "{Shift+Up}\nkeystroke 38 48\nShift bracket 83 7E \u2026 83 FE"},
        {28, "{Alt}\nthe Alt key tapped on its own: 08 7E 08 FE"},
        {33, "{ENTR}\nnot a key name: skipped\ndid you mean {Enter}?"},
        {38, "cannot be typed: skipped\n'}' outside a key name has no keystroke"},
        {40, "{<N.MAC>Fn+F3}\ncalls Fn+F3 of N.MAC\nchain record 77 77 03 4E 2E 4D 41 43 00"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(document_hover(text, ServiceSettings(), row.offset).text, row.text) << row.offset;
    const std::string over = "{Fn+F1}=" + repeat("a", 255) + "{<ABCDEFGH.MAC>Fn+F2}";
    EXPECT_EQ(document_hover(over, ServiceSettings(), 1).text,
              "Fn+F1\ntitle 0/55 bytes\nbody over 255 keystrokes, over 510 bytes");
    EXPECT_EQ(document_hover(text, ServiceSettings(), 20).range.start, 17u);
    EXPECT_EQ(document_hover(text, ServiceSettings(), 20).range.end, 27u);
    // A character of code page 932 that is two bytes: both of its pairs. Without a code page
    // the lead and the trail are characters of their own.
    ServiceSettings japanese;
    japanese.codePage = find_code_page("932");
    const std::string kanji = "{Fn+F1}=\"A\",\xE6\xBC\xA2"
                              "a";  // 漢 is 8A BF
    EXPECT_EQ(document_hover(kanji, japanese, 13).text,
              "double-byte character\nkeystrokes 8A 45, BF FF");
    EXPECT_EQ(document_hover(kanji, japanese, 13).range.start, 12u);
    EXPECT_EQ(document_hover(kanji, japanese, 13).range.end, 15u);
    EXPECT_EQ(document_hover("{Fn+F1}=\"A\",\xC3\xA9x", ServiceSettings(), 14).text,
              "second byte of a double-byte character\nkeystroke 78 2D");
}

TEST(ServiceCompletion, KeyNamesAfterABraceHeadersAtALineStart)
{
    const std::string text = "{Fn+F1}=a{En\n{";
    const auto keys = document_completions(text, ServiceSettings(), 12);
    bool enter = false;
    bool shift = false;
    bool chain = false;
    for (const Completion& c : keys) {
        enter = enter || (c.label == "{Enter}" && c.detail == "0D 1C" && c.range.start == 9);
        shift = shift || c.label == "{Shift+";
        chain = chain || c.label == "{<FILE.MAC>Fn+F1}";
        EXPECT_NE(c.kind, COMPLETION_HEADER);
    }
    EXPECT_TRUE(enter && shift && chain);
    const auto heads = document_completions(text, ServiceSettings(), text.size());
    std::vector<std::string> headers;
    for (const Completion& c : heads)
        if (c.kind == COMPLETION_HEADER)
            headers.push_back(c.label);
    ASSERT_EQ(headers.size(), 9u);  // Fn+F1 is defined
    EXPECT_EQ(headers[0], "{Fn+F2}=\"\",");
    EXPECT_TRUE(document_completions("{Fn+F1}=a{Enter}b", ServiceSettings(), 17).empty());
    // Inside a name: the whole token up to its '}' is replaced; a modifier only up to the cursor.
    for (const Completion& c : document_completions("{Fn+F1}=a{Ent}b", ServiceSettings(), 12)) {
        if (c.label == "{Enter}") {
            EXPECT_EQ(c.range.end, 14u);
        }
        if (c.label == "{Shift+") {
            EXPECT_EQ(c.range.end, 12u);
        }
    }
}

TEST(ServiceOutline, SlotsWithTheirBudgets)
{
    const std::string text = "; one\n; two\n{Fn+F3}=\"Caf\xC3\xA9\",ab\ncd\n{Fn+F1}=x";
    ServiceSettings settings;
    settings.codePage = find_code_page("850");
    const DocumentOutline outline = document_outline(text, settings);
    ASSERT_EQ(outline.macros.size(), 2u);
    EXPECT_EQ(outline.macros[0].name, "Fn+F1");
    EXPECT_EQ(outline.macros[1].name, "Fn+F3");
    EXPECT_EQ(outline.macros[1].title, "Caf\xC3\xA9");
    EXPECT_EQ(outline.macros[1].titleBytes, 4u);
    EXPECT_EQ(outline.macros[1].bodyBytes, 8u);
    EXPECT_EQ(outline.macros[1].detail,
              "Caf\xC3\xA9 \u00B7 title 4/55 \u00B7 4/255 keystrokes \u00B7 body 8/510 bytes");
    EXPECT_EQ(text.substr(outline.macros[1].whole.start,
                          outline.macros[1].whole.end - outline.macros[1].whole.start),
              "{Fn+F3}=\"Caf\xC3\xA9\",ab\ncd");
    ASSERT_EQ(outline.folds.size(), 3u);
    EXPECT_TRUE(outline.folds[2].comment);
    EXPECT_EQ(outline.folds[2].start, 0u);
    EXPECT_EQ(outline.folds[2].end, 11u);
}

}  // namespace
