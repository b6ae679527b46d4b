#pragma once

#include "readerengine_global.h"

#include "bookservedbudget.h"
#include "epubchapterparsenode.h"

#include <QtCore/QHash>
#include <QtCore/QMultiHash>
#include <QtCore/QMutex>
#include <QtCore/QUrl>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>
#include <QtWebEngineCore/QWebEngineUrlSchemeHandler>

#include <memory>

class BookRequestGuard;
class QQuickWebEngineProfile;
class QWebEngineProfile;
class QWebEngineUrlRequestJob;

// Serves paperloom://reader/<localId>/<path>: the reader page and the fonts
// straight from the resources, every entry of a book once the open book's
// model has prepared it (dataRequested, then setChapterData).
class READER_ENGINE_EXPORT BookSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("This type must only be created in C++")

public:
    explicit BookSchemeHandler(QObject *parent = nullptr);
    ~BookSchemeHandler() override;

    // The scheme's name, and its registration with the web engine, which
    // must happen before the engine's first profile is made (the plug-in
    // does it as it loads). Registering it again does nothing.
    static QByteArray schemeName();
    static void registerScheme();

    // Serves the scheme on the profile, and keeps its pages from reaching
    // anything beyond the book and the program's own resources.
    void installOn(QWebEngineProfile *profile);
    void installOn(QQuickWebEngineProfile *profile);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

    Q_INVOKABLE void setChapterData(int localBookId, const QUrl &url, const EpubChapterParseNode &data);
    // What the read of the entry that `url` waits for may make the book
    // hold, asked before the entry is inflated: an EpubUtils::ReadAdmission
    // for the book model's requestData, which counts the entry's declared
    // size and its picture's declared pixels against the budget of the
    // chapter it is served for (on the thread that reads it), and refuses
    // the read past a bound. Empty where no job waits for `url`.
    Q_INVOKABLE QVariant admissionFor(int localBookId, const QUrl &url) const;

    // What the reader's view does with a book's chapters, for the budget of
    // what the book may make the engine hold (BookServedBudget): it loads
    // the page of the chapter at `chapterUrl`, and it holds these pages only.
    Q_INVOKABLE void chapterLoading(int localBookId, const QUrl &chapterUrl);
    Q_INVOKABLE void chaptersHeld(int localBookId, const QStringList &chapterUrls);

    // The page a refused chapter of the book is shown as: the reader's
    // notice, prepared by the book's model with its own scripts (and their
    // nonce), so that the view lays it out and measures it as any chapter.
    // Until a book gives one, its refused chapters get a bare notice, which
    // runs nothing. An empty page forgets the book's.
    Q_INVOKABLE void setNoticePage(int localBookId, const QByteArray &page);
    // The chapter at `entryPath` is not shown from now on, whatever its
    // count: the watch over the web engine found it took more than a book
    // may. Its page is the notice, and what it asks for is refused.
    Q_INVOKABLE void refuseChapter(int localBookId, const QString &entryPath);
    // The book's file is read afresh (it changed): its chapters are counted
    // anew, none refused.
    Q_INVOKABLE void bookReadAfresh(int localBookId);
    // What the page of the chapter at `entryPath` pulled in, as the budget
    // counted it (bytes, and four for each pixel its pictures declare): for
    // the view to tell which chapter made the engine take what it took.
    Q_INVOKABLE double servedWeight(int localBookId, const QString &entryPath) const;

    // Jobs that wait for an entry (for tests and diagnostics).
    int pendingJobCount() const { return int(m_jobUrls.size()); }

    // What the book scheme has served of a book's chapters, counted against
    // its budget (for tests and diagnostics).
    const BookServedBudget &budget() const { return m_counted->budget; }

signals:
    void dataRequested(int localBookId, QUrl url, QString chapterPath);
    // A chapter of the book pulled in more than a book may make the engine
    // hold: what it asks for from now on is refused, and its page is a
    // notice the next time it is loaded. `chapterPath` is its entry path.
    void chapterRefused(int localBookId, QUrl chapterUrl, QString chapterPath);

private:
    template<typename Profile>
    void install(Profile *profile);
    void onJobDestroyed(QObject *job);

    QMultiHash<QUrl, QWebEngineUrlRequestJob *> m_pendingJobs;
    QHash<QObject *, QUrl> m_jobUrls;
    // The chapter each waiting URL is counted against.
    QHash<QUrl, QUrl> m_pendingChapters;
    // The budget, shared with the reads it admits, which run on threads of
    // their own and may end after the handler: what each waiting URL's read
    // was admitted with is counted again only where the entry served is
    // larger.
    struct Counted
    {
        QMutex mutex;
        BookServedBudget budget;
        QHash<QUrl, qint64> admittedBytes;
    };
    std::shared_ptr<Counted> m_counted = std::make_shared<Counted>();
    BookRequestGuard *m_guard = nullptr;
    // Each book's notice page (setNoticePage).
    QHash<int, QByteArray> m_noticePages;
};
