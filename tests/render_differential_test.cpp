// The renderer's fast loop against its reference, byte for byte: every pair under every
// modifier state in several surroundings, and generated bodies of every kind of item, with
// and without the text kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bytes.h"
#include "code_page.h"
#include "lead_notes.h"
#include "macro_files.h"
#include "pipeline.h"
#include "render_body.h"
#include "render_file.h"

namespace {

const Modifier ALL_MODIFIERS[] = {MODIFIER_NONE, MODIFIER_SHIFT, MODIFIER_CTRL, MODIFIER_ALT};

// What one way of rendering gave for a body.
struct Outcome {
    bool ok;
    std::size_t pos;
    Modifier modifier;
    std::string text;
    FirstBytes firstBytes;
    bool badByteFound;  // with a code page: a byte of the text has no character
    unsigned char badByte;
};

using RenderBody = bool (*)(const FileImage&, std::size_t&, std::size_t, TextOut&, Modifier&,
                            FirstBytes*);

// The body of bodyLength bytes at start, in a file that is bytes; keepLimit as the run gives
// it (a smaller one leaves the rest of the text only checked, or passed over where no byte
// can lack a character), converted from codePage when one is given.
Outcome render_with(RenderBody render, const std::string& bytes, std::size_t start,
                    std::size_t bodyLength, Modifier modifier, std::size_t keepLimit = SIZE_MAX,
                    const CodePage* codePage = nullptr)
{
    const FileImage file{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
    TextOut out;
    out.keepLimit = keepLimit;
    out.codePage = codePage;
    if (keepLimit == 0)
        check_text_only(out);  // none of the text kept: only checked from the start
    Outcome outcome{false, start, modifier, "", FirstBytes(), false, 0};
    outcome.ok = render(file, outcome.pos, bodyLength, out, outcome.modifier, &outcome.firstBytes);
    outcome.text = finish_text(out);
    outcome.badByteFound = out.badByteFound;
    outcome.badByte = out.badByte;
    return outcome;
}

// Empty when both ways agree; otherwise what differs.
std::string compare_ways(const std::string& bytes, std::size_t start, std::size_t bodyLength,
                         Modifier modifier, std::size_t keepLimit = SIZE_MAX)
{
    const Outcome reference =
        render_with(render_body_reference, bytes, start, bodyLength, modifier);
    const Outcome fast =
        render_with(render_body_fast, bytes, start, bodyLength, modifier, keepLimit);
    std::string differs;
    if (fast.ok != reference.ok)
        differs += " ok " + std::to_string(fast.ok) + " not " + std::to_string(reference.ok);
    if (fast.pos != reference.pos)
        differs += " pos " + std::to_string(fast.pos) + " not " + std::to_string(reference.pos);
    if (fast.modifier != reference.modifier)
        differs += " modifier " + std::to_string(fast.modifier) + " not " +
                   std::to_string(reference.modifier);
    if (keepLimit == SIZE_MAX && fast.text != reference.text)
        differs += " text:" + describe_difference(reference.text, fast.text);
    if (keepLimit == SIZE_MAX && (fast.firstBytes.waiting != reference.firstBytes.waiting ||
                                  fast.firstBytes.lost != reference.firstBytes.lost))
        differs += " first bytes " + std::to_string(fast.firstBytes.waiting) +
                   std::to_string(fast.firstBytes.lost) + " not " +
                   std::to_string(reference.firstBytes.waiting) +
                   std::to_string(reference.firstBytes.lost);
    if (keepLimit != SIZE_MAX && reference.text.size() <= keepLimit && fast.text != reference.text)
        differs += " kept text:" + describe_difference(reference.text, fast.text);
    return differs;
}

std::string pair_label(unsigned w, unsigned c, Modifier modifier, const std::string& after)
{
    char label[32];
    std::snprintf(label, sizeof label, "%02X %02X, modifier %d, ", w, c, modifier);
    return label + std::to_string(after.size()) + " bytes after";
}

}  // namespace

// Each pair as a body of its own, with what follows it in the file: nothing (the pair ends
// the file), the Alt close pair (the Alt tap), a chain's number and terminator, a name that
// runs to the end, and a pair of another body; its text kept, and only passed over.
TEST(RenderDifferential, EveryPairUnderEveryModifierState)
{
    const std::vector<std::string> afters = {
        "",
        hex_bytes("08 FE"),
        hex_bytes("08"),
        hex_bytes("03 00"),
        hex_bytes("0A 41 2E 42 00"),
        "\x05" + std::string(45, 'N'),
        hex_bytes("83 FE 20 39"),
    };
    std::string file;
    int differing = 0;
    for (const std::string& after : afters) {
        for (unsigned w = 0; w < 256; ++w) {
            for (unsigned c = 0; c < 256; ++c) {
                file.assign({static_cast<char>(w), static_cast<char>(c)});
                file += after;
                for (Modifier modifier : ALL_MODIFIERS) {
                    for (std::size_t keepLimit : {SIZE_MAX, std::size_t(0)}) {
                        const std::string differs = compare_ways(file, 0, 2, modifier, keepLimit);
                        if (!differs.empty() && ++differing <= 10)
                            ADD_FAILURE() << pair_label(w, c, modifier, after) << ", keep limit "
                                          << keepLimit << ":" << differs;
                    }
                }
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

// Two pairs in a body of four bytes: every pair after a bracket open pair of each modifier,
// the Alt open pair among them, and before a close pair.
TEST(RenderDifferential, EveryPairBesideTheBracketPairs)
{
    const std::vector<std::string> brackets = {hex_bytes("83 7E"), hex_bytes("04 7E"),
                                               hex_bytes("08 7E"), hex_bytes("08 FE")};
    int differing = 0;
    for (const std::string& bracket : brackets) {
        for (unsigned w = 0; w < 256; ++w) {
            for (unsigned c = 0; c < 256; ++c) {
                const std::string pair{static_cast<char>(w), static_cast<char>(c)};
                for (const std::string& body : {bracket + pair, pair + bracket}) {
                    const std::string differs = compare_ways(body, 0, 4, MODIFIER_NONE);
                    if (!differs.empty() && ++differing <= 10)
                        ADD_FAILURE() << pair_label(w, c, MODIFIER_NONE, "") << " beside "
                                      << bracket.size() << ":" << differs;
                }
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

namespace {

// A body of items of every kind, most of them as a compiler writes them, some not: brackets,
// Alt taps, keys, chain calls with names of 0 to 45 bytes, the space, typed and random pairs,
// and odd bytes that shift the pairs.
std::string generated_body(std::mt19937& random, std::size_t length)
{
    const std::vector<std::string> items = {
        hex_bytes("83 7E"), hex_bytes("83 FE"), hex_bytes("04 7E"),       hex_bytes("04 FE"),
        hex_bytes("08 7E"), hex_bytes("08 FE"), hex_bytes("08 7E 08 FE"), hex_bytes("20 39"),
        hex_bytes("36 4D"), hex_bytes("0D 1C"), hex_bytes("00 00"),       hex_bytes("7F 0E"),
        hex_bytes("F0 1C"), hex_bytes("0D 00"), hex_bytes("61 1E"),       hex_bytes("82 A0"),
    };
    std::string body;
    while (body.size() < length) {
        const unsigned kind = random() % 10;
        if (kind < 6) {
            body += items[random() % items.size()];
        } else if (kind < 7) {
            body += hex_bytes("77 77") + static_cast<char>(random() % 12);
            const std::size_t name = random() % 3 == 0 ? random() % 46 : 0;
            for (std::size_t i = 0; i < name; ++i)
                body += static_cast<char>(0x41 + random() % 26);
            body += static_cast<char>(random() % 8 == 0 ? 0x41 : 0);
        } else if (kind < 9) {
            body += static_cast<char>(random());
            body += static_cast<char>(random());
        } else {
            body += static_cast<char>(random());
        }
    }
    return body;
}

}  // namespace

// Generated bodies from a few bytes to 65,535 (so that the text runs over many blocks), each
// under every modifier state, whole and cut short at a random place (an item then runs past
// the end of the file), with the text kept and with it kept only up to a limit.
TEST(RenderDifferential, GeneratedBodies)
{
    std::mt19937 random(20270102);
    int differing = 0;
    for (int n = 0; n < 400; ++n) {
        const std::size_t length = n % 50 == 0 ? 65535 : random() % 1200 + 1;
        const std::string before(random() % 3, 'T');
        const std::string body = generated_body(random, length);
        std::string file = before + body;
        if (n % 4 == 3)
            file.resize(before.size() + random() % (body.size() + 1));
        const std::size_t bodyLength = n % 4 == 3 ? body.size() : length;
        for (Modifier modifier : ALL_MODIFIERS) {
            for (std::size_t keepLimit : {SIZE_MAX, std::size_t(0), std::size_t(700)}) {
                const std::string differs =
                    compare_ways(file, before.size(), bodyLength, modifier, keepLimit);
                if (!differs.empty() && ++differing <= 10)
                    ADD_FAILURE() << "body " << n << " of " << length << " bytes, modifier "
                                  << static_cast<int>(modifier) << ", keep limit " << keepLimit
                                  << ":" << differs;
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

// Bodies of random bytes from all 256 values, whole and shifted by one.
TEST(RenderDifferential, RandomBytes)
{
    std::mt19937 random(7);
    int differing = 0;
    for (int n = 0; n < 300; ++n) {
        std::string file(random() % 3000 + 2, '\0');
        for (char& b : file)
            b = static_cast<char>(random());
        for (std::size_t start : {std::size_t(0), std::size_t(1)}) {
            const std::size_t bodyLength = random() % (file.size() - start + 40);
            const std::string differs = compare_ways(file, start, bodyLength, MODIFIER_NONE);
            if (!differs.empty() && ++differing <= 10)
                ADD_FAILURE() << "file " << n << " from " << start << ":" << differs;
        }
    }
    EXPECT_EQ(differing, 0);
}

// The macros whose text loses a typed double-byte first byte: as the renderer gathers them
// against the walk item by item, over files of generated bodies in random slots.
TEST(RenderDifferential, MacrosLosingFirstBytes)
{
    std::mt19937 random(31);
    int differing = 0;
    int withKeys = 0;
    int rendered = 0;
    for (int n = 0; n < 2000; ++n) {
        std::vector<FileSlot> slots;
        for (std::size_t slot = 1; slot <= MACRO_SLOT_COUNT; ++slot)
            if (random() % 3 != 0)
                slots.push_back({slot, std::string(random() % 4, 'T'),
                                 generated_body(random, random() % 40 + 1)});
        std::string file = macro_file(slots, std::string(48, '\0'));  // room for the last item
        if (n % 5 == 4)
            file.resize(DATA_OFFSET + random() % (file.size() - DATA_OFFSET + 1));
        const FileImage image{reinterpret_cast<const unsigned char*>(file.data()), file.size()};
        if (!render_bytes(file).ok)
            continue;  // the keys are those of a file that renders
        ++rendered;
        const std::vector<std::size_t> reference = keys_losing_first_bytes_reference(image);
        withKeys += reference.empty() ? 0 : 1;
        if (keys_losing_first_bytes(image) != reference && ++differing <= 10)
            ADD_FAILURE() << "file " << n << " differs";
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(rendered, 1200);
    EXPECT_GT(withKeys, 100);  // the files reach the case often
}

namespace {

// A body for the check of bytes without a character: double-byte first bytes typed before
// trail bytes, bytes without a character, key names, Shift+Space, Alt taps, spaces and chain
// calls (names of bytes of every value), random pairs and odd bytes; with keysBetween, a key
// after each (a text of many blocks).
std::string first_bytes_body(std::mt19937& random, std::size_t length, bool keysBetween = false)
{
    const std::vector<std::string> items = {
        hex_bytes("36 4D"),       hex_bytes("83 7E 20 39 83 FE"),
        hex_bytes("08 7E 08 FE"), hex_bytes("20 39"),
        hex_bytes("61 1E"),       hex_bytes("0D 00"),
        hex_bytes("08 7E"),       hex_bytes("77 77 02 00"),
    };
    std::string body;
    while (body.size() < length) {
        const unsigned kind = random() % 8;
        if (kind < 3) {  // a typed byte of 0x80 or more: first bytes, trails, bytes without one
            body += static_cast<char>(0x80 + random() % 0x80);
            body += '\0';
        } else if (kind < 5) {
            body += items[random() % items.size()];
        } else if (kind < 6) {
            // Numbers of every value: 0x30 + n is written for it, and may be any byte.
            body += hex_bytes("77 77") +
                    static_cast<char>(random() % 2 == 0 ? random() % 11 : random());
            for (std::size_t i = random() % 6; i > 0; --i)
                body += static_cast<char>(0x21 + random() % 0xDE);
            body += '\0';
        } else if (kind < 7) {
            body += static_cast<char>(random());
            body += static_cast<char>(random());
        } else {
            body += static_cast<char>(random());
        }
        if (keysBetween)
            body += hex_bytes("36 4D");
    }
    return body;
}

const char* const CHECKED_PAGES[] = {"932", "437"};

}  // namespace

// A text only checked for bytes without a character, from its start and from part of the way
// on, against the whole text converted: the same first such byte, items, end and states.
TEST(RenderDifferential, BytesWithoutACharacterFoundWhereTheTextIsOnlyChecked)
{
    std::mt19937 random(932);
    int differing = 0;
    int withBadBytes = 0;
    for (int n = 0; n < 600; ++n) {
        // Every 25th a body of many blocks of text, the first of them of keys alone: the check
        // begins in the midst of it, before the first byte without a character.
        const std::size_t length = n % 25 == 0 ? 65535 : random() % 900 + 1;
        std::string file;
        if (n % 25 == 0) {
            for (std::size_t i = 4900 + random() % 400; i > 0; --i)
                file += hex_bytes("36 4D");
        }
        file += first_bytes_body(random, length - file.size(), n % 25 == 0);
        if (n % 4 == 3)
            file.resize(random() % (file.size() + 1));
        const std::size_t bodyLength = n % 4 == 3 ? file.size() : length;
        for (const char* page : CHECKED_PAGES) {
            const CodePage* codePage = find_code_page(page);
            for (Modifier modifier : {MODIFIER_NONE, MODIFIER_SHIFT}) {
                const Outcome whole = render_with(render_body_reference, file, 0, bodyLength,
                                                  modifier, SIZE_MAX, codePage);
                withBadBytes += whole.badByteFound ? 1 : 0;
                for (std::size_t keepLimit : {std::size_t(0), std::size_t(300)}) {
                    for (RenderBody render : {render_body_fast, render_body_reference}) {
                        const Outcome checked =
                            render_with(render, file, 0, bodyLength, modifier, keepLimit, codePage);
                        if (checked.ok == whole.ok && checked.pos == whole.pos &&
                            checked.modifier == whole.modifier &&
                            checked.badByteFound == whole.badByteFound &&
                            checked.badByte == whole.badByte)
                            continue;
                        if (++differing <= 10)
                            ADD_FAILURE()
                                << "body " << n << ", code page " << page << ", modifier "
                                << static_cast<int>(modifier) << ", keep limit " << keepLimit
                                << ": bad byte " << checked.badByteFound << " "
                                << static_cast<int>(checked.badByte) << " not "
                                << whole.badByteFound << " " << static_cast<int>(whole.badByte)
                                << ", pos " << checked.pos << " not " << whole.pos;
                    }
                }
            }
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(withBadBytes, 300);  // the bodies reach the case often
}

// Whole files whose text is only checked (the titles and the lines between the macros too)
// against their text converted whole: the same refusal, or none.
TEST(RenderDifferential, FilesOnlyCheckedAsTheyRenderWhole)
{
    std::mt19937 random(1932);
    int differing = 0;
    for (int n = 0; n < 400; ++n) {
        std::vector<FileSlot> slots;
        for (std::size_t slot = 1; slot <= MACRO_SLOT_COUNT; ++slot) {
            if (random() % 3 == 0)
                continue;
            std::string title;
            for (std::size_t i = random() % 6; i > 0; --i)
                title += static_cast<char>(random() % 3 == 0 ? 0x80 + random() % 0x80
                                                             : 0x41 + random() % 26);
            slots.push_back({slot, title, first_bytes_body(random, random() % 60 + 1)});
        }
        std::string file = macro_file(slots, std::string(48, '\0'));
        if (n % 5 == 4)
            file.resize(DATA_OFFSET + random() % (file.size() - DATA_OFFSET + 1));
        for (const char* page : CHECKED_PAGES) {
            RenderOptions whole;
            whole.codePage = find_code_page(page);
            RenderOptions checked = whole;
            checked.keepLimit = 0;
            const unsigned char* bytes = reinterpret_cast<const unsigned char*>(file.data());
            const RenderResult expected = render_file(bytes, file.size(), "IN.MAC", whole);
            const RenderResult got = render_file(bytes, file.size(), "IN.MAC", checked);
            if ((got.ok != expected.ok || got.printed != expected.printed) && ++differing <= 10)
                ADD_FAILURE() << "file " << n << ", code page " << page << ": printed \""
                              << got.printed << "\" not \"" << expected.printed << "\"";
        }
    }
    EXPECT_EQ(differing, 0);
}

// The text in UTF-8 from a code page, as the text's blocks convert it (runs below 0x80 eight
// bytes at a time, a lead byte held over the end of a block), against the text decoded one
// character at a time from its start; texts of every mix of bytes, over many blocks.
TEST(RenderDifferential, TextConvertedBlockByBlock)
{
    std::mt19937 random(437);
    int differing = 0;
    for (const char* page : {"437", "850", "932"}) {
        const CodePage* codePage = find_code_page(page);
        for (int n = 0; n < 60; ++n) {
            const unsigned highShare = random() % 5;  // in eighths: none to half of the bytes
            std::string text(random() % (3 * TEXT_BLOCK_SIZE), '\0');
            for (char& b : text)
                b = static_cast<char>(random() % 8 < highShare ? 0x80 + random() % 128
                                                               : random() % 128);
            std::string expected;
            bool badFound = false;
            unsigned char bad = 0;
            const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
            for (std::size_t pos = 0; pos < text.size();) {
                std::uint32_t codePoint = 0;
                const std::size_t used =
                    decode_code_page(*codePage, bytes + pos, text.size() - pos, codePoint);
                if (used == 0) {
                    if (!badFound)
                        bad = bytes[pos];
                    badFound = true;
                    ++pos;
                    continue;
                }
                append_utf8(expected, codePoint);
                pos += used;
            }
            TextOut out;
            out.codePage = codePage;
            for (std::size_t pos = 0; pos < text.size();) {
                const std::size_t piece =
                    std::min<std::size_t>(random() % 300 + 1, text.size() - pos);
                append_bytes(out, text.data() + pos, piece);
                pos += piece;
            }
            const std::string got = finish_text(out);
            if ((got != expected || out.badByteFound != badFound ||
                 (badFound && out.badByte != bad)) &&
                ++differing <= 10)
                ADD_FAILURE() << "code page " << page << ", text " << n << " of " << text.size()
                              << " bytes:" << describe_difference(expected, got);
        }
    }
    EXPECT_EQ(differing, 0);
}
