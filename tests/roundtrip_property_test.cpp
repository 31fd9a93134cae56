// Round trip as a property: generated sources, built from every kind of item the compiler
// writes, compile to the bytes the generator expects, render, and compile back to the same
// bytes; and the largest file renders completely and compiles back to itself.
//
// The generator keeps out what the text does not carry back: a typed double quote, a body
// whose text begins with ';' (spaces before it included), a typed '=' right after a key
// token, a double-byte lead without its trail right after it, and chain file names with a
// space, tab, line end or quote. It writes no untypeable characters and no names that are
// not in the key-name table, so nothing is reported and neighbouring keys of one modifier
// always share a bracket. Chain file names hold no '}' either: it would end the braces for
// the pre-pass, and the spaces that the generator writes into key tokens would then count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "bytes.h"
#include "char_table.h"
#include "key_names.h"
#include "macro_file.h"
#include "macro_files.h"
#include "pipeline.h"

namespace {

constexpr std::uint64_t SEED = 0x6B617374726C31ull;
constexpr int SOURCE_COUNT = 400;

// xorshift64*: the same sequence on every machine.
struct Random {
    std::uint64_t state;
    unsigned below(unsigned n)
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<unsigned>((state * 0x2545F4914F6CDD1Dull) >> 33) % n;
    }
    bool chance(unsigned percent) { return below(100) < percent; }
};

bool is_lead(unsigned char c)
{
    return (c >= 0x80 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFE);
}

bool typeable(unsigned char c)
{
    return find_char_key(c) != nullptr;
}

// Typed on their own: every typeable byte but the quote and the double-byte leads.
std::vector<unsigned char> single_bytes()
{
    std::vector<unsigned char> bytes;
    for (int c = 0; c < 256; ++c)
        if (typeable(static_cast<unsigned char>(c)) && c != '"' &&
            !is_lead(static_cast<unsigned char>(c)))
            bytes.push_back(static_cast<unsigned char>(c));
    return bytes;
}

// Double-byte characters: a typeable lead, and any typeable byte but the quote as its trail.
std::vector<unsigned char> lead_bytes()
{
    std::vector<unsigned char> bytes;
    for (int c = 0; c < 256; ++c)
        if (typeable(static_cast<unsigned char>(c)) && is_lead(static_cast<unsigned char>(c)))
            bytes.push_back(static_cast<unsigned char>(c));
    return bytes;
}

std::vector<unsigned char> trail_bytes()
{
    std::vector<unsigned char> bytes;
    for (int c = 0; c < 256; ++c)
        if (typeable(static_cast<unsigned char>(c)) && c != '"')
            bytes.push_back(static_cast<unsigned char>(c));
    return bytes;
}

// Every row of the key-name table but the chain rows, in a shuffled order.
std::vector<std::size_t> key_rows(Random& random)
{
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < KEY_NAME_COUNT; ++row)
        if (key_name_table[row].scanCode != 0)
            rows.push_back(row);
    for (std::size_t i = rows.size(); i > 1; --i)
        std::swap(rows[i - 1], rows[random.below(static_cast<unsigned>(i))]);
    return rows;
}

Modifier name_modifier(const char* name)
{
    const std::string start(name, 4);
    return start == "{SHI"   ? MODIFIER_SHIFT
           : start == "{CTR" ? MODIFIER_CTRL
           : start == "{ALT" ? MODIFIER_ALT
                             : MODIFIER_NONE;
}

// What the run has generated, to show that every kind of item was reached.
struct Coverage {
    std::set<unsigned char> singles, leads, trails;
    std::set<std::size_t> keyRows, titleLengths, slots, chainKeys;
    bool chainWithName = false, chainWithoutName = false, chainWithEmptyBrackets = false;
    bool merged = false, altTap = false, fullBody = false;
};

// The cycles through each vocabulary, so that a run of a few hundred sources reaches all of it.
struct Vocabulary {
    std::vector<unsigned char> singles = single_bytes();
    std::vector<unsigned char> leads = lead_bytes();
    std::vector<unsigned char> trails = trail_bytes();
    std::vector<std::size_t> rows;
    std::size_t nextSingle = 0, nextLead = 0, nextTrail = 0, nextRow = 0, nextChainKey = 0;
    std::size_t nextTitleLength = 0;
};

// A key name as a person might write it: letters in either case, spaces inside the braces.
std::string spelled(const std::string& name, Random& random)
{
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z' && random.chance(40))
            c = static_cast<char>(c + 0x20);
        if (i > 0 && random.chance(8))
            out += ' ';
        out += c;
    }
    return out;
}

