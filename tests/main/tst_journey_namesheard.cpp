#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtTest/QtTest>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace ProgramDriver;
using JourneySteps::focusHeard;
using JourneySteps::pressAndHear;

namespace {

// The AT-SPI state these journeys ask of beside ShownItem's own.
constexpr quint64 focusable = 1ull << 11;

// Tab until the keys are heard on `name`; fails the running test when they
// never are.
void tabUntilHeard(const ScreenReaderListener &listener, const QString &name, int presses = 40,
                   const QString &key = QStringLiteral("Tab"))
{
    QStringList passed;
    for (int i = 0; i < presses; ++i) {
        const std::optional<HeardEvent> heard = pressAndHear(listener, key);
        if (heard && heard->name == name)
            return;
        if (heard)
            passed << heard->name;
    }
    QFAIL(qPrintable(QStringLiteral("%1 never reached \"%2\": %3").arg(key, name, passed.join(u'|'))));
}

// The focus event that pressing `key` brings and that lies inside what
// `inside` takes, waited for; fails the running test, saying what was
// heard, when none comes.
HeardEvent pressAndHearInside(const ScreenReaderListener &listener, const QString &key,
                              const std::function<bool(const HeardEvent &)> &inside, const QString &what)
{
    const qsizetype from = listener.eventsTold().size();
    pressKeys({key});
    const std::optional<HeardEvent> heard = focusHeard(
        listener, from, [&inside](const HeardEvent &event) { return inside(event); }, 15000);
    if (!heard) {
        QTest::qFail(qPrintable(QStringLiteral("%1: %2").arg(what, describeEvents(listener.eventsTold(), from))),
                     __FILE__, __LINE__);
        return {};
    }
    return *heard;
}

// The shown item of that name that is not a label, if any.
std::optional<ShownItem> shownControl(const Session &session, const QString &name)
{
    std::optional<ShownItem> found;
    for (const ShownItem &item : shownItems(session)) {
        if (item.name == name && item.role != QLatin1String("label"))
            found = item;
    }
    return found;
}

// A disk of its own under `path` (a tmpfs of `bytes`) that a filler file
// leaves no room on; gone, lazily, when it ends.
class FullDisk
{
public:
    FullDisk() = default;
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;
    ~FullDisk()
    {
        if (!m_path.isEmpty())
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }

    bool mount(const QString &path, qint64 bytes)
    {
        QDir().mkpath(path);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        m_path = path;
        return true;
    }
    // Writes until the disk takes no more.
    bool fill()
    {
        const QByteArray path = QFile::encodeName(m_path + QStringLiteral("/filler"));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray chunk(64 * 1024, 'x');
        while (::write(fd, chunk.constData(), size_t(chunk.size())) > 0) {
        }
        // The last blocks a smaller write still finds.
        while (::write(fd, chunk.constData(), 1) > 0) {
        }
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }
    QString error() const { return m_error; }

private:
    QString m_path;
    QString m_error;
};

// The About line of the guest's settings, opened from the user menu by the
// keys, as a screen reader's listener hears it and as the bus reads the
// drawn texts; fails the running test when the settings never show.
QStringList aboutTexts(Session &session, const ScreenReaderListener &listener, WId window)
{
    focusWindow(window);
    tabUntilHeard(listener, QStringLiteral("User Menu"));
    if (QTest::currentTestFailed())
        return {};
    pressAndHearInside(
        listener, QStringLiteral("space"), [](const HeardEvent &event) { return event.name == QLatin1String("Settings"); },
        "the user menu opens on Settings");
    if (QTest::currentTestFailed())
        return {};
    pressKeys({QStringLiteral("Return")}, 300);
    if (!showsItem(session, QStringLiteral("push button"), QStringLiteral("Dark Mode"))) {
        QTest::qFail("the settings show", __FILE__, __LINE__);
        return {};
    }
    settle(window, 800);
    return shownTexts(session);
}

} // namespace

