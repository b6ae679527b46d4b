/*
 * Cuts text into sentences and holds the default rules that the language classes override.
 * split_segments and sentence_slices both run split_text, which works paragraph by paragraph: it
 * gathers candidate marks and enclosed spans, asks check_boundary about each candidate, then lets
 * the spans around an accepted position refuse it. check_boundary looks at the word before the
 * mark and at a bounded window after it. The boundaries are sorted before the pieces go out, since
 * quotations and list markers can add some out of order. The working lists are kept per thread and
 * reused by later calls.
 */
#include "language.h"

#include "languages/boundaries.h"
#include "languages/list_markers.h"
#include "languages/word_sets.h"
#include "log.h"
#include "paragraphs.h"
#include "unicode_text.h"

#include <algorithm>
#include <array>

namespace segmenter {

LanguageRules::~LanguageRules() = default;

const Regex &LanguageRules::terminator_regex() const
{
    return DEFAULT_TERMINATOR_REGEX();
}

std::string_view LanguageRules::period_mark() const
{
    return ".";
}

const WordSet &LanguageRules::sentence_starters() const
{
    // With the empty set abbreviation_ends_sentence answers false, so in such a language an
    // abbreviation before a full stop holds the boundary back.
    return default_sentence_starter_set();
}

// --- words --------------------------------------------------------------------

namespace {

// The piece after the last separator of the text less its trailing
// White_Space; empty when the text ends with a separator.
std::string_view last_piece(std::string_view text, bool dotSeparates)
{
    const std::string_view t = trim_end_white_space(text);
    std::size_t start = t.size();
    // Bounds the walk: this runs for each candidate, and a text without separators would otherwise
    // be walked to its start each time.
    const std::size_t floor =
        t.size() > LanguageRules::kWordScanLimit ? t.size() - LanguageRules::kWordScanLimit : 0;
    while (start > 0) {
        std::size_t prev = 0;
        const char32_t c = decode_before(t, start, &prev);
        // For "see e.g" the piece is "g" when the full stop separates and "e.g" when it does not.
        if (c == U'/' || (dotSeparates && c == U'.') || is_white_space(c))
            break;
        if (prev < floor)
            break;
        start = prev;
    }
    return t.substr(start);
}

bool is_single_capital(std::string_view word)
{
    return word.size() == 1 && is_ascii_upper(static_cast<unsigned char>(word[0]));
}

} // namespace

std::string_view LanguageRules::last_token(std::string_view text) const
{
    return last_piece(text, false);
}

std::string_view LanguageRules::last_word(std::string_view text) const
{
    return last_piece(text, true);
}

bool LanguageRules::is_exclamation_word(std::string_view word) const
{
    return word == "Yahoo" || word == "Yum";
}

bool LanguageRules::ends_with_exclamation_word(std::string_view text) const
{
    return is_exclamation_word(last_word(text));
}

bool LanguageRules::is_abbreviation_before(std::string_view text, std::string_view mark) const
{
    if (mark != ".")
        return false;
    const std::string_view w = last_word(text);
    return !w.empty() && word_set_contains_lowercase(abbreviations(), w);
}

bool LanguageRules::is_abbreviation_word(std::string_view word, std::string_view mark) const
{
    return mark == "." && !word.empty() && word_set_contains_lowercase(abbreviations(), word);
}

bool LanguageRules::is_longer_abbreviation(std::string_view text, std::size_t length) const
{
    const std::string_view token = last_token(text);
    // The token keeps its inner full stops. For "at 9 p.m" with the word "m" the length is 1 and
    // the token "p.m" has 3 bytes, so it is looked up; a token no longer than the word is not.
    return token.size() > length && word_set_contains_lowercase(abbreviations(), token);
}

// The capital counts as an initial when the word before it starts with an ASCII capital, or when
// another initial follows in the window. position is the byte offset of the full stop.
bool LanguageRules::is_initial(std::string_view text, uint64_t position, std::string_view word,
                               std::string_view window) const
{
    if (!is_single_capital(word))
        return false;
    position = std::min<uint64_t>(position, text.size());
    std::size_t cut = 0;
    if (position > 1) {
        // The character holding the byte before the full stop (the letter, or
        // White_Space between letter and stop); the scan starts before it.
        std::size_t at = floor_boundary(text, position - 1);
        // last_word is empty for text that ends in a separator, so separators are stepped over
        // first. In "the U.S" with position 7, at starts at 6, passes the full stop and cut
        // becomes 5; the previous word is "U".
        while (at > 0) {
            std::size_t prev = 0;
            const char32_t c = decode_before(text, at, &prev);
            if (!(is_white_space(c) || c == U'.' || c == U'/')) {
                cut = at;
                break;
            }
            at = prev;
        }
    }
    const std::string_view previous = last_word(text.substr(0, cut));
    if (!previous.empty() && is_ascii_upper(static_cast<unsigned char>(previous[0])))
        return true;
    return starts_with_initial(window);
}

bool LanguageRules::is_initial_before(std::string_view text, std::string_view window) const
{
    return is_initial(text, text.size(), last_word(text), window);
}

bool LanguageRules::starts_with_sentence_starter(std::string_view text) const
{
    const WordSet &starters = sentence_starters();
    if (starters.empty())
        return false;
    const std::string_view t = trim_start_white_space(text);
    if (t.empty())
        return false;
    std::size_t end = 0;
    while (end < t.size()) {
        std::size_t len = 0;
        const char32_t c = decode_at(t, end, &len);
        // An apostrophe does not end the word, so "Don't" is compared whole; " However, it" gives
        // "However".
        if (is_white_space(c) || c == U'!' || c == U',' || c == U'.' || c == U'?' || is_terminal(c))
            break;
        end += len;
    }
    if (end == 0)
        return false;
    return word_set_contains(starters, t.substr(0, end));
}

// Asked when an abbreviation or initial would hold the boundary back; true lifts that hold.
// Nothing lifts it unless the window opens with a sentence starter.
bool LanguageRules::abbreviation_ends_sentence(std::string_view text, uint64_t position, std::string_view word,
                                               std::string_view window) const
{
    if (!starts_with_sentence_starter(window))
        return false;
    const std::string_view before = text.substr(0, std::min<uint64_t>(position, text.size()));
    if (word.empty())
        return is_longer_abbreviation(before, 0);
    // In "the U.S. The court" the word is "S", so the sentence may end.
    if (is_ascii_upper(static_cast<unsigned char>(word[0])))
        return true;
    if (is_longer_abbreviation(before, word.size()))
        return true;
    // A single letter is not enough by itself: "etc" can end a sentence here if the set holds it
    // as written, "p" cannot. The first character is measured so that a multi-byte letter also
    // counts as one.
    std::size_t firstLen = 0;
    decode_at(word, 0, &firstLen);
    return word.size() > firstLen && word_set_contains(abbreviations(), word);
}

// --- windows and continuation tests --------------------------------------------------

std::string_view LanguageRules::lookahead_window(std::string_view text, uint64_t position) const
{
    if (position >= text.size())
        return {};
    const std::size_t start = floor_boundary(text, position);
    const std::size_t end = ceil_boundary(text, std::min<std::size_t>(text.size(), position + kLookaheadWindow));
    return text.substr(start, end - start);
}

bool LanguageRules::starts_with_space_then_lowercase(std::string_view text) const
{
    return starts_with_space_and_lowercase(text);
}

bool LanguageRules::starts_like_continuation(std::string_view text) const
{
    if (!text.empty()) {
        const auto b = static_cast<unsigned char>(text[0]);
        // No blank is skipped: the "14" after the stop in "3.14" matches, while a lower-case word
        // after a blank does not match here.
        if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9'))
            return true;
    }
    const std::string_view rest = strip_leading_quotes(text);
    return !rest.empty() && rest[0] == ',';
}

// --- enclosed passages ---------------------------------------------------------

std::vector<EnclosedSpan> LanguageRules::collect_spans(std::string_view text) const
{
    std::vector<EnclosedSpan> spans;
    for (const RegexMatch &m : quotes_matches(text)) {
        const QuotePair *pair = quote_pair_for_opener(text.substr(m.start));
        if (!pair)
            throw InternalError("QUOTES_REGEX match must start with a known pair opener");
        spans.push_back({m.start, m.end, pair, SpanKind::Quotation, SpanStatus::Protected});
    }
    collect_quote_spans(text, spans);
    for (const RegexMatch &m : bracket_matches(text))
        spans.push_back({m.start, m.end, nullptr, SpanKind::Bracket, SpanStatus::Protected});
    for (const RegexMatch &m : email_matches(text))
        spans.push_back({m.start, m.end, nullptr, SpanKind::Email, SpanStatus::Protected});
    std::stable_sort(spans.begin(), spans.end(),
                     [](const EnclosedSpan &a, const EnclosedSpan &b) { return a.start < b.start; });
    classify_quote_spans(text, spans);
    return spans;
}

bool LanguageRules::span_allows_boundary(std::string_view text, const EnclosedSpan &span, uint64_t start,
                                         uint64_t end) const
{
    switch (span.status) {
    case SpanStatus::Protected:
        return false;
    case SpanStatus::Open:
        return true;
    default:
        return period_ends_sentence_in_quote(text, start, end);
    }
}

// Accepts only a lone full stop with an ASCII capital after it, and refuses when a single capital
// or an abbreviation stands before it; a run of marks, "?" and "!" are refused at once.
bool LanguageRules::period_ends_sentence_in_quote(std::string_view text, uint64_t start, uint64_t end) const
{
    if (end != start + 1 || text[start] != '.')
        return false;
    const std::string_view after = trim_start_white_space(lookahead_window(text, end));
    if (after.empty() || !is_ascii_upper(static_cast<unsigned char>(after[0])))
        return false;
    const std::string_view before = text.substr(0, start);
    const std::string_view w = last_word(before);
    if (w.empty() || is_single_capital(w))
        return false;
    if (is_abbreviation_before(before, period_mark()) || is_longer_abbreviation(before, w.size()))
        return false;
    // A last word that is just a quote mark needs no more evidence. Otherwise the next word must
    // be a sentence starter, so a language with an empty starter set accepts nothing else here.
    if (is_symmetric_quote(w))
        return true;
    return starts_with_sentence_starter(after);
}

// Takes the text behind a quotation; nullopt means the sentence goes on past it, as in "Stop!" he
// said.
std::optional<std::size_t> LanguageRules::offset_after_quote(std::string_view after) const
{
    if (starts_like_continuation(trim_white_space(after)))
        return std::nullopt;
    // The untrimmed text is tested too: the shared pattern steps over non-word characters, so a
    // dash before a lower-case word also means the sentence goes on.
    if (starts_as_continuation(after))
        return std::nullopt;
    // Passes blanks and marks but counts characters, not bytes. Two spaces give 2; one U+3000,
    // three bytes long, gives a count of 1, which ceil_boundary raises to 3 so that the offset
    // does not split the character.
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < after.size() && count < 127) {
        std::size_t len = 0;
        const char32_t c = decode_at(after, pos, &len);
        if (!(is_white_space(c) || c == U'!' || c == U'.' || c == U'?' || is_terminal(c)))
            break;
        ++count;
        pos += len;
    }
    // The count of characters taken as a byte offset, as the rules define it.
    return ceil_boundary(after, std::min(count, after.size()));
}

