#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

using namespace ProgramDriver;

namespace {

const QString ReadFailureNotice = QStringLiteral("The library could not be read from the disk");
const QString BookmarkRefused =
    QStringLiteral("The bookmark couldn't be kept: the library could not be read from the disk.");

QString libraryFileOf(const Profile &profile)
{
    return profile.dataHome + QStringLiteral("/Paperloom/Paperloom/settings.db");
}

// The control file of the layer under the library's file (failingdisk.c):
// "every 3" fails one read in three of that file, "pass" lets them all
// through; in force within 50 ms.
bool setDisk(const QString &control, const QByteArray &words)
{
    QFile file(control);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(words);
    file.close();
    QTest::qWait(150);
    return true;
}

QRect bookArea(QSize size)
{
    return QRect(QPoint(48, 72), size - QSize(96, 162));
}

// A guest's library holding the novel, the program started over the layer
// under the library's file (passing every read for now) and its window
// taken. Fails the running test when any step does.
void guestWithTheNovelOverTheLayer(Session &session, const QString &control, WId &window, QSize &size)
{
    session.begin();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(setDisk(control, "pass"));
    qputenv("LD_PRELOAD", PAPERLOOM_FAILING_DISK_PATH);
    qputenv("FAILING_DISK_FILE", QFile::encodeName(libraryFileOf(session.profile)));
    qputenv("FAILING_DISK_CONTROL", QFile::encodeName(control));
    session.start();
    continueAsGuest(session);
    if (QTest::currentTestFailed())
        return;
    takeWindow(window, size);
    addBooks(session, window, {dataFile(QStringLiteral("epub/moby-dick.epub"))});
    if (QTest::currentTestFailed())
        return;
    settle(window, 2000);
}

// The program stopped, its output kept under `name`, and the layer taken
// away from whatever starts next.
void endOnSoundDisk(Session &session, const QString &name)
{
    if (session.app.state() != QProcess::NotRunning)
        stop(session.app);
    JourneySteps::keepOutput(session.app, session.seen, name);
    qunsetenv("LD_PRELOAD");
    qunsetenv("FAILING_DISK_FILE");
    qunsetenv("FAILING_DISK_CONTROL");
}

} // namespace

// A guest's novel on a disk that fails one read of the library's file in
// three from the moment the main window shows: a bookmark made by Ctrl+D
// whose change meets a failing read is refused as a whole, said once as the
// disk, and the ribbon offers to add it again; what was said kept is what
// the library holds after a restart on a sound disk.
class JourneyFailingReadsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_control;

