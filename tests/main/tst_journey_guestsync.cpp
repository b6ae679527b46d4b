#include "fakeservice.h"
#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QBuffer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtGui/QImage>
#include <QtTest/QtTest>

using namespace ProgramDriver;
using namespace JourneySteps;

// A guest's library taken into an account, and what the service and a
// second computer get of it. The guest adds the novel, which the account
// holds already, and books it doesn't (an EPUB, the paper and a comic in
// two kinds of archive, which the service takes for one book), gives a
// sentence of the novel a green highlight with a note, and bookmarks a page
// of the novel, the paper and the comic's first archive. Signed in by a
// link, the guest's library becomes the account's while the service is
// slow with highlights and bookmarks (it takes each one in only as it
// answers it, seconds later) and the shelf is refreshed meanwhile: the
// highlight and each bookmark reach the service once, no notice speaks of
// the novel that nobody added, and nothing the program sends names a file
// or folder of this computer. The highlights page here, and on a second
// computer signed in to the account, shows the one highlight with its
// book's title and cover, as the second computer's shelf shows the books.
// The slots run in order and share one profile.
class GuestSyncJourneyTest : public JourneySteps::Journey
{
    Q_OBJECT

    FakeService &fake = session.fake;
    int userId = 0;
    // The shelf's tiles, newest first: the novel was added last.
    static constexpr int novelTile = 0;
    // The comic as a CBZ, added before the same comic as a CBR: uploaded
    // first, it is the service's copy, which the CBR's row then takes over.
    static constexpr int comicTile = 3;
    static constexpr int paperTile = 4;
    // The account's copy of the novel has a cover of its own at the service.
    const QString novelCover = QStringLiteral("files/covers/moby-dick.png");
    const QColor novelCoverColour = QColor(0x2b, 0x4c, 0x7e);

    QRect bookArea() const { return QRect(QPoint(60, 70), size - QSize(120, 150)); }

    // The bookshelf's Refresh beside "My Shelf", below the row of books
    // being read.
    static QPoint refreshButton() { return QPoint(447, 351); }
    // The side column's "Highlights".
    static QPoint highlightsSection() { return QPoint(56, 191); }

    void rest(WId at, QSize in)
    {
        movePointer(at, Points::restingPlace(in));
        settle(at, 500);
    }

    // The reader's bookmark ribbon marks the page in view: the ribbon
    // turns from muted to filled.
    void bookmarkThePage()
    {
        const QRect ribbon(Points::readerBookmark(size) - QPoint(14, 20), QSize(28, 40));
        rest(window, size);
        const QImage before = grab(window).copy(ribbon);
        click(window, Points::readerBookmark(size));
        settle(window, 1200);
        rest(window, size);
        QVERIFY2(differingShare(grab(window).copy(ribbon), before) > 0.03, "the ribbon is filled");
    }

    // The highlights page's one card shows the novel's title and author as
    // the committed picture `name` does, beside the cover the service has
    // for the novel.
    void highlightCardShowsTheNovel(WId at, const QString &name)
    {
        const QRect titleAndAuthor(QPoint(416, 168), QSize(300, 48));
        QVERIFY2(regionMatchesReference(at, name, titleAndAuthor, 0.01), "the card names the novel and its author");
        // The card's cover, at the top left of the list.
        const QRect cover(QPoint(304, 168), QSize(88, 127));
        QVERIFY2(findColour(grab(at), novelCoverColour, cover, 8).count > cover.width() * cover.height() / 2,
                 "the card shows the novel's cover");
    }

