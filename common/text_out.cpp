// Handing the text on, block by block.
#include "text_out.h"

#include <cstdint>

#include "code_page_layout.h"
#include "text_check.h"

namespace {

// A character of the code pages is one of the Basic Multilingual Plane: at most 3 bytes in
// UTF-8 for each byte or pair of bytes. A block and a held lead byte fit this room, and the
// 4 bytes that a form is copied in.
constexpr std::size_t UTF8_PER_BYTE = 3;
constexpr std::size_t CONVERTED_ROOM = UTF8_PER_BYTE * (TEXT_BLOCK_SIZE + 1) + UTF8_FORM_LONGEST;
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080u;
constexpr std::size_t WORD = 8;

// The forms of the bytes below KEPT_BELOW, the same in every code page: each its own
// character, one byte long.
struct KeptForms {
    unsigned char length[KEPT_BELOW];
    char form[KEPT_BELOW][UTF8_FORM_LONGEST];
};

constexpr KeptForms build_kept_forms()
{
    KeptForms kept{};
    for (unsigned b = 0; b < KEPT_BELOW; ++b) {
        kept.length[b] = 1;
        kept.form[b][0] = static_cast<char>(b);
    }
    return kept;
}

constexpr KeptForms kept_forms = build_kept_forms();

}  // namespace

void find_byte_forms(const CodePage& codePage, ByteForms& forms)
{
    std::memcpy(forms.length, kept_forms.length, sizeof kept_forms.length);
    std::memcpy(forms.form, kept_forms.form, sizeof kept_forms.form);
    bool everyByte = true;
    for (unsigned b = KEPT_BELOW; b < 256; ++b) {
        const std::uint16_t codePoint = codePage.singleByte[b];  // a character of its own
        char form[UTF8_FORM_LONGEST] = {};
        std::size_t length = 0;
        if (codePoint != NO_CHARACTER)
            length = utf8_form(codePoint, form);
        else
            everyByte = false;
        std::memcpy(forms.form[b], form, UTF8_FORM_LONGEST);
        forms.length[b] = static_cast<unsigned char>(length);
    }
    forms.everyByteIsCharacter = everyByte;
}

