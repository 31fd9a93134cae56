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
//
// Through each code page the same holds for the UTF-8 text: mirvane --code-page=CP renders the
// file, kastrel --code-page=CP compiles the text back to the same bytes, except where the
// text holds what the code page cannot carry (listed at CodePageOutcome). Besides the sources
// above, two more runs are generated for it: sources written in whole characters of 932, now
// and then with a byte or pair that does not come back; and sources for the single-byte
// reading of 437 and 850, where bytes that would begin a double-byte character are typed on
// their own, before key tokens and at the ends of bodies too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bytes.h"
#include "char_table.h"
#include "code_page.h"
#include "compile.h"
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

// How a run's sources are written: bytes as kastrel reads them without a code page; whole
// characters of 932; or bytes of 437 and 850, which kastrel reads as single-byte text.
enum TextKind {
    AS_READ,
    WHOLE_932,
    SINGLE_BYTE,
};

const CodePage& page_932()
{
    return *find_code_page("932");
}

bool is_932_character(unsigned char c)
{
    std::uint32_t codePoint = 0;
    return decode_code_page(page_932(), &c, 1, codePoint) == 1;
}

// Typed on their own: every typeable byte but the quote, the double-byte leads left out unless
// the text is single-byte; in 932 text, only the bytes that are characters there.
std::vector<unsigned char> single_bytes(TextKind kind)
{
    std::vector<unsigned char> bytes;
    for (int value = 0; value < 256; ++value) {
        const unsigned char c = static_cast<unsigned char>(value);
        if (typeable(c) && c != '"' && (kind == SINGLE_BYTE || !is_lead(c)) &&
            (kind != WHOLE_932 || is_932_character(c)))
            bytes.push_back(c);
    }
    return bytes;
}

using BytePair = std::pair<unsigned char, unsigned char>;

// The pairs of 932, split into those that come back (the pair that encoding the character
// gives) and those that another pair stands for: all of them for titles and chain names, and
// for typing those whose two bytes are typeable.
struct Pairs932 {
    std::vector<BytePair> own, other, typedOwn, typedOther;
};

const Pairs932& pairs_932()
{
    static const Pairs932 pairs = [] {
        Pairs932 p;
        for (unsigned value = 0; value < 0x10000; ++value) {
            const unsigned char bytes[2] = {static_cast<unsigned char>(value >> 8),
                                            static_cast<unsigned char>(value & 0xFF)};
            std::uint32_t codePoint = 0;
            if (decode_code_page(page_932(), bytes, 2, codePoint) != 2)
                continue;
            unsigned char written[2];
            const bool own = encode_code_page(page_932(), codePoint, written) == 2 &&
                             written[0] == bytes[0] && written[1] == bytes[1];
            const BytePair pair{bytes[0], bytes[1]};
            (own ? p.own : p.other).push_back(pair);
            if (typeable(bytes[0]) && typeable(bytes[1]))
                (own ? p.typedOwn : p.typedOther).push_back(pair);
        }
        return p;
    }();
    return pairs;
}

// In 932 text, how often in a thousand a byte or pair is one that does not come back.
constexpr unsigned STRAY_PER_MILLE = 1;

