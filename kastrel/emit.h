// Emission: ten slots to the bytes of a system macro file.
#pragma once

#include <vector>

#include "macro_slot.h"

// Header, directory of ten entries, then each slot's title followed by its body.
std::vector<unsigned char> emit_file(const MacroSlot slots[MACRO_SLOT_COUNT]);
