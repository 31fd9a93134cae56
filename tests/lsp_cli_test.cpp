// The built kastrel-lsp and kastrel --lint, run as an editor and a shell run them: what they
// write, their exit status, the files they leave, and the memory the server holds for a large
// document.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "bytes.h"
#include "folder.h"
#include "message_reader.h"
#include "program_test.h"
#include "run.h"

using nlohmann::json;

namespace {

std::string framed(const json& message)
{
    const std::string body = message.dump();
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string framed_text(const std::string& body)
{
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::vector<json> replies(const std::string& out)
{
    std::vector<json> messages;
    MessageReader reader;
    feed_bytes(reader, out.data(), out.size());
    std::string body;
    while (next_message(reader, body) == READ_MESSAGE)
        messages.push_back(json::parse(body));
    EXPECT_EQ(reader.pending.size(), reader.taken) << "bytes after the last whole message";
    return messages;
}

const std::string INITIALIZE = framed(
    json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}});
const std::string SHUTDOWN = framed(json{{"jsonrpc", "2.0"}, {"id", 9}, {"method", "shutdown"}});
const std::string EXIT = framed(json{{"jsonrpc", "2.0"}, {"method", "exit"}});

std::string open_document(const std::string& text)
{
    return framed(
        json{{"jsonrpc", "2.0"},
             {"method", "textDocument/didOpen"},
             {"params",
              {{"textDocument", {{"uri", "file:///m.txt"}, {"version", 1}, {"text", text}}}}}});
}

RunResult serve(const std::string& input, const RunOptions& base = {})
{
    RunOptions options = base;
    options.stdinBytes = input;
    const TempFolder folder;
    RunResult run = run_program(KASTREL_LSP_PATH, {}, folder.path, options);
    EXPECT_TRUE(folder_files(folder.path).empty()) << "the server leaves no file";
    return run;
}

TEST(LspProgram, EndsOnExitOrAtTheEndOfInput)
{
    const struct {
        const char* label;
        std::string input;
        int status;
        std::size_t replies;
    } rows[] = {
        {"shutdown then exit", INITIALIZE + SHUTDOWN + EXIT, 0, 2},
        {"exit without shutdown", INITIALIZE + EXIT, 1, 1},
        {"input ends", INITIALIZE, 1, 1},
        {"nothing at all", "", 1, 0},
        {"exit, then more that is never read", INITIALIZE + SHUTDOWN + EXIT + INITIALIZE, 0, 2},
        {"bad framing and bad JSON on the way",
         "Content-Length: nope\r\n\r\n" + INITIALIZE + framed_text("{]") + SHUTDOWN + EXIT, 0, 4},
        // The body after a header block without a length is dropped; the next header is found.
        {"a message without a Content-Length",
         INITIALIZE + "X-Nothing: 1\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":9,\"method\":\"shutdown\"}" +
             SHUTDOWN + EXIT,
         0, 3},
    };
    for (const auto& row : rows) {
        const RunResult run = serve(row.input);
        EXPECT_EQ(run.status, row.status) << row.label;
        EXPECT_EQ(replies(run.out).size(), row.replies) << row.label;
        EXPECT_EQ(run.err, "") << row.label;
    }
}

TEST(LspProgram, DiagnosticsOfAnOpenDocument)
{
    const RunResult run =
        serve(INITIALIZE + open_document("{Fn+F1}=\"\xC3\xA9\",a{Entr}") + SHUTDOWN + EXIT);
    ASSERT_EQ(run.status, 0);
    const std::vector<json> got = replies(run.out);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1]["method"], "textDocument/publishDiagnostics");
    const json& d = got[1]["params"]["diagnostics"];
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0]["message"], "skipped : {ENTR}");
    EXPECT_EQ(d[0]["range"], (json{{"start", {{"line", 0}, {"character", 13}}},
                                   {"end", {{"line", 0}, {"character", 19}}}}));
    EXPECT_EQ(d[1]["code"], "unknown-key");
}

