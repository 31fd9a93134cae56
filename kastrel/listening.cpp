// The events of a compile, placed in the source as read.
#include "listening.h"

#include <cstring>

#include "key_names.h"
#include "prepass_walk.h"

namespace {

void hear(const Diagnostics& diagnostics, const SourceEvent& event)
{
    diagnostics.listener->hear(diagnostics.listener->context, event);
}

// Just past the source byte that a filtered byte came from, a UTF-8 character taken whole.
std::size_t end_of_filtered(Locator& locator, std::size_t filtered)
{
    std::size_t end = read_offset_of_filtered(locator, filtered) + 1;
    while (locator.codePage != nullptr && end < locator.size &&
           (locator.source[end] & 0xC0) == 0x80)
        ++end;
    return end;
}

// The filtered stretch [from, to) as offsets in the source as read.
void place_filtered(Locator& locator, std::size_t from, std::size_t to, std::size_t& start,
                    std::size_t& end)
{
    start = read_offset_of_filtered(locator, from);
    if (to == from + 1) {  // one byte: its character from where it starts
        end = start + 1;
        while (locator.codePage != nullptr && end < locator.size &&
               (locator.source[end] & 0xC0) == 0x80)
            ++end;
    } else {
        end = to > from ? end_of_filtered(locator, to - 1) : start;
    }
}

}  // namespace

void hear_report(Diagnostics& diagnostics, bool ending)
{
    Locator& locator = *diagnostics.locator;
    const std::string& printed = printed_text(diagnostics.printed);
    for (std::size_t i = 0; i < locator.places.size(); ++i) {
        const LocatedPlace& place = locator.places[i];
        const std::size_t lineEnd =
            i + 1 < locator.places.size() ? locator.places[i + 1].prefixAt : printed.size();
        std::size_t end = lineEnd;
        if (end > place.messageAt && printed[end - 1] == '\n')
            --end;
        SourceEvent event;
        event.kind = EVENT_REPORT;
        event.start = place.offset;
        event.end = place.offset;
        event.text = printed.data() + place.messageAt;
        event.textLength = end - place.messageAt;
        event.line = printed.data() + place.prefixAt;
        event.lineLength = lineEnd - place.prefixAt;
        event.ending = ending;
        hear(diagnostics, event);
    }
    // What was heard is not kept: a compile followed this way holds no more than one report.
    diagnostics.printed.kept.clear();
    locator.places.clear();
}

void hear_comments(Diagnostics& diagnostics)
{
    Locator& locator = *diagnostics.locator;
    const unsigned char* const source = locator.source;
    const std::size_t size = locator.size;
    // The pre-pass walked over the source as read: the bytes of a UTF-8 character (all above
    // 0x7F) and those of its code-page form are alike to it where comments are concerned, as
    // no line break, quote, space or ';' is among them. A byte-order mark is no character.
    std::size_t pos = 0;
    if (locator.codePage != nullptr && size >= 3 && source[0] == 0xEF && source[1] == 0xBB &&
        source[2] == 0xBF)
        pos = 3;
    PrepassWalk walk;
    while (pos < size) {
        std::size_t kept = 1;
        pos = walk_prepass(walk, source, pos + 1, pos, kept);
        if (walk.scan != WALK_COMMENT)
            continue;
        // A comment from its ';' to its line feed, which ends it, or to the end of the source.
        SourceEvent event;
        event.kind = EVENT_COMMENT;
        event.start = pos - 1;
        const void* lineFeed = std::memchr(source + pos, '\n', size - pos);
        event.end =
            lineFeed == nullptr
                ? size
                : static_cast<std::size_t>(static_cast<const unsigned char*>(lineFeed) - source);
        hear(diagnostics, event);
        pos = event.end;
    }
}

void hear_header(Diagnostics& diagnostics, const unsigned char* text, std::size_t closePos,
                 const TranslationState& st)
{
    Locator& locator = *diagnostics.locator;
    SourceEvent event;
    event.kind = EVENT_HEADER;
    event.slot = st.currentSlot;
    event.name = st.keyName;
    event.nameLength = st.keyLength;
    event.start = read_offset_of_filtered(locator, st.tokenPos);
    event.equalsAt = read_offset_of_filtered(locator, closePos + 1);
    std::size_t last = closePos + 1;
    if (st.textPos > closePos + 1) {
        const bool comma =
            text[st.textPos] == ',' && text[st.textPos - 1] == '"' && st.textPos - 1 > closePos + 2;
        const std::size_t close = comma ? st.textPos - 1 : st.textPos;
        event.titleOpen = read_offset_of_filtered(locator, closePos + 2);
        event.titleClose = read_offset_of_filtered(locator, close);
        if (comma)
            event.commaAt = read_offset_of_filtered(locator, st.textPos);
        last = st.textPos;
    }
    event.end = end_of_filtered(locator, last);
    hear(diagnostics, event);
}

void hear_key(Diagnostics& diagnostics, const unsigned char* text, const TranslationState& st)
{
    Locator& locator = *diagnostics.locator;
    SourceEvent event;
    event.kind = EVENT_KEY;
    event.name = st.keyName;
    event.nameLength = st.keyLength;
    event.row = st.keyRow;
    event.start = read_offset_of_filtered(locator, st.tokenPos);
    const std::size_t nameAt = static_cast<std::size_t>(st.nameText - text);
    if (nameAt > st.tokenPos + 1) {  // a chain file name in angle brackets came first
        event.chainName = st.chainFileName;
        place_filtered(locator, st.tokenPos + 2, nameAt - 1, event.chainStart, event.chainEnd);
    }
    event.end = end_of_filtered(locator, st.textPos);
    hear(diagnostics, event);
}

void hear_typed(Diagnostics& diagnostics, const unsigned char* text, const TranslationState& st,
                bool typed, bool leadBefore)
{
    Locator& locator = *diagnostics.locator;
    SourceEvent event;
    event.kind = EVENT_TYPED;
    event.byte = text[st.textPos];
    event.typed = typed;
    event.trail = leadBefore;
    event.lead = st.leadPending;
    event.withLead = leadBefore && !typed;
    place_filtered(locator, st.textPos, st.textPos + 1, event.start, event.end);
    hear(diagnostics, event);
}

void hear_body(Diagnostics& diagnostics, const TranslationState& st)
{
    SourceEvent event;
    event.kind = EVENT_BODY;
    event.slot = st.currentSlot;
    // A body that outgrew its room is longer than the bytes it kept.
    event.bodyLength = st.bodyTooLong ? BODY_STORE_LIMIT + 1 : st.bodyLength;
    hear(diagnostics, event);
}
