#pragma once

#include "ittsengine.h"

#include <QtCore/QList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

// A speech engine that QML tests script (PaperloomTest's ScriptableTtsEngine):
// it records every call it gets and answers only on command, or, with
// `answerAtOnce`, answers each sentence from the event loop. A test makes one
// per provider name ("supertonic", "remote") and hands it to
// LocalTtsModelsController.registerTtsEngine.
class ScriptableTtsEngine : public ITtsEngine
{
    Q_OBJECT
    Q_PROPERTY(QString providerName READ name WRITE setProviderName NOTIFY providerNameChanged)
    Q_PROPERTY(QString metadataPath READ localMetadataPath WRITE setMetadataPath NOTIFY metadataPathChanged)
    Q_PROPERTY(QString metadataUrl READ remoteMetadataUrl WRITE setMetadataUrl NOTIFY metadataUrlChanged)
    Q_PROPERTY(QVariantMap files READ files WRITE setFiles NOTIFY filesChanged)
    Q_PROPERTY(bool answerAtOnce MEMBER m_answerAtOnce NOTIFY answerAtOnceChanged)
    Q_PROPERTY(QVariantList previewRequests READ previewRequests NOTIFY callsChanged)
    Q_PROPERTY(QVariantList synthesisRequests READ synthesisRequests NOTIFY callsChanged)
    Q_PROPERTY(QVariantList cancelled READ cancelledStreams NOTIFY callsChanged)
    Q_PROPERTY(int removeLocalFilesCount READ removeLocalFilesCount NOTIFY callsChanged)

public:
    explicit ScriptableTtsEngine(QObject *parent = nullptr);

    static void registerType();

    QString name() const override { return m_name; }
    void setProviderName(const QString &name);
    void synthesizeAsync(const TtsRequestParams &params) override;
    void cancelSynthesis(const StreamId &streamId) override;
    void synthesizePreviewAsync(const QString &voice, const QString &languageCode, const QString &text,
                                const QString &previewId) override;
    QString localMetadataPath() const override { return m_metadataPath; }
    void setMetadataPath(const QString &path);
    QString remoteMetadataUrl() const override { return m_metadataUrl; }
    void setMetadataUrl(const QString &url);
    QJsonObject augmentedMetadata(const QJsonObject &metadata) const override { return metadata; }
    void removeLocalFiles() override;
    QHash<QString, QString> filesForDownloading() const override;

    QVariantMap files() const { return m_files; }
    void setFiles(const QVariantMap &files);
    QVariantList previewRequests() const { return m_previewRequests; }
    QVariantList synthesisRequests() const;
    QVariantList cancelledStreams() const { return m_cancelled; }
    int removeLocalFilesCount() const { return m_removeLocalFilesCount; }

    // Writes `json` (an object) to the metadata path, for the model
    // controller to read as this provider's metadata.
    Q_INVOKABLE bool writeMetadata(const QVariant &json) const;
    // A whole preview: `frames` float samples at `sampleRate`.
    Q_INVOKABLE void answerPreviewPcm(const QString &previewId, int frames, int sampleRate = 44100);
    // One chunk of a streamed preview; an empty chunk ends the stream.
    Q_INVOKABLE void answerPreviewChunk(const QString &previewId, const QByteArray &data, bool isFirstChunk);
    Q_INVOKABLE void failGeneral(const QString &message);
    // Answers the synthesis request at `index` (oldest first): two chunks of
    // 10 ms of samples per character of the sentence, with word timings.
    Q_INVOKABLE bool answerSynthesis(int index);
    Q_INVOKABLE int answerAllSynthesis();
    // The text of the chapters, to find the words of a sentence in.
    Q_INVOKABLE void setChapterText(int chapterIndex, const QString &text);
    Q_INVOKABLE void clear();

signals:
    void providerNameChanged();
    void metadataPathChanged();
    void metadataUrlChanged();
    void filesChanged();
    void answerAtOnceChanged();
    void callsChanged();

private:
    void answer(const TtsRequestParams &params);

    QString m_name;
    QString m_metadataPath;
    QString m_metadataUrl;
    QVariantMap m_files;
    bool m_answerAtOnce = false;
    QVariantList m_previewRequests;
    QList<TtsRequestParams> m_requests;
    QList<bool> m_answered;
    QVariantList m_cancelled;
    QHash<int, QString> m_chapterTexts;
    int m_removeLocalFilesCount = 0;
};
