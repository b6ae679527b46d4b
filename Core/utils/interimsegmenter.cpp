// INTERIM SENTENCE SPLITTER (see interimsegmenter.h). Deliberately simple: a
// sentence ends after a run of ".", "!", "?" or "…" (with closing quotes or
// brackets) that is followed by white space or the end of the text, or at a
// blank line. No language rules, no abbreviations. Compiled only while the
// real segmenter is not part of Core.
#ifndef PAPERLOOM_HAVE_SEGMENTER

#include "interimsegmenter.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Placeholder for "no span": never read, only compared with null.
alignas(8) unsigned char emptyPlaceholder[1];

bool isValidUtf8(const unsigned char *s, uint64_t n)
{
    uint64_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i <= uint64_t(extra))
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool isSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

struct Span
{
    uint64_t start, end, termStart, termEnd;
};

std::vector<Span> split(const unsigned char *s, uint64_t n)
{
    std::vector<Span> out;
    uint64_t i = 0;
    while (i < n) {
        while (i < n && isSpace(s[i]))
            ++i;
        if (i >= n)
            break;
        const uint64_t start = i;
        uint64_t end = n, termStart = 0, termEnd = 0;
        while (i < n) {
            const bool ellipsis = n - i >= 3 && s[i] == 0xE2 && s[i + 1] == 0x80 && s[i + 2] == 0xA6;
            if (s[i] == '.' || s[i] == '!' || s[i] == '?' || ellipsis) {
                const uint64_t t = i;
                while (i < n) {
                    if (s[i] == '.' || s[i] == '!' || s[i] == '?')
                        ++i;
                    else if (n - i >= 3 && s[i] == 0xE2 && s[i + 1] == 0x80 && s[i + 2] == 0xA6)
                        i += 3;
                    else
                        break;
                }
                const uint64_t te = i;
                while (i < n && (s[i] == '"' || s[i] == '\'' || s[i] == ')' || s[i] == ']'))
                    ++i;
                // Closing curly quotes (U+2019, U+201D).
                while (n - i >= 3 && s[i] == 0xE2 && s[i + 1] == 0x80 && (s[i + 2] == 0x99 || s[i + 2] == 0x9D))
                    i += 3;
                if (i >= n || isSpace(s[i])) {
                    end = i;
                    termStart = t;
                    termEnd = te;
                    break;
                }
                continue;
            }
            if (s[i] == '\n') {
                uint64_t j = i + 1;
                while (j < n && s[j] == '\r')
                    ++j;
                if (j < n && s[j] == '\n') {
                    end = i;
                    break;
                }
            }
            ++i;
        }
        while (end > start && isSpace(s[end - 1]))
            --end;
        out.push_back({start, end, termStart, termEnd});
        i = end;
    }
    return out;
}

template<typename T>
T *allocate(size_t count)
{
    return static_cast<T *>(std::calloc(count, sizeof(T)));
}

} // namespace

extern "C" SentenceSpanArray segmenter_split_sentences(const char *language, uint64_t language_length,
                                                       const char *text, uint64_t text_length)
{
    const auto *lang = reinterpret_cast<const unsigned char *>(language);
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    if (!lang || !s || !isValidUtf8(lang, language_length) || !isValidUtf8(s, text_length))
        return {nullptr, 0};
    const std::vector<Span> spans = split(s, text_length);
    if (spans.empty())
        return {reinterpret_cast<SentenceSpan *>(emptyPlaceholder), 0};
    SentenceSpan *out = allocate<SentenceSpan>(spans.size());
    if (!out)
        std::abort();
    for (size_t k = 0; k < spans.size(); ++k)
        out[k] = {spans[k].start, spans[k].end};
    return {out, spans.size()};
}

extern "C" void segmenter_free_spans(SentenceSpanArray *array)
{
    if (!array || !array->spans || array->count == 0)
        return;
    std::free(array->spans);
    array->spans = nullptr;
    array->count = 0;
}

extern "C" TaggedSentenceSpanArray segmenter_split_sentences_tagged(const char *language, uint64_t language_length,
                                                                    const char *text, uint64_t text_length)
{
    const auto *lang = reinterpret_cast<const unsigned char *>(language);
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    if (!lang || !s || !isValidUtf8(lang, language_length) || !isValidUtf8(s, text_length))
        return {nullptr, 0};
    const std::vector<Span> spans = split(s, text_length);
    if (spans.empty())
        return {reinterpret_cast<TaggedSentenceSpan *>(emptyPlaceholder), 0};
    TaggedSentenceSpan *out = allocate<TaggedSentenceSpan>(spans.size());
    if (!out)
        std::abort();
    for (size_t k = 0; k < spans.size(); ++k) {
        out[k].start = spans[k].start;
        out[k].end = spans[k].end;
        const uint64_t length = spans[k].termEnd - spans[k].termStart;
        out[k].terminator_length = uint8_t(length < 8 ? length : 8);
        std::memcpy(out[k].terminator, s + spans[k].termStart, out[k].terminator_length);
    }
    return {out, spans.size()};
}

extern "C" void segmenter_free_tagged_spans(TaggedSentenceSpanArray *array)
{
    if (!array || !array->spans || array->count == 0)
        return;
    std::free(array->spans);
    array->spans = nullptr;
    array->count = 0;
}

#endif // PAPERLOOM_HAVE_SEGMENTER
