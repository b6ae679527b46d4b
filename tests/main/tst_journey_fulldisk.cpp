#include "fakeservice.h"
#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace ProgramDriver;

namespace {

constexpr int BookCount = 12;

QString bookName(int i)
{
    return QStringLiteral("paper-%1").arg(i + 1, 2, 10, QLatin1Char('0'));
}

// A small file system of its own under `path`, as a nearly full disk is
// made without touching the machine's own: a tmpfs of `bytes`, gone (lazily,
// should something still hold it) when it ends.
class SmallDisk
{
public:
    SmallDisk() = default;
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    ~SmallDisk() { unmount(); }

    bool mount(const QString &path, qint64 bytes)
    {
        QDir().mkpath(path);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData())
            != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        m_path = path;
        return true;
    }
    void unmount()
    {
        if (m_path.isEmpty())
            return;
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
        m_path.clear();
    }
    QString error() const { return m_error; }

    qint64 freeBytes() const
    {
        struct statvfs stats{};
        if (::statvfs(QFile::encodeName(m_path).constData(), &stats) != 0)
            return -1;
        return qint64(stats.f_bavail) * qint64(stats.f_frsize);
    }
    // Fills the disk with a file of its own until `room` bytes are left.
    bool leave(qint64 room)
    {
        const qint64 fill = freeBytes() - room;
        if (fill <= 0)
            return fill == 0;
        const QByteArray path = QFile::encodeName(m_path + QStringLiteral("/filler"));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray chunk(64 * 1024, 'x');
        qint64 left = fill;
        while (left > 0) {
            const ssize_t wrote = ::write(fd, chunk.constData(), size_t(qMin<qint64>(left, chunk.size())));
            if (wrote <= 0)
                break;
            left -= wrote;
        }
        ::close(fd);
        return left == 0;
    }

private:
    QString m_path;
    QString m_error;
};

// A folder that cannot be written, though one file in it can, as a library
// whose folder lost its write permission (which the superuser does not
// heed): the folder bound over itself read-only, and a copy of the file,
// kept elsewhere, bound over the file.
class ReadOnlyFolder
{
public:
    ReadOnlyFolder() = default;
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;
    ~ReadOnlyFolder() { release(); }

    bool hold(const QString &folder, const QString &fileName, const QString &writableCopy)
    {
        const QByteArray path = QFile::encodeName(folder);
        if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0)
            return fail();
        m_folder = folder;
        if (::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return fail();
        const QByteArray file = QFile::encodeName(folder + QLatin1Char('/') + fileName);
        if (::mount(QFile::encodeName(writableCopy).constData(), file.constData(), nullptr, MS_BIND, nullptr) != 0)
            return fail();
        m_file = QString::fromLocal8Bit(file);
        return true;
    }
    void release()
    {
        if (!m_file.isEmpty())
            ::umount2(QFile::encodeName(m_file).constData(), MNT_DETACH);
        if (!m_folder.isEmpty())
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
        m_file.clear();
        m_folder.clear();
    }
    QString error() const { return m_error; }

private:
    bool fail()
    {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    QString m_folder;
    QString m_file;
    QString m_error;
};

QByteArray sha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// The file names the program tells the user it could not add, read from
// its notices as a screen reader reads them, gathered into `told`; those
// told without the disk's reason into `withoutReason`.
void gatherTold(const Session &session, QStringList &told, QStringList *withoutReason = nullptr)
{
    static const QRegularExpression notice(QStringLiteral("“([^”]+)” couldn't be added(: the disk is full\\.)?"));
    for (const ShownItem &item : shownItems(session)) {
        if (item.role != QLatin1String("alert message"))
            continue;
        auto it = notice.globalMatch(item.name);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            const QString name = match.captured(1);
            if (!told.contains(name))
                told << name;
            if (withoutReason && match.captured(2).isEmpty() && !withoutReason->contains(name))
                *withoutReason << name;
        }
    }
}

// The journey's books shown on the shelf (their cards read as a screen
// reader reads them).
QStringList shownBooks(const Session &session)
{
    const QStringList texts = shownTexts(session);
    QStringList shown;
    for (int i = 0; i < BookCount; ++i) {
        if (texts.contains(bookName(i)))
            shown << bookName(i);
    }
    return shown;
}

