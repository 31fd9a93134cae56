// The language service over a document's UTF-8 text: its source bytes, and the analysis placed
// back in the text.
#include "language_service.h"

#include <algorithm>
#include <cstdio>

#include "analysis.h"
#include "key_names.h"
#include "lint_text.h"

// ORDER: token classes
const char* const TOKEN_CLASS_NAMES[TOKEN_CLASS_COUNT] = {
    "keyword",     // header
    "function",    // slot key
    "string",      // title
    "enumMember",  // key name
    "unknownKey",  // unknown key name
    "macro",       // chain call
    "comment",     // comment
    "typedText",   // typed text
    "untypeable",  // untypeable character
    "doubleByte",  // double-byte character
};

const char* const TOKEN_MODIFIER_NAMES[3] = {"shift", "ctrl", "alt"};

namespace {

constexpr std::size_t SAMPLE_EVERY = 64;  // bytes of the source between two samples

// The source that the compiler reads for a document, and the way back to the text.
struct DocumentSource {
    const std::string* text = nullptr;
    bool identity = true;              // with a code page the text is the source
    std::vector<unsigned char> bytes;  // without one: a byte for each character
    // Without a code page: the text offset of every SAMPLE_EVERY-th source byte.
    std::vector<std::size_t> samples;
    // Without a code page: the characters above U+00FF, which have no byte; the source is not
    // compiled then. Past MAX_DIAGNOSTICS they are only counted.
    bool faulty = false;
    std::vector<ServiceDiagnostic> faults;
    std::size_t faultsLeft = 0;
};

// The length of the character at pos in the text; a byte that begins no UTF-8 character is one.
std::size_t character_length(const std::string& text, std::size_t pos, std::uint32_t& codePoint)
{
    const unsigned char* at = reinterpret_cast<const unsigned char*>(text.data()) + pos;
    const std::size_t used = decode_utf8(at, text.size() - pos, codePoint);
    if (used == 0) {
        codePoint = at[0];
        return 1;
    }
    return used;
}

void prepare_source(const std::string& text, const ServiceSettings& settings, DocumentSource& src)
{
    src.text = &text;
    if (settings.codePage != nullptr)
        return;
    src.identity = false;
    src.bytes.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (src.bytes.size() % SAMPLE_EVERY == 0)
            src.samples.push_back(pos);
        // ASCII, up to the next sample: the bytes themselves.
        const std::size_t room = SAMPLE_EVERY - src.bytes.size() % SAMPLE_EVERY;
        std::size_t ascii = 0;
        while (ascii < room && pos + ascii < text.size() &&
               static_cast<unsigned char>(text[pos + ascii]) < 0x80)
            ++ascii;
        if (ascii > 0) {
            src.bytes.insert(src.bytes.end(), text.begin() + static_cast<std::ptrdiff_t>(pos),
                             text.begin() + static_cast<std::ptrdiff_t>(pos + ascii));
            pos += ascii;
            continue;
        }
        std::uint32_t codePoint = 0;
        const std::size_t used = character_length(text, pos, codePoint);
        if (codePoint > 0xFF) {
            src.faulty = true;
            if (src.faults.size() < MAX_DIAGNOSTICS) {
                char message[80];
                std::snprintf(message, sizeof message,
                              "character U+%04X cannot be typed without a code page",
                              static_cast<unsigned>(codePoint));
                ServiceDiagnostic fault;
                fault.range = TextRange{pos, pos + used};
                fault.severity = SEVERITY_ERROR;
                fault.code = "cannot-type";
                fault.message = message;
                src.faults.push_back(fault);
            } else {
                ++src.faultsLeft;
            }
        }
        src.bytes.push_back(static_cast<unsigned char>(codePoint));
        pos += used;
    }
}

const unsigned char* source_data(const DocumentSource& src)
{
    return src.identity ? reinterpret_cast<const unsigned char*>(src.text->data())
                        : src.bytes.data();
}

std::size_t source_size(const DocumentSource& src)
{
    return src.identity ? src.text->size() : src.bytes.size();
}

