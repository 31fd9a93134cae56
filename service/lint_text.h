// The texts of the lints and of the hover facts, and the checks behind a few lints.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "code_page.h"
#include "language_service.h"

// Bytes of the source (as converted to the code page) shown in the source's own encoding:
// as they are without a code page, in UTF-8 with one.
std::string shown_bytes(const unsigned char* bytes, std::size_t length, const CodePage* codePage);

// The same always in UTF-8: Latin-1 without a code page. Hover texts are made of these.
std::string shown_utf8(const unsigned char* bytes, std::size_t length, const CodePage* codePage);

// "FN+F1" for slot 0, as a user writes it: "Fn+F1".
std::string slot_name(int slot);

std::string typed_semicolon_text();
std::string redefined_slot_text(int slot, bool titleStays);
std::string first_definition_text(int slot);
std::string leading_space_text(int slot);
std::string title_break_text(bool tab);
std::string body_near_limit_text(int slot, std::size_t bodyLength);
std::string double_byte_lead_text(unsigned char lead);
std::string self_call_text(int slot);
std::string line_start_space_text();

// True when a header's raised token is "{FN+Fn}" for its own slot.
bool is_header_name(const unsigned char* name, std::size_t length, int slot);
std::string header_name_text(const std::string& shownName, int slot);

// What keeps a chained file name off the palmtop's file system, or nullptr when nothing does.
const char* chain_name_fault(const char* name, std::size_t length);
// The fault of a name written with spaces or line ends, which the compile drops.
extern const char* const CHAIN_NAME_SPACES_DROPPED;
std::string chain_name_text(const std::string& shownName, const char* fault);

// The rows whose names are nearest to a raised key token by edit distance (at most 3, none
// when no name is near).
std::vector<int> nearest_key_rows(const unsigned char* name, std::size_t length);
// Whether nearest_key_rows would find any row: the first near name ends the search.
bool has_near_key_row(const unsigned char* name, std::size_t length);
std::vector<QuickFix> replacement_fixes(const std::vector<int>& rows, TextRange token);
std::string unknown_key_text(const std::string& shownName, const std::vector<int>& rows);

// Hover texts, in UTF-8.
std::string key_hover(int row);
std::string unknown_key_hover(const std::string& shownName, const std::vector<int>& rows);
std::string chain_hover(int row, const char* chainName, const CodePage* codePage);
std::string typed_hover(unsigned char byte, unsigned char scan, bool lead, bool trail);
// Both bytes of a double-byte character that is one character of the text (a code page's).
std::string double_byte_hover(unsigned char lead, unsigned char leadScan, unsigned char trail,
                              unsigned char trailScan);
std::string untypeable_hover(unsigned char byte, bool trail);
// bodyLength NO_OFFSET: the body was never closed.
std::string header_hover(int slot, std::size_t titleBytes, std::size_t bodyLength);
std::string outline_detail(const std::string& title, std::size_t titleBytes, bool bodyKnown,
                           std::size_t bodyLength);
