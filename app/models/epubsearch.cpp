#include "epubsearch.h"

#include "epubdatamodel.h"
#include "epubutils.h"
#include "utils.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFutureWatcher>
#include <QtCore/QMutexLocker>
#include <QtCore/QThreadPool>

#include <atomic>
#include <limits>
#include <optional>
#include <vector>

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

// Chapters not read yet are read and prepared side by side, this much
// markup at a time: most books at once, so that the batches after the first
// find their chapters ready, and a long book in a few steps.
constexpr qint64 readAheadBytes = qint64(4) << 20;

// A chapter's searchable text, folded for the search: read from the book's
// archive and decoded once, by the encoding the chapter has. Nothing when
// the batch is told to stop on the way.
std::optional<TextSearch::PreparedText> readChapterText(EpubSearch::BookText &book, int chapter,
                                                        const std::function<bool()> &stopped)
{
    const auto &[path, mediaType] = book.spine.at(chapter);
    if (!isSearchableMediaType(mediaType))
        return TextSearch::PreparedText();
    // Within the chapter bound, and holding its share of the budget while
    // its text is made, as the reader's own reads.
    const qint64 size = book.archive->entrySize(path);
    if (size > EpubUtils::MaxChapterMarkupSize)
        return TextSearch::PreparedText();
    const EpubUtils::MarkupShare share(size);
    const QByteArray bytes = book.archive->fileData(path, EpubUtils::MaxChapterMarkupSize);
    if (bytes.isEmpty() && !book.archive->isReadable())
        qWarning() << "Cannot read the book to search it:" << book.source;
    // Where two blocks meet with nothing between them, a space is read, in
    // the phrase sought and in the words shown around a hit; the offsets
    // stay those of the page.
    QList<int> breaks;
    const QString chapterText = EpubUtils::searchableText(bytes, Utils::isXhtmlMimeType(mediaType), &breaks);
    TextSearch::PreparedText text = TextSearch::prepare(chapterText, breaks, stopped);
    if (stopped())
        return std::nullopt;
    return text;
}

// A kept chapter's text, now the one used last.
std::optional<TextSearch::PreparedText> cachedText(EpubSearch::BookText &book, int chapter)
{
    QMutexLocker locker(&book.mutex);
    const auto it = book.chapterTexts.constFind(chapter);
    if (it == book.chapterTexts.constEnd())
        return std::nullopt;
    const auto place = book.recentPlaces.constFind(chapter);
    if (place != book.recentPlaces.constEnd())
        book.recentChapters.splice(book.recentChapters.end(), book.recentChapters, *place);
    return *it;
}

// Lets go of the texts used longest ago while the kept ones hold more than
// the bound. Called with the book's mutex held.
void trimTexts(EpubSearch::BookText &book)
{
    while (book.textBytes > book.textLimit && !book.recentChapters.empty()) {
        const int chapter = book.recentChapters.front();
        book.recentChapters.pop_front();
        book.recentPlaces.remove(chapter);
        book.textBytes -= EpubSearch::bytesOf(book.chapterTexts.take(chapter));
    }
}

// Keeps a chapter's text as the one used last. Called with the book's mutex
// held.
void keepText(EpubSearch::BookText &book, int chapter, TextSearch::PreparedText text)
{
    const auto held = book.chapterTexts.constFind(chapter);
    if (held != book.chapterTexts.constEnd()) {
        book.textBytes -= EpubSearch::bytesOf(*held);
        book.recentChapters.erase(book.recentPlaces.take(chapter));
    }
    book.textBytes += EpubSearch::bytesOf(text);
    book.chapterTexts.insert(chapter, std::move(text));
    book.recentPlaces.insert(chapter, book.recentChapters.insert(book.recentChapters.end(), chapter));
}

