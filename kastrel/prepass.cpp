// Source pre-pass: the lexical level of macro source text.
#include "prepass.h"

#include <cstdint>
#include <cstring>

#include "delimited_field.h"
#include "kastrel_messages.h"
#include "macro_file.h"
#include "prepass_walk.h"
#include "reference_build.h"
#include "word_scan.h"

namespace {

// What the main loop does with each byte value.
enum ByteClass : unsigned char {
    COPIED,      // copied; clears atLineStart
    LINE_BREAK,  // NUL, tab, line feed, carriage return: dropped; sets atLineStart
    SPACE,       // copied outside braces, dropped inside; leaves atLineStart
    QUOTE,       // a title, copied verbatim
    SEMICOLON,   // a comment at the start of a line, copied elsewhere
    OPEN_BRACE,
    CLOSE_BRACE,
};

struct ByteClasses {
    ByteClass of[256];
};

constexpr ByteClasses build_byte_classes()
{
    ByteClasses classes{};
    for (ByteClass& c : classes.of)
        c = COPIED;
    classes.of[0x00] = LINE_BREAK;
    classes.of[static_cast<unsigned char>('\t')] = LINE_BREAK;
    classes.of[static_cast<unsigned char>('\n')] = LINE_BREAK;
    classes.of[static_cast<unsigned char>('\r')] = LINE_BREAK;
    classes.of[static_cast<unsigned char>(' ')] = SPACE;
    classes.of[static_cast<unsigned char>('"')] = QUOTE;
    classes.of[static_cast<unsigned char>(';')] = SEMICOLON;
    classes.of[static_cast<unsigned char>('{')] = OPEN_BRACE;
    classes.of[static_cast<unsigned char>('}')] = CLOSE_BRACE;
    return classes;
}

constexpr ByteClasses byte_classes = build_byte_classes();

// The line-break rule. At the start of a line (after a line break, or at the start of the
// source) a byte begins the line's run of copied bytes when it is copied and ends the start
// of the line; a space (which leaves the start of the line as it is), a ';' (a comment there),
// a quote (a title) and another line break do not.
constexpr bool begins_line_run(ByteClass k)
{
    return k == COPIED || k == OPEN_BRACE || k == CLOSE_BRACE;
}

// Within a line, every byte is copied as it is but a line break, a space and a quote: a word
// with none of them goes over at once. STOP_BELOW is one past the highest such byte, so the
// word copy looks for the bytes below it; the braces are followed at the bytes from
// BRACE_FLOOR up to 0x7F, marked by adding BRACE_ADD to each byte.
constexpr unsigned stop_bound()
{
    unsigned bound = 0;
    for (unsigned c = 0; c < 256; ++c) {
        const ByteClass k = byte_classes.of[c];
        if (k == LINE_BREAK || k == SPACE || k == QUOTE)
            bound = c + 1;
    }
    return bound;
}

constexpr unsigned brace_bound(bool lowest)
{
    unsigned found = lowest ? 256 : 0;
    for (unsigned c = 0; c < 256; ++c) {
        const ByteClass k = byte_classes.of[c];
        if ((k == OPEN_BRACE || k == CLOSE_BRACE) && (lowest ? c < found : c > found))
            found = c;
    }
    return found;
}

constexpr unsigned char STOP_BELOW = static_cast<unsigned char>(stop_bound());
constexpr unsigned BRACE_FLOOR = brace_bound(true);
constexpr std::uint64_t BRACE_ADD = WORD_ONES * (0x80 - BRACE_FLOOR);

// Both marks are high bits of bytes whose own high bit is clear.
static_assert(STOP_BELOW <= 0x80, "every byte a line's copy stops at lies below 0x80");
static_assert(STOP_BELOW <= BRACE_FLOOR && brace_bound(false) < 0x80,
              "the braces lie between the stops and 0x80");
// The comments here and in bench/README.md name these bytes.
static_assert(STOP_BELOW == 0x23 && BRACE_ADD == WORD_ONES * 0x05,
              "the word copy stops below '#' and follows the braces from 0x7B up");

// Where the filtered text is written, and whether it is a buffer of its own, which may take
// whole words.
struct Output {
    unsigned char* start;
    unsigned char* at;
    bool ownBuffer;
};

// Where the line that follows the line break at pos goes on in the same run: at its first
// byte when that byte begins a line's run; 0 when it does not.
std::size_t next_line_in_run(const unsigned char* source, std::size_t size, std::size_t pos)
{
    std::size_t next = pos + 1;
    while (next < size && byte_classes.of[source[next]] == LINE_BREAK)
        ++next;
    return next < size && begins_line_run(byte_classes.of[source[next]]) ? next : 0;
}

// Exactly the bytes of the word that are the brace b: the high bit of each.
constexpr std::uint64_t brace_marks(std::uint64_t word, unsigned char b)
{
    return zero_bytes(word ^ (WORD_ONES * b));
}

// The brace state after a word whose braces are marked: the later of its last '{' and its
// last '}' (a mark's place is the high bit of its byte), or as it was without either.
inline bool inside_after(std::uint64_t opens, std::uint64_t closes, bool inside)
{
    if ((opens | closes) == 0)
        return inside;
    if (opens == 0 || closes == 0)
        return opens != 0;
    return __builtin_clzll(opens) < __builtin_clzll(closes);
}

static_assert(byte_classes.of[0x7B] == OPEN_BRACE && byte_classes.of[0x7D] == CLOSE_BRACE &&
                  BRACE_FLOOR == 0x7B && brace_bound(false) == 0x7D,
              "'{' and '}' are the only braces");

// Exactly the bytes of the word below n (n at most 0x80): the high bit of each.
constexpr std::uint64_t below_marks(std::uint64_t word, unsigned char n)
{
    const std::uint64_t low = ~WORD_HIGHS;
    return ~(((word & low) + WORD_ONES * (0x80 - n)) | word) & WORD_HIGHS;
}

static_assert(byte_classes.of[static_cast<unsigned char>(' ')] == SPACE,
              "the space is copied outside braces");

// Byte by byte, following every brace; the source may be the output here. A word with no
// byte below STOP_BELOW goes over whole (it is read before its place is written, and its
// place never lies past it), its braces settled from its last one; so does a word outside
// braces whose only such bytes are spaces and which holds no brace.
std::size_t copy_bytes(Output& out, unsigned char* at, const unsigned char* source,
                       std::size_t size, std::size_t pos, bool& insideBraces)
{
    for (; pos < size; ++pos) {
        if (least_significant_first()) {
            while (size - pos >= 8) {
                const std::uint64_t word = load_word(source + pos);
                const std::uint64_t opens = brace_marks(word, '{');
                const std::uint64_t closes = brace_marks(word, '}');
                const std::uint64_t stops = below_marks(word, STOP_BELOW);
                if (stops != 0 && (insideBraces || (opens | closes) != 0 ||
                                   (stops & ~zero_bytes(word ^ (WORD_ONES * ' '))) != 0))
                    break;
                std::memcpy(at, &word, 8);
                insideBraces = inside_after(opens, closes, insideBraces);
                pos += 8;
                at += 8;
            }
            if (pos == size)
                break;
        }
        const unsigned char c = source[pos];
        const ByteClass k = byte_classes.of[c];
        if (k == LINE_BREAK || k == QUOTE)
            break;
        if (k == SPACE && insideBraces)
            continue;
        if (k == OPEN_BRACE)
            insideBraces = true;
        else if (k == CLOSE_BRACE)
            insideBraces = false;
        *at++ = c;
    }
    out.at = at;
    return pos;
}

// One row of the table for each state a run can be in: outside braces or inside them, each
// within a line, just after a quote within a line, after a line break, on a line that the run
// went on to, or stopped. For each byte, whether it is kept and the row that follows it. After
// a line break the run goes on at a byte that begins a line's run (the line-break rule above)
// and stops at any other but a line break, which leaves it after a line break; a quote stops
// it there. Within a line a quote is kept and the byte after it decides: a second quote (an
// empty title) is kept and the run goes on within the line, any other byte stops it, and the
// title that the first quote opens is the caller's. A stopped row keeps nothing and stays.
// The row that follows is kept as the difference of the two rows' addresses (the loop holds
// a row as its address): a constant, which the loader need not relocate as it would a
// pointer.
struct RunRow {
    std::uintptr_t step[256];
    unsigned char keep[256];
};

// ORDER: run rows. Each phase has its row outside braces and then inside them, and the phases
// come in this order: copy_through_table tells them apart by comparing row addresses (below
// RESUMED_OUTSIDE the run is still within its first line, after a quote in it or after its
// line break; from STOPPED_OUTSIDE on it has stopped).
enum RunState {
    IN_LINE_OUTSIDE,
    IN_LINE_INSIDE,
    QUOTED_OUTSIDE,
    QUOTED_INSIDE,
    BROKEN_OUTSIDE,
    BROKEN_INSIDE,
    RESUMED_OUTSIDE,
    RESUMED_INSIDE,
    STOPPED_OUTSIDE,
    STOPPED_INSIDE,
    RUN_STATES
};

static_assert(IN_LINE_INSIDE == IN_LINE_OUTSIDE + 1 && QUOTED_INSIDE == QUOTED_OUTSIDE + 1 &&
                  BROKEN_INSIDE == BROKEN_OUTSIDE + 1 && RESUMED_INSIDE == RESUMED_OUTSIDE + 1 &&
                  STOPPED_INSIDE == STOPPED_OUTSIDE + 1,
              "each phase: outside, then inside");
static_assert(IN_LINE_OUTSIDE < QUOTED_OUTSIDE && QUOTED_OUTSIDE < BROKEN_OUTSIDE &&
                  BROKEN_OUTSIDE < RESUMED_OUTSIDE && RESUMED_OUTSIDE < STOPPED_OUTSIDE &&
                  STOPPED_INSIDE + 1 == RUN_STATES,
              "the phases in the order the row comparisons take");

// The row of a phase (its outside row) on the given side of the braces.
constexpr RunState on_side(RunState phase, bool inside)
{
    return static_cast<RunState>(phase + (inside ? 1 : 0));
}

constexpr RunRow build_run_row(RunState state)
{
    const bool inside = (state - IN_LINE_OUTSIDE) % 2 == 1;
    const RunState phase = static_cast<RunState>(state - (inside ? 1 : 0));
    const bool broken = phase == BROKEN_OUTSIDE;
    const bool resumed = phase == RESUMED_OUTSIDE;
    RunRow row{};
    for (unsigned c = 0; c < 256; ++c) {
        const ByteClass k = byte_classes.of[c];
        RunState next = on_side(STOPPED_OUTSIDE, inside);
        bool keep = false;
        if (phase == STOPPED_OUTSIDE) {
            // stays
        } else if (phase == QUOTED_OUTSIDE) {
            // An empty title goes on within the line; any other title stops the run.
            if (k == QUOTE) {
                next = on_side(IN_LINE_OUTSIDE, inside);
                keep = true;
            }
        } else if (k == QUOTE && !broken) {
            next = on_side(QUOTED_OUTSIDE, inside);
            keep = true;
        } else if (k == LINE_BREAK) {
            next = on_side(BROKEN_OUTSIDE, inside);
        } else if (broken && k == SPACE) {
            // A space leaves the start of a line as it is: copied outside braces.
            next = state;
            keep = !inside;
        } else if (k != QUOTE && (!broken || begins_line_run(k))) {
            // Copied within a line, but a space inside braces.
            keep = !(k == SPACE && inside);
            const bool nowInside = k == OPEN_BRACE ? true : k == CLOSE_BRACE ? false : inside;
            next = on_side(broken || resumed ? RESUMED_OUTSIDE : IN_LINE_OUTSIDE, nowInside);
        }
        row.step[c] = static_cast<std::uintptr_t>(next - state) * sizeof(RunRow);
        row.keep[c] = keep ? 1 : 0;
    }
    return row;
}

constexpr RunRow run_rows[RUN_STATES] = {
    build_run_row(IN_LINE_OUTSIDE), build_run_row(IN_LINE_INSIDE), build_run_row(QUOTED_OUTSIDE),
    build_run_row(QUOTED_INSIDE),   build_run_row(BROKEN_OUTSIDE), build_run_row(BROKEN_INSIDE),
    build_run_row(RESUMED_OUTSIDE), build_run_row(RESUMED_INSIDE), build_run_row(STOPPED_OUTSIDE),
    build_run_row(STOPPED_INSIDE)};

std::uintptr_t run_row(RunState state)
{
    return reinterpret_cast<std::uintptr_t>(&run_rows[state]);
}

// A line shorter than a word goes through the table with the lines after it: there a line
// costs the word copy more than its bytes would cost the table.
constexpr std::size_t SHORT_LINE = 8;

// Empty titles one after another: the quotes that begin the word at s (two at least), taken
// in pairs, and copied with it to at. Gives the bytes taken.
[[gnu::noinline]] std::size_t copy_empty_titles(unsigned char* at, const unsigned char* s)
{
    const std::uint64_t word = load_word(s);
    std::memcpy(at, &word, 8);
    const std::uint64_t others = ~zero_bytes(word ^ (WORD_ONES * '"')) & WORD_HIGHS;
    const std::size_t quotes = others == 0 ? 8 : first_marked(others);
    return quotes & ~std::size_t(1);
}

// What a title's copy below writes past the place it starts at, at most.
static_assert(FILTER_WRITES_AHEAD == 1 + MAX_TITLE_LENGTH / 8 * 8 + 8,
              "a title's copy writes its quote and the words up to the last that may close it");

// A title at s, its opening quote, copied to at a word at a time while whole words can be
// read from the source (the bytes past the title are written over later, and at never runs
// ahead of s in a buffer of its own). Gives the bytes it took, both quotes included (the
// empty titles that follow an empty one within a word too), or 0 when the source ends too
// soon for the words or the title is too long: that title is the caller's.
[[gnu::always_inline]] inline std::size_t
copy_title_words(unsigned char* at, const unsigned char* s, const unsigned char* sourceEnd)
{
    if (sourceEnd - s >= 2 && s[1] == '"') {  // an empty title
        if (sourceEnd - s >= 8 && least_significant_first())
            return copy_empty_titles(at, s);
        at[0] = at[1] = '"';
        return 2;
    }
    if (!least_significant_first())
        return 0;
    *at = *s;
    for (std::size_t from = 0; from <= MAX_TITLE_LENGTH; from += 8) {
        const unsigned char* const p = s + 1 + from;
        if (sourceEnd - p < 8)
            return 0;
        const std::uint64_t word = load_word(p);
        std::memcpy(at + 1 + from, &word, 8);
        const std::uint64_t quotes = bytes_equal(word, '"');
        if (quotes != 0) {
            const std::size_t length = from + first_marked(quotes);
            return length <= MAX_TITLE_LENGTH ? length + 2 : 0;
        }
    }
    return 0;
}

// Where a stretch copied through the table ended: done, the copy is over (at a quote, at a
// ';' that opens a comment, at a line break or a space that begins a line, or at the end of
// the source), with atLineStart as it stands there; or not, at the end of a word in which the
// run went on to a new line, where the caller goes on.
struct TableStretch {
    std::size_t pos;
    bool done;
    bool atLineStart;
};

// The run from pos (and written up to at), into a buffer of its own, eight bytes at a time:
// each byte written where it goes and kept or written over by the next, the state followed
// from byte to byte through the table, from the start of a line or from within one. It goes
// up to a stop, or to the end of a word in which the run went on to a new line when fewer
// than eight bytes are left, the next word holds no byte below STOP_BELOW, or the first it
// holds is a quote. A stop is a quote anywhere, or a ';' at the start of a line; the word that
// held it is followed again from the row it began in, to find it. A title is copied here a
// word at a time and the run goes on. Where fewer than eight bytes are left within a line,
// the rest of it is copied byte by byte.
[[gnu::always_inline]] inline TableStretch copy_through_table(Output& out, unsigned char*& written,
                                                              const unsigned char* source,
                                                              std::size_t size, std::size_t pos,
                                                              bool& insideBraces, bool atLineStart)
{
    // A local copy: the bytes stored through it could otherwise be the pointer itself.
    unsigned char* at = written;
    std::uintptr_t row =
        run_row(on_side(atLineStart ? BROKEN_OUTSIDE : IN_LINE_OUTSIDE, insideBraces));
    const unsigned char* s = source + pos;
    const unsigned char* const sourceEnd = source + size;
    const unsigned char* const lastWord = sourceEnd - 8;
    if (size - pos >= 8) {
        while (s <= lastWord) {
            std::uintptr_t wordRow = row;
            do {
                wordRow = row;
                for (int i = 0; i < 8; ++i) {
                    const unsigned char c = s[i];
                    *at = c;
                    const RunRow* const r = reinterpret_cast<const RunRow*>(row);
                    at += r->keep[c];
                    row += r->step[c];
                }
                s += 8;
            } while (row < run_row(RESUMED_OUTSIDE) && s <= lastWord);
            if (row >= run_row(STOPPED_OUTSIDE)) {
                // The stop: the first byte of the last word that leads to a stopped row. The
                // bytes after it were written but not kept.
                s -= 8;
                std::uintptr_t before = wordRow;
                for (;;) {
                    const std::uintptr_t next =
                        before + reinterpret_cast<const RunRow*>(before)->step[*s];
                    if (next >= run_row(STOPPED_OUTSIDE))
                        break;
                    before = next;
                    ++s;
                }
                const bool inside = (before - run_row(IN_LINE_OUTSIDE)) / sizeof(RunRow) % 2 == 1;
                if (before == run_row(on_side(QUOTED_OUTSIDE, inside))) {
                    // The byte after a quote that opens a title: the quote is taken back.
                    --s;
                    --at;
                }
                // Titles, one after another, are copied here.
                std::size_t title = 0;
                while (s < sourceEnd && byte_classes.of[*s] == QUOTE &&
                       (title = copy_title_words(at, s, sourceEnd)) != 0) {
                    at += title;
                    s += title;
                    row = run_row(on_side(IN_LINE_OUTSIDE, inside));
                }
                if (row < run_row(STOPPED_OUTSIDE))
                    continue;
                insideBraces = inside;
                out.at = written = at;
                return {static_cast<std::size_t>(s - source), true,
                        before == run_row(on_side(BROKEN_OUTSIDE, inside))};
            }
            if (s > lastWord)
                break;
            // On a new line: the table goes on when the next word holds a byte below STOP_BELOW
            // and the first of them is no quote, where the word copy would copy the bytes
            // before it and hand the run straight back.
            const std::uint64_t stops = bytes_below(load_word(s), STOP_BELOW);
            if (stops == 0)
                break;
            // A line break within the word ends a line shorter than a word: the table keeps it.
            static_assert(SHORT_LINE >= 8, "a line that ends within the next word is short");
            if (byte_classes.of[s[first_marked(stops)]] == QUOTE)
                break;
            row -= (RESUMED_OUTSIDE - IN_LINE_OUTSIDE) * sizeof(RunRow);
        }
    }
    if (row == run_row(QUOTED_OUTSIDE) || row == run_row(QUOTED_INSIDE)) {
        // A quote last: taken back, for the caller to open its title.
        --s;
        --at;
        row -= (QUOTED_OUTSIDE - IN_LINE_OUTSIDE) * sizeof(RunRow);
    }
    out.at = written = at;
    insideBraces = row == run_row(BROKEN_INSIDE) || row == run_row(IN_LINE_INSIDE) ||
                   row == run_row(RESUMED_INSIDE);
    const std::size_t end = static_cast<std::size_t>(s - source);
    if (row == run_row(BROKEN_OUTSIDE) || row == run_row(BROKEN_INSIDE))
        return {end, true, true};  // at the start of a line, which is the caller's
    if (row == run_row(RESUMED_OUTSIDE) || row == run_row(RESUMED_INSIDE))
        return {end, false, false};  // a new line for the word copy
    return {copy_bytes(out, at, source, size, end, insideBraces), true, false};
}

// Once a line has begun, everything up to its line break or the next quote goes over as it
// is but the spaces inside braces, which are dropped (and the line breaks before a line that
// begins with such a byte go the same way): a ';' is copied like a letter, and so is
// a '}' outside braces and a '{' inside them (braces do not nest). Copies that stretch from
// pos, with insideBraces as it stands at pos, and gives back where it stopped, with
// insideBraces and atLineStart as they stand there.
//
// Into a buffer of its own, when no places are noted, eight bytes at a time: each word is
// written where it goes before its bytes are looked at, and what is written past the stretch
// is written over later or lies in the source's length. A word with no byte below 0x23 (the
// line breaks, the space, '!' and the quote among them) goes over as it is, and its braces
// are not followed one by one: the state is settled only at such a byte, or where fewer than
// eight bytes are left, from the last brace before it, which lies in the last word that held
// one. A title there is copied a word at a time and the copy goes on (one too near the end of
// the source, or too long, ends it); a line break
// goes on at the next line when that begins with a byte that goes on in the run, and ends the
// copy when it does not. Any other such byte hands the run to the table.
std::size_t copy_line(Output& out, const unsigned char* source, std::size_t size, std::size_t pos,
                      bool& insideBraces, bool& atLineStart)
{
    unsigned char* at = out.at;
    atLineStart = false;
    if (out.ownBuffer && least_significant_first()) {
        // insideBraces holds at known; the last brace between known and pos, if any, stands
        // before braceEnd (a '|', '~', DEL or a 'z' reached by a carry may move braceEnd on
        // without a brace).
        // The bytes from known to pos went over as they are, so the settle reads them where
        // they were written: the output may be written over source bytes already read.
        std::size_t known = pos;
        std::size_t braceEnd = pos;
        std::size_t lineFrom = pos;  // where the copy of the current line began
        auto settle = [&](std::size_t stop, const unsigned char* stopWritten) {
            for (std::size_t i = braceEnd; i > known; --i) {
                const unsigned char b = *(stopWritten - (stop - (i - 1)));
                if (b == '{' || b == '}') {
                    insideBraces = b == '{';
                    break;
                }
            }
            known = braceEnd = stop;
        };
        while (size - pos >= 8) {
            const std::uint64_t word = load_word(source + pos);
            std::memcpy(at, &word, 8);
            // The bytes below 0x23 (a '#' after a marked byte may be marked too: only a word
            // without marks and the first mark are relied on), and those from 0x7B to 0x7F,
            // the braces among them ('|', '~' and DEL only make a settle look further, and so
            // does a 'z' that a carry from the bytes before it reaches). Both marks need the
            // high bit of a byte clear.
            const std::uint64_t highClear = ~word & WORD_HIGHS;
            const std::uint64_t stops = (word - WORD_ONES * STOP_BELOW) & highClear;
            const std::uint64_t braces = (word + BRACE_ADD) & highClear;
            if (stops == 0) {
                if (braces != 0)
                    braceEnd = pos + 8;
                pos += 8;
                at += 8;
                continue;
            }
            // The first byte below 0x23 is marked exactly, and the bytes before it are
            // copied as they are.
            const std::size_t first = first_marked(stops);
            const ByteClass k = byte_classes.of[source[pos + first]];
            if ((braces & byte_mask(first)) != 0)
                braceEnd = pos + first;
            pos += first;
            at += first;
            settle(pos, at);
            if (k == QUOTE) {
                const std::size_t title = copy_title_words(at, source + pos, source + size);
                if (title == 0) {
                    out.at = at;
                    return pos;
                }
                at += title;
                pos = known = braceEnd = pos + title;
                continue;
            }
            // A line break after a line shorter than a word goes to the table.
            if (k == LINE_BREAK && pos - lineFrom >= SHORT_LINE) {
                const std::size_t next = next_line_in_run(source, size, pos);
                if (next == 0) {
                    out.at = at;
                    return pos;
                }
                pos = known = braceEnd = lineFrom = next;
                continue;
            }
            const TableStretch stretch =
                copy_through_table(out, at, source, size, pos, insideBraces, false);
            if (stretch.done) {
                atLineStart = stretch.atLineStart;
                return stretch.pos;
            }
            pos = known = braceEnd = lineFrom = stretch.pos;
        }
        settle(pos, at);
    }
    return copy_bytes(out, at, source, size, pos, insideBraces);
}

}  // namespace

