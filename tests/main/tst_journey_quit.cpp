#include "fakeservice.h"
#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

#include <csignal>

#include <signal.h>

using namespace ProgramDriver;

// How a run of the program is asked to end.
enum class Ending { Quit, Terminate, HangUp };
Q_DECLARE_METATYPE(Ending)

// A session ended as a person ends it, by closing the window: a guest goes
// on without an account (a setting written), adds a comic and turns it to
// its next spread (a reading position written), and closes the window at
// once. The program ends by itself with status 0 and leaves no crash
// record; started again on the same profile, it comes straight to the
// guest's bookshelf and the comic opens on the spread it was left at.
class JourneyQuitTest : public QObject
{
    Q_OBJECT

    Session session;
    WId window = 0;
    QSize size;

    // Signs the started run in by the keyboard and takes its main window;
    // false (the running test failed) when it did not come.
    static bool signedIn(Session &run, WId &shown, QSize &shownSize)
    {
        JourneySteps::signInByKeyboard(run);
        if (QTest::currentTestFailed())
            return false;
        takeWindow(shown, shownSize);
        return !QTest::currentTestFailed();
    }

    void openComic(bool continueRow)
    {
        focusWindow(window);
        openFromShelf(window, 0, continueRow);
        readerComes(session.app, session.seen, window);
        settle(window, 1500);
        focusWindow(window);
    }

private slots:
    // The program asked to end (Ctrl+Q, a session's end's SIGTERM, a closed
    // terminal's SIGHUP) while the service has taken its version check and
    // never answers it: each time it ends by itself with status 0, its
    // library closed after the database's last jobs, and no crash record.
    // Run many times over: what was in flight once ended a run only as its
    // objects went, one time in many on a quiet machine.
    void endingWithAnAnswerOwed_data()
    {
        QTest::addColumn<Ending>("ending");
        for (int round = 1; round <= 7; ++round) {
            QTest::addRow("Ctrl+Q %d", round) << Ending::Quit;
            QTest::addRow("SIGTERM %d", round) << Ending::Terminate;
            if (round < 7)
                QTest::addRow("SIGHUP %d", round) << Ending::HangUp;
        }
    }
    void endingWithAnAnswerOwed()
    {
        QFETCH(Ending, ending);
        Session run;
        run.begin();
        auto &[fake, profile, app, seen] = run;
        // Taken and never answered, as a service that hangs does.
        fake.hold("GET", QStringLiteral("app/versions"));
        run.start();
        QVERIFY2(waitForOutput(app, seen, "Window shown: sign-in window", 90000), seen.constData());
        QTRY_VERIFY_WITH_TIMEOUT(fake.heldCount() >= 1, 30000);
        switch (ending) {
        case Ending::Quit: {
            const WId shown = waitForVisibleWindow();
            QVERIFY(shown);
            focusWindow(shown);
            pressKeys({QStringLiteral("ctrl+q")}, 0);
            break;
        }
        case Ending::Terminate:
            signalProgram(app, SIGTERM);
            break;
        case Ending::HangUp:
            signalProgram(app, SIGHUP);
            break;
        }
        QVERIFY2(app.state() == QProcess::NotRunning || app.waitForFinished(60000), "the program ends");
        seen += app.readAll();
        QVERIFY2(app.exitStatus() == QProcess::NormalExit, seen.right(3000).constData());
        QCOMPARE(app.exitCode(), 0);
        // The library closed: the database's queue ran to its end.
        const qsizetype finishing = seen.indexOf("Finishing the DB thread's jobs");
        QVERIFY2(finishing >= 0, seen.right(3000).constData());
        QVERIFY2(seen.indexOf("DB thread finished", finishing) > finishing, seen.right(3000).constData());
        QVERIFY2(crashRecords(profile).isEmpty(), qPrintable(crashRecords(profile).join(u' ')));
    }

