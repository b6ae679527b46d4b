#include "fakeservice.h"
#include "programdriver.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <functional>

using namespace ProgramDriver;

namespace {

void printTiming(const char *what, qint64 ours, qint64 peer, const char *peerName)
{
    if (ours < 0) {
        qInfo("timing: %s: not drawn in time", what);
        return;
    }
    if (peer <= 0) {
        qInfo("timing: %s: %lld ms", what, ours);
        return;
    }
    qInfo("timing: %s: %lld ms; %s: %lld ms; ratio %.2f", what, ours, peerName, peer, double(ours) / double(peer));
}

// The books of the journey, in the order they are added; the shelf shows
// the newest first.
// `shelfName` is what a screen reader says of its tile: its title, and its
// author where the book names one.
struct Book
{
    const char *file;
    const char *kind;
    const char *shelfName;
};
const Book journeyBooks[] = {
    {"epub/moby-dick.epub", "reflowable EPUB", "Moby-Dick by Herman Melville"},
    {"epub/page-blanche.epub", "fixed-layout EPUB", "Page Blanche by Boulet, Bagieu Pénélope"},
    {"zip/regime-anticancer-arabic.epub", "right-to-left EPUB",
     "Le Vrai Régime anti-cancer by Pr David Khayat, Nathalie Hutter-Lardeau, Marina Khalil Fayad"},
    // The paper names no title: its file's name stands for it.
    {"pdf/compressed.tracemonkey-pldi-09.pdf", "PDF", "compressed.tracemonkey-pldi-09"},
    // The two comics are the same issue, named alike by their metadata.
    {"comic/Captain_Science__001.cbz", "CBZ comic",
     "Captain Science 1 The Beginning; The End by Youthful Adventure Stories"},
    {"comic/Captain_Science__001-cix-cbi.cbr", "CBR comic",
     "Captain Science 1 The Beginning; The End by Youthful Adventure Stories"},
};
constexpr int bookCount = int(std::size(journeyBooks));

// Stops the program however the test ends.
struct Stopper
{
    QProcess &app;
    ~Stopper()
    {
        if (app.state() != QProcess::NotRunning)
            stop(app);
    }
};

// Writes the program's output to a file however the test ends; declared
// after the program's Stopper, it runs first, while the program may still run.
struct OutputKeeper
{
    QProcess &app;
    QByteArray &seen;
    QString path;
    ~OutputKeeper()
    {
        seen += app.readAll();
        QDir().mkpath(QFileInfo(path).path());
        QFile output(path);
        if (output.open(QIODevice::WriteOnly))
            output.write(seen);
    }
};

int tileOf(int added)
{
    return bookCount - 1 - added;
}

// The paper, open and scrolled a screen on: the paged layout chosen on the
// settings sheet as a person does ("Vertical Scrolling" off), the sheet put
// away, then Page Down turns to the second page, alone and centred, and Page
// Up back to the first.
void turnsInThePagedLayout(Session &session, WId window)
{
    auto &[fake, profile, app, seen] = session;
    const QImage scrolled = grab(window);
    click(window, Points::readerSettings(scrolled.size()));
    const Seen sheet = watchWindow(
        app, seen, [&](const QImage &now) { return differingShare(now, scrolled) > 0.003; }, 8000);
    QVERIFY2(sheet.ms >= 0, "the settings sheet opens again");
    click(window, Points::readerVerticalScrolling(sheet.picture.size()));
    // The pages beside the sheet change their layout.
    const Seen switched = watchWindow(
        app, seen, [&](const QImage &now) { return differingShare(now, sheet.picture) > 0.05; }, 8000);
    switched.picture.save(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/journey-pdf-paged-switched.png"));
    QVERIFY2(switched.ms >= 0, "Vertical Scrolling off lays the paper out a page at a time");
    pressKeys({QStringLiteral("Escape")}, 800);
    movePointer(window, Points::restingPlace(scrolled.size()));
    // The sheet's controls go: the first page stands alone.
    const Seen first = watchWindow(
        app, seen, [&](const QImage &now) { return differingShare(now, switched.picture) > 0.003 && pageDrawn(now); },
        8000);
    first.picture.save(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/journey-pdf-paged-page-1.png"));
    QVERIFY2(first.ms >= 0, "Escape closes the settings sheet over the paged layout");
    QVERIFY2(differingShare(first.picture, scrolled) > 0.05, "the paged layout is not the scrolled one");

    // A turn shows the next page from its top: the second page, alone and
    // centred, "2 of 14" in the footer.
    pressKeys({QStringLiteral("Page_Down")}, 300);
    compareWithReference(app, seen, QStringLiteral("journey-pdf-paged-page-2"), 0.03);
    if (QTest::currentTestFailed())
        return;
    const QImage second = grab(window);
    QVERIFY2(differingShare(second, first.picture) > 0.05, "Page Down turns the page");
    // The footer's page label reads the same to a screen reader.
    QVERIFY(showsTexts(session, {QStringLiteral("2 of 14")}));

    // Page Up turns back to the first page, from its top: the title.
    pressKeys({QStringLiteral("Page_Up")}, 300);
    compareWithReference(app, seen, QStringLiteral("journey-pdf-paged-page-1"), 0.03);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(differingShare(grab(window), second) > 0.05, "Page Up turns back to the first page");
    QVERIFY(showsTexts(session, {QStringLiteral("1 of 14")}));
}

} // namespace

// A guest's library through the running program, driven only by keys and
// clicks and read from the window's pictures: adding books (and refusing a
// file that is no book) and opening each from the bookshelf.
class JourneyLibraryTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_books;

    QString copyBook(const QString &source, const QString &name = {})
    {
        const QString target = m_books.filePath(name.isEmpty() ? QFileInfo(source).fileName() : name);
        QFile::remove(target);
        if (!QFile::copy(source, target))
            return {};
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return target;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_books.isValid());
        for (const Book &book : journeyBooks)
            QVERIFY2(!copyBook(dataFile(QString::fromLatin1(book.file))).isEmpty(), book.file);
        // A text file that only says it is an EPUB.
        QFile notABook(m_books.filePath(QStringLiteral("shopping-list.epub")));
        QVERIFY(notABook.open(QIODevice::WriteOnly));
        notABook.write("eggs\nflour\nmilk\n");
    }