// A guest who works the program with a screen reader's listener registered
// and the keyboard hears every control it reaches by a name, and what each
// does: the shelf's books without an author are no stops without a name,
// the shelf's search says how many books it shows, the About box says the
// program's name and version, and the sign-in window opened from the
// shelf's Sign In goes by Escape, the keys back on Sign In. In a book, the
// tag search fields of Edit Tags and of the highlights' tag filter are named
// for what they search, the filter for what it does, and every tag tells
// whether it is chosen.
class JourneyNamesHeardTest : public QObject
{
    Q_OBJECT

private slots:
    void shelfHeardByName()
    {
        Session session;
        WId window = 0;
        QSize size;
        guestWithBooks(session, window, size,
                       {dataFile(QStringLiteral("epub/moby-dick.epub")),
                        dataFile(QStringLiteral("comic/Captain_Science__001.cbz"))});
        QVERIFY(!QTest::currentTestFailed());
        auto &[fake, profile, app, seen] = session;
        auto ended = qScopeGuard([&] { JourneySteps::endJourney(app, seen, QStringLiteral("journey-namesheard")); });
        QVERIFY(settle(window, 1000));
        ScreenReaderListener listener(session);
        QVERIFY2(listener.isListening(), "the registry takes a screen reader's registrations");
        listener.hearEverything();
        focusWindow(window);

        // Nothing a screen reader can stop on is without a name: the comic
        // has no author, and its card's empty author line is no stop.
        QVERIFY(showsTexts(session, {JourneySteps::mobyDickTitle}, 30000));
        QStringList unnamed;
        for (const ShownItem &item : shownItems(session)) {
            if (item.name.isEmpty() && item.has(focusable) && item.role == QLatin1String("label"))
                unnamed << item.role + QLatin1Char('/') + item.text;
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("focusable without a name: ") + unnamed.join(u'|')));

