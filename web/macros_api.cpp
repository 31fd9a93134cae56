// The pipelines for the browser: compile, render, dump, the macros of a file and the key
// names, behind a C interface that the JavaScript of macros.mjs calls with bytes it has put
// into the module's memory. Each run hands back a WebRun that the caller reads through the
// accessors and then frees; nothing touches a file system.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "code_page.h"
#include "compile.h"
#include "dump.h"
#include "key_list.h"
#include "render_file.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#define WEB_EXPORT extern "C" EMSCRIPTEN_KEEPALIVE
#else
#define WEB_EXPORT extern "C"
#endif

// What one run gives back.
struct WebRun {
    bool ok = false;
    std::string printed;  // what the program prints, without places
    std::string output;   // the .MAC file, the rendered text or the dump, when ok
    std::vector<Diagnostic> diagnostics;
    // Four numbers for each diagnostic kept: its line, its column, the size of its text and 1
    // for a warning (0 for an error). Their texts stand one after the other at the start of
    // printed.
    std::vector<std::uint32_t> diagnosticTable;
    std::vector<RenderedMacro> slots;
    std::size_t moreReports = 0;  // the reports left out of printed
};

// A compile keeps at most this many diagnostics, and in printed the reports whose texts fit
// whole in this many bytes.
constexpr std::size_t KEPT_DIAGNOSTICS = 1000;
constexpr std::size_t KEPT_PRINTED_BYTES = 1024 * 1024;
const char* const MSG_NO_MEMORY = "not enough memory\n";

namespace {

// Code page 0 is none; any number other than 437, 850 and 932 is refused.
bool pick_code_page(int number, const CodePage*& codePage)
{
    codePage = nullptr;
    if (number == 0)
        return true;
    codePage = find_code_page(std::to_string(number));
    return codePage != nullptr;
}

// The run of a pipeline that found no memory: no file, and the message says why. nullptr when
// not even that fits; the caller then gives the same message.
WebRun* run_without_memory()
{
    WebRun* run = new (std::nothrow) WebRun;
    try {
        if (run != nullptr)
            run->printed = MSG_NO_MEMORY;
    } catch (const std::bad_alloc&) {
        delete run;
        run = nullptr;
    }
    return run;
}

// The diagnostics of a compile as the page keeps them: printed is the texts of the reports one
// after the other (the located ones, then those printed without places, a line each), as long
// as they fit whole in KEPT_PRINTED_BYTES, then, when some were left out, "... N more
// reports"; the diagnostics are the located ones among those in printed.
void keep_diagnostics(WebRun& run, CompileResult& result)
{
    std::size_t placed = 0;
    std::size_t bytes = 0;
    while (placed < result.diagnostics.size() &&
           bytes + result.diagnostics[placed].text.size() <= KEPT_PRINTED_BYTES)
        bytes += result.diagnostics[placed++].text.size();
    const std::string& all = result.printed;
    std::size_t unplaced = 0;
    std::size_t unplacedKept = 0;
    std::size_t unplacedBytes = 0;
    for (std::size_t at = result.unplacedAt; at < all.size(); ++unplaced) {
        const std::size_t lineFeed = all.find('\n', at);
        at = lineFeed == std::string::npos ? all.size() : lineFeed + 1;
        const std::size_t through = at - result.unplacedAt;
        if (placed == result.diagnostics.size() && unplacedKept == unplaced &&
            bytes + through <= KEPT_PRINTED_BYTES) {
            unplacedBytes = through;
            ++unplacedKept;
        }
    }
    run.moreReports =
        result.diagnostics.size() - placed + unplaced - unplacedKept + result.moreReports;
    run.printed.reserve(bytes + unplacedBytes + 40);
    for (std::size_t i = 0; i < placed; ++i)
        run.printed += result.diagnostics[i].text;
    if (unplacedBytes != 0)
        run.printed.append(all, result.unplacedAt, unplacedBytes);
    if (run.moreReports != 0)
        run.printed += "... " + std::to_string(run.moreReports) + " more reports\n";
    result.diagnostics.resize(std::min(placed, KEPT_DIAGNOSTICS));
    run.diagnostics = std::move(result.diagnostics);
    run.diagnosticTable.reserve(4 * run.diagnostics.size());
    for (const Diagnostic& diagnostic : run.diagnostics)
        run.diagnosticTable.insert(run.diagnosticTable.end(),
                                   {static_cast<std::uint32_t>(diagnostic.line),
                                    static_cast<std::uint32_t>(diagnostic.column),
                                    static_cast<std::uint32_t>(diagnostic.text.size()),
                                    diagnostic.warning ? 1u : 0u});
}

// The run of a render or a dump, which takes the result's texts over.
WebRun* run_of_render(RenderResult&& result)
{
    std::unique_ptr<WebRun> run(new WebRun);
    run->ok = result.ok;
    run->printed = std::move(result.printed);
    if (result.ok)
        run->output = std::move(result.text);
    return run.release();
}

const RenderedMacro* slot_at(const WebRun* run, std::size_t index)
{
    return run != nullptr && index < run->slots.size() ? &run->slots[index] : nullptr;
}

}  // namespace

// The compile of source[0..size) with the code page numbered codePage (0: none); strict
// makes a skipped report end the run. Each diagnostic kept comes with its line and column, and
// printed is what kastrel prints without places, both cut as keep_diagnostics says. nullptr
// for an unknown code page (which the caller has ruled out) or when no memory is left.
WEB_EXPORT WebRun* macros_compile(const unsigned char* source, std::size_t size, int codePage,
                                  int strict)
{
    CompileOptions options;
    if (!pick_code_page(codePage, options.codePage))
        return nullptr;
    options.strict = strict != 0;
    options.locate = true;
    options.reportTextLimit = KEPT_PRINTED_BYTES;
    options.placeLimit = KEPT_DIAGNOSTICS;
    try {
        CompileResult result = compile_source(source, size, options);
        std::unique_ptr<WebRun> run(new WebRun);
        run->ok = result.ok;
        keep_diagnostics(*run, result);
        if (result.ok)
            run->output.assign(result.file.begin(), result.file.end());
        return run.release();
    } catch (const std::bad_alloc&) {
        return run_without_memory();
    }
}

