#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtTest/QtTest>

#include <functional>
#include <optional>

using namespace ProgramDriver;
using JourneySteps::focusHeard;
using JourneySteps::pressAndHear;

// A guest who reads with a screen reader and the keyboard, the listener
// registered on the accessibility bus as every screen reader's is, opens
// each popup, menu and box by the keys: the user menu, a book's "More
// actions" and its "Delete Book" question, and in the reader the font list
// and a colour box of the reading settings. Each is heard as it opens, by a
// focus event on a control inside it, named (the menu by what opened it,
// the box by its title, the question on its safe answer, the list on its
// chosen font, moving with Down), and Escape gives the keys back to what
// opened it, heard as such. A highlight's "Delete Highlight" question,
// reached from the highlights panel, is heard on Cancel, which keeps it.
class JourneyPopupsHeardTest : public QObject
{
    Q_OBJECT

    // Tab until the keys are heard on `name`; fails the running test when
    // they never are.
    static void tabTo(const ScreenReaderListener &listener, const QString &name, int presses = 40)
    {
        QStringList passed;
        for (int i = 0; i < presses; ++i) {
            const std::optional<HeardEvent> heard = pressAndHear(listener, QStringLiteral("Tab"));
            if (heard && heard->name == name)
                return;
            if (heard)
                passed << heard->name;
        }
        QFAIL(qPrintable(QStringLiteral("Tab never reached \"%1\": %2").arg(name, passed.join(u'|'))));
    }

    // Tab to `opener`, open it by Space, and Tab on to `name` in what it
    // showed; fails the running test when either is never reached.
    static void openAndTabTo(const ScreenReaderListener &listener, WId window, const QString &opener,
                             const QString &name, int presses)
    {
        tabTo(listener, opener, 30);
        if (QTest::currentTestFailed())
            return;
        pressKeys({QStringLiteral("space")});
        QVERIFY(settle(window, 1000));
        tabTo(listener, name, presses);
    }

    // `key` opens a popup: the focus event inside it that `inside` takes,
    // named; fails the running test, saying what was heard, when none comes.
    static HeardEvent opensHeard(const ScreenReaderListener &listener, const QString &key,
                                 const std::function<bool(const HeardEvent &)> &inside, const QString &what)
    {
        const qsizetype from = listener.eventsTold().size();
        pressKeys({key});
        const std::optional<HeardEvent> heard = focusHeard(
            listener, from, [&inside](const HeardEvent &event) { return !event.name.isEmpty() && inside(event); },
            15000);
        if (!heard) {
            QTest::qFail(qPrintable(QStringLiteral("%1 is not heard as it opens: %2")
                                        .arg(what, describeEvents(listener.eventsTold(), from))),
                         __FILE__, __LINE__);
            return {};
        }
        return *heard;
    }

