/*
 * Bundles what a synthesis request needs, the position in the book, the request's number and the
 * voice, with -1 in each of the four ids until it is set.
 */
#pragma once

#include "core_global.h"
#include "voicemetadata.h"

#include <QtCore/qdebug.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qobjectdefs.h>
#include <QtQml/qqmlregistration.h>

// One synthesis request.
class CORE_EXPORT TtsRequestParams
{
    Q_GADGET
    QML_VALUE_TYPE(ttsRequestParams)

public:
    int localBookId = -1;
    int chapterIndex = -1;
    int startOffsetInChapter = -1;
    int requestId = -1;
    VoiceMetaData voiceMetadata;
    bool isFullSentence = false; // false when speech starts inside a sentence
};

CORE_EXPORT QDebug operator<<(QDebug debug, const TtsRequestParams &params);

Q_DECLARE_METATYPE(TtsRequestParams)