// The text offset of a source offset.
std::size_t text_offset(const DocumentSource& src, std::size_t offset)
{
    if (src.identity)
        return offset;
    if (offset >= src.bytes.size())
        return src.text->size();
    std::size_t pos = src.samples[offset / SAMPLE_EVERY];
    for (std::size_t i = offset / SAMPLE_EVERY * SAMPLE_EVERY; i < offset; ++i) {
        std::uint32_t codePoint = 0;
        pos += character_length(*src.text, pos, codePoint);
    }
    return pos;
}

// The source offset of a text offset (the character it falls in).
std::size_t source_offset(const DocumentSource& src, std::size_t offset)
{
    if (src.identity)
        return offset;
    // The last sample at or before the offset, then character by character.
    std::size_t low = 0;
    std::size_t high = src.samples.size();
    while (high - low > 1) {
        const std::size_t mid = (low + high) / 2;
        if (src.samples[mid] <= offset)
            low = mid;
        else
            high = mid;
    }
    if (src.samples.empty())
        return 0;
    std::size_t pos = src.samples[low];
    std::size_t byte = low * SAMPLE_EVERY;
    while (byte < src.bytes.size()) {
        std::uint32_t codePoint = 0;
        const std::size_t used = character_length(*src.text, pos, codePoint);
        if (pos + used > offset)
            break;
        pos += used;
        ++byte;
    }
    return byte;
}

TextRange text_range(const DocumentSource& src, TextRange range)
{
    return TextRange{text_offset(src, range.start), text_offset(src, range.end)};
}

// A text of the source's bytes shown in UTF-8.
std::string shown_text(const DocumentSource& src, const std::string& bytes)
{
    return src.identity ? bytes : latin1_to_utf8(bytes);
}

ServiceDiagnostic placed(const DocumentSource& src, const Finding& finding)
{
    ServiceDiagnostic d;
    d.range = text_range(src, finding.range);
    d.severity = finding.severity;
    d.code = finding.code;
    d.message = shown_text(src, finding.message);
    d.lint = finding.lint;
    d.hasRelated = finding.hasRelated;
    if (d.hasRelated)
        d.related = text_range(src, finding.related);
    d.relatedMessage = finding.relatedMessage;
    for (const QuickFix& fix : finding.fixes)
        d.fixes.push_back(QuickFix{fix.title, text_range(src, fix.range), fix.newText});
    return d;
}

bool analyse_document(const std::string& text, const ServiceSettings& settings,
                      const AnalysisWants& wants, DocumentSource& src, Analysis& analysis)
{
    prepare_source(text, settings, src);
    if (src.faulty)
        return false;
    analyse_source(source_data(src), source_size(src), settings, wants, analysis);
    return true;
}

// A key name or a header broken over lines may hold a comment line: the comment keeps its
// token, and the token around it is cut into the pieces before and after it. Tokens in order
// of their start; the result has no two tokens sharing a byte.
std::vector<SourceToken> cut_around_inner_tokens(const std::vector<SourceToken>& heard)
{
    std::vector<SourceToken> tokens;
    tokens.reserve(heard.size());
    for (const SourceToken& token : heard) {
        if (tokens.empty() || token.start >= tokens.back().end) {
            tokens.push_back(token);
            continue;
        }
        SourceToken outer = tokens.back();
        tokens.pop_back();
        if (outer.start < token.start)
            tokens.push_back(SourceToken{outer.start, token.start, outer.kind, outer.modifiers});
        tokens.push_back(token);
        if (token.end < outer.end)
            tokens.push_back(SourceToken{token.end, outer.end, outer.kind, outer.modifiers});
    }
    return tokens;
}

}  // namespace

