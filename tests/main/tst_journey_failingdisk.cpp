#include "appcapabilities.h"
#include "journeysteps.h"
#include "programdriver.h"
#include "sqlcipherdriver.h"
#include "wincred.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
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


// The bound the start puts on its check of the library's file.
constexpr int CheckBoundMs = 5000;

// The library's key, as the program derives it on this computer from the
// secret its first start kept in the profile's credential store.
QByteArray libraryKeyOf(const Profile &profile)
{
    const QString organisation = QCoreApplication::organizationName();
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName(QStringLiteral("Paperloom"));
    QCoreApplication::setApplicationName(QStringLiteral("Paperloom"));
    WinCred::FileCredentialStore store(profile.home.filePath(QStringLiteral("config"))
                                       + QStringLiteral("/Paperloom/Paperloom/credentials"));
    WinCred::setCurrentStore(&store);
    QByteArray key;
    // A secret the program has not kept is not made here.
    QByteArray secret;
    if (store.read(QStringLiteral("Paperloom/Paperloom"), &secret))
        key = AppCapabilities::instance()->decryptionKey();
    WinCred::setCurrentStore(nullptr);
    QCoreApplication::setOrganizationName(organisation);
    QCoreApplication::setApplicationName(name);
    return key;
}

// Books written straight into the guest's library beside the one book the
// program added, as the tests of the library's database write thousands of
// books (each with a description of 1,200 characters): `count` books in all,
// the file then some 6 MiB. The program must not be running. Answers what
// went wrong, or nothing.
QString fillLibrary(const Profile &profile, int count)
{
    const QByteArray key = libraryKeyOf(profile);
    if (key.isEmpty())
        return QStringLiteral("the library's key could not be had");
    SqlCipher::registerDriver();
    QString wrong;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(SqlCipher::DriverName), QStringLiteral("fill"));
        db.setDatabaseName(libraryFileOf(profile));
        QSqlQuery q(db);
        if (!db.open() || !q.exec(QStringLiteral("PRAGMA key=\"x'%1'\";").arg(QString::fromLatin1(key.toHex())))
            || !q.exec(QStringLiteral("SELECT user_id, path FROM books LIMIT 1;")) || !q.next()) {
            wrong = QStringLiteral("the library could not be read: %1 %2").arg(db.lastError().text(), q.lastError().text());
        } else {
            const int userId = q.value(0).toInt();
            const QString folder = QFileInfo(q.value(1).toString()).absolutePath();
            q.finish();
            q.prepare(QStringLiteral(
                "INSERT INTO books (user_id, path, metadata) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                "FROM n WHERE i < :count) SELECT :userId, :folder || '/book' || i || '.epub', json_object('title', "
                "'Title ' || i, 'authors', json_array('Author ' || (i % 50)), 'format', 'epub', 'description', "
                "hex(randomblob(600))) FROM n;"));
            q.bindValue(QStringLiteral(":count"), count - 1);
            q.bindValue(QStringLiteral(":userId"), userId);
            q.bindValue(QStringLiteral(":folder"), folder);
            if (!q.exec())
                wrong = QStringLiteral("the books could not be written: %1").arg(q.lastError().text());
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return wrong;
}

// Whether a card of the shelf shows a book whose name begins so.
bool cardShows(const Session &session, const QString &title)
{
    for (const ShownItem &item : shownItems(session)) {
        if (item.name.startsWith(title))
            return true;
    }
    return false;
}

// A start of the program timed from its launch: when its check of the file
// ended (-1 when it said nothing of it), when its main window showed and
// when the shelf's first page showed a card of `title` (-1: not within the
// time); and the slow reads of the library's file the disk said, up to each.
struct TimedStart
{
    qint64 checkEnded = -1;
    qint64 windowShown = -1;
    qint64 shelfShown = -1;
    qsizetype readsToCheckEnd = 0;
    qsizetype readsToWindow = 0;
    qsizetype readsToShelf = 0;
};

