// The pre-pass walked again, byte by byte, to find where a byte of the filtered text came
// from: its state between two bytes, and the walk.
#pragma once

#include <cstddef>

enum WalkScan : unsigned char {
    WALK_MAIN,     // the main loop
    WALK_TITLE,    // inside a title, after its opening quote
    WALK_COMMENT,  // inside a comment, after its ';'
};

struct PrepassWalk {
    bool atLineStart = true;
    bool insideBraces = false;
    WalkScan scan = WALK_MAIN;
};

// Walks bytes[pos..size) of a text that the pre-pass filters without a run-ending message
// (its titles and comments are not measured again) until `kept` more bytes have reached the
// filtered text, or to size. Returns where it stopped, just after the last byte kept, and
// leaves in kept how many are still to come.
std::size_t walk_prepass(PrepassWalk& walk, const unsigned char* bytes, std::size_t size,
                         std::size_t pos, std::size_t& kept);

// One step of that walk over the byte c: true when c reaches the filtered text.
bool walk_prepass_byte(PrepassWalk& walk, unsigned char c);
