// The file steps that are the same on every system: reading an open input (the whole of it
// up to a limit, or only the count of what is left) and closing it, writing to an output's
// stream, the order of the steps that end or discard an output, and putting bytes in place
// through the system's own begin of an output.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "file_io.h"
#include "file_io_system.h"

bool write_output(OutputFile& out, const unsigned char* data, std::size_t size)
{
    return size == 0 || std::fwrite(data, 1, size, out.stream) == size;
}

namespace {

// The block of bytes at its new capacity; what it held stays. A large block is moved by the
// system's pages, not copied, so growing it costs no second copy of what arrived.
void resize_block(ByteBuffer& bytes, std::size_t capacity)
{
    void* block = std::realloc(bytes.bytes.get(), capacity == 0 ? 1 : capacity);
    if (block == nullptr)
        throw std::bad_alloc();
    bytes.bytes.release();
    bytes.bytes.reset(static_cast<unsigned char*>(block));
}

}  // namespace

bool read_input(InputFile& in, std::size_t limit, ByteBuffer& bytes, bool& more)
{
    // A regular file is read straight into place; anything else (or a file that grew) into a
    // block that doubles as bytes arrive and is cut to what arrived at the end, so that no more
    // than what arrived is ever held twice.
    more = false;
    bytes = ByteBuffer();
    std::size_t capacity = 0;
    if (in.regular && in.size > 0) {
        capacity = in.size < limit ? static_cast<std::size_t>(in.size) : limit;
        resize_block(bytes, capacity);
        bytes.size = std::fread(bytes.bytes.get(), 1, capacity, in.stream);
        if (bytes.size < capacity)
            return !std::ferror(in.stream);
    }
    constexpr std::size_t FIRST_GROWTH = 1 << 16;
    const std::size_t known = capacity;
    for (;;) {
        int next = std::fgetc(in.stream);  // one byte first: most inputs end here
        if (next == EOF)
            break;
        if (bytes.size == limit) {
            more = true;
            break;
        }
        if (bytes.size == capacity) {
            const std::size_t room = limit - capacity;
            const std::size_t growth = capacity < FIRST_GROWTH ? FIRST_GROWTH : capacity;
            capacity += growth < room ? growth : room;
            resize_block(bytes, capacity);
        }
        bytes.bytes[bytes.size++] = static_cast<unsigned char>(next);
        const std::size_t want = capacity - bytes.size;
        const std::size_t got = std::fread(bytes.bytes.get() + bytes.size, 1, want, in.stream);
        bytes.size += got;
        if (got < want)
            break;
    }
    if (std::ferror(in.stream))
        return false;
    if (capacity > known && capacity > bytes.size)
        resize_block(bytes, bytes.size);
    return true;
}

bool count_rest_of_input(InputFile& in, std::uint64_t limit, std::uint64_t& count, bool& more)
{
    constexpr std::size_t CHUNK = 1 << 16;
    std::unique_ptr<unsigned char[]> chunk(new unsigned char[CHUNK]);
    count = 0;
    more = false;
    while (count < limit) {
        const std::size_t want =
            limit - count < CHUNK ? static_cast<std::size_t>(limit - count) : CHUNK;
        const std::size_t got = std::fread(chunk.get(), 1, want, in.stream);
        count += got;
        if (got < want)
            return !std::ferror(in.stream);
    }
    // At the limit: one more byte says whether the input goes on.
    more = std::fread(chunk.get(), 1, 1, in.stream) == 1;
    return !std::ferror(in.stream);
}

void close_input(InputFile& in)
{
    if (in.stream != nullptr && !in.standard)
        std::fclose(in.stream);
    in.stream = nullptr;
}

OutputStatus commit_output(OutputFile& out, const unsigned char* data, std::size_t size)
{
    OutputStatus status = begin_output(out);
    if (status != OUTPUT_OK)
        return status;
    return end_output(out, write_output(out, data, size));
}

OutputStatus end_output(OutputFile& out, bool wrote)
{
    if (out.kind == OUTPUT_STANDARD) {
        bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
        out.stream = nullptr;
        return wrote && flushed ? OUTPUT_OK : OUTPUT_CANNOT_WRITE;
    }
    bool ok = wrote && std::fflush(out.stream) == 0;
    if (ok && out.kind == OUTPUT_REPLACE)
        ok = settle_temporary(out);
    if (std::fclose(out.stream) != 0)
        ok = false;
    out.stream = nullptr;
    out.fd = -1;
    if (out.kind == OUTPUT_IN_PLACE)
        return ok ? OUTPUT_OK : OUTPUT_CANNOT_WRITE;
    // A temporary that cannot be put in place goes, and the former output stays as it was.
    if (!ok || !rename_temporary(out)) {
        forget_temporary(out);
        return OUTPUT_CANNOT_WRITE;
    }
    return OUTPUT_OK;
}

void discard_output(OutputFile& out)
{
    if (out.stream != nullptr && out.kind != OUTPUT_STANDARD)
        std::fclose(out.stream);
    out.stream = nullptr;
    out.fd = -1;
    forget_temporary(out);
}

void write_unbuffered(std::FILE* stream, const char* text)
{
    std::fflush(stream);
    write_to_handle(stream, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}
