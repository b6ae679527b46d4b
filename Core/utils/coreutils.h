#pragma once

#include "core_global.h"
#include "paragraphdata.h"

#include <QtCore/qanystringview.h>
#include <QtCore/qlist.h>
#include <QtCore/qmap.h>
#include <QtCore/qstring.h>

// Bridges the sentence segmenter (UTF-8, byte spans) and the read-aloud
// machinery (UTF-16 offsets into a chapter's plain text).
namespace CoreUtils {

// The chapter's plain text, each paragraph padded with spaces to start at its
// key, and the sentence starts of every paragraph in chapter coordinates.
CORE_EXPORT ParagraphData calculateSentenceOffsetsAndPlainText(const QMap<int, QString> &paragraphs,
                                                               const QString &languageCode);

// The UTF-16 start of every sentence of text, plus baseOffset. An empty
// language means English.
CORE_EXPORT QList<int> sentencesFromChapter(QAnyStringView text, const QString &languageCode, int baseOffset);

CORE_EXPORT bool isWordDelimiter(const QChar &c);

} // namespace CoreUtils
