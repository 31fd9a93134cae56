// The compile as one function: pre-pass, translation, emission.
#include "compile.h"

#include "emit.h"
#include "prepass.h"
#include "translate.h"

CompileResult compile_source(const unsigned char* source, std::size_t size)
{
    CompileResult result;
    FilteredText filtered;
    if (!filter_source(source, size, filtered, result.printed))
        return result;
    MacroSlot slots[MACRO_SLOT_COUNT];
    if (!translate_text(filtered.view(), slots, result.printed))
        return result;
    result.file = emit_file(slots);
    result.ok = true;
    return result;
}