bool filter_source_fast(const unsigned char* source, std::size_t size, unsigned char* const start,
                        std::size_t& length, Diagnostics& diagnostics)
{
    Output out{start, start, start != source};
    std::size_t pos = 0;
    bool ok = true;
    bool atLineStart = true;
    bool insideBraces = false;
    // The table takes a run of blank line starts where it can: into a buffer of its own.
    const bool tableRuns = out.ownBuffer;
    while (ok && pos < size) {
        const ByteClass k = byte_classes.of[source[pos]];
        if (k == LINE_BREAK) {
            // Line breaks before more of them or before spaces go to the table.
            const ByteClass after = size - pos >= 8 ? byte_classes.of[source[pos + 1]] : COPIED;
            if (tableRuns && (after == LINE_BREAK || after == SPACE)) {
                unsigned char* at = out.at;
                const TableStretch stretch =
                    copy_through_table(out, at, source, size, pos, insideBraces, true);
                pos = stretch.pos;
                atLineStart = stretch.atLineStart;
            } else {
                atLineStart = true;
                ++pos;
            }
        } else if (k == QUOTE) {
            // The title and both quotes go over as they are, whatever bytes the title holds.
            atLineStart = false;
            const std::size_t wordTitle =
                tableRuns ? copy_title_words(out.at, source + pos, source + size) : 0;
            if (wordTitle != 0) {
                out.at += wordTitle;
                pos += wordTitle;
                continue;
            }
            std::size_t title = 0;
            switch (read_delimited_field(source, size, pos + 1, '"', MAX_TITLE_LENGTH, title)) {
            case FIELD_CLOSED:
                std::memmove(out.at, source + pos, title + 2);
                out.at += title + 2;
                pos += title + 2;
                break;
            case FIELD_NOT_CLOSED:
                print_diagnostic(diagnostics, IN_CONVERTED, pos, MSG_TITLE_NOT_CLOSED);
                ok = false;
                break;
            case FIELD_TOO_LONG:
                print_diagnostic(diagnostics, IN_CONVERTED, pos, MSG_TITLE_TOO_LONG);
                ok = false;
                break;
            }
        } else if (!atLineStart || begins_line_run(k)) {
            pos = copy_line(out, source, size, pos, insideBraces, atLineStart);
        } else if (k == SEMICOLON) {
            // A comment runs to its line feed, which it consumes; the end of the source ends
            // it too. The 80th character after the ';' ends the run.
            std::size_t comment = 0;
            switch (
                read_delimited_field(source, size, pos + 1, '\n', MAX_COMMENT_LENGTH, comment)) {
            case FIELD_CLOSED:
                pos += comment + 2;
                break;
            case FIELD_NOT_CLOSED:
                pos = size;
                break;
            case FIELD_TOO_LONG:
                print_diagnostic(diagnostics, IN_CONVERTED, pos, MSG_COMMENT_TOO_LONG);
                ok = false;
                break;
            }
        } else if (tableRuns && size - pos >= 8) {
            // Spaces at the start of a line, which may begin with spaces before its comment.
            unsigned char* at = out.at;
            const TableStretch stretch =
                copy_through_table(out, at, source, size, pos, insideBraces, true);
            pos = stretch.pos;
            atLineStart = stretch.atLineStart;
        } else {
            // A space at the start of a line, which may begin with spaces before its comment.
            if (!insideBraces)
                *out.at++ = ' ';
            ++pos;
        }
    }
    length = static_cast<std::size_t>(out.at - out.start);
    return ok;
}

