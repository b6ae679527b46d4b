#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

using namespace ProgramDriver;

namespace {

const QString ReadFailureNotice = QStringLiteral("The library could not be read from the disk");

// The disk under the library's file, as the program reads it: a layer
// preloaded into the program (failingdisk.c) that fails or slows the reads
// of that one file while its control file says so. The program is started
// with it on every start of the test; nothing is faulted until it is set.
class FailingDisk
{
public:
    explicit FailingDisk(const QString &controlFile) : m_control(controlFile) {}

    // The programs started from now on read `libraryFile` through it.
    void standUnder(const QString &libraryFile)
    {
        qputenv("LD_PRELOAD", PAPERLOOM_FAILING_DISK_PATH);
        qputenv("FAILING_DISK_FILE", QFile::encodeName(libraryFile));
        qputenv("FAILING_DISK_CONTROL", QFile::encodeName(m_control));
        set("pass");
    }
    // "fail", "fail <from byte>", "failone <n>" (one read in n fails), "slow
    // <ms a read>", "slow <ms> <from byte>" or "pass"; in force within 50 ms.
    bool set(const QByteArray &words)
    {
        QFile control(m_control);
        if (!control.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        control.write(words);
        control.close();
        QTest::qWait(150);
        return true;
    }
    ~FailingDisk()
    {
        QFile::remove(m_control);
        qunsetenv("LD_PRELOAD");
        qunsetenv("FAILING_DISK_FILE");
        qunsetenv("FAILING_DISK_CONTROL");
    }

private:
    QString m_control;
};

QString libraryFileOf(const Profile &profile)
{
    return profile.dataHome + QStringLiteral("/Paperloom/Paperloom/settings.db");
}

// Whether the window's notice, as a screen reader finds it, holds the text.
bool noticeShows(const Session &session, const QString &text)
{
    for (const ShownItem &item : shownItems(session)) {
        if (item.role == QLatin1String("alert message") && item.name.contains(text))
            return true;
    }
    return false;
}

// Waits until the window's notice holds the text; answers how long it took,
// or -1.
qint64 waitForNotice(const Session &session, const QString &text, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (noticeShows(session, text))
            return clock.elapsed();
        QTest::qWait(200);
    }
    return -1;
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A run of the program on a fresh profile whose library's file lies on the
// failing disk; when it ends, the program is stopped and all it said kept
// beside the journey's pictures under `name`, for whoever reads a failure.
struct OnAFailingDisk
{
    OnAFailingDisk(const QString &control, const QString &name) : disk(control), name(name)
    {
        session.begin();
        if (!QTest::currentTestFailed())
            disk.standUnder(libraryFileOf(session.profile));
    }
    ~OnAFailingDisk()
    {
        if (session.app.state() != QProcess::NotRunning)
            stop(session.app);
        JourneySteps::keepOutput(session.app, session.seen, name);
    }
    Session session;
    FailingDisk disk;
    QString name;
};

// The program started on the session's profile, going on as a guest, with
// the paper added from this computer.
void guestWithThePaper(Session &session, WId &window, QSize &size)
{
    session.start();
    continueAsGuest(session);
    if (QTest::currentTestFailed())
        return;
    takeWindow(window, size);
    addBooks(session, window, {dataFile(QStringLiteral("pdf/compressed.tracemonkey-pldi-09.pdf"))});
}

// The program started on the session's profile, going on as a guest, with
// eight copies of the paper added from this computer, the library's file
// then some 850 KiB; the program left running.
void guestWithEightPapers(Session &session)
{
    QTemporaryDir books;
    QFile paper(dataFile(QStringLiteral("pdf/compressed.tracemonkey-pldi-09.pdf")));
    QVERIFY(paper.open(QIODevice::ReadOnly));
    const QByteArray bytes = paper.readAll();
    for (int i = 0; i < 8; ++i) {
        QFile book(books.filePath(QStringLiteral("paper-%1.pdf").arg(i)));
        QVERIFY(book.open(QIODevice::WriteOnly));
        book.write(bytes + "\n% copy " + QByteArray::number(i) + "\n");
    }
    session.start();
    continueAsGuest(session);
    if (QTest::currentTestFailed())
        return;
    WId window = 0;
    QSize size;
    takeWindow(window, size);
    addAllInFolder(session, window, books.path());
    if (QTest::currentTestFailed())
        return;
    settle(window, 3000);
}

// The program stopped and started again on its profile: how long until its
// main window showed, or -1. `seen` holds what it said from that start on.
qint64 startAgain(Session &session)
{
    stop(session.app);
    session.seen.clear();
    QElapsedTimer clock;
    clock.start();
    session.start();
    const bool shown = waitForOutput(session.app, session.seen, "Window shown: main window", 120000);
    return shown ? clock.elapsed() : -1;
}

} // namespace

// A guest's library on a disk that fails its reads (EIO) or answers them
// slowly, as the running program meets it: a failing read said as the disk
// failing, never as damage, within seconds, at the start and while the
// program runs; the start's check of the file bounded in time on a slow
// disk, the library opening as on a fast one.
class JourneyFailingDiskTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_control;

private slots:
    void initTestCase() { QVERIFY(m_control.isValid()); }

