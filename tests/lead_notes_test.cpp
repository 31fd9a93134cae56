// The macros whose rendered text cannot carry a typed double-byte first byte back: a table of
// bodies, and a property over generated bodies that a note is given exactly when kastrel reads
// the text back as other keystrokes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bytes.h"
#include "lead_notes.h"
#include "macro_files.h"
#include "pipeline.h"

namespace {

std::vector<std::size_t> keys_of(const std::string& file)
{
    const std::vector<unsigned char> bytes = as_bytes(file);
    return keys_losing_first_bytes(FileImage{bytes.data(), bytes.size()});
}

struct LeadCase {
    const char* label;
    std::vector<FileSlot> slots;
    std::vector<std::size_t> keys;
};

TEST(LeadNotes, TheNextWrittenByteDecides)
{
    // clang-format off
    const LeadCase rows[] = {
        {"a first byte at the end of a macro before another", {{1, "T", hex_bytes("41 1E 81 FF")},
         {4, "", hex_bytes("41 1E")}}, {1}},
        {"at the end of the text it is typed alone", {{1, "T", hex_bytes("41 1E 81 FF")}}, {}},
        {"a letter after it is its second byte", {{1, "T", hex_bytes("81 FF 41 1E")}}, {}},
        {"a space after it", {{1, "T", hex_bytes("81 FF 20 39")}}, {}},
        {"a key name after it", {{1, "T", hex_bytes("81 FF 0D 1C")}}, {1}},
        {"a chain call after it", {{2, "", hex_bytes("E0 07 77 77 03 00")}}, {2}},
        {"the Alt tap after it", {{1, "", hex_bytes("FE FF 08 7E 08 FE")}}, {1}},
        {"a '}' after it", {{1, "", hex_bytes("81 FF 7D 1B")}}, {1}},
        {"a byte kastrel has no row for after it", {{1, "", hex_bytes("81 FF F1 FF")}}, {1}},
        {"two first bytes: the second is the pair's second byte", {{1, "",
         hex_bytes("81 FF 9F FF 0D 1C")}}, {}},
        {"three: the third waits", {{1, "", hex_bytes("81 FF 9F FF E0 07 0D 1C")}}, {1}},
        {"brackets write nothing: the letter after them", {{1, "",
         hex_bytes("81 FF 83 7E 83 FE 41 1E")}}, {}},
        {"a pair of no key writes nothing: the end", {{1, "", hex_bytes("81 FF 00 01")},
         {2, "T", ""}}, {1}},
        {"a space in a Shift bracket is a key name", {{1, "",
         hex_bytes("83 7E 81 FF 20 39 83 FE")}}, {1}},
        {"the Shift bracket lasts into the next macro", {{1, "", hex_bytes("83 7E")},
         {2, "", hex_bytes("81 FF 20 39")}}, {2}},
        {"bytes 0xA0 to 0xDF begin nothing", {{1, "", hex_bytes("A0 FF DF FF 0D 1C")}}, {}},
        {"the title does not count", {{1, "\x81", hex_bytes("41 1E")}}, {}},
        {"only the macros that lose one, in key order", {{10, "", hex_bytes("81 FF 0D 1C")},
         {3, "", hex_bytes("41 1E")}, {2, "", hex_bytes("9F FF")}}, {2, 10}},
        {"the next macro's header does not pair", {{1, "", hex_bytes("61 1E 81 FF")},
         {2, "", hex_bytes("62 30")}}, {1}},
    };
    // clang-format on
    for (const LeadCase& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(keys_of(macro_file(row.slots)), row.keys);
    }
}

// Pairs as kastrel writes them, first bytes among them; nothing else that a text could not
// carry back (a typed '}', a byte without a row, two Shift brackets side by side, which
// kastrel would merge), so that a note is the only cause.
const char* const PIECES[] = {
    "41 1E",  // A
    "20 39",  // a space
    "81 FF",  // double-byte first bytes, and one (E0) with a scan code of its own
    "9F FF",
    "E0 07",
    "FE FF",
    "0D 1C",              // {Enter}
    "83 7E 37 47 83 FE",  // {Shift+Home}
    "08 7E 08 FE",        // {Alt}
    "77 77 02 42 00",     // {<B>Fn+F2}
};

constexpr std::size_t PIECE_COUNT = sizeof PIECES / sizeof PIECES[0];
constexpr std::size_t SHIFT_PIECE = 7;

TEST(LeadNotes, ANoteExactlyWhenTheTextCompilesToOtherBytes)
{
    std::mt19937 random(20260102);
    std::size_t noted = 0;
    std::size_t kept = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<FileSlot> slots;
        for (std::size_t key = 1; key <= 3; ++key) {
            std::string body;
            const std::size_t pieces = random() % 6;
            std::size_t last = PIECE_COUNT;
            for (std::size_t i = 0; i < pieces; ++i) {
                std::size_t piece = random() % PIECE_COUNT;
                if (piece == last && piece == SHIFT_PIECE)
                    piece = 0;
                body += hex_bytes(PIECES[piece]);
                last = piece;
            }
            slots.push_back({key, "T", body});
        }
        const std::string file = macro_file(slots);
        const RenderResult rendered = render_bytes(file);
        ASSERT_TRUE(rendered.ok);
        const Compiled back = compile_text(rendered.text);
        const std::vector<std::size_t> keys = keys_of(file);
        const bool same = back.ok && back.file == file && back.printed.empty();
        SCOPED_TRACE(describe_difference("", file));
        EXPECT_EQ(keys.empty(), same) << rendered.text;
        (keys.empty() ? kept : noted) += 1;
    }
    // Both kinds were drawn often enough to mean something.
    EXPECT_GT(noted, 300u);
    EXPECT_GT(kept, 300u);
}

}  // namespace
