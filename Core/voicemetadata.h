#pragma once

#include "core_global.h"

#include <QtCore/qdebug.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qobjectdefs.h>
#include <QtCore/qstring.h>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The voice to speak with and the text to speak. QML only holds and passes it.
class CORE_EXPORT VoiceMetaData
{
    Q_GADGET
    QML_VALUE_TYPE(voiceMetaData)

public:
    QString voice;
    QString languageCode;
    QString providerName; // "remote" or "supertonic"
    QString text;
    std::optional<double> speed = 1.0;

    // All four strings and the two speed numbers; presence is not compared.
    friend bool operator==(const VoiceMetaData &a, const VoiceMetaData &b)
    {
        return a.voice == b.voice && a.languageCode == b.languageCode && a.providerName == b.providerName
               && a.text == b.text && a.speed.value_or(0.0) == b.speed.value_or(0.0);
    }
    friend bool operator!=(const VoiceMetaData &a, const VoiceMetaData &b) { return !(a == b); }

    // Whether a change to other would invalidate audio made with this voice:
    // text never matters, speed only when this record carries one.
    bool areVoiceParametersEqual(const VoiceMetaData &other) const;
    // Only the local neural engine's audio is played at a custom rate.
    std::optional<double> customSpeedIfAllowed() const;
    QJsonObject toJson() const;
};

CORE_EXPORT QDebug operator<<(QDebug debug, const VoiceMetaData &voice);

Q_DECLARE_METATYPE(VoiceMetaData)