uint64_t LanguageRules::extend_over_closing_quote(std::string_view text, uint64_t p, const EnclosedSpans &spans) const
{
    // A span beginning at p means the mark there opens it, so the boundary stays in front.
    if (spans.any_starts_at(p))
        return p;
    // The first bytes of the closers: any other byte at p starts none.
    static const std::array<bool, 256> closerLeads = [] {
        std::array<bool, 256> l{};
        for (const std::string_view c : CLOSING_QUOTES())
            l[static_cast<unsigned char>(c[0])] = true;
        return l;
    }();
    if (p < text.size() && !closerLeads[static_cast<unsigned char>(text[p])])
        return p;
    std::string_view closer;
    for (const std::string_view c : CLOSING_QUOTES()) {
        if (text.substr(p, c.size()) == c && is_closing_symmetric_quote(text, p, c, spans)) {
            closer = c;
            break;
        }
    }
    if (closer.empty())
        return p;
    if (is_symmetric_quote(closer) && !spans.empty()) {
        // When a span with this mark has already ended by p, and a blank and an ASCII capital
        // follow the mark, the boundary stays in front of the mark.
        if (spans.first_symmetric_span_ending_by(closer, p)) {
            const std::size_t after = p + closer.size();
            if (after < text.size() && is_white_space(decode_at(text, after))) {
                const std::string_view rest = trim_start_white_space(text.substr(after));
                if (!rest.empty() && is_ascii_upper(static_cast<unsigned char>(rest[0])))
                    return p;
            }
        }
    }
    // Blanks and further marks behind the closer also go to the ending sentence. Where the text
    // from p on is the closer, a blank, a full stop, a blank and "Next", a one-byte closer takes q
    // to p + 1, p + 2, p + 3 and then p + 4, the N.
    uint64_t q = p + closer.size();
    q += leading_space_length(text.substr(q));
    const Regex &terminators = terminator_regex();
    // The identity of the regex object picks the plain code; a rule set with its own pattern must
    // go through match_at, as the plain code knows just the default marks.
    const bool defaultTerminators = &terminators == &DEFAULT_TERMINATOR_REGEX();
    while (q < text.size()) {
        const auto m = defaultTerminators ? default_terminator_match_at(text, q) : terminators.match_at(text, q);
        // An empty match would leave q where it is, and the loop would not end.
        if (!m || m->start != q || m->end <= q)
            break;
        q = m->end;
        q += leading_space_length(text.substr(q));
    }
    return q;
}

