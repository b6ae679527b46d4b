#include "remotevoices.h"

#include "networklog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonObject>
#include <QtCore/QTimer>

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

void RemoteVoices::requestTtsDataForSentence(TtsRequestParams params, int priority)
{
    Q_UNUSED(priority)
    const StreamId stream{ params.localBookId, params.chapterIndex, params.startOffsetInChapter };
    if (m_ttsToken.isEmpty()) {
        emit ttsTokenRefreshNeeded();
        QTimer::singleShot(0, this, [this, stream, id = params.requestId] {
            emit ttsError(stream, id, QCoreApplication::translate("Network", "There is no access to the service's voices yet."));
        });
        return;
    }
    const VoiceMetaData &voice = params.voiceMetadata;
    QJsonObject body{ { QStringLiteral("text"), voice.text },
                      { QStringLiteral("voice"), voice.voice },
                      { QStringLiteral("language"), voice.languageCode },
                      { QStringLiteral("full_sentence"), params.isFullSentence } };
    if (voice.speed)
        body.insert(QStringLiteral("speed"), *voice.speed);
    ApiRequest request = ApiRequest::json("POST", { QStringLiteral("synthesize") }, body);
    request.bearer = m_ttsToken;
    request.reportUnauthorized = false;
    request.expectJson = false;

    auto entry = [params] {
        RemoteTtsDataEntry e;
        e.localBookId = params.localBookId;
        e.chapterIndex = params.chapterIndex;
        e.startOffset = params.startOffsetInChapter;
        e.requestId = params.requestId;
        e.isFullSentence = params.isFullSentence;
        e.hasError = false;
        e.isFinished = false;
        return e;
    };
    auto first = std::make_shared<bool>(true);
    request.onChunk = [this, entry, first](const QByteArray &chunk) {
        RemoteTtsDataEntry e = entry();
        e.isFirstChunk = *first;
        e.audioData = chunk;
        *first = false;
        emit ttsDataReceived(e);
    };
    send(request, [this, entry, first, stream, id = params.requestId](const ApiReply &reply) {
        if (reply.ok && !*first) {
            RemoteTtsDataEntry last = entry();
            last.isFinished = true;
            emit ttsDataReceived(last);
            return;
        }
        if (reply.status == 401)
            emit ttsTokenRefreshNeeded();
        if (*first) {
            emit ttsError(stream, id, reply.ok ? QCoreApplication::translate("Network", "The service sent no speech.")
                                               : reply.message);
            return;
        }
        RemoteTtsDataEntry last = entry();
        last.hasError = true;
        last.isFinished = true;
        emit ttsDataReceived(last);
    });
}
