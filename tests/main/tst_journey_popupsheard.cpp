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
        heard = opensHeard(
            listener, QStringLiteral("space"),
            [](const HeardEvent &event) { return event.menu == QLatin1String("More actions"); }, "More actions");
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(heard.name, QStringLiteral("Delete"));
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
        QVERIFY2(crashRecords(profile).isEmpty(), qPrintable(crashRecords(profile).join(u' ')));
    }
};

QTEST_MAIN(JourneyPopupsHeardTest)
#include "tst_journey_popupsheard.moc"