    // A page turned a moment before the program is asked to end, its place
    // held by the wait after which a place is kept, a request to the service
    // unanswered: the program keeps the place as it ends, and the book opens
    // there at the next start. The place is the one the press turns to,
    // known as the key turns it, for the novel too, whose page takes longer
    // than the 0.2 s to lay the turn out and tell where the reader is; the
    // novel is also ended right after its page has told its place.
    void aTurnJustBeforeTheEndIsKept_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<QString>("book");
        QTest::addColumn<QByteArray>("placeKnown");
        const QString comic = QStringLiteral("comic/Captain_Science__001.cbz");
        const QString novel = QStringLiteral("epub/moby-dick.epub");
        QTest::newRow("comic, Ctrl+Q") << Ending::Quit << comic << QByteArray();
        QTest::newRow("comic, SIGTERM") << Ending::Terminate << comic << QByteArray();
        QTest::newRow("novel, Ctrl+Q") << Ending::Quit << novel << QByteArray();
        QTest::newRow("novel, SIGTERM") << Ending::Terminate << novel << QByteArray();
        QTest::newRow("novel, SIGHUP") << Ending::HangUp << novel << QByteArray();
        QTest::newRow("novel, Ctrl+Q once laid out") << Ending::Quit << novel << QByteArray("CFI calculation result");
        QTest::newRow("paper, Ctrl+Q") << Ending::Quit << QStringLiteral("pdf/compressed.tracemonkey-pldi-09.pdf")
                                       << QByteArray();
    }
    void aTurnJustBeforeTheEndIsKept()
    {
        QFETCH(Ending, ending);
        QFETCH(QString, book);
        QFETCH(QByteArray, placeKnown);
        Session run;
        WId shown = 0;
        QSize shownSize;
        // A service that takes the version check and never answers: the end
        // comes with an answer owed, as it does on a slow network.
        run.fake.hold("GET", QStringLiteral("app/versions"));
        guestWithBooks(run, shown, shownSize, {dataFile(book)});
        if (QTest::currentTestFailed())
            return;
        auto &[fake, profile, app, seen] = run;
        focusWindow(shown);
        openFromShelf(shown, 0, false);
        readerComes(app, seen, shown);
        settle(shown, 1500);
        focusWindow(shown);
        seen += app.readAll();
        const int stored = storedPositions(seen);
        const qsizetype known = seen.count(placeKnown);
        const QImage first = grab(shown);

        // The turn, and the end 0.2 s after it (or right after the novel's
        // page told its place): well inside the wait.
        if (!placeKnown.isEmpty()) {
            pressKeys({QStringLiteral("Right")}, 0);
            QTRY_VERIFY_WITH_TIMEOUT((seen += app.readAll(), seen.count(placeKnown) > known), 30000);
            QVERIFY2(storedPositions(seen) == stored, "the place is still waiting");
            if (ending == Ending::Quit)
                pressKeys({QStringLiteral("ctrl+q")}, 0);
            else
                signalProgram(app, SIGTERM);
        } else if (ending == Ending::Quit) {
            pressKeys({QStringLiteral("Right"), QStringLiteral("ctrl+q")}, 200);
        } else {
            pressKeys({QStringLiteral("Right")}, 0);
            QTest::qWait(200);
            signalProgram(app, ending == Ending::HangUp ? SIGHUP : SIGTERM);
        }
        QVERIFY2(app.state() == QProcess::NotRunning || app.waitForFinished(60000), "the program ends");
        seen += app.readAll();
        JourneySteps::keepOutput(app, seen, QStringLiteral("journey-quit-turned"));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QVERIFY2(storedPositions(seen) > stored, "the turned place is kept as the program ends");

        // The next start opens the book on the turned page, not the first.
        seen.clear();
        run.start();
        QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 90000), seen.constData());
        takeWindow(shown, shownSize);
        settle(shown, 1000);
        focusWindow(shown);
        openFromShelf(shown, 0, true);
        readerComes(app, seen, shown);
        settle(shown, 1500);
        const QRect area = readingArea(first);
        QImage now;
        QTRY_VERIFY_WITH_TIMEOUT((now = grab(shown), turnedFrom(now, first, area)), 15000);
        JourneySteps::endJourney(app, seen, QStringLiteral("journey-quit-turned-reopened"));
    }

    // Signing out on a slow network: the session's end is sent to a service
    // that takes it and never answers, nobody waits for it, and the person
    // quits from the sign-in window that comes. The program ends by itself
    // with status 0, its library closed, and no crash record.
    void signingOutOnASlowNetworkThenQuitting()
    {
        Session run;
        run.begin();
        auto &[fake, profile, app, seen] = run;
        JourneySteps::seedAccount(fake);
        run.start();
        JourneySteps::signInByKeyboard(run);
        if (QTest::currentTestFailed())
            return;
        const WId main = waitForVisibleWindow();
        QVERIFY(main);
        settle(main, 1500);
        fake.hold("DELETE", QStringLiteral("auth/sessions/current"));
        seen.clear();
        JourneySteps::signOutThroughTheUserMenu(app, seen);
        QTRY_VERIFY_WITH_TIMEOUT(fake.heldCount() >= 1, 20000);
        const WId signIn = waitForVisibleWindow();
        QVERIFY(signIn);
        focusWindow(signIn);
        pressKeys({QStringLiteral("ctrl+q")}, 0);
        QVERIFY2(app.state() == QProcess::NotRunning || app.waitForFinished(60000), "Ctrl+Q ends the program");
        seen += app.readAll();
        JourneySteps::keepOutput(app, seen, QStringLiteral("journey-quit-signed-out"));
        QVERIFY2(app.exitStatus() == QProcess::NormalExit, seen.right(3000).constData());
        QCOMPARE(app.exitCode(), 0);
        QVERIFY2(seen.contains("DB thread finished"), seen.right(3000).constData());
        QVERIFY2(crashRecords(profile).isEmpty(), qPrintable(crashRecords(profile).join(u' ')));
    }

    // A reader of an account marks a page of the novel while the service is
    // slow: its create is taken and not answered, and the person quits. The
    // service makes the bookmark after the program has gone. At the next
    // start the program asks the service's list before sending anything
    // again, finds the bookmark there and sends no second one: the account
    // holds it once.
    void aBookmarkAcrossALostAnswerIsMadeOnce()
    {
        Session run;
        run.begin();
        auto &[fake, profile, app, seen] = run;
        JourneySteps::seedAccount(fake);
        const QString marks = QStringLiteral("books/%1/bookmarks").arg(JourneySteps::mobyDickId);
        run.start();
        WId shown = 0;
        QSize shownSize;
        if (!signedIn(run, shown, shownSize))
            return;
        JourneySteps::downloadAndRead(run, shown, JourneySteps::mobyDickTitle, JourneySteps::mobyDickId);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("GET", marks) >= 1, 30000);

        fake.setHandlesWhatClientsLeft(true);
        fake.hold("POST", marks);
        movePointer(shown, Points::readerRestingPlace(shownSize));
        click(shown, Points::readerBookmark(shownSize));
        QTRY_VERIFY_WITH_TIMEOUT(fake.heldCount() >= 1, 30000);
        focusWindow(shown);
        pressKeys({QStringLiteral("ctrl+q")}, 0);
        QVERIFY2(app.state() == QProcess::NotRunning || app.waitForFinished(60000), "Ctrl+Q ends the program");
        seen += app.readAll();
        JourneySteps::keepOutput(app, seen, QStringLiteral("journey-quit-bookmark-owed"));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);

        // The service gets to it once the program has gone.
        fake.release();
        QTRY_COMPARE_WITH_TIMEOUT(fake.collection(marks).size(), 1, 10000);
        fake.clearOverrides();
        fake.clearRequests();

        // The next start resumes the session and syncs; opening the novel
        // asks the service's list once more, after the sync's sending.
        seen.clear();
        run.start();
        QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 90000), seen.constData());
        // The sync's sending: the list asked for, or the bookmark sent again.
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("GET", marks) + fake.requestCount("POST", marks) >= 1, 60000);
        takeWindow(shown, shownSize);
        settle(shown, 1000);
        const int lists = fake.requestCount("GET", marks);
        openShownFromShelf(run, shown, JourneySteps::mobyDickTitle);
        readerComes(app, seen, shown);
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("GET", marks) > lists, 30000);
        settle(shown, 1500);
        QCOMPARE(fake.requestCount("POST", marks), 0);
        QCOMPARE(fake.collection(marks).size(), 1);
        JourneySteps::endJourney(app, seen, QStringLiteral("journey-quit-bookmark-reopened"));
    }

    // A book's download killed midway (SIGKILL, the service holding the
    // file back): the partial file it was writing is left in the program's
    // books folder, and the next start takes it away. A file of the user's
    // with the same ending, in a folder of theirs, and one beside it whose
    // name goes on past that ending stay as they were.
    void aDownloadKilledMidwayLeavesNothingAtTheNextStart()
    {
        Session run;
        run.begin();
        auto &[fake, profile, app, seen] = run;
        JourneySteps::seedAccount(fake);
        const QString theirs = profile.home.filePath(QStringLiteral("Downloads/.Moby-Dick_2001.part"));
        QVERIFY(QDir().mkpath(QFileInfo(theirs).absolutePath()));
        {
            QFile file(theirs);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(QByteArray(1000, 'u')), 1000);
        }
        run.start();
        WId shown = 0;
        QSize shownSize;
        if (!signedIn(run, shown, shownSize))
            return;
        settle(shown, 1000);
        const QString file = QStringLiteral("books/%1/file").arg(JourneySteps::mobyDickId);
        fake.hold("GET", file);
        focusWindow(shown);
        QVERIFY(clickShelfCard(run, shown, JourneySteps::mobyDickTitle));
        QVERIFY(waitForItemFocus(run, QStringLiteral("Download")));
        pressKeys({QStringLiteral("space")});
        QTRY_VERIFY_WITH_TIMEOUT(fake.heldCount() >= 1, 30000);
        const auto partial = [&profile] {
            QStringList found;
            QDirIterator it(profile.dataHome, {QStringLiteral("*.part")}, QDir::Files | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                found << it.next();
            return found;
        };
        QTRY_COMPARE_WITH_TIMEOUT(partial().size(), 1, 10000);
        signalProgram(app, SIGKILL);
        QVERIFY(app.waitForFinished(30000));
        seen += app.readAll();
        JourneySteps::keepOutput(app, seen, QStringLiteral("journey-quit-download-killed"));
        QCOMPARE(partial().size(), 1);
        fake.clearOverrides();
        // Beside it, a file of a name no download makes: the partial file's
        // name and a line break.
        const QString lineBroken = partial().first() + QLatin1Char('\n');
        {
            QFile file(lineBroken);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(QByteArray(700, 'n')), 700);
        }

        seen.clear();
        run.start();
        QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 90000), seen.constData());
        takeWindow(shown, shownSize);
        settle(shown, 1000);
        QTRY_VERIFY2_WITH_TIMEOUT(partial().isEmpty(), qPrintable(partial().join(u' ')), 15000);
        QCOMPARE(QFileInfo(theirs).size(), 1000);
        QCOMPARE(QFileInfo(lineBroken).size(), 700);
        JourneySteps::endJourney(app, seen, QStringLiteral("journey-quit-download-swept"));
    }

    void closingTheWindowKeepsWhatWasWritten()
    {
        guestWithBooks(session, window, size, {dataFile(QStringLiteral("comic/Captain_Science__001.cbz"))});
        if (QTest::currentTestFailed())
            return;
        auto &[fake, profile, app, seen] = session;

        openComic(false);
        const QImage cover = grab(window);
        const int stored = storedPositions(seen);
        pressKeys({QStringLiteral("Right")}, 0);
        const QImage spread = pageTurned(app, seen, window, cover, readingArea(cover), 0.02, "the comic turns");
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT((seen += app.readAll(), storedPositions(seen) > stored), 15000);

        // Closed from the reader, right after the turn was stored.
        QVERIFY(closeWindow(window));
        QVERIFY2(app.waitForFinished(60000), "the program ends once its window is closed");
        seen += app.readAll();
        JourneySteps::keepOutput(app, seen, QStringLiteral("journey-quit-closed"));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QVERIFY2(crashRecords(profile).isEmpty(), qPrintable(crashRecords(profile).join(u' ')));

        // The guest's choice was kept: no sign-in window this time.
        seen.clear();
        session.start();
        QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 90000), seen.constData());
        QVERIFY(!seen.contains("Window shown: sign-in window"));
        takeWindow(window, size);
        settle(window, 1000);
        // Nothing was left to be reported from the run before.
        QVERIFY2(crashRecords(profile).isEmpty(), qPrintable(crashRecords(profile).join(u' ')));

        // And the comic opens on the spread it was closed at.
        openComic(true);
        const QRect area = readingArea(spread);
        QImage now;
        QTRY_VERIFY_WITH_TIMEOUT((now = grab(window), sameAs(now, spread, area)), 15000);
        JourneySteps::endJourney(app, seen, QStringLiteral("journey-quit-reopened"));
    }
};

QTEST_MAIN(JourneyQuitTest)
#include "tst_journey_quit.moc"
