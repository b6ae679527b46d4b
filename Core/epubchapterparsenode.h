#pragma once

#include "core_global.h"
#include "paragraphdata.h"
#include "smilchapterentry.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qlist.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qobjectdefs.h>
#include <QtCore/qstring.h>
#include <QtQml/qqmlregistration.h>

// One chapter as the EPUB chapter reader produced it. mimeType and statusCode
// serve the book scheme handler only, so QML does not see them.
class CORE_EXPORT EpubChapterParseNode
{
    Q_GADGET
    QML_VALUE_TYPE(epubChapterParseNode)
    Q_PROPERTY(QByteArray content MEMBER content CONSTANT FINAL)
    Q_PROPERTY(QString error MEMBER error CONSTANT FINAL)
    Q_PROPERTY(QList<SmilChapterEntry> smilEntries MEMBER smilEntries CONSTANT FINAL)
    Q_PROPERTY(ParagraphData paragraphData MEMBER paragraphData CONSTANT FINAL)

public:
    QByteArray content;
    QList<SmilChapterEntry> smilEntries;
    ParagraphData paragraphData;
    QString mimeType;
    QString error;
    // 200 read, 404 not in the archive, 413 a document past the size bound,
    // 500 unreadable or empty; 0 until set.
    int statusCode = 0;

    QByteArray getContent() const { return content; }
    QString getError() const { return error; }
};

Q_DECLARE_METATYPE(EpubChapterParseNode)
