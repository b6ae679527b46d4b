#include "fakeservice.h"
#include "journeysteps.h"
#include "programdriver.h"

#include <algorithm>
#include <csignal>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

using namespace ProgramDriver;
using namespace JourneySteps;

namespace {

// The comic as its metadata names it (series, number and title), and its
// card as a screen reader reads it.
const QString comicTitle = QStringLiteral("Captain Science 1 The Beginning; The End");
const QString comicCard = comicTitle + QStringLiteral(" by Youthful Adventure Stories");

// An account whose library holds two books of its own, none of the files
// the journeys add; answers its id.
int seedTwoBookAccount(FakeService &fake)
{
    const int userId = fake.addUser(email, password).value(QLatin1String("id")).toInt();
    fake.setCollection(QStringLiteral("books"),
                       QJsonArray{bookRecord(2002, QStringLiteral("The Salt Road"), QStringLiteral("Ann Lee")),
                                  bookRecord(2003, QStringLiteral("Paper Lanterns"), QStringLiteral("Ann Lee"))});
    return userId;
}

// Starts the program on the begun session with a sign-in link for the
// account `userId`, as the desktop hands one over, and waits until its shelf
// shows the account's books and its sync has run (the series listed), then
// a moment more. Answers the main window; 0 (the running test failed) when
// it did not come.
WId onTheAccountsShelf(Session &session, int userId)
{
    if (!(userId > 0)) {
        QTest::qFail("the account is made", __FILE__, __LINE__);
        return 0;
    }
    session.startWithSignInLink(userId);
    if (!waitForOutput(session.app, session.seen, "Window shown: main window", 90000)) {
        QTest::qFail(session.seen.constData(), __FILE__, __LINE__);
        return 0;
    }
    const WId window = waitForVisibleWindow();
    if (!window || !showsTexts(session, {QStringLiteral("The Salt Road by Ann Lee")}, 30000)) {
        QTest::qFail("the account's shelf shows", __FILE__, __LINE__);
        return 0;
    }
    if (!QTest::qWaitFor([&session] { return session.fake.requestCount("GET", QStringLiteral("series")) >= 1; },
                         30000)) {
        QTest::qFail("the session's sync runs", __FILE__, __LINE__);
        return 0;
    }
    settle(window, 1000);
    return window;
}

// The requests to `method` `pattern` that the service answered 2xx.
QList<FakeRequest> answered(const FakeService &fake, const QByteArray &method, const QString &pattern)
{
    QList<FakeRequest> out;
    for (const FakeRequest &r : fake.requests()) {
        if (r.method == method && FakeService::matches(pattern, r.path) && r.status >= 200 && r.status < 300)
            out << r;
    }
    return out;
}

// The titles the announcements of the uploads named, one per POST.
QStringList announcedTitles(const FakeService &fake)
{
    QStringList titles;
    for (const FakeRequest &r : fake.requests()) {
        if (r.method == "POST" && r.pathString() == QLatin1String("uploads"))
            titles << r.json().toObject().value(QLatin1String("book")).toObject().value(QLatin1String("title")).toString();
    }
    return titles;
}

// How many of the shown items are named `name` (cards of books alike).
int shownNamed(const Session &session, const QString &name)
{
    const QStringList texts = shownTexts(session);
    return int(std::count(texts.cbegin(), texts.cend(), name));
}

// The upload badges the cards show, by name ("Upload pending, upload
// details", "Not uploaded, upload details"): a card shows one while its
// book is not the account's.
QStringList uploadBadges(const Session &session)
{
    QStringList badges;
    for (const QString &text : shownTexts(session)) {
        if (text.endsWith(QLatin1String(", upload details")))
            badges << text;
    }
    return badges;
}

// A folder of copies of test files, as a person keeps the books to add.
bool copyInto(const QTemporaryDir &folder, const QStringList &files)
{
    for (const QString &file : files) {
        const QString target = folder.filePath(QFileInfo(file).fileName());
        QFile::remove(target);
        if (!QFile::copy(dataFile(file), target))
            return false;
    }
    return true;
}

// The lines of the window's notices showing now, as a screen reader hears
// them (alerts, one notice a line).
QStringList alertLines(const Session &session)
{
    QStringList lines;
    for (const ShownItem &item : shownItems(session)) {
        if (item.role == QLatin1String("alert message"))
            lines << item.name.split(u'\n');
    }
    return lines;
}

// Waits until `files` files have been sent to the service, each answered
// 2xx.
bool filesSent(Session &session, int files, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        session.seen += session.app.readAll();
        if (answered(session.fake, "PUT", QStringLiteral("uploads/*/file")).size() >= files)
            return true;
        QTest::qWait(200);
    }
    return false;
}

} // namespace

