// kastrel-lsp in memory: the message reader's framing, positions in UTF-16 and UTF-8 over CR,
// LF and CR LF lines, and whole conversations through handle_message.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "long_strings.h"
#include "message_reader.h"
#include "positions.h"
#include "server.h"

using nlohmann::json;

namespace {

std::string framed(const std::string& body)
{
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Every message in a stream of framed messages.
std::vector<json> messages_in(const std::string& stream)
{
    std::vector<json> out;
    MessageReader reader;
    feed_bytes(reader, stream.data(), stream.size());
    std::string body;
    while (next_message(reader, body) == READ_MESSAGE)
        out.push_back(json::parse(body));
    return out;
}

TEST(MessageReader, WholeMessagesFromAnyCut)
{
    const std::string stream = framed("{\"a\":1}") +
                               "Content-Type: x\r\ncontent-length:  2\r\n\r\n[]" +
                               framed("\"\xC3\xA9\"");
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        MessageReader reader;
        std::vector<std::string> bodies;
        std::string body;
        for (const std::string& part : {stream.substr(0, cut), stream.substr(cut)}) {
            feed_bytes(reader, part.data(), part.size());
            while (next_message(reader, body) == READ_MESSAGE)
                bodies.push_back(body);
        }
        ASSERT_EQ(bodies, (std::vector<std::string>{"{\"a\":1}", "[]", "\"\xC3\xA9\""})) << cut;
    }
}

TEST(MessageReader, BadHeadersAndHugeLengthsAreDropped)
{
    MessageReader reader;
    const std::string stream = "Content-Length: x\r\n\r\n" + std::string("Content-Length: ") +
                               std::to_string(MAX_MESSAGE_BYTES + 1) + "\r\n\r\nabc" + framed("1");
    feed_bytes(reader, stream.data(), stream.size());
    std::string body;
    EXPECT_EQ(next_message(reader, body), READ_BAD_HEADER);
    EXPECT_EQ(next_message(reader, body), READ_TOO_LONG);
    EXPECT_EQ(next_message(reader, body), READ_MORE);  // still skipping the huge one
    MessageReader noisy;
    const std::string noise(MAX_HEADER_BYTES + 10, 'x');
    feed_bytes(noisy, noise.data(), noise.size());
    EXPECT_EQ(next_message(noisy, body), READ_BAD_HEADER);
    EXPECT_TRUE(noisy.pending.size() - noisy.taken < MAX_HEADER_BYTES);
    const std::string next = framed("2");
    feed_bytes(noisy, next.data(), next.size());
    EXPECT_EQ(next_message(noisy, body), READ_MESSAGE);
    EXPECT_EQ(body, "2");
}

TEST(MessageReader, TheNextHeaderIsFoundAfterOneWithoutALength)
{
    // The body of a message without a length runs into the next header line.
    const std::vector<std::string> bads = {"X-Nothing: 1\r\n\r\n{\"id\":5}",
                                           "Content-Length: x\r\n\r\n{\"id\":5}",
                                           "content-type: a\n\n[1, 2]\n"};
    for (const std::string& bad : bads) {
        for (std::size_t cut = 0; cut <= bad.size(); ++cut) {
            MessageReader reader;
            const std::string stream = bad + framed("{\"n\":2}") + framed("3");
            feed_bytes(reader, stream.data(), cut);
            feed_bytes(reader, stream.data() + cut, stream.size() - cut);
            std::string body;
            EXPECT_EQ(next_message(reader, body), READ_BAD_HEADER) << bad;
            ASSERT_EQ(next_message(reader, body), READ_MESSAGE) << bad << " cut at " << cut;
            EXPECT_EQ(body, "{\"n\":2}");
            ASSERT_EQ(next_message(reader, body), READ_MESSAGE) << bad;
            EXPECT_EQ(body, "3");
            EXPECT_EQ(next_message(reader, body), READ_MORE);
        }
    }
}

TEST(LongStrings, DecodedAsTheParserWouldDecodeThem)
{
    const std::string pieces[] = {
        "plain text ", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"quoted\" \\ /",
        "\b\f\n\r\t",  std::string(1, '\0') + "\x01\x1F",
    };
    for (const std::string& piece : pieces) {
        std::string text;
        while (text.size() <= LONG_STRING)
            text += piece;
        // Written as nlohmann writes it, and again with everything past ASCII escaped.
        const std::string escaped = json(text).dump(-1, ' ', true);
        for (const std::string& literal : {json(text).dump(), escaped}) {
            std::string body = "{\"a\":" + literal + ",\"b\":\"short\",\"c\":" + literal + "}";
            TakenStrings taken;
            take_long_strings(body, taken);
            ASSERT_EQ(taken.texts.size(), 2u);
            EXPECT_LT(body.size(), 100u);
            json message = json::parse(body);
            EXPECT_EQ(take_string(message["a"].get_ref<std::string&>(), taken), text);
            EXPECT_EQ(take_string(message["b"].get_ref<std::string&>(), taken), "short");
            EXPECT_EQ(take_string(message["c"].get_ref<std::string&>(), taken), text);
        }
    }
    // Half a surrogate pair: U+FFFD; a raw control character or broken UTF-8: left for the
    // parser, which refuses it.
    std::string lone = "\"" + std::string(LONG_STRING, 'x') + "\\ud800\"";
    TakenStrings taken;
    take_long_strings(lone, taken);
    ASSERT_EQ(taken.texts.size(), 1u);
    EXPECT_EQ(taken.texts[0], std::string(LONG_STRING, 'x') + "\xEF\xBF\xBD");
    for (const std::string& bad : {std::string("\x01"), std::string("\xC3"), std::string("\\q")}) {
        std::string body = "[\"" + std::string(LONG_STRING, 'x') + bad + "\"]";
        const std::string before = body;
        TakenStrings none;
        take_long_strings(body, none);
        EXPECT_TRUE(none.texts.empty());
        EXPECT_EQ(body, before);
    }
}

TEST(Positions, LinesEndAtCrLfAndCrLf)
{
    // "a" CR "é" LF "😀b" CR LF "c"
    const std::string text = "a\r\xC3\xA9\n\xF0\x9F\x98\x80"
                             "b\r\nc";
    for (bool utf8 : {false, true}) {
        TextPositions positions;
        positions.utf8 = utf8;
        index_positions(text, positions);
        const struct {
            std::size_t offset;
            Position utf16;
            Position bytes;
        } rows[] = {
            {0, {0, 0}, {0, 0}},  {1, {0, 1}, {0, 1}},  {2, {1, 0}, {1, 0}},
            {4, {1, 1}, {1, 2}},  {5, {2, 0}, {2, 0}},  {9, {2, 2}, {2, 4}},
            {10, {2, 3}, {2, 5}}, {12, {3, 0}, {3, 0}}, {13, {3, 1}, {3, 1}},
        };
        for (const auto& row : rows) {
            const Position expected = utf8 ? row.bytes : row.utf16;
            const Position got = position_of(text, positions, row.offset);
            EXPECT_EQ(got.line, expected.line) << row.offset << " utf8 " << utf8;
            EXPECT_EQ(got.character, expected.character) << row.offset << " utf8 " << utf8;
            EXPECT_EQ(offset_of(text, positions, expected), row.offset) << row.offset;
        }
        // Past a line's end: at the end; past the text: at its end.
        EXPECT_EQ(offset_of(text, positions, Position{0, 9}), 1u);
        EXPECT_EQ(offset_of(text, positions, Position{9, 0}), text.size());
    }
}

TEST(Positions, LongTextsThroughTheMarks)
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += (i % 3 == 0 ? "\xC3\xA9x\r\n" : i % 3 == 1 ? "ab\r" : "cd\n");
    TextPositions positions;
    index_positions(text, positions);
    ASSERT_GT(positions.marks.size(), 1u);
    TextCursor walk;
    for (std::size_t offset = 0; offset < text.size(); ++offset) {
        if ((text[offset] & 0xC0) == 0x80 ||
            (offset > 0 && text[offset] == '\n' && text[offset - 1] == '\r'))
            continue;
        move_cursor(text, positions, walk, offset);
        const Position p = position_of(text, positions, offset);
        ASSERT_EQ(p.line, walk.line);
        ASSERT_EQ(offset_of(text, positions, p), offset) << offset;
    }
}

