/*
 * Turns a text into the offsets where its list items begin, working in two stages. Each line is
 * first scanned for candidates: the classifier names a marker's kind and byte length, and a second
 * check demands a blank and more text on the line after it. The finder then pools the candidates
 * of all lines, relabels ambiguous single letters, drops crowded ones and lets one kind win.
 * Nothing is kept between calls; the candidate vector is the only thing passed along, and its
 * ascending order matters to the later steps.
 */
#include "list_markers.h"

#include "unicode_text.h"

#include <algorithm>
#include <array>

namespace segmenter {

namespace {

// Each of these code points takes three bytes in UTF-8, with a first byte of 0xE0 or more. The
// classifier relies on both facts: a two-byte character such as U+00B7 added here would never be
// looked up.
constexpr std::array<char32_t, 21> kBullets = {0x2022, 0x2043, 0x204C, 0x204D, 0x25A0, 0x25A1, 0x25AA,
                                               0x25AB, 0x25B6, 0x25B8, 0x25BA, 0x25C6, 0x25C7, 0x25CB,
                                               0x25CF, 0x25E6, 0x2605, 0x2606, 0x27A2, 0x27A3, 0x27A4};

// Tests membership only; the order of letters in a numeral is not checked, so "mix." classifies
// just as "xiv." does.
bool is_numeral_letter(unsigned char b)
{
    switch (b) {
    case 'c': case 'd': case 'i': case 'l': case 'm': case 'v': case 'x':
    case 'C': case 'D': case 'I': case 'L': case 'M': case 'V': case 'X':
        return true;
    default:
        return false;
    }
}

bool is_blank(char ch)
{
    return ch == ' ' || ch == '\t';
}

bool is_ascii_letter(unsigned char b)
{
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

bool is_digit(unsigned char b)
{
    return b >= '0' && b <= '9';
}

} // namespace

// The order of the tests decides the kind, and the length covers the marker without the blanks
// after it. What follows the marker is left to the caller: "3.14" yields a Number of length 2 here
// and is refused later because no blank follows.
std::optional<ClassifiedMarker> classify_list_marker(std::string_view t)
{
    if (t.empty())
        return std::nullopt;
    // Unsigned bytes are needed for the comparison with 0xE0, since a signed char would make those
    // bytes negative.
    const auto at = [&t](std::size_t i) { return static_cast<unsigned char>(t[i]); };
    // 1. bullet characters
    if (at(0) >= 0xE0) {
        std::size_t len = 0;
        const char32_t c = decode_at(t, 0, &len);
        if (std::find(kBullets.begin(), kBullets.end(), c) != kBullets.end())
            return ClassifiedMarker{ListMarkerKind::Bullet, 3};
    }
    // 2. parenthesised enumerators
    if (at(0) == '(') {
        const std::size_t close = t.find(')', 1);
        if (close != std::string_view::npos && close - 1 >= 1) {
            const std::size_t n = close - 1;
            bool numerals = true;
            for (std::size_t i = 1; i <= n && numerals; ++i)
                numerals = is_numeral_letter(at(i));
            // Accepts "(iv)", "(7)", "(b)" and "(12)", but not "(123)" or "(ab)". These share the
            // Bullet kind, so a single one at a line start can settle the winner.
            if (numerals || (n == 1 && (is_digit(at(1)) || is_ascii_letter(at(1))))
                || (n == 2 && is_digit(at(1)) && is_digit(at(2))))
                return ClassifiedMarker{ListMarkerKind::Bullet, n + 2};
        }
    }
    // 3. numerals written in letters
    std::size_t i = 0;
    while (i < t.size() && is_numeral_letter(at(i)))
        ++i;
    // A lone letter such as "i)" falls through to the letter tests below, because only its
    // neighbours can show whether it is a numeral. "iv.)" stops at i = 2 and gives length 4.
    if (i >= 2 && i < t.size()) {
        if (at(i) == ')')
            return ClassifiedMarker{ListMarkerKind::LetterNumeral, i + 1};
        if (at(i) == '.')
            return ClassifiedMarker{ListMarkerKind::LetterNumeral, i + 1 < t.size() && at(i + 1) == ')' ? i + 2 : i + 1};
    }
    // 4. numbers
    std::size_t j = 0;
    while (j < t.size() && is_digit(at(j)))
        ++j;
    if (j >= 1 && j < t.size()) {
        if (at(j) == ')')
            return ClassifiedMarker{ListMarkerKind::Number, j + 1};
        if (at(j) == '.')
            return ClassifiedMarker{ListMarkerKind::Number, j + 1 < t.size() && at(j + 1) == ')' ? j + 2 : j + 1};
    }
    // 5. dashes
    if (at(0) == '-' || at(0) == '*' || at(0) == '+')
        return ClassifiedMarker{ListMarkerKind::Dash, 1};
    // 6.
    if (t.size() < 2)
        return std::nullopt;
    // 7. a letter and ")" or ".)"
    if (is_ascii_letter(at(0))) {
        if (at(1) == ')')
            return ClassifiedMarker{ListMarkerKind::LetterParen, 2};
        if (at(1) == '.' && t.size() >= 3 && at(2) == ')')
            return ClassifiedMarker{ListMarkerKind::LetterParen, 3};
    }
    // 8. a lower-case letter and "."
    if (at(0) >= 'a' && at(0) <= 'z' && at(1) == '.')
        return ClassifiedMarker{ListMarkerKind::LetterDot, 2};
    return std::nullopt;
}

std::optional<char32_t> char_after_blanks(std::string_view t)
{
    std::size_t i = 0;
    while (i < t.size() && is_blank(t[i]))
        ++i;
    // At least one blank is required, and a marker with nothing after it on its line is no item.
    if (i == 0 || i >= t.size())
        return std::nullopt;
    const char32_t c = decode_at(t, i);
    if (c == U'\n' || c == U'\r')
        return std::nullopt;
    return c;
}

void scan_line_for_list_markers(std::string_view text, std::size_t line_start, std::size_t line_end,
                                std::vector<ListMarkerCandidate> &candidates)
{
    std::size_t p = line_start;
    while (p < line_end && is_blank(text[p]))
        ++p;
    if (p < line_end) {
        const std::string_view rest = text.substr(p, line_end - p);
        if (const auto m = classify_list_marker(rest)) {
            if (char_after_blanks(rest.substr(m->length)))
                candidates.push_back({line_start, static_cast<uint8_t>(text[p]), m->kind, 1});
        }
    }
    // A marker inside the line is kept only when it is a bullet character
    // (its first byte 0xE0 or more) or it ends with ")": a line with neither
    // holds none, and its words need not be tried one by one.
    bool mayHoldMarker = false;
    for (std::size_t i = p; i < line_end && !mayHoldMarker; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        mayHoldMarker = b == ')' || b >= 0xE0;
    }
    if (!mayHoldMarker)
        return;
    std::size_t q = p;
    // Each pass skips one word and the blanks after it, so q always advances, even on continue.
    // The first word is passed over because it was tried above.
    while (q < line_end) {
        std::size_t blank = q;
        while (blank < line_end && !is_blank(text[blank]))
            ++blank;
        if (blank >= line_end)
            break;
        std::size_t after = blank;
        while (after < line_end && is_blank(text[after]))
            ++after;
        if (after >= line_end || text[after] == '\n' || text[after] == '\r')
            break;
        q = after;
        const std::string_view rest = text.substr(q, line_end - q);
        const auto m = classify_list_marker(rest);
        if (!m)
            continue;
        // Inside a line a number or letter with a dot may simply end a sentence, as in "in 1990.
        // The", so "2." is refused while "2)" and "2.)" stay.
        const bool endsWithDot = rest[m->length - 1] == '.';
        if ((m->kind == ListMarkerKind::Number || m->kind == ListMarkerKind::LetterDot
             || m->kind == ListMarkerKind::LetterNumeral)
            && endsWithDot)
            continue;
        if (m->kind == ListMarkerKind::Dash)
            continue;
        const auto c = char_after_blanks(rest.substr(m->length));
        // A lower-case continuation marks a reference in running prose, as in "see (a) below".
        // Markers at a line start are not held to this.
        if (!c || is_ascii_lower(*c) || (*c >= 0x80 && is_lowercase(*c)))
            continue;
        candidates.push_back({q, static_cast<uint8_t>(text[q]), m->kind, 0});
    }
}

std::vector<uint64_t> find_list_markers(std::string_view text)
{
    std::vector<ListMarkerCandidate> candidates;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        scan_line_for_list_markers(text, start, end, candidates);
        start = end;
    }
    if (candidates.empty())
        return {};

