// Writes the largest system macro files that mirvane reads, for bench/mirvane_files.sh: every
// directory entry FF FF FF (255-byte titles, 65,535-byte bodies), each body one kind of item
// over and over, or random bytes after the signature.
//
//   make_macro_file --list         the kinds, one a line: name, then what the bodies hold
//   make_macro_file KIND FILE      the file of that kind
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "file_image.h"
#include "macro_file.h"

namespace {

const char* const USAGE = "usage: make_macro_file --list | make_macro_file KIND FILE\n";

struct FileKind {
    const char* name;
    const char* unit;  // the bytes repeated in every body, in hexadecimal; "" for random bytes
    const char* summary;
};

// Each unit divides 65,536, so that every body ends with a whole item that runs one byte past
// it, and the next title follows that item.
// clang-format off
const FileKind FILE_KINDS[] = {
    {"ff-shift-right", "36 4D", "{Shift+Right} pairs"},
    {"ff-typed", "61 1E", "typed letters"},
    {"ff-double-byte", "82 00 A0 00", "typed double-byte characters of code page 932"},
    {"ff-first-bytes", "82 00 0D 1C", "typed double-byte first bytes, each before {Enter}"},
    {"ff-unknown", "0D 00", "pairs of the lookup class that no key has"},
    {"ff-brackets", "83 7E 83 FE", "empty Shift brackets"},
    {"ff-shift-space", "83 7E 20 39 20 39 83 FE", "Shift brackets around two Shift+Space"},
    {"ff-alt-taps", "08 7E 08 FE", "Alt taps"},
    {"ff-chains", "77 77 01 00", "chain calls without a file name"},
    {"ff-named-chains",
     "77 77 0A 4C 4F 4E 47 45 52 2D 4E 41 4D 45 44 2D 46 49 4C 45 2D 4F 46 2D 4D 41 43 52 4F 53 2E 00",
     "chain calls with a file name of 28 bytes"},
    {"random", "", "random bytes after the signature, as many as mirvane keeps"},
};
// clang-format on

std::string from_hex(const char* hex)
{
    std::string bytes;
    for (const char* at = hex; *at != '\0';) {
        if (*at == ' ') {
            ++at;
            continue;
        }
        bytes += static_cast<char>(std::stoi(std::string(at, 2), nullptr, 16));
        at += 2;
    }
    return bytes;
}

std::string make_file(const FileKind& kind)
{
    std::string file = {static_cast<char>(SIGNATURE_FIRST), static_cast<char>(SIGNATURE_SECOND),
                        static_cast<char>(HEADER_THIRD), static_cast<char>(HEADER_FOURTH)};
    if (kind.unit[0] == '\0') {
        std::mt19937 random(25);
        while (file.size() < LOAD_LIMIT)
            file += static_cast<char>(random());
        return file;
    }
    file.append(3 * MACRO_SLOT_COUNT, '\xFF');
    std::string title;
    for (std::size_t i = 0; i < LONGEST_TITLE_ENTRY; ++i)
        title += static_cast<char>('A' + i % 26);
    const std::string unit = from_hex(kind.unit);
    std::string body;
    while (body.size() < LONGEST_BODY_ENTRY + 1)
        body += unit;
    for (std::size_t slot = 0; slot < MACRO_SLOT_COUNT; ++slot)
        file += title + body;
    return file;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const FileKind& kind : FILE_KINDS)
            std::printf("%s %s\n", kind.name, kind.summary);
        return 0;
    }
    if (argc != 3) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    for (const FileKind& kind : FILE_KINDS) {
        if (std::strcmp(argv[1], kind.name) != 0)
            continue;
        const std::string file = make_file(kind);
        std::FILE* f = std::fopen(argv[2], "wb");
        bool ok = f != nullptr && std::fwrite(file.data(), 1, file.size(), f) == file.size();
        ok = f != nullptr && std::fclose(f) == 0 && ok;
        if (!ok) {
            std::fprintf(stderr, "make_macro_file: %s cannot be written\n", argv[2]);
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "make_macro_file: no kind %s\n%s", argv[1], USAGE);
    return 2;
}
