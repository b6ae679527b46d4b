#pragma once

#include "ittsengine.h"
#include "remotevoices.h"

#include <QtCore/qmap.h>
#include <QtCore/qpointer.h>
#include <QtQml/qqmlregistration.h>

#include <memory>

class TtsAudioConverterController;

// The speech engine of the service's voices ("remote"). Sentences go to the
// service through the RemoteVoices object that the application's QML hands
// over; each answer stream is parsed and decoded on a thread of its own and
// comes back as 48000 Hz PCM records, the word timings on the first one.
class RemoteTts : public ITtsEngine
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("RemoteTts is created and managed by native code.")
    Q_PROPERTY(RemoteVoices *remoteVoicesApi READ remoteVoicesApi WRITE setRemoteVoicesApi NOTIFY
                   remoteVoicesChanged FINAL)

public:
    static constexpr int sampleRate = 48000;

    explicit RemoteTts(QObject *parent = nullptr);
    ~RemoteTts() override;

    RemoteVoices *remoteVoicesApi() const { return m_remoteVoices.data(); }
    void setRemoteVoicesApi(RemoteVoices *api);

    QString name() const override;
    void synthesizeAsync(const TtsRequestParams &params) override;
    void cancelSynthesis(const StreamId &streamId) override;
    void synthesizePreviewAsync(const QString &voiceIdentifier, const QString &languageCode, const QString &text,
                                const QString &previewId) override;
    QString localMetadataPath() const override;
    QString remoteMetadataUrl() const override;
    QJsonObject augmentedMetadata(const QJsonObject &metadata) const override;

signals:
    void remoteVoicesChanged();

private slots:
    void onDataReceivedFromNetwork(const RemoteTtsDataEntry &entry);

private:
    struct ActiveConverter
    {
        std::shared_ptr<TtsAudioConverterController> converter;
        bool metadataReceived = false;
        bool firstChunkSent = false;
        QList<std::pair<int, int>> wordStartEndOffsetsInChapterCoords;
        QMap<int, std::pair<int, int>> startEndOffsetsByEndPlaybackTimeMs;
        RemoteTtsDataEntry firstEntry;
    };

    RemoteTtsDataEntry recordFor(const StreamId &id, const ActiveConverter &active) const;
    void endStream(const StreamId &id, bool failed);

    QMap<StreamId, ActiveConverter> m_activeConverters;
    QPointer<RemoteVoices> m_remoteVoices;
};