bool filter_source(const unsigned char* source, std::size_t size, unsigned char* out,
                   std::size_t& length, Diagnostics& diagnostics)
{
    if (REFERENCE_PATHS_ONLY)
        return filter_source_reference(source, size, out, length, diagnostics);
    return filter_source_fast(source, size, out, length, diagnostics);
}

bool filter_source(const unsigned char* source, std::size_t size, FilteredText& filtered,
                   Diagnostics& diagnostics)
{
    filtered.bytes.reset(new unsigned char[size]);
    return filter_source(source, size, filtered.bytes.get(), filtered.length, diagnostics);
}

namespace {

// From STOP_BELOW up, only the ';' and the braces are more than copied.
constexpr bool only_semicolon_and_braces_from_stops()
{
    for (unsigned c = STOP_BELOW; c < 256; ++c) {
        const ByteClass k = byte_classes.of[c];
        if (k != COPIED && !(k == SEMICOLON && c == ';') && k != OPEN_BRACE && k != CLOSE_BRACE)
            return false;
    }
    return byte_classes.of[static_cast<unsigned char>('"')] == QUOTE &&
           byte_classes.of[static_cast<unsigned char>('\n')] == LINE_BREAK;
}
static_assert(only_semicolon_and_braces_from_stops(),
              "a word with no byte below STOP_BELOW and no ';' is copied whole");

// The walk of one byte, as the case table takes it; true when the byte is copied.
constexpr bool walk_byte(PrepassWalk& walk, unsigned char c)
{
    if (walk.scan == WALK_TITLE) {
        if (byte_classes.of[c] == QUOTE)
            walk.scan = WALK_MAIN;
        return true;
    }
    if (walk.scan == WALK_COMMENT) {
        if (c == '\n')
            walk.scan = WALK_MAIN;
        return false;
    }
    switch (byte_classes.of[c]) {
    case LINE_BREAK:
        walk.atLineStart = true;
        return false;
    case SPACE:
        return !walk.insideBraces;
    case QUOTE:
        walk.atLineStart = false;
        walk.scan = WALK_TITLE;
        return true;
    case SEMICOLON:
        if (!walk.atLineStart)
            return true;
        walk.scan = WALK_COMMENT;
        return false;
    case OPEN_BRACE:
    case CLOSE_BRACE:
        walk.insideBraces = byte_classes.of[c] == OPEN_BRACE;
        walk.atLineStart = false;
        return true;
    case COPIED:
        break;
    }
    walk.atLineStart = false;
    return true;
}

}  // namespace

