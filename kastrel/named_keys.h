// Named keys: the Alt tap, keys of the key-name table in modifier brackets, chain calls.
#pragma once

#include "diagnostics.h"
#include "macro_slot.h"

// Appends the body bytes of the key token in state.keyName to the current body; a name that
// is not in the key-name table is reported as skipped. False after a run-ending message.
bool translate_named_key(TranslationState& state, Diagnostics& diagnostics);

// Appends the pair of a row of the key-name table that is no chain call, in a bracket of its
// modifier, merged with the bracket before it when that has the same modifier; a body is
// being filled.
void append_key(TranslationState& state, int row);