// The render of file[0..size) as mirvane renders the input named name[0..nameSize).
WEB_EXPORT WebRun* macros_render(const unsigned char* file, std::size_t size, const char* name,
                                 std::size_t nameSize, int codePage)
{
    RenderOptions options;
    if (!pick_code_page(codePage, options.codePage))
        return nullptr;
    try {
        return run_of_render(render_file(file, size, std::string(name, nameSize), options));
    } catch (const std::bad_alloc&) {
        return run_without_memory();
    }
}

// The annotated listing of file[0..size), as mirvane --dump writes it.
WEB_EXPORT WebRun* macros_dump(const unsigned char* file, std::size_t size, const char* name,
                               std::size_t nameSize, int codePage)
{
    RenderOptions options;
    if (!pick_code_page(codePage, options.codePage))
        return nullptr;
    try {
        return run_of_render(dump_file(file, size, size, std::string(name, nameSize), options));
    } catch (const std::bad_alloc&) {
        return run_without_memory();
    }
}

// The macros of file[0..size), each title and body as the render writes them; ok and printed
// as the render of the file gives them.
WEB_EXPORT WebRun* macros_slots(const unsigned char* file, std::size_t size, const char* name,
                                std::size_t nameSize, int codePage)
{
    RenderOptions options;
    if (!pick_code_page(codePage, options.codePage))
        return nullptr;
    options.eachMacro = true;
    try {
        RenderResult result = render_file(file, size, std::string(name, nameSize), options);
        std::unique_ptr<WebRun> run(new WebRun);
        run->printed = result.printed;
        run->ok = result.ok;
        run->slots = std::move(result.macros);
        return run.release();
    } catch (const std::bad_alloc&) {
        return run_without_memory();
    }
}

WEB_EXPORT void macros_free(WebRun* run)
{
    delete run;
}

WEB_EXPORT int macros_ok(const WebRun* run)
{
    return run != nullptr && run->ok ? 1 : 0;
}

WEB_EXPORT const char* macros_printed(const WebRun* run)
{
    return run != nullptr ? run->printed.data() : nullptr;
}

WEB_EXPORT std::size_t macros_printed_size(const WebRun* run)
{
    return run != nullptr ? run->printed.size() : 0;
}

WEB_EXPORT const char* macros_output(const WebRun* run)
{
    return run != nullptr ? run->output.data() : nullptr;
}

WEB_EXPORT std::size_t macros_output_size(const WebRun* run)
{
    return run != nullptr ? run->output.size() : 0;
}

WEB_EXPORT std::size_t macros_more_reports(const WebRun* run)
{
    return run != nullptr ? run->moreReports : 0;
}

WEB_EXPORT std::size_t macros_diagnostic_count(const WebRun* run)
{
    return run != nullptr ? run->diagnostics.size() : 0;
}

// The table of the kept diagnostics, four numbers each (WebRun::diagnosticTable).
WEB_EXPORT const std::uint32_t* macros_diagnostic_table(const WebRun* run)
{
    return run != nullptr ? run->diagnosticTable.data() : nullptr;
}

WEB_EXPORT std::size_t macros_slot_count(const WebRun* run)
{
    return run != nullptr ? run->slots.size() : 0;
}

WEB_EXPORT std::size_t macros_slot_key(const WebRun* run, std::size_t index)
{
    const RenderedMacro* slot = slot_at(run, index);
    return slot != nullptr ? slot->key : 0;
}

WEB_EXPORT std::size_t macros_slot_title_length(const WebRun* run, std::size_t index)
{
    const RenderedMacro* slot = slot_at(run, index);
    return slot != nullptr ? slot->titleLength : 0;
}

WEB_EXPORT std::size_t macros_slot_body_length(const WebRun* run, std::size_t index)
{
    const RenderedMacro* slot = slot_at(run, index);
    return slot != nullptr ? slot->bodyLength : 0;
}

WEB_EXPORT const char* macros_slot_title(const WebRun* run, std::size_t index)
{
    const RenderedMacro* slot = slot_at(run, index);
    return slot != nullptr ? slot->title.data() : nullptr;
}

WEB_EXPORT std::size_t macros_slot_title_size(const WebRun* run, std::size_t index)
{
    const RenderedMacro* slot = slot_at(run, index);
    return slot != nullptr ? slot->title.size() : 0;
}

WEB_EXPORT const char* macros_slot_body(const WebRun* run, std::size_t index)
{
    const RenderedMacro* slot = slot_at(run, index);
    return slot != nullptr ? slot->body.data() : nullptr;
}

WEB_EXPORT std::size_t macros_slot_body_size(const WebRun* run, std::size_t index)
{
    const RenderedMacro* slot = slot_at(run, index);
    return slot != nullptr ? slot->body.size() : 0;
}

// The key names as kastrel --list-keys lists them, one a line: "{Enter}  0D 1C". The text
// is made once and lives as long as the module.
namespace {

const std::string& key_list()
{
    static const std::string list = key_list_text();
    return list;
}

}  // namespace

WEB_EXPORT const char* macros_key_list()
{
    return key_list().data();
}

WEB_EXPORT std::size_t macros_key_list_size()
{
    return key_list().size();
}
