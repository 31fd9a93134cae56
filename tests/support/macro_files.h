// System macro files built for the tests from their slots, and from hand-written directories.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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
