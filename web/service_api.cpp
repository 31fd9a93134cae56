// The language service for the browser: what the page shows of a source beside the compile
// (lints, token classes, the outline, facts at a place, completions), each call handing back
// a WebRecord of numbers and texts that macros.mjs reads in order. Places are byte offsets
// in the text's UTF-8, as the service gives them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "code_page.h"
#include "language_service.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#define WEB_EXPORT extern "C" EMSCRIPTEN_KEEPALIVE
#else
#define WEB_EXPORT extern "C"
#endif

// Numbers as four bytes, least significant first; a text as its length and its bytes.
struct WebRecord {
    std::string bytes;
};

namespace {

void put_number(WebRecord& record, std::size_t value)
{
    const std::uint32_t number = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        record.bytes += static_cast<char>((number >> shift) & 0xFF);
}

void put_text(WebRecord& record, const std::string& text)
{
    put_number(record, text.size());
    record.bytes += text;
}

void put_range(WebRecord& record, const TextRange& range)
{
    put_number(record, range.start);
    put_number(record, range.end);
}

// The settings of a call: code page 0 is none; false for an unknown one.
bool settings_of(int codePage, int strict, ServiceSettings& settings)
{
    settings.strict = strict != 0;
    if (codePage == 0)
        return true;
    settings.codePage = find_code_page(std::to_string(codePage));
    return settings.codePage != nullptr;
}

void put_diagnostics(WebRecord& record, const std::vector<ServiceDiagnostic>& diagnostics)
{
    put_number(record, diagnostics.size());
    for (const ServiceDiagnostic& d : diagnostics) {
        put_range(record, d.range);
        put_number(record, d.severity);
        put_number(record, d.lint ? 1 : 0);
        put_text(record, d.code);
        put_text(record, d.message);
        put_number(record, d.hasRelated ? 1 : 0);
        put_range(record, d.related);
        put_text(record, d.relatedMessage);
        put_number(record, d.fixes.size());
        for (const QuickFix& fix : d.fixes) {
            put_text(record, fix.title);
            put_range(record, fix.range);
            put_text(record, fix.newText);
        }
    }
}

void put_tokens(WebRecord& record, const std::vector<SourceToken>& tokens)
{
    put_number(record, TOKEN_CLASS_COUNT);
    for (const char* name : TOKEN_CLASS_NAMES)
        put_text(record, name);
    put_number(record, tokens.size());
    for (const SourceToken& token : tokens) {
        put_number(record, token.start);
        put_number(record, token.end);
        put_number(record, token.kind);
        put_number(record, token.modifiers);
    }
}

void put_outline(WebRecord& record, const DocumentOutline& outline)
{
    put_number(record, outline.macros.size());
    for (const MacroOutline& macro : outline.macros) {
        put_number(record, static_cast<std::size_t>(macro.slot));
        put_text(record, macro.name);
        put_text(record, macro.title);
        put_number(record, macro.titleBytes);
        put_number(record, macro.bodyBytes);
        put_number(record, macro.keystrokes);
        put_number(record, macro.bodyKnown ? 1 : 0);
        put_range(record, macro.header);
        put_range(record, macro.whole);
        put_text(record, macro.detail);
    }
}

}  // namespace

// The analysis of text[0..size) (UTF-8): the diagnostics with the lints, the tokens and the
// outline. nullptr for an unknown code page or when no memory is left.
WEB_EXPORT WebRecord* macros_analyze(const char* text, std::size_t size, int codePage, int strict)
{
    ServiceSettings settings;
    if (!settings_of(codePage, strict, settings))
        return nullptr;
    try {
        const std::string document(text, size);
        std::unique_ptr<WebRecord> record(new WebRecord);
        put_diagnostics(*record, document_diagnostics(document, settings));
        put_tokens(*record, document_tokens(document, settings));
        put_outline(*record, document_outline(document, settings));
        return record.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// What the element at a byte offset is: its text and its range.
WEB_EXPORT WebRecord* macros_hover(const char* text, std::size_t size, int codePage, int strict,
                                   std::size_t offset)
{
    ServiceSettings settings;
    if (!settings_of(codePage, strict, settings))
        return nullptr;
    try {
        const HoverFacts facts = document_hover(std::string(text, size), settings, offset);
        std::unique_ptr<WebRecord> record(new WebRecord);
        put_text(*record, facts.text);
        put_range(*record, facts.range);
        return record.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The completions at a byte offset.
WEB_EXPORT WebRecord* macros_complete(const char* text, std::size_t size, int codePage, int strict,
                                      std::size_t offset)
{
    ServiceSettings settings;
    if (!settings_of(codePage, strict, settings))
        return nullptr;
    try {
        const std::vector<Completion> completions =
            document_completions(std::string(text, size), settings, offset);
        std::unique_ptr<WebRecord> record(new WebRecord);
        put_number(*record, completions.size());
        for (const Completion& completion : completions) {
            put_text(*record, completion.label);
            put_text(*record, completion.detail);
            put_text(*record, completion.newText);
            put_range(*record, completion.range);
            put_number(*record, completion.kind);
        }
        return record.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

WEB_EXPORT const char* macros_record_bytes(const WebRecord* record)
{
    return record != nullptr ? record->bytes.data() : nullptr;
}

WEB_EXPORT std::size_t macros_record_size(const WebRecord* record)
{
    return record != nullptr ? record->bytes.size() : 0;
}

WEB_EXPORT void macros_record_free(WebRecord* record)
{
    delete record;
}