// --- the boundary test -------------------------------------------------------

BoundaryDecision LanguageRules::check_boundary(std::string_view text, uint64_t start, uint64_t end) const
{
    const BoundaryDecision reject{false, end};
    const std::string_view m = text.substr(start, end - start);
    const std::string_view W = lookahead_window(text, end);
    const bool hasPrevious = start > 0;

    // A citation right after the mark decides before the other tests and stays with the ending
    // sentence; the spans can still refuse the position in split_text.
    if (const std::size_t citation = citation_length(W))
        return {true, end + citation};

    // The match is compared with the byte length of its first character, so "…" with its three
    // bytes is one mark and "..." is a run.
    std::size_t firstLen = 0;
    if (!m.empty())
        decode_at(m, 0, &firstLen);
    bool fullStopTreatment = false;
    if (m.size() > firstLen) {
        if (starts_with_space_then_lowercase(W))
            return reject;
        // A run glued between a word and a lower-case letter or digit, as in "wait...what", is no
        // boundary.
        if (hasPrevious && !is_white_space(decode_before(text, start)) && !W.empty()) {
            const auto b = static_cast<unsigned char>(W[0]);
            if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9'))
                return reject;
        }
    } else {
        // Comes before the abbreviation tests, so a continuation refuses the boundary before a
        // sentence starter could allow it.
        if (starts_like_continuation(W))
            return reject;
        if (m.size() == 1) {
            const char ch = m[0];
            const char before = hasPrevious ? text[start - 1] : '\0';
            // "Really ? yes" goes on: a mark set off by a space or tab is held to the wider
            // continuation pattern.
            if ((ch == '!' || ch == '?') && hasPrevious && (before == ' ' || before == '\t')
                && starts_as_continuation(W))
                return reject;
            // Holds "4.B12" together: a digit before the stop, a letter directly after it and a
            // digit anywhere in the window.
            if (ch == '.' && hasPrevious && before >= '0' && before <= '9' && !W.empty()) {
                const char32_t first = decode_at(W, 0);
                const bool letter =
                    first < 0x80 ? (is_ascii_lower(first) || is_ascii_upper(first)) : is_alphabetic(first);
                if (letter && W.find_first_of("0123456789") != std::string_view::npos)
                    return reject;
            }
            fullStopTreatment = ch == '.';
        }
    }

    const std::string_view w = last_word(text.substr(0, start));
    if (fullStopTreatment && !w.empty()) {
        // A capital that is no initial still goes to the abbreviation lookup below. "the U.S.
        // Army" is refused here; "the U.S. The court" passes where "The" is a sentence starter.
        if (is_single_capital(w) && is_initial(text, start, w, W)) {
            if (!abbreviation_ends_sentence(text, start, w, W))
                return reject;
        } else if (word_set_contains_lowercase(abbreviations(), w)) {
            if (!abbreviation_ends_sentence(text, start, w, W))
                return reject;
        }
    }
    if (is_exclamation_word(w))
        return reject;

    // Blanks after the mark belong to the ending sentence, as far as the window shows them.
    return {true, end + leading_space_length(W)};
}

