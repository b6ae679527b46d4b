/*
 * Fetches a set of files on a worker thread and then swaps them into the target folder together.
 * startDownloads() vets the whole file map on the caller's thread and starts the thread only if
 * nothing is wrong. run() then has fetchAll() download and check the files one after another into
 * staging, and moveIntoPlace() exchange them with what the target holds. Both steps order the
 * files by destination, which is how a staged path is matched to its file. The atomic cancel flag
 * is what the caller's thread and the worker share while a download runs, and destinationPath() is
 * asked again at each step because links on disk can change.
 */
#include "transactionaldownloader.h"

#include "networklog.h"
#include "urlpolicy.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

namespace {
// Upper bound for one file, 4 GiB. It applies where no size is given and also caps a given size.
// The first factor is a qint64 so that the product is not computed in int, where it would
// overflow.
constexpr qint64 MaxFileBytes = qint64(4) * 1024 * 1024 * 1024;

// The added slash keeps a sibling with the same beginning out: "/models-old/a" is not inside
// "/models". The folder itself does not count as inside either.
bool isInside(const QString &path, const QString &folder)
{
    return path.startsWith(folder + QLatin1Char('/'));
}

// The path with links resolved as far as it exists: the deepest existing
// ancestor's canonical path followed by the rest.
QString resolvedPath(const QString &cleanAbsolute)
{
    QString existing = cleanAbsolute;
    QString rest;
    // Climbs until something exists. With "/t" linking to "/data/t" and no "a" in it, "/t/a/b.bin"
    // is cut to "/t" with "/a/b.bin" as the rest, giving "/data/t/a/b.bin". A dangling link also
    // stops the climb; its canonical path is empty, so the result is empty and the caller refuses
    // the path.
    while (!existing.isEmpty() && !QFileInfo(existing).exists() && !QFileInfo(existing).isSymLink()) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return {};
        rest = existing.mid(slash) + rest;
        existing = existing.left(slash);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical + rest;
}

} // namespace

QString TransactionalDownloader::destinationPath(const QString &destination, const QString &targetFolder)
{
    // A destination is a path under the target folder, relative or absolute;
    // either way it must stay inside it, also once links are followed.
    const QString target = QDir::cleanPath(QDir(targetFolder).absolutePath());
    QString path;
    // Cleaning comes before the inside test, so an absolute "/models/../x" is judged as "/x" and
    // refused for the target "/models".
    if (QDir::isAbsolutePath(destination) && !destination.contains(QLatin1Char('\\'))
        && !destination.contains(QChar(0))) {
        path = QDir::cleanPath(destination);
    } else if (UrlPolicy::isSafeRelativePath(destination)) {
        path = QDir::cleanPath(target + QLatin1Char('/') + destination);
    } else {
        return {};
    }
    if (!isInside(path, target))
        return {};
    // The target is resolved as well, since it may itself be reached through a link; comparing a
    // resolved path with an unresolved folder would refuse good destinations.
    const QString resolvedTarget = resolvedPath(target);
    const QString resolved = resolvedPath(path);
    if (resolvedTarget.isEmpty() || resolved.isEmpty() || !isInside(resolved, resolvedTarget))
        return {};
    // The unresolved path is returned, so a link standing at the destination is itself moved aside
    // later, not the file it points to.
    return path;
}

TransactionalDownloader::TransactionalDownloader(const QHash<QString, QString> &files,
                                                 const QString &stagingFolder,
                                                 const QString &targetFolder, QObject *parent)
    : QThread(parent), m_files(files), m_staging(stagingFolder), m_target(targetFolder)
{
    setObjectName(QStringLiteral("TransactionalDownloader"));
}

// A QThread must not be destroyed while it runs, so this blocks until the worker has noticed the
// flag and left run().
TransactionalDownloader::~TransactionalDownloader()
{
    cancelDownload();
    wait();
}

QString TransactionalDownloader::validate(const QHash<QString, QString> &files, const QString &stagingFolder,
                                          const QString &targetFolder)
{
    if (files.isEmpty())
        return QCoreApplication::translate("Network", "There is nothing to download.");
    if (stagingFolder.isEmpty() || targetFolder.isEmpty())
        return QCoreApplication::translate("Network", "The download has no folder to go to.");
    // With one folder for both, a staged file would be its own destination, and opening it for
    // writing would truncate the old file before the new one had arrived.
    if (QDir::cleanPath(QDir(stagingFolder).absolutePath()) == QDir::cleanPath(QDir(targetFolder).absolutePath()))
        return QCoreApplication::translate("Network", "The download needs a staging folder of its own.");
    QSet<QString> destinations;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (!UrlPolicy::isAllowedUrl(QUrl(it.key())))
            return QCoreApplication::translate("Network", "A file's address is not a secure one.");
        const QString path = destinationPath(it.value(), targetFolder);
        if (path.isEmpty())
            return QCoreApplication::translate("Network", "A file would be written outside its folder: %1").arg(it.value());
        // Compares the resulting paths, not the given strings: "a.bin" and "/models/a.bin" are the
        // same file for the target "/models".
        if (destinations.contains(path))
            return QCoreApplication::translate("Network", "Two files would be written to %1.").arg(it.value());
        destinations.insert(path);
    }
    return {};
}