// length bytes of 932 text without the excluded bytes: single-byte characters and pairs,
// now and then a byte of any value or a pair that another pair stands for.
std::string whole_932_text(std::size_t length, const std::string& excluded, Random& random)
{
    const Pairs932& pairs = pairs_932();
    std::string text;
    while (text.size() < length) {
        const unsigned roll = random.below(1000);
        const bool room = length - text.size() >= 2;
        std::string piece;
        if (roll < STRAY_PER_MILLE) {
            piece = std::string(1, static_cast<char>(random.below(256)));
        } else if (roll < 2 * STRAY_PER_MILLE && room) {
            const BytePair p = pairs.other[random.below(static_cast<unsigned>(pairs.other.size()))];
            piece = {static_cast<char>(p.first), static_cast<char>(p.second)};
        } else if (roll < 400 && room) {
            const BytePair p = pairs.own[random.below(static_cast<unsigned>(pairs.own.size()))];
            piece = {static_cast<char>(p.first), static_cast<char>(p.second)};
        } else {
            const unsigned char c = static_cast<unsigned char>(random.below(256));
            if (is_932_character(c))
                piece = std::string(1, static_cast<char>(c));
        }
        bool allowed = true;
        for (char c : piece)
            allowed = allowed && excluded.find(c) == std::string::npos;
        if (allowed)
            text += piece;
    }
    return text;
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
    explicit Vocabulary(TextKind textKind = AS_READ) : kind(textKind), singles(single_bytes(kind))
    {
    }
    TextKind kind;
    std::vector<unsigned char> singles;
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
// In 932 text, now and then a typeable byte that is no character there.
bool add_single(BodyBuilder& b, Vocabulary& v, Coverage& cover, Random& random)
{
    const bool stray = v.kind == WHOLE_932 && random.below(1000) < STRAY_PER_MILLE;
    for (std::size_t tries = 0; tries < v.singles.size(); ++tries) {
        const unsigned char c = stray ? (random.chance(50) ? 0xA0 : 0xFF)
                                      : v.singles[v.nextSingle++ % v.singles.size()];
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

// A lead and a trail from their cycles; in 932 text a pair of 932 whose bytes are typeable,
// now and then one that another pair stands for, or one from the cycles after all.
void add_double_byte(BodyBuilder& b, Vocabulary& v, Coverage& cover, Random& random)
{
    const unsigned roll = v.kind == WHOLE_932 ? random.below(1000) : 0;
    unsigned char lead;
    unsigned char trail;
    if (roll >= STRAY_PER_MILLE) {
        const std::vector<BytePair>& from =
            roll < 2 * STRAY_PER_MILLE ? pairs_932().typedOther : pairs_932().typedOwn;
        const BytePair pair = from[random.below(static_cast<unsigned>(from.size()))];
        lead = pair.first;
        trail = pair.second;
    } else {
        lead = v.leads[v.nextLead++ % v.leads.size()];
        trail = v.trails[v.nextTrail++ % v.trails.size()];
    }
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
    if (v.kind == WHOLE_932)
        name = whole_932_text(nameLength, std::string("\0>}\" \t\n\r", 8), random);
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
            if (!add_single(b, v, cover, random))
                break;
            continue;
        }
        const unsigned kind = random.below(100);
        if (kind < 34) {
            add_single(b, v, cover, random);
        } else if (kind < 46) {
            add_double_byte(b, v, cover, random);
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
// of the cycle (any bytes but the quote, or 932 text) and a body of up to bodyLimit bytes.
Generated make_source(const std::vector<std::size_t>& order, std::size_t bodyLimit, Vocabulary& v,
                      Coverage& cover, Random& random)
{
    std::vector<FileSlot> slots;
    Generated g;
    if (random.chance(20))
        g.source += "; generated macro source\r\n";
    for (std::size_t slot : order) {
        const std::size_t length = v.nextTitleLength++ % (MAX_TITLE_LENGTH + 1);
        std::string title = v.kind == WHOLE_932 ? whole_932_text(length, "\"", random) : "";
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

// The generated sources of a run, made once for each kind of text: each defines a shuffled
// choice of slots.
GeneratedRun make_run(TextKind kind, std::uint64_t seed)
{
    GeneratedRun r;
    Random random{seed};
    Vocabulary v(kind);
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
}

const GeneratedRun& generated_run(TextKind kind = AS_READ)
{
    static const GeneratedRun asRead = make_run(AS_READ, SEED);
    static const GeneratedRun whole932 = make_run(WHOLE_932, SEED + 2);
    static const GeneratedRun singleByte = make_run(SINGLE_BYTE, SEED + 3);
    return kind == WHOLE_932 ? whole932 : kind == SINGLE_BYTE ? singleByte : asRead;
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

namespace {

// What becomes of a file that comes back without the option when it goes through a code
// page: the text rendered without the option, read as text of the code page, decides it.
enum CodePageOutcome {
    COMES_BACK,
    // The text holds a byte that is no character of the code page, which only 932 has: the
    // bytes 0x80, 0xA0, 0xFD, 0xFE and 0xFF, and a lead byte that the byte after it makes no
    // character with. In the text of a file that comes back without the option that is a
    // lead typed before a byte below 0x40 (a space, a digit, most punctuation), before 0x7F,
    // 0xFD to 0xFF or a byte it has no pair with, or a lead as the last byte of a title (the
    // quote follows), of a chain name ('>' follows) or of the last body (its line end follows).
    // mirvane refuses the file, naming the first such byte.
    NO_CHARACTER,
    // The text holds a pair of 932 that another pair also decodes to (398 pairs: nine NEC
    // symbols in 87 90 to 87 9C that row 2 also has, the IBM extensions ED 40 to EE FC that
    // FA 40 to FC 4B (or 81 CA) also have, and FA 4A to FA 54 and FA 58 to FA 5B, which row
    // 13 or row 2 has as well): kastrel writes the character as the pair that encoding it
    // gives, which changes the file; where that pair's second byte is '{' or '}', the compile
    // reports it and the pre-pass reads the brace, too.
    ANOTHER_PAIR,
    OUTCOME_COUNT,
};

const char* const OUTCOME_NAMES[OUTCOME_COUNT] = {
    "comes back",
    "skipped: a byte without a character in the code page",
    "skipped: a pair that another pair of 932 also decodes to",
};

struct Predicted {
    CodePageOutcome outcome;
    std::size_t at;  // where in the text: the byte without a character, or the pair
};

Predicted predict(const CodePage& cp, const std::string& text)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    Predicted anotherPair{COMES_BACK, 0};
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t codePoint = 0;
        const std::size_t length = decode_code_page(cp, bytes + at, text.size() - at, codePoint);
        if (length == 0)
            return {NO_CHARACTER, at};
        unsigned char written[2];
        if (anotherPair.outcome == COMES_BACK &&
            (encode_code_page(cp, codePoint, written) != length ||
             std::string(reinterpret_cast<const char*>(written), length) !=
                 text.substr(at, length)))
            anotherPair = {ANOTHER_PAIR, at};
        at += length;
    }
    return anotherPair;
}

// The text as kastrel --code-page takes it in: each character written as encoding it gives.
std::string as_encoded(const CodePage& cp, const std::string& text)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t codePoint = 0;
        const std::size_t length = decode_code_page(cp, bytes + at, text.size() - at, codePoint);
        unsigned char written[2];
        out.append(reinterpret_cast<const char*>(written),
                   encode_code_page(cp, codePoint, written));
        at += length;
    }
    return out;
}

// The text of a code page in UTF-8; every byte of 437 and 850 is a character.
std::string in_utf8(const CodePage& cp, const std::string& text)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t codePoint = 0xFFFD;
        const std::size_t length = decode_code_page(cp, bytes + at, text.size() - at, codePoint);
        append_utf8(out, codePoint);
        at += length == 0 ? 1 : length;
    }
    return out;
}

Compiled compile_in(const CodePage& cp, const std::string& source)
{
    CompileOptions options;
    options.codePage = &cp;
    const std::vector<unsigned char> bytes = as_bytes(source);
    CompileResult r = compile_source(bytes.data(), bytes.size(), options);
    return Compiled{r.printed, as_string(r.file), r.ok};
}

RenderResult render_in(const CodePage& cp, const std::string& file)
{
    RenderOptions options;
    options.codePage = &cp;
    const std::vector<unsigned char> bytes = as_bytes(file);
    return render_file(bytes.data(), bytes.size(), "GEN.MAC", options);
}

// mirvane --code-page of the file, then kastrel --code-page of its text: the file again, or
// for a predicted skip exactly the failure predicted.
testing::AssertionResult through_code_page(const CodePage& cp, const std::string& file,
                                           CodePageOutcome& outcome)
{
    const RenderResult plain = render_bytes(file, "GEN.MAC");
    if (!plain.ok)
        return testing::AssertionFailure() << "no text without the option: " << plain.printed;
    const Predicted predicted = predict(cp, plain.text);
    outcome = predicted.outcome;
    const RenderResult text = render_in(cp, file);
    if (predicted.outcome == NO_CHARACTER) {
        char message[64];
        std::snprintf(message, sizeof message, "byte 0x%02X has no character in code page %d\n",
                      static_cast<unsigned char>(plain.text[predicted.at]), code_page_number(cp));
        if (text.ok || text.printed != message)
            return testing::AssertionFailure()
                   << OUTCOME_NAMES[outcome] << ", but mirvane printed: " << text.printed;
        return testing::AssertionSuccess();
    }
    if (!text.ok || !text.printed.empty())
        return testing::AssertionFailure() << "mirvane refuses the file: " << text.printed;
    const Compiled back = compile_in(cp, text.text);
    if (predicted.outcome == COMES_BACK) {
        if (!back.ok || !back.printed.empty())
            return testing::AssertionFailure()
                   << "the text does not compile cleanly: " << back.printed;
        const std::string wrong = describe_difference(file, back.file);
        if (!wrong.empty())
            return testing::AssertionFailure() << "the text compiles to other bytes:\n" << wrong;
        return testing::AssertionSuccess();
    }
    // Another pair: the text compiles as the text with each character's own pair would
    // compile without the option (its reports then in UTF-8), and that is not the file.
    const Compiled encoded = compile_text(as_encoded(cp, plain.text));
    if (back.ok != encoded.ok || back.printed != in_utf8(cp, encoded.printed) ||
        back.file != encoded.file)
        return testing::AssertionFailure()
               << OUTCOME_NAMES[outcome] << ", but the text compiles otherwise: " << back.printed;
    if (back.ok && back.file == file)
        return testing::AssertionFailure() << OUTCOME_NAMES[outcome] << ", but the file comes back";
    return testing::AssertionSuccess();
}

struct CodePageRun {
    const char* label;
    TextKind kind;
    std::vector<const char*> pages;
};

const CodePageRun CODE_PAGE_RUNS[] = {
    {"sources as read", AS_READ, {"437", "850", "932"}},
    {"932 text", WHOLE_932, {"932"}},
    {"single-byte text", SINGLE_BYTE, {"437", "850"}},
};

}  // namespace

// For every generated file and each code page: the file comes back through the UTF-8 text, or
// it is one of the named skips and fails exactly as named. 437 and 850 skip nothing.
TEST(RoundTripProperty, GeneratedFilesComeBackThroughEachCodePage)
{
    for (const CodePageRun& run : CODE_PAGE_RUNS) {
        for (const char* page : run.pages) {
            SCOPED_TRACE(std::string(run.label) + ", code page " + page);
            const CodePage& cp = *find_code_page(page);
            const GeneratedRun& generated = generated_run(run.kind);
            int counts[OUTCOME_COUNT] = {};
            int failures = 0;
            for (std::size_t i = 0; i < generated.sources.size() && failures < 3; ++i) {
                const Generated& g = generated.sources[i];
                if (run.kind == WHOLE_932) {
                    // A file that comes back without the option.
                    EXPECT_TRUE(round_trip_from(g.file, g.source, "GEN.MAC"))
                        << "generated source " << i;
                } else if (run.kind == SINGLE_BYTE) {
                    // The source in UTF-8 compiles to the file, leads typed on their own.
                    const Compiled first = compile_in(cp, in_utf8(cp, g.source));
                    EXPECT_EQ(first.printed, "") << "generated source " << i;
                    EXPECT_EQ(describe_difference(g.file, first.file), "")
                        << "generated source " << i;
                }
                CodePageOutcome outcome = COMES_BACK;
                const testing::AssertionResult result = through_code_page(cp, g.file, outcome);
                EXPECT_TRUE(result) << "generated source " << i << " (seed " << SEED << "):\n"
                                    << g.source;
                failures += result ? 0 : 1;
                ++counts[outcome];
            }
            if (!has_double_byte_characters(cp)) {
                EXPECT_EQ(counts[NO_CHARACTER], 0) << OUTCOME_NAMES[NO_CHARACTER];
                EXPECT_EQ(counts[ANOTHER_PAIR], 0) << OUTCOME_NAMES[ANOTHER_PAIR];
            }
        }
    }
}

// The runs for the code pages reach what they are made for: 932 text every lead and trail
// byte of the typeable pairs, each named skip, and mostly files that come back; single-byte
// text files that would not come back without the option.
TEST(RoundTripProperty, CodePageRunsReachEveryPairByteAndEverySkip)
{
    const GeneratedRun& whole = generated_run(WHOLE_932);
    std::set<unsigned char> leads, trails;
    for (const BytePair& pair : pairs_932().typedOwn) {
        leads.insert(pair.first);
        trails.insert(pair.second);
    }
    for (unsigned char lead : leads)
        EXPECT_EQ(whole.cover.leads.count(lead), 1u) << "lead " << int(lead);
    for (unsigned char trail : trails)
        EXPECT_EQ(whole.cover.trails.count(trail), 1u) << "trail " << int(trail);

    int counts[OUTCOME_COUNT] = {};
    for (const Generated& g : whole.sources) {
        const RenderResult plain = render_bytes(g.file, "GEN.MAC");
        ASSERT_TRUE(plain.ok);
        ++counts[predict(page_932(), plain.text).outcome];
    }
    for (int outcome = 0; outcome < OUTCOME_COUNT; ++outcome)
        EXPECT_GT(counts[outcome], 0) << OUTCOME_NAMES[outcome];
    EXPECT_GT(counts[COMES_BACK], static_cast<int>(whole.sources.size()) / 2)
        << "the property is mostly not skipped";

    int notBackAsRead = 0;
    for (const Generated& g : generated_run(SINGLE_BYTE).sources) {
        const RenderResult plain = render_bytes(g.file, "GEN.MAC");
        ASSERT_TRUE(plain.ok);
        const Compiled asRead = compile_text(plain.text);
        notBackAsRead += asRead.ok && asRead.printed.empty() && asRead.file == g.file ? 0 : 1;
    }
    EXPECT_GT(notBackAsRead, 0) << "single-byte files that would not come back without the option";
}
