// System macro files built for the tests from their slots, and from hand-written directories.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bytes.h"

// One slot of a file: its number 1 to 10, its title bytes and its body bytes.
struct FileSlot {
    std::size_t number;
    std::string title;
    std::string body;
};

// The header SM 0B 0E, ten directory entries (title length, body length low and high byte),
// then title and body of each slot in slot order, then extra. Slots may be given in any order;
// a slot not given is empty.
std::string macro_file(const std::vector<FileSlot>& slots, const std::string& extra = "");

// One slot of an expected file with its body written in hexadecimal.
struct ExpectedSlot {
    int key;  // 1 to 10
    std::string title;
    std::string bodyHex;
};

// The same file as macro_file, from slots with hexadecimal bodies.
std::string expected_file(const std::vector<ExpectedSlot>& slots);

// The header, directory entries written by hand in hexadecimal, zero entries for the rest of
// the ten, then the data area in hexadecimal. Nothing ties the entries to the data, so that
// files whose lengths point past their end can be made.
std::string file_with_directory(const std::string& entriesHex, const std::string& dataHex);

// The two-macro example: slot 1 titled Home holds {SHIFT+HOME} and the letter x, slot 3 titled
// Go calls Fn+F2 of B.MAC. Its two source lines without line ends, the source with CR LF after
// each, the 57 bytes it compiles to, and the text those bytes render to.
inline const std::string TWO_MACRO_LINE_1 = "{Fn+F1}=\"Home\",{SHIFT+HOME}x";
inline const std::string TWO_MACRO_LINE_2 = "{Fn+F3}=\"Go\",{<B.MAC>Fn+F2}";
inline const std::string TWO_MACRO_SOURCE = TWO_MACRO_LINE_1 + "\r\n" + TWO_MACRO_LINE_2 + "\r\n";
inline const std::string TWO_MACRO_FILE =
    hex_bytes("53 4D 0B 0E  04 08 00  00 00 00  02 09 00"
              "  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
              "  48 6F 6D 65  83 7E 37 47 83 FE 78 2D  47 6F  77 77 02 42 2E 4D 41 43 00");
inline const std::string TWO_MACRO_TEXT =
    "{Fn+F1}=\"Home\",\n{Shift+Home}x\r\n\r\n{Fn+F3}=\"Go\",\n{<B.MAC>Fn+F2}\r\n\r\n";
