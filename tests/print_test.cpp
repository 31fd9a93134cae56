// print_message and its 256-character cap; the fixed banner and version texts.
#include <gtest/gtest.h>

#include <string>

#include "banners.h"
#include "expected_messages.h"
#include "print.h"

namespace {

// print_message appends text up to its NUL, or 256 characters if the NUL comes later. The tests
// check both stops, that the cap applies to each call, and the fixed texts.
TEST(PrintMessage, CopiesUpToTheNulOrTheCap)
{
    struct Case {
        const char* label;
        std::string text;      // NUL-terminated when passed
        std::string expected;  // what is appended
    };
    // Neighbouring letters differ, so a copy shifted by one character shows up as a difference.
    const std::string letters300 = [] {
        std::string s;
        for (int i = 0; i < 300; ++i)
            s.push_back(static_cast<char>('a' + i % 26));
        return s;
    }();
    const Case cases[] = {
        {"empty text", "", ""},
        {"one line", "command is over 255\n", "command is over 255\n"},
        {"no line end added", "abc", "abc"},
        {"255 characters", letters300.substr(0, 255), letters300.substr(0, 255)},
        {"256 characters", letters300.substr(0, 256), letters300.substr(0, 256)},
        {"257 characters lose the last", letters300.substr(0, 257), letters300.substr(0, 256)},
        {"300 characters give the first 256", letters300, letters300.substr(0, 256)},
        {"high bytes copied as they are", "\xFF\x80\x01", "\xFF\x80\x01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Printed printed;
        // Seven bytes are already there, which shows that the text is appended and that the cap
        // does not count them.
        print_bytes(printed, "before|", 7);
        print_message(printed, c.text.c_str());
        EXPECT_EQ(printed_text(printed), "before|" + c.expected);
    }
}

TEST(PrintMessage, StopsAtAnEmbeddedNul)
{
    // The array keeps c and d after the embedded NUL, so copying them would be noticed.
    const char text[] = "ab\0cd";
    Printed printed;
    print_message(printed, text);
    EXPECT_EQ(printed_text(printed), "ab");
}

TEST(PrintMessage, CapCountsEachCallOnItsOwn)
{
    // Exactly the cap: a limit on the total would lose the second call's text.
    std::string text(256, 'x');
    Printed printed;
    print_message(printed, text.c_str());
    print_message(printed, text.c_str());
    EXPECT_EQ(printed_text(printed), std::string(512, 'x'));
}

TEST(FixedTexts, BannersAndVersions)
{
    const std::string kastrel = KASTREL_USAGE;
    const std::string mirvane = MIRVANE_USAGE;
    EXPECT_EQ(kastrel, TEXT_KASTREL_USAGE);
    EXPECT_EQ(mirvane, TEXT_MIRVANE_USAGE);
    // Pins the length separately from the wording compared above.
    EXPECT_EQ(kastrel.size(), 88u);
    EXPECT_EQ(mirvane.size(), 88u);
    EXPECT_STREQ(KASTREL_VERSION, TEXT_KASTREL_VERSION);
    EXPECT_STREQ(MIRVANE_VERSION, TEXT_MIRVANE_VERSION);
}

}  // namespace
