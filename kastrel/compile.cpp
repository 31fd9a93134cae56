// The compile as one function: conversion, pre-pass, translation, emission.
#include "compile.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "diagnostics.h"
#include "emit.h"
#include "listening.h"
#include "prepass.h"
#include "reference_build.h"
#include "translate.h"
#include "utf8_source.h"
#include "word_scan.h"

namespace {

bool compile_into(const unsigned char* source, std::size_t size, const CompileOptions& options,
                  Diagnostics& diagnostics, std::unique_ptr<Locator>& locator,
                  std::vector<unsigned char>& file)
{
    // A source of ASCII alone is the same in every code page and is filtered as it is read.
    // Converted text is filtered into its own buffer, from the start, behind the text;
    // the source as read is only ever read.
    const bool converts = options.codePage != nullptr && any_high_bit(source, size);
    if (options.locate || options.listener != nullptr) {
        locator.reset(new Locator);
        locator->keepPlaces = options.reportStream == nullptr || options.listener != nullptr;
        locator->name = options.sourceName;
        locator->source = source;
        locator->size = size;
        locator->codePage = converts ? options.codePage : nullptr;
        locator->plain = REFERENCE_PATHS_ONLY;
        diagnostics.locator = locator.get();
    }
    ConvertedText converted;
    FilteredText filtered;
    const unsigned char* text = nullptr;
    std::size_t length = 0;
    if (converts) {
        if (!convert_source(source, size, *options.codePage, converted, diagnostics) ||
            !filter_source(converted.text(), converted.length, converted.bytes.get(), length,
                           diagnostics))
            return false;
        text = converted.bytes.get();
    } else {
        if (!filter_source(source, size, filtered, diagnostics))
            return false;
        text = filtered.bytes.get();
        length = filtered.length;
    }
    if (options.listener != nullptr && options.listener->comments)
        hear_comments(diagnostics);
    // A single-byte code page has no double-byte characters.
    const TypingTable& typing =
        options.codePage != nullptr && !has_double_byte_characters(*options.codePage)
            ? typing_single_byte
            : typing_with_leads;
    // The slots are kept off the stack, which may be small.
    std::unique_ptr<MacroSlot[]> slots(new MacroSlot[MACRO_SLOT_COUNT]);
    if (!translate_text(text, length, slots.get(), typing, diagnostics))
        return false;
    file = emit_file(slots.get());
    return true;
}

}  // namespace

CompileResult compile_source(const unsigned char* source, std::size_t size,
                             const CompileOptions& options)
{
    CompileResult result;
    Diagnostics diagnostics;
    diagnostics.printed.stream = options.reportStream;
    diagnostics.codePage = options.codePage;
    diagnostics.strict = options.strict;
    diagnostics.reportLimit = options.reportLimit;
    diagnostics.reportTextLimit = options.reportTextLimit;
    diagnostics.placeLimit = options.placeLimit;
    // A bound on the texts or the places is a limit of reports too: the ways of a run with no
    // limit, which print reports without counting them one by one, are not taken.
    if ((options.reportTextLimit != SIZE_MAX || options.placeLimit != SIZE_MAX) &&
        options.reportLimit == SIZE_MAX)
        diagnostics.reportLimit = SIZE_MAX - 1;
    diagnostics.quiet = options.quiet;
    diagnostics.listener = options.listener;
    if (options.listener != nullptr)
        diagnostics.printed.stream = nullptr;
    std::unique_ptr<Locator> locator;
    try {
        result.ok = compile_into(source, size, options, diagnostics, locator, result.file);
    } catch (const std::bad_alloc&) {
        // The reports printed so far still come out, before the memory message.
        if (diagnostics.printed.stream != nullptr)
            flush_printed(diagnostics.printed);
        throw;
    }
    flush_printed(diagnostics.printed);
    result.printed = std::move(diagnostics.printed.kept);
    if (locator != nullptr) {
        const std::vector<LocatedPlace>& places = locator->places;
        for (std::size_t i = 0; i < places.size(); ++i) {
            std::size_t end = i + 1 < places.size()
                                  ? places[i + 1].prefixAt
                                  : std::min(result.printed.size(), diagnostics.unplacedAt);
            result.diagnostics.push_back(
                Diagnostic{places[i].line, places[i].column,
                           result.printed.substr(places[i].messageAt, end - places[i].messageAt),
                           places[i].warning});
        }
    }
    if (diagnostics.unplacedAt < result.printed.size())
        result.unplacedAt = diagnostics.unplacedAt;
    if (diagnostics.reports > diagnostics.reportLimit)
        result.moreReports = diagnostics.reports - diagnostics.reportLimit;
    if (!result.ok)
        result.file.clear();
    return result;
}