namespace {

constexpr StraightBytes build_straight_bytes(unsigned end)
{
    StraightBytes straight{};
    for (unsigned c = 0; c < end; ++c) {
        const ByteClass k = byte_classes.of[c];
        straight.of[c] = k == COPIED || k == SPACE || k == SEMICOLON || k == CLOSE_BRACE;
        straight.begins[c] = k == COPIED || k == CLOSE_BRACE;
        straight.breaks[c] = k == LINE_BREAK;
    }
    return straight;
}

// Each straight byte is copied by walk_byte from a straight walk, which it leaves straight;
// each that begins one is copied from the start of a line and leaves the walk straight; each
// line break is dropped there and leaves the walk at the start of a line.
constexpr bool straight_bytes_hold(const StraightBytes& straight)
{
    for (unsigned c = 0; c < 256; ++c) {
        const unsigned char b = static_cast<unsigned char>(c);
        PrepassWalk walk{false, false, WALK_MAIN};
        if (straight.of[c] && (!walk_byte(walk, b) || !walk_goes_straight(walk)))
            return false;
        PrepassWalk fromStart{true, false, WALK_MAIN};
        if (straight.begins[c] && (!walk_byte(fromStart, b) || !walk_goes_straight(fromStart)))
            return false;
        for (const bool atStart : {false, true}) {
            PrepassWalk broken{atStart, false, WALK_MAIN};
            if (straight.breaks[c] && (walk_byte(broken, b) || !broken.atLineStart ||
                                       broken.insideBraces || broken.scan != WALK_MAIN))
                return false;
        }
    }
    return true;
}

constexpr MainSteps build_main_steps(unsigned end)
{
    MainSteps steps{};
    for (unsigned state = 0; state < 4; ++state) {
        for (unsigned c = 0; c < end; ++c) {
            PrepassWalk walk{(state & STEP_AT_LINE_START) != 0, (state & STEP_INSIDE) != 0,
                             WALK_MAIN};
            const bool kept = walk_byte(walk, static_cast<unsigned char>(c));
            if (walk.scan == WALK_MAIN)
                steps.of[state][c] = static_cast<unsigned char>(
                    STEP_STAYS | (kept ? STEP_KEPT : 0) | main_state(walk));
        }
    }
    return steps;
}

}  // namespace