// A conversation with the server: the messages in, everything it sent back.
struct Conversation {
    ServerState state;
    std::vector<json> said;

    void send(const json& message) { send_text(message.dump()); }
    void send_text(const std::string& body)
    {
        handle_message(state, body);
        for (json& m : messages_in(state.outbox))
            said.push_back(std::move(m));
        state.outbox.clear();
    }
    void request(int id, const std::string& method, const json& params)
    {
        send(json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    }
    void notify(const std::string& method, const json& params)
    {
        send(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
    }
    json answer(int id) const
    {
        for (const json& m : said)
            if (m.contains("id") && m["id"] == id && !m.contains("method"))
                return m;
        return json();
    }
    json last_diagnostics() const
    {
        for (auto m = said.rbegin(); m != said.rend(); ++m)
            if (m->value("method", "") == "textDocument/publishDiagnostics")
                return (*m)["params"];
        return json();
    }
};

json doc(const std::string& uri)
{
    return json{{"uri", uri}};
}

void start(Conversation& c, bool utf8, const json& options = json::object())
{
    json general = utf8 ? json{{"positionEncodings", {"utf-8", "utf-16"}}} : json::object();
    c.request(
        1, "initialize",
        json{{"capabilities", json{{"general", general}}}, {"initializationOptions", options}});
    c.notify("initialized", json::object());
}

void open(Conversation& c, const std::string& text)
{
    c.notify("textDocument/didOpen", json{{"textDocument", json{{"uri", "file:///m.txt"},
                                                                {"languageId", "kastrel"},
                                                                {"version", 1},
                                                                {"text", text}}}});
}

TEST(Server, EncodingIsNegotiated)
{
    for (bool utf8 : {false, true}) {
        Conversation c;
        start(c, utf8);
        EXPECT_EQ(c.answer(1)["result"]["capabilities"]["positionEncoding"],
                  utf8 ? "utf-8" : "utf-16");
        EXPECT_EQ(c.answer(1)["result"]["serverInfo"]["name"], "kastrel-lsp");
        // Non-ASCII text before the fault: 😀 is 2 UTF-16 units and 4 bytes, é 1 unit, 2 bytes.
        open(c, "{Fn+F1}=\"\xF0\x9F\x98\x80\xC3\xA9\",x{Nope}");
        const json diagnostics = c.last_diagnostics()["diagnostics"];
        ASSERT_EQ(diagnostics.size(), 1u);
        EXPECT_EQ(diagnostics[0]["message"],
                  "character U+1F600 cannot be typed without a code page");
        EXPECT_EQ(diagnostics[0]["range"]["start"]["character"], 9);
        EXPECT_EQ(diagnostics[0]["range"]["end"]["character"], utf8 ? 13 : 11);
    }
}

TEST(Server, DiagnosticsOnOpenAndEveryChangeWithCodePage)
{
    Conversation c;
    start(c, false, json{{"kastrel", json{{"codePage", "850"}}}});
    open(c, "{Fn+F1}=\"\xC3\xA9\xC3\xA9\",x\r\r{Zzzzzz}");
    json d = c.last_diagnostics()["diagnostics"];
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["code"], "skipped-key");
    EXPECT_EQ(d[0]["severity"], 2);
    EXPECT_EQ(d[0]["message"], "skipped : {ZZZZZZ}");
    EXPECT_EQ(d[0]["range"]["start"], (json{{"line", 2}, {"character", 0}}));
    EXPECT_EQ(d[0]["range"]["end"], (json{{"line", 2}, {"character", 8}}));
    // Incremental: {Zzzzzz} becomes {Enter}; then the whole text.
    c.notify("textDocument/didChange",
             json{{"textDocument", json{{"uri", "file:///m.txt"}, {"version", 2}}},
                  {"contentChanges",
                   json::array({json{{"range", json{{"start", {{"line", 2}, {"character", 1}}},
                                                    {"end", {{"line", 2}, {"character", 7}}}}},
                                     {"text", "Enter"}}})}});
    EXPECT_TRUE(c.last_diagnostics()["diagnostics"].empty());
    EXPECT_EQ(c.last_diagnostics()["version"], 2);
    c.notify("textDocument/didChange",
             json{{"textDocument", json{{"uri", "file:///m.txt"}, {"version", 3}}},
                  {"contentChanges", json::array({json{{"text", "x"}}})}});
    EXPECT_EQ(c.last_diagnostics()["diagnostics"][0]["code"], "not-assigned");
    // Without a code page é is one byte, E9: a double-byte lead.
    c.notify("workspace/didChangeConfiguration",
             json{{"settings", json{{"kastrel", json{{"codePage", nullptr}}}}}});
    c.notify("textDocument/didChange",
             json{{"textDocument", json{{"uri", "file:///m.txt"}, {"version", 4}}},
                  {"contentChanges", json::array({json{{"text", "{Fn+F1}=\xC3\xA9x}"}}})}});
    d = c.last_diagnostics()["diagnostics"];
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0]["code"], "double-byte-lead");
    EXPECT_EQ(d[1]["message"], "skipped : }");
    c.notify("textDocument/didClose", json{{"textDocument", doc("file:///m.txt")}});
    EXPECT_TRUE(c.last_diagnostics()["diagnostics"].empty());
}