    // Reads failing while the guest reads: the program says once, in plain
    // words, that the library could not be read from the disk.
    void readsFailingWhileOpenAreSaidAsTheDisk()
    {
        OnAFailingDisk run(m_control.filePath(QStringLiteral("control")), QStringLiteral("journey-failingdisk-open"));
        if (QTest::currentTestFailed())
            return;
        auto &[fake, profile, app, seen] = run.session;
        Session &session = run.session;
        WId window = 0;
        QSize size;
        guestWithThePaper(session, window, size);
        if (QTest::currentTestFailed())
            return;
        settle(window, 1000);

        QVERIFY(run.disk.set("fail"));
        // The book opened from the shelf: its place and its marks are read.
        openFromShelf(window, 0, false);
        const qint64 took = waitForNotice(session, ReadFailureNotice, 20000);
        grab(window).save(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/journey-failingdisk-open.png"));
        QVERIFY2(took >= 0, "the program says that the library could not be read from the disk");
        qInfo("said %lld ms after the book was asked for", took);
        QVERIFY2(took < 10000, qPrintable(QStringLiteral("said after %1 ms").arg(took)));
        // The reader setting the book's opening writes is said as not kept,
        // for the disk.
        QVERIFY2(noticeShows(session, QStringLiteral("couldn't be kept: the library could not be read from the disk.")),
                 "a change made while reads fail is said as not kept");
        seen += app.readAll();
        QVERIFY2(!seen.contains("damaged"), "a failing disk is not said as damage");
        // Once the notice has gone, further reads fail as well (a bookmark
        // asked for reads the book's), and are not said again.
        QDeadlineTimer gone(30000);
        while (noticeShows(session, ReadFailureNotice) && !gone.hasExpired())
            QTest::qWait(200);
        QVERIFY(!noticeShows(session, ReadFailureNotice));
        focusWindow(window);
        pressKeys({QStringLiteral("ctrl+d")});
        QCOMPARE(waitForNotice(session, ReadFailureNotice, 5000), -1);
    }

    // Reads of the library failing as the program starts, every read or
    // those past its first pages: said as the disk, at once, with no window
    // of the library; the file left as it was.
    void readsFailingAtTheStartAreSaidAsTheDisk_data()
    {
        QTest::addColumn<QByteArray>("fault");
        QTest::newRow("every read fails") << QByteArray("fail");
        QTest::newRow("reads past the first pages fail") << QByteArray("fail 65536");
    }

    void readsFailingAtTheStartAreSaidAsTheDisk()
    {
        QFETCH(QByteArray, fault);
        OnAFailingDisk run(m_control.filePath(QStringLiteral("control")),
                           QStringLiteral("journey-failingdisk-start-%1").arg(QString::fromLatin1(fault).replace(' ', '-')));
        if (QTest::currentTestFailed())
            return;
        auto &[fake, profile, app, seen] = run.session;
        Session &session = run.session;
        const QString file = libraryFileOf(profile);
        WId window = 0;
        QSize size;
        guestWithThePaper(session, window, size);
        if (QTest::currentTestFailed())
            return;
        stop(app);
        QVERIFY(QFileInfo(file).size() > 65536 + 4096);
        const QByteArray before = contentsOf(file);

        QVERIFY(run.disk.set(fault));
        qint64 took = -1;
        JourneySteps::startRefused(session, took);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(seen.contains("The library file could not be read from the disk"), seen.constData());
        QVERIFY2(!seen.contains("damaged"), seen.constData());
        qInfo("said after %lld ms", took);
        QVERIFY2(took < 10000, qPrintable(QStringLiteral("said after %1 ms").arg(took)));
        stop(app);
        QVERIFY(run.disk.set("pass"));
        QCOMPARE(contentsOf(file), before);
    }

    // The library on a disk that answers every read of its file slowly:
    // the start's check of the whole file stops at its bound (5 s) and the
    // library opens as it does when its check ran out of time; the window
    // comes within that bound and a second of the start on a fast disk, the
    // few slow reads the start makes outside the check aside.
    void theStartsCheckIsBoundedOnASlowDisk()
    {
        OnAFailingDisk run(m_control.filePath(QStringLiteral("control")), QStringLiteral("journey-failingdisk-slow"));
        if (QTest::currentTestFailed())
            return;
        Session &session = run.session;
        const QString file = libraryFileOf(session.profile);
        guestWithEightPapers(session);
        if (QTest::currentTestFailed())
            return;

        const qint64 fast = startAgain(session);
        QVERIFY2(fast > 0, session.seen.constData());
        qInfo("the library holds %lld bytes; a start on a fast disk took %lld ms", QFileInfo(file).size(), fast);
        QVERIFY2(!session.seen.contains("Splash says:"), "a quick start says nothing on the splash");
        // 40 ms a read: the whole file's two checks would take some 17 s.
        QVERIFY(run.disk.set("slow 40"));
        const qint64 slow = startAgain(session);
        QByteArray &seen = session.seen;
        QVERIFY2(slow > 0, seen.constData());
        qInfo("a start on a slow disk took %lld ms", slow);
        QVERIFY2(seen.contains("its check ran out of time"), "the check was stopped by its bound");
        QVERIFY(!seen.contains("The library cannot be opened"));
        // What the check read is not read again: the window within the
        // check's bound and two seconds.
        QVERIFY2(slow < 5000 + 2000, qPrintable(QStringLiteral("the window came after %1 ms").arg(slow)));
        // Past two seconds the splash said what the start was doing.
        QVERIFY2(seen.contains("Splash says: Checking the library…"), seen.constData());
    }

    // A page of the library damaged, on a disk so slow that the start's
    // check runs out of its time after it has found that page: the library
    // is refused as damaged, not opened unchecked, and left as it is.
    void aCheckOutOfTimeAfterDamageRefusesTheLibrary()
    {
        OnAFailingDisk run(m_control.filePath(QStringLiteral("control")),
                           QStringLiteral("journey-failingdisk-damaged-slow"));
        if (QTest::currentTestFailed())
            return;
        Session &session = run.session;
        const QString file = libraryFileOf(session.profile);
        guestWithEightPapers(session);
        if (QTest::currentTestFailed())
            return;
        stop(session.app);
        {
            // A page among the first the check reads, as a disk that lost
            // a few of its bytes.
            QFile library(file);
            QVERIFY(library.open(QIODevice::ReadWrite));
            QVERIFY(library.size() > 200 * 4096);
            QVERIFY(library.seek(12 * 4096 + 100));
            QCOMPARE(library.write(QByteArray(64, '\xff')), 64);
        }
        const QByteArray before = contentsOf(file);

        QVERIFY(run.disk.set("slow 40"));
        qint64 took = -1;
        JourneySteps::startRefused(session, took);
        if (QTest::currentTestFailed())
            return;
        const QByteArray &seen = session.seen;
        qInfo("refused after %lld ms", took);
        QVERIFY2(seen.contains("The check of the library ran out of time after it had found damage"), seen.constData());
        QVERIFY2(seen.contains("The library file is damaged"), seen.constData());
        QVERIFY2(!seen.contains("opened unchecked"), seen.constData());
        QVERIFY2(took < 5000 + 5000, qPrintable(QStringLiteral("said after %1 ms").arg(took)));
        stop(session.app);
        QVERIFY(run.disk.set("pass"));
        QCOMPARE(contentsOf(file), before);
    }

    // One read of the library in 200 failing as the program starts: the
    // failed reads are tried again and the library opens, nothing said of
    // the disk.
    void aReadFailingNowAndThenAtTheStartIsTriedAgain()
    {
        OnAFailingDisk run(m_control.filePath(QStringLiteral("control")),
                           QStringLiteral("journey-failingdisk-now-and-then"));
        if (QTest::currentTestFailed())
            return;
        Session &session = run.session;
        guestWithEightPapers(session);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(run.disk.set("failone 200"));
        const qint64 took = startAgain(session);
        QByteArray &seen = session.seen;
        QVERIFY2(took > 0, seen.constData());
        qInfo("the window came after %lld ms; the disk failed %lld reads", took,
              qint64(seen.count("failingdisk: a read failed")));
        QVERIFY2(seen.contains("failingdisk: a read failed"), "the disk failed a read as the library opened");
        // Not refused: the start's words of a failing disk are not said.
        QVERIFY2(!seen.contains("The library file could not be read from the disk"), seen.constData());
        QVERIFY2(!seen.contains("Failed to create DB connection"), seen.constData());
        QVERIFY(run.disk.set("pass"));
    }
};

QTEST_MAIN(JourneyFailingDiskTest)
#include "tst_journey_failingdisk.moc"
