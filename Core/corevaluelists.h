/*
 * Makes lists of value types usable from QML through empty carrier structs, which hold no data and
 * are not meant to be instantiated. Each one points the QML type registration at a QList type that
 * cannot carry the macros itself. A further list type needs its own struct with both macros naming
 * the same element type, and the element's full header included above.
 */
#pragma once

// Lists of Core's value types, registered so that QML iterates them like arrays.

#include "epubchapterparsenode.h"
#include "paragraphdata.h"
#include "remotettsdataentry.h"
#include "smilchapterentry.h"
#include "streamid.h"
#include "ttsrequestparams.h"
#include "voicemetadata.h"

#include <QtCore/qlist.h>
#include <QtQml/qqml.h>


// QML_ANONYMOUS registers the list without a name: QML can index and iterate one it receives, but
// cannot name the type.
struct EpubChapterParseNodeListForeign
{
    Q_GADGET
    QML_FOREIGN(QList<EpubChapterParseNode>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(EpubChapterParseNode)
};

struct SmilChapterEntryListForeign
{
    Q_GADGET
    QML_FOREIGN(QList<SmilChapterEntry>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(SmilChapterEntry)
};

struct ParagraphDataListForeign
{
    Q_GADGET
    QML_FOREIGN(QList<ParagraphData>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(ParagraphData)
};

struct StreamIdListForeign
{
    Q_GADGET
    QML_FOREIGN(QList<StreamId>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(StreamId)
};

struct RemoteTtsDataEntryListForeign
{
    Q_GADGET
    QML_FOREIGN(QList<RemoteTtsDataEntry>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(RemoteTtsDataEntry)
};

struct TtsRequestParamsListForeign
{
    Q_GADGET
    QML_FOREIGN(QList<TtsRequestParams>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(TtsRequestParams)
};

struct VoiceMetaDataListForeign
{
    Q_GADGET
    QML_FOREIGN(QList<VoiceMetaData>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(VoiceMetaData)
};
