#pragma once

#include "leafwork_global.h"

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>

namespace PdfHelpers {

// INTERIM: the program's own paragraph record (plain text plus the UTF-16
// offsets where sentences start) belongs to Core, which is not built yet. This
// stand-in has the same fields and property names so that QML and native
// readers of `paragraphData` keep working; once Core provides it, this file
// becomes `using ParagraphData = ::ParagraphData;` and Leafwork links Core.
class LEAFWORK_EXPORT ParagraphData
{
    Q_GADGET
    Q_PROPERTY(QString plainText READ plainText CONSTANT FINAL)
    Q_PROPERTY(QList<int> sentenceOffsets READ sentenceOffsets CONSTANT FINAL)

public:
    ParagraphData(const QString &plainText = {}, const QList<int> &sentenceOffsets = {})
        : m_plainText(plainText), m_sentenceOffsets(sentenceOffsets) {}

    const QString &plainText() const { return m_plainText; }
    const QList<int> &sentenceOffsets() const { return m_sentenceOffsets; }

    bool operator==(const ParagraphData &o) const
    { return m_plainText == o.m_plainText && m_sentenceOffsets == o.m_sentenceOffsets; }

private:
    QString m_plainText;
    QList<int> m_sentenceOffsets;
};

} // namespace PdfHelpers