// One body being generated: the source text and the bytes the compiler must write for it.
struct BodyBuilder {
    std::string source;
    std::vector<unsigned char> bytes;
    Modifier lastModifier = MODIFIER_NONE;  // a bracket of this modifier ends the body
    bool onlySpaces = true;                 // the body's text so far is spaces or nothing
    bool afterKeyToken = false;             // the source so far ends with a key token's '}'
};

void put_pair(BodyBuilder& b, unsigned char first, unsigned char second)
{
    b.bytes.push_back(first);
    b.bytes.push_back(second);
}

void type_byte(BodyBuilder& b, unsigned char c)
{
    b.source += static_cast<char>(c);
    put_pair(b, c, find_char_key(c)->scan);
}

// A line end, a tab or a comment line may stand before a key token: the pre-pass drops them.
void maybe_break(BodyBuilder& b, Random& random)
{
    if (!random.chance(15))
        return;
    static const char* const breaks[] = {"\r\n", "\n", "\t", "\r\n; a comment line\r\n"};
    b.source += breaks[random.below(4)];
}

// The next single byte of the cycle that may stand here; ';' and '=' wait for their place.
bool add_single(BodyBuilder& b, Vocabulary& v, Coverage& cover)
{
    for (std::size_t tries = 0; tries < v.singles.size(); ++tries) {
        const unsigned char c = v.singles[v.nextSingle++ % v.singles.size()];
        if ((c == ';' && b.onlySpaces) || (c == '=' && b.afterKeyToken))
            continue;
        type_byte(b, c);
        cover.singles.insert(c);
        b.onlySpaces = b.onlySpaces && c == ' ';
        b.afterKeyToken = false;
        b.lastModifier = MODIFIER_NONE;
        return true;
    }
    return false;
}

void add_double_byte(BodyBuilder& b, Vocabulary& v, Coverage& cover)
{
    const unsigned char lead = v.leads[v.nextLead++ % v.leads.size()];
    const unsigned char trail = v.trails[v.nextTrail++ % v.trails.size()];
    type_byte(b, lead);
    type_byte(b, trail);
    cover.leads.insert(lead);
    cover.trails.insert(trail);
    b.onlySpaces = false;
    b.afterKeyToken = false;
    b.lastModifier = MODIFIER_NONE;
}

// A key of the table: bare, in a bracket of its modifier, or merged into the bracket before.
void add_key(BodyBuilder& b, Vocabulary& v, Coverage& cover, Random& random)
{
    const std::size_t row = v.rows[v.nextRow++ % v.rows.size()];
    const KeyNameEntry& key = key_name_table[row];
    maybe_break(b, random);
    b.source += spelled(key.name, random);
    cover.keyRows.insert(row);
    const Modifier m = name_modifier(key.name);
    if (m == MODIFIER_NONE) {
        put_pair(b, key.charCode, key.scanCode);
    } else {
        if (b.lastModifier == m) {
            b.bytes.resize(b.bytes.size() - 2);  // the close pair moves behind this key
            cover.merged = true;
        } else {
            put_pair(b, modifier_byte(m), BRACKET_OPEN);
        }
        put_pair(b, key.charCode, key.scanCode);
        put_pair(b, modifier_byte(m), BRACKET_CLOSE);
    }
    b.lastModifier = m;
    b.onlySpaces = false;
    b.afterKeyToken = true;
}

void add_alt_tap(BodyBuilder& b, Coverage& cover, Random& random)
{
    maybe_break(b, random);
    b.source += spelled("{ALT}", random);
    put_pair(b, MOD_ALT, BRACKET_OPEN);
    put_pair(b, MOD_ALT, BRACKET_CLOSE);
    cover.altTap = true;
    b.lastModifier = MODIFIER_NONE;
    b.onlySpaces = false;
    b.afterKeyToken = true;
}

// A chain call with a name of nameLength bytes: any byte but NUL, '>', '}', the quote, space,
// tab and line ends. nameLength 0 is written with or without empty angle brackets.
void add_chain(BodyBuilder& b, Vocabulary& v, Coverage& cover, Random& random,
               std::size_t nameLength)
{
    const std::size_t n = v.nextChainKey++ % 10 + 1;
    std::string name;
    while (name.size() < nameLength) {
        const unsigned char c = static_cast<unsigned char>(1 + random.below(255));
        if (c != '>' && c != '}' && c != '"' && c != ' ' && c != '\t' && c != '\n' && c != '\r')
            name += static_cast<char>(c);
    }
    maybe_break(b, random);
    b.source += "{";
    if (nameLength > 0 || random.chance(30)) {
        b.source += "<" + name + ">";
        cover.chainWithEmptyBrackets = cover.chainWithEmptyBrackets || nameLength == 0;
    }
    b.source += spelled("FN+F" + std::to_string(n) + "}", random);
    put_pair(b, CHAIN_MARK, CHAIN_MARK);
    b.bytes.push_back(static_cast<unsigned char>(n));
    b.bytes.insert(b.bytes.end(), name.begin(), name.end());
    b.bytes.push_back(CHAIN_END);
    cover.chainKeys.insert(n);
    (nameLength > 0 ? cover.chainWithName : cover.chainWithoutName) = true;
    b.lastModifier = MODIFIER_NONE;
    b.onlySpaces = false;
    b.afterKeyToken = true;
}