// A document of 10 MB: the server holds at most 4 times the document and 8 MiB besides.
TEST(LspProgram, MemoryOfALargeDocument)
{
    for (const std::string& body : {repeat("abc{Enter}", 1000000), std::string(10000000, '}')}) {
        const std::string text = "{Fn+F1}=\"T\",\n" + body;
        RunOptions options;
        options.measurePeakMemory = !SANITIZED;
        options.timeLimitMs = 120000;
        const std::string semantic =
            framed(json{{"jsonrpc", "2.0"},
                        {"id", 2},
                        {"method", "textDocument/semanticTokens/full"},
                        {"params", {{"textDocument", {{"uri", "file:///m.txt"}}}}}});
        const RunResult run =
            serve(INITIALIZE + open_document(text) + semantic + SHUTDOWN + EXIT, options);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<json> got = replies(run.out);
        ASSERT_EQ(got.size(), 4u);
        EXPECT_LE(got[1]["params"]["diagnostics"].size(), 1001u);
        EXPECT_TRUE(got[2]["result"]["data"].empty()) << "no tokens past 1 MiB";
        if (SANITIZED)
            continue;
        ASSERT_GT(run.peakMemoryKb, 0);
        EXPECT_LE(run.peakMemoryKb, static_cast<long>((4 * text.size() + 8 * 1024 * 1024) / 1024));
    }
}

class LintCli : public ProgramTest {
protected:
    LintCli() : ProgramTest(kastrel_path()) {}
};

// --lint: the lints among the run's located messages in source order, the same file and exit
// status as without it; --quiet drops them.
TEST_F(LintCli, LintsAmongTheMessages)
{
    const std::string source = "{Fn+F1}=\"Hi\", a;b{Entr}\n{Fn+F1}=x}";
    const std::string lints =
        "m.txt:1:14: warning: the space after the header is typed as the first keystroke of Fn+F1 "
        "[leading-space]\n"
        "m.txt:1:16: warning: this ';' is typed as a keystroke: a comment opens only after a line "
        "end or a tab (spaces between allowed) [typed-semicolon]\n"
        "m.txt:1:18: warning: skipped : {ENTR}\n"
        "m.txt:1:18: warning: {ENTR} is no key name: did you mean {Enter}? [unknown-key]\n"
        "m.txt:2:1: warning: Fn+F1 is defined again: the body of its first definition is dropped "
        "(its title stays) [redefined-slot]\n"
        "m.txt:2:10: warning: skipped : }\n";
    put("m.txt", source);
    const RunResult plain = run({"m.txt", "PLAIN.MAC"});
    ASSERT_EQ(plain.status, 0);
    const std::string file = read_file(path("PLAIN.MAC"));
    expect_run({"--lint", "m.txt", "M.MAC"}, lints, 0,
               {{"m.txt", source}, {"PLAIN.MAC", file}, {"M.MAC", file}});
    expect_run({"--lint", "--quiet", "m.txt", "Q.MAC"}, "", 0,
               {{"m.txt", source}, {"PLAIN.MAC", file}, {"M.MAC", file}, {"Q.MAC", file}});
    // Strict: the first skipped report ends the run; the lints before it are printed.
    expect_run({"--lint", "--strict", "m.txt", "S.MAC"},
               lints.substr(0, lints.find("m.txt:1:18")) + "m.txt:1:18: error: skipped : {ENTR}\n",
               1, {{"m.txt", source}, {"PLAIN.MAC", file}, {"M.MAC", file}, {"Q.MAC", file}});
}

TEST_F(LintCli, AMessageAtTheHeaderComesBeforeTheLintsOfItsBody)
{
    // The run ends at the body over 510 bytes, a message placed at its header: before the
    // lint of the ';' in the body, which the compile met first.
    const std::string source = "{Fn+F1}=a;" + std::string(300, 'b');
    put("m.txt", source);
    expect_run(
        {"--lint", "--check", "m.txt"},
        "m.txt:1:1: error: command is over 255\n"
        "m.txt:1:10: warning: this ';' is typed as a keystroke: a comment opens only after a "
        "line end or a tab (spaces between allowed) [typed-semicolon]\n",
        1, {{"m.txt", source}});
}

}  // namespace
