/*
 * Declares the interface that speech engines implement and callers use without knowing the engine.
 * A caller starts work through a slot and gets the result later through a signal. Ids tie the two
 * together: a stream and request id for synthesis errors, a preview id for previews.
 */
#pragma once

#include "core_global.h"
#include "remotettsdataentry.h"
#include "streamid.h"
#include "ttsrequestparams.h"

#include <QtCore/qhash.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qobject.h>
#include <QtQml/qqmlregistration.h>

// The abstract speech engine. Every outcome is reported through the signals;
// no operation answers an error.
class CORE_EXPORT ITtsEngine : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ITtsEngine is a native interface; QML cannot create it.")
    Q_PROPERTY(QString name READ name CONSTANT FINAL)

public:
    explicit ITtsEngine(QObject *parent = nullptr);
    ~ITtsEngine() override;

signals:
    void ttsDataReceived(RemoteTtsDataEntry ttsData);
    void ttsError(StreamId streamId, int requestId, QString errorMessage);
    void generalError(QString errorMessage);
    void previewDataReceived(QString previewId, QByteArray pcmData, int sampleRate);
    void previewDataStreamReceived(QString previewId, QByteArray audioData, bool isFirstChunk);

public slots:
    virtual QString name() const = 0;
    virtual void synthesizeAsync(const TtsRequestParams &params) = 0;
    virtual void cancelSynthesis(const StreamId &streamId) = 0;
    // The default does nothing and emits no signal, so a caller must not wait for preview data
    // without a limit.
    virtual void synthesizePreviewAsync(const QString &voice, const QString &languageCode, const QString &text,
                                        const QString &previewId);
    virtual QString localMetadataPath() const = 0;
    virtual QString remoteMetadataUrl() const = 0;
    virtual QJsonObject augmentedMetadata(const QJsonObject &metadata) const = 0;
    virtual void removeLocalFiles();
    // An empty map, the default, means there is nothing to download.
    virtual QHash<QString, QString> filesForDownloading() const;
};