// --- the engine ---------------------------------------------------------------

namespace {

// Running character count for ascending byte offsets.
class CharCounter
{
public:
    explicit CharCounter(std::string_view text)
        : m_text(text)
    {
    }
    // Counts just the bytes passed since the last call, so a whole split reads the text once for
    // this. In "é. B" at(3) gives 2, since é takes two bytes.
    uint64_t at(std::size_t byte)
    {
        if (byte < m_byte) { // never for ascending use; stays exact regardless
            m_byte = 0;
            m_chars = 0;
        }
        m_chars += count_chars(m_text.substr(m_byte, byte - m_byte));
        m_byte = byte;
        return m_chars;
    }

private:
    std::string_view m_text;
    std::size_t m_byte = 0;
    uint64_t m_chars = 0;
};

// Gives the last character before end, blanks aside, if it is a terminal: "Really?! " gives "!".
// It looks back through the paragraph, not only the sentence.
std::optional<std::string> terminator_before(std::string_view paragraph, std::size_t end)
{
    const std::string_view t = trim_end_white_space(paragraph.substr(0, end));
    if (t.empty())
        return std::nullopt;
    std::size_t s = 0;
    const char32_t c = decode_before(t, t.size(), &s);
    if (!is_terminal(c))
        return std::nullopt;
    return std::string(t.substr(s));
}

} // namespace

