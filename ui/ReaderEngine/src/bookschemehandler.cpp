#include "bookschemehandler.h"

#include "AppStorage/epub/epubutils.h"
#include "bookrequestguard.h"
#include "readerlayers.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineCore/QWebEngineUrlRequestJob>
#include <QtWebEngineCore/QWebEngineUrlScheme>
#include <QtWebEngineQuick/QQuickWebEngineProfile>

namespace {

const QString readerPagePath = QStringLiteral("qt/qml/EpubReader/resources/root.html");

// The entry path of a book scheme address ("OEBPS/c1.xhtml" of
// paperloom://reader/12/OEBPS/c1.xhtml); empty when it has none.
QString entryPathOf(const QUrl &url)
{
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.mid(slash + 1);
}

// A notice of the reader's own in place of a chapter that was refused: the
// book's own, or a bare one that runs nothing.
QBuffer *refusedChapterPage(const QByteArray &bookNotice, QObject *parent)
{
    auto *buffer = new QBuffer(parent);
    buffer->setData(bookNotice.isEmpty() ? EpubUtils::injectScriptsIntoHead(EpubUtils::noticePage(
                                                                               EpubUtils::tooLargeChapterNotice(), QSizeF()),
                                                                           false, QString())
                                         : bookNotice);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

// The address of a book's entry as the view loads it.
QUrl chapterUrl(int localBookId, const QString &entryPath)
{
    QUrl chapter;
    chapter.setScheme(QString::fromLatin1(BookSchemeHandler::schemeName()));
    chapter.setHost(QStringLiteral("reader"));
    chapter.setPath(QStringLiteral("/%1/%2").arg(localBookId).arg(entryPath), QUrl::DecodedMode);
    return chapter;
}

} // namespace

BookSchemeHandler::BookSchemeHandler(QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
{
    qRegisterMetaType<EpubChapterParseNode>("EpubChapterParseNode");
}

BookSchemeHandler::~BookSchemeHandler() = default;

QByteArray BookSchemeHandler::schemeName()
{
    return QByteArrayLiteral("paperloom");
}

void BookSchemeHandler::registerScheme()
{
    // The plug-in registers the scheme as it loads; a host that registered
    // it itself before (the tests, with the layers they chose) keeps its own.
    if (QWebEngineUrlScheme::schemeByName(schemeName()).name() == schemeName())
        return;
    QWebEngineUrlScheme scheme(schemeName());
    // Host syntax keeps chapters in frames same-origin with the reader page.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Not ContentSecurityPolicyIgnored: that flag exempts the scheme's own
    // resources from a page's policy, so a book's <script src> would run in
    // spite of the policy that its documents carry.
    // Neither LocalScheme nor LocalAccessAllowed: with either, a page of the
    // book could read and show the user's files (an XMLHttpRequest of a
    // file: URL, a file: picture), and a local scheme's frames are kept
    // apart from the reader page unless file: URLs are let in. Without them
    // the chapters are still same-origin with the reader page, file: URLs
    // fail, and the resources of the program (qrc:) still load. What the
    // web would otherwise give a page that is not local, the request guard
    // refuses (installOn).
    // Not ServiceWorkersAllowed: a worker registered by a page of the book
    // would answer for the reader page itself the next time the book opens.
    QWebEngineUrlScheme::Flags flags = QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled;
    // Tests put the flag back to show that their probe would see a worker.
    if (!ReaderLayers::holds(ReaderLayers::EngineSwitches))
        flags |= QWebEngineUrlScheme::ServiceWorkersAllowed;
    scheme.setFlags(flags);
    QWebEngineUrlScheme::registerScheme(scheme);
}

template<typename Profile>
void BookSchemeHandler::install(Profile *profile)
{
    profile->installUrlSchemeHandler(schemeName(), this);
    if (!m_guard)
        m_guard = new BookRequestGuard(schemeName(), this);
    profile->setUrlRequestInterceptor(m_guard);
}

void BookSchemeHandler::installOn(QWebEngineProfile *profile)
{
    install(profile);
}

void BookSchemeHandler::installOn(QQuickWebEngineProfile *profile)
{
    install(profile);
}

void BookSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        qWarning() << "missing slash";
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    bool ok = false;
    const int localBookId = path.left(slash).toInt(&ok, 10);
    if (!ok) {
        qWarning() << "Invalid local book ID in URL: " << path;
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    const QString entryPath = path.mid(slash + 1);
    if (entryPath.isEmpty()) {
        qWarning() << "missing chapter path in URL: " << path;
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }

    if (entryPath == readerPagePath) {
        auto *buffer = new QBuffer(job);
        QFile page(QStringLiteral(":/") + readerPagePath);
        if (!page.open(QIODevice::ReadOnly)) {
            qWarning() << "Failed to open root.html";
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
            buffer->deleteLater();
            return;
        }
        buffer->setData(page.readAll());
        buffer->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("text/html; charset=utf-8"), buffer);
        return;
    }

    const bool isTtf = entryPath.endsWith(QLatin1String(".ttf"));
    if (entryPath.startsWith(QLatin1String("qt/qml/")) && (isTtf || entryPath.endsWith(QLatin1String(".otf")))) {
        auto *font = new QFile(QStringLiteral(":/") + entryPath, job);
        if (!font->open(QIODevice::ReadOnly)) {
            qWarning() << "No reader font at" << entryPath;
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        job->reply(isTtf ? QByteArrayLiteral("font/ttf") : QByteArrayLiteral("font/otf"), font);
        return;
    }

    // Counted against the chapter whose page is loading; a refused
    // chapter's page is a notice, and what it asks for is refused.
    // The engine marks a document loaded into a frame so (and says nothing
    // else of who asked).
    const bool framePage = job->requestHeaders().contains(QByteArrayLiteral("Upgrade-Insecure-Requests"));
    QMutexLocker lock(&m_counted->mutex);
    BookServedBudget &budget = m_counted->budget;
    const QUrl chapter = budget.chapterFor(localBookId, url, framePage);
    const bool refused = budget.isRefused(localBookId, chapter);
    const bool chapterPage = refused && budget.isChapterPage(localBookId, url);
    lock.unlock();
    if (refused) {
        if (chapterPage)
            job->reply(EpubUtils::servedContentType(QStringLiteral("application/xhtml+xml")),
                       refusedChapterPage(m_noticePages.value(localBookId), job));
        else
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }

    connect(job, &QObject::destroyed, this, &BookSchemeHandler::onJobDestroyed, Qt::DirectConnection);
    const bool alreadyAsked = m_pendingJobs.contains(url);
    if (!alreadyAsked)
        m_pendingChapters.insert(url, chapter);
    m_pendingJobs.insert(url, job);
    m_jobUrls.insert(job, url);
    // Filed before the signal: an answer given from within it finds the job.
    if (!alreadyAsked)
        emit dataRequested(localBookId, url, entryPath);
}

void BookSchemeHandler::setChapterData(int localBookId, const QUrl &url, const EpubChapterParseNode &data)
{
    const QList<QWebEngineUrlRequestJob *> jobs = m_pendingJobs.values(url);
    if (jobs.isEmpty()) {
        {
            QMutexLocker lock(&m_counted->mutex);
            m_counted->admittedBytes.remove(url);
        }
        qWarning() << "No pending job found for localBookId:" << localBookId << "   url:" << url.toString();
        return;
    }
    m_pendingJobs.remove(url);
    const QUrl chapter = m_pendingChapters.take(url);
    QMutexLocker lock(&m_counted->mutex);
    BookServedBudget &budget = m_counted->budget;
    // What is served is counted before it is handed over, once for all the
    // jobs that share it; what its read was admitted with is counted
    // already.
    const qint64 admitted = m_counted->admittedBytes.take(url);
    const bool served = !data.error.isEmpty()
                        || budget.take(localBookId, chapter, std::max<qint64>(data.content.size() - admitted, 0),
                                       EpubUtils::bareMediaType(data.mimeType) == QLatin1String("text/css"));
    // A read refused before it was inflated refused its chapter.
    const bool refusedUnread = !data.error.isEmpty() && budget.isRefused(localBookId, chapter);
    lock.unlock();
    if (!served) {
        for (QWebEngineUrlRequestJob *job : jobs) {
            m_jobUrls.remove(job);
            disconnect(job, &QObject::destroyed, this, &BookSchemeHandler::onJobDestroyed);
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
        }
        emit chapterRefused(localBookId, chapter, entryPathOf(chapter));
        return;
    }
    for (QWebEngineUrlRequestJob *job : jobs) {
        m_jobUrls.remove(job);
        disconnect(job, &QObject::destroyed, this, &BookSchemeHandler::onJobDestroyed);
        // A failed read is a failed request, not an empty page.
        if (!data.error.isEmpty()) {
            job->fail(data.statusCode == 404 ? QWebEngineUrlRequestJob::UrlNotFound
                                             : QWebEngineUrlRequestJob::RequestFailed);
            continue;
        }
        auto *buffer = new QBuffer(job);
        buffer->setData(data.content);
        buffer->open(QIODevice::ReadOnly);
        job->reply(EpubUtils::servedContentType(data.mimeType), buffer);
    }
    if (refusedUnread)
        emit chapterRefused(localBookId, chapter, entryPathOf(chapter));
}

QVariant BookSchemeHandler::admissionFor(int localBookId, const QUrl &url) const
{
    // Tests take the budget out to show that the watch over the web
    // processes holds alone: every read goes on.
    if (!ReaderLayers::holds(ReaderLayers::ServedBudget))
        return QVariant();
    const auto pending = m_pendingChapters.constFind(url);
    if (pending == m_pendingChapters.constEnd())
        return QVariant();
    EpubUtils::ReadAdmission admission;
    admission.admit = [counted = m_counted, localBookId, chapter = *pending, url](const EpubUtils::ReadCost &cost) {
        QMutexLocker lock(&counted->mutex);
        if (!counted->budget.admit(localBookId, chapter, cost.bytes, cost.pixels, cost.styleSheet))
            return false;
        counted->admittedBytes[url] += cost.bytes;
        return true;
    };
    return QVariant::fromValue(admission);
}

void BookSchemeHandler::chapterLoading(int localBookId, const QUrl &chapterUrl)
{
    QMutexLocker lock(&m_counted->mutex);
    m_counted->budget.begin(localBookId, chapterUrl);
}

void BookSchemeHandler::chaptersHeld(int localBookId, const QStringList &chapterUrls)
{
    QList<QUrl> urls;
    urls.reserve(chapterUrls.size());
    for (const QString &url : chapterUrls)
        urls.append(QUrl(url));
    QMutexLocker lock(&m_counted->mutex);
    m_counted->budget.keepOnly(localBookId, urls);
}

void BookSchemeHandler::setNoticePage(int localBookId, const QByteArray &page)
{
    if (page.isEmpty())
        m_noticePages.remove(localBookId);
    else
        m_noticePages.insert(localBookId, page);
}

void BookSchemeHandler::refuseChapter(int localBookId, const QString &entryPath)
{
    const QUrl chapter = chapterUrl(localBookId, entryPath);
    QMutexLocker lock(&m_counted->mutex);
    m_counted->budget.refuse(localBookId, chapter);
}

double BookSchemeHandler::servedWeight(int localBookId, const QString &entryPath) const
{
    const QUrl chapter = chapterUrl(localBookId, entryPath);
    QMutexLocker lock(&m_counted->mutex);
    return double(m_counted->budget.weightOf(localBookId, chapter));
}

void BookSchemeHandler::bookReadAfresh(int localBookId)
{
    QMutexLocker lock(&m_counted->mutex);
    m_counted->budget.forget(localBookId);
}

void BookSchemeHandler::onJobDestroyed(QObject *job)
{
    const auto found = m_jobUrls.constFind(job);
    if (found == m_jobUrls.constEnd())
        return;
    const QUrl url = *found;
    m_jobUrls.erase(found);
    // The job is gone: compare pointers only.
    for (auto it = m_pendingJobs.find(url); it != m_pendingJobs.end() && it.key() == url;) {
        if (static_cast<QObject *>(it.value()) == job)
            it = m_pendingJobs.erase(it);
        else
            ++it;
    }
    if (!m_pendingJobs.contains(url)) {
        m_pendingChapters.remove(url);
        QMutexLocker lock(&m_counted->mutex);
        m_counted->admittedBytes.remove(url);
    }
}
