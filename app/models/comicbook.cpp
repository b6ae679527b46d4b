/*
 * Reads one comic archive on a worker thread and answers for its pages, sizes and bookmarks.
 * setSource empties the book and starts a read, finishRead accepts only the latest one, and
 * setContents registers the page paths with ComicPageImageProvider. The key from that registration
 * is what makes the book ready and its page URLs valid, and clear gives it up again.
 */
#include "comicbook.h"

#include "comicpageimageprovider.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QDebug>
#include <QtCore/QHash>
#include <QtCore/QVariantMap>

ComicBook::ComicBook(QObject *parent)
    : QObject(parent)
{
}

ComicBook::~ComicBook()
{
    clear();
}

void ComicBook::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    clear();
    // Announces the emptied book, so that bindings let go of the old pages while the new read is
    // under way.
    emit loaded();
    if (source.isEmpty())
        return;

    auto *watcher = new QFutureWatcher<ComicArchive::Contents>(this);
    m_watcher = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] { finishRead(watcher); });
    // The path is captured by value, so the worker never touches this object.
    watcher->setFuture(QtConcurrent::run([path = source.toLocalFile()] { return ComicArchive::read(path); }));
}

void ComicBook::finishRead(QFutureWatcher<ComicArchive::Contents> *watcher)
{
    watcher->deleteLater();
    // clear sets m_watcher to null and a newer read replaces it, so a result that comes late for
    // an earlier source is dropped here.
    if (watcher != m_watcher)
        return;
    m_watcher = nullptr;
    setContents(watcher->result());
}

void ComicBook::setContents(const ComicArchive::Contents &contents)
{
    m_contents = contents;
    // An archive that reads well but holds no pages is reported as an error too, and m_bookKey
    // stays 0.
    if (m_contents.error.isEmpty() && m_contents.pages.isEmpty())
        m_contents.error = QStringLiteral("No pages");
    if (!m_contents.error.isEmpty()) {
        qWarning() << "ComicBook: can't read" << m_source << m_contents.error;
        emit loaded();
        return;
    }

    // The most frequent known size stands in for pages of no known size; of
    // equally frequent sizes, the one that got there first.
    m_defaultPageSize = QSize(1000, 1500);
    QHash<QSize, int> counts;
    int best = 0;
    for (const ComicArchive::Page &page : std::as_const(m_contents.pages)) {
        if (!page.size.isValid())
            continue;
        // For sizes A, B, B, A the winner is B: it reaches 2 first, and A's later 2 is not
        // greater.
        const int count = ++counts[page.size];
        if (count > best) {
            best = count;
            m_defaultPageSize = page.size;
        }
    }

    auto root = QSharedPointer<PdfBookmarkNode>::create(QWeakPointer<PdfBookmarkNode>());
    QStringList paths;
    paths.reserve(m_contents.pages.size());
    for (qsizetype i = 0; i < m_contents.pages.size(); ++i) {
        const ComicArchive::Page &page = m_contents.pages.at(i);
        paths.append(page.path);
        if (page.bookmark.isEmpty())
            continue;
        auto node = QSharedPointer<PdfBookmarkNode>::create(root.toWeakRef());
        node->title = page.bookmark;
        node->pageIndex = int(i);
        root->children.append(node);
    }

    // Must come before loaded, since ready and pageUrl depend on the key.
    m_bookKey = ComicPageImageProvider::addBook(m_source.toLocalFile(), paths);
    emit loaded();
    emit tocReady(root);
}

// Serves setSource and the destructor alike; a key of 0 means nothing is registered.
void ComicBook::clear()
{
    if (m_bookKey != 0) {
        ComicPageImageProvider::removeBook(m_bookKey);
        m_bookKey = 0;
    }
    m_watcher = nullptr;
    m_contents = ComicArchive::Contents();
    m_defaultPageSize = QSize();
}

QString ComicBook::direction() const
{
    return m_contents.rightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

QStringList ComicBook::pageSpreads() const
{
    QStringList spreads;
    spreads.reserve(m_contents.pages.size());
    for (const ComicArchive::Page &page : m_contents.pages)
        spreads.append(page.doublePage ? QStringLiteral("center") : QStringLiteral("auto"));
    return spreads;
}

// One entry per page, in page order; pages of unknown size get the default.
QVariantList ComicBook::pageSizes() const
{
    QVariantList sizes;
    sizes.reserve(m_contents.pages.size());
    for (const ComicArchive::Page &page : m_contents.pages) {
        const QSize size = page.size.isValid() ? page.size : m_defaultPageSize;
        sizes.append(QVariantMap{{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}});
    }
    return sizes;
}

QUrl ComicBook::pageUrl(int index) const
{
    if (m_bookKey == 0 || index < 0 || index >= pageCount())
        return QUrl();
    return QUrl(QStringLiteral("image://comic/%1/%2").arg(m_bookKey).arg(index));
}