    // In scan order already; keep one candidate per position.
    std::vector<ListMarkerCandidate> unique;
    unique.reserve(candidates.size());
    for (const auto &c : candidates) {
        if (unique.empty() || unique.back().position != c.position)
            unique.push_back(c);
    }

    const bool anyNumeral = std::any_of(unique.begin(), unique.end(), [](const ListMarkerCandidate &c) {
        return c.marker_kind == ListMarkerKind::LetterNumeral;
    });
    // With "i) ii) iii)" the first is classed as LetterParen and the others as LetterNumeral;
    // relabelling joins them. It must come before the counting, which works per kind.
    if (anyNumeral) {
        for (auto &c : unique) {
            if ((c.marker_kind == ListMarkerKind::LetterParen || c.marker_kind == ListMarkerKind::LetterDot)
                && is_numeral_letter(c.first_byte))
                c.marker_kind = ListMarkerKind::LetterNumeral;
        }
    }

    // Must match the number of ListMarkerKind values, which index the arrays below.
    constexpr std::size_t kKinds = 6;
    std::array<std::optional<uint64_t>, kKinds> lastKept;
    std::array<std::size_t, kKinds> counts{};
    std::array<uint64_t, kKinds> firstPosition{};
    bool bulletAtLineStart = false;
    std::vector<ListMarkerCandidate> kept;
    kept.reserve(unique.size());
    for (const auto &c : unique) {
        const auto k = static_cast<std::size_t>(c.marker_kind);
        // In "1) 2) Salt" the markers sit at 0 and 3, so the second is dropped. A dropped one does
        // not move lastKept, and ascending positions keep the unsigned subtraction from wrapping.
        if (lastKept[k] && c.position - *lastKept[k] <= 3)
            continue;
        lastKept[k] = c.position;
        if (counts[k]++ == 0)
            firstPosition[k] = c.position;
        if (c.marker_kind == ListMarkerKind::Bullet && c.at_line_start)
            bulletAtLineStart = true;
        kept.push_back(c);
    }

    std::optional<std::size_t> winner;
    // Bullets outrank larger counts of other kinds; one is enough at a line start, otherwise two
    // are needed.
    if (counts[0] >= 2 || bulletAtLineStart) {
        winner = 0;
    } else {
        for (std::size_t k = 1; k < kKinds; ++k) {
            if (counts[k] < 2)
                continue;
            // On equal counts the kind that appears first wins: numbers at 0 and 40 beat dashes at
            // 20 and 60.
            if (!winner || counts[k] > counts[*winner]
                || (counts[k] == counts[*winner] && firstPosition[k] < firstPosition[*winner]))
                winner = k;
        }
    }
    if (!winner)
        return {};
    std::vector<uint64_t> out;
    for (const auto &c : kept) {
        if (static_cast<std::size_t>(c.marker_kind) == *winner)
            out.push_back(c.position);
    }
    return out;
}

} // namespace segmenter
