// Bytes as they come down kastrel-lsp's standard input: framed by the message reader in two
// pieces (the first byte says where to cut), each message handled by a server that was
// initialized and holds one open document. Whatever comes in, the server answers with framed
// JSON messages only and never throws; and the same bytes as a document's text go through the
// language service, whose ranges stay inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "language_service.h"
#include "message_reader.h"
#include "server.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Every message the server sent is framed and is a JSON object.
void check_outbox(ServerState& state)
{
    MessageReader reader;
    feed_bytes(reader, state.outbox.data(), state.outbox.size());
    std::string body;
    ReadOutcome outcome;
    while ((outcome = next_message(reader, body)) == READ_MESSAGE)
        require(nlohmann::json::parse(body).is_object());
    require(outcome == READ_MORE && reader.pending.size() == reader.taken);
    state.outbox.clear();
}

void start_server(ServerState& state)
{
    handle_message(state, R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})");
    handle_message(state, R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
    handle_message(state, R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":)"
                          R"({"textDocument":{"uri":"file:///m.txt","version":1,)"
                          R"("text":"{Fn+F1}=\"Hi\",a;b{Entr}\r\n{Fn+F2}=x"}}})");
    check_outbox(state);
}

void check_service(const std::string& text)
{
    ServiceSettings settings;
    for (const ServiceDiagnostic& d : document_diagnostics(text, settings))
        require(d.range.start <= d.range.end && d.range.end <= text.size());
    std::size_t last = 0;
    for (const SourceToken& t : document_tokens(text, settings)) {
        require(t.start >= last && t.start < t.end && t.end <= text.size());
        last = t.end;
    }
    const DocumentOutline outline = document_outline(text, settings);
    for (const MacroOutline& m : outline.macros)
        require(m.whole.start <= m.whole.end && m.whole.end <= text.size());
    const HoverFacts hover = document_hover(text, settings, text.size() / 2);
    require(hover.range.end <= text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    ServerState state;
    start_server(state);
    MessageReader reader;
    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    std::string body;
    for (const auto& part : {std::string(bytes, cut), std::string(bytes + cut, size - cut)}) {
        feed_bytes(reader, part.data(), part.size());
        for (;;) {
            const ReadOutcome outcome = next_message(reader, body);
            if (outcome == READ_MORE)
                break;
            if (outcome == READ_MESSAGE)
                handle_message(state, body);
            check_outbox(state);
        }
    }
    check_service(std::string(bytes, size));
    return 0;
}
