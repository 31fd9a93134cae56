// What the compile met in the source, element by element, for tools that follow a compile as
// it goes (the language service, --lint): every place is an offset in the source as read.
#pragma once

#include <cstddef>

enum SourceEventKind {
    EVENT_COMMENT,  // a comment: its ';' up to, not with, the line feed that ends it
    EVENT_HEADER,   // a definition header: its key token, the '=', a title and its comma
    EVENT_KEY,      // a key token that is no header
    EVENT_TYPED,    // one ordinary byte of the filtered text, typed or skipped
    EVENT_BODY,     // a body was closed (at the next header or the end of the text)
    EVENT_REPORT,   // a diagnostic, as printed
};

constexpr std::size_t NO_OFFSET = static_cast<std::size_t>(-1);
constexpr int ROW_ALT_TAP = -2;  // the key token "{ALT}"

struct SourceEvent {
    SourceEventKind kind = EVENT_TYPED;
    std::size_t start = 0;  // its first byte
    std::size_t end = 0;    // just past its last byte (a UTF-8 character taken whole)
    // EVENT_HEADER and EVENT_BODY: the slot, 0 to 9.
    int slot = 0;
    // EVENT_HEADER: the '=', the title's quotes (NO_OFFSET without a title) and the comma
    // after it (NO_OFFSET without one).
    std::size_t equalsAt = NO_OFFSET;
    std::size_t titleOpen = NO_OFFSET;
    std::size_t titleClose = NO_OFFSET;
    std::size_t commaAt = NO_OFFSET;
    // EVENT_HEADER and EVENT_KEY: the token as the compiler read it, letters raised.
    const unsigned char* name = nullptr;
    std::size_t nameLength = 0;
    // EVENT_KEY: the row of the key-name table, KEY_NOT_FOUND or ROW_ALT_TAP; the chain file
    // name written in front of the name (nullptr without one) and where it stands.
    int row = 0;
    const char* chainName = nullptr;
    std::size_t chainStart = NO_OFFSET;
    std::size_t chainEnd = NO_OFFSET;
    // EVENT_TYPED: the byte (as converted to the code page); typed: its pair is in the body;
    // lead: it begins a double-byte character, so the next byte is its trail; trail: it is
    // one; withLead: a trail that cannot be typed, reported together with its lead, whose pair
    // was taken back from the body.
    unsigned char byte = 0;
    bool typed = false;
    bool lead = false;
    bool trail = false;
    bool withLead = false;
    // EVENT_BODY: the body's length in bytes (more than 510 ends the run); start and end are
    // 0, the place being its header's.
    std::size_t bodyLength = 0;
    // EVENT_REPORT: the message as printed, without its place and its line feed, and the whole
    // line as printed, place and line feed included; ending: it ends the run. start is its
    // place; end is start.
    const char* text = nullptr;
    std::size_t textLength = 0;
    const char* line = nullptr;
    std::size_t lineLength = 0;
    bool ending = false;
};

// Where the events go, as they arise, in the order of the compile: the comments first, then
// the elements of the filtered text, each after the report it gave rise to.
struct SourceListener {
    void (*hear)(void* context, const SourceEvent& event) = nullptr;
    void* context = nullptr;
    bool comments = true;  // false: no EVENT_COMMENT (finding them walks the source once more)
};
