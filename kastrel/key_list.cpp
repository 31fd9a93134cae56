// The key-name list, from the table and its written forms.
#include "key_list.h"

#include "key_names.h"

// Builds one line per table row, taking the name from written_key_names and the codes from
// key_name_table by the same index, so both must keep one row order.
std::string key_list_text()
{
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t row = 0; row < KEY_NAME_COUNT; ++row) {
        const KeyNameEntry& key = key_name_table[row];
        text += written_key_names.row[row].text;
        text += "  ";
        // High half first: 0x0D gives '0', then 'D'.
        text += hex[key.charCode >> 4];
        text += hex[key.charCode & 0x0F];
        text += ' ';
        text += hex[key.scanCode >> 4];
        text += hex[key.scanCode & 0x0F];
        text += '\n';
    }
    return text;
}
