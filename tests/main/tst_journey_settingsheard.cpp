#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtTest/QtTest>

#include <algorithm>
#include <optional>

using namespace ProgramDriver;
using JourneySteps::focusHeard;
using JourneySteps::pressAndHear;

// A person who reads with a screen reader and the keyboard alone, the
// listener registered on the accessibility bus as every screen reader's is:
// a wrong password at the sign-in window is heard, said as it comes and
// not only the field's name again; then, as a guest, the reading settings
// of a novel and of a paper are opened from the header's "Open settings"
// by the keys: the keys go into the settings' dialog at once (a focus
// event inside it), Tab walks every control in it, and Escape gives them
// back to "Open settings".
class JourneySettingsHeardTest : public QObject
{
    Q_OBJECT

    // The settings of the book open in `window`, from the header's button
    // by the keys alone: the keys go into the named dialog on its first
    // control, Tab goes round every control of `wanted` and stays inside,
    // Shift+Tab goes back the same way, and Escape gives the keys back to
    // the header's button.
    static void walkTheSettings(Session &session, WId window, const QStringList &wanted)
    {
        const QString dialog = QStringLiteral("Reading settings");
        ScreenReaderListener listener(session);
        QVERIFY2(listener.isListening(), "the registry takes a screen reader's registrations");
        listener.hearEverything();
        focusWindow(window);

        // Tab through the reader until the keys are on "Open settings".
        bool onTheButton = false;
        QStringList passed;
        for (int i = 0; i < 30 && !onTheButton; ++i) {
            const std::optional<HeardEvent> heard = pressAndHear(listener, QStringLiteral("Tab"));
            if (heard) {
                passed << heard->name;
                onTheButton = heard->name == QLatin1String("Open settings");
            }
        }
        QVERIFY2(onTheButton, qPrintable(QStringLiteral("Tab never reached \"Open settings\": ") + passed.join(u'|')));

        // Space opens the settings, and the keys are in them at once.
        qsizetype from = listener.eventsTold().size();
        pressKeys({QStringLiteral("space")});
        const std::optional<HeardEvent> first = focusHeard(
            listener, from,
            [&dialog](const HeardEvent &event) {
                return event.dialog == dialog && !event.name.isEmpty() && event.role != QLatin1String("dialog");
            },
            15000);
        QVERIFY2(first, qPrintable(QStringLiteral("no focus event inside \"%1\": %2")
                                       .arg(dialog, describeEvents(listener.eventsTold(), from))));
        QCOMPARE(first->name, wanted.first());

        // Tab walks every control and comes round to the first again, each
        // inside the dialog.
        QStringList walked{first->name};
        for (int i = 0; i < 2 * wanted.size() + 5; ++i) {
            const std::optional<HeardEvent> heard = pressAndHear(listener, QStringLiteral("Tab"));
            QVERIFY2(heard, qPrintable(QStringLiteral("Tab after %1 was not heard").arg(walked.last())));
            QVERIFY2(heard->dialog == dialog,
                     qPrintable(QStringLiteral("Tab left the dialog for \"%1\" in \"%2\"").arg(heard->name, heard->dialog)));
            if (heard->name == first->name)
                break;
            walked << heard->name;
        }
        QCOMPARE(walked.join(u'|'), wanted.join(u'|'));
        // Shift+Tab goes back the way it came, from the first to the last.
        const std::optional<HeardEvent> back = pressAndHear(listener, QStringLiteral("shift+Tab"));
        QVERIFY(back);
        QCOMPARE(back->name, wanted.last());
        QCOMPARE(back->dialog, dialog);

        // Escape closes them and gives the keys back to the header's button.
        from = listener.eventsTold().size();
        pressKeys({QStringLiteral("Escape")});
        const std::optional<HeardEvent> after =
            focusHeard(listener, from, [](const HeardEvent &event) { return !event.name.isEmpty(); });
        QVERIFY2(after, qPrintable(describeEvents(listener.eventsTold(), from)));
        QCOMPARE(after->name, QStringLiteral("Open settings"));
        QVERIFY(after->dialog != dialog);
        QVERIFY(settle(window, 500));
    }

