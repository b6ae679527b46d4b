/*
 * Identifies a speech stream by book, chapter and start offset, and can serve as a key in both
 * ordered and hashed containers. Comparison goes through tie(), hashing through the raw bytes, and
 * the two agree because the struct is three ints with no padding.
 */
#pragma once

#include "core_global.h"

#include <QtCore/qdebug.h>
#include <QtCore/qhashfunctions.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qobjectdefs.h>
#include <QtQml/qqmlregistration.h>

#include <tuple>

// The key of one synthesised-speech stream. Value-initialised it is (0, 0, 0);
// the program writes (-1, -1, -1) for "no stream".
struct CORE_EXPORT StreamId
{
    Q_GADGET
    QML_VALUE_TYPE(streamId)
    Q_PROPERTY(int localBookId MEMBER localBookId CONSTANT FINAL)
    Q_PROPERTY(int chapterIndex MEMBER chapterIndex CONSTANT FINAL)
    Q_PROPERTY(int startOffsetInChapter MEMBER startOffsetInChapter CONSTANT FINAL)

public:
    // There are no default initialisers: a plain local StreamId holds indeterminate values until
    // all three are set or it is written as StreamId{}.
    int localBookId;
    int chapterIndex;
    int startOffsetInChapter;

    bool isValid() const { return localBookId >= 0 && chapterIndex >= 0 && startOffsetInChapter >= 0; }

    friend bool operator==(const StreamId &a, const StreamId &b) { return a.tie() == b.tie(); }
    friend bool operator!=(const StreamId &a, const StreamId &b) { return a.tie() != b.tie(); }
    friend bool operator<(const StreamId &a, const StreamId &b) { return a.tie() < b.tie(); }
    friend bool operator<=(const StreamId &a, const StreamId &b) { return a.tie() <= b.tie(); }
    friend bool operator>(const StreamId &a, const StreamId &b) { return a.tie() > b.tie(); }
    friend bool operator>=(const StreamId &a, const StreamId &b) { return a.tie() >= b.tie(); }

private:
    // The order of the tuple is the sort order: book, then chapter, then offset, so (1, 2, 50)
    // sorts before (1, 3, 0).
    std::tuple<int, int, int> tie() const { return {localBookId, chapterIndex, startOffsetInChapter}; }
};

static_assert(sizeof(StreamId) == 3 * sizeof(int), "StreamId is hashed as its twelve bytes");

inline size_t qHash(const StreamId &id, size_t seed = 0) noexcept
{
    return qHashBits(&id, sizeof(StreamId), seed);
}

CORE_EXPORT QDebug operator<<(QDebug debug, const StreamId &id);

Q_DECLARE_METATYPE(StreamId)
