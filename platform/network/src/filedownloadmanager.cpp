#include "filedownloadmanager.h"
#include "filedownloadworker_p.h"

#include "networklog.h"
#include "urlpolicy.h"

#include <QtCore/QHash>
#include <QtCore/QSemaphore>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

FileDownloadManager::FileDownloadManager(QObject *parent)
    : QThread(parent)
{
    setObjectName(QStringLiteral("FileDownloadManager"));
}

FileDownloadManager::~FileDownloadManager()
{
    stopThread();
}

void FileDownloadManager::startThread()
{
    if (isRunning())
        return;
    start();
    // Wait until the worker exists, so that requests right after go to it.
    while (isRunning()) {
        {
            QMutexLocker lock(&m_mutex);
            if (m_worker)
                return;
        }
        QThread::msleep(1);
    }
}

void FileDownloadManager::stopThread()
{
    if (!isRunning())
        return;
    quit();
    wait();
}

void FileDownloadManager::run()
{
    FileDownloadWorker worker;
    connect(&worker, &FileDownloadWorker::finished, this, &FileDownloadManager::downloadToMemoryFinished);
    {
        QMutexLocker lock(&m_mutex);
        m_worker = &worker;
    }
    exec();
    QMutexLocker lock(&m_mutex);
    m_worker = nullptr;
}

void FileDownloadManager::startInMemoryDownload(int id, const QNetworkRequest &request, int timeoutMs)
{
    QMutexLocker lock(&m_mutex);
    if (!m_worker) {
        QMetaObject::invokeMethod(this, [this, id] { emit downloadToMemoryFinished(id, QByteArray()); },
                                  Qt::QueuedConnection);
        return;
    }
    QPointer<FileDownloadWorker> worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, id, request, timeoutMs] {
        if (worker)
            worker->start(id, request, timeoutMs);
    }, Qt::QueuedConnection);
}

void FileDownloadManager::cancelDownload(int id)
{
    QMutexLocker lock(&m_mutex);
    if (!m_worker)
        return;
    QPointer<FileDownloadWorker> worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, id] {
        if (worker)
            worker->cancel(id);
    }, Qt::QueuedConnection);
}

