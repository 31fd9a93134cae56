// mirvane's render in memory: file bytes to text, byte for byte, for every body item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes.h"
#include "expected_messages.h"
#include "key_names.h"
#include "macro_files.h"
#include "pipeline.h"
#include "render_body.h"
#include "render_file.h"

namespace {

// The text of one macro in slot 1 with the title T.
std::string macro_text(const std::string& bodyText, std::size_t number = 1,
                       const std::string& title = "T")
{
    // The header line ends in a bare line feed, while the body is followed by two CR LF pairs.
    // With the defaults and the body "x" this gives {Fn+F1}="T", then LF, x, CR LF, CR LF. Most
    // tests below build a macro file in memory, render it and compare the result with text put
    // together here.
    return "{Fn+F" + std::to_string(number) + "}=\"" + title + "\",\n" + bodyText + "\r\n\r\n";
}

void expect_text(const std::string& file, const std::string& expected)
{
    RenderResult r = render_bytes(file);
    EXPECT_TRUE(r.ok);
    // A successful render must also be silent, so this helper does not suit a refusal.
    EXPECT_EQ(r.printed, "");
    EXPECT_EQ(describe_difference(expected, r.text), "");
}

struct BodyCase {
    const char* label;
    const char* body;  // hexadecimal
    std::string text;  // the rendered body line without its line end
};

void expect_bodies(const std::vector<BodyCase>& cases)
{
    for (const BodyCase& row : cases) {
        SCOPED_TRACE(row.label);
        // Slot 1 and the title T must match the defaults of macro_text, since the row gives no
        // more than the body line.
        expect_text(macro_file({{1, "T", hex_bytes(row.body)}}), macro_text(row.text));
    }
}

std::string byte(unsigned char b)
{
    // The explicit length keeps a zero byte, which pairs such as 00 3B need for their first half.
    return std::string(1, static_cast<char>(b));
}

}  // namespace

