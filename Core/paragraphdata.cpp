/*
 * Finds sentences by binary search over the ascending start offsets; a search that finds none
 * returns (-1, -1) before rangeAt is reached.
 */
#include "paragraphdata.h"

#include <algorithm>

ParagraphData::Range ParagraphData::rangeAt(qsizetype index) const
{
    // The index must be valid. With starts 0, 12, 20 and 30 characters, index 1 gives (12, 19) and
    // index 2 gives (20, 29).
    const int start = m_sentenceOffsets.at(index);
    const int end = index + 1 < m_sentenceOffsets.size() ? m_sentenceOffsets.at(index + 1) - 1
                                                           : int(m_plainText.size()) - 1;
    return {start, end};
}

ParagraphData::Range ParagraphData::findSentenceStartEndOffsetForOffset(int offset) const
{
    const auto upper = std::upper_bound(m_sentenceOffsets.cbegin(), m_sentenceOffsets.cend(), offset);
    if (upper == m_sentenceOffsets.cbegin())
        return {-1, -1};
    return rangeAt(upper - m_sentenceOffsets.cbegin() - 1);
}

ParagraphData::Range ParagraphData::findNextSentenceStartEndOffsetForOffset(int offset) const
{
    const auto upper = std::upper_bound(m_sentenceOffsets.cbegin(), m_sentenceOffsets.cend(), offset);
    if (upper == m_sentenceOffsets.cend())
        return {-1, -1};
    return rangeAt(upper - m_sentenceOffsets.cbegin());
}

ParagraphData::Range ParagraphData::findPreviousSentenceStartEndOffsetForOffset(int offset) const
{
    // lower_bound makes an offset on a start step back: with those starts, 12 gives (0, 11) but 15
    // gives (12, 19).
    const auto lower = std::lower_bound(m_sentenceOffsets.cbegin(), m_sentenceOffsets.cend(), offset);
    if (lower == m_sentenceOffsets.cbegin())
        return {-1, -1};
    return rangeAt(lower - m_sentenceOffsets.cbegin() - 1);
}