// Ignored while the thread runs, because fetchAll() reads the checks there without a lock.
void TransactionalDownloader::setFileChecks(const QHash<QString, FileCheck> &checks)
{
    if (!isRunning())
        m_checks = checks;
}

void TransactionalDownloader::startDownloads()
{
    if (isRunning())
        return;
    const QString problem = validate(m_files, m_staging, m_target);
    if (!problem.isEmpty()) {
        qCWarning(lcNetwork).noquote() << "download refused:" << problem;
        // Queued, so the failure is reported after this call has returned, as it is for failures
        // on the worker thread.
        QMetaObject::invokeMethod(this, [this, problem] { emit downloadFailed(problem); }, Qt::QueuedConnection);
        return;
    }
    m_cancelled = 0;
    start();
}

// Only raises the flag and returns at once. The worker looks at it between files and, during a
// transfer, on a 20 ms timer.
void TransactionalDownloader::cancelDownload()
{
    m_cancelled = 1;
}

void TransactionalDownloader::run()
{
    QStringList staged;
    QString error = fetchAll(staged);
    if (error.isEmpty() && !m_cancelled)
        error = moveIntoPlace(staged);
    for (const QString &path : std::as_const(staged))
        QFile::remove(path); // whatever is left in staging
    if (m_cancelled)
        return; // a cancelled download reports nothing more
    if (error.isEmpty())
        emit downloadFinished();
    else
        emit downloadFailed(error);
}

QString TransactionalDownloader::fetchAll(QStringList &staged)
{
    // Created here and not as a member, because a network access manager has to be used on the
    // thread it belongs to, and this code runs on the worker.
    QNetworkAccessManager manager;
    // moveIntoPlace() repeats this sort and pairs staged.at(i) with urls.at(i), so the two must
    // stay the same. validate() refuses shared destinations, so there are no ties to make the
    // order vary.
    QStringList urls = m_files.keys();
    std::sort(urls.begin(), urls.end(), [this](const QString &a, const QString &b) {
        return m_files.value(a) < m_files.value(b);
    });
    const int total = int(urls.size());
    int done = 0;
    qint64 bytes = 0;
    const QDir staging(m_staging);
    for (const QString &url : std::as_const(urls)) {
        if (m_cancelled)
            return {};
        // Staging mirrors the layout of the target: "/models/en/a.bin" is staged as "en/a.bin", so
        // equal file names in different folders do not collide.
        const QString path = staging.filePath(QDir(m_target).relativeFilePath(destinationPath(m_files.value(url), m_target)));
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return QCoreApplication::translate("Network", "The staging folder could not be made.");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QCoreApplication::translate("Network", "A file could not be written: %1").arg(m_files.value(url));
        // Listed as soon as the file is open, before any data comes, so that run() also removes a
        // partial file.
        staged.append(path);

        QNetworkRequest request{ QUrl(url) };
        // Limits the time without any data, not the whole transfer; a big file may take longer as
        // long as bytes keep arriving.
        request.setTransferTimeout(m_timeoutMs);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = manager.get(request);
        qint64 written = 0;
        bool writeFailed = false;
        const FileCheck check = m_checks.value(url);
        const qint64 limit = check.size >= 0 ? std::min(check.size, MaxFileBytes) : MaxFileBytes;
        QCryptographicHash digest(QCryptographicHash::Sha256);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            const QByteArray data = reply->readAll();
            // Tested before writing, so a server that sends too much cannot fill the disk past the
            // limit. Exceeding it sets the same flag as a failed write.
            if (written + data.size() > limit || file.write(data) != data.size()) {
                writeFailed = true;
                reply->abort();
                return;
            }
            written += data.size();
            digest.addData(data);
            // The byte count runs over the whole set: after files of 100 and 50 bytes, 20 bytes of
            // the third report 2 files done and 170 bytes.
            emit progress(done, total, bytes + written);
        });
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer cancelWatch;
        QObject::connect(&cancelWatch, &QTimer::timeout, &loop, [&] {
            if (m_cancelled)
                reply->abort();
        });
        cancelWatch.start(20);
        loop.exec();
        cancelWatch.stop();
        // Picks up data that no readyRead delivered, under the same limit, so that size and digest
        // cover the whole body.
        if (reply->isOpen()) {
            const QByteArray rest = reply->readAll();
            if (!writeFailed && written + rest.size() <= limit && file.write(rest) == rest.size()) {
                written += rest.size();
                digest.addData(rest);
            } else if (!rest.isEmpty()) {
                writeFailed = true;
            }
        }
        file.close();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        const QNetworkReply::NetworkError networkError = reply->error();
        delete reply;
        // The order of these tests matters: a cancel and a failed write both abort the reply,
        // which also sets a network error, so the real cause has to be looked at first.
        if (m_cancelled)
            return {};
        if (writeFailed)
            return QCoreApplication::translate("Network", "A file could not be written: %1").arg(m_files.value(url));
        if (networkError != QNetworkReply::NoError || status < 200 || status >= 300)
            return QCoreApplication::translate("Network", "A file could not be downloaded: %1").arg(m_files.value(url));
        // Without a Content-Length there is nothing to compare, and only the given checks apply.
        if (declared.isValid() && declared.toLongLong() != written)
            return QCoreApplication::translate("Network", "A file did not arrive whole: %1").arg(m_files.value(url));
        if (check.size >= 0 && written != check.size)
            return QCoreApplication::translate("Network", "A file is not of the expected size: %1").arg(m_files.value(url));
        if (!check.sha256.isEmpty() && digest.result().toHex() != check.sha256.toLower())
            return QCoreApplication::translate("Network", "A file does not match its checksum: %1").arg(m_files.value(url));
        bytes += written;
        ++done;
        emit progress(done, total, bytes);
    }
    return {};
}

