// The listing of kastrel --lint.
#include "lint_listing.h"

#include <algorithm>

#include "analysis.h"

namespace {

// "NAME:LINE:COLUMN: " as the compiler places its messages: lines count line feeds from 1,
// columns count bytes from 1. Places come in order, so the counting goes on from the last.
struct LineCounter {
    const unsigned char* source;
    std::size_t counted = 0;
    std::size_t line = 1;
    std::size_t lineStart = 0;
};

std::string place_text(LineCounter& counter, const std::string& name, std::size_t offset)
{
    if (offset < counter.counted) {
        counter.counted = 0;
        counter.line = 1;
        counter.lineStart = 0;
    }
    for (; counter.counted < offset; ++counter.counted) {
        if (counter.source[counter.counted] == '\n') {
            ++counter.line;
            counter.lineStart = counter.counted + 1;
        }
    }
    return name + ":" + std::to_string(counter.line) + ":" +
           std::to_string(offset - counter.lineStart + 1) + ": ";
}

}  // namespace

CompileResult compile_with_lints(const unsigned char* source, std::size_t size,
                                 const CompileOptions& options, const ServiceSettings& settings)
{
    ServiceSettings run = settings;
    run.codePage = options.codePage;
    run.strict = options.strict;
    AnalysisWants wants;
    wants.findings = false;
    wants.reportLines = true;
    wants.sourceName = options.sourceName;
    Analysis analysis;
    analyse_source(source, size, run, wants, analysis);

    std::vector<const ListingLine*> lints;
    for (const ListingLine& line : analysis.lines)
        if (line.lint)
            lints.push_back(&line);
    std::stable_sort(lints.begin(), lints.end(), [](const ListingLine* a, const ListingLine* b) {
        return a->offset < b->offset;
    });
    CompileResult result;
    result.ok = analysis.ok;
    result.file = std::move(analysis.file);
    LineCounter counter{source};
    std::size_t next = 0;
    auto put_lints_before = [&](std::size_t offset) {
        for (; next < lints.size() && lints[next]->offset < offset; ++next)
            result.printed += place_text(counter, options.sourceName, lints[next]->offset) +
                              "warning: " + lints[next]->text + "\n";
    };
    for (const ListingLine& line : analysis.lines) {
        if (line.lint)
            continue;
        put_lints_before(line.offset);
        result.printed += line.text;
    }
    put_lints_before(NO_OFFSET);
    return result;
}
