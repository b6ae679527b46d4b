#pragma once

#include "core_global.h"

#include <QtCore/qlist.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qobjectdefs.h>
#include <QtCore/qstring.h>
#include <QtQml/qqmlregistration.h>

#include <utility>

// A plain text with the UTF-16 offsets at which its sentences start. Sentence k
// runs from the k-th start through the character before the next start; the
// last one through the end of the text. Text before the first start belongs to
// no sentence. The offsets are trusted to ascend (CoreUtils delivers them so).
class CORE_EXPORT ParagraphData
{
    Q_GADGET
    QML_VALUE_TYPE(paragraphData)
    Q_PROPERTY(QString plainText READ plainText CONSTANT FINAL)
    Q_PROPERTY(QList<int> sentenceOffsets READ sentenceOffsets CONSTANT FINAL)

public:
    using Range = std::pair<int, int>; // start and inclusive end; (-1, -1) for none

    ParagraphData(QString plainText = {}, QList<int> sentenceOffsets = {})
        : m_plainText(std::move(plainText))
        , m_sentenceOffsets(std::move(sentenceOffsets))
    {
    }

    const QString &plainText() const { return m_plainText; }
    const QList<int> &sentenceOffsets() const { return m_sentenceOffsets; }

    // The sentence holding offset: the last start not greater than it.
    Range findSentenceStartEndOffsetForOffset(int offset) const;
    // The sentence after the one holding offset: the first start greater than it.
    Range findNextSentenceStartEndOffsetForOffset(int offset) const;
    // The sentence whose start is the last one less than offset; from inside a
    // sentence this is the sentence itself, so stepping back restarts it.
    Range findPreviousSentenceStartEndOffsetForOffset(int offset) const;

private:
    Range rangeAt(qsizetype index) const;

    QString m_plainText;
    QList<int> m_sentenceOffsets;
};

Q_DECLARE_METATYPE(ParagraphData)