namespace {

void make_forms(TextOut& out)
{
    out.forms.reset(new ByteForms);
    out.converted.reset(new char[CONVERTED_ROOM]);
    find_byte_forms(*out.codePage, *out.forms);
}

void note_bad_byte(TextOut& out, unsigned char byte)
{
    if (!out.badByteFound) {
        out.badByteFound = true;
        out.badByte = byte;
    }
}

// The character that a byte without a character of its own begins with the byte after it: its
// UTF-8 form written at to; nullptr when the two make none.
inline char* write_pair(const TextOut& out, unsigned char first, unsigned char second, char* to)
{
    const CodePage& codePage = *out.codePage;
    if (codePage.leadRow == nullptr)
        return nullptr;
    const std::uint16_t codePoint = double_byte_code_point(codePage, first, second);
    if (codePoint == NO_CHARACTER)
        return nullptr;
    return to + utf8_form(codePoint, to);
}

// Where the first marked byte of a word read from memory stands, 0 to 7 (marks not 0): the
// lowest in a machine that keeps the least significant byte first, the highest elsewhere.
std::size_t first_marked_byte(std::uint64_t marks)
{
    const std::uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    const int bit = first == 1 ? __builtin_ctzll(marks) : __builtin_clzll(marks);
    return static_cast<std::size_t>(bit) / 8;
}

// True when every byte is below 0x80: the same characters in UTF-8 and in every code page.
bool below_0x80(const char* bytes, std::size_t size)
{
    std::size_t pos = 0;
    for (; size - pos >= 4 * WORD; pos += 4 * WORD) {
        std::uint64_t words[4];
        std::memcpy(words, bytes + pos, sizeof words);
        if (((words[0] | words[1] | words[2] | words[3]) & HIGH_BITS) != 0)
            return false;
    }
    for (; pos < size; ++pos)
        if (static_cast<unsigned char>(bytes[pos]) >= 0x80)
            return false;
    return true;
}

// The block in UTF-8 at out.converted, its length returned; a byte without a character is
// noted (the first one only) and left out, or in a text refused for it ends the conversion. Bytes
// below 0x80 are the same characters in every code page: sixteen or eight at a time are copied as
// they are, up to the first of the others; then each byte of 0x80 or more that follows goes through
// its form, the next run below 0x80 back to the words.
std::size_t convert_block(TextOut& out, bool last)
{
    const ByteForms& forms = *out.forms;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(out.block.get());
    const std::size_t size = out.block == nullptr ? 0 : out.used;
    char* const start = out.converted.get();
    char* to = start;
    std::size_t pos = 0;
    if (out.leadHeld) {
        out.leadHeld = false;
        char* paired = size > 0 ? write_pair(out, out.lead, text[0], to) : nullptr;
        if (paired != nullptr) {
            to = paired;
            pos = 1;
        } else if (size == 0 && !last) {
            out.leadHeld = true;
            return 0;
        } else {
            note_bad_byte(out, out.lead);
            if (text_refused(out))
                return 0;  // the rest is not needed
        }
    }
    const unsigned char* const lengths = forms.length;
    while (pos < size) {
        if (size - pos >= 2 * WORD) {
            // Two words at once, up to the first byte of 0x80 or more in either.
            std::uint64_t words[2];
            std::memcpy(words, text + pos, sizeof words);
            const std::uint64_t high0 = words[0] & HIGH_BITS;
            const std::uint64_t high1 = words[1] & HIGH_BITS;
            std::memcpy(to, text + pos, sizeof words);
            if ((high0 | high1) == 0) {
                to += sizeof words;
                pos += sizeof words;
                continue;
            }
            const std::size_t below =
                high0 != 0 ? first_marked_byte(high0) : WORD + first_marked_byte(high1);
            to += below;
            pos += below;
        } else if (size - pos >= WORD) {
            std::uint64_t word;
            std::memcpy(&word, text + pos, WORD);
            const std::uint64_t high = word & HIGH_BITS;
            const std::size_t below = high == 0 ? WORD : first_marked_byte(high);
            std::memcpy(to, text + pos, WORD);
            to += below;
            pos += below;
            if (below == WORD)
                continue;
        }
        // Then one byte at a time while they are 0x80 or more (and each of the last seven).
        do {
            const unsigned char b = text[pos];
            const unsigned char length = lengths[b];
            if (length != 0) {
                std::memcpy(to, forms.form[b], UTF8_FORM_LONGEST);
                to += length;
                ++pos;
                continue;
            }
            if (pos + 1 == size && !last) {
                out.leadHeld = true;  // perhaps the first half of a pair that the next block ends
                out.lead = b;
                return static_cast<std::size_t>(to - start);
            }
            char* paired = pos + 1 < size ? write_pair(out, b, text[pos + 1], to) : nullptr;
            if (paired != nullptr) {
                to = paired;
                pos += 2;
                continue;
            }
            note_bad_byte(out, b);
            if (text_refused(out))
                return static_cast<std::size_t>(to - start);  // the rest is not needed
            ++pos;
        } while (pos < size && text[pos] >= 0x80);
    }
    return static_cast<std::size_t>(to - start);
}

void put(TextOut& out, const char* text, std::size_t size)
{
    if (size == 0)
        return;
    if (out.stream != nullptr) {
        // Each block comes out when it is full, as what the run prints arises; a reader that
        // has gone away does not stop the run, the failure is only noted.
        if (std::fwrite(text, 1, size, out.stream) != size || std::fflush(out.stream) != 0)
            out.writeFailed = true;
        return;
    }
    if (out.overLimit)
        return;
    if (out.kept.size() + size > out.keepLimit) {
        out.overLimit = true;
        out.kept = std::string();
        return;
    }
    // Room for all that may be kept at once, so that the text is never copied as it grows;
    // pages that it does not reach are never touched.
    if (out.kept.capacity() < out.keepLimit && out.keepLimit != SIZE_MAX)
        out.kept.reserve(out.keepLimit);
    out.kept.append(text, size);
}

}  // namespace

void hand_on_text(TextOut& out, bool last)
{
    if (out.codePage != nullptr && out.forms == nullptr)
        make_forms(out);
    if (text_only_passed(out)) {
        out.used = 0;
        return;
    }
    // A block of bytes below 0x80 alone is its own UTF-8.
    if (out.codePage != nullptr &&
        (out.leadHeld || (out.used > 0 && !below_0x80(out.block.get(), out.used)))) {
        const std::size_t length = convert_block(out, last);
        put(out, out.converted.get(), length);
    } else if (out.used > 0) {
        put(out, out.block.get(), out.used);
    }
    out.used = 0;
}

void check_text_only(TextOut& out)
{
    if (out.codePage != nullptr && out.forms == nullptr)
        make_forms(out);
    out.overLimit = true;
    out.kept = std::string();
}

void begin_byte_check(TextOut& out)
{
    if (out.used > 0)
        hand_on_text(out, false);
}

namespace {

void check_bytes(TextOut& out, const char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        check_byte(out, static_cast<unsigned char>(bytes[i]));
}

}  // namespace

void append_bytes(TextOut& out, const char* bytes, std::size_t count)
{
    // A text only checked: without the block, where there is anything to find in it.
    if (text_only_checked(out)) {
        if (!text_only_passed(out)) {
            begin_byte_check(out);
            check_bytes(out, bytes, count);
        }
        return;
    }
    while (count > 0) {
        std::size_t piece = count < TEXT_ROOM_LIMIT ? count : TEXT_ROOM_LIMIT;
        std::memcpy(text_room(out, piece), bytes, piece);
        out.used += piece;
        bytes += piece;
        count -= piece;
    }
}

const std::string& finish_text(TextOut& out)
{
    hand_on_text(out, true);
    return out.kept;
}