TEST(Server, MessageTextDecodedLikeTheDocument)
{
    Conversation c;
    start(c, false);
    open(c, std::string("{Fn+F1}=\xC3\xBF\x01") + std::string(1, '\0') + "}");
    const json d = c.last_diagnostics()["diagnostics"];
    ASSERT_EQ(d.size(), 2u);
    // ÿ (byte FF) is typed; 0x01 is skipped; NUL is dropped by the pre-pass; '}' skipped.
    EXPECT_EQ(d[0]["message"], "skipped : \x01");
    EXPECT_EQ(d[1]["message"], "skipped : }");
    Conversation u;
    start(u, false);
    open(u, "{Fn+F1}={\xC3\xA9}");
    EXPECT_EQ(u.last_diagnostics()["diagnostics"][0]["message"], "skipped : {\xC3\xA9}");
}

TEST(Server, RequestsAnswered)
{
    Conversation c;
    start(c, false);
    open(c, "; c\n{Fn+F1}=\"Hi\",a{Entr}\n{Fn+F2}=b");
    const json at = json{{"textDocument", doc("file:///m.txt")},
                         {"position", {{"line", 1}, {"character", 19}}}};
    c.request(2, "textDocument/hover", at);
    EXPECT_EQ(c.answer(2)["result"]["contents"]["value"],
              "{ENTR}\nnot a key name: skipped\ndid you mean {Enter}?");
    c.request(3, "textDocument/completion",
              json{{"textDocument", doc("file:///m.txt")},
                   {"position", {{"line", 1}, {"character", 18}}}});
    bool enter = false;
    const json completion = c.answer(3);
    for (const json& item : completion["result"]["items"])
        enter = enter || (item["label"] == "{Enter}" && item["detail"] == "0D 1C");
    EXPECT_TRUE(enter);
    c.request(4, "textDocument/documentSymbol", json{{"textDocument", doc("file:///m.txt")}});
    EXPECT_EQ(c.answer(4)["result"].size(), 2u);
    EXPECT_EQ(c.answer(4)["result"][0]["name"], "Fn+F1");
    c.request(5, "textDocument/foldingRange", json{{"textDocument", doc("file:///m.txt")}});
    EXPECT_TRUE(c.answer(5)["result"].is_array());
    c.request(6, "textDocument/semanticTokens/full", json{{"textDocument", doc("file:///m.txt")}});
    const json data = c.answer(6)["result"]["data"];
    ASSERT_GE(data.size(), 5u);
    EXPECT_EQ(data.size() % 5, 0u);
    EXPECT_EQ(data[0], 0);  // the comment on line 0, column 0, 3 long
    EXPECT_EQ(data[1], 0);
    EXPECT_EQ(data[2], 3);
    c.request(7, "textDocument/codeAction",
              json{{"textDocument", doc("file:///m.txt")},
                   {"range",
                    {{"start", {{"line", 1}, {"character", 19}}},
                     {"end", {{"line", 1}, {"character", 19}}}}},
                   {"context", {{"diagnostics", json::array()}}}});
    const json actions = c.answer(7)["result"];
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions[0]["edit"]["changes"]["file:///m.txt"][0]["newText"], "{Enter}");
}

