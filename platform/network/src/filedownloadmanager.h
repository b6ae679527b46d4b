#pragma once

#include "network_global.h"

#include <QtCore/QByteArray>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtNetwork/QNetworkRequest>

class FileDownloadWorker;

// Fetches small files (voice metadata) into memory on a thread of its own.
// Each request ends in one downloadToMemoryFinished(id, data); empty data means
// it failed (refused, unreachable, too slow, too large, or not https).
class NETWORK_EXPORT FileDownloadManager : public QThread
{
    Q_OBJECT

public:
    static constexpr qint64 MaxBytes = 64 * 1024 * 1024;

    explicit FileDownloadManager(QObject *parent = nullptr);
    ~FileDownloadManager() override;

    void startThread();
    void stopThread();

    // `timeoutMs` bounds the silence of the request; 0 takes 30 s.
    void startInMemoryDownload(int id, const QNetworkRequest &request, int timeoutMs = 0);
    void cancelDownload(int id);

signals:
    void downloadToMemoryFinished(int id, QByteArray data);

protected:
    void run() override;

private:
    QMutex m_mutex;
    QPointer<FileDownloadWorker> m_worker;
};
