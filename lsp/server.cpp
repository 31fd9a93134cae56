// kastrel-lsp: lifecycle, documents, requests and configuration, in JSON through nlohmann.
#include "server.h"

#include <cstdint>

#include <nlohmann/json.hpp>

using nlohmann::json;

const char* const SERVER_NAME = "kastrel-lsp";

namespace {

// JSON-RPC and protocol error codes.
constexpr int PARSE_ERROR = -32700;
constexpr int INVALID_REQUEST = -32600;
constexpr int METHOD_NOT_FOUND = -32601;
constexpr int INVALID_PARAMS = -32602;
constexpr int INTERNAL_ERROR = -32603;
constexpr int SERVER_NOT_INITIALIZED = -32002;

// Protocol numbers of kinds.
constexpr int SYMBOL_FUNCTION = 12;
constexpr int COMPLETION_ENUM_MEMBER = 20;
constexpr int COMPLETION_KEYWORD = 14;
constexpr int COMPLETION_SNIPPET = 15;
constexpr int COMPLETION_MODULE = 9;
constexpr int SYNC_INCREMENTAL = 2;

void send(ServerState& state, const json& message)
{
    const std::string body = message.dump(-1, ' ', false, json::error_handler_t::replace);
    state.outbox += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    state.outbox += body;
}

void send_raw(ServerState& state, const std::string& body)
{
    state.outbox += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    state.outbox += body;
}

void respond(ServerState& state, const json& id, const json& result)
{
    send(state, json{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

void respond_error(ServerState& state, const json& id, int code, const std::string& message)
{
    send(state, json{{"jsonrpc", "2.0"},
                     {"id", id},
                     {"error", json{{"code", code}, {"message", message}}}});
}

void notify(ServerState& state, const char* method, const json& params)
{
    send(state, json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

void ask(ServerState& state, const char* method, const json& params)
{
    const long long id = state.nextRequest++;
    state.asked[id] = method;
    send(state, json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
}

// A request that cannot be answered: its error names what was wrong.
struct RequestFault {
    int code;
    std::string message;
};

// ---- Settings -------------------------------------------------------------------------------

// {"codePage": "437" | "850" | "932" | null, "strict": false, "lints": {"typed-semicolon": true}}
// or the same inside {"kastrel": ...}. What is not given stays as it was; a lint that "lints"
// does not name is on.
void apply_settings(ServerState& state, const json& given)
{
    if (!given.is_object())
        return;
    const json& options = given.contains("kastrel") ? given["kastrel"] : given;
    if (!options.is_object())
        return;
    if (options.contains("codePage")) {
        const json& cp = options["codePage"];
        if (cp.is_null())
            state.settings.codePage = nullptr;
        else if (cp.is_string())
            state.settings.codePage = find_code_page(cp.get<std::string>());
        else if (cp.is_number_integer())
            state.settings.codePage = find_code_page(std::to_string(cp.get<long long>()));
    }
    if (options.contains("strict") && options["strict"].is_boolean())
        state.settings.strict = options["strict"].get<bool>();
    if (options.contains("lints") && options["lints"].is_object()) {
        // The lints given are all that is turned off: one no longer named is on again.
        for (bool& on : state.settings.lints)
            on = true;
        for (const auto& item : options["lints"].items()) {
            const LintKind kind = find_lint(item.key());
            if (kind != LINT_COUNT && item.value().is_boolean())
                state.settings.lints[kind] = item.value().get<bool>();
        }
    }
}

// ---- Places ---------------------------------------------------------------------------------

// A range's positions, found from where the cursor stands: places asked for in order cost
// one pass over the text in all.
json range_json(const OpenDocument& doc, TextRange range, TextCursor& cursor)
{
    move_cursor(doc.text, doc.positions, cursor, range.start);
    const json start{{"line", cursor.line}, {"character", cursor_character(doc.positions, cursor)}};
    move_cursor(doc.text, doc.positions, cursor, range.end);
    return json{{"start", start},
                {"end", json{{"line", cursor.line},
                             {"character", cursor_character(doc.positions, cursor)}}}};
}

json range_json(const OpenDocument& doc, TextRange range)
{
    TextCursor cursor;
    return range_json(doc, range, cursor);
}

Position position_from(const json& p)
{
    if (!p.is_object() || !p.contains("line") || !p.contains("character") ||
        !p["line"].is_number_unsigned() || !p["character"].is_number_unsigned())
        throw RequestFault{INVALID_PARAMS, "a position needs line and character"};
    return Position{p["line"].get<std::size_t>(), p["character"].get<std::size_t>()};
}

std::size_t offset_from(const OpenDocument& doc, const json& position)
{
    return offset_of(doc.text, doc.positions, position_from(position));
}

const json& member(const json& object, const char* name)
{
    static const json NONE;
    if (!object.is_object() || !object.contains(name))
        return NONE;
    return object[name];
}

std::string uri_of(const json& params)
{
    const json& uri = member(member(params, "textDocument"), "uri");
    if (!uri.is_string())
        throw RequestFault{INVALID_PARAMS, "textDocument.uri is missing"};
    return uri.get<std::string>();
}

OpenDocument& document_of(ServerState& state, const json& params)
{
    const std::string uri = uri_of(params);
    auto found = state.documents.find(uri);
    if (found == state.documents.end())
        throw RequestFault{INVALID_PARAMS, "unknown document " + uri};
    return found->second;
}

void reindex(ServerState& state, OpenDocument& doc)
{
    doc.positions.utf8 = state.utf8;
    index_positions(doc.text, doc.positions);
}

// ---- Diagnostics ----------------------------------------------------------------------------

json diagnostic_json(const std::string& uri, const OpenDocument& doc, const ServiceDiagnostic& d,
                     TextCursor& cursor)
{
    json out{{"range", range_json(doc, d.range, cursor)},
             {"severity", static_cast<int>(d.severity)},
             {"code", d.code},
             {"source", "kastrel"},
             {"message", d.message}};
    if (d.hasRelated)
        out["relatedInformation"] = json::array(
            {json{{"location", json{{"uri", uri}, {"range", range_json(doc, d.related, cursor)}}},
                  {"message", d.relatedMessage}}});
    return out;
}

// A string as JSON: quotes, backslashes and control characters escaped, anything that is no
// UTF-8 character as U+FFFD.
void append_json_string(std::string& out, const std::string& text)
{
    static const char HEX[] = "0123456789abcdef";
    out += '"';
    std::size_t pos = 0;
    while (pos < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            out += static_cast<char>(c);
            ++pos;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++pos;
        } else if (c < 0x20) {
            out += "\\u00";
            out += HEX[c >> 4];
            out += HEX[c & 0x0F];
            ++pos;
        } else {
            std::uint32_t codePoint = 0;
            const std::size_t used =
                decode_utf8(reinterpret_cast<const unsigned char*>(text.data()) + pos,
                            text.size() - pos, codePoint);
            if (used == 0) {
                out += "\\ufffd";
                ++pos;
            } else {
                out.append(text, pos, used);
                pos += used;
            }
        }
    }
    out += '"';
}

void append_position(std::string& out, const OpenDocument& doc, TextCursor& cursor,
                     std::size_t offset)
{
    move_cursor(doc.text, doc.positions, cursor, offset);
    out += "{\"line\":" + std::to_string(cursor.line) +
           ",\"character\":" + std::to_string(cursor_character(doc.positions, cursor)) + "}";
}

void append_range(std::string& out, const OpenDocument& doc, TextCursor& cursor, TextRange range)
{
    out += "{\"start\":";
    append_position(out, doc, cursor, range.start);
    out += ",\"end\":";
    append_position(out, doc, cursor, range.end);
    out += '}';
}

// The diagnostics of a document, written out as they come: a long list costs no tree of JSON
// values on the way.
void publish(ServerState& state, const std::string& uri, const OpenDocument& doc)
{
    std::string body = "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\","
                       "\"params\":{\"uri\":";
    append_json_string(body, uri);
    body += ",\"version\":" + std::to_string(doc.version) + ",\"diagnostics\":[";
    TextCursor cursor;
    bool first = true;
    for (const ServiceDiagnostic& d : document_diagnostics(doc.text, state.settings)) {
        body += first ? "{\"range\":" : ",{\"range\":";
        first = false;
        append_range(body, doc, cursor, d.range);
        body += ",\"severity\":" + std::to_string(static_cast<int>(d.severity)) + ",\"code\":";
        append_json_string(body, d.code);
        body += ",\"source\":\"kastrel\",\"message\":";
        append_json_string(body, d.message);
        if (d.hasRelated) {
            body += ",\"relatedInformation\":[{\"location\":{\"uri\":";
            append_json_string(body, uri);
            body += ",\"range\":";
            append_range(body, doc, cursor, d.related);
            body += "},\"message\":";
            append_json_string(body, d.relatedMessage);
            body += "}]";
        }
        body += '}';
    }
    body += "]}}";
    send_raw(state, body);
}

void publish_all(ServerState& state)
{
    for (const auto& entry : state.documents)
        publish(state, entry.first, entry.second);
}

// ---- Documents ------------------------------------------------------------------------------

// The text of a message, taken out of it: a document is held once.
std::string take_text(ServerState& state, json& text)
{
    return take_string(text.get_ref<std::string&>(), state.taken);
}

void did_open(ServerState& state, json& params)
{
    const json& item = member(params, "textDocument");
    if (!member(item, "text").is_string())
        throw RequestFault{INVALID_PARAMS, "textDocument.text is missing"};
    const std::string uri = uri_of(params);
    OpenDocument& doc = state.documents[uri];
    doc.text = take_text(state, params["textDocument"]["text"]);
    doc.text.shrink_to_fit();
    const json& version = member(item, "version");
    doc.version = version.is_number_integer() ? version.get<long long>() : 0;
    reindex(state, doc);
    publish(state, uri, doc);
}

void did_change(ServerState& state, json& params)
{
    OpenDocument& doc = document_of(state, params);
    if (!member(params, "contentChanges").is_array())
        throw RequestFault{INVALID_PARAMS, "contentChanges is missing"};
    for (json& change : params["contentChanges"]) {
        if (!member(change, "text").is_string())
            continue;
        json& text = change["text"];
        const json& range = member(change, "range");
        if (range.is_object()) {
            std::size_t start = offset_from(doc, member(range, "start"));
            std::size_t end = offset_from(doc, member(range, "end"));
            if (end < start)
                std::swap(start, end);
            doc.text.replace(start, end - start, take_text(state, text));
        } else {
            doc.text = take_text(state, text);
            doc.text.shrink_to_fit();
        }
        reindex(state, doc);
    }
    const json& version = member(member(params, "textDocument"), "version");
    if (version.is_number_integer())
        doc.version = version.get<long long>();
    publish(state, uri_of(params), doc);
}

void did_close(ServerState& state, const json& params)
{
    const std::string uri = uri_of(params);
    if (state.documents.erase(uri) > 0)
        notify(state, "textDocument/publishDiagnostics",
               json{{"uri", uri}, {"diagnostics", json::array()}});
}

// ---- Requests -------------------------------------------------------------------------------

json semantic_legend()
{
    json types = json::array();
    for (const char* name : TOKEN_CLASS_NAMES)
        types.push_back(name);
    json modifiers = json::array();
    for (const char* name : TOKEN_MODIFIER_NAMES)
        modifiers.push_back(name);
    return json{{"tokenTypes", types}, {"tokenModifiers", modifiers}};
}

json initialize(ServerState& state, const json& params)
{
    const json& encodings =
        member(member(member(params, "capabilities"), "general"), "positionEncodings");
    state.utf8 = false;
    if (encodings.is_array())
        for (const json& e : encodings)
            if (e.is_string() && e.get<std::string>() == "utf-8")
                state.utf8 = true;
    const json& configuration =
        member(member(member(params, "capabilities"), "workspace"), "configuration");
    state.pullsConfiguration = configuration.is_boolean() && configuration.get<bool>();
    apply_settings(state, member(params, "initializationOptions"));
    state.initialized = true;
    json capabilities{
        {"positionEncoding", state.utf8 ? "utf-8" : "utf-16"},
        {"textDocumentSync", json{{"openClose", true}, {"change", SYNC_INCREMENTAL}}},
        {"completionProvider", json{{"triggerCharacters", json::array({"{"})}}},
        {"hoverProvider", true},
        {"documentSymbolProvider", true},
        {"foldingRangeProvider", true},
        {"semanticTokensProvider", json{{"legend", semantic_legend()}, {"full", true}}},
        {"codeActionProvider", json{{"codeActionKinds", json::array({"quickfix"})}}},
    };
    return json{{"capabilities", capabilities},
                {"serverInfo", json{{"name", SERVER_NAME}, {"version", KASTREL_PROJECT_VERSION}}}};
}

json completion(ServerState& state, const json& params)
{
    OpenDocument& doc = document_of(state, params);
    const std::size_t offset = offset_from(doc, member(params, "position"));
    json items = json::array();
    for (const Completion& c : document_completions(doc.text, state.settings, offset)) {
        const int kind = c.kind == COMPLETION_KEY_NAME   ? COMPLETION_ENUM_MEMBER
                         : c.kind == COMPLETION_MODIFIER ? COMPLETION_KEYWORD
                         : c.kind == COMPLETION_CHAIN    ? COMPLETION_MODULE
                                                         : COMPLETION_SNIPPET;
        items.push_back(
            json{{"label", c.label},
                 {"kind", kind},
                 {"detail", c.detail},
                 {"filterText", c.label},
                 {"textEdit", json{{"range", range_json(doc, c.range)}, {"newText", c.newText}}}});
    }
    return json{{"isIncomplete", false}, {"items", items}};
}

json hover(ServerState& state, const json& params)
{
    OpenDocument& doc = document_of(state, params);
    const std::size_t offset = offset_from(doc, member(params, "position"));
    const HoverFacts facts = document_hover(doc.text, state.settings, offset);
    if (facts.text.empty())
        return nullptr;
    return json{{"contents", json{{"kind", "plaintext"}, {"value", facts.text}}},
                {"range", range_json(doc, facts.range)}};
}

json document_symbols(ServerState& state, const json& params)
{
    OpenDocument& doc = document_of(state, params);
    json symbols = json::array();
    for (const MacroOutline& m : document_outline(doc.text, state.settings).macros)
        symbols.push_back(json{{"name", m.name},
                               {"detail", m.detail},
                               {"kind", SYMBOL_FUNCTION},
                               {"range", range_json(doc, m.whole)},
                               {"selectionRange", range_json(doc, m.header)}});
    return symbols;
}

json folding_ranges(ServerState& state, const json& params)
{
    OpenDocument& doc = document_of(state, params);
    json folds = json::array();
    for (const FoldRange& fold : document_outline(doc.text, state.settings).folds) {
        // The fold ends on the line of its last character: line ends it holds at its end (the
        // CR of a comment's CR LF, say) are not counted.
        std::size_t last = fold.end < doc.text.size() ? fold.end : doc.text.size();
        while (last > fold.start && is_line_break(doc.text[last - 1]))
            --last;
        const Position start = position_of(doc.text, doc.positions, fold.start);
        const Position end = position_of(doc.text, doc.positions, last);
        if (end.line <= start.line)
            continue;
        folds.push_back(json{{"startLine", start.line},
                             {"endLine", end.line},
                             {"kind", fold.comment ? "comment" : "region"}});
    }
    return folds;
}

// The tokens as the protocol's relative numbers, a token that spans lines cut at each line
// end; written as text, as the list may be long.
std::string semantic_tokens(ServerState& state, const json& id, const json& params)
{
    OpenDocument& doc = document_of(state, params);
    std::string data;
    TextCursor cursor;
    std::size_t lastLine = 0;
    std::size_t lastCharacter = 0;
    auto put = [&](std::size_t line, std::size_t character, std::size_t length, int kind,
                   unsigned modifiers) {
        const std::size_t deltaLine = line - lastLine;
        const std::size_t deltaCharacter = deltaLine == 0 ? character - lastCharacter : character;
        if (!data.empty())
            data += ',';
        data += std::to_string(deltaLine) + ',' + std::to_string(deltaCharacter) + ',' +
                std::to_string(length) + ',' + std::to_string(kind) + ',' +
                std::to_string(modifiers);
        lastLine = line;
        lastCharacter = character;
    };
    for (const SourceToken& token : document_tokens(doc.text, state.settings)) {
        move_cursor(doc.text, doc.positions, cursor, token.start);
        while (cursor.offset < token.end) {
            if (is_line_break(doc.text[cursor.offset])) {
                step_cursor(doc.text, cursor);
                continue;
            }
            const std::size_t line = cursor.line;
            const std::size_t character = cursor_character(doc.positions, cursor);
            while (cursor.offset < token.end && !is_line_break(doc.text[cursor.offset]))
                step_cursor(doc.text, cursor);
            const std::size_t length = cursor_character(doc.positions, cursor) - character;
            if (length > 0)
                put(line, character, length, token.kind, token.modifiers);
        }
    }
    const std::string idText = id.dump();
    return "{\"jsonrpc\":\"2.0\",\"id\":" + idText + ",\"result\":{\"data\":[" + data + "]}}";
}

bool overlaps(TextRange a, TextRange b)
{
    return a.start <= b.end && b.start <= a.end;
}

json code_actions(ServerState& state, const json& params)
{
    OpenDocument& doc = document_of(state, params);
    const std::string uri = uri_of(params);
    const json& range = member(params, "range");
    const TextRange asked{offset_from(doc, member(range, "start")),
                          offset_from(doc, member(range, "end"))};
    json actions = json::array();
    TextCursor cursor;
    std::size_t previous = 0;  // the first action of the diagnostic before
    for (const ServiceDiagnostic& d : document_diagnostics(doc.text, state.settings)) {
        if (d.fixes.empty() || !overlaps(d.range, asked))
            continue;
        const json diagnostic = diagnostic_json(uri, doc, d, cursor);
        const std::size_t first = actions.size();
        for (const QuickFix& fix : d.fixes) {
            json edit{{"range", range_json(doc, fix.range)}, {"newText", fix.newText}};
            // A fix that mends two diagnostics in a row (a skipped name and its lint) is one
            // action.
            bool same = false;
            for (std::size_t i = previous; i < first && !same; ++i) {
                json& action = actions[i];
                if (action["title"] == fix.title && action["edit"]["changes"][uri][0] == edit) {
                    action["diagnostics"].push_back(diagnostic);
                    same = true;
                }
            }
            if (!same)
                actions.push_back(
                    json{{"title", fix.title},
                         {"kind", "quickfix"},
                         {"diagnostics", json::array({diagnostic})},
                         {"edit", json{{"changes", json{{uri, json::array({edit})}}}}}});
        }
        previous = first;
    }
    return actions;
}

void pull_configuration(ServerState& state)
{
    if (state.pullsConfiguration)
        ask(state, "workspace/configuration",
            json{{"items", json::array({json{{"section", "kastrel"}}})}});
}

// A request: its answer, or a RequestFault.
json answer(ServerState& state, const std::string& method, const json& id, const json& params,
            bool& answered)
{
    answered = false;
    if (method == "initialize")
        return initialize(state, params);
    if (!state.initialized)
        throw RequestFault{SERVER_NOT_INITIALIZED, "the server is not initialized"};
    if (method == "shutdown") {
        state.shutDown = true;
        return nullptr;
    }
    if (state.shutDown)
        throw RequestFault{INVALID_REQUEST, "the server is shutting down"};
    if (method == "textDocument/completion")
        return completion(state, params);
    if (method == "textDocument/hover")
        return hover(state, params);
    if (method == "textDocument/documentSymbol")
        return document_symbols(state, params);
    if (method == "textDocument/foldingRange")
        return folding_ranges(state, params);
    if (method == "textDocument/codeAction")
        return code_actions(state, params);
    if (method == "textDocument/semanticTokens/full") {
        send_raw(state, semantic_tokens(state, id, params));
        answered = true;
        return nullptr;
    }
    throw RequestFault{METHOD_NOT_FOUND, "method not found: " + method};
}

void hear_notification(ServerState& state, const std::string& method, json& params)
{
    if (method == "exit") {
        state.exited = true;
        state.exitStatus = state.shutDown ? 0 : 1;
        return;
    }
    if (!state.initialized || state.shutDown)
        return;  // notifications before initialize are dropped
    if (method == "initialized") {
        pull_configuration(state);
    } else if (method == "textDocument/didOpen") {
        did_open(state, params);
    } else if (method == "textDocument/didChange") {
        did_change(state, params);
    } else if (method == "textDocument/didClose") {
        did_close(state, params);
    } else if (method == "workspace/didChangeConfiguration") {
        const json& settings = member(params, "settings");
        if (settings.is_object() && !settings.empty()) {
            apply_settings(state, settings);
            publish_all(state);
        } else {
            pull_configuration(state);
        }
    }
    // Any other notification ($/cancelRequest, $/setTrace, ...) needs nothing.
}

// A response to one of the server's own requests.
void hear_response(ServerState& state, const json& message)
{
    const json& id = message["id"];
    if (!id.is_number_integer())
        return;
    auto found = state.asked.find(id.get<long long>());
    if (found == state.asked.end())
        return;
    const std::string method = found->second;
    state.asked.erase(found);
    const json& result = member(message, "result");
    if (method == "workspace/configuration" && result.is_array() && !result.empty()) {
        apply_settings(state, result[0]);
        publish_all(state);
    }
}

void handle_parsed(ServerState& state, json& message)
{
    if (!message.is_object()) {
        respond_error(state, nullptr, INVALID_REQUEST, "a message must be a JSON object");
        return;
    }
    const bool hasId = message.contains("id");
    const json id = hasId ? message["id"] : json();
    if (hasId && !id.is_number_integer() && !id.is_string() && !id.is_null()) {
        respond_error(state, nullptr, INVALID_REQUEST, "an id must be a number or a string");
        return;
    }
    if (!message.contains("method")) {
        if (hasId && (message.contains("result") || message.contains("error")))
            hear_response(state, message);
        else
            respond_error(state, id, INVALID_REQUEST, "a request needs a method");
        return;
    }
    if (!message["method"].is_string()) {
        respond_error(state, id, INVALID_REQUEST, "a method must be a string");
        return;
    }
    const json& version = member(message, "jsonrpc");
    if (!version.is_string() || version.get<std::string>() != "2.0") {
        respond_error(state, id, INVALID_REQUEST, "a message must have \"jsonrpc\": \"2.0\"");
        return;
    }
    const std::string method = message["method"].get<std::string>();
    json none;
    json& params = message.contains("params") ? message["params"] : none;
    if (!hasId) {
        try {
            hear_notification(state, method, params);
        } catch (const RequestFault&) {
            // A notification gets no answer, even when it was wrong.
        } catch (const json::exception&) {
        }
        return;
    }
    try {
        bool answered = false;
        json result = answer(state, method, id, params, answered);
        if (!answered)
            respond(state, id, result);
    } catch (const RequestFault& fault) {
        respond_error(state, id, fault.code, fault.message);
    } catch (const json::exception& e) {
        respond_error(state, id, INVALID_PARAMS, e.what());
    }
}

bool hex_digit(char c, unsigned& value)
{
    if (c >= '0' && c <= '9')
        value = value * 16 + static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
        value = value * 16 + static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        value = value * 16 + static_cast<unsigned>(c - 'A' + 10);
    else
        return false;
    return true;
}

// The code unit of a "\uXXXX" escape at pos, or false.
bool unit_escape(const std::string& text, std::size_t pos, unsigned& unit)
{
    if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u')
        return false;
    unit = 0;
    for (std::size_t i = pos + 2; i < pos + 6; ++i)
        if (!hex_digit(text[i], unit))
            return false;
    return true;
}

// Replaces every escape of half a surrogate pair with the escape of U+FFFD; true when there
// was one.
bool mend_lone_surrogates(std::string& text)
{
    bool mended = false;
    std::size_t pos = 0;
    while (pos + 1 < text.size()) {
        if (text[pos] != '\\') {
            ++pos;
            continue;
        }
        unsigned unit = 0;
        if (!unit_escape(text, pos, unit)) {
            pos += 2;  // another escape, a backslash among them
            continue;
        }
        unsigned low = 0;
        if (unit >= 0xD800 && unit <= 0xDBFF && unit_escape(text, pos + 6, low) && low >= 0xDC00 &&
            low <= 0xDFFF) {
            pos += 12;  // a whole pair
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            text.replace(pos, 6, "\\ufffd");
            mended = true;
        }
        pos += 6;
    }
    return mended;
}

}  // namespace

void handle_message(ServerState& state, std::string body)
{
    state.taken.texts.clear();
    if (body.size() > LONG_STRING)
        take_long_strings(body, state.taken);
    json message;
    try {
        message = json::parse(body);
    } catch (const json::exception&) {
        // A text of JavaScript may hold half of a surrogate pair, which JSON writes as an
        // escape but no UTF-8 can hold: taken as U+FFFD, one unit as it was.
        if (!mend_lone_surrogates(body)) {
            respond_error(state, nullptr, PARSE_ERROR, "the message is not JSON");
            return;
        }
        try {
            message = json::parse(body);
        } catch (const json::exception&) {
            respond_error(state, nullptr, PARSE_ERROR, "the message is not JSON");
            return;
        }
    }
    std::string().swap(body);
    try {
        handle_parsed(state, message);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // A value of an unexpected type deep in the parameters.
        if (message.is_object() && message.contains("id") && message.contains("method"))
            respond_error(state, message["id"], INTERNAL_ERROR, e.what());
    }
}

void report_unreadable(ServerState& state, const char* what)
{
    notify(state, "window/logMessage", json{{"type", 1}, {"message", what}});
}
