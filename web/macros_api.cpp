// The pipelines for the browser: compile, render, dump, the macros of a file and the key
// names, behind a C interface that the JavaScript of macros.mjs calls with bytes it has put
// into the module's memory. Each run hands back a WebRun that the caller reads through the
// accessors and then frees; nothing touches a file system.
#include <cstddef>
#include <string>
#include <vector>

#include "code_page.h"
#include "compile.h"
#include "dump.h"
#include "key_names.h"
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
    std::vector<RenderedMacro> slots;
};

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

WebRun* run_of_render(const RenderResult& result)
{
    WebRun* run = new WebRun;
    run->ok = result.ok;
    run->printed = result.printed;
    if (result.ok)
        run->output = result.text;
    return run;
}

const Diagnostic* diagnostic_at(const WebRun* run, std::size_t index)
{
    return run != nullptr && index < run->diagnostics.size() ? &run->diagnostics[index] : nullptr;
}

const RenderedMacro* slot_at(const WebRun* run, std::size_t index)
{
    return run != nullptr && index < run->slots.size() ? &run->slots[index] : nullptr;
}

}  // namespace

// The compile of source[0..size) with the code page numbered codePage (0: none); strict
// makes a skipped report end the run. Every diagnostic comes with its line and column, and
// printed is what kastrel prints without places. nullptr for an unknown code page.
WEB_EXPORT WebRun* macros_compile(const unsigned char* source, std::size_t size, int codePage,
                                  int strict)
{
    CompileOptions options;
    if (!pick_code_page(codePage, options.codePage))
        return nullptr;
    options.strict = strict != 0;
    options.locate = true;
    CompileResult result = compile_source(source, size, options);
    WebRun* run = new WebRun;
    run->ok = result.ok;
    run->diagnostics = std::move(result.diagnostics);
    for (const Diagnostic& diagnostic : run->diagnostics)
        run->printed += diagnostic.text;
    if (result.ok)
        run->output.assign(result.file.begin(), result.file.end());
    return run;
}

// The render of file[0..size) as mirvane renders the input named name[0..nameSize).
WEB_EXPORT WebRun* macros_render(const unsigned char* file, std::size_t size, const char* name,
                                 std::size_t nameSize, int codePage)
{
    RenderOptions options;
    if (!pick_code_page(codePage, options.codePage))
        return nullptr;
    return run_of_render(render_file(file, size, std::string(name, nameSize), options));
}

// The annotated listing of file[0..size), as mirvane --dump writes it.
WEB_EXPORT WebRun* macros_dump(const unsigned char* file, std::size_t size, const char* name,
                               std::size_t nameSize, int codePage)
{
    RenderOptions options;
    if (!pick_code_page(codePage, options.codePage))
        return nullptr;
    return run_of_render(dump_file(file, size, size, std::string(name, nameSize), options));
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
    RenderResult result = render_file(file, size, std::string(name, nameSize), options);
    WebRun* run = new WebRun;
    run->printed = result.printed;
    run->ok = result.ok;
    run->slots = std::move(result.macros);
    return run;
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

WEB_EXPORT std::size_t macros_diagnostic_count(const WebRun* run)
{
    return run != nullptr ? run->diagnostics.size() : 0;
}

WEB_EXPORT std::size_t macros_diagnostic_line(const WebRun* run, std::size_t index)
{
    const Diagnostic* diagnostic = diagnostic_at(run, index);
    return diagnostic != nullptr ? diagnostic->line : 0;
}

WEB_EXPORT std::size_t macros_diagnostic_column(const WebRun* run, std::size_t index)
{
    const Diagnostic* diagnostic = diagnostic_at(run, index);
    return diagnostic != nullptr ? diagnostic->column : 0;
}

WEB_EXPORT const char* macros_diagnostic_text(const WebRun* run, std::size_t index)
{
    const Diagnostic* diagnostic = diagnostic_at(run, index);
    return diagnostic != nullptr ? diagnostic->text.data() : nullptr;
}

WEB_EXPORT std::size_t macros_diagnostic_text_size(const WebRun* run, std::size_t index)
{
    const Diagnostic* diagnostic = diagnostic_at(run, index);
    return diagnostic != nullptr ? diagnostic->text.size() : 0;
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

// The named rows of the key-name table in their order, as kastrel --list-keys lists them.
WEB_EXPORT std::size_t macros_key_count()
{
    return KEY_NAME_COUNT;
}

// The written form of a row, NUL-terminated; "" past the last row.
WEB_EXPORT const char* macros_key_name(std::size_t row)
{
    return row < KEY_NAME_COUNT ? written_key_names.row[row].text : "";
}

WEB_EXPORT std::size_t macros_key_name_size(std::size_t row)
{
    return row < KEY_NAME_COUNT ? written_key_names.row[row].length : 0;
}

// The keystroke pair of a row: the character code in the high byte, the scan code in the low.
WEB_EXPORT unsigned macros_key_pair(std::size_t row)
{
    if (row >= KEY_NAME_COUNT)
        return 0;
    const KeyNameEntry& key = key_name_table[row];
    return static_cast<unsigned>(key.charCode) << 8 | key.scanCode;
}
