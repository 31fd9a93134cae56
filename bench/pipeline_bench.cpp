// In-process timings of the two pipelines, for finding hot spots: the sources of the largest
// file, every kind of source at a megabyte, and the render of the largest files.
#include <benchmark/benchmark.h>

#include <string>

#include "code_page.h"
#include "compile.h"
#include "dump.h"
#include "render_file.h"
#include "source_kinds.h"

namespace {

// A lower bound: the generator adds whole definitions until it is reached, so a source usually
// ends a little longer.
constexpr std::size_t KIND_SIZE = 1000000;
// Tied to what the largest-source generators write; when their titles or bodies change, this
// number and the error text below change with it.
constexpr std::size_t LARGEST_FILE_SIZE = 5684;

const unsigned char* bytes_of(const std::string& s)
{
    // The pointer holds only while the string lives and is not modified.
    return reinterpret_cast<const unsigned char*>(s.data());
}

void compile_text(benchmark::State& state, const std::string& source,
                  const CompileOptions& options = CompileOptions())
{
    for (auto _ : state) {
        CompileResult result = compile_source(bytes_of(source), source.size(), options);
        benchmark::DoNotOptimize(result.file.data());
    }
    state.SetBytesProcessed(static_cast<long>(state.iterations() * source.size()));
}

void render_text(benchmark::State& state, const std::string& source)
{
    // Compiled once, ahead of the loop, so that the timing is of rendering alone.
    CompileResult compiled = compile_source(bytes_of(source), source.size());
    // A smaller file would still render but give a figure for less work.
    if (!compiled.ok || compiled.file.size() != LARGEST_FILE_SIZE) {
        state.SkipWithError("the largest source did not compile to 5684 bytes");
        // SkipWithError does not leave the function, so the return is needed to keep the loop from
        // running.
        return;
    }
    for (auto _ : state) {
        RenderResult result = render_file(compiled.file.data(), compiled.file.size(), "BIG.MAC");
        benchmark::DoNotOptimize(result.text.data());
    }
    // Throughput counts bytes of the compiled file, not of the rendered text.
    state.SetBytesProcessed(static_cast<long>(state.iterations() * compiled.file.size()));
}

// The render (or with dump the listing) of the largest file of source, under codePage.
void render_largest(benchmark::State& state, const std::string& source, bool dump,
                    const CodePage* codePage)
{
    CompileResult compiled = compile_source(bytes_of(source), source.size());
    if (!compiled.ok || compiled.file.size() != LARGEST_FILE_SIZE) {
        state.SkipWithError("the largest source did not compile to 5684 bytes");
        return;
    }
    RenderOptions options;
    options.codePage = codePage;
    const unsigned char* file = compiled.file.data();
    const std::size_t size = compiled.file.size();
    for (auto _ : state) {
        RenderResult result = dump ? dump_file(file, size, size, "BIG.MAC", options)
                                   : render_file(file, size, "BIG.MAC", options);
        benchmark::DoNotOptimize(result.text.data());
    }
    state.SetBytesProcessed(static_cast<long>(state.iterations() * size));
}

void compile_largest_typed(benchmark::State& state)
{
    // The temporary source lives until the call returns, so the reference to its text stays good.
    compile_text(state, largest_typed_source().text);
}

void compile_largest_keys(benchmark::State& state)
{
    compile_text(state, largest_keys_source().text);
}

void render_largest_typed(benchmark::State& state)
{
    render_text(state, largest_typed_source().text);
}

void render_largest_keys(benchmark::State& state)
{
    render_text(state, largest_keys_source().text);
}

// A megabyte of one kind of source, read in the first way the kind lists (as bytes, or in a
// code page); a source that no longer compiles is an error, not a timing.
void compile_kind(benchmark::State& state, SourceKindId kind)
{
    const GeneratedSource source = make_kind_source(kind, KIND_SIZE);
    CompileOptions options;
    const std::string pages = source_kinds[kind].codePages;
    if (pages[0] != '-')
        options.codePage = find_code_page(pages.substr(0, pages.find(',')));
    if (!compile_source(bytes_of(source.text), source.text.size(), options).ok) {
        state.SkipWithError("the source did not compile");
        return;
    }
    compile_text(state, source.text, options);
}

// The compile of a megabyte of one kind read in one way ("-": as bytes, else a code page),
// with strict or not: the calls that bench/module_bench.mjs holds the browser module to.
void compile_call(benchmark::State& state, SourceKindId kind, const std::string& page, bool strict)
{
    const GeneratedSource source = make_kind_source(kind, KIND_SIZE);
    CompileOptions options;
    options.codePage = page == "-" ? nullptr : find_code_page(page);
    options.strict = strict;
    compile_text(state, source.text, options);
}

// compile_call/KIND/PAGE and compile_call/KIND/PAGE/strict for every kind and every way it is
// read; render_call/SOURCE/PAGE and dump_call/SOURCE/PAGE for both largest files.
bool register_calls()
{
    for (int kind = 0; kind < SOURCE_KIND_COUNT; ++kind) {
        const std::string pages = source_kinds[kind].codePages;
        for (std::size_t at = 0; at < pages.size();) {
            std::size_t end = pages.find(',', at);
            if (end == std::string::npos)
                end = pages.size();
            const std::string page = pages.substr(at, end - at);
            for (bool strict : {false, true}) {
                const std::string name = std::string("compile_call/") + source_kinds[kind].name +
                                         "/" + page + (strict ? "/strict" : "");
                benchmark::RegisterBenchmark(name.c_str(), compile_call,
                                             static_cast<SourceKindId>(kind), page, strict);
            }
            at = end + 1;
        }
    }
    for (const char* page : {"-", "437", "850", "932"}) {
        const CodePage* codePage = page[0] == '-' ? nullptr : find_code_page(page);
        for (bool dump : {false, true}) {
            const std::string call = dump ? "dump_call/" : "render_call/";
            benchmark::RegisterBenchmark((call + "largest-typed/" + page).c_str(), render_largest,
                                         largest_typed_source().text, dump, codePage);
            benchmark::RegisterBenchmark((call + "largest-keys/" + page).c_str(), render_largest,
                                         largest_keys_source().text, dump, codePage);
        }
    }
    return true;
}

const bool CALLS_REGISTERED = register_calls();

}  // namespace