namespace {

// The engine: cuts the text into paragraphs and each paragraph into
// sentences, handing every piece to `emit(byteStart, byteEnd, isBreak,
// paragraph, endInParagraph)` in order.
template<typename Emit>
void split_text(const LanguageRules &rules, std::string_view text, Emit &&emit)
{
    // The working lists are kept per thread: the splitter is called for each
    // paragraph of a chapter, most of them short, where allocating them
    // afresh costs as much as the splitting.
    struct Scratch
    {
        std::vector<TextRange> paragraphs;
        std::vector<TextRange> breaks;
        std::vector<TerminatorMatch> candidates;
        std::vector<uint64_t> boundaries;
    };
    // emit must not start another split on the same thread: that would refill these lists while
    // the loops below still read them.
    thread_local Scratch scratch;
    std::vector<TextRange> &paragraphs = scratch.paragraphs;
    std::vector<TextRange> &breaks = scratch.breaks;
    std::vector<TerminatorMatch> &candidates = scratch.candidates;
    std::vector<uint64_t> &boundaries = scratch.boundaries;
    paragraphs.clear();
    breaks.clear();
    cut_paragraphs(text, paragraphs, &breaks);
    for (std::size_t pi = 0; pi < paragraphs.size(); ++pi) {
        if (pi > 0) {
            // breaks[pi - 1] is the gap before paragraph pi, so cut_paragraphs must give a break
            // between each two paragraphs.
            const TextRange &br = breaks[pi - 1];
            emit(br.start, br.end, true, std::string_view(), 0);
        }
        const TextRange &para = paragraphs[pi];
        const std::string_view p = text.substr(para.start, para.end - para.start);
        const uint64_t len = p.size();

        // The leading 0 starts the first sentence and keeps boundaries.back() valid below.
        boundaries.assign(1, 0);
        collect_terminator_matches(p, rules.terminator_regex(), candidates);
        std::vector<EnclosedSpan> spanList = rules.collect_spans(p);
        const std::vector<uint64_t> markers = find_list_markers(p);
        if (!markers.empty()) {
            for (std::size_t i = 0; i < markers.size(); ++i) {
                // Each item runs to the next marker: markers 0 and 12 in 30 bytes give the spans 0
                // to 12 and 12 to 30. Being Protected, they refuse the candidates inside them, so
                // a list is cut at its markers.
                const uint64_t end = i + 1 < markers.size() ? markers[i + 1] : len;
                spanList.push_back({markers[i], end, nullptr, SpanKind::ListItem, SpanStatus::Protected});
            }
            std::stable_sort(spanList.begin(), spanList.end(),
                             [](const EnclosedSpan &a, const EnclosedSpan &b) { return a.start < b.start; });
        }
        const EnclosedSpans spans(p, std::move(spanList));

        for (const TerminatorMatch &cand : candidates) {
            const BoundaryDecision d = rules.check_boundary(p, cand.start, cand.end);
            if (!d.accepted)
                continue;
            const uint64_t position = d.position;
            const EnclosedSpan *blocker = nullptr;
            // More than one span can lie around a position, so the walk goes on past a span that
            // allows the boundary; a single refusal blocks it.
            for (auto i = spans.next_span_around(position, 0); i; i = spans.next_span_around(position, *i + 1)) {
                const EnclosedSpan &s = spans.items()[*i];
                if (!rules.span_allows_boundary(p, s, cand.start, cand.end)) {
                    blocker = &s;
                    break;
                }
            }
            if (!blocker) {
                push_boundary_position(boundaries, rules.extend_over_closing_quote(p, position, spans));
                continue;
            }
            // Inside a bracket, an e-mail address or a list item the candidate is simply dropped.
            if (blocker->kind != SpanKind::Quotation)
                continue;
            // A stop right before the quotation's closing mark: the sentence
            // may end after the mark.
            bool beforeCloser = false;
            // When the paragraph is "Go." Next with its quote marks, the quotation covers 0 to 5
            // and the position is 4, one byte before its end. offset_after_quote then adds 1 for
            // the blank, and the boundary is 6.
            for (const std::string_view c : CLOSING_QUOTES()) {
                if (c.size() <= blocker->end && p.substr(blocker->end - c.size(), c.size()) == c
                    && position + c.size() == blocker->end) {
                    beforeCloser = true;
                    break;
                }
            }
            if (!beforeCloser)
                continue;
            const auto k = rules.offset_after_quote(rules.lookahead_window(p, blocker->end));
            if (!k)
                continue;
            push_boundary_position(boundaries, blocker->end + *k);
        }

        for (const uint64_t m : markers) {
            if (m != 0)
                boundaries.push_back(m);
        }
        // Quotation ends and list markers can arrive out of order, and a duplicate would make an
        // empty piece.
        std::sort(boundaries.begin(), boundaries.end());
        boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
        // Closes the last sentence even without a mark. An empty paragraph has len 0, which equals
        // the 0 already there, and emits nothing.
        if (boundaries.back() != len)
            boundaries.push_back(len);

        for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
            // For "Hi. Go." the boundaries 0, 4 and 7 give "Hi. " and "Go.".
            const uint64_t a = boundaries[i];
            const uint64_t b = boundaries[i + 1];
            if (a >= len || b > len)
                continue;
            if (floor_boundary(p, a) != a || floor_boundary(p, b) != b)
                throw InternalError("sentence boundary off a character boundary");
            emit(para.start + a, para.start + b, false, p, b);
        }
    }
}

} // namespace