// What an account sends of the books added from this computer, and what the
// bookshelf says while the service does not answer: books added together
// are each uploaded once in the session, whatever their kinds (a comic in a
// series the account has not, among them), a comic's other edition comes as
// a card of its own, and a service that takes the requests and answers none
// marks the shelf offline once they time out, until it answers again.
class UploadsJourneyTest : public QObject
{
    Q_OBJECT

private slots:
    void booksAddedTogetherAllUpload_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("together");
        // Whether the account has the comic's two series already, and its
        // CBZ (uploaded from another computer).
        QTest::addColumn<bool>("seriesHeld");
        QTest::addColumn<bool>("comicHeld");
        QTest::addColumn<int>("comicCards");
        // What the window tells of the books added, if anything.
        QTest::addColumn<QString>("notice");
        // A comic in series new to the account, beside a novel, the paper
        // and a fixed-layout book.
        QTest::newRow("four books of three kinds")
            << QStringList()
            << QStringList{QStringLiteral("epub/moby-dick.epub"), QStringLiteral("pdf/compressed.tracemonkey-pldi-09.pdf"),
                           QStringLiteral("comic/Captain_Science__001.cbz"), QStringLiteral("epub/page-blanche.epub")}
            << false << false << 1 << QString();
        // The comic's CBZ uploaded first, in the account's series; its CBR
        // edition then comes with three EPUBs, a book of its own.
        QTest::newRow("a comic's other edition")
            << QStringList{QStringLiteral("comic/Captain_Science__001.cbz")}
            << QStringList{QStringLiteral("comic/Captain_Science__001-cix-cbi.cbr"), QStringLiteral("epub/moby-dick.epub"),
                           QStringLiteral("epub/page-blanche.epub"), QStringLiteral("zip/childrens-literature.epub")}
            << true << false << 2 << QString();
        // The same CBZ as the account's, with three EPUBs: it is the
        // account's book, not sent again, and the window says so.
        QTest::newRow("a comic the account holds")
            << QStringList()
            << QStringList{QStringLiteral("comic/Captain_Science__001.cbz"), QStringLiteral("epub/moby-dick.epub"),
                           QStringLiteral("epub/page-blanche.epub"), QStringLiteral("zip/childrens-literature.epub")}
            << true << true << 1
            << QStringLiteral("“%1” is in your library already, so it wasn't uploaded again.").arg(comicTitle);
    }

    void booksAddedTogetherAllUpload()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, together);
        QFETCH(bool, seriesHeld);
        QFETCH(bool, comicHeld);
        QFETCH(int, comicCards);
        QFETCH(QString, notice);
        Session session;
        session.begin();
        auto &[fake, profile, app, seen] = session;
        const int userId = seedTwoBookAccount(fake);
        QVERIFY(userId > 0);
        if (seriesHeld) {
            fake.setCollection(QStringLiteral("series"),
                               QJsonArray{QJsonObject{{QStringLiteral("id"), 701},
                                                      {QStringLiteral("title"), QStringLiteral("Captain Science")}},
                                          QJsonObject{{QStringLiteral("id"), 702},
                                                      {QStringLiteral("title"),
                                                       QStringLiteral("Captain Science Alternate")}}});
        }
        const WId window = onTheAccountsShelf(session, userId);
        if (!window)
            return;
        if (comicHeld) {
            // The comic uploaded from another computer meanwhile, as the
            // service keeps it.
            QJsonArray held = fake.collection(QStringLiteral("books"));
            held.append(QJsonObject{{QStringLiteral("id"), 2010},
                                    {QStringLiteral("title"), comicTitle},
                                    {QStringLiteral("authors"),
                                     QJsonArray{QJsonObject{{QStringLiteral("name"),
                                                             QStringLiteral("Youthful Adventure Stories")}}}},
                                    {QStringLiteral("format"), QStringLiteral("unknown")},
                                    {QStringLiteral("download_size"),
                                     QFileInfo(dataFile(QStringLiteral("comic/Captain_Science__001.cbz"))).size()},
                                    {QStringLiteral("added_at"), QStringLiteral("2026-01-01T10:00:00.000Z")}});
            fake.setCollection(QStringLiteral("books"), held);
        }
        const int heldBooks = int(fake.collection(QStringLiteral("books")).size());

        if (!before.isEmpty()) {
            QTemporaryDir first(profile.home.filePath(QStringLiteral("books-first-XXXXXX")));
            QVERIFY(copyInto(first, before));
            addAllInFolder(session, window, first.path(), false);
            QVERIFY(!QTest::currentTestFailed());
            const bool up = filesSent(session, int(before.size()), 60000);
            keepPicture(QStringLiteral("uploads-first"), window);
            keepOutput(app, seen, QStringLiteral("uploads-first"));
            QVERIFY2(up, qPrintable(announcedTitles(fake).join(u'|')));
        }
        const int earlier = int(answered(fake, "PUT", QStringLiteral("uploads/*/file")).size());

        QTemporaryDir books(profile.home.filePath(QStringLiteral("books-XXXXXX")));
        QVERIFY(copyInto(books, together));
        addAllInFolder(session, window, books.path(), false);
        QVERIFY(!QTest::currentTestFailed());
        // Each is uploaded once, its file sent (but the account's own),
        // within the time a busy machine takes; what the window says
        // meanwhile is heard.
        const int files = int(together.size()) - (comicHeld ? 1 : 0);
        QStringList told;
        QElapsedTimer waited;
        waited.start();
        bool up = false;
        while (waited.elapsed() < 60000 && !(up && (notice.isEmpty() || told.contains(notice)))) {
            seen += app.readAll();
            up = int(answered(fake, "PUT", QStringLiteral("uploads/*/file")).size()) >= earlier + files;
            told << alertLines(session);
            QTest::qWait(200);
        }
        QTest::qWait(3000);
        keepPicture(QStringLiteral("uploads-together"), window);
        keepOutput(app, seen, QStringLiteral("uploads-together"));
        const QStringList titles = announcedTitles(fake);
        QVERIFY2(up, qPrintable(titles.join(u'|')));
        QCOMPARE(int(titles.size()), int(before.size() + together.size()));
        QCOMPARE(int(answered(fake, "POST", QStringLiteral("uploads")).size()), int(titles.size()));
        QCOMPARE(int(answered(fake, "PUT", QStringLiteral("uploads/*/file")).size()), earlier + files);
        QCOMPARE(int(fake.collection(QStringLiteral("books")).size()), heldBooks + earlier + files);
        // The comic's series (its own and its alternate one) are the
        // account's.
        QCOMPARE(int(fake.collection(QStringLiteral("series")).size()), 2);
        if (!notice.isEmpty())
            QVERIFY2(told.contains(notice), qPrintable(told.join(u'|')));

        // The cards: every book is the account's, none says its upload
        // waits or failed, and each edition of the comic is a card.
        QTRY_VERIFY2_WITH_TIMEOUT(uploadBadges(session).isEmpty(), qPrintable(uploadBadges(session).join(u'|')), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(shownNamed(session, comicCard), comicCards, 20000);
        keepPicture(QStringLiteral("uploads-cards"), window);
        endJourney(app, seen, QStringLiteral("uploads-end"));
    }

    // A book added while signed in, its upload cut by Quit: the service
    // took the upload's announcement, or its file, and never answered. At
    // the next start the upload goes again by itself, once: the service
    // gets the announcement and the file, and the account holds the book.
    void anUploadCutByQuitGoesAtTheNextStart_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("the announcement taken") << QByteArray("POST") << QStringLiteral("uploads");
        QTest::newRow("the file taken") << QByteArray("PUT") << QStringLiteral("uploads/*/file");
    }

    void anUploadCutByQuitGoesAtTheNextStart()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, pattern);
        Session session;
        session.begin();
        auto &[fake, profile, app, seen] = session;
        WId window = onTheAccountsShelf(session, seedTwoBookAccount(fake));
        if (!window)
            return;
        const int heldBooks = int(fake.collection(QStringLiteral("books")).size());

        fake.hold(method, pattern);
        QTemporaryDir books(profile.home.filePath(QStringLiteral("books-XXXXXX")));
        QVERIFY(copyInto(books, {QStringLiteral("epub/moby-dick.epub")}));
        addAllInFolder(session, window, books.path(), false);
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY_WITH_TIMEOUT(fake.heldCount() >= 1, 60000);
        focusWindow(window);
        pressKeys({QStringLiteral("ctrl+q")}, 0);
        QVERIFY2(app.state() == QProcess::NotRunning || app.waitForFinished(60000), "Ctrl+Q ends the program");
        seen += app.readAll();
        keepOutput(app, seen, QStringLiteral("uploads-cut-by-quit"));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        // What was held goes with the connection the program closed.
        fake.clearOverrides();
        fake.release();
        QCOMPARE(int(fake.collection(QStringLiteral("books")).size()), heldBooks);
        fake.clearRequests();

        seen.clear();
        session.start();
        QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 90000), seen.constData());
        window = waitForVisibleWindow();
        QVERIFY(window);
        const bool up = filesSent(session, 1, 60000);
        keepPicture(QStringLiteral("uploads-cut-next-start"), window);
        keepOutput(app, seen, QStringLiteral("uploads-cut-next-start"));
        QVERIFY2(up, qPrintable(announcedTitles(fake).join(u'|')));
        QCOMPARE(int(answered(fake, "POST", QStringLiteral("uploads")).size()), 1);
        QCOMPARE(int(answered(fake, "PUT", QStringLiteral("uploads/*/file")).size()), 1);
        QCOMPARE(int(fake.collection(QStringLiteral("books")).size()), heldBooks + 1);
        QTRY_VERIFY2_WITH_TIMEOUT(uploadBadges(session).isEmpty(), qPrintable(uploadBadges(session).join(u'|')), 20000);
        endJourney(app, seen, QStringLiteral("uploads-cut-end"));
    }

    // A book added while signed in, its whole file at the service as the
    // program ends (Ctrl+Q, a session's end, a closed terminal): the service
    // makes the book only once the program is gone, and answers no one. The
    // next start sends the upload again while the service is still on the
    // first file; the service makes one book of both, and this computer
    // shows one card of it.
    void anUploadWhoseFileCameAfterTheEndIsMadeOnce_data()
    {
        QTest::addColumn<int>("ending");
        QTest::newRow("Ctrl+Q") << 0;
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void anUploadWhoseFileCameAfterTheEndIsMadeOnce()
    {
        QFETCH(int, ending);
        Session session;
        session.begin();
        auto &[fake, profile, app, seen] = session;
        WId window = onTheAccountsShelf(session, seedTwoBookAccount(fake));
        if (!window)
            return;
        const int heldBooks = int(fake.collection(QStringLiteral("books")).size());

        // The file comes whole and waits there; the service goes on with it
        // whoever is left to hear the answer.
        fake.setHandlesWhatClientsLeft(true);
        fake.hold("PUT", QStringLiteral("uploads/*/file"));
        QTemporaryDir books(profile.home.filePath(QStringLiteral("books-XXXXXX")));
        QVERIFY(copyInto(books, {QStringLiteral("epub/moby-dick.epub")}));
        addAllInFolder(session, window, books.path(), false);
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY_WITH_TIMEOUT(fake.heldCount() >= 1, 60000);
        if (ending == 0) {
            focusWindow(window);
            pressKeys({QStringLiteral("ctrl+q")}, 0);
        } else {
            QVERIFY(signalProgram(app, ending));
        }
        QVERIFY2(app.state() == QProcess::NotRunning || app.waitForFinished(60000), "the program ends");
        seen += app.readAll();
        keepOutput(app, seen, QStringLiteral("uploads-answer-lost"));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QCOMPARE(int(fake.collection(QStringLiteral("books")).size()), heldBooks);

        // The next start: the upload goes again while the first file is
        // still being taken in.
        seen.clear();
        session.start();
        QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 90000), seen.constData());
        window = waitForVisibleWindow();
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(fake.heldCount() >= 2, 60000);
        // The first file makes the book; the second is answered then.
        fake.clearOverrides();
        fake.release();
        QTRY_VERIFY2_WITH_TIMEOUT(uploadBadges(session).isEmpty(), qPrintable(uploadBadges(session).join(u'|')), 30000);

        // Started again, the shelf as the service lists it now: one card of
        // the book.
        ProgramDriver::stop(app);
        keepOutput(app, seen, QStringLiteral("uploads-answer-lost-linked"));
        seen.clear();
        session.start();
        QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 90000), seen.constData());
        window = waitForVisibleWindow();
        QVERIFY(window);
        QVERIFY(showsTexts(session, {QStringLiteral("The Salt Road by Ann Lee")}, 30000));
        const QString card = QStringLiteral("Moby-Dick by Herman Melville");
        QVERIFY(showsTexts(session, {card}, 20000));
        settle(window, 2000);
        keepPicture(QStringLiteral("uploads-answer-lost-next-start"), window);
        keepOutput(app, seen, QStringLiteral("uploads-answer-lost-next-start"));
        // As many as of any other book of the shelf (the shelf and the row
        // of the latest books above it).
        const int cards = shownNamed(session, QStringLiteral("The Salt Road by Ann Lee"));
        const int made = int(fake.collection(QStringLiteral("books")).size()) - heldBooks;
        qInfo() << "books made at the service:" << made << "- cards of the book:" << shownNamed(session, card)
                << "of another book:" << cards;
        QVERIFY(cards >= 1);
        QCOMPARE(shownNamed(session, card), cards);
        QCOMPARE(made, 1);
        endJourney(app, seen, QStringLiteral("uploads-answer-lost-end"));
    }

    // A service that takes the connections and answers nothing: Refresh
    // Shelf's requests time out, and the header says "Offline" as it does
    // when the service refuses them; the service answering again, the next
    // refresh takes the mark away.
    void hangingServiceIsOffline()
    {
        Session session;
        session.begin();
        auto &[fake, profile, app, seen] = session;
        const int userId = seedTwoBookAccount(fake);
        QVERIFY(userId > 0);
        session.startWithSignInLink(userId);
        QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 90000), seen.constData());
        const WId window = waitForVisibleWindow();
        QVERIFY(window);
        QVERIFY2(showsTexts(session, {QStringLiteral("The Salt Road by Ann Lee")}, 30000), "the account's shelf shows");
        settle(window, 2000);
        QVERIFY(!shownTexts(session).contains(QStringLiteral("Offline")));
        // A screen reader listens: the mark is said as it comes.
        ScreenReaderListener listener(session);
        QVERIFY(listener.isListening());
        listener.hearEverything();

        fake.hold(QByteArray(), QStringLiteral("**"));
        QElapsedTimer refreshed;
        std::optional<FocusedItem> refresh;
        QTRY_VERIFY_WITH_TIMEOUT((refresh = shownItemPlace(session, QStringLiteral("Refresh Shelf"))).has_value(), 10000);
        click(window, refresh->place.center());
        refreshed.start();
        // The requests' time-out is the service's 30 s; the mark comes by
        // then, with some room for a busy machine.
        bool marked = false;
        while (!(marked = shownTexts(session).contains(QStringLiteral("Offline"))) && refreshed.elapsed() < 50000) {
            seen += app.readAll();
            QTest::qWait(500);
        }
        qInfo() << "offline after" << refreshed.elapsed() << "ms";
        keepPicture(QStringLiteral("uploads-hanging-offline"), window);
        keepOutput(app, seen, QStringLiteral("uploads-hanging-offline"));
        QVERIFY2(marked, "the header says Offline once the requests time out");
        QVERIFY(fake.heldCount() > 0);
        const auto offlineSaid = [&listener] {
            const QList<HeardEvent> told = listener.eventsTold();
            return std::count_if(told.cbegin(), told.cend(), [](const HeardEvent &event) {
                return event.kind == QLatin1String("Object:StateChanged") && event.detail == QLatin1String("showing")
                    && event.value == 1 && event.name == QLatin1String("Offline")
                    && event.role == QLatin1String("alert message");
            });
        };
        QTRY_VERIFY2_WITH_TIMEOUT(offlineSaid() > 0, qPrintable(describeEvents(listener.eventsTold())), 5000);
        QTest::qWait(1000);
        QCOMPARE(offlineSaid(), 1);

        // It answers again: the next refresh is answered, and the mark
        // goes. (Out of reach, the shelf waits only a moment for the
        // service's first books before it shows this computer's again: a
        // person on a busy machine may refresh once more to see them.)
        fake.clearOverrides();
        fake.release();
        bool back = false;
        for (int attempt = 0; attempt < 3 && !back; ++attempt) {
            QTRY_VERIFY_WITH_TIMEOUT((refresh = shownItemPlace(session, QStringLiteral("Refresh Shelf"))).has_value(),
                                     10000);
            click(window, refresh->place.center());
            back = showsTexts(session, {QStringLiteral("The Salt Road by Ann Lee")}, 15000);
        }
        QVERIFY2(back, "the account's books are back");
        QTRY_VERIFY_WITH_TIMEOUT(!shownTexts(session).contains(QStringLiteral("Offline")), 30000);
        keepPicture(QStringLiteral("uploads-hanging-back"), window);
        endJourney(app, seen, QStringLiteral("uploads-hanging-end"));
    }
};

QTEST_MAIN(UploadsJourneyTest)
#include "tst_journey_uploads.moc"
