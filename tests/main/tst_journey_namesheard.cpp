#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtTest/QtTest>

#include <optional>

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