private slots:
    void initTestCase() { QVERIFY(m_control.isValid()); }

    void theDisksFailingIsSaidInTheReader();

    void aBookmarkThatMeetsAFailingReadIsRefused()
    {
        const QString control = m_control.filePath(QStringLiteral("control"));
        Session session;
        auto &[fake, profile, app, seen] = session;
        const auto keep = qScopeGuard([&] { endOnSoundDisk(session, QStringLiteral("journey-failingreads-bookmark")); });
        WId window = 0;
        QSize size;
        guestWithTheNovelOverTheLayer(session, control, window, size);
        if (QTest::currentTestFailed())
            return;

        // Started again, the disk failing from the moment the window shows.
        stop(app);
        seen.clear();
        session.start();
        QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 60000), seen.constData());
        takeWindow(window, size);
        ScreenReaderListener listener(session);
        QVERIFY2(listener.isListening(), "the registry takes a screen reader's registrations");
        listener.hearEverything();
        const qsizetype failing = listener.eventsTold().size();
        QVERIFY(setDisk(control, "every 3"));
        // The novel opened from the shelf, as the disk lets it.
        openFromShelf(window, 0, false);
        QVERIFY2(showsTexts(session, {QStringLiteral("Add bookmark")}, 30000), "the novel opens");
        settle(window, 3000);
        focusWindow(window);
        pressKeys({QStringLiteral("Page_Down")}, 0);
        settle(window, 1500);

        // Each Ctrl+D is either kept whole, and said so, or refused whole,
        // and said so once; the ribbon shows what the library holds. The
        // reads of a change are few, so a refusal may take a few tries.
        bool marked = false;
        int refusedAdds = 0;
        for (int attempt = 0; attempt < 12 && !(refusedAdds > 0 && !marked); ++attempt) {
            focusWindow(window);
            const qsizetype from = listener.eventsTold().size();
            pressKeys({QStringLiteral("ctrl+d")}, 0);
            const QString kept = marked ? QStringLiteral("Bookmark removed") : QStringLiteral("Bookmark added");
            const QString refused = marked ? QStringLiteral("The bookmark couldn't be kept") : BookmarkRefused;
            QTRY_VERIFY2_WITH_TIMEOUT(alertsSaid(listener, from, kept, true) + alertsSaid(listener, from, refused, true)
                                          >= 1,
                                      "the bookmark's change is answered", 15000);
            settle(window, 1500);
            const qsizetype saidKept = alertsSaid(listener, from, kept, true);
            const qsizetype saidRefused = alertsSaid(listener, from, refused, true);
            qInfo("Ctrl+D %d (%s): kept %lld, refused %lld", attempt + 1, marked ? "remove" : "add",
                  qlonglong(saidKept), qlonglong(saidRefused));
            QCOMPARE(saidKept + saidRefused, qsizetype(1));
            if (saidKept == 1)
                marked = !marked;
            else if (!marked)
                ++refusedAdds;
            const QString ribbon = marked ? QStringLiteral("Remove bookmark") : QStringLiteral("Add bookmark");
            QVERIFY2(showsTexts(session, {ribbon}, 10000), qPrintable(QStringLiteral("the ribbon reads ") + ribbon));
        }
        grab(window).save(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/journey-failingreads-bookmark.png"));
        QVERIFY2(refusedAdds > 0, "an add met a failing read");
        QVERIFY(!marked);
        // The disk's failing was said too, once, wherever the user was.
        QCOMPARE(alertsSaid(listener, failing, ReadFailureNotice, true), qsizetype(1));
        seen += app.readAll();
        QVERIFY2(seen.contains("Not kept: bookmark"), "the refusal is in the log");

        // A sound disk, and the program started anew: the library holds no
        // bookmark of the book.
        QVERIFY(setDisk(control, "pass"));
        session.restart();
        if (QTest::currentTestFailed())
            return;
        takeWindow(window, size);
        // The novel by its card, wherever the shelf shows it: with the turn
        // kept it stands in the Continue row as well.
        focusWindow(window);
        openShownFromShelf(session, window, QStringLiteral("Moby-Dick"));
        if (QTest::currentTestFailed())
            return;
        readerComes(app, seen, window);
        const Seen drawn = watchWindow(app, seen, [&](const QImage &now) { return inkShare(now, bookArea(size)) > 0.001; },
                                       60000);
        QVERIFY2(drawn.ms >= 0, "the novel's page is drawn after the restart");
        settle(window, 2000);
        focusWindow(window);
        click(window, Points::readerContents(true));
        settle(window, 1500);
        showBookmarksTab(app, seen, window);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(showsTexts(session, {QStringLiteral("No bookmarks found.")}, 10000), "no bookmark after the restart");
    }
};

// The same disk beginning to fail while the novel is open: the library's
// failing is said there, in the reader, once, beside the refusal of the
// bookmark that met it.
void JourneyFailingReadsTest::theDisksFailingIsSaidInTheReader()
{
    const QString control = m_control.filePath(QStringLiteral("control-reader"));
    Session session;
    auto &[fake, profile, app, seen] = session;
    const auto keep = qScopeGuard([&] { endOnSoundDisk(session, QStringLiteral("journey-failingreads-reader")); });
    WId window = 0;
    QSize size;
    guestWithTheNovelOverTheLayer(session, control, window, size);
    if (QTest::currentTestFailed())
        return;
    ScreenReaderListener listener(session);
    QVERIFY2(listener.isListening(), "the registry takes a screen reader's registrations");
    listener.hearEverything();
    openAndWaitForPage(app, seen, window, 0, false, bookArea(size), 0.001, 2000);
    QVERIFY(showsTexts(session, {QStringLiteral("Add bookmark")}, 10000));

    const qsizetype failing = listener.eventsTold().size();
    QVERIFY(setDisk(control, "every 3"));
    focusWindow(window);
    for (int attempt = 0; attempt < 6 && alertsSaid(listener, failing, ReadFailureNotice, true) == 0; ++attempt) {
        pressKeys({QStringLiteral("ctrl+d")}, 0);
        settle(window, 2500);
    }
    QTRY_VERIFY2_WITH_TIMEOUT(alertsSaid(listener, failing, ReadFailureNotice, true) >= 1,
                              "the library's failing is said in the reader", 15000);
    settle(window, 3000);
    grab(window).save(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/journey-failingreads-reader.png"));
    QCOMPARE(alertsSaid(listener, failing, ReadFailureNotice, true), qsizetype(1));
}

QTEST_MAIN(JourneyFailingReadsTest)
#include "tst_journey_failingreads.moc"
