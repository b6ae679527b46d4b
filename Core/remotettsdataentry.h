/*
 * Carries one piece of synthesised audio together with the ids that tie it to its request, both to
 * C++ and, through read-only gadget properties, to QML. The sample rate and the two offset tables
 * are plain members without a property, so QML does not see them.
 */
#pragma once

#include "core_global.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qdebug.h>
#include <QtCore/qlist.h>
#include <QtCore/qmap.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qobjectdefs.h>
#include <QtQml/qqmlregistration.h>

#include <utility>

// One chunk of a stream's synthesised audio. A new entry is a finished
// failure until its producer fills it in.
class CORE_EXPORT RemoteTtsDataEntry
{
    Q_GADGET
    QML_VALUE_TYPE(remoteTtsDataEntry)
    Q_PROPERTY(int localBookId MEMBER localBookId CONSTANT FINAL)
    Q_PROPERTY(int chapterIndex MEMBER chapterIndex CONSTANT FINAL)
    Q_PROPERTY(int startOffset MEMBER startOffset CONSTANT FINAL)
    Q_PROPERTY(int requestId MEMBER requestId CONSTANT FINAL)
    Q_PROPERTY(bool isFirstChunk MEMBER isFirstChunk CONSTANT FINAL)
    Q_PROPERTY(bool isFullSentence MEMBER isFullSentence CONSTANT FINAL)
    Q_PROPERTY(bool hasError MEMBER hasError CONSTANT FINAL)
    Q_PROPERTY(bool isFinished MEMBER isFinished CONSTANT FINAL)
    Q_PROPERTY(QByteArray audioData MEMBER audioData CONSTANT FINAL)

public:
    // -1 marks an id that is not yet set; StreamId::isValid() likewise refuses negative numbers.
    int localBookId = -1;
    int chapterIndex = -1;
    int startOffset = -1;
    int requestId = -1;
    bool isFirstChunk = false;
    bool isFullSentence = false;
    bool hasError = true;
    bool isFinished = true;
    QByteArray audioData;
    int sampleRate = 0; // Hz; 0 when the engine does not say
    QList<std::pair<int, int>> wordStartEndOffsetsInChapterCoords;
    // QMap keeps its keys ascending, so lowerBound() on a playback time finds the first entry
    // whose key is not below it.
    QMap<int, std::pair<int, int>> startEndOffsetsByEndPlaybackTimeMs;
};

CORE_EXPORT QDebug operator<<(QDebug debug, const RemoteTtsDataEntry &entry);

Q_DECLARE_METATYPE(RemoteTtsDataEntry)