// What walk_main_line takes whole: past the start of a line, every byte from STOP_BELOW up
// keeps the walk in the main loop past the start of a line and reaches the filtered text, and
// only a brace moves it in or out of braces.
constexpr bool main_steps_keep_from_stops(const MainSteps& steps)
{
    for (unsigned inside = 0; inside < 2; ++inside) {
        for (unsigned c = STOP_BELOW; c < 256; ++c) {
            const bool after = c == '{' ? true : c == '}' ? false : inside != 0;
            if (steps.of[inside][c] != (STEP_STAYS | STEP_KEPT | (after ? STEP_INSIDE : 0)))
                return false;
        }
    }
    return true;
}

constexpr MainSteps main_steps = build_main_steps(256);
static_assert(main_steps_keep_from_stops(main_steps),
              "a stretch with no byte below STOP_BELOW is kept whole in the main line");
constexpr MainSteps main_ascii_steps = build_main_steps(0x80);
constexpr StraightBytes straight_bytes = build_straight_bytes(256);
constexpr StraightBytes straight_ascii_bytes = build_straight_bytes(0x80);
static_assert(straight_bytes_hold(straight_bytes) && straight_bytes_hold(straight_ascii_bytes),
              "straight bytes keep the walk straight, and line breaks put it at a line's start");

