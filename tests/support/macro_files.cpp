// The system macro file layout written out for the tests, independently of the compiler.
#include "macro_files.h"

#include "bytes.h"

namespace {

// Assembles macro file images in memory from a fixed header, a directory of lengths and a data
// area. macro_file derives the directory from the slots, and expected_file decodes hexadecimal
// bodies and passes them to it. file_with_directory takes the directory as given, so its lengths
// may disagree with the data.
const char* const HEADER = "SM\x0B\x0E";
constexpr std::size_t SLOTS = 10;
constexpr std::size_t DIRECTORY_BYTES = 30;

}  // namespace

std::string macro_file(const std::vector<FileSlot>& slots, const std::string& extra)
{
    std::string titles[SLOTS];
    std::string bodies[SLOTS];
    for (const FileSlot& s : slots) {
        // The number must be 1 to 10, as it indexes the arrays directly; a repeated number
        // replaces the earlier slot.
        titles[s.number - 1] = s.title;
        bodies[s.number - 1] = s.body;
    }
    std::string file = HEADER;
    for (std::size_t k = 0; k < SLOTS; ++k) {
        file.push_back(static_cast<char>(titles[k].size()));
        // A body of 300 bytes, 0x012C, is stored as 2C 01.
        file.push_back(static_cast<char>(bodies[k].size() & 0xFF));
        file.push_back(static_cast<char>(bodies[k].size() >> 8));
    }
    for (std::size_t k = 0; k < SLOTS; ++k)
        file += titles[k] + bodies[k];
    return file + extra;
}

std::string expected_file(const std::vector<ExpectedSlot>& slots)
{
    std::vector<FileSlot> fileSlots;
    for (const ExpectedSlot& s : slots)
        fileSlots.push_back({static_cast<std::size_t>(s.key), s.title, hex_bytes(s.bodyHex)});
    return macro_file(fileSlots);
}

std::string file_with_directory(const std::string& entriesHex, const std::string& dataHex)
{
    std::string directory = hex_bytes(entriesHex);
    // Three entries make 9 bytes and gain 21 zeros; longer directories are not cut.
    if (directory.size() < DIRECTORY_BYTES)
        directory.resize(DIRECTORY_BYTES, '\0');
    return HEADER + directory + hex_bytes(dataHex);
}
