#include "bookimport.h"

#include "bookfile.h"
#include "pdfstoretypes.h"
#include "unfinishedimports.h"

#include <utils/futureresult.h>

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QStorageInfo>
#include <QtCore/QThreadPool>
#include <QtCore/QUuid>
#include <QtCore/QWaitCondition>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>

#include <algorithm>
#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcBookImport, "paperloom.bookimport")

namespace BookImport {

namespace {

constexpr int coverDigestChars = 12;

// The name without its last suffix: archive.tar.epub gives archive.tar, a
// name without a dot stays as it is.
QString withoutLastSuffix(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

bool entryExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString languageCode(const QString &language)
{
    return language.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
}

QJsonObject bookRecord(const BookFile::Info &info, const QString &fileName, const QString &copyName, qint64 size,
                       const QString &digest)
{
    QJsonObject book;
    book.insert(QLatin1String("title"), info.title.isEmpty() ? withoutLastSuffix(fileName) : info.title);
    book.insert(QLatin1String("type"), QLatin1String("book"));
    book.insert(QLatin1String("format"), BookFile::formatKey(info.format));
    QJsonArray authors;
    for (const QString &author : info.authors)
        authors.append(QJsonObject{{QLatin1String("name"), author}});
    book.insert(QLatin1String("authors"), authors);
    book.insert(QLatin1String("download_size"), size);
    const auto [displayName, mimeType] = BookFile::formatNames(info.format);
    book.insert(QLatin1String("formats"), QJsonArray{QJsonObject{{QLatin1String("name"), displayName},
                                                                 {QLatin1String("download_size"), size},
                                                                 {QLatin1String("content_type"), mimeType}}});
    book.insert(QLatin1String("added_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    book.insert(QLatin1String("lists"), QJsonArray());
    book.insert(QLatin1String("tags"), QJsonArray::fromStringList(info.subjects));
    book.insert(QLatin1String("categories"), QJsonArray());
    book.insert(QLatin1String("bookshelves"), QJsonArray());
    QJsonArray series;
    for (const auto &[name, position] : info.series) {
        QJsonObject entry{{QLatin1String("title"), name}};
        if (!position.isEmpty())
            entry.insert(QLatin1String("index"), position);
        series.append(entry);
    }
    book.insert(QLatin1String("series"), series);
    book.insert(QLatin1String("permissions"), QJsonObject{{QLatin1String("update_metadata"), true},
                                                         {QLatin1String("export"), true},
                                                         {QLatin1String("send_to_kindle"), false},
                                                         {QLatin1String("return"), false}});
    book.insert(QLatin1String("upload"),
                QJsonObject{{QLatin1String("status"), QLatin1String("waiting")},
                            {QLatin1String("digest"), digest},
                            {QLatin1String("creation_token"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                            {QLatin1String("file_name"), copyName}});
    const QString language = languageCode(info.language);
    if (!language.isEmpty())
        book.insert(QLatin1String("language"), language);
    if (!info.description.isEmpty())
        book.insert(QLatin1String("summary"), info.description);
    if (!info.publisher.isEmpty())
        book.insert(QLatin1String("publisher_name"), info.publisher);
    if (!info.isbn.isEmpty())
        book.insert(QLatin1String("isbn"), info.isbn);
    const QString published = publishedAt(info.date);
    if (!published.isEmpty())
        book.insert(QLatin1String("published_at"), published);
    return book;
}

void flushToDisk(const QString &path)
{
#if defined(Q_OS_LINUX)
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        ::fdatasync(file.handle());
#elif defined(Q_OS_UNIX)
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        ::fsync(file.handle());
#else
    Q_UNUSED(path);
#endif
}

// Writes the cover beside the copy and answers the record's "cover" for it;
// a picture that cannot be saved answers nothing and is no reason to refuse
// the book. `replaceLeftover`: what an unfinished import left under the
// cover's name goes first; else a file under that name is kept and no
// cover written.
QJsonObject writeCover(const QImage &cover, const QString &copyPath, const QString &digest, bool replaceLeftover)
{
    if (cover.isNull())
        return {};
    const QImage bounded = onWhite(boundedCover(cover));
    const QString coverPath = QStringLiteral("%1.%2.jpg").arg(copyPath, digest.left(coverDigestChars));
    // Written in place, as a new file: nothing reads the cover before the
    // record that names it is stored, and a cover that could not be written
    // whole is removed. A leftover goes as a link itself, never what it
    // points to.
    if (replaceLeftover)
        QFile::remove(coverPath);
    QFile file(coverPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return {};
    QImageWriter writer(&file, "jpg");
    writer.setQuality(BookFile::coverJpegQuality);
    const bool written = writer.write(bounded) && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        // Removed by its name: QFile::remove() on the open file closes it
        // first, and when a full disk fails that close too it keeps the
        // half-written cover, which no record would name.
        QFile::remove(coverPath);
        return {};
    }
    // It reaches the disk on another thread while the next book is
    // imported: waiting for it cost a tenth of an import. A crash in those
    // moments can cost a cover, never the book.
    (void)QtConcurrent::run(&flushToDisk, coverPath);
    return QJsonObject{{QLatin1String("url"), QUrl::fromLocalFile(coverPath).toString()},
                       {QLatin1String("width"), bounded.width()},
                       {QLatin1String("height"), bounded.height()}};
}

void addCover(QJsonObject &book, const QImage &cover, const QString &copyPath, const QString &digest)
{
    const QJsonObject written = writeCover(cover, copyPath, digest, true);
    if (!written.isEmpty())
        book.insert(QLatin1String("cover"), written);
}

// What the first half of an import leaves to the second: the copy, its
// digest and its flush to the disk under way, and a PDF's details asked of
// the PDF thread.
struct StartedImport
{
    ImportedBook result;
    BookFile::Format detected = BookFile::Unknown;
    QString copyName;
    QString digest;
    QFuture<void> synced;
    QFuture<PdfFileInfo> pdfDetails;
};

// The order in which the books of one run choose the names of their copies:
// the list's, whichever of the pool's threads comes to its book first, so
// that of two books of one name the first keeps it (and of one book added
// twice, the copy refused is the later). Each book waits until the one before
// it has chosen its name or ended without one. The books are begun in the
// list's order, on a pool that starts them in the order given, so the one
// waited for is always under way, and it chooses its name as soon as it has
// told its file's kind.
class NamingTurns
{
public:
    void waitFor(qsizetype index)
    {
        QMutexLocker lock(&m_mutex);
        while (m_next < index)
            m_turn.wait(&m_mutex);
    }
    void pass(qsizetype index)
    {
        QMutexLocker lock(&m_mutex);
        if (m_next != index)
            return;
        ++m_next;
        m_turn.wakeAll();
    }

private:
    QMutex m_mutex;
    QWaitCondition m_turn;
    qsizetype m_next = 0;
};

// One book's turn among its run's: taken before its name is chosen, and
// passed on to the next however the book ends. No turns for a book imported
// alone.
class NamingTurn
{
public:
    NamingTurn(std::shared_ptr<NamingTurns> turns, qsizetype index)
        : m_turns(std::move(turns))
        , m_index(index)
    {
    }
    NamingTurn(const NamingTurn &) = delete;
    NamingTurn &operator=(const NamingTurn &) = delete;
    ~NamingTurn()
    {
        take();
        pass();
    }
    void take()
    {
        if (m_turns && !m_taken)
            m_turns->waitFor(m_index);
        m_taken = true;
    }
    void pass()
    {
        if (m_turns && !m_passed)
            m_turns->pass(m_index);
        m_passed = true;
    }

private:
    std::shared_ptr<NamingTurns> m_turns;
    qsizetype m_index;
    bool m_taken = false;
    bool m_passed = false;
};

// Why a file of `needed` bytes could not be written in `folder`, as the
// refusals of the library say it: "full" when the disk has not that room
// left (a file takes whole blocks, so a disk with less than a block free
// refuses even a small one), "unwritable" when the folder cannot be
// written, else "failed".
QString refusalOfFolder(const QString &folder, qint64 needed)
{
    const QFileInfo info(folder);
    if (info.exists() && !info.isWritable())
        return QStringLiteral("unwritable");
    const QStorageInfo storage(info.exists() ? folder : info.absolutePath());
    if (storage.isValid() && storage.isReady()
        && storage.bytesAvailable() < std::max<qint64>(needed, 0) + std::max(storage.blockSize(), 4096))
        return QStringLiteral("full");
    return QStringLiteral("failed");
}

// The file told by its content and copied; a PDF's details asked for.
StartedImport beginImport(int userId, const QUrl &url, std::shared_ptr<NamingTurns> turns, qsizetype index)
{
    NamingTurn turn(std::move(turns), index);
    StartedImport started;
    ImportedBook &result = started.result;
    // Only local regular files are taken: detection answers Unknown for
    // anything else, so a URL of another kind is "unsupported".
    const QString localPath = url.isLocalFile() ? url.toLocalFile() : QString();
    result.fileName = QFileInfo(localPath).fileName();

    started.detected = BookFile::detectFormat(localPath);
    if (started.detected == BookFile::Unknown) {
        // A comic with nothing in it is a comic still, and an EPUB cut
        // short an EPUB still: each told so, not told that it is no kind of
        // book the program reads.
        result.reason = BookFile::isComicZipWithoutPages(localPath) ? QStringLiteral("no pages")
                      : BookFile::isDamagedEpub(localPath)          ? QStringLiteral("damaged")
                                                                    : QStringLiteral("unsupported");
        return started;
    }

    started.copyName = result.fileName;
    if (started.detected == BookFile::ComicZip || started.detected == BookFile::ComicRar) {
        started.copyName = QStringLiteral("%1.%2").arg(withoutLastSuffix(result.fileName),
                                                       started.detected == BookFile::ComicZip ? QLatin1String("cbz")
                                                                                              : QLatin1String("cbr"));
    }
    // The name is chosen and marked in the book's turn, and under a lock:
    // the pool's threads may begin books of the same name at once, of this
    // run and of others.
    turn.take();
    static QMutex naming;
    QMutexLocker namingLock(&naming);
    result.path = uniqueFilePath(addedBooksDir(userId), started.copyName);
    // Marked before it is made: a process ended before the copy's row is
    // kept leaves the mark, by which the next start removes the copy.
    const bool marked = UnfinishedImports::mark(result.path);
    namingLock.unlock();
    turn.pass();
    if (!marked) {
        qCWarning(lcBookImport).noquote() << "Could not copy a book added from this computer:" << localPath << "to"
                                          << result.path;
        result.reason = refusalOfFolder(addedBooksDir(userId).absolutePath(), 0);
        return started;
    }

    // One pass over the file copies it and gives its digest.
    QFileDevice::FileError writeError = QFileDevice::NoError;
    started.digest = BookFile::copyWithDigest(localPath, result.path, &writeError);
    if (started.digest.isEmpty()) {
        UnfinishedImports::unmark(result.path);
        qCWarning(lcBookImport).noquote() << "Could not copy a book added from this computer:" << localPath << "to"
                                          << result.path;
        // The disk's own word first: other copies of the run under way fill
        // and free it meanwhile.
        result.reason = writeError == QFileDevice::ResourceError
            ? QStringLiteral("full")
            : refusalOfFolder(addedBooksDir(userId).absolutePath(), QFileInfo(localPath).size());
        return started;
    }
    // The copy is on the disk before its record leaves for the database, as
    // it always was; it gets there on another thread while its details are
    // read and its cover drawn, not before them.
    started.synced = QtConcurrent::run(&flushToDisk, result.path);
    if (started.detected == BookFile::Pdf)
        started.pdfDetails = BookFile::askPdfDetails(result.path);
    return started;
}

// The copy's details read, its cover written, and its record made.
ImportedBook finishImport(StartedImport started)
{
    ImportedBook result = std::move(started.result);
    if (!result.reason.isEmpty())
        return result;
    const BookFile::Info info = started.detected == BookFile::Pdf
                                    ? BookFile::readPdf(result.path, started.pdfDetails)
                                    : BookFile::read(result.path, started.detected);
    if (info.format == BookFile::Unknown) {
        started.synced.waitForFinished();
        QFile::remove(result.path);
        UnfinishedImports::unmark(result.path);
        result.reason = info.tooLarge     ? QStringLiteral("too large")
                      : info.tooComplex   ? QStringLiteral("too complex")
                      : info.locked       ? QStringLiteral("locked")
                      : info.damaged      ? QStringLiteral("damaged")
                      : info.noPages      ? QStringLiteral("no pages")
                                          : QStringLiteral("unsupported");
        return result;
    }
    QJsonObject book =
        bookRecord(info, result.fileName, started.copyName, QFileInfo(result.path).size(), started.digest);
    addCover(book, info.cover, result.path, started.digest);
    started.synced.waitForFinished();
    result.book = book;
    return result;
}

// A run of imports on a pool of a few threads. The first halves go up to
// lookAhead books ahead of the results handed on, so that the PDF thread
// draws a PDF's cover while the pool copies and reads the books after it,
// and the pool's threads draw one book's cover while they copy another.
// Each book's second half is queued when its first half is done, and the
// results are handed on in list order, whichever book is finished first.
class ImportRun : public std::enable_shared_from_this<ImportRun>
{
public:
    // Enough to pass a run of PDFs among the books (a cover takes the PDF
    // thread 5 to 50 ms, the pool's own share of a PDF a few): each book
    // begun keeps its details (a PDF's cover, at most 1.7 MB) until it is
    // finished, and a reader's opens and pages go ahead of these questions
    // on the PDF thread.
    static constexpr int lookAhead = 16;

    ImportRun(QThreadPool *pool, QObject *context, int userId, const QList<QUrl> &files,
              std::function<void(const ImportedBook &)> done, std::function<bool()> stopped)
        : m_pool(pool)
        , m_context(context)
        , m_userId(userId)
        , m_files(files)
        , m_done(std::move(done))
        , m_stopped(std::move(stopped))
    {
    }

    void beginMore()
    {
        if (m_stopped && m_stopped())
            return;
        while (m_next < m_files.size() && m_next - m_handedOn < lookAhead) {
            const qsizetype index = m_next++;
            whenFinished(QtConcurrent::run(m_pool, &beginImport, m_userId, m_files.at(index), m_turns, index),
                         m_context, [run = shared_from_this(), index](const StartedImport &started) {
                             run->finish(index, started);
                         });
        }
    }

private:
    void finish(qsizetype index, const StartedImport &started)
    {
        whenFinished(QtConcurrent::run(m_pool, &finishImport, started), m_context,
                     [run = shared_from_this(), index](const ImportedBook &imported) {
                         run->m_finished.insert(index, imported);
                         run->handOn();
                         run->beginMore();
                     });
    }

    // The finished books next in the list, in its order.
    void handOn()
    {
        for (auto next = m_finished.find(m_handedOn); next != m_finished.end(); next = m_finished.find(m_handedOn)) {
            const ImportedBook imported = next.value();
            m_finished.erase(next);
            ++m_handedOn;
            m_done(imported);
        }
    }

    QThreadPool *m_pool;
    QObject *m_context;
    int m_userId;
    QList<QUrl> m_files;
    std::function<void(const ImportedBook &)> m_done;
    std::function<bool()> m_stopped;
    QHash<qsizetype, ImportedBook> m_finished;
    std::shared_ptr<NamingTurns> m_turns = std::make_shared<NamingTurns>();
    qsizetype m_next = 0;
    qsizetype m_handedOn = 0;
};

} // namespace

ImportedBook importBook(int userId, const QUrl &url)
{
    return finishImport(beginImport(userId, url, nullptr, 0));
}

void importBooks(QThreadPool *pool, QObject *context, int userId, const QList<QUrl> &files,
                 std::function<void(const ImportedBook &)> done, std::function<bool()> stopped)
{
    std::make_shared<ImportRun>(pool, context, userId, files, std::move(done), std::move(stopped))->beginMore();
}

QJsonObject coverOfKeptBook(const QString &copyPath, const QString &digest, bool *unwritten)
{
    if (unwritten)
        *unwritten = false;
    static const QRegularExpression digestStart(QStringLiteral("^[0-9a-f]{%1}").arg(coverDigestChars));
    const BookFile::Format format = BookFile::detectFormat(copyPath);
    if (format == BookFile::Unknown)
        return {};
    // The name its import gave the cover comes from the copy's digest; the
    // record's is taken when it is one.
    const QString named = digestStart.match(digest).hasMatch() ? digest : BookFile::digest(copyPath);
    if (named.size() < coverDigestChars)
        return {};
    const BookFile::Info info = format == BookFile::Pdf
                                    ? BookFile::readPdf(copyPath, BookFile::askPdfDetails(copyPath))
                                    : BookFile::read(copyPath, format);
    if (info.format == BookFile::Unknown)
        return {};
    const QString coverPath = QStringLiteral("%1.%2.jpg").arg(copyPath, named.left(coverDigestChars));
    // A file at the cover's name is one no row names (the row lacks its
    // cover): one drawn as the program ended, before its row was told. It
    // is drawn again in its place. A folder there stays in the way.
    const QJsonObject cover = writeCover(info.cover, copyPath, named, true);
    // A picture that could not be written, where nothing was in its way, is
    // one to try again once there is room.
    if (unwritten)
        *unwritten = cover.isEmpty() && !info.cover.isNull() && !entryExists(coverPath);
    return cover;
}

QDir addedBooksDir(int userId)
{
    const QString path = QStringLiteral("%1/books/%2/added")
                             .arg(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                             .arg(userId);
    QDir().mkpath(path);
    return QDir(path);
}

QString uniqueFilePath(const QDir &directory, const QString &name)
{
    // A name an import under way has marked is taken, even before its copy
    // exists.
    const auto taken = [](const QString &path) { return entryExists(path) || UnfinishedImports::isMarked(path); };
    QString candidate = directory.absoluteFilePath(name);
    if (!taken(candidate))
        return candidate;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? name.left(dot) : name;
    const QString suffix = dot >= 0 ? name.mid(dot + 1) : QString();
    for (qint64 n = 2;; ++n) {
        // Put together piece by piece: a name holding %-sequences stays as it is.
        candidate = directory.absoluteFilePath(base + QLatin1String(" (") + QString::number(n) + QLatin1String(").")
                                               + suffix);
        if (!taken(candidate))
            return candidate;
    }
}

QImage boundedCover(const QImage &image)
{
    const QSize bounded = BookFile::boundedCoverSize(image.size());
    if (image.isNull() || bounded == image.size())
        return image;
    return image.scaled(bounded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage onWhite(const QImage &image)
{
    if (image.isNull() || !image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.setDevicePixelRatio(image.devicePixelRatio());
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

QString publishedAt(const QString &dateText)
{
    QDate date = QDate::fromString(dateText.left(10), Qt::ISODate);
    if (!date.isValid() && dateText.size() == 4)
        date = QDate::fromString(dateText + QLatin1String("-01-01"), Qt::ISODate);
    if (!date.isValid())
        return QString();
    return QDateTime(date, QTime(0, 0), Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace BookImport