    // Escape closes what is open and the keys are heard back on `opener`.
    static void escapeBackTo(const ScreenReaderListener &listener, const QString &opener)
    {
        const qsizetype from = listener.eventsTold().size();
        pressKeys({QStringLiteral("Escape")});
        const std::optional<HeardEvent> back = focusHeard(
            listener, from, [&opener](const HeardEvent &event) { return event.name == opener; });
        QVERIFY2(back, qPrintable(QStringLiteral("Escape gives the keys back to \"%1\": %2")
                                      .arg(opener, describeEvents(listener.eventsTold(), from))));
    }

private slots:
    void popupsHeardByKeys()
    {
        Session session;
        WId window = 0;
        QSize size;
        guestWithBooks(session, window, size, {dataFile(QStringLiteral("epub/moby-dick.epub"))});
        QVERIFY(!QTest::currentTestFailed());
        auto &[fake, profile, app, seen] = session;
        auto ended = qScopeGuard([&] { JourneySteps::endJourney(app, seen, QStringLiteral("journey-popupsheard")); });
        QVERIFY(settle(window, 1000));
        ScreenReaderListener listener(session);
        QVERIFY2(listener.isListening(), "the registry takes a screen reader's registrations");
        listener.hearEverything();
        focusWindow(window);

        // The user menu, from the avatar: on its first item, in the menu
        // named by the button.
        tabTo(listener, QStringLiteral("User Menu"));
        QVERIFY(!QTest::currentTestFailed());
        HeardEvent heard = opensHeard(
            listener, QStringLiteral("space"),
            [](const HeardEvent &event) { return event.menu == QLatin1String("User Menu"); }, "the user menu");
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(heard.name, QStringLiteral("Settings"));
        escapeBackTo(listener, QStringLiteral("User Menu"));
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(settle(window, 500));

        // A book's details: "More actions" opens its menu, named so, on
        // "Delete"; Return asks "Delete Book", heard on its safe answer.
        QVERIFY(clickShelfCard(session, window, JourneySteps::mobyDickTitle));
        QVERIFY2(waitForItemFocus(session, QStringLiteral("Read")), "the details' \"Read\" has the keyboard");
        QVERIFY(settle(window, 500));
        tabTo(listener, QStringLiteral("More actions"), 20);
        QVERIFY(!QTest::currentTestFailed());
        // Three times over: each opening is heard on "Delete".
        for (int round = 1; round <= 3; ++round) {
            heard = opensHeard(
                listener, QStringLiteral("space"),
                [](const HeardEvent &event) { return event.menu == QLatin1String("More actions"); },
                QStringLiteral("More actions, opening %1").arg(round));
            QVERIFY(!QTest::currentTestFailed());
            QCOMPARE(heard.name, QStringLiteral("Delete"));
            if (round < 3) {
                escapeBackTo(listener, QStringLiteral("More actions"));
                QVERIFY(!QTest::currentTestFailed());
                QVERIFY(settle(window, 300));
            }
        }
        heard = opensHeard(
            listener, QStringLiteral("Return"),
            [](const HeardEvent &event) { return event.dialog == QLatin1String("Delete Book"); }, "Delete Book");
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(heard.name, QStringLiteral("Cancel"));
        // The question is the box's description, read on one line.
        for (const ShownItem &item : shownItems(session))
            QVERIFY2(!item.name.contains(QChar(0x2028)), qPrintable(item.name));
        escapeBackTo(listener, QStringLiteral("More actions"));
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(shownItemPlace(session, QStringLiteral("Read")));
        QVERIFY(settle(window, 500));

        // The reader's settings: the font list opens on the chosen font,
        // inside the list named by the pill, Down moves on, Escape is back
        // on the pill.
        tabTo(listener, QStringLiteral("Read"), 20);
        QVERIFY(!QTest::currentTestFailed());
        pressKeys({QStringLiteral("space")});
        readerComes(app, seen, window);
        QVERIFY(settle(window, 1500));
        focusWindow(window);

        // A highlight of the novel: made by the pointer, as the page offers
        // no way of choosing its words by the keys. The highlights panel
        // lists it; its entry's "Menu" opens on "Copy", Down goes on to
        // "Delete", and Return asks "Delete Highlight", heard on its safe
        // answer, the question told as the box's description. Escape gives
        // the keys back to "Menu" and the highlight stays.
        JourneySteps::turnToTheExtracts(window, size);
        JourneySteps::markTheSentenceGreen(app, seen, window, size);
        QVERIFY(!QTest::currentTestFailed());
        focusWindow(window);
        openAndTabTo(listener, window, QStringLiteral("Open highlights"), QStringLiteral("Menu"), 20);
        QVERIFY(!QTest::currentTestFailed());
        heard = opensHeard(
            listener, QStringLiteral("space"),
            [](const HeardEvent &event) { return event.menu == QLatin1String("Menu"); }, "the highlight's menu");
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(heard.name, QStringLiteral("Copy"));
        for (const QString &next : {QStringLiteral("Edit Tags"), QStringLiteral("Delete")}) {
            const std::optional<HeardEvent> moved = pressAndHear(listener, QStringLiteral("Down"));
            QVERIFY2(moved, "Down is heard in the highlight's menu");
            QCOMPARE(moved->name, next);
        }
        heard = opensHeard(
            listener, QStringLiteral("Return"),
            [](const HeardEvent &event) { return event.dialog == QLatin1String("Delete Highlight"); },
            "Delete Highlight");
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(heard.name, QStringLiteral("Cancel"));
        bool asked = false;
        for (const ShownItem &item : shownItems(session)) {
            QVERIFY2(!item.name.contains(QChar(0x2028)), qPrintable(item.name));
            if (item.role == QLatin1String("dialog") && item.name == QLatin1String("Delete Highlight")) {
                QCOMPARE(item.description, QStringLiteral("Are you sure you want to delete the highlight?"));
                asked = true;
            }
        }
        QVERIFY2(asked, "the question is a box named \"Delete Highlight\"");
        escapeBackTo(listener, QStringLiteral("Menu"));
        QVERIFY(!QTest::currentTestFailed());
        // Cancel kept it: listed still, and drawn on the page once the
        // panel has given the keys back to its button.
        QVERIFY(shownItemPlace(session, QStringLiteral("Menu")));
        escapeBackTo(listener, QStringLiteral("Open highlights"));
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(settle(window, 1000));
        movePointer(window, Points::restingPlace(size));
        QVERIFY(settle(window, 500));
        QVERIFY2(findColour(grab(window), JourneySteps::drawnGreen, JourneySteps::extractsSentenceArea, 12).count
                     > JourneySteps::extractsSentenceArea.width() * 4,
                 "the sentence is still drawn green");

        tabTo(listener, QStringLiteral("Open settings"), 30);
        QVERIFY(!QTest::currentTestFailed());
        heard = opensHeard(
            listener, QStringLiteral("space"),
            [](const HeardEvent &event) { return event.dialog == QLatin1String("Reading settings"); },
            "the reading settings");
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(heard.name, QStringLiteral("Font: Default"));
        heard = opensHeard(
            listener, QStringLiteral("space"),
            [](const HeardEvent &event) { return event.dialog == QLatin1String("Font: Default"); }, "the font list");
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(heard.name, QStringLiteral("Default"));
        const std::optional<HeardEvent> down = pressAndHear(listener, QStringLiteral("Down"));
        QVERIFY2(down, "Down is heard in the font list");
        QCOMPARE(down->name, QStringLiteral("Audrey"));
        QCOMPARE(down->dialog, QStringLiteral("Font: Default"));
        escapeBackTo(listener, QStringLiteral("Font: Default"));
        QVERIFY(!QTest::currentTestFailed());

        // The colours of one's own: the section opened, the paper's swatch
        // opens its box, named for the colour it picks.
        openAndTabTo(listener, window, QStringLiteral("Colors"), QStringLiteral("Bg"), 10);
        QVERIFY(!QTest::currentTestFailed());
        heard = opensHeard(
            listener, QStringLiteral("space"),
            [](const HeardEvent &event) { return event.dialog == QLatin1String("Background colour"); },
            "the background colour box");
        QVERIFY(!QTest::currentTestFailed());
        escapeBackTo(listener, QStringLiteral("Bg"));
        QVERIFY(!QTest::currentTestFailed());
        escapeBackTo(listener, QStringLiteral("Open settings"));
        QVERIFY(!QTest::currentTestFailed());

        // Another font chosen: the settings are no preset's now, and the
        // preset list, named so, opens on an option that can be chosen,
        // every time.
        QVERIFY(settle(window, 500));
        heard = opensHeard(
            listener, QStringLiteral("space"),
            [](const HeardEvent &event) { return event.dialog == QLatin1String("Reading settings"); },
            "the reading settings again");
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(heard.name, QStringLiteral("Font: Default"));
        heard = opensHeard(
            listener, QStringLiteral("space"),
            [](const HeardEvent &event) { return event.dialog == QLatin1String("Font: Default"); }, "the font list");
        QVERIFY(!QTest::currentTestFailed());
        pressKeys({QStringLiteral("Down")});
        const std::optional<HeardEvent> chosen = pressAndHear(listener, QStringLiteral("Return"));
        QVERIFY2(chosen, "the font chosen is heard on its pill");
        QVERIFY(settle(window, 1000));
        const QString preset = QStringLiteral("Preset: Not Saved Settings");
        tabTo(listener, preset, 20);
        QVERIFY(!QTest::currentTestFailed());
        for (int round = 1; round <= 3; ++round) {
            heard = opensHeard(
                listener, QStringLiteral("space"),
                [&preset](const HeardEvent &event) { return event.dialog == preset; },
                QStringLiteral("the preset list, opening %1").arg(round));
            QVERIFY(!QTest::currentTestFailed());
            QVERIFY2(heard.name != QLatin1String("Not Saved Settings") && heard.name != preset,
                     qPrintable(heard.name));
            escapeBackTo(listener, preset);
            QVERIFY(!QTest::currentTestFailed());
            QVERIFY(settle(window, 300));
        }
        QVERIFY2(crashRecords(profile).isEmpty(), qPrintable(crashRecords(profile).join(u' ')));
    }

