// Writes the largest system macro files that mirvane reads, for bench/mirvane_files.sh: every
// directory entry FF FF FF (255-byte titles, 65,535-byte bodies), each body one kind of item
// over and over or items of many kinds made one after another, or random bytes after the
// signature; and files of the largest valid file's entries (55-byte titles, 510-byte bodies)
// holding such bodies.
//
//   make_macro_file --list         the kinds, one a line: name, then what the bodies hold
//   make_macro_file KIND FILE      the file of that kind
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>

#include "file_image.h"
#include "key_names.h"
#include "macro_file.h"

namespace {

const char* const USAGE = "usage: make_macro_file --list | make_macro_file KIND FILE\n";

// Bodies made item by item: the item numbered n of the body.
using MakeItems = void (*)(std::mt19937& random, std::size_t n, std::string& body);

struct FileKind {
    const char* name;
    const char* unit;  // the bytes repeated in every body, in hexadecimal; "" for made bodies
    MakeItems make;    // for made bodies; nullptr for units and for random bytes
    const char* summary;
    bool everyByteTitles = false;  // the titles hold every byte value in turn
    bool largestValid = false;     // the entries of the largest file kastrel writes, 55 and 510
};

std::string byte_string(std::initializer_list<unsigned> bytes)
{
    std::string s;
    for (unsigned b : bytes)
        s += static_cast<char>(b);
    return s;
}

void random_pair(std::mt19937& random, std::size_t, std::string& body)
{
    body += static_cast<char>(random());
    body += static_cast<char>(random());
}

// Every row of the key-name table in turn, each as kastrel writes it (in the bracket of its
// modifier), then each once more without the bracket.
void every_key(std::mt19937&, std::size_t n, std::string& body)
{
    const std::size_t row = n % (2 * KEY_NAME_COUNT);
    if (row < KEY_NAME_COUNT) {
        const KeyStroke& key = key_name_strokes.row[row];
        body.append(reinterpret_cast<const char*>(key.bytes), key.count);
        return;
    }
    const KeyNameEntry& entry = key_name_table[row - KEY_NAME_COUNT];
    body += byte_string({entry.charCode, entry.scanCode});
}

// Every byte from 0x20 up typed (its pair with scan code 0), in turn.
void every_typed_byte(std::mt19937&, std::size_t n, std::string& body)
{
    body += byte_string({0x20 + static_cast<unsigned>(n % 0xE0), 0x00});
}

// One of the kinds of item at random: typed letters and bytes of 0x80 or more, double-byte
// characters of code page 932, keys in their brackets, Shift+Space, the Alt tap, an Alt open
// pair alone, chain calls with and without names, pairs no key has, random pairs.
void mixed_items(std::mt19937& random, std::size_t, std::string& body)
{
    switch (random() % 10) {
    case 0:
        body += byte_string({0x61 + static_cast<unsigned>(random() % 26), 0x1E});
        return;
    case 1:
        body += byte_string({0x80 + static_cast<unsigned>(random() % 0x80), 0x00});
        return;
    case 2:
        body += byte_string({0x81 + static_cast<unsigned>(random() % 0x1F), 0x00,
                             0x40 + static_cast<unsigned>(random() % 0xBD), 0x00});
        return;
    case 3: {
        const KeyStroke& key = key_name_strokes.row[random() % KEY_NAME_COUNT];
        body.append(reinterpret_cast<const char*>(key.bytes), key.count);
        return;
    }
    case 4:
        body += byte_string({0x83, 0x7E, 0x20, 0x39, 0x83, 0xFE});
        return;
    case 5:
        body += byte_string({0x08, 0x7E, 0x08, 0xFE});
        return;
    case 6:
        body += byte_string({0x08, 0x7E});
        return;
    case 7: {
        body += byte_string({0x77, 0x77, 1 + static_cast<unsigned>(random() % 10)});
        for (unsigned n = random() % 8; n > 0; --n)
            body += static_cast<char>(0x21 + random() % 0x5E);
        body += '\0';
        return;
    }
    case 8:
        body += byte_string({0x0D, 0x00});
        return;
    default:
        random_pair(random, 0, body);
        return;
    }
}

// Whole units up to the end of each body: the last may end on its last byte or run past it,
// and the next title follows it either way.
// clang-format off
const FileKind FILE_KINDS[] = {
    {"ff-shift-right", "36 4D", nullptr, "{Shift+Right} pairs"},
    {"ff-typed", "61 1E", nullptr, "typed letters"},
    {"ff-double-byte", "82 00 A0 00", nullptr, "typed double-byte characters of code page 932"},
    {"ff-first-bytes", "82 00 0D 1C", nullptr, "typed double-byte first bytes, each before {Enter}"},
    {"ff-unknown", "0D 00", nullptr, "pairs of the lookup class that no key has"},
    {"ff-brackets", "83 7E 83 FE", nullptr, "empty Shift brackets"},
    {"ff-shift-space", "83 7E 20 39 20 39 83 FE", nullptr, "Shift brackets around two Shift+Space"},
    {"ff-alt-taps", "08 7E 08 FE", nullptr, "Alt taps"},
    {"ff-chains", "77 77 01 00", nullptr, "chain calls without a file name"},
    {"ff-named-chains",
     "77 77 0A 4C 4F 4E 47 45 52 2D 4E 41 4D 45 44 2D 46 49 4C 45 2D 4F 46 2D 4D 41 43 52 4F 53 2E 00",
     nullptr, "chain calls with a file name of 28 bytes"},
    {"ff-odd-chains", "77 77 01 41 00", nullptr, "chain calls with a file name of 1 byte: items of odd length"},
    {"ff-long-chains",
     "77 77 0A 80 81 82 83 84 85 86 87 88 89 8A 8B 8C 8D 8E 8F 90 91 92 93 94 95 96 97 98 99 9A 9B 9C 9D 9E 9F A0 A1 A2 A3 A4 A5 A6 A7 00",
     nullptr, "chain calls with a file name of 40 bytes of 0x80 or more"},
    {"ff-lead-keys", "81 00 36 4D", nullptr, "a typed double-byte first byte before each {Shift+Right}"},
    {"ff-alt-keys", "08 7E 36 4D", nullptr, "an Alt open pair before each {Shift+Right}"},
    {"ff-lead-chains", "81 00 77 77 01 00", nullptr, "a typed double-byte first byte before each chain call"},
    {"ff-lead-named", "81 00 77 77 0A 4E 41 4D 45 00", nullptr, "a typed double-byte first byte before each named chain call"},
    {"ff-lead-alt", "81 00 08 7E 08 FE", nullptr, "a typed double-byte first byte before each Alt tap"},
    {"ff-lead-space", "83 7E 81 00 20 39 83 FE", nullptr, "a typed double-byte first byte before each Shift+Space"},
    {"ff-trail-keys", "81 00 40 00 36 4D", nullptr, "a typed double-byte character before each {Shift+Right}"},
    {"ff-bad-lead-keys", "80 00 36 4D", nullptr, "a typed 0x80 before each {Shift+Right}"},
    {"ff-kana", "B1 00", nullptr, "typed single-byte katakana of code page 932"},
    {"ff-high-number-chains", "77 77 55 00", nullptr, "chain calls whose number is written as a byte of 0x80 or more"},
    {"ff-random-pairs", "", random_pair, "pairs of every value at random"},
    {"ff-every-key", "", every_key, "every key of the table in turn, in its bracket and without"},
    {"ff-every-byte", "", every_typed_byte, "every byte from 0x20 typed, titles of every byte value", true},
    {"ff-mixed-items", "", mixed_items, "every kind of item at random, one after another"},
    {"valid-odd-chains", "77 77 01 41 00", nullptr, "the largest valid file's entries, ff-odd-chains' bodies", false, true},
    {"valid-lead-keys", "81 00 36 4D", nullptr, "the largest valid file's entries, ff-lead-keys' bodies", false, true},
    {"valid-random-pairs", "", random_pair, "the largest valid file's entries, ff-random-pairs' bodies", false, true},
    {"valid-mixed-items", "", mixed_items, "the largest valid file's entries, ff-mixed-items' bodies", false, true},
    {"random", "", nullptr, "random bytes after the signature, as many as mirvane keeps"},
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
    std::mt19937 random(25);
    if (kind.unit[0] == '\0' && kind.make == nullptr) {
        while (file.size() < LOAD_LIMIT)
            file += static_cast<char>(random());
        return file;
    }
    const std::size_t titleLength = kind.largestValid ? MAX_TITLE_LENGTH : LONGEST_TITLE_ENTRY;
    const std::size_t bodyLength = kind.largestValid ? MAX_BODY_LENGTH : LONGEST_BODY_ENTRY;
    for (std::size_t slot = 0; slot < MACRO_SLOT_COUNT; ++slot) {
        file += static_cast<char>(titleLength);
        file += static_cast<char>(bodyLength & 0xFF);
        file += static_cast<char>(bodyLength >> 8);
    }
    const std::string unit = from_hex(kind.unit);
    for (std::size_t slot = 0; slot < MACRO_SLOT_COUNT; ++slot) {
        for (std::size_t i = 0; i < titleLength; ++i)
            file += static_cast<char>(kind.everyByteTitles ? (slot * titleLength + i) % 256
                                                           : 'A' + i % 26);
        // Whole items up to the body's end; the last may run past it, and the next title
        // follows it. In the largest valid file each body is cut at its end.
        std::string body;
        for (std::size_t n = 0; body.size() < bodyLength; ++n) {
            if (kind.make != nullptr)
                kind.make(random, n, body);
            else
                body += unit;
        }
        if (kind.largestValid)
            body.resize(bodyLength);
        file += body;
    }
    // Made bodies may hold items that the renderer splits otherwise (a 77 77 among random
    // pairs): room for what the last item of the file may take.
    if (kind.make != nullptr)
        file.append(LONGEST_ITEM_OVERRUN, '\0');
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