TEST(Server, EachQuickFixOfferedOnce)
{
    // {Entr} is both a skipped report and an unknown-key lint, with the same replacement: one
    // action mends both.
    Conversation c;
    start(c, false);
    open(c, "{Fn+F1}= a;b{Entr}\n");
    c.request(2, "textDocument/codeAction",
              json{{"textDocument", doc("file:///m.txt")},
                   {"range",
                    {{"start", {{"line", 0}, {"character", 0}}},
                     {"end", {{"line", 1}, {"character", 0}}}}},
                   {"context", {{"diagnostics", json::array()}}}});
    const json actions = c.answer(2)["result"];
    std::vector<std::string> titles;
    for (const json& a : actions)
        titles.push_back(a["title"]);
    EXPECT_EQ(titles, (std::vector<std::string>{"Remove the space",
                                                "Move the ';' to a line of its own, as a comment",
                                                "Replace with {Enter}"}));
    ASSERT_EQ(actions.size(), 3u);
    ASSERT_EQ(actions[2]["diagnostics"].size(), 2u);
    EXPECT_EQ(actions[2]["diagnostics"][0]["code"], "skipped-key");
    EXPECT_EQ(actions[2]["diagnostics"][1]["code"], "unknown-key");
    EXPECT_EQ(actions[2]["edit"]["changes"]["file:///m.txt"][0]["range"]["start"]["character"], 12);
}