// Items until the body holds target bytes, or one byte less when an odd chain name is in it.
// evenNames keeps every chain name of even length, so that the body reaches target exactly.
BodyBuilder make_body(std::size_t target, bool evenNames, Vocabulary& v, Coverage& cover,
                      Random& random)
{
    BodyBuilder b;
    while (b.bytes.size() + 2 <= target) {
        const std::size_t room = target - b.bytes.size();
        if (room < 8) {
            if (!add_single(b, v, cover))
                break;
            continue;
        }
        const unsigned kind = random.below(100);
        if (kind < 34) {
            add_single(b, v, cover);
        } else if (kind < 46) {
            add_double_byte(b, v, cover);
        } else if (kind < 84) {
            add_key(b, v, cover, random);
        } else if (kind < 89) {
            add_alt_tap(b, cover, random);
        } else {
            std::size_t longest = std::min<std::size_t>(MAX_CHAIN_NAME_LENGTH, room - 4);
            std::size_t length =
                random.chance(40) ? 0 : random.below(static_cast<unsigned>(longest + 1));
            if (evenNames)
                length -= length % 2;
            add_chain(b, v, cover, random, length);
        }
    }
    return b;
}

struct Generated {
    std::string source;
    std::string file;  // what the compiler must write for it
};

// A source defining the given slots in the given order, each with a title of the next length
// of the cycle (any bytes but the quote) and a body of up to bodyLimit bytes.
Generated make_source(const std::vector<std::size_t>& order, std::size_t bodyLimit, Vocabulary& v,
                      Coverage& cover, Random& random)
{
    std::vector<FileSlot> slots;
    Generated g;
    if (random.chance(20))
        g.source += "; generated macro source\r\n";
    for (std::size_t slot : order) {
        const std::size_t length = v.nextTitleLength++ % (MAX_TITLE_LENGTH + 1);
        std::string title;
        while (title.size() < length) {
            const char c = static_cast<char>(random.below(256));
            if (c != '"')
                title += c;
        }
        const std::size_t target = bodyLimit == MAX_BODY_LENGTH && random.chance(15)
                                       ? MAX_BODY_LENGTH
                                       : random.below(static_cast<unsigned>(bodyLimit + 1));
        const BodyBuilder body = make_body(target, false, v, cover, random);

        g.source += spelled("{FN+F" + std::to_string(slot) + "}", random);
        if (length == 0 && random.chance(30)) {
            g.source += "=";  // a header without a title
        } else {
            g.source += "=\"" + title + "\",";
        }
        g.source += body.source;
        g.source += random.chance(50) ? "\r\n" : "";
        slots.push_back({slot, title, as_string(body.bytes)});
        cover.slots.insert(slot);
        cover.titleLengths.insert(length);
        cover.fullBody = cover.fullBody || body.bytes.size() == MAX_BODY_LENGTH;
    }
    g.file = macro_file(slots);
    return g;
}

struct GeneratedRun {
    std::vector<Generated> sources;
    Coverage cover;
};

// The generated sources of the run, made once: each defines a shuffled choice of slots.
const GeneratedRun& generated_run()
{
    static const GeneratedRun run = [] {
        GeneratedRun r;
        Random random{SEED};
        Vocabulary v;
        v.rows = key_rows(random);
        for (int i = 0; i < SOURCE_COUNT; ++i) {
            std::vector<std::size_t> order;
            for (std::size_t slot = 1; slot <= MACRO_SLOT_COUNT; ++slot)
                order.push_back(slot);
            for (std::size_t k = order.size(); k > 1; --k)
                std::swap(order[k - 1], order[random.below(static_cast<unsigned>(k))]);
            order.resize(1 + random.below(MACRO_SLOT_COUNT));
            const std::size_t bodyLimit = random.chance(70) ? 120 : MAX_BODY_LENGTH;
            Generated g = make_source(order, bodyLimit, v, r.cover, random);
            // A file must hold a macro to render to anything.
            if (g.file.size() > DATA_OFFSET)
                r.sources.push_back(g);
        }
        return r;
    }();
    return run;
}

}  // namespace