    // The footer's reading progress is told in words, as the slider's
    // description over the accessibility bus.
    static void progressSaid(const Session &session, const QRegularExpression &words)
    {
        QStringList sliders;
        for (const ShownItem &item : shownItems(session)) {
            if (item.role == QLatin1String("slider"))
                sliders << item.name + QStringLiteral(": ") + item.description;
            if (item.role == QLatin1String("slider") && item.name == QLatin1String("Reading progress")
                && words.match(item.description).hasMatch())
                return;
        }
        QFAIL(qPrintable(QStringLiteral("no reading progress said as %1: %2").arg(words.pattern(), sliders.join(u'|'))));
    }

private slots:
    // A wrong password is said as it comes, as an alert, while the keys
    // stay in the password's field.
    void wrongPasswordHeard()
    {
        Session session;
        session.begin();
        auto &[fake, profile, app, seen] = session;
        QVERIFY(JourneySteps::seedAccount(fake) > 0);
        session.start();
        auto ended = qScopeGuard([&] { JourneySteps::endJourney(app, seen, QStringLiteral("journey-wrong-password")); });
        QVERIFY2(waitForOutput(app, seen, "Window shown: sign-in window", 90000), seen.constData());
        const WId window = waitForVisibleWindow();
        QVERIFY(window);
        ScreenReaderListener listener(session);
        QVERIFY(listener.isListening());
        listener.hearEverything();
        focusWindow(window);
        typeIntoField(session, QStringLiteral("Email"), JourneySteps::email);
        pressKeys({QStringLiteral("Return")});
        QTRY_COMPARE_WITH_TIMEOUT(fake.requestCount("POST", QStringLiteral("auth/email-challenge")), 1, 20000);
        settle(window, 1000);
        const qsizetype from = listener.eventsTold().size();
        typeText(QStringLiteral("not-the-password"));
        pressKeys({QStringLiteral("Return")});
        QTRY_COMPARE_WITH_TIMEOUT(fake.requestCount("POST", QStringLiteral("auth/sessions")), 1, 20000);

        const QString wrong = QStringLiteral("The e-mail address or password is wrong.");
        const auto said = [&] {
            const QList<HeardEvent> told = listener.eventsTold();
            return std::count_if(told.cbegin() + from, told.cend(), [&wrong](const HeardEvent &event) {
                return event.role == QLatin1String("alert message") && event.kind == QLatin1String("Object:StateChanged")
                    && event.detail == QLatin1String("showing") && event.value == 1 && event.name == wrong;
            });
        };
        QTRY_VERIFY2_WITH_TIMEOUT(said() > 0, qPrintable(describeEvents(listener.eventsTold(), from)), 15000);
        QTest::qWait(500);
        QCOMPARE(said(), 1);
        // Said once: the label that draws it is not read besides.
        const QList<ShownItem> shown = shownItems(session);
        QCOMPARE(std::count_if(shown.cbegin(), shown.cend(), [&wrong](const ShownItem &item) { return item.name == wrong; }),
                 1);
    }

