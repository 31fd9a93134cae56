// File helpers shared by both programs, on <cstdio> and <filesystem>.
#include "file_io.h"

#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

bool read_stream(std::FILE* in, const std::string& name, ByteBuffer& bytes)
{
    // A regular file is read straight into place; whatever else arrives is read in chunks.
    std::error_code ec;
    std::size_t expected = 0;
    if (fs::is_regular_file(name, ec)) {
        std::uintmax_t size = fs::file_size(name, ec);
        if (!ec && size < (std::uintmax_t(1) << 32))
            expected = static_cast<std::size_t>(size);
    }
    bytes.resize(expected);
    std::size_t got = expected == 0 ? 0 : std::fread(bytes.data(), 1, expected, in);
    bytes.resize(got);
    if (got < expected)
        return !std::ferror(in);
    unsigned char chunk[65536];
    for (;;) {
        std::size_t n = std::fread(chunk, 1, sizeof chunk, in);
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (n < sizeof chunk) {
            if (std::ferror(in))
                return false;
            if (std::feof(in))
                return true;
        }
    }
}

bool same_file(const std::string& a, const std::string& b)
{
    std::error_code ec;
    bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

namespace {

// Follows a chain of symbolic links from the name, so that the file they lead to is
// replaced and the links stay.
fs::path follow_links(const fs::path& name)
{
    fs::path p = name;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec)) || ec)
            break;
        fs::path next = fs::read_symlink(p, ec);
        if (ec)
            break;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p;
}

// The temporary is named after the output, cut short so that the added characters never
// make a name that the output's own folder cannot hold.
bool create_temp(OutputFile& out)
{
    fs::path folder = out.target.parent_path();
    std::string base = "." + out.target.filename().string().substr(0, 200) + ".tmp";
    for (int n = 0; n < 1000; ++n) {
        fs::path candidate = folder / (base + std::to_string(n));
        errno = 0;
        std::FILE* f = std::fopen(candidate.c_str(), "wbx");
        if (f != nullptr) {
            out.temp = f;
            out.tempPath = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

}  // namespace

OutputStatus open_output(const std::string& name, OutputFile& out)
{
    out = OutputFile{};
    if (name.empty())
        return OUTPUT_CANNOT_CREATE;
    std::error_code ec;
    fs::file_status st = fs::status(name, ec);
    if (ec && st.type() != fs::file_type::not_found)
        return OUTPUT_CANNOT_CREATE;  // a loop of links, a folder that cannot be searched
    if (fs::exists(st) && !fs::is_regular_file(st)) {
        if (fs::is_directory(st))
            return OUTPUT_CANNOT_CREATE;
        // A device or a FIFO is opened now by its own name, whatever links lead to it, and
        // written only when the run succeeds.
        out.target = name;
        out.inPlace = true;
        out.temp = std::fopen(name.c_str(), "wb");
        return out.temp != nullptr ? OUTPUT_OK : OUTPUT_CANNOT_CREATE;
    }
    out.target = follow_links(name);
    if (fs::exists(st)) {
        std::FILE* probe = std::fopen(out.target.c_str(), "r+b");
        if (probe == nullptr)
            return OUTPUT_CANNOT_CREATE;
        std::fclose(probe);
        // A file with other links is rewritten in place, so every name sees the new bytes.
        if (fs::hard_link_count(out.target, ec) > 1) {
            out.inPlace = true;
            return OUTPUT_OK;
        }
        out.keepPermissions = true;
        out.permissions = st.permissions();
    }
    return create_temp(out) ? OUTPUT_OK : OUTPUT_CANNOT_CREATE;
}

namespace {

bool write_all(std::FILE* f, const unsigned char* data, std::size_t size)
{
    bool written = std::fwrite(data, 1, size, f) == size && std::fflush(f) == 0;
    bool closed = std::fclose(f) == 0;
    return written && closed;
}

}  // namespace

OutputStatus commit_output(OutputFile& out, const unsigned char* data, std::size_t size)
{
    if (out.inPlace) {
        std::FILE* f = out.temp != nullptr ? out.temp : std::fopen(out.target.c_str(), "wb");
        out.temp = nullptr;
        if (f == nullptr)
            return OUTPUT_CANNOT_CREATE;
        return write_all(f, data, size) ? OUTPUT_OK : OUTPUT_CANNOT_WRITE;
    }
    bool written = write_all(out.temp, data, size);
    out.temp = nullptr;
    std::error_code ec;
    if (written && out.keepPermissions)
        fs::permissions(out.tempPath, out.permissions, ec);
    if (written && !ec) {
        fs::rename(out.tempPath, out.target, ec);
        if (!ec) {
            out.tempPath.clear();
            return OUTPUT_OK;
        }
    }
    discard_output(out);
    return OUTPUT_CANNOT_WRITE;
}

void discard_output(OutputFile& out)
{
    if (out.temp != nullptr) {
        std::fclose(out.temp);
        out.temp = nullptr;
    }
    if (!out.tempPath.empty()) {
        std::error_code ec;
        fs::remove(out.tempPath, ec);
        out.tempPath.clear();
    }
}
