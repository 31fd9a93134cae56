// Named keys: the Alt tap, keys of the key-name table in modifier brackets, chain calls.
#pragma once

#include "diagnostics.h"
#include "macro_slot.h"

// Appends the body bytes of the key token in state.keyName to the current body; a name that
// is not in the key-name table is reported as skipped. False after a run-ending message.
bool translate_named_key(TranslationState& state, Diagnostics& diagnostics);