std::size_t walk_main_line(PrepassWalk& walk, const unsigned char* bytes, std::size_t size,
                           std::size_t pos, std::size_t& kept, bool ascii)
{
    // Past the start of a line, the bytes of a word before its first below STOP_BELOW (a line
    // break, a space, a quote; with ascii, from 0x80 too) are kept, each of them, their braces
    // settled from the last one; the others are stepped by the table.
    const MainSteps& steps = ascii ? main_ascii_steps : main_steps;
    const std::uint64_t highs = ascii ? WORD_HIGHS : 0;
    unsigned state = main_state(walk);
    while (kept > 0 && pos < size) {
        if (least_significant_first() && state < STEP_AT_LINE_START && size - pos >= 8) {
            const std::uint64_t word = load_word(bytes + pos);
            const std::uint64_t stops = bytes_below(word, STOP_BELOW) | (word & highs);
            std::size_t whole = stops == 0 ? 8 : first_marked(stops);
            whole = whole < kept ? whole : kept;
            if (whole > 0) {
                const std::uint64_t mask = byte_mask(whole);
                state = inside_after(brace_marks(word, '{') & mask, brace_marks(word, '}') & mask,
                                     state != 0)
                            ? STEP_INSIDE
                            : 0;
                pos += whole;
                kept -= whole;
                continue;
            }
        }
        const unsigned char step = steps.of[state][bytes[pos]];
        if ((step & STEP_STAYS) == 0)
            break;
        state = step & STEP_STATE;
        kept -= (step & STEP_KEPT) != 0 ? 1 : 0;
        ++pos;
    }
    walk.insideBraces = (state & STEP_INSIDE) != 0;
    walk.atLineStart = (state & STEP_AT_LINE_START) != 0;
    return pos;
}