std::vector<ServiceDiagnostic> document_diagnostics(const std::string& text,
                                                    const ServiceSettings& settings)
{
    std::vector<ServiceDiagnostic> diagnostics;
    DocumentSource src;
    Analysis analysis;
    std::size_t left = 0;
    if (analyse_document(text, settings, AnalysisWants(), src, analysis)) {
        for (const Finding& finding : analysis.findings)
            diagnostics.push_back(placed(src, finding));
        left = analysis.findingsLeft;
    } else {
        diagnostics = std::move(src.faults);  // their ranges are in the text already
        left = src.faultsLeft;
    }
    if (left > 0) {
        ServiceDiagnostic more;
        more.range = diagnostics.back().range;
        more.severity = SEVERITY_INFORMATION;
        more.code = "more";
        more.message = std::to_string(left) + " more";
        diagnostics.push_back(more);
    }
    return diagnostics;
}

std::vector<SourceToken> document_tokens(const std::string& text, const ServiceSettings& settings)
{
    std::vector<SourceToken> tokens;
    if (text.size() > MAX_TOKEN_TEXT)
        return tokens;
    DocumentSource src;
    Analysis analysis;
    AnalysisWants wants;
    wants.findings = false;
    wants.tokens = true;
    if (!analyse_document(text, settings, wants, src, analysis))
        return tokens;
    // The comments came first, the rest after them: one order for all.
    std::vector<SourceToken> heard = std::move(analysis.tokens);
    std::sort(heard.begin(), heard.end(),
              [](const SourceToken& a, const SourceToken& b) { return a.start < b.start; });
    tokens = cut_around_inner_tokens(heard);
    for (SourceToken& token : tokens) {
        token.start = text_offset(src, token.start);
        token.end = text_offset(src, token.end);
    }
    return tokens;
}

HoverFacts document_hover(const std::string& text, const ServiceSettings& settings,
                          std::size_t offset)
{
    DocumentSource src;
    Analysis analysis;
    AnalysisWants wants;
    wants.findings = false;
    wants.hover = true;
    prepare_source(text, settings, src);
    if (src.faulty)
        return HoverFacts();
    wants.hoverOffset = source_offset(src, offset);
    analyse_source(source_data(src), source_size(src), settings, wants, analysis);
    HoverFacts hover = analysis.hover;
    hover.range = text_range(src, hover.range);
    return hover;
}

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t';
}

// Where the line holding offset begins: after the last CR or LF before it.
std::size_t line_start(const std::string& text, std::size_t offset)
{
    while (offset > 0 && text[offset - 1] != '\n' && text[offset - 1] != '\r')
        --offset;
    return offset;
}

// Key names replace the token from its '{' through its '}' when one follows on the line (the
// rest of a name being mended), the modifiers only up to the cursor.
void add_key_completions(std::vector<Completion>& items, TextRange range, std::size_t tokenEnd)
{
    const TextRange modifierRange = range;
    range.end = tokenEnd;
    static const char HEX[] = "0123456789ABCDEF";
    for (std::size_t row = 0; row < KEY_NAME_COUNT; ++row) {
        const KeyNameEntry& key = key_name_table[row];
        const std::string name = written_key_names.row[row].text;
        Completion item;
        item.label = name;
        item.range = range;
        item.newText = name;
        item.kind = COMPLETION_KEY_NAME;
        if (key.scanCode == 0) {
            item.detail = "calls Fn+F" + std::to_string(key.charCode);
        } else {
            item.detail = {HEX[key.charCode >> 4], HEX[key.charCode & 0x0F], ' ',
                           HEX[key.scanCode >> 4], HEX[key.scanCode & 0x0F]};
        }
        items.push_back(item);
    }
    static const char* const MODIFIERS[] = {"{Shift+", "{Ctrl+", "{Alt+"};
    for (const char* modifier : MODIFIERS)
        items.push_back(Completion{modifier, "a key in a modifier bracket", modifier, modifierRange,
                                   COMPLETION_MODIFIER});
    items.push_back(Completion{"{<FILE.MAC>Fn+F1}", "calls Fn+F1 of another macro file",
                               "{<FILE.MAC>Fn+F1}", range, COMPLETION_CHAIN});
}

}  // namespace