QString TransactionalDownloader::moveIntoPlace(const QStringList &staged)
{
    QStringList urls = m_files.keys();
    std::sort(urls.begin(), urls.end(), [this](const QString &a, const QString &b) {
        return m_files.value(a) < m_files.value(b);
    });
    // All or nothing: the files already there are moved aside first, and put
    // back when any step fails, so the target holds either the old set or the
    // new one.
    struct Move
    {
        QString destination;
        QString aside; // empty when nothing was there
        bool placed = false;
    };
    QList<Move> moves;
    // Goes backwards through the moves. A placed file is removed first because QFile::rename does
    // not overwrite, so the old file could not return to an occupied name.
    const auto undo = [&moves] {
        for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
            if (it->placed)
                QFile::remove(it->destination);
            if (!it->aside.isEmpty() && !QFile::rename(it->aside, it->destination))
                qCWarning(lcNetwork).noquote() << "could not put back" << it->destination;
        }
    };
    for (qsizetype i = 0; i < urls.size(); ++i) {
        const QString name = m_files.value(urls.at(i));
        // Checked again: a link may have appeared while the files came.
        const QString destination = destinationPath(name, m_target);
        if (destination.isEmpty()) {
            undo();
            return QCoreApplication::translate("Network", "A file would be written outside its folder: %1").arg(name);
        }
        Move move{destination, {}, false};
        const QFileInfo existing(destination);
        if (existing.exists() || existing.isSymLink()) {
            // A real folder at the destination is not replaced; a link to a folder is moved aside
            // like a file.
            if (existing.isDir() && !existing.isSymLink()) {
                undo();
                return QCoreApplication::translate("Network", "%1 could not be put in place.").arg(name);
            }
            QString aside;
            // Takes the first free name beside the destination: if "a.bin.old-0" is there,
            // "a.bin.old-1" is used. Dangling links count as taken.
            for (int n = 0; aside.isEmpty() || QFileInfo(aside).exists() || QFileInfo(aside).isSymLink(); ++n)
                aside = destination + QStringLiteral(".old-%1").arg(n);
            if (!QFile::rename(destination, aside)) {
                undo();
                return QCoreApplication::translate("Network", "%1 could not be put in place.").arg(name);
            }
            move.aside = aside;
        }
        // Recorded only after the old file has been moved, so undo() never tries to put back
        // something that did not move.
        moves.append(move);
    }
    for (qsizetype i = 0; i < urls.size(); ++i) {
        Move &move = moves[i];
        const QString name = m_files.value(urls.at(i));
        if (!QDir().mkpath(QFileInfo(move.destination).absolutePath())
            || !(QFile::rename(staged.at(i), move.destination)
                 || (QFile::copy(staged.at(i), move.destination) && QFile::remove(staged.at(i))))) {
            // Clears a partial copy, which undo() would leave because the move is not yet marked
            // as placed. It has to precede undo(), or it would delete the old file just put back.
            QFile::remove(move.destination);
            undo();
            return QCoreApplication::translate("Network", "%1 could not be put in place.").arg(name);
        }
        move.placed = true;
    }
    // The old files are deleted only once every new one is in place, since nothing can be undone
    // after this.
    for (const Move &move : std::as_const(moves)) {
        if (!move.aside.isEmpty())
            QFile::remove(move.aside);
    }
    return {};
}
