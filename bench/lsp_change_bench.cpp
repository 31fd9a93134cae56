// The language server's answer to one change of the largest valid sources: the didChange
// message read, the edit applied, the compile followed element by element and the diagnostics
// published. Run under callgrind with --toggle-collect=answer_change, it counts the
// instructions of those changes alone (bench/lsp_change.sh); run on its own, it prints what
// it did. Each change replaces one typed letter of the middle of a body with another, so the
// source stays valid.
#include <cstdio>
#include <string>

#include "server.h"
#include "source_kinds.h"

namespace {

constexpr int CHANGES = 10;

std::string json_string(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Kept out of line, so that callgrind can count it alone.
[[gnu::noinline]] void answer_change(ServerState& state, const std::string& message)
{
    handle_message(state, message);
}

// The line and character (UTF-16, all ASCII here) of a typed letter near the middle: outside
// braces and titles, between two other letters.
bool middle_letter(const std::string& text, std::size_t& line, std::size_t& character)
{
    std::size_t lineStart = 0;
    bool inBraces = false;
    bool inTitle = false;
    line = 0;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        const char c = text[i];
        inBraces = c == '{' ? true : c == '}' ? false : inBraces;
        inTitle = c == '"' ? !inTitle : inTitle;
        const auto letter = [](char l) { return l >= 'a' && l <= 'z'; };
        if (i >= text.size() / 2 && !inBraces && !inTitle && letter(c) && letter(text[i - 1]) &&
            letter(text[i + 1])) {
            character = i - lineStart;
            return true;
        }
        if (c == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return false;
}

std::size_t run(const char* label, const std::string& text)
{
    ServerState state;
    handle_message(state, R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
    handle_message(state, R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
    handle_message(state, R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":)"
                          R"({"textDocument":{"uri":"file:///m.txt","version":1,"text":)" +
                              json_string(text) + "}}}");
    state.outbox.clear();
    std::size_t line = 0;
    std::size_t character = 0;
    if (!middle_letter(text, line, character))
        return 0;
    std::size_t published = 0;
    for (int i = 0; i < CHANGES; ++i) {
        const std::string range = R"({"start":{"line":)" + std::to_string(line) +
                                  R"(,"character":)" + std::to_string(character) +
                                  R"(},"end":{"line":)" + std::to_string(line) +
                                  R"(,"character":)" + std::to_string(character + 1) + "}}";
        const std::string message =
            R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":)"
            R"({"uri":"file:///m.txt","version":)" +
            std::to_string(i + 2) + R"(},"contentChanges":[{"range":)" + range + R"(,"text":")" +
            (i % 2 == 0 ? "q" : "z") + R"("}]}})";
        answer_change(state, message);
        published += state.outbox.size();
        state.outbox.clear();
    }
    std::printf("%s: %zu bytes, %d changes, %zu bytes published\n", label, text.size(), CHANGES,
                published);
    return published;
}

}  // namespace

int main()
{
    const bool ok = run("largest-typed", largest_typed_source().text) > 0 &&
                    run("largest-keys", largest_keys_source().text) > 0;
    return ok ? 0 : 1;
}