std::vector<SpanRecord> LanguageRules::split_segments(std::string_view text) const
{
    std::vector<SpanRecord> records;
    if (text.empty())
        return records;
    records.reserve(std::max<std::size_t>(1, text.size() / 50));
    CharCounter chars(text);
    split_text(*this, text,
               [&](std::size_t start, std::size_t end, bool isBreak, std::string_view paragraph, uint64_t b) {
                   SpanRecord r;
                   r.text = text.substr(start, end - start);
                   r.byte_start = start;
                   r.byte_end = end;
                   // The start is asked before the end to keep the offsets ascending; otherwise
                   // CharCounter would count again from the beginning.
                   r.char_start = chars.at(start);
                   r.char_end = chars.at(end);
                   if (isBreak)
                       r.is_paragraph_break = 1;
                   else
                       r.terminator = terminator_before(paragraph, b);
                   records.push_back(std::move(r));
               });
    return records;
}

// The slices point into text, so its storage must outlive them. Paragraph breaks come out as
// slices too, and empty pieces are left out.
std::vector<std::string_view> LanguageRules::sentence_slices(std::string_view text) const
{
    // The same pieces as split_segments, without the character counts and
    // terminators that only the tagged answer carries.
    std::vector<std::string_view> out;
    if (text.empty())
        return out;
    split_text(*this, text, [&](std::size_t start, std::size_t end, bool, std::string_view, uint64_t) {
        if (end > start)
            out.push_back(text.substr(start, end - start));
    });
    return out;
}

} // namespace segmenter
