// The translation of the filtered text into ten macro slots.
#pragma once

#include <cstddef>

#include "char_table.h"
#include "diagnostics.h"
#include "translation_state.h"

// Translates the whole filtered text into the ten slots (index 0 is Fn+F1), typing ordinary
// characters through typing. Returns false after printing a run-ending message; "skipped"
// reports are printed as they arise.
bool translate_text(const unsigned char* text, std::size_t length,
                    MacroSlot slots[MACRO_SLOT_COUNT], const TypingTable& typing,
                    Diagnostics& diagnostics);

// The two ways of doing it, which give the same for every text: the fast translation, which
// takes runs of typed text and key tokens at once, and the reference translation, one token or
// character at a time as the translation loop reads. translate_text runs the fast one, or the
// reference one in the reference build.
bool translate_text_fast(const unsigned char* text, std::size_t length,
                         MacroSlot slots[MACRO_SLOT_COUNT], const TypingTable& typing,
                         Diagnostics& diagnostics);
bool translate_text_reference(const unsigned char* text, std::size_t length,
                              MacroSlot slots[MACRO_SLOT_COUNT], const TypingTable& typing,
                              Diagnostics& diagnostics);
