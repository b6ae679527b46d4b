#include "remotevoices.h"

#include "networklog.h"

#include <QtCore/QJsonObject>

RemoteVoices::RemoteVoices(QObject *parent)
    : ApiObject(parent)
{
}

void RemoteVoices::setTtsToken(const QString &token)
{
    if (m_ttsToken == token)
        return;
    m_ttsToken = token;
    emit ttsTokenChanged();
}

void RemoteVoices::setPreviewToken(const QString &token)
{
    if (m_previewToken == token)
        return;
    m_previewToken = token;
    emit previewTokenChanged();
    if (!m_previewToken.isEmpty()) {
        const QList<Preview> waiting = std::exchange(m_waitingPreviews, {});
        for (const Preview &preview : waiting)
            startPreview(preview);
    }
}

QString RemoteVoices::previewIdFor(const QString &voice, const QString &languageCode)
{
    return voice + QLatin1Char(':') + languageCode + QStringLiteral(":remote");
}

void RemoteVoices::requestVoices()
{
    ApiRequest request = ApiRequest::json("GET", { QStringLiteral("voices") });
    request.bearer = m_ttsToken;
    request.reportUnauthorized = false;
    send(request, [this](const ApiReply &reply) {
        if (reply.ok) {
            const QJsonValue voices = reply.body.isArray()
                ? reply.body
                : reply.body.toObject().value(QLatin1String("voices"));
            if (voices.isArray()) {
                emit voicesReceived(voices.toArray());
                return;
            }
        }
        if (reply.status == 401)
            emit ttsTokenRefreshNeeded();
        emit voicesRequestFailed();
    });
}

void RemoteVoices::previewVoice(const QString &voice, const QString &languageCode, bool restart)
{
    const QString id = previewIdFor(voice, languageCode);
    if (m_runningPreviews.contains(id)) {
        if (!restart)
            return;
        cancel(m_runningPreviews.take(id));
    }
    if (m_previewToken.isEmpty()) {
        const bool alreadyAsked = !m_waitingPreviews.isEmpty();
        m_waitingPreviews.append({ voice, languageCode });
        if (!alreadyAsked)
            emit ttsTokenRefreshNeeded();
        return;
    }
    startPreview({ voice, languageCode });
}

void RemoteVoices::startPreview(const Preview &preview)
{
    const QString id = previewIdFor(preview.voice, preview.languageCode);
    ApiRequest request;
    request.path = { QStringLiteral("voices"), preview.voice, QStringLiteral("preview") };
    request.query.addQueryItem(QStringLiteral("language"), preview.languageCode);
    request.bearer = m_previewToken;
    request.reportUnauthorized = false;
    request.expectJson = false;
    auto first = std::make_shared<bool>(true);
    request.onChunk = [this, id, first](const QByteArray &chunk) {
        emit previewVoiceReceived(id, chunk, *first);
        *first = false;
    };
    m_runningPreviews.insert(id, send(request, [this, id, first](const ApiReply &reply) {
        m_runningPreviews.remove(id);
        if (!reply.ok) {
            qCDebug(lcNetwork) << "voice preview failed:" << reply.status;
            if (reply.status == 401)
                emit ttsTokenRefreshNeeded();
        }
        endPreview(id, !*first);
    }));
}

void RemoteVoices::endPreview(const QString &previewId, bool anyChunk)
{
    emit previewVoiceReceived(previewId, QByteArray(), !anyChunk);
}

void RemoteVoices::previewTokenRefreshFailed()
{
    const QList<Preview> waiting = std::exchange(m_waitingPreviews, {});
    for (const Preview &preview : waiting)
        endPreview(previewIdFor(preview.voice, preview.languageCode), false);
}
