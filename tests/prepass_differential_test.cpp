// The fast pre-pass against the reference pre-pass, byte for byte: every short string over the
// bytes that matter to the pre-pass at every place in a word, and sources drawn from all 256
// byte values and from structured pieces, in a buffer of their own, in place, written from the
// start of their own buffer a word behind them (as a converted source is filtered), and with
// the places of a located run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"
#include "prepass.h"
#include "prepass_walk.h"
#include "utf8_source.h"

namespace {

using FilterFunction = bool (*)(const unsigned char*, std::size_t, unsigned char*, std::size_t&,
                                Diagnostics&);

// Everything one pre-pass leaves: whether it completed, what it printed, the filtered text and
// where each filtered byte came from.
struct FilterRun {
    bool ok = false;
    std::string printed;
    std::string filtered;
    std::vector<std::size_t> from;
};

enum RunMode {
    OWN_BUFFER,
    IN_PLACE,
    WORD_BEHIND,  // written from the start of the source's buffer, the source a word into it
    LOCATED,
};

bool filter_reference(const unsigned char* source, std::size_t size, unsigned char* out,
                      std::size_t& length, Diagnostics& diagnostics)
{
    return filter_source_reference(source, size, out, length, diagnostics);
}

// Located: the reference pre-pass lists where each filtered byte came from; beside the fast one,
// the walk that a located diagnostic takes finds each of them in turn.
FilterRun run_filter(FilterFunction filter, const std::string& source, RunMode mode)
{
    FilterRun run;
    std::vector<unsigned char> bytes(source.begin(), source.end());
    const std::vector<unsigned char> original = bytes;
    std::vector<unsigned char> out(source.size());
    std::vector<unsigned char> behind(CONVERTED_AT + source.size());
    std::copy(source.begin(), source.end(), behind.begin() + CONVERTED_AT);
    unsigned char* const target = mode == IN_PLACE      ? bytes.data()
                                  : mode == WORD_BEHIND ? behind.data()
                                                        : out.data();
    Diagnostics diagnostics;
    std::size_t length = 0;
    if (mode == LOCATED && filter == filter_reference)
        run.ok = filter_source_reference(bytes.data(), bytes.size(), target, length, diagnostics,
                                         &run.from);
    else if (mode == WORD_BEHIND)
        run.ok = filter(behind.data() + CONVERTED_AT, source.size(), target, length, diagnostics);
    else
        run.ok = filter(bytes.data(), bytes.size(), target, length, diagnostics);
    flush_printed(diagnostics.printed);
    run.printed = diagnostics.printed.kept;
    // What a failed run leaves in the buffer and the places is never read.
    if (run.ok)
        run.filtered.assign(reinterpret_cast<const char*>(target), length);
    else
        run.from.clear();
    if (run.ok && mode == LOCATED && filter != filter_reference) {
        PrepassWalk walk;
        std::size_t pos = 0;
        for (std::size_t i = 0; i < length; ++i) {
            std::size_t kept = 1;
            pos = walk_prepass(walk, original.data(), original.size(), pos, kept);
            if (kept != 0)
                break;
            run.from.push_back(pos - 1);
        }
        // In strides of many bytes too, which the walk takes a word at a time: each stride
        // ends where the byte by byte walk put that byte, or the places are spoiled.
        const std::size_t strides[] = {8, 13, 1, 64, 9, 16};
        PrepassWalk strided;
        pos = 0;
        for (std::size_t done = 0, n = 0; done < run.from.size(); ++n) {
            const std::size_t stride = strides[n % (sizeof strides / sizeof strides[0])];
            std::size_t kept = stride < run.from.size() - done ? stride : run.from.size() - done;
            done += kept;
            pos = walk_prepass(strided, original.data(), original.size(), pos, kept);
            if (kept != 0 || pos - 1 != run.from[done - 1]) {
                run.from.push_back(SIZE_MAX);
                break;
            }
        }
    }
    return run;
}

// The number of sources on which the two differ; the first few are shown.
struct Mismatches {
    std::size_t count = 0;
};

void compare(const std::string& source, Mismatches& mismatches)
{
    for (RunMode mode : {OWN_BUFFER, IN_PLACE, WORD_BEHIND, LOCATED}) {
        const FilterRun fast = run_filter(filter_source_fast, source, mode);
        const FilterRun reference = run_filter(filter_reference, source, mode);
        if (fast.ok == reference.ok && fast.printed == reference.printed &&
            fast.filtered == reference.filtered && fast.from == reference.from)
            continue;
        if (++mismatches.count <= 5)
            ADD_FAILURE() << "mode " << mode << ", source " << describe_difference("", source)
                          << "\nreference: ok " << reference.ok << ", printed \""
                          << reference.printed << "\", " << reference.from.size() << " places"
                          << "\nfast:      ok " << fast.ok << ", printed \"" << fast.printed
                          << "\", " << fast.from.size() << " places, filtered "
                          << describe_difference(reference.filtered, fast.filtered);
        return;
    }
}

// The bytes the pre-pass tells apart, and their neighbours in the word-at-a-time tests: the
// line breaks, the space, the quote, the ';', the braces, a letter, a control byte that is
// copied, '#' (the first byte past the stops), '|' (between the braces) and a high byte.
const char MATTERING[] = {'{',  '}',  '"', ';',    ' ', '\t', '\n',
                          '\r', '\0', 'a', '\x01', '#', '|',  '\xFB'};
constexpr std::size_t MATTERING_COUNT = sizeof MATTERING;

TEST(PrepassDifferential, EveryShortStringOverTheBytesThatMatter)
{
    Mismatches mismatches;
    std::size_t sources = 0;
    for (std::size_t length = 0; length <= 5; ++length) {
        std::size_t total = 1;
        for (std::size_t i = 0; i < length; ++i)
            total *= MATTERING_COUNT;
        for (std::size_t n = 0; n < total; ++n) {
            std::string piece;
            for (std::size_t i = 0, rest = n; i < length; ++i, rest /= MATTERING_COUNT)
                piece += MATTERING[rest % MATTERING_COUNT];
            // At each place in a word, once after a line start and once within a line, with
            // whole words around it.
            const std::string lead(n % 8, 'x');
            compare(lead + piece + "bcdefghij" + piece + "klmnopqr", mismatches);
            ++sources;
        }
    }
    EXPECT_EQ(mismatches.count, 0u) << "of " << sources << " sources";
}

// Runs of quotes (empty titles one after another, and a title opened after them) of every
// length up to three words, at each place in a word, after each byte that matters and before
// each, at a line start, within a line and inside braces, near the end of the source and not.
TEST(PrepassDifferential, RunsOfQuotesAtEveryPlace)
{
    Mismatches mismatches;
    std::size_t sources = 0;
    for (std::size_t quotes = 1; quotes <= 24; ++quotes) {
        for (std::size_t lead = 0; lead < 8; ++lead) {
            for (char before : MATTERING) {
                for (char after : MATTERING) {
                    const std::string run(quotes, '"');
                    const std::string start = std::string(lead, 'x') + before;
                    for (const std::string& tail : {std::string(), std::string("t\"abcdefgh")}) {
                        compare(start + run + after + tail, mismatches);
                        compare("{" + start + run + after + tail + "}", mismatches);
                        compare("\n" + start + run + after + tail + "\n" + run, mismatches);
                        sources += 3;
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches.count, 0u) << "of " << sources << " sources";
}

// Pieces of real sources, and the limits of titles and comments.
const std::string PIECES[] = {
    "{Fn+F1}=\"Title\",",
    "{ Shift + F3 }",
    "{ctrl + home}",
    "{Enter}",
    "abcdefghijklmnopqrstuvwxyz",
    "\r\n",
    "\n;comment\n",
    "\n  ;comment\r\n",
    "\"\"",
    "\"" + std::string(55, 't') + "\"",
    "\"" + std::string(56, 't') + "\"",
    ";" + std::string(79, 'c') + "\n",
    ";" + std::string(80, 'c') + "\n",
    "\n" + std::string(12, ' '),
    "\x81\x40\x82\xA0",
    std::string(9, '\0'),
};
constexpr std::size_t PIECE_COUNT = sizeof PIECES / sizeof PIECES[0];

TEST(PrepassDifferential, SourcesDrawnFromEveryByteValueAndStructuredPieces)
{
    std::uint32_t state = 0x9E3779B9u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    Mismatches mismatches;
    constexpr int SOURCES = 300000;
    for (int round = 0; round < SOURCES; ++round) {
        std::string source;
        const std::size_t items = next() % 40;
        for (std::size_t i = 0; i < items; ++i) {
            const std::uint32_t pick = next();
            switch (pick % 4) {
            case 0:  // any byte value
                source += static_cast<char>(pick >> 8);
                break;
            case 1:  // a byte that matters
                source += MATTERING[(pick >> 8) % MATTERING_COUNT];
                break;
            case 2:  // a run of letters
                source += std::string(1 + (pick >> 8) % 12, static_cast<char>('a' + pick % 26));
                break;
            default:
                source += PIECES[(pick >> 8) % PIECE_COUNT];
                break;
            }
        }
        compare(source, mismatches);
    }
    EXPECT_EQ(mismatches.count, 0u) << "of " << SOURCES << " sources";
}

}  // namespace