struct FoldRow {
    std::string lineEnd;
    json folds;
};

TEST(Server, FoldsEndOnTheirLastLine)
{
    // Two comment lines, a macro of three lines, one of two: whatever ends the lines, a fold
    // ends on the line of its last character, never on the next one.
    const json folds = json::array({json{{"startLine", 2}, {"endLine", 4}, {"kind", "region"}},
                                    json{{"startLine", 5}, {"endLine", 6}, {"kind", "region"}},
                                    json{{"startLine", 0}, {"endLine", 1}, {"kind", "comment"}}});
    const std::vector<FoldRow> rows = {{"\n", folds}, {"\r\n", folds}};
    for (const FoldRow& row : rows) {
        std::string text;
        for (const char* line : {";c1", ";c2", "{Fn+F1}=\"A\",x", "y", "z", "{Fn+F2}=\"B\",", "q"})
            text += line + row.lineEnd;
        Conversation c;
        start(c, false);
        open(c, text);
        c.request(2, "textDocument/foldingRange", json{{"textDocument", doc("file:///m.txt")}});
        EXPECT_EQ(c.answer(2)["result"], row.folds) << json(row.lineEnd);
    }
}

TEST(Server, ACommentRunsThroughALoneCarriageReturn)
{
    // For the compiler a comment ends at a line feed only: "; a" CR "b" is one comment, which
    // the protocol shows on two lines, cut at the line end.
    Conversation c;
    start(c, false);
    open(c, "; a\rb\n{Fn+F1}=x");
    EXPECT_TRUE(c.last_diagnostics()["diagnostics"].empty());
    c.request(2, "textDocument/semanticTokens/full", json{{"textDocument", doc("file:///m.txt")}});
    const json data = c.answer(2)["result"]["data"];
    const json comment = 6;  // TOKEN_COMMENT in the legend
    ASSERT_GE(data.size(), 10u);
    EXPECT_EQ(json(std::vector<json>(data.begin(), data.begin() + 10)),
              (json{0, 0, 3, comment, 0, 1, 0, 1, comment, 0}));
    c.request(3, "textDocument/foldingRange", json{{"textDocument", doc("file:///m.txt")}});
    const json folds = c.answer(3)["result"];
    ASSERT_EQ(folds.size(), 1u);
    EXPECT_EQ(folds[0]["kind"], "comment");
    EXPECT_EQ(folds[0]["startLine"], 0);
    EXPECT_EQ(folds[0]["endLine"], 1);
}

TEST(Server, BadInputNeverStopsIt)
{
    Conversation c;
    c.request(1, "textDocument/hover", json::object());
    EXPECT_EQ(c.answer(1)["error"]["code"], -32002);
    start(c, false);
    c.send_text("{not json");
    EXPECT_EQ(c.said.back()["error"]["code"], -32700);
    c.send_text("[1,2]");
    EXPECT_EQ(c.said.back()["error"]["code"], -32600);
    c.request(5, "no/such/method", json::object());
    EXPECT_EQ(c.answer(5)["error"]["code"], -32601);
    c.request(6, "textDocument/hover",
              json{{"textDocument", doc("file:///unknown.txt")},
                   {"position", {{"line", 0}, {"character", 0}}}});
    EXPECT_EQ(c.answer(6)["error"]["code"], -32602);
    c.request(7, "textDocument/hover", json{{"textDocument", 5}});
    EXPECT_EQ(c.answer(7)["error"]["code"], -32602);
    c.notify("textDocument/didChange", json{{"textDocument", doc("file:///unknown.txt")}});
    c.notify("no/such/notification", json::object());
    c.request(8, "shutdown", nullptr);
    EXPECT_TRUE(c.answer(8)["result"].is_null());
    EXPECT_FALSE(c.state.exited);
    c.notify("exit", nullptr);
    EXPECT_TRUE(c.state.exited);
    EXPECT_EQ(c.state.exitStatus, 0);
}