TEST(RenderLayout, Slots)
{
    struct Case {
        const char* label;
        std::string file;
        std::string text;
    };
    // Body keys are byte pairs, the character first and then the scan code; this one renders as x.
    const std::string x = hex_bytes("78 2D");
    // The NUL is added as a single char because it would end a literal. The quote inside the title
    // is written without any escape.
    const std::string oddTitle = std::string("{\r\n;") + '\0' + "\xFF\"}";
    // 150 pairs make 300 bytes, 0x012C, so the body length needs both of its bytes, stored low
    // byte first as 2C 01.
    const std::string body300 = repeat(hex_bytes("61 1E"), 150);
    // A slot is left out of the text only when its title and its body are both empty; either one
    // alone is enough for a header line and the closing line ends. Titles are copied byte for
    // byte, even with line ends, quotes or a NUL in them.
    const std::vector<Case> cases = {
        {"all slots empty", macro_file({}), ""},
        {"title and empty body", macro_file({{1, "Hi", ""}}), "{Fn+F1}=\"Hi\",\n\r\n\r\n"},
        {"empty title and a body", macro_file({{1, "", x}}), "{Fn+F1}=\"\",\nx\r\n\r\n"},
        {"slot 10 has two digits", macro_file({{10, "Ten", x}}), "{Fn+F10}=\"Ten\",\nx\r\n\r\n"},
        {"slot 9 has one digit", macro_file({{9, "N", x}}), "{Fn+F9}=\"N\",\nx\r\n\r\n"},
        {"slots 2 and 5 only", macro_file({{2, "Two", x}, {5, "Five", hex_bytes("79 15")}}),
         "{Fn+F2}=\"Two\",\nx\r\n\r\n{Fn+F5}=\"Five\",\ny\r\n\r\n"},
        {"the two-macro example file", TWO_MACRO_FILE, TWO_MACRO_TEXT},
        {"bytes 2 and 3 are not examined",
         hex_bytes("53 4D FF 00") + macro_file({{1, "A", x}}).substr(4),
         "{Fn+F1}=\"A\",\nx\r\n\r\n"},
        {"a body of 300 bytes (2C 01)", macro_file({{3, "L", body300}}),
         macro_text(std::string(150, 'a'), 3, "L")},
        {"bytes after the last body are ignored", macro_file({{1, "A", x}}, hex_bytes("61 1E 62")),
         "{Fn+F1}=\"A\",\nx\r\n\r\n"},
        {"title bytes copied unchanged", macro_file({{1, oddTitle, x}}),
         "{Fn+F1}=\"" + oddTitle + "\",\nx\r\n\r\n"},
        {"ten slots",
         macro_file({{1, "1", x},
                     {2, "2", x},
                     {3, "3", x},
                     {4, "4", x},
                     {5, "5", x},
                     {6, "6", x},
                     {7, "7", x},
                     {8, "8", x},
                     {9, "9", x},
                     {10, "10", x}}),
         macro_text("x", 1, "1") + macro_text("x", 2, "2") + macro_text("x", 3, "3") +
             macro_text("x", 4, "4") + macro_text("x", 5, "5") + macro_text("x", 6, "6") +
             macro_text("x", 7, "7") + macro_text("x", 8, "8") + macro_text("x", 9, "9") +
             macro_text("x", 10, "10")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        expect_text(row.file, row.text);
    }
}

TEST(RenderBody, BracketsAndAltTap)
{
    // 83, 04 and 08 followed by 7E open a Shift, Ctrl or Alt bracket, and followed by FE close it.
    // Brackets write nothing themselves, since a pair such as 00 68 already names {Alt+F1}. The
    // exception is an Alt open directly followed by an Alt close, which is a tap and gives {Alt}.
    // In 08 7E 08 7E 08 FE the first open is followed by another open and writes nothing; the
    // second makes the tap.
    expect_bodies({
        {"Shift bracket alone appends nothing", "83 7E 83 FE", ""},
        {"Ctrl bracket alone appends nothing", "04 7E 04 FE", ""},
        {"Alt close alone appends nothing", "08 FE", ""},
        {"Alt tap", "08 7E 08 FE", "{Alt}"},
        {"Alt tap twice", "08 7E 08 FE 08 7E 08 FE", "{Alt}{Alt}"},
        {"Alt bracket around a key", "08 7E 00 68 08 FE", "{Alt+F1}"},
        {"Alt bracket around two keys", "08 7E 00 1E 00 30 00 2E 08 FE", "{Alt+A}{Alt+B}{Alt+C}"},
        {"Alt key, Alt tap, Alt key", "08 7E 00 21 08 FE 08 7E 08 FE 08 7E 00 2D 08 FE",
         "{Alt+F}{Alt}{Alt+X}"},
        {"Alt open, then an Alt tap", "08 7E 08 7E 08 FE", "{Alt}"},
        {"Ctrl bracket around a key", "04 7E 13 1F 04 FE", "{Ctrl+S}"},
        {"Shift bracket and a letter", "83 7E 37 47 83 FE 78 2D", "{Shift+Home}x"},
        {"merged Shift bracket", "83 7E 38 48 32 50 83 FE", "{Shift+Up}{Shift+Down}"},
        {"the compiler's forty-byte body of bracketed keys",
         "83 7E 38 48 32 50 83 FE 04 7E 01 1E 04 FE 08 7E 08 FE 08 7E 00 21 00 2D 08 FE"
         "77 77 02 4E 45 58 54 2E 4D 41 43 00 0D 1C",
         "{Shift+Up}{Shift+Down}{Ctrl+A}{Alt}{Alt+F}{Alt+X}{<NEXT.MAC>Fn+F2}{Enter}"},
    });
}

TEST(RenderBody, ShiftSpace)
{
    // The pair 20 39 is the same for Space and Shift+Space, so the last bracket decides. The state
    // holds one modifier and not a stack: an Alt tap inside a Shift bracket, or the close of
    // another modifier, ends Shift, and the next 20 39 is a plain space. With another scan code,
    // as in 20 38, this ambiguity does not arise.
    expect_bodies({
        {"inside a Shift bracket", "83 7E 20 39 83 FE", "{Shift+Space}"},
        {"outside any bracket", "20 39", " "},
        {"after a Shift bracket closed", "83 7E 83 FE 20 39", " "},
        {"inside a Ctrl bracket", "04 7E 20 39 04 FE", " "},
        {"inside an Alt bracket", "08 7E 20 39 08 FE", " "},
        {"merged with other Shift keys", "83 7E 00 54 20 39 00 55 83 FE",
         "{Shift+F1}{Shift+Space}{Shift+F2}"},
        {"after an Alt tap inside a Shift bracket", "83 7E 08 7E 08 FE 20 39", "{Alt} "},
        {"Shift close of another modifier ends it", "83 7E 04 FE 20 39", " "},
        {"space with another scan code", "20 38", " "},
    });
}

TEST(RenderBody, ModifierStateLastsAcrossMacros)
{
    struct Case {
        const char* label;
        std::vector<FileSlot> slots;
        std::string text;
    };
    // Resetting the bracket state at each macro would break these rows. In the first, slot 1 opens
    // Shift and ends. Slot 2 then reads 20 39 as {Shift+Space}, closes the bracket with 83 FE, and
    // reads the next 20 39 as a space.
    const std::vector<Case> cases = {
        {"body ends inside a Shift bracket",
         {{1, "A", hex_bytes("83 7E 00 54")}, {2, "B", hex_bytes("20 39 83 FE 20 39")}},
         macro_text("{Shift+F1}", 1, "A") + macro_text("{Shift+Space} ", 2, "B")},
        {"state carried over empty slots and a macro without brackets",
         {{1, "A", hex_bytes("83 7E")}, {4, "B", hex_bytes("61 1E")}, {7, "C", hex_bytes("20 39")}},
         macro_text("", 1, "A") + macro_text("a", 4, "B") + macro_text("{Shift+Space}", 7, "C")},
        {"a space before any bracket of the run",
         {{1, "A", hex_bytes("20 39")}, {2, "B", hex_bytes("83 7E 20 39 83 FE")}},
         macro_text(" ", 1, "A") + macro_text("{Shift+Space}", 2, "B")},
        {"body ends inside an Alt bracket",
         {{1, "A", hex_bytes("08 7E")}, {2, "B", hex_bytes("20 39")}},
         macro_text("", 1, "A") + macro_text(" ", 2, "B")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        expect_text(macro_file(row.slots), row.text);
    }
}

TEST(RenderBody, LookupClassBoundaries)
{
    // A pair is either looked up in the key table or written as its first byte. Looked up are
    // first bytes below 0x20 with any second byte, first bytes 0x21 to 0x39 with a second byte
    // above 0x40, and single cases such as 7F 0E. A looked-up pair that is in no row writes
    // nothing, so 21 41 vanishes while 21 40 gives "!". The rows sit on both sides of each limit.
    // Brackets need exactly 7E or FE, so 04 7F goes to the table, and 83 7F is a plain byte.
    expect_bodies({
        {"w below 0x20 with any c: in the table", "1B 01", "{Esc}"},
        {"w below 0x20 with any c: not in the table", "1F 01", ""},
        {"w below 0x20, c 0xFF", "00 FF", ""},
        {"00 00 is never found", "00 00", ""},
        {"0D 00 is in no row", "0D 00", ""},
        {"F0 1C is in no row", "F0 1C", ""},
        {"F0 1D is written as its plain byte", "F0 1D", byte(0xF0)},
        {"EF 1C is written as its plain byte", "EF 1C", byte(0xEF)},
        {"7F 0E is Ctrl+BackSp", "7F 0E", "{Ctrl+BackSp}"},
        {"7F 0F is written as its plain byte", "7F 0F", byte(0x7F)},
        {"7F 00 is written as its plain byte", "7F 00", byte(0x7F)},
        {"0x20 is outside the class", "20 41", " "},
        {"0x21 with c 0x41: in the class, in no row", "21 41", ""},
        {"0x21 with c 0x40: the plain byte", "21 40", "!"},
        {"0x2E with c 0x53: Shift+Del", "2E 53", "{Shift+Del}"},
        {"0x30 with c 0x52: Shift+Ins", "30 52", "{Shift+Ins}"},
        {"0x31 with c 0x4F: Shift+End", "31 4F", "{Shift+End}"},
        {"0x39 with c 0x49: Shift+PgUp", "39 49", "{Shift+PgUp}"},
        {"0x39 with c 0x40: the plain byte", "39 40", "9"},
        {"0x39 with c 0xFF: in no row", "39 FF", ""},
        {"0x3A with c 0x49: the plain byte", "3A 49", ":"},
        {"0x37 with c 0x08 (typed 7)", "37 08", "7"},
        {"typed letter a", "61 1E", "a"},
        {"77 11 is the letter w", "77 11", "w"},
        {"77 78 is the letter w", "77 78", "w"},
        {"83 FF is the byte 0x83", "83 FF", byte(0x83)},
        {"83 7F is the byte 0x83", "83 7F", byte(0x83)},
        {"04 7F goes to the table and is in no row", "04 7F", ""},
        {"08 0E is BackSp, not a bracket", "08 0E", "{BackSp}"},
        {"FF FF is the byte 0xFF", "FF FF", byte(0xFF)},
        {"7B 1A is the byte {", "7B 1A", "{"},
        {"pairs of the class in no row leave nothing between letters", "61 1E 0D 00 62 30", "ab"},
    });
}

TEST(RenderBody, FixedForms)
{
    // The labels are the upper-case names, and the results cannot be had by lowering all letters
    // after the first: {PgUp} has an inner capital, {LapLink RA} gains a space and {cc:Mail}
    // begins in lower case. A new name of this kind needs a fixed form and a row here.
    expect_bodies({
        {"PGUP", "00 49", "{PgUp}"},
        {"SHIFT+PGUP", "83 7E 39 49 83 FE", "{Shift+PgUp}"},
        {"CTRL+PGUP", "04 7E 00 84 04 FE", "{Ctrl+PgUp}"},
        {"PGDN", "00 51", "{PgDn}"},
        {"SHIFT+PGDN", "83 7E 33 51 83 FE", "{Shift+PgDn}"},
        {"CTRL+PGDN", "04 7E 00 76 04 FE", "{Ctrl+PgDn}"},
        {"BACKSP", "08 0E", "{BackSp}"},
        {"CTRL+BACKSP", "04 7E 7F 0E 04 FE", "{Ctrl+BackSp}"},
        {"NOTETAKER", "00 BE", "{NoteTaker}"},
        {"DOS", "00 C2", "{DOS}"},
        {"WORLDTIME", "00 C6", "{WorldTime}"},
        {"LAPLINKRA", "00 AB", "{LapLink RA}"},
        {"CC:MAIL", "00 BF", "{cc:Mail}"},
    });
}

TEST(RenderBody, GenericFolding)
{
    // The remaining names keep the first letter of each part between plus signs and lower the
    // rest, so SHIFT+F10 becomes {Shift+F10}; digits stay as they are. Both bytes of a pair
    // matter: 09 0F is {Tab} but 09 17 is {Ctrl+I}, and 0D 1C is {Enter} but 0D 32 is {Ctrl+M}.
    expect_bodies({
        {"F1", "00 3B", "{F1}"},
        {"F10", "00 44", "{F10}"},
        {"SHIFT+F10", "00 5D", "{Shift+F10}"},
        {"CTRL+F1", "00 5E", "{Ctrl+F1}"},
        {"ALT+F10", "00 71", "{Alt+F10}"},
        {"FN+F1 pair", "01 00", "{Fn+F1}"},
        {"FN+F4 pair", "04 00", "{Fn+F4}"},
        {"FN+F10 pair", "0A 00", "{Fn+F10}"},
        {"CTRL+A", "01 1E", "{Ctrl+A}"},
        {"CTRL+M", "0D 32", "{Ctrl+M}"},
        {"ALT+Q", "00 10", "{Alt+Q}"},
        {"ALT+Z", "00 2C", "{Alt+Z}"},
        {"ON", "00 A0", "{On}"},
        {"SHIFT+ON", "00 A1", "{Shift+On}"},
        {"CTRL+HOME", "00 77", "{Ctrl+Home}"},
        {"SHIFT+RIGHT", "36 4D", "{Shift+Right}"},
        {"TAB", "09 0F", "{Tab}"},
        {"CTRL+I", "09 17", "{Ctrl+I}"},
        {"SHIFT+TAB", "00 0F", "{Shift+Tab}"},
        {"ENTER", "0D 1C", "{Enter}"},
        {"CTRL+ENTER", "0A 1C", "{Ctrl+Enter}"},
        {"ALT+ENTER", "00 1C", "{Alt+Enter}"},
        {"ESC", "1B 01", "{Esc}"},
        {"123 keeps its digits", "00 BC", "{123}"},
        {"STOPWATCH", "00 B6", "{Stopwatch}"},
        {"ALT+QUICKEN", "00 AF", "{Alt+Quicken}"},
        {"CTRL+MENU", "00 CA", "{Ctrl+Menu}"},
    });
}

// Every named row, as the compiler writes it, is rendered as a name that reads back as that
// row once the compiler has upper-cased it and dropped its spaces; Shift+Space needs its bracket.
TEST(RenderBody, EveryRowNamesItselfAgain)
{
    // Walks the whole table, so a row added later is checked without a change here.
    for (std::size_t row = 0; row < KEY_NAME_COUNT; ++row) {
        const KeyNameEntry& key = key_name_table[row];
        SCOPED_TRACE(key.name);
        std::string name = key.name;
        std::string pair = byte(key.charCode) + byte(key.scanCode);
        std::string body = pair;
        // Four characters including the brace are enough to tell the modifiers apart. The bracket
        // goes around the pair and adds no text of its own, as there is a key between its open and
        // close.
        if (name.compare(0, 4, "{SHI") == 0)
            body = hex_bytes("83 7E") + pair + hex_bytes("83 FE");
        else if (name.compare(0, 4, "{CTR") == 0)
            body = hex_bytes("04 7E") + pair + hex_bytes("04 FE");
        else if (name.compare(0, 4, "{ALT") == 0)
            body = hex_bytes("08 7E") + pair + hex_bytes("08 FE");
        RenderResult r = render_bytes(macro_file({{1, "", body}}));
        // Stops at the first row that fails to render, because the cutting below relies on a
        // complete text.
        ASSERT_TRUE(r.ok);
        std::string prefix = "{Fn+F1}=\"\",\n";
        // Cuts off the header line with its empty title and the four bytes of the two closing line
        // ends, leaving the name alone.
        std::string written = r.text.substr(prefix.size(), r.text.size() - prefix.size() - 4);
        std::string read;
        // Takes 0x20 from each lower-case ASCII letter and skips spaces, so {LapLink RA} reads
        // back as {LAPLINKRA}.
        for (char c : written) {
            if (c >= 'a' && c <= 'z')
                read.push_back(static_cast<char>(c - 0x20));
            else if (c != ' ')
                read.push_back(c);
        }
        EXPECT_EQ(read, name);
    }
}

// A chain record is 77 77, a number, and a name that ends at a zero byte; an empty name leaves out
// the angle brackets. Number 10 is written with two digits. Any other number is added to the
// character 0, so 11 gives 0x30 + 0x0B = 0x3B, a semicolon.
TEST(RenderBody, ChainRecords)
{
    const std::string a39(39, 'A');
    const std::string a40(40, 'A');
    // This is hexadecimal text, three characters for each byte, so the bodies below can be put
    // together before they are converted.
    const std::string hexA39 = repeat("41 ", 39);
    // The c_str() pointers refer to temporary strings that live until this whole call ends. Moving
    // the rows to a named vector first would leave those pointers dangling. In the last row the
    // name stops after 40 bytes, the byte 42 is consumed in the place of the zero, and 61 1E is
    // read as the letter a.
    expect_bodies({
        {"without a name", "77 77 03 00", "{Fn+F3}"},
        {"Fn+F10 without a name", "77 77 0A 00", "{Fn+F10}"},
        {"with a name", "77 77 02 42 2E 4D 41 43 00", "{<B.MAC>Fn+F2}"},
        {"name keeps its case", "77 77 01 61 2E 6D 61 63 00", "{<a.mac>Fn+F1}"},
        {"then a letter", "77 77 03 00 61 1E", "{Fn+F3}a"},
        {"number 0", "77 77 00 00", "{Fn+F0}"},
        {"number 11 is the character 0x3B", "77 77 0B 00", "{Fn+F;}"},
        {"a name of 39 bytes", ("77 77 05 " + hexA39 + "00").c_str(), "{<" + a39 + ">Fn+F5}"},
        {"a name of 40 bytes", ("77 77 05 " + hexA39 + "41 00").c_str(), "{<" + a40 + ">Fn+F5}"},
        {"a name over 40 bytes: the 41st is taken as the terminator",
         ("77 77 05 " + hexA39 + "41 42 61 1E").c_str(), "{<" + a40 + ">Fn+F5}a"},
    });
}

TEST(RenderBody, OddLengthAndItemsPastTheBodyEnd)
{
    struct Case {
        const char* label;
        std::string file;
        std::string text;
    };
    // An item that begins inside the body is read whole, even when its last bytes lie past the
    // body length. The next slot then starts where reading stopped, not where the length would put
    // it. In the second row slot 1 has a body length of 1, yet both 61 1E are consumed, so 54 is
    // the title of slot 2 and 62 30 its body. Looking ahead for an Alt tap is different: with
    // fewer than two bytes left in the file there is simply no tap, and the file is not refused.
    const std::vector<Case> cases = {
        {"odd-length body of whole items",
         macro_file({{1, "A", hex_bytes("77 77 02 41 42 43 00")}, {2, "B", hex_bytes("61 1E")}}),
         macro_text("{<ABC>Fn+F2}", 1, "A") + macro_text("a", 2, "B")},
        {"a pair that starts on the last body byte",
         file_with_directory("00 01 00  01 02 00", "61 1E 54 62 30"),
         macro_text("a", 1, "") + macro_text("b", 2, "T")},
        {"an Alt tap whose close pair is past the body end",
         file_with_directory("00 02 00  01 02 00", "08 7E 08 FE 54 62 30"),
         macro_text("{Alt}", 1, "") + macro_text("b", 2, "T")},
        {"a chain record whose number and terminator are past the body end",
         file_with_directory("00 02 00  01 02 00", "77 77 03 00 54 62 30"),
         macro_text("{Fn+F3}", 1, "") + macro_text("b", 2, "T")},
        {"an Alt open pair at the end of the file sees no Alt tap",
         file_with_directory("00 02 00  00 00 00", "08 7E"), macro_text("", 1, "")},
        {"an Alt open pair with one byte after it in the file",
         file_with_directory("00 02 00  00 00 00", "08 7E 08"), macro_text("", 1, "")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        expect_text(row.file, row.text);
    }
}

TEST(RenderRefusal, SignatureAndTruncation)
{
    struct Case {
        const char* label;
        std::string file;
        std::string message;
    };
    const std::string notMacro = text_not_macro_file("dir/IN.MAC");
    const std::string truncated = text_truncated("dir/IN.MAC");
    const std::string good = macro_file({{1, "A", hex_bytes("61 1E")}});
    // With 77 77 and the number this makes 43 bytes, the 2B in the directory row below. Reaching
    // the 40-byte limit does not end the record; one more byte must still be there.
    const std::string name40 = repeat("41 ", 40);
    // The signature is checked before the length, so a short file is called truncated only once
    // its first two bytes are 53 4D. The other rows each lack a byte that the directory or an item
    // calls for. In the last one slot 1 is complete, but the pair in slot 2 has just its first
    // byte, 62.
    const std::vector<Case> cases = {
        {"empty file", "", notMacro},
        {"one byte S", "S", notMacro},
        {"signature reversed", "MS" + good.substr(2), notMacro},
        {"lower-case s", "sM" + good.substr(2), notMacro},
        {"second byte wrong", "SN" + good.substr(2), notMacro},
        {"a text file", "{Fn+F1}=\"A\",\r\na\r\n", notMacro},
        {"signature only", "SM", truncated},
        {"33 bytes", good.substr(0, 33), truncated},
        {"title past the end", file_with_directory("05 00 00", "41 42 43"), truncated},
        {"body past the end", file_with_directory("01 04 00", "41 61 1E 62"), truncated},
        {"high byte of the body length", file_with_directory("00 00 01", "61 1E"), truncated},
        {"a pair needs a byte past the end", file_with_directory("00 01 00", "61"), truncated},
        {"a chain record without its number", file_with_directory("00 02 00", "77 77"), truncated},
        {"a chain record without its terminator", file_with_directory("00 03 00", "77 77 03"),
         truncated},
        {"a chain name running to the end", file_with_directory("00 05 00", "77 77 03 41 42"),
         truncated},
        {"a 40-byte chain name without the byte after it",
         file_with_directory("00 2B 00", "77 77 03 " + name40), truncated},
        {"a later slot past the end after a good one",
         hex_bytes("53 4D 0B 0E 01 02 00 01 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                   "00 00 00 00 00 00 00 00 00 00 41 61 1E 42 62"),
         truncated},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        // The name is given here because both messages carry it, directory part included.
        RenderResult r = render_bytes(row.file, "dir/IN.MAC");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.printed, row.message);
        // No partial text may come back, even when an earlier slot was rendered without trouble.
        EXPECT_EQ(r.text, "");
    }
}

TEST(RenderRefusal, ShortestFilesThatPass)
{
    expect_text(macro_file({}), "");
    // 34 bytes are the minimum: four at the front, then ten directory entries of three bytes each.
    // With all lengths zero no data has to follow.
    expect_text(hex_bytes("53 4D 00 00") + std::string(30, '\0'), "");
}

TEST(RenderRefusal, MessageCarriesTheWholeName)
{
    // Longer than the 256 characters that one print_message call copies, so a message sent through
    // it in one piece would lose its end.
    const std::string name(300, 'n');
    RenderResult r = render_bytes("XY", name);
    EXPECT_EQ(r.printed, text_not_macro_file(name));
}

TEST(AppendText, StopsAtNulOrAfterFortyCharacters)
{
    // The limit of 40 characters belongs to each call, not to the text as a whole, and an empty
    // string adds nothing.
    TextOut text;
    append_text(text, "x");
    append_text(text, "");
    append_text(text, "{Alt}");
    EXPECT_EQ(finish_text(text), "x{Alt}");
    TextOut t2;
    append_text(t2, std::string(50, 'a').c_str());
    EXPECT_EQ(finish_text(t2), std::string(40, 'a'));
    TextOut t3;
    // Exactly at the limit, so nothing is lost; the 50 characters above lose ten.
    append_text(t3, std::string(40, 'b').c_str());
    EXPECT_EQ(finish_text(t3), std::string(40, 'b'));
}

TEST(RenderLargeText, TenFullMacrosAreWrittenComplete)
{
    // Each body: a Ctrl bracket around 253 Ctrl+BackSp pairs, 510 bytes, 13 characters a key.
    const std::string body =
        hex_bytes("04 7E") + repeat(hex_bytes("7F 0E"), 253) + hex_bytes("04 FE");
    std::vector<FileSlot> slots;
    std::string expected;
    const std::string keys = repeat("{Ctrl+BackSp}", 253);
    for (std::size_t n = 1; n <= 10; ++n) {
        // 55 is the longest title that the pre-pass accepts, and the body length of 510 is 0x01FE,
        // so both length bytes are in use in every slot.
        slots.push_back({n, std::string(55, 't'), body});
        expected += macro_text(keys, n, std::string(55, 't'));
    }
    std::string file = macro_file(slots);
    // 34 bytes of header and directory, then ten times 55 + 510. The expected text is far longer,
    // 33601 characters, because each two-byte pair becomes 13, so an output buffer sized from the
    // file alone would not hold it.
    ASSERT_EQ(file.size(), 5684u);
    expect_text(file, expected);
}