std::vector<Completion> document_completions(const std::string& text,
                                             const ServiceSettings& settings, std::size_t offset)
{
    std::vector<Completion> items;
    if (offset > text.size())
        offset = text.size();
    const std::size_t lineAt = line_start(text, offset);
    // The last '{' on the line before the cursor, with no '}' after it.
    std::size_t brace = offset;
    for (std::size_t pos = offset; pos > lineAt; --pos) {
        if (text[pos - 1] == '}')
            break;
        if (text[pos - 1] == '{') {
            brace = pos - 1;
            break;
        }
    }
    std::size_t firstWord = lineAt;
    while (firstWord < offset && is_space(text[firstWord]))
        ++firstWord;
    const bool atLineStart = firstWord == offset || (brace == firstWord && brace < offset);
    if (atLineStart) {
        DocumentOutline outline = document_outline(text, settings);
        bool defined[MACRO_SLOT_COUNT] = {};
        for (const MacroOutline& macro : outline.macros)
            defined[macro.slot] = true;
        const TextRange range{firstWord, offset};
        for (int slot = 0; slot < static_cast<int>(MACRO_SLOT_COUNT); ++slot) {
            if (defined[slot])
                continue;
            const std::string header = "{" + slot_name(slot) + "}=\"\",";
            items.push_back(Completion{header, "defines the macro of " + slot_name(slot), header,
                                       range, COMPLETION_HEADER});
        }
    }
    if (brace < offset) {
        std::size_t end = offset;
        while (end < text.size() && text[end] != '}' && text[end] != '{' && text[end] != '\n' &&
               text[end] != '\r')
            ++end;
        add_key_completions(items, TextRange{brace, offset},
                            end < text.size() && text[end] == '}' ? end + 1 : offset);
    }
    return items;
}

DocumentOutline document_outline(const std::string& text, const ServiceSettings& settings)
{
    DocumentOutline outline;
    DocumentSource src;
    Analysis analysis;
    AnalysisWants wants;
    wants.findings = false;
    wants.comments = true;  // they fold
    if (!analyse_document(text, settings, wants, src, analysis))
        return outline;
    for (int slot = 0; slot < static_cast<int>(MACRO_SLOT_COUNT); ++slot) {
        const SlotFacts& facts = analysis.slots[slot];
        if (!facts.defined)
            continue;
        MacroOutline macro;
        macro.slot = slot;
        macro.name = slot_name(slot);
        if (facts.titleOpen != NO_OFFSET) {
            const std::size_t open = text_offset(src, facts.titleOpen) + 1;
            macro.title = text.substr(open, text_offset(src, facts.titleClose) - open);
        }
        macro.titleBytes = facts.titleBytes;
        macro.bodyBytes = facts.bodyBytes;
        macro.keystrokes = facts.bodyBytes / 2;
        macro.bodyKnown = facts.bodyKnown;
        macro.header = text_range(src, facts.header);
        macro.whole = text_range(src, TextRange{facts.header.start, facts.wholeEnd});
        macro.detail =
            outline_detail(macro.title, macro.titleBytes, macro.bodyKnown, macro.bodyBytes);
        outline.macros.push_back(macro);
        outline.folds.push_back(FoldRange{macro.whole.start, macro.whole.end, false});
    }
    // Comments that follow each other with nothing but line ends and spaces between fold as one.
    const unsigned char* source = source_data(src);
    for (std::size_t i = 0; i < analysis.comments.size(); ++i) {
        TextRange block = analysis.comments[i];
        while (i + 1 < analysis.comments.size()) {
            std::size_t pos = block.end;
            const std::size_t next = analysis.comments[i + 1].start;
            while (pos < next && (source[pos] == '\n' || source[pos] == '\r' ||
                                  source[pos] == ' ' || source[pos] == '\t'))
                ++pos;
            if (pos != next)
                break;
            block.end = analysis.comments[++i].end;
        }
        const TextRange placedBlock = text_range(src, block);
        outline.folds.push_back(FoldRange{placedBlock.start, placedBlock.end, true});
    }
    return outline;
}
