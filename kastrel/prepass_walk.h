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

// A walk "goes straight" in the main loop, outside braces and past the start of a line: there
// each byte of straight_bytes reaches the filtered text as the next byte and leaves the walk
// where it was, so that a run of them maps one for one onto the filtered text.
constexpr bool walk_goes_straight(const PrepassWalk& walk)
{
    return walk.scan == WALK_MAIN && !walk.insideBraces && !walk.atLineStart;
}

// The bytes that keep a straight walk straight (copied bytes, the space, ';' and '}'); those
// that make a walk straight from the start of a line in the main loop outside braces (copied
// bytes and '}'); and the line breaks, which a straight walk drops and which put it at the start
// of a line. The same below 0x80 only, for a walk through a converted text, where other bytes
// as read are parts of characters.
struct StraightBytes {
    bool of[256];
    bool begins[256];
    bool breaks[256];
};

extern const StraightBytes straight_bytes;
extern const StraightBytes straight_ascii_bytes;

// The walk in the main loop, a byte at a time by a table: for each state of it (inside braces
// or not, at the start of a line or not) and each byte, whether the byte reaches the filtered
// text and the state after it, when the walk stays in the main loop (the byte begins no title
// and no comment); and the same for a walk through a converted text, bytes below 0x80 only.
enum MainStep : unsigned char {
    STEP_INSIDE = 1,         // inside braces after it
    STEP_AT_LINE_START = 2,  // at the start of a line after it
    STEP_KEPT = 4,           // the byte reaches the filtered text
    STEP_STAYS = 8,          // the walk stays in the main loop
};

constexpr unsigned STEP_STATE = STEP_INSIDE | STEP_AT_LINE_START;

struct MainSteps {
    unsigned char of[4][256];  // [state][byte], the state as its STEP_STATE bits
};

extern const MainSteps main_steps;
extern const MainSteps main_ascii_steps;

// The walk's state as a row of the steps.
constexpr unsigned main_state(const PrepassWalk& walk)
{
    return (walk.insideBraces ? STEP_INSIDE : 0) | (walk.atLineStart ? STEP_AT_LINE_START : 0);
}

// walk_prepass for a walk in the main loop, as long as it stays there (to a title or a
// comment); with ascii, only over bytes below 0x80. Returns where it stopped.
std::size_t walk_main_line(PrepassWalk& walk, const unsigned char* bytes, std::size_t size,
                           std::size_t pos, std::size_t& kept, bool ascii);
