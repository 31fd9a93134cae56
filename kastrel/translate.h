// The translation of the filtered text into ten macro slots.
#pragma once

#include <string>
#include <string_view>

#include "macro_slot.h"

// Translates the whole filtered text into the ten slots (index 0 is Fn+F1). Returns false
// after appending a run-ending message to printed; "skipped" reports go there too.
bool translate_text(std::string_view text, MacroSlot slots[MACRO_SLOT_COUNT], std::string& printed);
