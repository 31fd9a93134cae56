// Reading a whole source, the same-file test, and output written through a temporary file.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// An allocator whose resize leaves new bytes uninitialised, so that a file is read straight
// into its buffer without clearing it first.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using ByteBuffer = std::vector<unsigned char, UninitialisedAllocator<unsigned char>>;

// Reads everything left in an open stream into bytes. False on a read error.
bool read_stream(std::FILE* in, const std::string& name, ByteBuffer& bytes);

// True when both names designate one existing file (by identity, not by spelling).
bool same_file(const std::string& a, const std::string& b);

// Where and how the output will be written. A regular file is replaced through a temporary
// in its own folder; a device, a FIFO or a file with several links is written in place.
struct OutputFile {
    std::filesystem::path target;  // the output name with symbolic links followed
    std::filesystem::path tempPath;
    std::FILE* temp = nullptr;  // the temporary, or a device or FIFO opened in place
    bool inPlace = false;
    bool keepPermissions = false;
    std::filesystem::perms permissions = std::filesystem::perms::none;
};

enum OutputStatus {
    OUTPUT_OK,
    OUTPUT_CANNOT_CREATE,
    OUTPUT_CANNOT_WRITE,
};

// Checks that the output could be opened for writing and creates its temporary file.
// Nothing under the output name changes. OUTPUT_OK or OUTPUT_CANNOT_CREATE.
OutputStatus open_output(const std::string& name, OutputFile& out);

// Writes all bytes and puts them under the output name. On failure the temporary is gone
// and the former output is untouched.
OutputStatus commit_output(OutputFile& out, const unsigned char* data, std::size_t size);

// Removes the temporary file after a failed run.
void discard_output(OutputFile& out);