bool walk_prepass_byte(PrepassWalk& walk, unsigned char c)
{
    return walk_byte(walk, c);
}

std::size_t walk_prepass(PrepassWalk& walk, const unsigned char* bytes, std::size_t size,
                         std::size_t pos, std::size_t& kept)
{
    // Whole words where none of their bytes changes how the next are taken: in the main loop,
    // a word with no byte below STOP_BELOW and no ';' is copied (its braces settled from the
    // last one); in a title, one without a quote; in a comment, one without a line feed is
    // dropped. The titles and comments of a filtered text are never too long here.
    while (kept > 0 && pos < size) {
        if (least_significant_first() && size - pos >= 8 &&
            (kept >= 8 || walk.scan == WALK_COMMENT)) {
            const std::uint64_t word = load_word(bytes + pos);
            if (walk.scan == WALK_MAIN && kept >= 8 && bytes_below(word, STOP_BELOW) == 0 &&
                zero_bytes(word ^ (WORD_ONES * ';')) == 0) {
                walk.atLineStart = false;
                walk.insideBraces =
                    inside_after(brace_marks(word, '{'), brace_marks(word, '}'), walk.insideBraces);
                pos += 8;
                kept -= 8;
                continue;
            }
            if (walk.scan == WALK_TITLE && kept >= 8 && zero_bytes(word ^ (WORD_ONES * '"')) == 0) {
                pos += 8;
                kept -= 8;
                continue;
            }
            if (walk.scan == WALK_COMMENT && zero_bytes(word ^ (WORD_ONES * '\n')) == 0) {
                pos += 8;
                continue;
            }
        }
        kept -= walk_byte(walk, bytes[pos++]) ? 1 : 0;
    }
    return pos;
}
