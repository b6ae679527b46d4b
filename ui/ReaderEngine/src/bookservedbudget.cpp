#include "bookservedbudget.h"

#include "readerlayers.h"

#include <QtCore/QDebug>

#include <algorithm>

QUrl BookServedBudget::keyOf(const QUrl &url)
{
    // The path decoded: the view and the engine may escape a name apart.
    QUrl key;
    key.setScheme(url.scheme());
    key.setHost(url.host());
    key.setPath(url.path(QUrl::FullyDecoded), QUrl::DecodedMode);
    return key;
}

BookServedBudget::Chapter *BookServedBudget::find(Book &book, const QUrl &key)
{
    for (Chapter &chapter : book.chapters) {
        if (chapter.key == key)
            return &chapter;
    }
    return nullptr;
}

const BookServedBudget::Chapter *BookServedBudget::find(const Book &book, const QUrl &key)
{
    for (const Chapter &chapter : book.chapters) {
        if (chapter.key == key)
            return &chapter;
    }
    return nullptr;
}

void BookServedBudget::beginIn(Book &book, const QUrl &key)
{
    for (auto it = book.chapters.begin(); it != book.chapters.end(); ++it) {
        if (it->key == key) {
            book.chapters.erase(it);
            break;
        }
    }
    book.chapters.push_back(Chapter{key});
    while (book.chapters.size() > size_t(HeldChapters))
        book.chapters.pop_front();
}

void BookServedBudget::begin(int bookId, const QUrl &chapterUrl)
{
    Book &book = m_books[bookId];
    book.toldByView = true;
    beginIn(book, keyOf(chapterUrl));
}

void BookServedBudget::keepOnly(int bookId, const QList<QUrl> &chapterUrls)
{
    QSet<QUrl> kept;
    for (const QUrl &url : chapterUrls)
        kept.insert(keyOf(url));
    Book &book = m_books[bookId];
    for (auto it = book.chapters.begin(); it != book.chapters.end();) {
        if (kept.contains(it->key))
            ++it;
        else
            it = book.chapters.erase(it);
    }
}

bool BookServedBudget::isChapterPage(int bookId, const QUrl &url) const
{
    const auto it = m_books.constFind(bookId);
    // A spine picture's page and the picture itself share an address; the
    // picture is asked for with a query.
    return it != m_books.constEnd() && !url.hasQuery() && find(*it, keyOf(url));
}

QUrl BookServedBudget::chapterFor(int bookId, const QUrl &url, bool framePage)
{
    if (isChapterPage(bookId, url))
        return keyOf(url);
    Book &book = m_books[bookId];
    if (framePage && !book.toldByView) {
        beginIn(book, keyOf(url));
        return keyOf(url);
    }
    // Nothing begun: the entry stands for itself.
    if (book.chapters.empty())
        beginIn(book, keyOf(url));
    return book.chapters.back().key;
}

bool BookServedBudget::take(int bookId, const QUrl &chapterKey, qint64 bytes, bool styleSheet)
{
    // Tests take the budget out to show that the watch over the web
    // processes holds alone: what is served is still counted (the view asks
    // what each chapter pulled in), and nothing is refused.
    const bool bounded = ReaderLayers::holds(ReaderLayers::ServedBudget);
    Book &book = m_books[bookId];
    if (bounded && book.refused.contains(chapterKey))
        return false;
    Chapter *chapter = find(book, chapterKey);
    if (!chapter) {
        // Its chapter was let go meanwhile: what is still served goes to a
        // page that is loading, the one that began last.
        if (book.chapters.empty())
            beginIn(book, chapterKey);
        chapter = &book.chapters.back();
    }
    const qint64 held = heldBytes(bookId);
    const char *bound = nullptr;
    if (chapter->bytes + bytes > MaxChapterBytes)
        bound = "what one chapter may pull in";
    else if (styleSheet && chapter->styleBytes + bytes > MaxChapterStyleBytes)
        bound = "the style sheets one chapter may have";
    else if (held + bytes > MaxBookBytes)
        bound = "what the chapters shown of a book may hold together";
    if (bound && bounded) {
        qWarning().noquote() << "A chapter of book" << bookId << "is past" << bound << "and is not shown:"
                             << chapterKey.toString() << "(" << (chapter->bytes + bytes) / (1 << 20) << "MiB,"
                             << (held + bytes) / (1 << 20) << "MiB with the others)";
        book.refused.insert(chapterKey);
        return false;
    }
    chapter->bytes += bytes;
    if (styleSheet)
        chapter->styleBytes += bytes;
    return true;
}

bool BookServedBudget::admit(int bookId, const QUrl &chapterKey, qint64 bytes, qint64 pixels, bool styleSheet)
{
    Book &book = m_books[bookId];
    if (book.refused.contains(chapterKey))
        return false;
    // The pixels are bounded first; the bytes then as what is served is.
    if (pixels > 0) {
        if (!find(book, chapterKey) && book.chapters.empty())
            beginIn(book, chapterKey);
        const Chapter *chapter = find(book, chapterKey);
        if (!chapter)
            chapter = &book.chapters.back();
        const qint64 held = heldPixels(bookId);
        const char *bound = nullptr;
        if (pixels > MaxPicturePixels)
            bound = "the pixels of one picture";
        else if (chapter->pixels + pixels > MaxChapterPixels)
            bound = "the pixels one chapter may pull in";
        else if (held + pixels > MaxBookPixels)
            bound = "the pixels the chapters shown of a book may hold together";
        if (bound) {
            qWarning().noquote() << "A chapter of book" << bookId << "is past" << bound << "and is not shown:"
                                 << chapterKey.toString() << "(" << (chapter->pixels + pixels) / 1000000
                                 << "million pixels," << (held + pixels) / 1000000 << "million with the others)";
            book.refused.insert(chapterKey);
            return false;
        }
    }
    if (!take(bookId, chapterKey, bytes, styleSheet))
        return false;
    // take() counts against the chapter as it found it (the one begun last
    // where this one was let go meanwhile): so do the pixels.
    Chapter *chapter = find(book, chapterKey);
    if (!chapter && !book.chapters.empty())
        chapter = &book.chapters.back();
    if (chapter)
        chapter->pixels += std::max<qint64>(pixels, 0);
    return true;
}

void BookServedBudget::refuse(int bookId, const QUrl &chapterUrl)
{
    m_books[bookId].refused.insert(keyOf(chapterUrl));
}

bool BookServedBudget::isRefused(int bookId, const QUrl &chapter) const
{
    const auto it = m_books.constFind(bookId);
    return it != m_books.constEnd() && it->refused.contains(chapter);
}

qint64 BookServedBudget::heldBytes(int bookId) const
{
    const auto it = m_books.constFind(bookId);
    if (it == m_books.constEnd())
        return 0;
    qint64 sum = 0;
    for (const Chapter &chapter : it->chapters)
        sum += chapter.bytes;
    return sum;
}

qint64 BookServedBudget::weightOf(int bookId, const QUrl &chapterUrl) const
{
    const auto it = m_books.constFind(bookId);
    if (it == m_books.constEnd())
        return 0;
    const Chapter *chapter = find(*it, keyOf(chapterUrl));
    return chapter ? chapter->bytes + 4 * chapter->pixels : 0;
}

qint64 BookServedBudget::heldPixels(int bookId) const
{
    const auto it = m_books.constFind(bookId);
    if (it == m_books.constEnd())
        return 0;
    qint64 sum = 0;
    for (const Chapter &chapter : it->chapters)
        sum += chapter.pixels;
    return sum;
}