// Reads the chapters from `first` on that are not in the cache yet, up to
// readAheadBytes of them (and no more than the kept texts may hold), on the
// pool side by side with this thread, and keeps them. Answers the text of
// `first`, which the batch searches whether or not it stays kept. A batch
// told to stop reads no further chapter, keeps none it did not finish and
// answers nothing.
std::optional<TextSearch::PreparedText> readAhead(EpubSearch::BookText &book, int first,
                                                  const std::function<bool()> &stopped)
{
    const int chapterCount = int(book.spine.size());
    QList<int> chapters{first};
    qint64 ahead = readAheadBytes;
    {
        QMutexLocker locker(&book.mutex);
        for (int c = first + 1; c < chapterCount; ++c) {
            if (!book.chapterTexts.contains(c))
                chapters.append(c);
        }
        // A chapter's text, folded and with its offsets, holds a few times
        // its markup's bytes: what is read ahead must stay within the bound,
        // or it would be let go before it is searched, and read again.
        ahead = qMin(ahead, book.textLimit / 4);
    }
    qint64 bytes = 0;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        if (i > 0 && bytes >= ahead) {
            chapters.resize(i);
            break;
        }
        bytes += qMax<qint64>(0, book.archive->entrySize(book.spine.at(chapters.at(i)).first));
    }
    // This thread and a few helpers on the pool take the chapters in turn.
    // A helper the pool cannot start yet is run here when it is waited for,
    // with nothing left to do, so a busy pool costs no more than reading
    // alone.
    const int count = int(chapters.size());
    std::vector<std::optional<TextSearch::PreparedText>> texts(chapters.size());
    std::atomic<int> next{0};
    QMutex read; // hands each text over to this thread
    const auto readInTurn = [&] {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            if (stopped())
                continue;
            std::optional<TextSearch::PreparedText> text = readChapterText(book, chapters.at(i), stopped);
            QMutexLocker locker(&read);
            texts[i] = std::move(text);
        }
        // Ends under the lock too, after its last look at the counter: this
        // thread takes the lock once the helpers are done, which orders all
        // they did before it goes on (also for race checkers, which do not
        // see how Qt orders a finished future and its waiter).
        QMutexLocker ended(&read);
    };
    QList<QFuture<void>> helpers;
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    for (int t = 1; t < qMin(threads, count); ++t)
        helpers.append(QtConcurrent::run(QThreadPool::globalInstance(), readInTurn));
    readInTurn();
    for (QFuture<void> &helper : helpers)
        helper.waitForFinished();
    QMutexLocker handedOver(&read);
    std::optional<TextSearch::PreparedText> firstText = texts[0];
    QMutexLocker locker(&book.mutex);
    // In reading order: past the bound, the first goes before those the
    // search comes to next (the batch holds its text already).
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        if (texts[i])
            keepText(book, chapters.at(i), std::move(*texts[i]));
    }
    trimTexts(book);
    return firstText;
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
    const std::function<bool()> stopped = [&bookText, generation] {
        return bookText->generation.load() != generation;
    };

    for (; chapter < count; ++chapter) {
        if (batch.hits.size() >= limit || timer.elapsed() >= batchMilliseconds)
            break;
        if (stopped())
            return EpubSearchBatch();

        std::optional<TextSearch::PreparedText> text = cachedText(*bookText, chapter);
        if (!text) {
            text = readAhead(*bookText, chapter, stopped);
            if (!text)
                return EpubSearchBatch(); // told to stop while it read
        }

        const QList<TextSearch::Match> matches = TextSearch::findMatches(*text, query, stopped);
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

qint64 EpubSearch::bytesOf(const TextSearch::PreparedText &text)
{
    return qint64(text.text.size() + text.folded.size()) * qint64(sizeof(QChar))
        + qint64(text.shifts.size()) * qint64(sizeof(TextSearch::PreparedText::Shift))
        + qint64(text.breaks.size()) * qint64(sizeof(int));
}

void EpubSearch::setTextLimit(qint64 bytes)
{
    m_textLimit = bytes;
    if (!m_bookText)
        return;
    QMutexLocker locker(&m_bookText->mutex);
    m_bookText->textLimit = bytes;
    trimTexts(*m_bookText);
}

qint64 EpubSearch::keptTextBytes() const
{
    if (!m_bookText)
        return 0;
    QMutexLocker locker(&m_bookText->mutex);
    return m_bookText->textBytes;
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

void EpubSearch::prepareBookText()
{
    if (!m_bookText) {
        m_bookText = std::make_shared<BookText>();
        m_bookText->source = m_book->source();
        m_bookText->textLimit = m_textLimit;
        m_bookText->archive = m_book->archive();
        if (!m_bookText->archive)
            m_bookText->archive = std::make_shared<EpubUtils::EpubArchive>(m_bookText->source);
        for (const auto &entry : m_book->spineEntries())
            m_bookText->spine.append({entry.first, entry.second});
    }
}

void EpubSearch::requestHits(quint64 generation, const QString &normalizedQuery, int start, int limit)
{
    if (!m_book) {
        appendHits(generation, {}, -1);
        return;
    }
    prepareBookText();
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

// The count runs the same batches as the loads, under the same generation (a
// new search stops both), bounded by their time alone.
void EpubSearch::requestCount(quint64 generation, const QString &normalizedQuery, int start)
{
    if (!m_book) {
        countHits(generation, 0, -1);
        return;
    }
    prepareBookText();
    auto *watcher = new QFutureWatcher<EpubSearchBatch>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        const EpubSearchBatch batch = watcher->future().result();
        watcher->deleteLater();
        // A batch told to stop answers nothing, and no next chapter.
        if (m_bookText && m_bookText->generation.load() == generation)
            countHits(generation, int(batch.hits.size()), batch.next);
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), runEpubSearchBatch, m_bookText, generation,
                                         normalizedQuery, start, std::numeric_limits<int>::max()));
}

void EpubSearch::cancelPendingHits()
{
    if (m_bookText)
        m_bookText->generation.store(generation());
}