    // The sign-in window is heard from its first field: once the window is
    // told as active, the keys are told to be on Email, once.
    void signInHeardFromEmail()
    {
        Session session;
        session.begin();
        auto &[fake, profile, app, seen] = session;
        QVERIFY(JourneySteps::seedAccount(fake) > 0);
        ScreenReaderListener listener(session);
        QVERIFY(listener.isListening());
        listener.hearEverything();
        session.start();
        auto ended = qScopeGuard([&] { JourneySteps::endJourney(app, seen, QStringLiteral("journey-signin-heard")); });
        QVERIFY2(waitForOutput(app, seen, "Window shown: sign-in window", 90000), seen.constData());
        const WId window = waitForVisibleWindow();
        QVERIFY(window);
        focusWindow(window);
        const auto activated = [&]() -> qsizetype {
            const QList<HeardEvent> told = listener.eventsTold();
            for (qsizetype i = 0; i < told.size(); ++i) {
                if (told[i].kind == QLatin1String("Window:Activate"))
                    return i;
            }
            return -1;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(activated() >= 0, qPrintable(describeEvents(listener.eventsTold())), 20000);
        const std::optional<HeardEvent> first =
            focusHeard(listener, activated() + 1, [](const HeardEvent &event) { return !event.name.isEmpty(); });
        QVERIFY2(first, qPrintable(describeEvents(listener.eventsTold())));
        QCOMPARE(first->name, QStringLiteral("Email"));
        // Told once.
        QVERIFY(settle(window, 500));
        QCOMPARE(JourneySteps::focusesSince(listener, activated() + 1).size(), 1);
    }

    // The novel's and the paper's settings walked by Tab.
    void settingsWalkedByTheKeys()
    {
        Session session;
        WId window = 0;
        QSize size;
        guestWithBooks(session, window, size, JourneySteps::novelPaperAndComic());
        QVERIFY(!QTest::currentTestFailed());
        auto &[fake, profile, app, seen] = session;
        auto ended = qScopeGuard([&] { JourneySteps::endJourney(app, seen, QStringLiteral("journey-settingsheard")); });
        QVERIFY(settle(window, 1000));
        const QImage shelf = grab(window);
        const QStringList schemes{QStringLiteral("Auto"),  QStringLiteral("White"),     QStringLiteral("Sepia"),
                                  QStringLiteral("Night"), QStringLiteral("Dark grey"), QStringLiteral("Light grey")};

        // The novel (tile 2: the comic and the paper are newer).
        openShownFromShelf(session, window, JourneySteps::novelPaperAndComicTitle(2));
        QVERIFY(!QTest::currentTestFailed());
        readerComes(app, seen, window);
        QVERIFY(settle(window, 1500));
        progressSaid(session, QRegularExpression(QStringLiteral("^\\d+ %$")));
        QVERIFY(!QTest::currentTestFailed());
        QStringList novel{QStringLiteral("Font: Default")};
        novel << schemes
              << QStringList{QStringLiteral("Decrease font size"),     QStringLiteral("Increase font size"),
                             QStringLiteral("Decrease line spacing"),  QStringLiteral("Increase line spacing"),
                             QStringLiteral("Single Column View"),     QStringLiteral("Two Columns View"),
                             QStringLiteral("Publisher\u2019s Defaults"), QStringLiteral("Vertical Scrolling"),
                             QStringLiteral("Preset: Default Settings"), QStringLiteral("Page Animation"),
                             QStringLiteral("Direction"),              QStringLiteral("Alignment"),
                             QStringLiteral("Colors"),                 QStringLiteral("Margins"),
                             QStringLiteral("Paragraph Spacing")};
        walkTheSettings(session, window, novel);
        QVERIFY(!QTest::currentTestFailed());
        JourneySteps::leaveForTheShelf(session, window, shelf, QString(), 3000, QStringLiteral("journey-settingsheard"),
                                       QStringLiteral("Back from the novel shows the shelf"));
        QVERIFY(!QTest::currentTestFailed());
        settle(window, 500);

        // The paper.
        openShownFromShelf(session, window, JourneySteps::novelPaperAndComicTitle(1));
        QVERIFY(!QTest::currentTestFailed());
        readerComes(app, seen, window);
        QVERIFY(settle(window, 1500));
        progressSaid(session, QRegularExpression(QStringLiteral("^page 1 of \\d+$")));
        QVERIFY(!QTest::currentTestFailed());
        QStringList paper = schemes;
        paper << QStringList{QStringLiteral("Decrease font size"), QStringLiteral("Increase font size"),
                             QStringLiteral("Single Column View"), QStringLiteral("Two Columns View"),
                             QStringLiteral("Vertical Scrolling"), QStringLiteral("Page Animation"),
                             QStringLiteral("Scale")};
        walkTheSettings(session, window, paper);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(crashRecords(profile).isEmpty(), qPrintable(crashRecords(profile).join(u' ')));
    }
};

QTEST_MAIN(JourneySettingsHeardTest)
#include "tst_journey_settingsheard.moc"
