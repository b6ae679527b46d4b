#include "fakeservice.h"
#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QProcess>
#include <QtTest/QtTest>

using namespace ProgramDriver;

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

    void openComic(bool continueRow)
    {
        focusWindow(window);
        openFromShelf(window, 0, continueRow);
        readerComes(session.app, session.seen, window);
        settle(window, 1500);
        focusWindow(window);
    }

private slots:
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