// Ends the program if it still runs and keeps all it said beside the
// journey's pictures under the given name, for whoever reads a failure.
void keepWhatItSaid(Session &session, const QString &name)
{
    if (session.app.state() != QProcess::NotRunning)
        stop(session.app);
    session.seen += session.app.readAll();
    QDir().mkpath(QStringLiteral(PAPERLOOM_ARTEFACT_DIR));
    QFile output(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/") + name);
    if (output.open(QIODevice::WriteOnly))
        output.write(session.seen);
}

// Starts the program, goes on without an account and takes its window.
void startAsGuest(Session &session, WId &window, QSize &size)
{
    session.start();
    continueAsGuest(session);
    if (QTest::currentTestFailed())
        return;
    takeWindow(window, size);
}

// The program started as a guest with its data folder on a small disk of
// its own of `bytes`, and `book` added to its shelf.
void guestWithBookOnSmallDisk(Session &session, SmallDisk &disk, qint64 bytes, const QString &book, WId &window,
                              QSize &size)
{
    QVERIFY2(disk.mount(session.profile.dataHome, bytes), qPrintable(disk.error()));
    startAsGuest(session, window, size);
    if (QTest::currentTestFailed())
        return;
    addBooks(session, window, {book});
}

// Room again on the small disk, and the program started anew, what it said
// before kept; its window taken.
void restartWithRoom(Session &session, WId &window, QSize &size)
{
    QVERIFY(QFile::remove(session.profile.dataHome + QStringLiteral("/filler")));
    const QByteArray before = session.seen;
    session.restart();
    session.seen.prepend(before);
    if (QTest::currentTestFailed())
        return;
    takeWindow(window, size);
}

// Waits until a screen reader has heard an alert saying `words` (among
// others) since the `from`th event; fails the test, telling what it heard,
// when none comes in twenty seconds.
void waitUntilSaid(const ScreenReaderListener &listener, qsizetype from, const QString &words)
{
    QTRY_VERIFY2_WITH_TIMEOUT(alertsSaid(listener, from, words, true) >= 1,
                              qPrintable(describeEvents(listener.eventsTold(), from)), 20000);
}

// The change each row of the journey below makes on the full disk, and
// how it is seen after: through the running program, as a person would.
struct RefusedChange
{
    // Where the change is made (a dialog's title; empty: on a page).
    QString dialog;
    // What the program says of its refusal.
    QString notice;
    // Makes the change.
    std::function<void(Session &, WId, QSize)> make;
    // Whether what it changed shows, on the screen the change was made
    // on, and on a fresh start.
    std::function<bool(Session &, WId, QSize)> shows;
};

const QString paperTitle = bookName(0);
const QString refusedReview = QStringLiteral("A paper to read twice");
const QString refusedShelf = QStringLiteral("Weekend");
const QString refusedSeries = QStringLiteral("Sea Tales");
const QString refusedTitle = QStringLiteral("A Renamed Paper");

// The details of the paper on the shelf, opened from its card.
void openPaperDetails(Session &session, WId window)
{
    QVERIFY2(clickShelfCard(session, window, paperTitle), "the paper's card is clicked");
    QVERIFY2(waitForItemFocus(session, QStringLiteral("Read")), "the details' \"Read\" has the keyboard");
}

// The guest's Settings page, from the user menu.
void openSettings(Session &session, WId window, QSize size)
{
    click(window, QPoint(size.width() - 44, 31));
    settle(window, 800);
    JourneySteps::clickItem(session, window, QStringLiteral("Settings"));
    QVERIFY2(showsItem(session, QStringLiteral("push button"), QStringLiteral("Dark Mode")), "the appearance shows");
}

bool checkedOption(const Session &session, const QString &name)
{
    for (const ShownItem &item : shownItems(session)) {
        if (item.name == name && item.role != QLatin1String("label"))
            return item.has(ShownItem::checked);
    }
    return false;
}

// Tab to the control of that name, then space: a control of a popup is
// placed from the popup's corner on the accessibility bus, not where a
// click would find it. From a text area, which takes Tab as text, the
// keyboard goes back with Shift+Tab.
void pressByKeys(Session &session, const QString &name, bool back = false)
{
    QVERIFY2(tabTo(session, name, 30, {}, back ? QStringLiteral("shift+Tab") : QStringLiteral("Tab")) > 0,
             qPrintable(QStringLiteral("Tab reaches \"%1\"").arg(name)));
    pressKeys({QStringLiteral("space")}, 300);
}

QList<std::pair<const char *, RefusedChange>> refusedChanges()
{
    const QString full = QStringLiteral(": the disk is full.");
    return {
        {"a review",
         {QStringLiteral("Leave a Review"), QStringLiteral("The review couldn't be kept") + full,
          [](Session &session, WId window, QSize) {
              openPaperDetails(session, window);
              pressByKeys(session, QStringLiteral("Review"));
              typeIntoField(session, QStringLiteral("Review"), refusedReview);
              pressByKeys(session, QStringLiteral("Submit"), true);
          },
          [](Session &session, WId window, QSize) {
              // The review the library holds, as the dialog reads it.
              if (!dialogShown(session, QStringLiteral("Leave a Review"))) {
                  openPaperDetails(session, window);
                  pressByKeys(session, QStringLiteral("Review"));
                  // A dialog that cannot be read tells nothing: taken as shown.
                  if (!waitForFieldFocus(session, QStringLiteral("Review")))
                      return true;
              }
              return fieldText(session, QStringLiteral("Review")) == refusedReview;
          }}},
        {"a new shelf",
         {QStringLiteral("Create Shelf"), QStringLiteral("The shelf couldn't be kept") + full,
          [](Session &session, WId window, QSize) {
              JourneySteps::clickItem(session, window, QStringLiteral("Create Shelf"));
              QVERIFY2(showsItem(session, QStringLiteral("dialog"), QStringLiteral("Create Shelf")), "the dialog opens");
              settle(window, 500);
              // The regular shelf's tile, named as the page's button is.
              const auto onTile = [&session] {
                  const QList<ShownItem> items = shownItems(session);
                  return std::any_of(items.cbegin(), items.cend(), [](const ShownItem &item) {
                      return item.focused && item.name == QLatin1String("Create Shelf")
                          && item.role != QLatin1String("dialog");
                  });
              };
              for (int presses = 0; !onTile() && presses < 10; ++presses)
                  pressKeys({QStringLiteral("Tab")}, 250);
              QVERIFY2(onTile(), "Tab reaches the regular shelf's tile");
              pressKeys({QStringLiteral("space")}, 300);
              typeIntoField(session, QStringLiteral("Name"), refusedShelf);
              pressKeys({QStringLiteral("Return")}, 0);
          },
          [](Session &session, WId, QSize) {
              const QList<ShownItem> items = shownItems(session);
              return std::any_of(items.cbegin(), items.cend(), [](const ShownItem &item) {
                  return item.name == refusedShelf && !item.field;
              });
          }}},
        {"a new series",
         {QStringLiteral("Create Series"), QStringLiteral("The series couldn't be kept") + full,
          [](Session &session, WId window, QSize) {
              JourneySteps::clickItem(session, window, QStringLiteral("Series"));
              settle(window, 1000);
              JourneySteps::clickItem(session, window, QStringLiteral("Create Series"));
              QVERIFY2(showsItem(session, QStringLiteral("dialog"), QStringLiteral("Create Series")), "the dialog opens");
              typeText(refusedSeries);
              settle(window, 300);
              pressKeys({QStringLiteral("Return")}, 0);
          },
          [](Session &session, WId window, QSize) {
              if (!dialogShown(session, QStringLiteral("Create Series"))
                  && !showsItem(session, QStringLiteral("push button"), QStringLiteral("Create Series"), 2000)) {
                  JourneySteps::clickItem(session, window, QStringLiteral("Series"));
                  settle(window, 1500);
              }
              const QList<ShownItem> items = shownItems(session);
              return std::any_of(items.cbegin(), items.cend(), [](const ShownItem &item) {
                  return item.name.contains(refusedSeries) && !item.field;
              });
          }}},
        {"a title edited",
         {QStringLiteral("Update Book"), QStringLiteral("The change to the book couldn't be kept") + full,
          [](Session &session, WId window, QSize) {
              openPaperDetails(session, window);
              pressByKeys(session, QStringLiteral("Edit"));
              QVERIFY2(showsItem(session, QStringLiteral("dialog"), QStringLiteral("Update Book")), "the dialog opens");
              settle(window, 500);
              if (!focusedItem(session) || focusedItem(session)->name != QLatin1String("Title"))
                  QVERIFY2(tabTo(session, QStringLiteral("Title"), 20) > 0, "Tab reaches the title");
              pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}, 200);
              typeIntoField(session, QStringLiteral("Title"), refusedTitle);
              pressByKeys(session, QStringLiteral("Confirm"), true);
          },
          [](Session &session, WId, QSize) {
              const QList<ShownItem> items = shownItems(session);
              return std::any_of(items.cbegin(), items.cend(), [](const ShownItem &item) {
                  return item.name.contains(refusedTitle) && !item.field;
              });
          }}},
        {"Dark Mode",
         {QString(), QStringLiteral("The setting couldn't be kept") + full,
          [](Session &session, WId window, QSize size) {
              openSettings(session, window, size);
              JourneySteps::clickItem(session, window, QStringLiteral("Dark Mode"));
          },
          [](Session &session, WId window, QSize size) {
              if (!showsItem(session, QStringLiteral("push button"), QStringLiteral("Dark Mode"), 2000))
                  openSettings(session, window, size);
              settle(window, 1000);
              // Selected, and the window drawn dark (its header's ground).
              const QImage now = grab(window);
              const bool dark = qGray(now.pixel(now.width() / 2, 8)) < 128;
              return checkedOption(session, QStringLiteral("Dark Mode")) || dark;
          }}},
    };
}

} // namespace

