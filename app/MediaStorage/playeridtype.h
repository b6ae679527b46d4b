#pragma once

#include <QtCore/qdebug.h>
#include <QtCore/qhashfunctions.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qobjectdefs.h>
#include <QtQml/qqmlregistration.h>

// The handle of one player of the media store: a number from the store's
// counter, -1 for none. Compared, ordered and hashed by that number.
class PlayerIdType
{
    Q_GADGET
    QML_VALUE_TYPE(playerIdType)
    QML_UNCREATABLE("This type is used only for QML binding")
    Q_PROPERTY(int playerId MEMBER playerId CONSTANT FINAL)

public:
    PlayerIdType() = default;
    PlayerIdType(int id)
        : playerId(id)
    {
    }

    int playerId = -1;

    friend bool operator==(const PlayerIdType &a, const PlayerIdType &b) { return a.playerId == b.playerId; }
    friend bool operator!=(const PlayerIdType &a, const PlayerIdType &b) { return a.playerId != b.playerId; }
    friend bool operator<(const PlayerIdType &a, const PlayerIdType &b) { return a.playerId < b.playerId; }
};

inline size_t qHash(const PlayerIdType &id, size_t seed = 0) noexcept
{
    return qHash(id.playerId, seed);
}

inline QDebug operator<<(QDebug debug, const PlayerIdType &id)
{
    const QDebugStateSaver saver(debug);
    debug.nospace() << id.playerId;
    return debug;
}

Q_DECLARE_METATYPE(PlayerIdType)
