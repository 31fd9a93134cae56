// The compile followed element by element: diagnostics with ranges, lints, tokens, hover facts
// and the slots, all in offsets of the source as read.
#include "analysis.h"

#include <cstring>

#include "char_table.h"
#include "kastrel_messages.h"
#include "key_names.h"
#include "lint_text.h"

namespace {

constexpr std::size_t BODY_NEAR_LIMIT = MAX_BODY_LENGTH * 9 / 10;  // 459 bytes: 90 %

// The compiler's messages by their text (without the line feed), and the code of each.
struct ReportKind {
    const char* message;
    const char* code;
};

// clang-format off
const ReportKind REPORT_KINDS[] = {
    {MSG_TITLE_NOT_CLOSED,      "title-not-closed"},
    {MSG_TITLE_TOO_LONG,        "title-too-long"},
    {MSG_COMMENT_TOO_LONG,      "comment-too-long"},
    {MSG_CHAIN_NAME_TOO_LONG,   "chain-name-too-long"},
    {MSG_CHAIN_NAME_NOT_CLOSED, "chain-name-not-closed"},
    {MSG_KEY_NAME_TOO_LONG,     "key-name-too-long"},
    {MSG_KEY_NAME_NOT_CLOSED,   "key-name-not-closed"},
    {MSG_BODY_TOO_LONG,         "body-too-long"},
    {MSG_NOT_ASSIGNED,          "not-assigned"},
    {MSG_NOT_UTF8,              "not-utf8"},
};
// clang-format on

bool starts_with(const char* text, std::size_t length, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    return length >= n && std::memcmp(text, prefix, n) == 0;
}

const char* report_code(const char* text, std::size_t length)
{
    if (starts_with(text, length, MSG_SKIPPED))
        return length > 10 && text[10] == '{' ? "skipped-key" : "skipped-character";
    for (const ReportKind& kind : REPORT_KINDS) {
        const std::size_t n = std::strlen(kind.message) - 1;  // without its line feed
        if (length == n && std::memcmp(text, kind.message, n) == 0)
            return kind.code;
    }
    return starts_with(text, length, "character U+") ? "cannot-type" : "message";
}

// The state of one followed compile.
struct Follower {
    const unsigned char* source;
    std::size_t size;
    const ServiceSettings* settings;
    const AnalysisWants* wants;
    Analysis* out;
    const TypingTable* typing;
    // The last report, waiting for the element it was about (which gives its range).
    bool reportWaiting = false;
    Finding report;
    std::size_t reportAt = 0;
    int slot = -1;              // the slot being filled
    std::size_t bodyStart = 0;  // just past the current header
    bool bodyEmpty = true;      // nothing of the current body met yet
    TextRange firstHeader[MACRO_SLOT_COUNT];
    bool seen[MACRO_SLOT_COUNT] = {};
    std::size_t leadStart = NO_OFFSET;  // the pending double-byte lead, typed
    unsigned char leadByte = 0;         // and its pair
    unsigned char leadScan = 0;
    int hoverSlot = -1;  // the header under the hover, told at its body's end
};

std::size_t utf8_end(const Follower& f, std::size_t pos)
{
    if (pos >= f.size)
        return f.size;
    ++pos;
    while (pos < f.size && (f.source[pos] & 0xC0) == 0x80)
        ++pos;
    return pos;
}

// Just past the spaces from pos.
std::size_t space_run_end(const Follower& f, std::size_t pos)
{
    while (pos < f.size && f.source[pos] == ' ')
        ++pos;
    return pos;
}

// The end of the line that pos is on, before its line end.
std::size_t line_end(const Follower& f, std::size_t pos)
{
    while (pos < f.size && f.source[pos] != '\n' && f.source[pos] != '\r')
        ++pos;
    return pos;
}

// The fix of a typed ';' at pos: a line end before it, the one its line ends with. A comment
// runs through a lone CR to the next line feed, so a line that ends with one ends with CR LF
// once the ';' opens a comment there: the lines after it stay as they were.
QuickFix semicolon_fix(const Follower& f, std::size_t pos)
{
    const std::string title = "Move the ';' to a line of its own, as a comment";
    const std::size_t end = line_end(f, pos);
    if (end < f.size && f.source[end] == '\r' && (end + 1 >= f.size || f.source[end + 1] != '\n')) {
        const std::string comment =
            f.settings->codePage != nullptr
                ? std::string(reinterpret_cast<const char*>(f.source) + pos, end - pos)
                : shown_utf8(f.source + pos, end - pos, nullptr);
        return QuickFix{title, {pos, end + 1}, "\r" + comment + "\r\n"};
    }
    const bool crlf = end + 1 < f.size && f.source[end] == '\r';
    return QuickFix{title, {pos, pos}, crlf ? "\r\n" : "\n"};
}

// A range for a message whose element never came (it ended the run): the element's text as
// far as the compiler read it.
TextRange ending_range(const Follower& f, const std::string& code, std::size_t at)
{
    TextRange range{at, at};
    if (at >= f.size)
        return range;
    if (code == "title-not-closed" || code == "comment-too-long" || code == "key-name-too-long" ||
        code == "key-name-not-closed" || code == "chain-name-too-long" ||
        code == "chain-name-not-closed" || code == "title-too-long") {
        range.end = line_end(f, at + 1);
        return range;
    }
    if (f.source[at] == '{') {
        // A header or a key token: up to its '}'.
        std::size_t end = at + 1;
        while (end < f.size && f.source[end] != '}' && end - at < 64)
            ++end;
        range.end = end < f.size && f.source[end] == '}' ? end + 1 : utf8_end(f, at);
        return range;
    }
    range.end = utf8_end(f, at);
    return range;
}

void add_finding(Follower& f, Finding&& finding)
{
    if (!f.wants->findings)
        return;
    if (f.out->findings.size() < MAX_DIAGNOSTICS)
        f.out->findings.push_back(std::move(finding));
    else
        ++f.out->findingsLeft;
}

bool room_for_more(const Follower& f)
{
    return f.wants->reportLines || f.out->findings.size() < MAX_DIAGNOSTICS;
}

// A lint that is on: into the findings, and the listing of --lint. Gives the finding when it
// was kept.
Finding* add_lint(Follower& f, LintKind kind, TextRange range, Severity severity,
                  std::string message, std::vector<QuickFix> fixes = {})
{
    if (!f.settings->lints[kind])
        return nullptr;
    if (f.wants->reportLines)
        f.out->lines.push_back(
            ListingLine{range.start, true, message + " [" + LINT_CODES[kind] + "]"});
    Finding finding;
    finding.range = range;
    finding.severity = severity;
    finding.code = LINT_CODES[kind];
    finding.message = std::move(message);
    finding.lint = true;
    finding.fixes = std::move(fixes);
    const std::size_t before = f.out->findings.size();
    add_finding(f, std::move(finding));
    return f.out->findings.size() > before ? &f.out->findings.back() : nullptr;
}

// The replacements of a skipped key name whose report ended the run (kastrel --strict), so
// that its element never came: the name as the report quotes it, "skipped : {NAME}".
std::vector<QuickFix> ending_key_fixes(const Finding& report)
{
    static const std::string QUOTED = "skipped : {";
    const std::string& text = report.message;
    if (text.size() <= QUOTED.size() || text.compare(0, QUOTED.size(), QUOTED) != 0 ||
        text.back() != '}')
        return {};
    // The token with its braces, as the key's element would give it.
    const std::size_t length = text.size() - QUOTED.size() + 1;
    const auto* name = reinterpret_cast<const unsigned char*>(text.data()) + QUOTED.size() - 1;
    return replacement_fixes(nearest_key_rows(name, length), report.range);
}

// The waiting report, its range known now (or guessed when its element never came).
void settle_report(Follower& f, const TextRange* range)
{
    if (!f.reportWaiting)
        return;
    f.reportWaiting = false;
    f.report.range = range != nullptr ? *range : ending_range(f, f.report.code, f.reportAt);
    if (range == nullptr && f.report.code == "skipped-key")
        f.report.fixes = ending_key_fixes(f.report);
    add_finding(f, std::move(f.report));
}

void add_token(Follower& f, std::size_t start, std::size_t end, TokenClass kind,
               unsigned modifiers = TOKEN_PLAIN)
{
    if (!f.wants->tokens || end <= start)
        return;
    std::vector<SourceToken>& tokens = f.out->tokens;
    if (!tokens.empty() && start >= tokens.back().start && start < tokens.back().end) {
        // The trail of a code page's character of two bytes stands where its lead does. (The
        // comments come first, the rest after them: a token before the last comment is no
        // such overlap.)
        SourceToken& back = tokens.back();
        if (back.kind == kind) {
            if (end > back.end)
                back.end = end;
            return;
        }
        if (back.start >= start) {
            back = SourceToken{start, end, kind, modifiers};
            return;
        }
        back.end = start;
    }
    const bool joins =
        kind == TOKEN_TYPED_TEXT || kind == TOKEN_UNTYPEABLE || kind == TOKEN_DOUBLE_BYTE;
    if (joins && !tokens.empty() && tokens.back().end == start && tokens.back().kind == kind) {
        tokens.back().end = end;
        return;
    }
    tokens.push_back(SourceToken{start, end, kind, modifiers});
}

bool under_hover(const Follower& f, std::size_t start, std::size_t end)
{
    return f.wants->hover && f.wants->hoverOffset >= start && f.wants->hoverOffset < end;
}

void set_hover(Follower& f, std::size_t start, std::size_t end, std::string text)
{
    f.out->hover.text = std::move(text);
    f.out->hover.range = TextRange{start, end};
}

void hear_report_event(Follower& f, const SourceEvent& event)
{
    settle_report(f, nullptr);
    Finding& r = f.report;
    r = Finding();
    r.message.assign(event.text, event.textLength);
    r.code = report_code(event.text, event.textLength);
    r.severity = event.ending ? SEVERITY_ERROR : SEVERITY_WARNING;
    f.reportAt = event.start;
    f.reportWaiting = true;
    if (event.ending)
        f.out->ok = false;
    if (f.wants->reportLines)
        f.out->lines.push_back(
            ListingLine{event.start, false, std::string(event.line, event.lineLength)});
}

// A report that the element at range stands for.
void settle_report_at(Follower& f, std::size_t start, const TextRange& range)
{
    if (f.reportWaiting && f.reportAt == start)
        settle_report(f, &range);
    else
        settle_report(f, nullptr);
}

void note_element(Follower& f, std::size_t end)
{
    if (f.slot >= 0)
        f.out->slots[f.slot].wholeEnd = end;
}

std::size_t stored_title_length(const Follower& f, std::size_t open, std::size_t close)
{
    if (f.settings->codePage == nullptr)
        return close - open - 1;
    std::size_t count = 0;
    std::size_t pos = open + 1;
    while (pos < close) {
        std::uint32_t codePoint = 0;
        std::size_t used = decode_utf8(f.source + pos, close - pos, codePoint);
        unsigned char bytes[2];
        count += used == 0 ? 1 : encode_code_page(*f.settings->codePage, codePoint, bytes);
        pos += used == 0 ? 1 : used;
    }
    return count;
}

void hear_header_event(Follower& f, const SourceEvent& event)
{
    const TextRange whole{event.start, event.end};
    settle_report_at(f, event.start, whole);
    const int slot = event.slot;
    SlotFacts& facts = f.out->slots[slot];
    const bool hadTitle = facts.defined && facts.titleOpen != NO_OFFSET;
    const bool titled = event.titleOpen != NO_OFFSET;
    facts.defined = true;
    facts.header = TextRange{event.start, event.equalsAt};
    if (titled) {
        facts.titleOpen = event.titleOpen;
        facts.titleClose = event.titleClose;
        facts.titleBytes = stored_title_length(f, event.titleOpen, event.titleClose);
    }
    facts.bodyKnown = false;
    facts.wholeEnd = event.end;

    if (f.seen[slot]) {
        Finding* added = add_lint(f, LINT_REDEFINED_SLOT, facts.header, SEVERITY_WARNING,
                                  redefined_slot_text(slot, !titled && hadTitle));
        if (added != nullptr) {
            added->hasRelated = true;
            added->related = f.firstHeader[slot];
            added->relatedMessage = first_definition_text(slot);
        }
    } else {
        f.seen[slot] = true;
        f.firstHeader[slot] = facts.header;
    }
    if (!is_header_name(event.name, event.nameLength, slot))
        add_lint(f, LINT_HEADER_NAME, facts.header, SEVERITY_WARNING,
                 header_name_text(shown_bytes(event.name, event.nameLength, f.settings->codePage),
                                  slot));
    if (titled) {
        for (std::size_t pos = event.titleOpen + 1; pos < event.titleClose; ++pos) {
            const unsigned char c = f.source[pos];
            if (c == '\n' || c == '\r' || c == '\t') {
                add_lint(f, LINT_TITLE_LINE_BREAK, TextRange{event.titleOpen, event.titleClose + 1},
                         SEVERITY_WARNING, title_break_text(c == '\t'));
                break;
            }
        }
    }

    f.slot = slot;
    f.bodyStart = event.end;
    f.bodyEmpty = true;
    f.leadStart = NO_OFFSET;
    add_token(f, event.start, event.equalsAt, TOKEN_SLOT_KEY);
    add_token(f, event.equalsAt, event.equalsAt + 1, TOKEN_HEADER);
    if (titled)
        add_token(f, event.titleOpen, event.titleClose + 1, TOKEN_TITLE);
    if (event.commaAt != NO_OFFSET)
        add_token(f, event.commaAt, event.commaAt + 1, TOKEN_HEADER);
    if (under_hover(f, event.start, event.end))
        f.hoverSlot = slot;
}

void hear_key_event(Follower& f, const SourceEvent& event)
{
    const TextRange token{event.start, event.end};
    settle_report_at(f, event.start, token);
    note_element(f, event.end);
    f.bodyEmpty = false;
    const bool chain = event.row >= 0 && key_name_table[event.row].scanCode == 0;
    if (event.row == KEY_NOT_FOUND) {
        add_token(f, event.start, event.end, TOKEN_UNKNOWN_KEY);
        if ((f.settings->lints[LINT_UNKNOWN_KEY] && room_for_more(f)) ||
            under_hover(f, event.start, event.end)) {
            std::vector<int> rows = nearest_key_rows(event.name, event.nameLength);
            std::vector<QuickFix> fixes = replacement_fixes(rows, token);
            // The skipped report of this token gets the same fixes.
            if (f.wants->findings && !f.out->findings.empty() &&
                f.out->findings.back().range.start == event.start &&
                f.out->findings.back().code == "skipped-key")
                f.out->findings.back().fixes = fixes;
            const std::string name =
                shown_bytes(event.name, event.nameLength, f.settings->codePage);
            if (!rows.empty())
                add_lint(f, LINT_UNKNOWN_KEY, token, SEVERITY_INFORMATION,
                         unknown_key_text(name, rows), fixes);
            if (under_hover(f, event.start, event.end))
                set_hover(
                    f, event.start, event.end,
                    unknown_key_hover(
                        shown_utf8(event.name, event.nameLength, f.settings->codePage), rows));
        } else if (f.settings->lints[LINT_UNKNOWN_KEY] && f.wants->findings &&
                   has_near_key_row(event.name, event.nameLength)) {
            ++f.out->findingsLeft;  // past the limit only counted: no suggestions are made
        }
        return;
    }
    if (chain) {
        add_token(f, event.start, event.end, TOKEN_CHAIN_CALL);
        const bool named = event.chainName != nullptr && event.chainName[0] != '\0';
        if (named) {
            const std::size_t length = std::strlen(event.chainName);
            const char* fault = chain_name_fault(event.chainName, length);
            // Spaces and line ends inside the braces never reach the name.
            for (std::size_t pos = event.chainStart; fault == nullptr && pos < event.chainEnd;
                 ++pos)
                if (f.source[pos] == ' ' || f.source[pos] == '\t' || f.source[pos] == '\n' ||
                    f.source[pos] == '\r')
                    fault = CHAIN_NAME_SPACES_DROPPED;
            if (fault != nullptr)
                add_lint(f, LINT_CHAIN_NAME, TextRange{event.chainStart, event.chainEnd},
                         SEVERITY_WARNING,
                         chain_name_text(
                             shown_bytes(reinterpret_cast<const unsigned char*>(event.chainName),
                                         length, f.settings->codePage),
                             fault));
        } else if (key_name_table[event.row].charCode == f.slot + 1) {
            add_lint(f, LINT_SELF_CALL, token, SEVERITY_WARNING, self_call_text(f.slot));
        }
        if (under_hover(f, event.start, event.end))
            set_hover(f, event.start, event.end,
                      chain_hover(event.row, event.chainName, f.settings->codePage));
        return;
    }
    unsigned modifiers = TOKEN_PLAIN;
    if (event.row >= 0) {
        const Modifier m = key_name_strokes.row[event.row].modifier;
        modifiers = m == MODIFIER_SHIFT  ? TOKEN_SHIFT
                    : m == MODIFIER_CTRL ? TOKEN_CTRL
                    : m == MODIFIER_ALT  ? TOKEN_ALT
                                         : TOKEN_PLAIN;
    }
    add_token(f, event.start, event.end, TOKEN_KEY_NAME, modifiers);
    if (under_hover(f, event.start, event.end))
        set_hover(f, event.start, event.end, key_hover(event.row));
}

void hear_typed_event(Follower& f, const SourceEvent& event)
{
    TextRange range{event.start, event.end};
    if (event.withLead && f.leadStart != NO_OFFSET)
        range.start = f.leadStart;
    settle_report_at(f, range.start, range);
    note_element(f, event.end);
    const bool first = f.bodyEmpty && f.slot >= 0;
    f.bodyEmpty = false;
    if (event.withLead) {
        // The lead was typed and taken back: the pair is one untypeable character. The lead's
        // token may have joined a run of double-byte characters before it, which keeps them.
        // Line ends, comments and bytes that type nothing (NUL) may stand between the lead and
        // this byte: the two are marked each on its own, and what lies between keeps its own.
        if (f.wants->tokens && !f.out->tokens.empty()) {
            SourceToken& lead = f.out->tokens.back();
            if (lead.kind == TOKEN_DOUBLE_BYTE && lead.start <= range.start &&
                lead.end > range.start) {
                lead.end = range.start;
                if (lead.start == lead.end)
                    f.out->tokens.pop_back();
            }
        }
        if (range.start < event.start)
            add_token(f, range.start, range.start + 1, TOKEN_UNTYPEABLE);
        add_token(f, event.start, event.end, TOKEN_UNTYPEABLE);
        if (under_hover(f, range.start, range.end))
            set_hover(f, range.start, range.end, untypeable_hover(f.source[event.start], true));
        f.leadStart = NO_OFFSET;
        return;
    }
    if (!event.typed) {
        add_token(f, event.start, event.end, TOKEN_UNTYPEABLE);
        if (under_hover(f, event.start, event.end))
            set_hover(f, event.start, event.end, untypeable_hover(event.byte, event.trail));
        f.leadStart = NO_OFFSET;
        return;
    }
    const unsigned char scan = f.typing->of[event.byte].scan;
    // A code page's character of two bytes: the lead and the trail stand at one place.
    const bool oneCharacter = event.trail && f.leadStart == event.start;
    if (event.lead) {
        f.leadStart = event.start;
        f.leadByte = event.byte;
        f.leadScan = scan;
        add_token(f, event.start, event.end, TOKEN_DOUBLE_BYTE);
    } else if (event.trail) {
        add_token(f, event.start, event.end, TOKEN_DOUBLE_BYTE);
        if (f.leadStart != NO_OFFSET && f.settings->codePage == nullptr &&
            f.source[f.leadStart] >= 0xC0)
            add_lint(f, LINT_DOUBLE_BYTE_LEAD, TextRange{f.leadStart, event.end}, SEVERITY_WARNING,
                     double_byte_lead_text(f.source[f.leadStart]));
        f.leadStart = NO_OFFSET;
    } else {
        add_token(f, event.start, event.end, TOKEN_TYPED_TEXT);
    }
    if (event.byte == ';' && !event.trail)
        add_lint(f, LINT_TYPED_SEMICOLON, range, SEVERITY_WARNING, typed_semicolon_text(),
                 {semicolon_fix(f, range.start)});
    if (event.byte == ' ' && first && event.start == f.bodyStart)
        add_lint(f, LINT_LEADING_SPACE, range, SEVERITY_WARNING, leading_space_text(f.slot),
                 {QuickFix{"Remove the space", range, ""}});
    else if (event.byte == ' ' && f.slot >= 0 && event.start > 0 &&
             (f.source[event.start - 1] == '\n' || f.source[event.start - 1] == '\r'))
        add_lint(f, LINT_LINE_START_SPACE, TextRange{event.start, space_run_end(f, event.start)},
                 SEVERITY_INFORMATION, line_start_space_text(),
                 {QuickFix{"Remove the spaces",
                           TextRange{event.start, space_run_end(f, event.start)}, ""}});
    if (under_hover(f, event.start, event.end))
        set_hover(f, event.start, event.end,
                  oneCharacter ? double_byte_hover(f.leadByte, f.leadScan, event.byte, scan)
                               : typed_hover(event.byte, scan, event.lead, event.trail));
}

void hear_body_event(Follower& f, const SourceEvent& event)
{
    settle_report(f, nullptr);
    SlotFacts& facts = f.out->slots[event.slot];
    facts.bodyKnown = true;
    facts.bodyBytes = event.bodyLength;
    if (event.bodyLength >= BODY_NEAR_LIMIT && event.bodyLength <= MAX_BODY_LENGTH)
        add_lint(f, LINT_BODY_NEAR_LIMIT, facts.header, SEVERITY_INFORMATION,
                 body_near_limit_text(event.slot, event.bodyLength));
    if (f.hoverSlot == event.slot) {
        set_hover(f, facts.header.start, facts.header.end,
                  header_hover(event.slot, facts.titleBytes, event.bodyLength));
        f.hoverSlot = -1;
    }
}

void hear_event(void* context, const SourceEvent& event)
{
    Follower& f = *static_cast<Follower*>(context);
    switch (event.kind) {
    case EVENT_COMMENT:
        f.out->comments.push_back(TextRange{event.start, event.end});
        add_token(f, event.start, event.end, TOKEN_COMMENT);
        break;
    case EVENT_HEADER:
        hear_header_event(f, event);
        break;
    case EVENT_KEY:
        hear_key_event(f, event);
        break;
    case EVENT_TYPED:
        hear_typed_event(f, event);
        break;
    case EVENT_BODY:
        hear_body_event(f, event);
        break;
    case EVENT_REPORT:
        hear_report_event(f, event);
        break;
    }
}

}  // namespace