    // The user menu opened by the keys again and again (Space, Return),
    // then by a click, then by the keys: heard on its first item each time
    // the keys open it. Its "Settings" shows the settings page, which is
    // heard, with the keys on its first control, not back on the menu's
    // button.
    void userMenuOnEveryOpening()
    {
        Session session;
        WId window = 0;
        QSize size;
        guestWithBooks(session, window, size, {dataFile(QStringLiteral("epub/moby-dick.epub"))});
        QVERIFY(!QTest::currentTestFailed());
        auto &[fake, profile, app, seen] = session;
        auto ended = qScopeGuard([&] { JourneySteps::endJourney(app, seen, QStringLiteral("journey-popupsheard-usermenu")); });
        QVERIFY(settle(window, 1000));
        ScreenReaderListener listener(session);
        QVERIFY2(listener.isListening(), "the registry takes a screen reader's registrations");
        listener.hearEverything();
        focusWindow(window);

        const QString opener = QStringLiteral("User Menu");
        const auto inTheMenu = [&opener](const HeardEvent &event) { return event.menu == opener; };
        const auto byKeys = [&](const QString &key, const QString &what) {
            const HeardEvent heard = opensHeard(listener, key, inTheMenu, what);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(heard.name, QStringLiteral("Settings"));
        };
        tabTo(listener, opener);
        QVERIFY(!QTest::currentTestFailed());
        const QStringList keys{QStringLiteral("space"), QStringLiteral("space"), QStringLiteral("space"),
                               QStringLiteral("Return")};
        for (qsizetype round = 0; round < keys.size(); ++round) {
            byKeys(keys[round], QStringLiteral("the user menu, opening %1 by %2").arg(round + 1).arg(keys[round]));
            QVERIFY(!QTest::currentTestFailed());
            escapeBackTo(listener, opener);
            QVERIFY(!QTest::currentTestFailed());
            QVERIFY(settle(window, 500));
        }

        // By a click, then by the keys again.
        const std::optional<FocusedItem> button = shownItemPlace(session, opener);
        QVERIFY(button);
        click(window, button->place.center());
        QVERIFY2(showsItem(session, QStringLiteral("popup menu"), opener), "a click opens the user menu");
        QVERIFY(settle(window, 300));
        pressKeys({QStringLiteral("Escape")});
        QVERIFY(settle(window, 500));
        movePointer(window, Points::restingPlace(size));
        if (!focusedItem(session) || focusedItem(session)->name != opener)
            tabTo(listener, opener);
        QVERIFY(!QTest::currentTestFailed());
        for (int round = 1; round <= 2; ++round) {
            byKeys(QStringLiteral("space"), QStringLiteral("the user menu, opening %1 by the keys after a click").arg(round));
            QVERIFY(!QTest::currentTestFailed());
            if (round < 2) {
                escapeBackTo(listener, opener);
                QVERIFY(!QTest::currentTestFailed());
                QVERIFY(settle(window, 500));
            }
        }

        // "Settings": the page shows, and the keys are heard on it.
        const qsizetype from = listener.eventsTold().size();
        pressKeys({QStringLiteral("Return")});
        QVERIFY2(showsTexts(session, {QStringLiteral("Dark Mode")}), "the settings page shows");
        QVERIFY(settle(window, 1000));
        const QList<HeardEvent> focuses = JourneySteps::focusesSince(listener, from);
        QVERIFY2(!focuses.isEmpty(), qPrintable(describeEvents(listener.eventsTold(), from)));
        QVERIFY2(focuses.last().name != opener && focuses.last().menu.isEmpty() && !focuses.last().name.isEmpty(),
                 qPrintable(describeEvents(listener.eventsTold(), from)));
        const std::optional<FocusedItem> on = focusedItem(session);
        QVERIFY2(on && on->name == focuses.last().name, qPrintable(describe(on)));
        QVERIFY2(crashRecords(profile).isEmpty(), qPrintable(crashRecords(profile).join(u' ')));
    }
};

QTEST_MAIN(JourneyPopupsHeardTest)
#include "tst_journey_popupsheard.moc"
