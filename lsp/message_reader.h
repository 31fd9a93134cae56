// The framing of the Language Server Protocol: "Content-Length: N" headers, an empty line,
// then N bytes of JSON. Bytes go in as they arrive; whole message bodies come out.
#pragma once

#include <cstddef>
#include <string>

// A message longer than this is skipped unread; a header block longer than MAX_HEADER_BYTES
// is dropped.
constexpr std::size_t MAX_MESSAGE_BYTES = 256u * 1024 * 1024;
constexpr std::size_t MAX_HEADER_BYTES = 8192;

struct MessageReader {
    std::string pending;    // bytes received and not yet taken
    std::size_t taken = 0;  // of pending
    std::size_t bodyLength = 0;
    bool inBody = false;       // the headers of the next message were read
    std::size_t skipping = 0;  // bytes of a refused message still to drop
    // A header block had no length: its body, of unknown size, runs into the next header,
    // whose Content-Length is then looked for anywhere in a line.
    bool resync = false;
};

enum ReadOutcome {
    READ_MESSAGE,     // body holds the next message
    READ_MORE,        // nothing whole yet: feed more bytes
    READ_BAD_HEADER,  // a header block without a usable Content-Length was dropped
    READ_TOO_LONG,    // a message over MAX_MESSAGE_BYTES is being skipped
};

void feed_bytes(MessageReader& reader, const char* bytes, std::size_t count);

ReadOutcome next_message(MessageReader& reader, std::string& body);