TEST(RoundTripProperty, GeneratedSourcesCompileRenderAndCompileBackToTheSameBytes)
{
    const GeneratedRun& run = generated_run();
    ASSERT_GE(run.sources.size(), static_cast<std::size_t>(SOURCE_COUNT) * 9 / 10);
    int failures = 0;
    for (std::size_t i = 0; i < run.sources.size() && failures < 3; ++i) {
        const testing::AssertionResult result =
            round_trip_from(run.sources[i].file, run.sources[i].source, "GEN.MAC");
        EXPECT_TRUE(result) << "generated source " << i << " (seed " << SEED << "):\n"
                            << run.sources[i].source;
        failures += result ? 0 : 1;
    }
}

// The generator reaches every kind of item, so that the property above covers them all.
TEST(RoundTripProperty, GeneratorReachesEveryKindOfItem)
{
    const Coverage& cover = generated_run().cover;
    const Vocabulary all;
    EXPECT_EQ(cover.singles, std::set<unsigned char>(all.singles.begin(), all.singles.end()));
    EXPECT_EQ(cover.leads, std::set<unsigned char>(all.leads.begin(), all.leads.end()));
    EXPECT_EQ(cover.trails, std::set<unsigned char>(all.trails.begin(), all.trails.end()));
    EXPECT_EQ(cover.keyRows.size() + cover.chainKeys.size(), KEY_NAME_COUNT)
        << "every row of the key-name table, the chain rows as chain calls";
    EXPECT_EQ(cover.chainKeys.size(), 10u);
    EXPECT_EQ(cover.titleLengths.size(), MAX_TITLE_LENGTH + 1) << "titles of 0 to 55 bytes";
    EXPECT_EQ(cover.slots.size(), MACRO_SLOT_COUNT);
    EXPECT_TRUE(cover.chainWithName);
    EXPECT_TRUE(cover.chainWithoutName);
    EXPECT_TRUE(cover.chainWithEmptyBrackets);
    EXPECT_TRUE(cover.merged);
    EXPECT_TRUE(cover.altTap);
    EXPECT_TRUE(cover.fullBody) << "a body of exactly 510 bytes";
}

// Ten 55-byte titles and ten 510-byte bodies of mixed items: 5684 bytes, the largest file.
TEST(RoundTripProperty, LargestFileRendersCompletelyAndCompilesBackToItself)
{
    Random random{SEED + 1};
    Vocabulary v;
    v.rows = key_rows(random);
    Coverage cover;
    std::string source;
    std::vector<FileSlot> slots;
    for (std::size_t slot = 1; slot <= MACRO_SLOT_COUNT; ++slot) {
        const std::string title(MAX_TITLE_LENGTH, static_cast<char>('A' + slot));
        const BodyBuilder body = make_body(MAX_BODY_LENGTH, true, v, cover, random);
        ASSERT_EQ(body.bytes.size(), MAX_BODY_LENGTH) << "slot " << slot;
        source += "{Fn+F" + std::to_string(slot) + "}=\"" + title + "\"," + body.source + "\r\n";
        slots.push_back({slot, title, as_string(body.bytes)});
    }
    const std::string expected = macro_file(slots);
    ASSERT_EQ(expected.size(), 5684u);

    const Compiled first = compile_text(source);
    ASSERT_TRUE(first.ok) << first.printed;
    EXPECT_EQ(first.printed, "");
    ASSERT_EQ(describe_difference(expected, first.file), "");

    const RenderResult text = render_bytes(first.file, "BIG.MAC");
    ASSERT_TRUE(text.ok) << text.printed;
    std::size_t at = 0;
    for (std::size_t slot = 1; slot <= MACRO_SLOT_COUNT; ++slot) {
        const std::string header = "{Fn+F" + std::to_string(slot) + "}=\"" +
                                   std::string(MAX_TITLE_LENGTH, static_cast<char>('A' + slot)) +
                                   "\",\n";
        at = text.text.find(header, at);
        ASSERT_NE(at, std::string::npos) << "the header line of slot " << slot;
    }
    ASSERT_GE(text.text.size(), 4u);
    EXPECT_EQ(text.text.substr(text.text.size() - 4), "\r\n\r\n") << "the last macro is complete";

    const Compiled second = compile_text(text.text);
    ASSERT_TRUE(second.ok) << second.printed;
    EXPECT_EQ(second.printed, "");
    EXPECT_EQ(describe_difference(first.file, second.file), "");
}