// Books added through the running program onto a nearly full disk (a small
// file system of its own under the profile's data folder): what the shelf
// shows is kept, whole, and still there after a restart; every other book
// is told; and no copy, cover or mark is left that no shown book owns.
class JourneyFullDiskTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_books;
    QHash<QString, QByteArray> m_digests;
    QString m_mountError;

    // Waits until every book is either on the shelf or told.
    void waitForEveryAnswer(Session &session, QStringList &shown, QStringList &told, int timeoutMs = 120000,
                            QStringList *withoutReason = nullptr)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            session.seen += session.app.readAll();
            gatherTold(session, told, withoutReason);
            shown = shownBooks(session);
            if (shown.size() + told.size() >= BookCount || deadline.hasExpired()
                || session.app.state() != QProcess::Running)
                return;
            QTest::qWait(100);
        }
    }

    // What the books folder holds: every copy is one the shelf shows, whole;
    // every cover belongs to a copy; no mark of an unfinished import and no
    // empty file is left.
    void checkFolder(const QString &booksRoot, const QStringList &shown)
    {
        QStringList copies;
        QDirIterator it(booksRoot, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files << it.next();
        qInfo().noquote() << "kept:" << files.join(QStringLiteral(" | "));
        for (const QString &path : std::as_const(files)) {
            const QFileInfo info(path);
            if (info.dir().dirName() != QLatin1String("added"))
                continue;
            QVERIFY2(info.size() > 0, qPrintable("an empty file is left: " + path));
            if (info.fileName().endsWith(QLatin1String(".jpg"))) {
                const QString copy = info.fileName().section(QLatin1Char('.'), 0, -3);
                QVERIFY2(files.contains(info.dir().filePath(copy)), qPrintable("a cover without its book: " + path));
                // Whole: a JPEG ends with its end-of-image marker.
                QFile cover(path);
                QVERIFY(cover.open(QIODevice::ReadOnly));
                QVERIFY2(cover.readAll().endsWith("\xff\xd9"), qPrintable("a cover cut short: " + path));
                continue;
            }
            copies << info.completeBaseName();
            QVERIFY2(m_digests.contains(info.fileName()), qPrintable("a copy under another name: " + path));
            QCOMPARE(sha256(path), m_digests.value(info.fileName()));
        }
        for (const QString &path : std::as_const(files))
            QVERIFY2(!path.contains(QLatin1String("/.unfinished/")), qPrintable("a mark is left: " + path));
        copies.sort();
        QStringList expected = shown;
        expected.sort();
        QCOMPARE(copies, expected);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_books.isValid());
        // Twelve papers, each its own book: the same paper with a comment
        // of its own after its end, so that none is taken for another.
        QFile paper(dataFile(QStringLiteral("pdf/compressed.tracemonkey-pldi-09.pdf")));
        QVERIFY(paper.open(QIODevice::ReadOnly));
        const QByteArray bytes = paper.readAll();
        for (int i = 0; i < BookCount; ++i) {
            QFile book(m_books.filePath(bookName(i) + QStringLiteral(".pdf")));
            QVERIFY(book.open(QIODevice::WriteOnly));
            book.write(bytes + "\n% copy " + QByteArray::number(i) + "\n");
            book.close();
            m_digests.insert(QFileInfo(book).fileName(), sha256(book.fileName()));
        }
        QTemporaryDir probe;
        SmallDisk disk;
        if (!disk.mount(probe.path(), 1 << 20))
            QSKIP(qPrintable("a file system of the test's own cannot be mounted here (" + disk.error()
                             + "); this journey needs to mount a small tmpfs, as root can"));
    }

    void whatIsShownIsKeptOnAFullDisk_data()
    {
        QTest::addColumn<qint64>("dataRoom");
        QTest::addColumn<qint64>("booksRoom");
        QTest::addColumn<bool>("killed");
        constexpr qint64 MB = 1024 * 1024;
        // One disk for the library and its books, room for a few of them.
        QTest::newRow("the disk fills partway") << 5 * MB + MB / 2 << qint64(-1) << false;
        QTest::newRow("the disk fills with 2 MB left") << 2 * MB << qint64(-1) << false;
        // The books on a disk of their own with room to spare; the library's
        // disk has a few pages left.
        QTest::newRow("the library's writes fail") << 12 * 1024LL << 40 * MB << false;
        // The library's disk roomy; the first copy fits, its cover does not.
        // (The copy takes 249 pages of 4 KB, the cover some 90 KB.)
        QTest::newRow("the cover does not fit") << 8 * MB << 249 * 4096LL + 32 * 1024 << false;
        // A copy cut short by the disk.
        QTest::newRow("the copy does not fit") << 8 * MB << 2 * MB + MB / 2 << false;
        QTest::newRow("killed partway on a full disk") << 5 * MB + MB / 2 << qint64(-1) << true;
    }

    void whatIsShownIsKeptOnAFullDisk()
    {
        QFETCH(qint64, dataRoom);
        QFETCH(qint64, booksRoom);
        QFETCH(bool, killed);

        Session session;
        session.begin();
        if (QTest::currentTestFailed())
            return;
        auto &[fake, profile, app, seen] = session;
        // Declared after the session's program: they go first, and the
        // program is stopped before them.
        SmallDisk dataDisk;
        SmallDisk booksDisk;
        const auto stopFirst = qScopeGuard([&] {
            keepWhatItSaid(session, QStringLiteral("journey-fulldisk-%1.log")
                                        .arg(QString::fromLatin1(QTest::currentDataTag())
                                                 .replace(QLatin1Char(' '), QLatin1Char('-'))));
            booksDisk.unmount();
            dataDisk.unmount();
        });
        const QString root = profile.dataHome + QStringLiteral("/Paperloom/Paperloom");
        const QString booksRoot = root + QStringLiteral("/books");
        QVERIFY2(dataDisk.mount(profile.dataHome, 48 * 1024 * 1024), qPrintable(dataDisk.error()));
        QVERIFY(QDir().mkpath(booksRoot));
        if (booksRoom >= 0)
            QVERIFY2(booksDisk.mount(booksRoot, booksRoom + 64 * 1024), qPrintable(booksDisk.error()));

        WId window = 0;
        QSize size;
        startAsGuest(session, window, size);
        if (QTest::currentTestFailed())
            return;

        QVERIFY(dataDisk.leave(dataRoom));
        if (booksRoom >= 0)
            QVERIFY(booksDisk.leave(booksRoom));
        addAllInFolder(session, window, m_books.path());
        if (QTest::currentTestFailed())
            return;

        QStringList shown;
        QStringList told;
        if (killed) {
            // Killed as the first books come onto the shelf, the rest of the
            // drop under way.
            QDeadlineTimer deadline(60000);
            while (shownBooks(session).isEmpty() && !deadline.hasExpired())
                QTest::qWait(100);
            signalProgram(app, SIGKILL);
            app.waitForFinished(10000);
        } else {
            QStringList withoutReason;
            waitForEveryAnswer(session, shown, told, 120000, &withoutReason);
            // A book refused for want of room says so, whichever of its
            // copy, its cover or its row found the disk full.
            QVERIFY2(withoutReason.isEmpty(), qPrintable(withoutReason.join(", ") + " told without the disk's reason"));
            grab(window).save(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/journey-fulldisk-answered.png"));
            if (shown.size() + told.size() != BookCount)
                qWarning().noquote() << "shown:" << shownTexts(session).join(QStringLiteral(" | "));
            QCOMPARE(shown.size() + told.size(), BookCount);
            for (const QString &name : std::as_const(told))
                QVERIFY2(!shown.contains(QFileInfo(name).completeBaseName()),
                         qPrintable(name + " is shown and told as not added"));
            qInfo("shown %lld, told %lld", qlonglong(shown.size()), qlonglong(told.size()));
            settle(window, 1000);
        }

        // The next start, on the same nearly full disk; what the program said
        // before it is kept.
        seen += app.readAll();
        {
            QDirIterator it(booksRoot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            QStringList files;
            while (it.hasNext())
                files << QFileInfo(it.next()).fileName();
            qInfo().noquote() << "before the restart:" << files.join(QStringLiteral(" | ")) << "told" << told.join(QStringLiteral(","));
        }
        const QByteArray before = seen;
        session.restart();
        seen.prepend(before);
        if (QTest::currentTestFailed())
            return;
        QTest::qWait(2000);
        const QStringList after = shownBooks(session);
        if (!killed)
            QCOMPARE(after, shown);
        checkFolder(booksRoot, after);
    }

    // A note typed on a full disk is not kept: the program says so where it
    // was made, the highlights panel goes on listing the highlight as it is
    // kept, without the note, and after a restart (with room again) the
    // note is not there either.
    void aNoteOnAFullDiskIsSaidAndNotShown()
    {
        Session session;
        session.begin();
        if (QTest::currentTestFailed())
            return;
        auto &[fake, profile, app, seen] = session;
        SmallDisk dataDisk;
        const auto stopFirst = qScopeGuard([&] {
            keepWhatItSaid(session, QStringLiteral("journey-fulldisk-note.log"));
            dataDisk.unmount();
        });
        WId window = 0;
        QSize size;
        guestWithBookOnSmallDisk(session, dataDisk, 96 * 1024 * 1024, dataFile(QStringLiteral("epub/moby-dick.epub")),
                                 window, size);
        if (QTest::currentTestFailed())
            return;
        const QRect bookArea(QPoint(60, 70), size - QSize(120, 150));
        openAndWaitForPage(app, seen, window, 0, false, bookArea, 0.001, 2000);
        JourneySteps::turnToTheExtracts(window, size);
        JourneySteps::markTheSentenceGreen(app, seen, window, size);
        if (QTest::currentTestFailed())
            return;

        // The disk fills.
        QVERIFY(dataDisk.leave(0));
        clickAndSee(window, Points::readerHighlights(size), "the highlights panel opens", 0.05);
        movePointer(window, Points::restingPlace(size));
        settle(window, 500);
        clickAndSee(window, Points::highlightsPanelFirstNote(size), "the note dialog opens", 0.05);
        typeIntoField(session, QStringLiteral("Note"), JourneySteps::extractsNote);
        clickAndSee(window, Points::noteDialogUpdate(size), "the note dialog closes", 0.05);
        movePointer(window, Points::restingPlace(size));
        const QString said = QStringLiteral("The change to the highlight couldn't be kept: the disk is full.");
        QDeadlineTimer deadline(20000);
        bool told = false;
        while (!told && !deadline.hasExpired()) {
            for (const ShownItem &item : shownItems(session))
                told = told || (item.role == QLatin1String("alert message") && item.name.contains(said));
            if (!told)
                QTest::qWait(200);
        }
        grab(window).save(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/journey-fulldisk-note.png"));
        QVERIFY2(told, "the program says that the note was not kept, and why");
        settle(window, 1000);
        QVERIFY2(!shownTexts(session).join(QLatin1Char('\n')).contains(JourneySteps::extractsNote),
                 "the highlights panel lists no note that is not kept");

        // Room again, and the program started anew: the highlight is there,
        // without the note.
        restartWithRoom(session, window, size);
        if (QTest::currentTestFailed())
            return;
        openAndWaitForPage(app, seen, window, 0, true, bookArea, 0.001, 2000);
        clickAndSee(window, Points::readerHighlights(size), "the highlights panel opens", 0.05);
        settle(window, 1000);
        const QString texts = shownTexts(session).join(QLatin1Char('\n'));
        QVERIFY2(!texts.contains(JourneySteps::extractsNote), "no note after the restart");
    }

    // A change made on a full disk (a review, a shelf, a series, a book's
    // title, Dark Mode) is said in plain words once, where it was made: the
    // dialog that made it stays open with the refusal; nothing shows it as
    // done, there or after a restart with room again.
    void aRefusedChangeIsSaidWhereMadeAndNotShown_data()
    {
        QTest::addColumn<int>("row");
        const auto changes = refusedChanges();
        for (int i = 0; i < changes.size(); ++i)
            QTest::newRow(changes[i].first) << i;
    }

    void aRefusedChangeIsSaidWhereMadeAndNotShown()
    {
        QFETCH(int, row);
        const RefusedChange change = refusedChanges().at(row).second;
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        Session session;
        session.begin();
        if (QTest::currentTestFailed())
            return;
        auto &[fake, profile, app, seen] = session;
        SmallDisk dataDisk;
        const auto stopFirst = qScopeGuard([&] {
            keepWhatItSaid(session, QStringLiteral("journey-fulldisk-refused-%1.log").arg(tag));
            dataDisk.unmount();
        });
        WId window = 0;
        QSize size;
        guestWithBookOnSmallDisk(session, dataDisk, 48 * 1024 * 1024,
                                 m_books.filePath(paperTitle + QStringLiteral(".pdf")), window, size);
        if (QTest::currentTestFailed())
            return;
        settle(window, 1000);
        ScreenReaderListener listener(session);
        QVERIFY2(listener.isListening(), "the registry takes a screen reader's registrations");
        listener.hearEverything();

        // The disk fills; the change is made.
        QVERIFY(dataDisk.leave(0));
        const qsizetype from = listener.eventsTold().size();
        change.make(session, window, size);
        if (QTest::currentTestFailed())
            return;
        waitUntilSaid(listener, from, change.notice);
        if (QTest::currentTestFailed())
            return;
        settle(window, 1500);
        grab(window).save(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/journey-fulldisk-refused-%1.png").arg(tag));
        QCOMPARE(alertsSaid(listener, from, change.notice, true), 1);
        if (!change.dialog.isEmpty()) {
            QVERIFY2(dialogShown(session, change.dialog), "the dialog that made the change stays open");
            // The refusal is said in it, beside the change still there.
            pressKeys({QStringLiteral("Escape")}, 0);
            QTRY_VERIFY2_WITH_TIMEOUT(!dialogShown(session, change.dialog), "Escape closes the dialog", 5000);
            settle(window, 1000);
        }
        QVERIFY2(!change.shows(session, window, size), "the change refused is not shown as kept");
        if (QTest::currentTestFailed())
            return;

        // Room again, and the program started anew: the library never had it.
        restartWithRoom(session, window, size);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(showsTexts(session, {paperTitle}, 20000));
        settle(window, 1000);
        QVERIFY2(!change.shows(session, window, size), "the change refused is not there after a restart");
    }

    // A sentence of the novel highlighted on a full disk, its colour chosen
    // by the pointer or by the keys: the refusal is said, the colour goes
    // off the page again, and the highlights panel, then and after a
    // restart with room again, lists nothing.
    // Also in a library that holds a highlight with a note already, the
    // disk filled by another file once the book is in: the refusal is said
    // once all the same.
    void aHighlightRefusedIsSaidAndTakenOffThePage_data()
    {
        QTest::addColumn<bool>("byKeys");
        QTest::addColumn<bool>("afterANote");
        QTest::newRow("by the pointer") << false << false;
        QTest::newRow("by keys") << true << false;
        QTest::newRow("by the pointer, after a note") << false << true;
        QTest::newRow("by keys, after a note") << true << true;
    }

    void aHighlightRefusedIsSaidAndTakenOffThePage()
    {
        QFETCH(bool, byKeys);
        QFETCH(bool, afterANote);
        const QString tag = QStringLiteral("%1%2").arg(byKeys ? "keys" : "pointer", afterANote ? "-after-note" : "");
        Session session;
        session.begin();
        if (QTest::currentTestFailed())
            return;
        auto &[fake, profile, app, seen] = session;
        SmallDisk dataDisk;
        const auto stopFirst = qScopeGuard([&] {
            keepWhatItSaid(session, QStringLiteral("journey-fulldisk-highlight-%1.log").arg(tag));
            dataDisk.unmount();
        });
        WId window = 0;
        QSize size;
        guestWithBookOnSmallDisk(session, dataDisk, 96 * 1024 * 1024, dataFile(QStringLiteral("epub/moby-dick.epub")),
                                 window, size);
        if (QTest::currentTestFailed())
            return;
        const QRect bookArea(QPoint(60, 70), size - QSize(120, 150));
        openAndWaitForPage(app, seen, window, 0, false, bookArea, 0.001, 2000);
        JourneySteps::turnToTheExtracts(window, size);
        if (QTest::currentTestFailed())
            return;
        // The line refused: the extracts' sentence, or, once that one is
        // highlighted and noted, a line of the quotation below it.
        QPoint lineStart = JourneySteps::extractsSentenceStart;
        QPoint lineEnd = JourneySteps::extractsSentenceEnd;
        QRect lineArea = JourneySteps::extractsSentenceArea;
        if (afterANote) {
            JourneySteps::markTheSentenceGreen(app, seen, window, size);
            if (QTest::currentTestFailed())
                return;
            clickAndSee(window, Points::readerHighlights(size), "the highlights panel opens", 0.05);
            movePointer(window, Points::restingPlace(size));
            settle(window, 500);
            clickAndSee(window, Points::highlightsPanelFirstNote(size), "the note dialog opens", 0.05);
            typeIntoField(session, QStringLiteral("Note"), JourneySteps::extractsNote);
            clickAndSee(window, Points::noteDialogUpdate(size), "the note dialog closes", 0.05);
            movePointer(window, Points::restingPlace(size));
            settle(window, 1000);
            QVERIFY2(showsTexts(session, {JourneySteps::extractsNote}, 10000), "the note is listed");
            clickAndSee(window, Points::readerHighlights(size), "the highlights panel closes", 0.05);
            movePointer(window, Points::restingPlace(size));
            settle(window, 1000);
            // The program started again on that library, the novel opened
            // where it was left.
            session.restart();
            if (QTest::currentTestFailed())
                return;
            takeWindow(window, size);
            openAndWaitForPage(app, seen, window, 0, true, bookArea, 0.001, 2000);
            movePointer(window, Points::restingPlace(size));
            settle(window, 1500);
            const QImage extracts(QStringLiteral(PAPERLOOM_REFERENCE_DIR "/journey-marks-novel-extracts.png"));
            if (extracts.isNull() || differingShare(grab(window), extracts) > 0.03)
                JourneySteps::turnToTheExtracts(window, size);
            if (QTest::currentTestFailed())
                return;
            // "Stretched like a promontory sleeps or swims,"
            lineStart = QPoint(766, 304);
            lineEnd = QPoint(1108, 305);
            lineArea = QRect(QPoint(772, 296), QPoint(1100, 311));
        }
        ScreenReaderListener listener(session);
        QVERIFY2(listener.isListening(), "the registry takes a screen reader's registrations");
        listener.hearEverything();
        const QImage unmarked = grab(window);

        // The disk fills; the sentence is chosen and given a colour.
        QVERIFY(dataDisk.leave(0));
        const qsizetype from = listener.eventsTold().size();
        const qsizetype said = seen.size();
        drag(window, lineStart, lineEnd);
        QVERIFY2(waitForOutput(app, seen, "didFinishSelectText:", 10000), seen.constData() + said);
        const Seen menu = watchWindow(
            app, seen,
            [&](const QImage &now) { return findColour(now, JourneySteps::green, now.rect(), 4).count > 100; }, 30000);
        QVERIFY2(menu.ms >= 0, "the highlight menu shows its colours");
        if (byKeys) {
            // The first colour of the row, by the arrows, taken by Return.
            pressKeys({QStringLiteral("Tab")}, 300);
            pressKeys({QStringLiteral("Return")}, 300);
        } else {
            click(window, findColour(menu.picture, JourneySteps::green, menu.picture.rect(), 4).centre);
        }
        settle(window, 1000);
        pressKeys({QStringLiteral("Escape")}, 0);
        const QString refused = QStringLiteral("The highlight couldn't be kept: the disk is full.");
        waitUntilSaid(listener, from, refused);
        if (QTest::currentTestFailed())
            return;
        settle(window, 2000);
        movePointer(window, Points::restingPlace(size));
        settle(window, 1000);
        const QImage after = grab(window);
        after.save(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/journey-fulldisk-highlight-%1.png").arg(tag));
        QCOMPARE(alertsSaid(listener, from, refused, true), 1);
        QVERIFY2(sameAs(after, unmarked, lineArea), "the line is drawn as before");
        // The panel lists what the library holds: the noted highlight alone
        // (the refused line is read from the page, and from no entry).
        const auto listsWhatIsKept = [&](const char *when) {
            const auto refusedLine = [&session] {
                const QStringList texts = shownTexts(session);
                return std::count_if(texts.cbegin(), texts.cend(),
                                     [](const QString &text) { return text.contains(QLatin1String("promontory")); });
            };
            const auto onThePage = refusedLine();
            clickAndSee(window, Points::readerHighlights(size), "the highlights panel opens", 0.05);
            if (!afterANote) {
                QVERIFY2(showsTexts(session, {QStringLiteral("No highlights found.")}, 10000), when);
                return;
            }
            QVERIFY2(showsTexts(session, {JourneySteps::extractsNote}, 10000), when);
            QVERIFY2(refusedLine() <= onThePage, when);
        };
        listsWhatIsKept("the panel lists only what is kept");
        if (QTest::currentTestFailed())
            return;

        // Room again, and the program started anew: the library has none.
        restartWithRoom(session, window, size);
        if (QTest::currentTestFailed())
            return;
        openAndWaitForPage(app, seen, window, 0, true, bookArea, 0.001, 2000);
        listsWhatIsKept("only what is kept after the restart");
    }

    // Ctrl+D on a full disk: a screen reader hears one thing, the refusal;
    // nothing says the bookmark was added, and the ribbon offers to add it
    // again.
    void aBookmarkRefusedIsHeardOnceAsRefused()
    {
        Session session;
        session.begin();
        if (QTest::currentTestFailed())
            return;
        auto &[fake, profile, app, seen] = session;
        SmallDisk dataDisk;
        const auto stopFirst = qScopeGuard([&] {
            keepWhatItSaid(session, QStringLiteral("journey-fulldisk-bookmark.log"));
            dataDisk.unmount();
        });
        WId window = 0;
        QSize size;
        guestWithBookOnSmallDisk(session, dataDisk, 48 * 1024 * 1024,
                                 m_books.filePath(paperTitle + QStringLiteral(".pdf")), window, size);
        if (QTest::currentTestFailed())
            return;
        ScreenReaderListener listener(session);
        QVERIFY2(listener.isListening(), "the registry takes a screen reader's registrations");
        listener.hearEverything();
        openAndWaitForPage(app, seen, window, 0, false, QRect(QPoint(48, 72), size - QSize(96, 162)), 0.001);
        movePointer(window, Points::readerRestingPlace(size));
        settle(window, 1000);
        QVERIFY(showsTexts(session, {QStringLiteral("Add bookmark")}, 10000));

        QVERIFY(dataDisk.leave(0));
        focusWindow(window);
        const qsizetype from = listener.eventsTold().size();
        pressKeys({QStringLiteral("ctrl+d")}, 0);
        const QString refused = QStringLiteral("The bookmark couldn't be kept: the disk is full.");
        waitUntilSaid(listener, from, refused);
        if (QTest::currentTestFailed())
            return;
        settle(window, 2000);
        QCOMPARE(alertsSaid(listener, from, QStringLiteral("Bookmark added"), true), 0);
        QCOMPARE(alertsSaid(listener, from, refused, true), 1);
        QVERIFY2(showsTexts(session, {QStringLiteral("Add bookmark")}, 10000), "the ribbon is not set");
    }

    // One refusal, one notice, however many of the library's jobs it
    // touched: signed in, the disk fills, and the shelf refreshed brings
    // the service's books, whose keeping is refused in every job the sync
    // runs; or Ctrl+D in a book whose earlier bookmark still waits to be
    // sent, where the bookmark and its mark for sending are both refused.
    // A screen reader hears the refusal once.
    void aRefusalOfSeveralJobsIsSaidOnce_data()
    {
        QTest::addColumn<bool>("bookmark");
        QTest::newRow("a sync") << false;
        QTest::newRow("a bookmark with one waiting to be sent") << true;
    }

    void aRefusalOfSeveralJobsIsSaidOnce()
    {
        QFETCH(bool, bookmark);
        Session session;
        session.begin();
        if (QTest::currentTestFailed())
            return;
        auto &[fake, profile, app, seen] = session;
        SmallDisk dataDisk;
        const auto stopFirst = qScopeGuard([&] {
            keepWhatItSaid(session, QStringLiteral("journey-fulldisk-once-%1.log").arg(bookmark ? "bookmark" : "sync"));
            dataDisk.unmount();
        });
        QVERIFY2(dataDisk.mount(profile.dataHome, 96 * 1024 * 1024), qPrintable(dataDisk.error()));
        const int userId = JourneySteps::seedAccount(fake);
        QVERIFY(userId > 0);
        QVERIFY(JourneySteps::addAccountPaper(fake));
        const QString bookmarks = QStringLiteral("books/%1/bookmarks").arg(JourneySteps::mobyDickId);
        if (bookmark)
            fake.refuse("POST", bookmarks, 503, QStringLiteral("unavailable"), QStringLiteral("Try again later."));
        session.startWithSignInLink(userId);
        QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 90000), seen.constData());
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("POST", QStringLiteral("books/search")) >= 1, 30000);
        WId window = 0;
        QSize size;
        takeWindow(window, size);
        QVERIFY(window);
        QVERIFY(showsTexts(session, {JourneySteps::paperTitle}, 30000));
        settle(window, 3000);
        ScreenReaderListener listener(session);
        QVERIFY2(listener.isListening(), "the registry takes a screen reader's registrations");
        listener.hearEverything();

        QString refused;
        qsizetype from = 0;
        if (bookmark) {
            JourneySteps::downloadAndRead(session, window, JourneySteps::mobyDickTitle, JourneySteps::mobyDickId);
            if (QTest::currentTestFailed())
                return;
            movePointer(window, Points::readerRestingPlace(size));
            settle(window, 1500);
            QVERIFY(showsTexts(session, {QStringLiteral("Add bookmark")}, 10000));
            // A bookmark the service does not take yet: it waits to be sent.
            focusWindow(window);
            pressKeys({QStringLiteral("ctrl+d")}, 0);
            QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("POST", bookmarks) >= 1, 20000);
            QVERIFY(showsTexts(session, {QStringLiteral("Remove bookmark")}, 10000));
            const QImage before = grab(window);
            pressKeys({QStringLiteral("Right")}, 0);
            QVERIFY2(waitForChange(window, before, 0.005, 30000), "the page turns");
            settle(window, 2000);
            QVERIFY(showsTexts(session, {QStringLiteral("Add bookmark")}, 10000));

            QVERIFY(dataDisk.leave(0));
            from = listener.eventsTold().size();
            pressKeys({QStringLiteral("ctrl+d")}, 0);
            refused = QStringLiteral("The bookmark couldn't be kept: the disk is full.");
        } else {
            // More of the account's books, shelves and series than the
            // library holds.
            QJsonArray books = fake.collection(QStringLiteral("books"));
            for (int i = 0; i < 4; ++i)
                books.append(JourneySteps::bookRecord(2010 + i, QStringLiteral("Later Book %1").arg(i + 1),
                                                      QStringLiteral("Ann Lee")));
            fake.setCollection(QStringLiteral("books"), books);
            fake.setCollection(QStringLiteral("series"),
                               QJsonArray{QJsonObject{{QStringLiteral("id"), 701},
                                                      {QStringLiteral("title"), QStringLiteral("Sea Tales")}},
                                          QJsonObject{{QStringLiteral("id"), 702},
                                                      {QStringLiteral("title"), QStringLiteral("Lantern Tales")}}});
            QVERIFY(dataDisk.leave(0));
            from = listener.eventsTold().size();
            JourneySteps::clickItem(session, window, QStringLiteral("Refresh Shelf"));
            refused = QStringLiteral("What the library received from your account couldn't be kept: the disk is full.");
        }
        waitUntilSaid(listener, from, refused);
        if (QTest::currentTestFailed())
            return;
        settle(window, 3000);
        grab(window).save(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/journey-fulldisk-once-%1.png")
                              .arg(bookmark ? "bookmark" : "sync"));
        QCOMPARE(alertsSaid(listener, from, refused, true), 1);
    }

    // A library whose folder cannot be written (its file can, so SQLite
    // cannot make the journal a change needs) is said as the program
    // starts, at once, and left as it is.
    void aLibraryThatCannotBeWrittenIsSaidAtTheStart()
    {
        Session session;
        session.begin();
        if (QTest::currentTestFailed())
            return;
        auto &[fake, profile, app, seen] = session;
        ReadOnlyFolder folder;
        const auto stopFirst = qScopeGuard([&] {
            keepWhatItSaid(session, QStringLiteral("journey-fulldisk-readonly.log"));
            folder.release();
        });
        WId window = 0;
        QSize size;
        startAsGuest(session, window, size);
        if (QTest::currentTestFailed())
            return;
        stop(app);

        const QString root = profile.dataHome + QStringLiteral("/Paperloom/Paperloom");
        QTemporaryDir kept;
        const QString copy = kept.filePath(QStringLiteral("settings.db"));
        QVERIFY(QFile::copy(root + QStringLiteral("/settings.db"), copy));
        const QByteArray before = sha256(copy);
        QVERIFY2(folder.hold(root, QStringLiteral("settings.db"), copy), qPrintable(folder.error()));

        qint64 took = -1;
        JourneySteps::startRefused(session, took);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(seen.contains("cannot be read or written"), seen.constData());
        // Said at once: not after the start's patience for a lock.
        QVERIFY2(took < 25000, qPrintable(QStringLiteral("said after %1 ms").arg(took)));
        stop(app);
        QCOMPARE(sha256(copy), before);
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/settings.db-journal")));
    }

    // A library whose file was damaged while the program was away (a page
    // overwritten, the file cut short, or emptied with its books still
    // beside it) is said as the program starts, at once, and left as it is:
    // no shelf opens on it, nothing is written into it.
    void aDamagedLibraryIsSaidAtTheStart_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("a page overwritten") << "page";
        QTest::newRow("cut short") << "cut";
        QTest::newRow("emptied") << "empty";
    }

    void aDamagedLibraryIsSaidAtTheStart()
    {
        QFETCH(QString, damage);
        Session session;
        session.begin();
        if (QTest::currentTestFailed())
            return;
        auto &[fake, profile, app, seen] = session;
        const auto stopFirst = qScopeGuard([&] {
            keepWhatItSaid(session, QStringLiteral("journey-fulldisk-damaged-%1.log").arg(damage));
        });
        WId window = 0;
        QSize size;
        startAsGuest(session, window, size);
        if (QTest::currentTestFailed())
            return;
        addBooks(session, window, {m_books.filePath(bookName(0) + QStringLiteral(".pdf"))});
        if (QTest::currentTestFailed())
            return;
        stop(app);

        const QString file = profile.dataHome + QStringLiteral("/Paperloom/Paperloom/settings.db");
        QFile library(file);
        QVERIFY(library.open(QIODevice::ReadOnly));
        QByteArray bytes = library.readAll();
        library.close();
        QVERIFY(bytes.size() > 8 * 4096);
        if (damage == "page") {
            for (int i = 0; i < 4096; ++i)
                bytes[3 * 4096 + i] = char((i * 7919) & 0xff);
        } else if (damage == "cut") {
            bytes.chop(1000);
        } else {
            bytes.clear();
        }
        QVERIFY(library.open(QIODevice::WriteOnly | QIODevice::Truncate));
        library.write(bytes);
        library.close();

        qint64 took = -1;
        JourneySteps::startRefused(session, took);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(seen.contains("The library file is damaged"), seen.constData());
        QVERIFY2(took < 25000, qPrintable(QStringLiteral("said after %1 ms").arg(took)));
        stop(app);
        QVERIFY(library.open(QIODevice::ReadOnly));
        QCOMPARE(library.readAll(), bytes);
    }
};

QTEST_MAIN(JourneyFullDiskTest)
#include "tst_journey_fulldisk.moc"