struct InvalidRow {
    std::string body;
    json id;  // of the error response
};

TEST(Server, InvalidRequestsAreAnswered)
{
    const std::vector<InvalidRow> rows = {
        {R"({"jsonrpc":"2.0","id":5})", 5},
        {R"({"id":6,"method":"shutdown"})", 6},
        {R"({"jsonrpc":"1.0","id":7,"method":"shutdown"})", 7},
        {R"({"jsonrpc":2,"id":"s","method":"shutdown"})", "s"},
        {R"({"jsonrpc":"2.0","id":8,"method":3})", 8},
        {R"({"jsonrpc":"2.0","id":[1],"method":"shutdown"})", nullptr},
        {R"({"jsonrpc":"2.0","method":3})", nullptr},
        {R"({"method":"exit"})", nullptr},
        {R"("text")", nullptr},
    };
    Conversation c;
    start(c, false);
    for (const InvalidRow& row : rows) {
        const std::size_t before = c.said.size();
        c.send_text(row.body);
        ASSERT_EQ(c.said.size(), before + 1) << row.body;
        EXPECT_EQ(c.said.back()["error"]["code"], -32600) << row.body;
        EXPECT_EQ(c.said.back()["id"], row.id) << row.body;
    }
    EXPECT_FALSE(c.state.shutDown);
    EXPECT_FALSE(c.state.exited);
}

TEST(Server, HalfASurrogatePairIsTakenAsAReplacementCharacter)
{
    Conversation c;
    start(c, false);
    // A lone high surrogate, an x, a lone low one, an escaped backslash before "ud800", and a
    // whole pair: U+FFFD, x, U+FFFD, the text "\\ud800", U+1F600.
    c.send_text(
        R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":)"
        R"({"uri":"file:///m.txt","version":1,"text":"{Fn+F1}=\ud800x\udc00\\ud800\ud83d\ude00{Nope}"}}})");
    const json d = c.last_diagnostics()["diagnostics"];
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0]["message"], "character U+FFFD cannot be typed without a code page");
    EXPECT_EQ(d[0]["range"]["start"]["character"], 8);
    EXPECT_EQ(d[1]["range"]["start"]["character"], 10);
    EXPECT_EQ(d[2]["message"], "character U+1F600 cannot be typed without a code page");
    EXPECT_EQ(d[2]["range"]["start"]["character"], 17);
}

struct LintSettingsRow {
    json lints;
    std::size_t diagnostics;  // of "a;b {Entr}": typed-semicolon, skipped-key, unknown-key
};

TEST(Server, LintsNotNamedAreOn)
{
    // Each set of settings is whole: a lint no longer named in it is on again.
    const std::vector<LintSettingsRow> rows = {
        {json{{"typed-semicolon", false}}, 2},
        {json::object(), 3},
        {json{{"unknown-key", false}, {"typed-semicolon", false}}, 1},
        {json{{"unknown-key", false}}, 2},
        {json{{"typed-semicolon", true}}, 3},
    };
    Conversation c;
    start(c, false);
    open(c, "{Fn+F1}=a;b{Entr}");
    EXPECT_EQ(c.last_diagnostics()["diagnostics"].size(), 3u);
    for (const LintSettingsRow& row : rows) {
        c.notify("workspace/didChangeConfiguration",
                 json{{"settings", json{{"kastrel", json{{"codePage", nullptr},
                                                         {"strict", false},
                                                         {"lints", row.lints}}}}}});
        EXPECT_EQ(c.last_diagnostics()["diagnostics"].size(), row.diagnostics) << row.lints;
    }
}

TEST(Server, ConfigurationPulledWhenOffered)
{
    Conversation c;
    c.request(1, "initialize",
              json{{"capabilities", json{{"workspace", json{{"configuration", true}}}}}});
    c.notify("initialized", json::object());
    ASSERT_EQ(c.said.back()["method"], "workspace/configuration");
    const json id = c.said.back()["id"];
    open(c, "{Fn+F1}=a;b");
    EXPECT_EQ(c.last_diagnostics()["diagnostics"].size(), 1u);
    c.send(json{{"jsonrpc", "2.0"},
                {"id", id},
                {"result", json::array({json{{"lints", json{{"typed-semicolon", false}}},
                                             {"strict", true}}})}});
    EXPECT_TRUE(c.last_diagnostics()["diagnostics"].empty());
}

}  // namespace
