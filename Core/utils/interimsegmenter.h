#pragma once

// INTERIM SENTENCE SPLITTER: the C interface of the segmenter (segmenter/),
// served by a small stand-in until the segmenter is compiled into Core. The
// declarations are exactly the segmenter's, so CoreUtils switches over by
// including the segmenter's header instead of this one; then this file and
// interimsegmenter.cpp go.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SentenceSpan
{
    uint64_t start; // byte offset of the sentence's first byte
    uint64_t end;   // byte offset just past its last byte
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
    uint8_t terminator[8];
    uint8_t terminator_length;
    uint8_t is_paragraph_break;
} TaggedSentenceSpan;

typedef struct TaggedSentenceSpanArray
{
    TaggedSentenceSpan *spans;
    uint64_t count;
} TaggedSentenceSpanArray;

SentenceSpanArray segmenter_split_sentences(const uint8_t *language, uint64_t language_length, const uint8_t *text,
                                            uint64_t text_length);
void segmenter_free_spans(SentenceSpanArray array);
TaggedSentenceSpanArray segmenter_split_sentences_tagged(const uint8_t *language, uint64_t language_length,
                                                         const uint8_t *text, uint64_t text_length);
void segmenter_free_tagged_spans(TaggedSentenceSpanArray array);

#ifdef __cplusplus
}
#endif
