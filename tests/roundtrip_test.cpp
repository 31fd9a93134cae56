// Sources compiled, rendered and compiled again give the same file, for every kind of item
// the compiler writes. Left out, since the rendered text does not carry them back: bodies
// whose text begins with ';', double quotes in bodies, and what the compiler cannot write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes.h"
#include "key_names.h"
#include "pipeline.h"

namespace {

struct Case {
    const char* label;
    std::string source;
};

std::string all_typed_characters()
{
    std::string body = "a";  // so that ';' does not begin the body line
    for (int c = 0x20; c <= 0x7E; ++c)
        if (c != '{' && c != '}' && c != '"')
            body.push_back(static_cast<char>(c));
    return body;
}

// Every byte from 0x7F up with a row in the character table; lead bytes take the byte after
// them as their trail, which is typeable too.
std::string all_upper_characters()
{
    std::string body;
    for (int c = 0x7F; c <= 0xFF; ++c)
        if (c < 0xF0 || c > 0xF2)
            body.push_back(static_cast<char>(c));
    return body;
}

// Every key name of the table but the chain rows, as the compiler reads them, spread over
// slots of 30 names so that no body passes 510 bytes.
std::string every_key_name()
{
    std::string source;
    int slot = 0;
    int inSlot = 30;
    for (std::size_t row = 0; row < KEY_NAME_COUNT; ++row) {
        if (key_name_table[row].scanCode == 0)
            continue;
        if (inSlot == 30) {
            ++slot;
            source += "{Fn+F" + std::to_string(slot) + "}=\"keys\",";
            inSlot = 0;
        }
        source += key_name_table[row].name;
        ++inSlot;
    }
    return source;
}

}  // namespace

TEST(RoundTrip, EveryKindOfItem)
{
    const std::string title55(55, 'T');
    const std::string full255(255, 'b');
    const std::string fullKeys = repeat("{Ctrl+BackSp}", 253);
    std::string tenFull;
    for (int n = 1; n <= 10; ++n)
        tenFull += "{Fn+F" + std::to_string(n) + "}=\"" + title55 + "\"," + fullKeys + "\r\n";
    const std::string chain39(39, 'C');

    const std::vector<Case> cases = {
        {"typed ASCII characters", "{Fn+F1}=\"ascii\"," + all_typed_characters()},
        {"typed upper-range and double-byte characters",
         "{Fn+F1}=\"upper\"," + all_upper_characters()},
        {"double-byte characters between letters", "{Fn+F2}=\"dbcs\",a\x81\x40z\xE0\xA0\x82\x82"},
        {"every key name of the table", every_key_name()},
        {"key names in mixed case", "{Fn+F1}=\"m\",{PgUp}{Shift+PgDn}{cc:Mail}{LapLink RA}"},
        {"bracket merge and keys of other modifiers",
         "{Fn+F1}=\"b\",{Shift+Up}{SHIFT+DOWN}{CTRL+A}{Ctrl+B}{Shift+Up}{Alt+F}{Alt+X}"},
        {"brackets separated by a letter", "{Fn+F1}=\"b\",{Shift+Up}x{Shift+Down}"},
        {"the Alt tap", "{Fn+F1}=\"alt\",{ALT}{ALT}{ALT+F}{ALT}{ALT+X}{Alt}fs"},
        {"chain calls", "{Fn+F1}=\"c\",{Fn+F3}{<B.MAC>Fn+F2}{<>Fn+F10}x{Fn+F1}"},
        {"an odd-length body then the next slot",
         "{Fn+F1}=\"odd\",{<ABC>Fn+F2}\r\n{Fn+F2}=\"next\",y"},
        {"a chain file name of 39 bytes", "{Fn+F4}=\"long\",{<" + chain39 + ">Fn+F4}"},
        {"Shift+Space and spaces",
         "{Fn+F1}=\"s\",a {Shift+Space} {Shift+F1}{Shift+Space}{Shift+F2} "
         "{Shift+Space}{Shift+Space}"},
        {"a body that begins with a space", "{Fn+F1}=\"s\", x"},
        {"slots defined out of order, slot 10, gaps",
         "{Fn+F10}=\"ten\",x\r\n{Fn+F3}=\"three\",y\r\n{Fn+F1}=\"one\",z"},
        {"empty title, empty body, empty slot",
         "{Fn+F1}=\"\",a\r\n{Fn+F2}=\"title only\",\r\n{Fn+F3}=\"\",\r\n{Fn+F4}=\"d\",d"},
        {"titles holding braces, semicolons, tabs and high bytes",
         "{Fn+F1}=\"{x};\t<y> \xFF\x81\",a"},
        {"a title of 55 bytes and a body of 510", "{Fn+F5}=\"" + title55 + "\"," + full255},
        {"ten full macros: the largest file", tenFull},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        EXPECT_TRUE(round_trip(row.source));
    }
}

TEST(RoundTrip, LargestFileIs5684Bytes)
{
    std::string source;
    for (int n = 1; n <= 10; ++n)
        source += "{Fn+F" + std::to_string(n) + "}=\"" + std::string(55, 't') + "\"," +
                  std::string(255, 'q') + "\r\n";
    Compiled file = compile_text(source);
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.file.size(), 5684u);
    EXPECT_TRUE(round_trip(source));
}