TimedStart timedStart(Session &session, const QString &title, int timeoutMs)
{
    static const QByteArray slowRead("failingdisk: a slow read");
    static const QByteArray checkEnd("its check ran out of time");
    static const QByteArray window("Window shown: main window");
    TimedStart timed;
    stop(session.app);
    session.seen.clear();
    QElapsedTimer clock;
    clock.start();
    session.start();
    QByteArray &seen = session.seen;
    while (clock.elapsed() < timeoutMs && session.app.state() != QProcess::NotRunning) {
        seen += session.app.readAll();
        if (timed.checkEnded < 0 && seen.contains(checkEnd)) {
            timed.checkEnded = clock.elapsed();
            timed.readsToCheckEnd = seen.left(seen.indexOf(checkEnd)).count(slowRead);
        }
        if (timed.windowShown < 0 && seen.contains(window)) {
            timed.windowShown = clock.elapsed();
            timed.readsToWindow = seen.left(seen.indexOf(window)).count(slowRead);
        }
        // The shelf is looked at once the window is there: each look asks
        // the accessibility bus for every shown item, which takes a while.
        if (timed.windowShown >= 0 && cardShows(session, title)) {
            timed.shelfShown = clock.elapsed();
            seen += session.app.readAll();
            timed.readsToShelf = seen.count(slowRead);
            break;
        }
        QTest::qWait(50);
    }
    return timed;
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

    // The start on a disk that answers every read of the library's file
    // slowly, as the running program shows it: the main window within the
    // check's bound and two seconds for a small library, and within the
    // check's bound and what the shelf's first page reads for one of
    // thousands of books; the shelf's first page in the same time. The
    // figures (and the slow reads the disk said, up to each) are printed.
    void theStartOnASlowDiskKeepsToItsBound_data()
    {
        QTest::addColumn<int>("books");
        QTest::addColumn<int>("msARead");
        QTest::addColumn<int>("windowBoundMs");
        QTest::addColumn<int>("shelfBoundMs");
        // Bounds with room for a busy machine of two cores: the check stops
        // at its own bound whatever the machine, the disk's waits take no
        // processor, and what the program itself does after the check (on
        // a fast disk the whole start takes half a second) may take some
        // times longer there.
        // Eight copies of the paper, some 876 KiB: its check of every page
        // would take some 9 s at 40 ms a read. After the check the start
        // reads a few dozen pages: the window within the check's bound and
        // two seconds, the shelf's first page two seconds later at most.
        QTest::newRow("876 KiB at 40 ms a read") << 8 << 40 << CheckBoundMs + 2000 << CheckBoundMs + 4000;
        // 3,003 books, some 6 MiB: the check reads a sixth of the file in
        // its time at 20 ms a read, into no cache. The shelf's first page
        // needs a search of every book, which reads the rows of all of
        // them: the 1,300 pages the check left unread come in some fifty
        // reads (a second at 20 ms a read), where one read a page took half
        // a minute.
        QTest::newRow("3,003 books at 20 ms a read") << 3003 << 20 << CheckBoundMs + 2000 << CheckBoundMs + 4000;
    }

    void theStartOnASlowDiskKeepsToItsBound()
    {
        QFETCH(int, books);
        QFETCH(int, msARead);
        QFETCH(int, windowBoundMs);
        QFETCH(int, shelfBoundMs);
        OnAFailingDisk run(m_control.filePath(QStringLiteral("control")),
                           QStringLiteral("journey-failingdisk-slowstart-%1").arg(books));
        if (QTest::currentTestFailed())
            return;
        Session &session = run.session;
        const QString file = libraryFileOf(session.profile);
        QString title;
        if (books == 8) {
            guestWithEightPapers(session);
            title = QStringLiteral("paper-");
        } else {
            WId window = 0;
            QSize size;
            guestWithThePaper(session, window, size);
            if (QTest::currentTestFailed())
                return;
            settle(window, 2000);
            stop(session.app);
            const QString wrong = fillLibrary(session.profile, books);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            title = QStringLiteral("Title ");
        }
        if (QTest::currentTestFailed())
            return;

        const TimedStart fast = timedStart(session, title, 120000);
        QVERIFY2(fast.shelfShown > 0, session.seen.constData());
        qInfo("the library holds %lld bytes; on a fast disk the window came after %lld ms, the shelf after %lld ms",
              QFileInfo(file).size(), fast.windowShown, fast.shelfShown);
        QVERIFY(run.disk.set("slowsay " + QByteArray::number(msARead)));
        const TimedStart slow = timedStart(session, title, 120000);
        const QByteArray &seen = session.seen;
        qInfo("at %d ms a read: the check ended after %lld ms and %lld reads; the window came after %lld ms "
              "(%lld reads after the check), the shelf's first page after %lld ms (%lld reads after the check)",
              msARead, slow.checkEnded, qint64(slow.readsToCheckEnd), slow.windowShown,
              qint64(slow.readsToWindow - slow.readsToCheckEnd), slow.shelfShown,
              qint64(slow.readsToShelf - slow.readsToCheckEnd));
        QVERIFY(run.disk.set("pass"));
        QVERIFY2(slow.windowShown > 0, seen.constData());
        QVERIFY2(slow.checkEnded > 0, "the check was stopped by its bound");
        QVERIFY(!seen.contains("The library cannot be opened"));
        // Bounds, not figures: a busy machine adds to every step, and the
        // fast start's own time is within what each bound leaves over.
        QVERIFY2(slow.windowShown < windowBoundMs,
                 qPrintable(QStringLiteral("the window came after %1 ms").arg(slow.windowShown)));
        QVERIFY2(slow.shelfShown > 0, "the shelf's first page showed");
        QVERIFY2(slow.shelfShown < shelfBoundMs,
                 qPrintable(QStringLiteral("the shelf's first page came after %1 ms").arg(slow.shelfShown)));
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
