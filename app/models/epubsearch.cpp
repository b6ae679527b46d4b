#include "epubsearch.h"

#include "epubdatamodel.h"
#include "epubutils.h"
#include "qzip/qzip.h"
#include "utils.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFutureWatcher>
#include <QtCore/QMutexLocker>
#include <QtCore/QThreadPool>

namespace {

// A batch's work is cut between chapters once this much time has passed.
constexpr qint64 batchMilliseconds = 150;

struct EpubSearchBatch
{
    QList<TextSearch::Hit> hits;
    int next = -1;
};

bool isSearchableMediaType(const QString &mediaType)
{
    return Utils::isXhtmlMimeType(mediaType) || mediaType.startsWith(QLatin1String("text/html"), Qt::CaseInsensitive);
}

// One batch, on a pool thread: chapters from `first` on until the hits reach
// the limit or the time is up, each chapter searched whole. A batch whose
// generation is no longer the book's current one stops (between chapters, and
// inside a long chapter through the search's stop check) and its hits are
// thrown away.
EpubSearchBatch runEpubSearchBatch(std::shared_ptr<EpubSearch::BookText> bookText, quint64 generation,
                                   QString query, int first, int limit)
{
    QElapsedTimer timer;
    timer.start();
    EpubSearchBatch batch;
    const int count = int(bookText->spine.size());
    int chapter = qMax(0, first);
    std::shared_ptr<Helpers::QZipReader> zip;
    const auto stopped = [&bookText, generation] { return bookText->generation.load() != generation; };

    for (; chapter < count; ++chapter) {
        if (batch.hits.size() >= limit || timer.elapsed() >= batchMilliseconds)
            break;
        if (stopped())
            return EpubSearchBatch();

        QString text;
        bool cached = false;
        {
            QMutexLocker locker(&bookText->mutex);
            const auto it = bookText->chapterTexts.constFind(chapter);
            if (it != bookText->chapterTexts.constEnd()) {
                text = *it;
                cached = true;
            }
        }
        if (!cached) {
            const auto &[path, mediaType] = bookText->spine.at(chapter);
            if (isSearchableMediaType(mediaType)) {
                if (!zip)
                    zip = std::make_shared<Helpers::QZipReader>(bookText->source.toLocalFile(), QIODevice::ReadOnly);
                // Within the chapter bound, and holding its share of the
                // budget while its text is made, as the reader's own reads.
                const qint64 size = zip->fileDataLocation(path).uncompressedSize;
                if (size <= EpubUtils::MaxChapterMarkupSize) {
                    const EpubUtils::MarkupShare share(size);
                    text = EpubUtils::searchableText(EpubUtils::readFileFromEpub(zip, path),
                                                     Utils::isXhtmlMimeType(mediaType));
                }
            }
            QMutexLocker locker(&bookText->mutex);
            bookText->chapterTexts.insert(chapter, text);
        }

        const QList<TextSearch::Match> matches = TextSearch::findMatches(text, query, stopped);
        if (stopped())
            return EpubSearchBatch();
        batch.hits.reserve(batch.hits.size() + matches.size());
        for (const TextSearch::Match &match : matches)
            batch.hits.append(TextSearch::Hit{chapter, match.start, match.end, match.snippet, {}});
    }
    batch.next = chapter < count ? chapter : -1;
    return batch;
}

} // namespace

EpubSearch::EpubSearch(QObject *parent)
    : ReaderSearch(parent)
{
}

EpubSearch::~EpubSearch()
{
    // Running batches hold their own reference to the book's data; the zero
    // generation stops them at their next check.
    if (m_bookText)
        m_bookText->generation.store(0);
    m_bookText.reset();
}

void EpubSearch::setBook(EpubDataModel *book)
{
    if (m_book == book)
        return;
    if (m_book)
        disconnect(m_book, nullptr, this, nullptr);
    m_book = book;
    clear();
    m_bookText.reset();
    if (book) {
        // A book parsed again may have another spine.
        connect(book, &EpubDataModel::dataReady, this, [this] {
            clear();
            m_bookText.reset();
        });
    }
    Q_EMIT bookChanged();
}

void EpubSearch::requestHits(quint64 generation, const QString &normalizedQuery, int start, int limit)
{
    if (!m_book) {
        appendHits(generation, {}, -1);
        return;
    }
    if (!m_bookText) {
        m_bookText = std::make_shared<BookText>();
        m_bookText->source = m_book->source();
        for (const auto &entry : m_book->spineEntries())
            m_bookText->spine.append({entry.first, entry.second});
    }
    m_bookText->generation.store(generation);

    auto *watcher = new QFutureWatcher<EpubSearchBatch>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        const EpubSearchBatch batch = watcher->future().result();
        watcher->deleteLater();
        appendHits(generation, batch.hits, batch.next);
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), runEpubSearchBatch, m_bookText, generation,
                                         normalizedQuery, start, limit));
}

void EpubSearch::cancelPendingHits()
{
    if (m_bookText)
        m_bookText->generation.store(generation());
}
