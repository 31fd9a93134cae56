// Named keys: the Alt tap, keys of the key-name table in modifier brackets, chain calls.
#pragma once

#include <string>

#include "macro_slot.h"

// Appends the body bytes of the key token in state.keyName to the current slot.
bool translate_named_key(TranslationState& state, MacroSlot slots[MACRO_SLOT_COUNT],
                         std::string& printed);
