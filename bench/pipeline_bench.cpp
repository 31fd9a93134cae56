// In-process timings of the two pipelines, for finding hot spots.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "compile.h"
#include "render_file.h"

namespace {

// The source of the largest file: ten 55-character titles, ten bodies of 255 typed items.
std::string largest_source()
{
    std::string text;
    for (int slot = 1; slot <= 10; ++slot) {
        std::string title = "Macro " + std::to_string(slot) + " with a title of the longest length";
        title.resize(55, '.');
        text += "{Fn+F" + std::to_string(slot) + "}=\"" + title + "\",\r\n";
        for (int i = 0; i < 255; ++i)
            text +=
                i % 40 == 39 ? std::string("{ENTER}") : std::string(1, "abcdefghij klmn"[i % 15]);
        text += "\r\n";
    }
    return text;
}

// About a megabyte of definitions over all ten slots, each body well under the limit.
std::string long_source()
{
    std::string text;
    for (int n = 0; text.size() < 1000000; ++n) {
        text += "; definition " + std::to_string(n) + "\r\n";
        text += "{Fn+F" + std::to_string(n % 10 + 1) + "}=\"Work macro " + std::to_string(n) +
                "\",\r\n";
        text += "Dear team,{ENTER}the meeting notes are attached.{ENTER}{Shift+Up}{Shift+Down}";
        text += "{Alt}fs{ENTER}{<NEXT.MAC>Fn+F2}\r\n";
    }
    return text;
}

const unsigned char* bytes_of(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

void compile_largest(benchmark::State& state)
{
    std::string source = largest_source();
    for (auto _ : state) {
        CompileResult result = compile_source(bytes_of(source), source.size());
        benchmark::DoNotOptimize(result.file.data());
    }
    state.SetBytesProcessed(static_cast<long>(state.iterations() * source.size()));
}

void render_largest(benchmark::State& state)
{
    std::string source = largest_source();
    CompileResult compiled = compile_source(bytes_of(source), source.size());
    if (!compiled.ok || compiled.file.size() != 5684) {
        state.SkipWithError("the largest source did not compile to 5684 bytes");
        return;
    }
    for (auto _ : state) {
        RenderResult result = render_file(compiled.file.data(), compiled.file.size(), "BIG.MAC");
        benchmark::DoNotOptimize(result.text.data());
    }
    state.SetBytesProcessed(static_cast<long>(state.iterations() * compiled.file.size()));
}

void compile_megabyte(benchmark::State& state)
{
    std::string source = long_source();
    for (auto _ : state) {
        CompileResult result = compile_source(bytes_of(source), source.size());
        benchmark::DoNotOptimize(result.file.data());
    }
    state.SetBytesProcessed(static_cast<long>(state.iterations() * source.size()));
}

}  // namespace

BENCHMARK(compile_largest);
BENCHMARK(render_largest);
BENCHMARK(compile_megabyte);