        // The shelf's search says how many books it shows, once.
        pressKeys({QStringLiteral("ctrl+f")}, 300);
        QVERIFY2(waitForFieldFocus(session, QStringLiteral("Find a book"), 5000), qPrintable(describe(focusedItem(session))));
        qsizetype from = listener.eventsTold().size();
        typeText(QStringLiteral("Moby"));
        pressKeys({QStringLiteral("Return")}, 300);
        QTRY_VERIFY2_WITH_TIMEOUT(alertsSaid(listener, from, QStringLiteral("1 book")) == 1,
                                  qPrintable(describeEvents(listener.eventsTold(), from)), 15000);
        QTest::qWait(1000);
        QCOMPARE(alertsSaid(listener, from, QStringLiteral("1 book")), 1);
        from = listener.eventsTold().size();
        pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}, 200);
        typeText(QStringLiteral("Nothing like it"));
        pressKeys({QStringLiteral("Return")}, 300);
        QTRY_VERIFY2_WITH_TIMEOUT(alertsSaid(listener, from, QStringLiteral("No books")) == 1,
                                  qPrintable(describeEvents(listener.eventsTold(), from)), 15000);
        pressKeys({QStringLiteral("Escape")}, 300);
    }

    void aboutAndSignInHeard()
    {
        Session session;
        WId window = 0;
        QSize size;
        guestWithBooks(session, window, size, {dataFile(QStringLiteral("epub/moby-dick.epub"))});
        QVERIFY(!QTest::currentTestFailed());
        auto &[fake, profile, app, seen] = session;
        auto ended = qScopeGuard([&] { JourneySteps::endJourney(app, seen, QStringLiteral("journey-signinheard")); });
        QVERIFY(settle(window, 1000));
        ScreenReaderListener listener(session);
        QVERIFY2(listener.isListening(), "the registry takes a screen reader's registrations");
        listener.hearEverything();
        focusWindow(window);
        qsizetype from = 0;

        // The About box: the program's name and its version.
        tabUntilHeard(listener, QStringLiteral("User Menu"));
        QVERIFY(!QTest::currentTestFailed());
        pressAndHearInside(
            listener, QStringLiteral("space"), [](const HeardEvent &event) { return event.name == QLatin1String("Settings"); },
            "the user menu opens on Settings");
        QVERIFY(!QTest::currentTestFailed());
        pressKeys({QStringLiteral("Return")}, 300);
        QVERIFY2(showsItem(session, QStringLiteral("push button"), QStringLiteral("Dark Mode")), "the settings show");
        const QStringList texts = shownTexts(session);
        for (const QString &text : texts)
            QVERIFY2(!text.contains(QLatin1String("undefined")), qPrintable(text));
        static const QRegularExpression nameAndVersion(QStringLiteral("^\\S+ \\d+\\.\\d+\\.\\d+"));
        QVERIFY2(std::any_of(texts.cbegin(), texts.cend(),
                             [](const QString &text) { return nameAndVersion.match(text).hasMatch(); }),
                 qPrintable(texts.join(u'|')));

        // The header's Sign In opens the sign-in window; Escape leaves it
        // for the shelf, the keys back on Sign In.
        focusWindow(window);
        tabUntilHeard(listener, QStringLiteral("Sign In"), 40);
        QVERIFY(!QTest::currentTestFailed());
        pressKeys({QStringLiteral("space")}, 300);
        QTRY_VERIFY2_WITH_TIMEOUT(showsTexts(session, {QStringLiteral("Continue without an account")}, 1000),
                                  "the sign-in window shows", 20000);
        WId signIn = waitForVisibleWindow();
        QVERIFY(signIn);
        focusWindow(signIn);
        QVERIFY(settle(signIn, 800));
        from = listener.eventsTold().size();
        pressKeys({QStringLiteral("Escape")}, 300);
        // The shelf's window, made anew, is made the active one as a desktop
        // does with a window that comes.
        WId shelf = 0;
        QTRY_VERIFY2_WITH_TIMEOUT((shelf = visibleWindow()) != 0 && shelf != signIn, "the shelf's window comes back",
                                  20000);
        focusWindow(shelf);
        const std::optional<HeardEvent> back = focusHeard(
            listener, from, [](const HeardEvent &event) { return event.name == QLatin1String("Sign In"); }, 20000);
        QVERIFY2(back, qPrintable(QStringLiteral("Escape gives the keys back to Sign In (on %1): %2")
                                      .arg(describe(focusedItem(session)),
                                           describeEvents(JourneySteps::focusesSince(listener, from)))));
        QVERIFY2(back->role == QLatin1String("push button"), qPrintable(back->role));
        QVERIFY(showsItem(session, QStringLiteral("push button"), QStringLiteral("Add Books")));
        QVERIFY2(!showsTexts(session, {QStringLiteral("Continue without an account")}, 500), "the sign-in window is gone");
    }

    // The About line on a guest's profile whose data folder lies on a full
    // disk, heard by a screen reader's listener from the moment the program
    // shows to its end by Ctrl+Q: the disk filled as the guest works, or
    // full when the program starts again (nothing it keeps can be written
    // from its start). The line is the program's name and version, whole,
    // and nothing heard or shown ever holds "undefined". A disk full before
    // the very first start leaves no library to open: the program says so
    // in its own window, which holds no "undefined" either.
    void aboutHeardOnAFullDisk_data()
    {
        QTest::addColumn<int>("when");
        QTest::newRow("disk filled while the guest works") << 0;
        QTest::newRow("disk full at the next start") << 1;
        QTest::newRow("disk full before the first start") << 2;
    }

    void aboutHeardOnAFullDisk()
    {
        QFETCH(int, when);
        Session session;
        session.begin();
        QVERIFY(!QTest::currentTestFailed());
        auto &[fake, profile, app, seen] = session;
        FullDisk disk;
        QVERIFY2(disk.mount(profile.dataHome, 8 * 1024 * 1024), qPrintable(disk.error()));
        const QString name = QStringLiteral("journey-aboutfulldisk-%1").arg(when);
        auto ended = qScopeGuard([&] { JourneySteps::endJourney(app, seen, name); });
        const auto noUndefined = [](const QStringList &texts) {
            for (const QString &text : texts)
                QVERIFY2(!text.contains(QLatin1String("undefined")), qPrintable(text));
        };

        if (when == 2) {
            QVERIFY(disk.fill());
            session.start();
            QVERIFY2(waitForOutput(app, seen, "The library cannot be opened", 90000), seen.constData());
            QVERIFY(showsTexts(session, {QStringLiteral("The library on this computer cannot be opened.")}, 20000));
            noUndefined(shownTexts(session));
            return;
        }
        session.start();
        continueAsGuest(session);
        QVERIFY(!QTest::currentTestFailed());
        if (when == 1) {
            stop(app);
            QVERIFY(disk.fill());
            session.restart();
            QVERIFY(!QTest::currentTestFailed());
        }
        WId window = 0;
        QSize size;
        takeWindow(window, size);
        if (when == 0)
            QVERIFY(disk.fill());
        QVERIFY(settle(window, 1000));
        ScreenReaderListener listener(session);
        QVERIFY2(listener.isListening(), "the registry takes a screen reader's registrations");
        listener.hearEverything();

        const QStringList texts = aboutTexts(session, listener, window);
        QVERIFY(!QTest::currentTestFailed());
        grab(window).save(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/") + name + QStringLiteral(".png"));
        qInfo("shown: %s", qPrintable(texts.join(u'|')));
        noUndefined(texts);
        static const QRegularExpression nameAndVersion(QStringLiteral("^Paperloom \\d+\\.\\d+\\.\\d+"));
        QVERIFY2(std::count_if(texts.cbegin(), texts.cend(),
                               [](const QString &text) { return nameAndVersion.match(text).hasMatch(); })
                     == 1,
                 qPrintable(texts.join(u'|')));

        // To its end: nothing heard names "undefined".
        pressKeys({QStringLiteral("ctrl+q")}, 0);
        QTRY_VERIFY_WITH_TIMEOUT(app.state() == QProcess::NotRunning, 60000);
        QTest::qWait(500);
        QStringList heard;
        for (const HeardEvent &event : listener.eventsTold())
            heard << event.kind + QLatin1Char(' ') + event.name + QLatin1Char(' ') + event.detail;
        qInfo("heard %lld events", qint64(heard.size()));
        noUndefined(heard);
    }

    void tagsHeardByName()
    {
        Session session;
        WId window = 0;
        QSize size;
        guestWithBooks(session, window, size, {dataFile(QStringLiteral("epub/moby-dick.epub"))});
        QVERIFY(!QTest::currentTestFailed());
        auto &[fake, profile, app, seen] = session;
        auto ended = qScopeGuard([&] { JourneySteps::endJourney(app, seen, QStringLiteral("journey-tagsheard")); });
        QVERIFY(settle(window, 1000));
        ScreenReaderListener listener(session);
        QVERIFY2(listener.isListening(), "the registry takes a screen reader's registrations");
        listener.hearEverything();
        focusWindow(window);

        QVERIFY(clickShelfCard(session, window, JourneySteps::mobyDickTitle));
        QVERIFY2(waitForItemFocus(session, QStringLiteral("Read")), "the details' \"Read\" has the keyboard");
        QVERIFY(settle(window, 500));
        pressKeys({QStringLiteral("space")});
        readerComes(app, seen, window);
        QVERIFY(settle(window, 1500));
        focusWindow(window);
        JourneySteps::turnToTheExtracts(window, size);
        JourneySteps::markTheSentenceGreen(app, seen, window, size);
        QVERIFY(!QTest::currentTestFailed());
        focusWindow(window);

        // The highlight's Edit Tags: the keys on its search, named so. A
        // tag typed there is added and chosen, told as checked.
        tabUntilHeard(listener, QStringLiteral("Open highlights"), 30);
        QVERIFY(!QTest::currentTestFailed());
        pressKeys({QStringLiteral("space")});
        QVERIFY(settle(window, 1000));
        tabUntilHeard(listener, QStringLiteral("Menu"), 20);
        QVERIFY(!QTest::currentTestFailed());
        HeardEvent heard = pressAndHearInside(
            listener, QStringLiteral("space"), [](const HeardEvent &event) { return event.menu == QLatin1String("Menu"); },
            "the highlight's menu");
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(heard.name, QStringLiteral("Copy"));
        const std::optional<HeardEvent> editTags = pressAndHear(listener, QStringLiteral("Down"));
        QVERIFY(editTags);
        QCOMPARE(editTags->name, QStringLiteral("Edit Tags"));
        heard = pressAndHearInside(
            listener, QStringLiteral("Return"),
            [](const HeardEvent &event) { return event.dialog == QLatin1String("Update Tags"); }, "Edit Tags");
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(heard.name, QStringLiteral("Search tags"));
        typeText(QStringLiteral("sea"));
        QTest::qWait(800);
        pressKeys({QStringLiteral("Return")}, 300);
        std::optional<ShownItem> tag;
        QTRY_VERIFY2_WITH_TIMEOUT((tag = shownControl(session, QStringLiteral("sea"))).has_value(), "the tag is listed",
                                  10000);
        QTRY_VERIFY2_WITH_TIMEOUT((tag = shownControl(session, QStringLiteral("sea"))) && tag->role == QLatin1String("check box")
                                      && tag->has(ShownItem::checked),
                                  qPrintable(QStringLiteral("the chosen tag is a check box told checked: %1 %2")
                                                 .arg(tag ? tag->role : QString())
                                                 .arg(tag ? tag->states : 0, 0, 16)),
                                  5000);
        tabUntilHeard(listener, QStringLiteral("Confirm"), 10);
        QVERIFY(!QTest::currentTestFailed());
        pressKeys({QStringLiteral("space")}, 300);
        QTRY_VERIFY_WITH_TIMEOUT(!dialogShown(session, QStringLiteral("Update Tags")), 10000);
        QVERIFY(settle(window, 1000));

        // The highlights' tag filter, named for what it does: it opens on
        // its search, named so, and lists the tag as checkable, not chosen;
        // Space chooses it and it is told so.
        focusWindow(window);
        tabUntilHeard(listener, QStringLiteral("Filter by tag"), 20);
        QVERIFY(!QTest::currentTestFailed());
        heard = pressAndHearInside(
            listener, QStringLiteral("space"), [](const HeardEvent &event) { return !event.name.isEmpty() && event.name != QLatin1String("Filter by tag"); },
            "the tag filter opens");
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(heard.name, QStringLiteral("Search tags"));
        QTRY_VERIFY2_WITH_TIMEOUT((tag = shownControl(session, QStringLiteral("sea"))) && tag->role == QLatin1String("check box")
                                      && !tag->has(ShownItem::checked),
                                  qPrintable(QStringLiteral("the tag is a check box, not chosen: %1 %2")
                                                 .arg(tag ? tag->role : QString())
                                                 .arg(tag ? tag->states : 0, 0, 16)),
                                  5000);
        tabUntilHeard(listener, QStringLiteral("sea"), 5);
        QVERIFY(!QTest::currentTestFailed());
        pressKeys({QStringLiteral("space")}, 300);
        QTRY_VERIFY2_WITH_TIMEOUT((tag = shownControl(session, QStringLiteral("sea"))) && tag->has(ShownItem::checked),
                                  qPrintable(QStringLiteral("the tag chosen is told checked: states %1")
                                                 .arg(tag ? tag->states : 0, 0, 16)),
                                  5000);
        pressKeys({QStringLiteral("Escape")}, 300);
    }
};

QTEST_MAIN(JourneyNamesHeardTest)
#include "tst_journey_namesheard.moc"
