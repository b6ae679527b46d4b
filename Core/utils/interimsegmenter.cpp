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

// Accepts strict UTF-8 only, by decoding each sequence to its code point. An empty input is valid.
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
        // Counts the lead byte too: E2 80 at the very end leaves 2 bytes where extra is 2, so the
        // sequence is cut short and s[i + k] would read past the input.
        if (n - i <= uint64_t(extra))
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms, surrogates and values past U+10FFFF. C0 80, for instance,
        // decodes to 0, below the minimum of 0x80 for two bytes.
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

// Byte offsets into the text, each end exclusive. termStart and termEnd enclose the closing marks
// without any quotes after them; both are 0 when the sentence ended without a mark.
struct Span
{
    uint64_t start, end, termStart, termEnd;
};

// Works on bytes and keeps i <= n, so the unsigned n - i never wraps. "Hi. Bye" gives {0, 3, 2, 3}
// and {4, 7, 0, 0}: the second sentence runs to the end of the text and has no terminator.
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
                // The marks did not end a sentence, as in "3.14", where the run stops before "1".
                // i is already past them, so the step at the loop's foot must be skipped.
                continue;
            }
            // A single line break stays inside the sentence; only a second one, with nothing but
            // carriage returns between, ends it.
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
        // Also drops the "\r" that a blank line in CRLF text leaves before end: "a\r\n\r\nb"
        // breaks at 2 and is trimmed to 1. The byte at start is no white space, so a span is never
        // empty.
        while (end > start && isSpace(s[end - 1]))
            --end;
        out.push_back({start, end, termStart, termEnd});
        // Goes back to the trimmed end; the skip at the top of the loop passes the white space
        // again. As end is greater than start, each round moves forward.
        i = end;
    }
    return out;
}

// Validates the input and splits it; false when the input is rejected.
bool splitInput(const uint8_t *language, uint64_t languageLength, const uint8_t *text, uint64_t textLength,
                std::vector<Span> *spans)
{
    // Null pointers are rejected even with a length of 0. The language is only checked for
    // validity and has no effect on the split.
    if (!language || !text || !isValidUtf8(language, languageLength) || !isValidUtf8(text, textLength))
        return false;
    *spans = split(text, textLength);
    return true;
}

// An array of the answer's form: rejected, empty (placeholder) or count records.
template<typename Array, typename Record>
Array allocateArray(bool accepted, size_t count)
{
    if (!accepted)
        return {nullptr, 0};
    // A non-null pointer with a count of 0 tells a caller that the text was accepted but held no
    // sentence, as with blank text; null means rejected.
    if (count == 0)
        return {reinterpret_cast<Record *>(emptyPlaceholder), 0};
    // Zeroed memory matters to the tagged records: terminator bytes past terminator_length, and
    // fields that the caller does not fill, read as 0.
    auto *records = static_cast<Record *>(std::calloc(count, sizeof(Record)));
    // Returning null here would be taken for rejected input.
    if (!records)
        std::abort();
    return {records, count};
}

template<typename Array>
void freeArray(Array array)
{
    // The count test keeps the static placeholder away from free(); the pointer test covers the
    // rejected form.
    if (array.spans && array.count != 0)
        std::free(array.spans);
}

} // namespace

extern "C" SentenceSpanArray segmenter_split_sentences(const uint8_t *language, uint64_t language_length,
                                                       const uint8_t *text, uint64_t text_length)
{
    std::vector<Span> spans;
    const bool accepted = splitInput(language, language_length, text, text_length, &spans);
    auto out = allocateArray<SentenceSpanArray, SentenceSpan>(accepted, spans.size());
    // Runs over out.count, which is 0 for rejected input, so spans of a null array is never
    // touched.
    for (uint64_t k = 0; k < out.count; ++k)
        out.spans[k] = {spans[k].start, spans[k].end};
    return out;
}

// Takes the array by value: the caller's copy keeps its old pointer and must not be used or freed
// again.
extern "C" void segmenter_free_spans(SentenceSpanArray array)
{
    freeArray(array);
}

extern "C" TaggedSentenceSpanArray segmenter_split_sentences_tagged(const uint8_t *language, uint64_t language_length,
                                                                    const uint8_t *text, uint64_t text_length)
{
    std::vector<Span> spans;
    const bool accepted = splitInput(language, language_length, text, text_length, &spans);
    auto out = allocateArray<TaggedSentenceSpanArray, TaggedSentenceSpan>(accepted, spans.size());
    for (uint64_t k = 0; k < out.count; ++k) {
        out.spans[k].start = spans[k].start;
        out.spans[k].end = spans[k].end;
        // The field holds 8 bytes, so a run of ten "!" is stored as its first eight. Without a
        // terminator both offsets are 0 and nothing is copied.
        const uint64_t length = spans[k].termEnd - spans[k].termStart;
        out.spans[k].terminator_length = uint8_t(length < 8 ? length : 8);
        std::memcpy(out.spans[k].terminator, text + spans[k].termStart, out.spans[k].terminator_length);
    }
    return out;
}

#endif // PAPERLOOM_HAVE_SEGMENTER
