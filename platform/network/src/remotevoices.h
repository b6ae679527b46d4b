#pragma once

#include "apiobject.h"
#include "remotettsdataentry.h"
#include "streamid.h"
#include "ttsrequestparams.h"

#include <QtCore/QJsonArray>
#include <QtCore/QStringList>

// The client of the speech service's voices, declared inside the RestService
// whose url the speech credentials set. Every request carries the speech
// token (or, for previews, the preview token) as its bearer token; a refused
// token asks for fresh credentials through ttsTokenRefreshNeeded().
class NETWORK_EXPORT RemoteVoices : public ApiObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString ttsToken READ ttsToken WRITE setTtsToken NOTIFY ttsTokenChanged)
    Q_PROPERTY(QString previewToken READ previewToken WRITE setPreviewToken NOTIFY previewTokenChanged)

public:
    explicit RemoteVoices(QObject *parent = nullptr);

    QString ttsToken() const { return m_ttsToken; }
    void setTtsToken(const QString &token);
    QString previewToken() const { return m_previewToken; }
    void setPreviewToken(const QString &token);

    // The voices the speech service offers: voicesReceived or voicesRequestFailed.
    Q_INVOKABLE void requestVoices();
    // A voice's preview, streamed as previewVoiceReceived chunks under the id
    // "<voice>:<languageCode>:remote" and ended by an empty chunk. Without a
    // preview token the preview waits for one (and asks for it).
    Q_INVOKABLE void previewVoice(const QString &voice, const QString &languageCode, bool restart = false);
    // The speech of one sentence, streamed back as ttsDataReceived chunks that
    // carry the request's ids: the first flagged isFirstChunk, the last
    // isFinished (without audio). A failure before any audio is ttsError; one
    // after it, a last chunk with hasError.
    Q_INVOKABLE void requestTtsDataForSentence(TtsRequestParams params, int priority = 0);
    // No preview token is coming: the previews waiting for one end unplayed.
    Q_INVOKABLE void previewTokenRefreshFailed();

    static QString previewIdFor(const QString &voice, const QString &languageCode);

signals:
    void ttsTokenChanged();
    void previewTokenChanged();
    void ttsTokenRefreshNeeded();
    void voicesReceived(const QJsonArray &voices);
    void voicesRequestFailed();
    void previewVoiceReceived(const QString &previewId, const QByteArray &chunk, bool isFirstChunk);
    void ttsDataReceived(const RemoteTtsDataEntry &ttsData);
    void ttsError(const StreamId &streamId, int requestId, const QString &message);

private:
    struct Preview
    {
        QString voice;
        QString languageCode;
    };
    void startPreview(const Preview &preview);
    void endPreview(const QString &previewId, bool anyChunk);

    QString m_ttsToken;
    QString m_previewToken;
    QList<Preview> m_waitingPreviews;
    QHash<QString, quint64> m_runningPreviews;
};
