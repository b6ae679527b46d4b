#pragma once

#include "network_global.h"

#include <QtCore/QAtomicInt>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QThread>

// Downloads a set of files (voice model files) as one: each goes to the
// staging folder first, and only when every one has arrived whole are they
// moved into the target folder. A failure or a cancel leaves the target
// folder as it was.
//
// Files: download URL -> destination, a path relative to the target folder or
// an absolute one inside it. Destinations that leave the target folder (by
// "..", or by a link inside it that points elsewhere) are refused, and so are
// URLs that are not https (http to loopback aside), before anything is fetched.
class NETWORK_EXPORT TransactionalDownloader : public QThread
{
    Q_OBJECT

public:
    TransactionalDownloader(const QHash<QString, QString> &files, const QString &stagingFolder,
                            const QString &targetFolder, QObject *parent = nullptr);
    ~TransactionalDownloader() override;

    // What a file must be once it has arrived: its size in bytes (-1: any)
    // and its SHA-256 in hex (empty: any). A file that fails its check fails
    // the download before anything reaches the target folder.
    struct FileCheck
    {
        qint64 size = -1;
        QByteArray sha256;
    };
    // Checks by download URL; files without one are checked only against the
    // size the server declares. Set before startDownloads().
    void setFileChecks(const QHash<QString, FileCheck> &checks);

    void startDownloads();
    void cancelDownload();

    // Checks a file map as startDownloads() does; empty when it may go.
    static QString validate(const QHash<QString, QString> &files, const QString &stagingFolder,
                            const QString &targetFolder);

    // The destination as an absolute path inside the target folder; empty when
    // it would leave the folder.
    static QString destinationPath(const QString &destination, const QString &targetFolder);

signals:
    // Files finished so far, files in all, bytes received so far.
    void progress(int filesDone, int filesTotal, qint64 bytesReceived);
    void downloadFinished();
    void downloadFailed(const QString &error);

protected:
    void run() override;

private:
    QString fetchAll(QStringList &staged);
    QString moveIntoPlace(const QStringList &staged);

    QHash<QString, QString> m_files;
    QHash<QString, FileCheck> m_checks;
    QString m_staging;
    QString m_target;
    QAtomicInt m_cancelled = 0;
    int m_timeoutMs = 30000;
};