    // The account's novel gets a cover at the service, a picture of one
    // colour: the highlights page shows it beside the title.
    void giveTheNovelACover()
    {
        QImage picture(176, 254, QImage::Format_RGB32);
        picture.fill(novelCoverColour);
        QBuffer bytes;
        bytes.open(QIODevice::WriteOnly);
        picture.save(&bytes, "PNG");
        fake.setFile(novelCover, bytes.data(), "image/png");
        QJsonArray books = fake.collection(QStringLiteral("books"));
        for (qsizetype i = 0; i < books.size(); ++i) {
            QJsonObject book = books.at(i).toObject();
            if (book.value(QLatin1String("id")).toInt() != mobyDickId)
                continue;
            QUrl address = fake.url();
            address.setPath(QLatin1Char('/') + novelCover);
            book.insert(QStringLiteral("cover"), QJsonObject{{QStringLiteral("url"), address.toString()}});
            books.replace(i, book);
        }
        fake.setCollection(QStringLiteral("books"), books);
    }

    // A book of the shelf read and bookmarked, then closed.
    void bookmarkABook(int tile)
    {
        openAndWaitForPage(app, seen, window, tile, true, bookArea(), 0.001, 2000);
        bookmarkThePage();
        QVERIFY(!QTest::currentTestFailed());
        click(window, Points::readerBack());
        settle(window, 2500);
        rest(window, size);
    }

private:
    // Two syncs more as soon as the bookmarks' creations have gone and
    // while every answer waits: each refresh searches the library again and
    // syncs it. Then the answers come.
    void syncTwiceWhileTheBookmarksWait()
    {
        const QString created = QStringLiteral("books/*/bookmarks");
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("POST", created) >= 3, 60000);
        QVERIFY2(fake.heldCount() > 0, "the answers wait");
        const int searches = fake.requestCount("POST", QStringLiteral("books/search"));
        click(window, refreshButton());
        settle(window, 2000);
        click(window, refreshButton());
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("POST", QStringLiteral("books/search")) >= searches + 2, 15000);
        settle(window, 1000);
        QVERIFY2(fake.heldCount() > 0, "the answers waited through both syncs");
        fake.release();
    }

