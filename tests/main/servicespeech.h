#pragma once

// The service's read aloud in a journey: one English voice, and each
// sentence asked for spoken as a tone of Opus packets long enough for it.

#include "fakeservice.h"
#include "opusfixtures.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace ServiceSpeech {

// The fake service offers the voice and speaks; false when the tone could
// not be made.
inline bool speakThroughTheService(FakeService &fake)
{
    fake.setCollection(QStringLiteral("speech/voices"),
                       QJsonArray{QJsonObject{{QStringLiteral("identifier"), QStringLiteral("en1")},
                                              {QStringLiteral("name"), QStringLiteral("English")},
                                              {QStringLiteral("lang"), QStringLiteral("en_US")}}});
    const QList<QByteArray> packets = OpusFixtures::encodeTone(50);
    if (packets.size() != 50)
        return false;
    fake.on("POST", QStringLiteral("speech/synthesize"), [packets](const FakeRequest &request) {
        const QString text = request.json().toObject().value(QLatin1String("text")).toString();
        return FakeResponse::bytes(OpusFixtures::sentenceSpeech(text, packets), "application/octet-stream");
    });
    return true;
}

} // namespace ServiceSpeech