    void guestAddsOpensAndReadsEachBook()
    {
        Session session;
        session.begin();
        auto &[fake, profile, app, seen] = session;
        QElapsedTimer startClock;
        startClock.start();
        session.start();
        // The program's output, kept beside the pictures for whoever reads a
        // failure.
        const OutputKeeper keeper{app, seen, QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/journey-library.log")};
        continueAsGuest(session);
        if (QTest::currentTestFailed())
            return;
        const WId window = waitForVisibleWindow();
        QVERIFY(window);

        // A text file named .epub: a clear message, and the shelf stays
        // empty.
        addBooks(session, window, {m_books.filePath(QStringLiteral("shopping-list.epub"))});
        if (QTest::currentTestFailed())
            return;
        compareNoticeWithReference(grab(window), QStringLiteral("journey-not-a-book-message"));
        // The message reads the same to a screen reader.
        QVERIFY(showsTexts(session, {QStringLiteral("“shopping-list.epub” isn't an EPUB, PDF, CBZ or CBR book.")}, 4000));
        // Once the message has gone, the shelf is the empty one of a new
        // guest.
        compareWithReference(app, seen, QStringLiteral("bookshelf-guest"));
        if (QTest::currentTestFailed())
            return;

        // The six books, each with its cover and title.
        QStringList paths;
        for (const Book &book : journeyBooks)
            paths << m_books.filePath(QFileInfo(QString::fromLatin1(book.file)).fileName());
        addBooks(session, window, paths);
        compareWithReference(app, seen, QStringLiteral("journey-shelf"), 0.03);
        if (QTest::currentTestFailed())
            return;
        // A screen reader names each book of the shelf by its title, a tile
        // for each (a tile without an author reads as its title does under
        // the cover, so a name may come more often than its tiles).
        QStringList titles;
        for (const Book &book : journeyBooks)
            titles << QString::fromUtf8(book.shelfName);
        QVERIFY(showsTexts(session, titles));
        const QStringList shown = shownTexts(session);
        for (const QString &title : titles)
            QVERIFY2(shown.count(title) >= titles.count(title), qPrintable(title));
        const QImage shelf = grab(window);
        qint64 paperMs = -1;
        bool epubRead = false;

        // Each book from the shelf: its first page drawn, then Back to the
        // shelf as it was.
        // The comics, the EPUBs, and the PDF last.
        for (const int added : {5, 4, 2, 1, 0, 3}) {
            const Book &book = journeyBooks[added];
            focusWindow(window);
            // From the press on "Read" to the first grab that showed the
            // page: the driver's waits for the details are left out.
            QElapsedTimer openClock;
            QImage details;
            openFromShelf(window, tileOf(added), added != bookCount - 1, &openClock, &details);
            if (QTest::currentTestFailed())
                return;
            const bool epub = QString::fromLatin1(book.kind).endsWith(QLatin1String("EPUB"));
            const Seen first = bookOpens(app, seen, details, epub ? titlePageDrawn : pageDrawn, 30000);
            const qint64 ms = first.ms < 0 ? -1 : openClock.elapsed() - (first.ms - first.firstMs);
            QDir().mkpath(QStringLiteral(PAPERLOOM_ARTEFACT_DIR));
            first.picture.save(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/journey-open-%1.png").arg(added));
            printTiming(qPrintable(QStringLiteral("click to first page, ") + QString::fromLatin1(book.kind)), ms,
                        -1, "");
            QCOMPARE(app.state(), QProcess::Running);
            const QString kind = QString::fromLatin1(book.kind);
            // The web engine starts with the first EPUB read, not before:
            // the comics, read first, need none of its processes.
            if (!epubRead) {
                const bool engineRuns = !webEngineProcesses(app.processId()).isEmpty();
                QVERIFY2(engineRuns == epub, qPrintable(kind + (epub ? QStringLiteral(": no web engine process runs")
                                                                     : QStringLiteral(": a web engine process runs"))));
                epubRead = epub;
            }
            if (kind.endsWith(QLatin1String("comic"))) {
                // The cover alone first; then the pages turn.
                QVERIFY2(first.ms >= 0, qPrintable(kind));
                compareWithReference(app, seen, QStringLiteral("journey-open-comic"), 0.03);
                const QImage cover = grab(window);
                focusWindow(window);
                pressKeys({QStringLiteral("Right")}, 300);
                const Seen turned = watchWindow(
                    app, seen, [&](const QImage &now) { return differingShare(now, cover) > 0.05; }, 8000);
                QVERIFY2(turned.ms >= 0, "the comic turns to its next pages");
            } else {
                // The book's first page, against a committed picture of it
                // (the paper's is checked for ink: its page settles at a
                // size that follows the window).
                QVERIFY2(first.ms >= 0, qPrintable(kind + QStringLiteral(": no page drawn in the reader")));
                if (kind != QLatin1String("PDF")) {
                    compareWithReference(
                        app, seen,
                        QStringLiteral("journey-open-") + QFileInfo(QString::fromLatin1(book.file)).completeBaseName(),
                        0.03);
                }
                if (QTest::currentTestFailed())
                    return;
            }
            if (kind == QLatin1String("PDF")) {
                paperMs = ms;
                // Page Down scrolls the paper a screen on in the scrolling
                // layout it opens in.
                const QImage firstPage = grab(window);
                pressKeys({QStringLiteral("Page_Down")}, 1500);
                QVERIFY2(differingShare(grab(window), firstPage) > 0.02, "Page Down turns the paper");
                // The settings sheet opens from the header, and Escape puts
                // it away again.
                const QImage turned = grab(window);
                click(window, Points::readerSettings(turned.size()));
                // The sheet lies mostly over the paper's white margin: its
                // controls make well under a hundredth of the window.
                const Seen sheet = watchWindow(
                    app, seen, [&](const QImage &now) { return differingShare(now, turned) > 0.003; }, 8000);
                sheet.picture.save(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/journey-pdf-settings.png"));
                QVERIFY2(sheet.ms >= 0, "the settings sheet opens over the paper");
                pressKeys({QStringLiteral("Escape")}, 800);
                const Seen closed = watchWindow(
                    app, seen, [&](const QImage &now) { return differingShare(now, turned) < 0.01; }, 5000);
                QVERIFY2(closed.ms >= 0, "Escape closes the settings sheet");
                turnsInThePagedLayout(session, window);
                if (QTest::currentTestFailed())
                    return;
            }
            click(window, Points::readerBack());
            const Seen back = watchWindow(app, seen, [&](const QImage &now) { return showsShelfFrame(now, shelf); }, 15000);
            if (back.ms < 0)
                back.picture.save(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/journey-back-%1.png").arg(added));
            QVERIFY2(back.ms >= 0, qPrintable(QStringLiteral("Back from the %1 shows the shelf again").arg(kind)));
        }
        stop(app);

        // Started again on the same profile, a guest goes straight to the
        // shelf: the time from start to the shelf drawn.
        QProcess again;
        const Stopper stopAgain{again};
        startClock.restart();
        start(again, profile);
        QByteArray seenAgain;
        const Seen drawn = watchWindow(again, seenAgain, [&](const QImage &now) { return showsShelfFrame(now, shelf); }, 90000);
        QVERIFY2(drawn.ms >= 0, seenAgain.right(3000).constData());
        printTiming("start to the bookshelf drawn", startClock.elapsed(), -1, "");
        stop(again);

        // A peer opening the paper on the same X server, to its first frame.
        const qint64 peer = peerFirstPage(QStringLiteral("mupdf"),
                                          {m_books.filePath(QStringLiteral("compressed.tracemonkey-pldi-09.pdf"))},
                                          QStringLiteral("tracemonkey"));
        printTiming("peer: mupdf start to the paper's first page", peer, -1, "");
        printTiming("click to the paper's first page", paperMs, peer, "mupdf start to its first page");
    }
};

QTEST_MAIN(JourneyLibraryTest)
#include "tst_journey_library.moc"