private slots:
    void initTestCase()
    {
        guestOnTheShelf(session, window, size,
                        {dataFile(QStringLiteral("pdf/compressed.tracemonkey-pldi-09.pdf")),
                         dataFile(QStringLiteral("comic/Captain_Science__001.cbz")),
                         dataFile(QStringLiteral("comic/Captain_Science__001-cix-cbi.cbr")),
                         dataFile(QStringLiteral("zip/childrens-literature.epub")),
                         dataFile(QStringLiteral("epub/moby-dick.epub"))},
                        QStringLiteral("journey-guestsync-shelf"));
    }

    // The guest's green highlight of a sentence of the novel, with a note,
    // and a bookmark on its spread.
    void guestMarksTheNovel()
    {
        openAndWaitForPage(app, seen, window, novelTile, false, bookArea(), 0.001, 2000);
        turnToTheExtracts(window, size);
        QVERIFY(!QTest::currentTestFailed());
        rest(window, size);
        compareWithReference(app, seen, QStringLiteral("journey-marks-novel-extracts"));
        markTheSentenceGreen(app, seen, window, size);
        QVERIFY(!QTest::currentTestFailed());
        noteTheHighlight(session, window, size);
        QVERIFY(!QTest::currentTestFailed());
        bookmarkThePage();
        QVERIFY(!QTest::currentTestFailed());
        click(window, Points::readerBack());
        settle(window, 2500);
        rest(window, size);
    }

    // A bookmark in the paper and one in the comic.
    void guestBookmarksThePaperAndTheComic()
    {
        bookmarkABook(paperTile);
        QVERIFY(!QTest::currentTestFailed());
        bookmarkABook(comicTile);
    }

    // Signed in by a link over the guest's library; the service takes each
    // highlight in only as it answers, eight seconds on, and the shelf is
    // refreshed meanwhile, which syncs the library again.
    void signInSendsTheHighlightOnce()
    {
        userId = seedAccount(fake);
        QVERIFY(userId > 0);
        giveTheNovelACover();
        fake.handleLate("POST", QStringLiteral("highlights"), 8000);
        // The bookmarks wait for their answers until every one has gone,
        // each at most 20 s: the program gives a request up after 30, and
        // one given up is rightly sent again.
        fake.hold("POST", QStringLiteral("books/*/bookmarks"), 20000);

        const QString link = fake.issueLinkToken(userId);
        QProcess second;
        start(second, session.profile, {QStringLiteral("--url"), QStringLiteral("paperloom://login/") + link});
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(fake.requestCount("POST", QStringLiteral("auth/link-sessions")), 1, 30000);
        settle(window, 1500);
        const QImage question = grab(window);
        keepPicture(QStringLiteral("journey-guestsync-question"), window);
        const qsizetype before = seen.size();
        // The question's accept button ("Sign in"), left of the two.
        click(window, QPoint(question.width() / 2 - 80, question.height() / 2 + 70));
        // The account's bookshelf is a window of its own.
        QTRY_VERIFY_WITH_TIMEOUT((seen += app.readAll()).indexOf("Window shown: main window", before) >= 0, 60000);
        takeWindow(window, size);

        // The four books the account lacks (the paper, the comic in both
        // its archives, the children's book) are uploaded, the novel is
        // found in the library, and the highlight goes. The uploads follow
        // one another within milliseconds: the count is waited for whole.
        QTRY_COMPARE_WITH_TIMEOUT(fake.requestCount("PUT", QStringLiteral("uploads/*/file")), 4, 90000);
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("POST", QStringLiteral("highlights")) >= 1, 60000);
        QCOMPARE(fake.collection(QStringLiteral("highlights")).size(), 0);
        // The bookmarks went with the books; the library syncs twice more
        // while their answers wait, well inside the time they are held.
        syncTwiceWhileTheBookmarksWait();
        if (QTest::currentTestFailed())
            return;
        settle(window, 1000);
        click(window, refreshButton());
        // The service answers; the sync after the refresh has long ended.
        QTRY_COMPARE_WITH_TIMEOUT(fake.acceptedCount("POST", QStringLiteral("highlights")), 1, 30000);
        QTest::qWait(12000);
        keepOutput(app, seen, QStringLiteral("journey-guestsync-signed-in"));
        keepPicture(QStringLiteral("journey-guestsync-signed-in"), window);
        QVERIFY2(fake.requestCount("POST", QStringLiteral("highlights/changes")) >= 1, "the refresh synced the library");
        QCOMPARE(fake.requestCount("POST", QStringLiteral("highlights")), 1);
        const QJsonArray highlights = fake.collection(QStringLiteral("highlights"));
        QCOMPARE(highlights.size(), 1);
        const QJsonObject highlight = highlights.first().toObject();
        QCOMPARE(highlight.value(QLatin1String("book_id")).toInt(), mobyDickId);
        QCOMPARE(highlight.value(QLatin1String("note")).toString(), extractsNote);

        // The novel was found in the library; nobody added it just now, so
        // no notice speaks of it.
        QCOMPARE(fake.requestCount("POST", QStringLiteral("uploads")), 5);
        QCOMPARE(fake.requestCount("PUT", QStringLiteral("uploads/*/file")), 4);
        QVERIFY2(!seen.contains("is in your library already"), seen.constData());
    }

    // The bookmark of each kind of book goes once, however often the
    // library syncs while the service holds the answers back, and though
    // the comic's row gave way to its other archive's meanwhile: three
    // creations, one for each book, and nothing deleted.
    void eachBookmarkIsSentOnce()
    {
        const QString created = QStringLiteral("books/*/bookmarks");
        QTRY_COMPARE_WITH_TIMEOUT(fake.acceptedCount("POST", created), fake.requestCount("POST", created), 30000);
        // What the answers bring about has run its course.
        QTest::qWait(5000);
        keepOutput(app, seen, QStringLiteral("journey-guestsync-bookmarks"));
        QSet<QString> books;
        for (const FakeRequest &request : fake.requests()) {
            if (request.method == "POST" && FakeService::matches(created, request.path))
                books.insert(request.path.at(1));
        }
        QCOMPARE(fake.requestCount("POST", created), 3);
        QCOMPARE(books.size(), 3);
        QCOMPARE(fake.requestCount("DELETE", QStringLiteral("books/*/bookmarks/*")), 0);
        for (const QString &book : std::as_const(books))
            QCOMPARE(fake.collection(QStringLiteral("books/%1/bookmarks").arg(book)).size(), 1);
        QVERIFY(books.contains(QString::number(mobyDickId)));
    }

    // Nothing sent names a file or folder of this computer; the uploaded
    // book's cover went as the picture itself.
    void nothingSentNamesThisComputer()
    {
        const QByteArray home = session.profile.home.path().toUtf8();
        int bodies = 0;
        for (const FakeRequest &request : fake.requests()) {
            if (request.method == "GET" || request.pathString().endsWith(QLatin1String("/file")))
                continue;
            ++bodies;
            QVERIFY2(!request.body.contains("file:"), request.body.left(2000).constData());
            QVERIFY2(!request.body.contains(home), request.body.left(2000).constData());
        }
        QVERIFY(bodies > 10);
        const QJsonArray books = fake.collection(QStringLiteral("books"));
        int uploaded = 0;
        for (const QJsonValue &value : books) {
            const QJsonObject book = value.toObject();
            if (book.value(QLatin1String("title")).toString() != QLatin1String("Children's Literature"))
                continue;
            ++uploaded;
            const QUrl cover(book.value(QLatin1String("cover")).toObject().value(QLatin1String("url")).toString());
            QCOMPARE(cover.scheme(), QStringLiteral("http"));
            QVERIFY2(!fake.file(cover.path().mid(1)).isEmpty(), qPrintable(cover.toString()));
            for (const char *local : {"path", "local_id", "local_changes", "upload", "highlights_count"})
                QVERIFY2(!book.contains(QLatin1String(local)), local);
        }
        QCOMPARE(uploaded, 1);
    }

    // This computer's highlights page lists the highlight once, with its
    // note.
    void highlightsListedOnceHere()
    {
        click(window, highlightsSection());
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("POST", QStringLiteral("highlights/search")) >= 1, 20000);
        settle(window, 2500);
        rest(window, size);
        QVERIFY2(showsTexts(session, {QStringLiteral("Moby-Dick"), QStringLiteral("Herman Melville")}),
                 seen.constData());
        compareWithReference(app, seen, QStringLiteral("journey-guestsync-highlights"));
        highlightCardShowsTheNovel(window, QStringLiteral("journey-guestsync-highlights"));
        stop(app);
    }

    // A second computer signed in to the account: the uploaded book shows
    // its cover, fetched from the service, and the highlight is there once.
    void secondComputerShowsTheCoverAndTheHighlight()
    {
        Session other;
        prepare(other.profile, fake);
        QVERIFY(!QTest::currentTestFailed());
        const int covers = fake.requestCount("GET", QStringLiteral("files/covers/*"));
        other.start({QStringLiteral("--url"), QStringLiteral("paperloom://login/") + fake.issueLinkToken(userId)});
        QVERIFY2(waitForOutput(other.app, other.seen, "Window shown: main window", 90000), other.seen.constData());
        WId second = 0;
        QSize secondSize;
        takeWindow(second, secondSize);
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("GET", QStringLiteral("files/covers/*")) > covers, 30000);
        settle(second, 2000);
        rest(second, secondSize);
        compareWithReference(other.app, other.seen, QStringLiteral("journey-guestsync-second-shelf"));
        click(second, highlightsSection());
        settle(second, 2500);
        rest(second, secondSize);
        compareWithReference(other.app, other.seen, QStringLiteral("journey-guestsync-second-highlights"));
        highlightCardShowsTheNovel(second, QStringLiteral("journey-guestsync-second-highlights"));
        endJourney(other.app, other.seen, QStringLiteral("journey-guestsync-second"));
        QVERIFY2(!other.seen.contains("Not a cover of the library"), other.seen.constData());
    }

    void cleanupTestCase() { endJourney(app, seen, QStringLiteral("journey-guestsync")); }
};

QTEST_MAIN(GuestSyncJourneyTest)
#include "tst_journey_guestsync.moc"
