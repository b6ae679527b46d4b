#pragma once

#include "readerengine_global.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <deque>

// What the book scheme serves of one book, counted against one budget, so
// that no book makes the program and its web processes hold gigabytes: every
// entry of a book is bounded on its own, but a chapter pulling in sixteen
// style sheets of 31 MiB each took the web engine to 6 GB, as the engine
// keeps what a chapter's page holds for as long as the page is shown.
//
// The reader's view tells when it loads a chapter's page and which pages it
// still holds. Every entry served is counted against the chapter whose page
// is loading, or else the one that began last: the view loads one chapter
// at a time, and what a page asks for later (a picture scrolled to, a frame
// of its own) is still the book's. The web engine tells the scheme nothing
// of who asked (no referrer, no frame), and nothing a book writes decides
// where its files are counted. The chapters the view holds stand for what
// the engine holds of the book: it lets go of what the others held.
//
// Past a bound the chapter is refused: what is asked for while it is the
// last begun is refused, and its page is a notice of the reader's own when
// the view loads it again, the rest of the book still readable.
//
// The bounds are far above what books hold: the sample books' largest style
// sheet is 15 KB, their largest picture 0.7 MB, their largest whole book
// 3.3 MB.
//
// Pictures are counted as well by what the engine makes of them: four bytes
// a pixel, whatever they are packed to (a PNG of 76 KB, one bit a pixel,
// declares 20,000 by 20,000 pixels and the engine decodes it to 1.6 GB). The
// pixels a picture declares in its header are counted before it is read.
// The sample books' largest picture has 1.9 million pixels and their
// fullest chapter 3 million; a full-page scan at print resolution has some
// 9 million, a camera's photograph some 24.
class READER_ENGINE_EXPORT BookServedBudget
{
public:
    // Everything one chapter's page pulls in, its own document included.
    static constexpr qint64 MaxChapterBytes = qint64(96) << 20;
    // The style sheets of one chapter: the engine holds many times their
    // size once they are parsed.
    static constexpr qint64 MaxChapterStyleBytes = qint64(16) << 20;
    // Everything the chapters the view holds hold together.
    static constexpr qint64 MaxBookBytes = qint64(256) << 20;
    // The pixels of one picture (7,000 by 4,500, some 128 MB decoded), of
    // the pictures of one chapter's page, and of those of the chapters the
    // view holds together.
    static constexpr qint64 MaxPicturePixels = qint64(32) * 1000 * 1000;
    static constexpr qint64 MaxChapterPixels = qint64(48) * 1000 * 1000;
    static constexpr qint64 MaxBookPixels = qint64(96) * 1000 * 1000;
    // The most chapters counted as held, the oldest let go first: where
    // nothing tells which the view let go.
    static constexpr int HeldChapters = 32;

    // The key of a request's address: its path decoded, no query, no
    // fragment.
    static QUrl keyOf(const QUrl &url);

    // The view loads the page of the chapter at `chapterUrl`: what it had
    // been counted is forgotten (the page is made anew), and it is the
    // chapter that began last.
    void begin(int book, const QUrl &chapterUrl);
    // The view holds the pages of these chapters only: the others' are let
    // go.
    void keepOnly(int book, const QList<QUrl> &chapterUrls);
    // The chapter a request of `book` for `url` is counted against: its own
    // when it is a chapter's page, else the one that began last. Where no
    // view tells of the chapters it loads (a host of the reader page of its
    // own), a document loaded into a frame (`framePage`) begins a chapter.
    QUrl chapterFor(int book, const QUrl &url, bool framePage = false);
    // Whether `url` is the page of a chapter the view loads.
    bool isChapterPage(int book, const QUrl &url) const;
    // Counts `bytes` served against `chapter`; false, with the chapter
    // refused, when they pass a bound. A refused chapter takes nothing more.
    bool take(int book, const QUrl &chapter, qint64 bytes, bool styleSheet);
    // The same, before an entry is read: the `bytes` its archive declares
    // and, for a picture, the `pixels` its header declares, counted against
    // their bounds; false, with the chapter refused, when one is passed.
    bool admit(int book, const QUrl &chapter, qint64 bytes, qint64 pixels, bool styleSheet);
    bool isRefused(int book, const QUrl &chapter) const;
    // Refuses the chapter at `chapterUrl` whatever it was counted: what
    // the engine made of it was found to be more than a book may hold.
    void refuse(int book, const QUrl &chapterUrl);
    // Forgets all that was counted and refused of a book (its file is read
    // afresh).
    void forget(int book) { m_books.remove(book); }

    // What the chapters the view holds of a book hold together (for tests
    // and diagnostics).
    qint64 heldBytes(int book) const;
    // What the page of the chapter at `chapterUrl` pulled in: its bytes and
    // four bytes for each pixel its pictures declare (0 for a chapter not
    // held).
    qint64 weightOf(int book, const QUrl &chapterUrl) const;
    qint64 heldPixels(int book) const;

private:
    struct Chapter
    {
        QUrl key;
        qint64 bytes = 0;
        qint64 styleBytes = 0;
        qint64 pixels = 0;
    };
    struct Book
    {
        std::deque<Chapter> chapters;  // the last begun at the back
        QSet<QUrl> refused;
        bool toldByView = false;       // begin() was called for the book
    };

    static Chapter *find(Book &book, const QUrl &key);
    static const Chapter *find(const Book &book, const QUrl &key);
    static void beginIn(Book &book, const QUrl &key);

    QHash<int, Book> m_books;
};