void analyse_source(const unsigned char* source, std::size_t size, const ServiceSettings& settings,
                    const AnalysisWants& wants, Analysis& analysis)
{
    Follower f;
    f.source = source;
    f.size = size;
    f.settings = &settings;
    f.wants = &wants;
    f.out = &analysis;
    f.typing = settings.codePage != nullptr && !has_double_byte_characters(*settings.codePage)
                   ? &typing_single_byte
                   : &typing_with_leads;
    SourceListener listener;
    listener.hear = hear_event;
    listener.context = &f;
    listener.comments = wants.comments || wants.tokens;
    CompileOptions options;
    options.codePage = settings.codePage;
    options.strict = settings.strict;
    options.locate = true;
    options.sourceName = wants.sourceName;
    options.listener = &listener;
    analysis.ok = true;
    CompileResult result = compile_source(source, size, options);
    settle_report(f, nullptr);
    analysis.ok = result.ok;
    analysis.file = std::move(result.file);
    if (f.hoverSlot >= 0) {
        // The run ended inside the body under the hover.
        const SlotFacts& facts = analysis.slots[f.hoverSlot];
        set_hover(f, facts.header.start, facts.header.end,
                  header_hover(f.hoverSlot, facts.titleBytes, NO_OFFSET));
    }
}

std::string latin1_to_utf8(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (unsigned char c : bytes)
        append_utf8(text, c);
    return text;
}