BENCHMARK(compile_largest_typed);
BENCHMARK(compile_largest_keys);
BENCHMARK(render_largest_typed);
BENCHMARK(render_largest_keys);
BENCHMARK_CAPTURE(compile_kind, typed, KIND_TYPED);
BENCHMARK_CAPTURE(compile_kind, keys, KIND_KEYS);
BENCHMARK_CAPTURE(compile_kind, mixed, KIND_MIXED);
BENCHMARK_CAPTURE(compile_kind, headers, KIND_HEADERS);
BENCHMARK_CAPTURE(compile_kind, comments, KIND_COMMENTS);
BENCHMARK_CAPTURE(compile_kind, double_byte, KIND_DOUBLE_BYTE);
BENCHMARK_CAPTURE(compile_kind, spaces_in_braces, KIND_SPACES_IN_BRACES);
BENCHMARK_CAPTURE(compile_kind, untypeable, KIND_UNTYPEABLE);
BENCHMARK_CAPTURE(compile_kind, untypeable_trails, KIND_UNTYPEABLE_TRAILS);
BENCHMARK_CAPTURE(compile_kind, unknown_keys, KIND_UNKNOWN_KEYS);
BENCHMARK_CAPTURE(compile_kind, rowless_leads, KIND_ROWLESS_LEADS);
BENCHMARK_CAPTURE(compile_kind, empty_titles, KIND_EMPTY_TITLES);
BENCHMARK_CAPTURE(compile_kind, chain_calls, KIND_CHAIN_CALLS);
BENCHMARK_CAPTURE(compile_kind, many_headers, KIND_MANY_HEADERS);
BENCHMARK_CAPTURE(compile_kind, space_lines, KIND_SPACE_LINES);
BENCHMARK_CAPTURE(compile_kind, letter_breaks, KIND_LETTER_BREAKS);
BENCHMARK_CAPTURE(compile_kind, lead_breaks, KIND_LEAD_BREAKS);
BENCHMARK_CAPTURE(compile_kind, line_breaks, KIND_LINE_BREAKS);
BENCHMARK_CAPTURE(compile_kind, cr_lines, KIND_CR_LINES);
BENCHMARK_CAPTURE(compile_kind, utf8_latin, KIND_UTF8_LATIN);
BENCHMARK_CAPTURE(compile_kind, utf8_japanese, KIND_UTF8_JAPANESE);
