#include "fakeservice.h"
#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

using namespace ProgramDriver;
using namespace JourneySteps;

// A guest's library taken into an account, and what the service and a
// second computer get of it. The guest adds the novel, which the account
// holds already, and a book it doesn't, and gives a sentence of the novel
// a green highlight with a note. Signed in by a link, the guest's library
// becomes the account's while the service is slow with highlights (it
// takes each one in only as it answers it, seconds later) and the shelf
// is refreshed meanwhile: the highlight reaches the service once, no
// notice speaks of the novel that nobody added, and nothing the program
// sends names a file or folder of this computer. A second computer signed
// in to the account then shows the uploaded book's cover and the one
// highlight. The slots run in order and share one profile.
class GuestSyncJourneyTest : public JourneySteps::Journey
{
    Q_OBJECT

    FakeService &fake = session.fake;
    int userId = 0;
    // The shelf's tiles, newest first: the novel was added last.
    static constexpr int novelTile = 0;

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

private slots:
    void initTestCase()
    {
        guestOnTheShelf(session, window, size,
                        {dataFile(QStringLiteral("zip/childrens-literature.epub")),
                         dataFile(QStringLiteral("epub/moby-dick.epub"))},
                        QStringLiteral("journey-guestsync-shelf"));
    }

    // The guest's green highlight of a sentence of the novel, with a note.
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
        click(window, Points::readerBack());
        settle(window, 2500);
        rest(window, size);
    }

    // Signed in by a link over the guest's library; the service takes each
    // highlight in only as it answers, eight seconds on, and the shelf is
    // refreshed meanwhile, which syncs the library again.
    void signInSendsTheHighlightOnce()
    {
        userId = seedAccount(fake);
        QVERIFY(userId > 0);
        fake.handleLate("POST", QStringLiteral("highlights"), 8000);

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

        // The book the account lacks is uploaded, the novel is found in the
        // library, and the highlight goes.
        QTRY_COMPARE_WITH_TIMEOUT(fake.requestCount("PUT", QStringLiteral("uploads/*/file")), 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("POST", QStringLiteral("highlights")) >= 1, 60000);
        QCOMPARE(fake.collection(QStringLiteral("highlights")).size(), 0);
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
        QCOMPARE(fake.requestCount("POST", QStringLiteral("uploads")), 2);
        QVERIFY2(!seen.contains("is in your library already"), seen.constData());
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
        compareWithReference(app, seen, QStringLiteral("journey-guestsync-highlights"));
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
        endJourney(other.app, other.seen, QStringLiteral("journey-guestsync-second"));
        QVERIFY2(!other.seen.contains("Not a cover of the library"), other.seen.constData());
    }

    void cleanupTestCase() { endJourney(app, seen, QStringLiteral("journey-guestsync")); }
};

QTEST_MAIN(GuestSyncJourneyTest)
#include "tst_journey_guestsync.moc"
