// The key-name list, from the table and its written forms.
#include "key_list.h"

#include "key_names.h"
#include "macro_file.h"

namespace {

// Two spaces, then the bytes in upper-case hexadecimal, a space between two, and a line end.
void append_pairs(std::string& text, const unsigned char* bytes, std::size_t count)
{
    static const char hex[] = "0123456789ABCDEF";
    text += ' ';
    for (std::size_t i = 0; i < count; ++i) {
        text += ' ';
        text += hex[bytes[i] >> 4];
        text += hex[bytes[i] & 0x0F];
    }
    text += '\n';
}

}  // namespace

std::string key_list_text()
{
    std::string text;
    for (std::size_t row = 0; row < KEY_NAME_COUNT; ++row) {
        const KeyNameEntry& key = key_name_table[row];
        const unsigned char pair[2] = {key.charCode, key.scanCode};
        text += written_key_names.row[row].text;
        append_pairs(text, pair, 2);
    }
    // The Alt tap, which is no row of the table: an Alt bracket with nothing inside.
    const unsigned char tap[4] = {MOD_ALT, BRACKET_OPEN, MOD_ALT, BRACKET_CLOSE};
    text += "{Alt}";
    append_pairs(text, tap, 4);
    return text;
}
