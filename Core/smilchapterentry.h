#pragma once

#include "core_global.h"

#include <QtCore/qlist.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qobjectdefs.h>
#include <QtCore/qstring.h>
#include <QtQml/qqmlregistration.h>

// One clip of an EPUB media overlay: which element of the chapter is narrated,
// by which audio file, from when to when (milliseconds).
class CORE_EXPORT SmilChapterEntry
{
    Q_GADGET
    QML_VALUE_TYPE(smilChapterEntry)
    Q_PROPERTY(QString fragmentId MEMBER fragmentId CONSTANT FINAL)
    Q_PROPERTY(QString audioSrc MEMBER audioSrc CONSTANT FINAL)
    Q_PROPERTY(qint64 clipBegin MEMBER clipBegin CONSTANT FINAL)
    Q_PROPERTY(qint64 clipEnd MEMBER clipEnd CONSTANT FINAL)
    // The one field QML may set: the reader stamps clips with their chapter.
    Q_PROPERTY(int chapterIndex MEMBER chapterIndex)

public:
    QString fragmentId;
    QString audioSrc;
    qint64 clipBegin = 0;
    qint64 clipEnd = -1;
    int chapterIndex = -1;

    bool isValid() const
    {
        return !fragmentId.isEmpty() && !audioSrc.isEmpty() && clipEnd >= 0 && clipEnd >= clipBegin;
    }

    friend bool operator==(const SmilChapterEntry &a, const SmilChapterEntry &b)
    {
        return a.fragmentId == b.fragmentId && a.audioSrc == b.audioSrc && a.clipBegin == b.clipBegin
               && a.clipEnd == b.clipEnd && a.chapterIndex == b.chapterIndex;
    }
    friend bool operator!=(const SmilChapterEntry &a, const SmilChapterEntry &b) { return !(a == b); }
};


Q_DECLARE_METATYPE(SmilChapterEntry)
