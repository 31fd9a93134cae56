// Content-Length framing, read from a buffer of what has arrived.
#include "message_reader.h"

#include <cstring>

namespace {

constexpr std::size_t KEPT_ROOM = 1 << 16;  // what the buffer may keep between messages

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the header name (in lower case) stands at pos, before end.
bool name_at(const char* block, std::size_t pos, std::size_t end, const char* name,
             std::size_t nameSize)
{
    std::size_t i = 0;
    while (i < nameSize && pos + i < end && lowered(block[pos + i]) == name[i])
        ++i;
    return i == nameSize;
}

// The value of a "Content-Length:" line of the header block, or false. With anywhere the name
// may follow other bytes on its line (the rest of a body that had no length).
bool content_length(const char* block, std::size_t size, bool anywhere, std::size_t& length)
{
    static const char NAME[] = "content-length:";
    const std::size_t nameSize = sizeof NAME - 1;
    std::size_t pos = 0;
    bool found = false;
    while (pos < size) {
        std::size_t end = pos;
        while (end < size && block[end] != '\n')
            ++end;
        if (anywhere) {
            std::size_t at = end;
            while (at > pos && !name_at(block, at, end, NAME, nameSize))
                --at;
            pos = at;
        }
        if (name_at(block, pos, end, NAME, nameSize)) {
            std::size_t at = pos + nameSize;
            while (at < end && block[at] == ' ')
                ++at;
            std::size_t value = 0;
            std::size_t digits = 0;
            while (at < end && block[at] >= '0' && block[at] <= '9' && digits < 16) {
                value = value * 10 + static_cast<std::size_t>(block[at] - '0');
                ++at;
                ++digits;
            }
            while (at < end && (block[at] == ' ' || block[at] == '\r'))
                ++at;
            if (digits == 0 || at != end)
                return false;
            length = value;
            found = true;
        }
        pos = end + 1;
    }
    return found;
}

// Drops what was taken once it is most of the buffer; the room of a large message goes back
// once it has been taken whole.
void compact(MessageReader& reader)
{
    if (reader.taken > 0 && reader.pending.capacity() > KEPT_ROOM &&
        reader.taken * 2 >= reader.pending.size()) {
        std::string(reader.pending, reader.taken).swap(reader.pending);
        reader.taken = 0;
    } else if (reader.taken > 0 && reader.taken * 2 >= reader.pending.size()) {
        reader.pending.erase(0, reader.taken);
        reader.taken = 0;
    }
}

}  // namespace

void feed_bytes(MessageReader& reader, const char* bytes, std::size_t count)
{
    if (reader.skipping > 0) {
        const std::size_t dropped = count < reader.skipping ? count : reader.skipping;
        reader.skipping -= dropped;
        bytes += dropped;
        count -= dropped;
    }
    compact(reader);
    reader.pending.append(bytes, count);
}

ReadOutcome next_message(MessageReader& reader, std::string& body)
{
    if (reader.skipping > 0)
        return READ_MORE;
    const char* data = reader.pending.data() + reader.taken;
    const std::size_t size = reader.pending.size() - reader.taken;
    if (!reader.inBody) {
        // The header block ends at an empty line (CR LF CR LF; bare line feeds are taken too).
        std::size_t end = 0;
        std::size_t next = 0;
        for (std::size_t i = 0; i < size && i < MAX_HEADER_BYTES; ++i) {
            if (data[i] != '\n')
                continue;
            if (i + 1 < size && data[i + 1] == '\n') {
                end = i;
                next = i + 2;
                break;
            }
            if (i + 2 < size && data[i + 1] == '\r' && data[i + 2] == '\n') {
                end = i;
                next = i + 3;
                break;
            }
        }
        if (next == 0) {
            if (size < MAX_HEADER_BYTES)
                return READ_MORE;
            reader.taken += size;  // no header block fits: drop it all
            compact(reader);
            return READ_BAD_HEADER;
        }
        std::size_t length = 0;
        const bool known = content_length(data, end, reader.resync, length);
        reader.taken += next;
        reader.resync = !known;
        if (!known) {
            compact(reader);
            return READ_BAD_HEADER;
        }
        if (length > MAX_MESSAGE_BYTES) {
            const std::size_t left = reader.pending.size() - reader.taken;
            const std::size_t dropped = left < length ? left : length;
            reader.taken += dropped;
            reader.skipping = length - dropped;
            compact(reader);
            return READ_TOO_LONG;
        }
        reader.inBody = true;
        reader.bodyLength = length;
        // Room for the whole message at once: a large one is then held once, not in a buffer
        // grown by doubling.
        reader.pending.reserve(reader.taken + length);
        return next_message(reader, body);
    }
    if (size < reader.bodyLength)
        return READ_MORE;
    reader.inBody = false;
    if (size == reader.bodyLength && reader.bodyLength > KEPT_ROOM) {
        // A large message that ends what has arrived: its bytes become the body in place.
        reader.pending.erase(0, reader.taken);
        body.swap(reader.pending);
        std::string().swap(reader.pending);
        reader.taken = 0;
        return READ_MESSAGE;
    }
    body.assign(data, reader.bodyLength);
    reader.taken += reader.bodyLength;
    compact(reader);
    return READ_MESSAGE;
}
