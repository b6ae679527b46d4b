/* The sentence splitter's plain function interface, internal to Core (the
 * symbols are not exported from the library). Texts go in as UTF-8 (pointer,
 * byte length); arrays come back by value and are handed back to the matching
 * free function. A null `spans` means the input was rejected; a non-null
 * `spans` with `count` 0 is an empty result whose pointer must not be read. */
#ifndef PAPERLOOM_SEGMENTER_H
#define PAPERLOOM_SEGMENTER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SEGMENTER_INTERNAL __attribute__((visibility("hidden")))

typedef struct SentenceSpan
{
    uint64_t start; /* offset of the sentence's first byte */
    uint64_t end;   /* offset one past its last byte */
} SentenceSpan;

typedef struct SentenceSpanArray
{
    SentenceSpan *spans;
    uint64_t count;
} SentenceSpanArray;

typedef struct TaggedSentenceSpan
{
    uint64_t start;
    uint64_t end;
    uint8_t terminator[8];      /* first bytes of the closing terminator, rest zero */
    uint8_t terminator_length;  /* 0 to 8; 0: no terminator */
    uint8_t is_paragraph_break; /* 1 for the blank-line separator of two paragraphs */
} TaggedSentenceSpan;

typedef struct TaggedSentenceSpanArray
{
    TaggedSentenceSpan *spans;
    uint64_t count;
} TaggedSentenceSpanArray;

SEGMENTER_INTERNAL SentenceSpanArray segmenter_split_sentences(const uint8_t *language, uint64_t language_length,
                                                               const uint8_t *text, uint64_t text_length);
SEGMENTER_INTERNAL void segmenter_free_spans(SentenceSpanArray array);
SEGMENTER_INTERNAL TaggedSentenceSpanArray segmenter_split_sentences_tagged(const uint8_t *language,
                                                                            uint64_t language_length,
                                                                            const uint8_t *text,
                                                                            uint64_t text_length);
SEGMENTER_INTERNAL void segmenter_free_tagged_spans(TaggedSentenceSpanArray array);

#ifdef __cplusplus
}
#endif

#endif
