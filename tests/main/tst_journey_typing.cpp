#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtTest/QtTest>

using namespace ProgramDriver;

// A guest who types as fast as the keys go, a screen reader listening: a smart query typed into the
// shelf's "Smart Query" box and into a new smart shelf's query, at 1, 5 and
// 15 ms a key, again and again, while the box rebuilds a row of filters
// (each with its menu) at every key: the program keeps running and the
// query reads as typed. And a book's summary written in Update Book: Tab
// goes on to the fields after it, Shift+Tab back, typing nothing.
class JourneyTypingTest : public QObject
{
    Q_OBJECT

    static inline const QString query = QStringLiteral("format:pdf authors:Melville title:Long");

    // The program is still there and has left no crash record.
    static void stillRunning(const Session &session, const QString &when)
    {
        QVERIFY2(session.app.state() == QProcess::Running,
                 qPrintable(QStringLiteral("the program ended (exit %1) %2")
                                .arg(session.app.exitCode())
                                .arg(when)));
        const QStringList crashes = crashRecords(session.profile);
        QVERIFY2(crashes.isEmpty(), qPrintable(when + u' ' + crashes.join(u' ')));
    }

    // The field that has the keys emptied, then the query typed into it at
    // `delayMs` a key, `times` times over; the program survives each, and
    // the field holds the query after the last.
    static void typeTheQuery(Session &session, WId window, const QString &field, int times)
    {
        for (const int delayMs : {1, 5, 15}) {
            for (int round = 1; round <= times; ++round) {
                pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}, 60);
                typeText(query, delayMs);
                QTest::qWait(400);
                stillRunning(session, QStringLiteral("as the query was typed at %1 ms a key, time %2 into %3")
                                          .arg(delayMs)
                                          .arg(round)
                                          .arg(field));
                if (QTest::currentTestFailed())
                    return;
            }
            QVERIFY(settle(window, 300));
            QTRY_COMPARE_WITH_TIMEOUT(fieldText(session, field), query, 5000);
        }
    }

private slots:
    void queryTypedFast()
    {
        Session session;
        WId window = 0;
        QSize size;
        guestWithBooks(session, window, size, {dataFile(QStringLiteral("epub/moby-dick.epub"))});
        QVERIFY(!QTest::currentTestFailed());
        auto &[fake, profile, app, seen] = session;
        auto ended = qScopeGuard([&] { JourneySteps::endJourney(app, seen, QStringLiteral("journey-typing-query")); });
        QVERIFY(settle(window, 1000));
        // As a screen reader user types: the listener registered throughout.
        ScreenReaderListener listener(session);
        QVERIFY2(listener.isListening(), "the registry takes a screen reader's registrations");
        listener.hearEverything();
        focusWindow(window);

        // The shelf's own query, ten times at each speed.
        QVERIFY2(tabTo(session, QStringLiteral("Smart Query"), 40) > 0, "Tab reaches Smart Query");
        pressKeys({QStringLiteral("space")}, 300);
        QVERIFY2(showsItem(session, QStringLiteral("dialog"), QStringLiteral("Smart Query")), "the box opens");
        QVERIFY2(waitForFieldFocus(session, QStringLiteral("Query")), "the query field has the keys");
        typeTheQuery(session, window, QStringLiteral("Query"), 10);
        QVERIFY(!QTest::currentTestFailed());
        // Its filters show what was typed.
        QVERIFY(showsTexts(session, {QStringLiteral("Long")}));
        pressKeys({QStringLiteral("Escape")}, 300);
        QTRY_VERIFY2_WITH_TIMEOUT(!dialogShown(session, QStringLiteral("Smart Query")), "the box closes", 5000);

        // A new smart shelf: its name, Tab to its query, three times at
        // each speed.
        JourneySteps::clickItem(session, window, QStringLiteral("Create Shelf"));
        QVERIFY2(showsItem(session, QStringLiteral("dialog"), QStringLiteral("Create Shelf")), "Create Shelf opens");
        QVERIFY(settle(window, 500));
        QVERIFY2(tabTo(session, QStringLiteral("Create Smart Shelf"), 10) > 0, "Tab reaches the smart shelf's tile");
        pressKeys({QStringLiteral("space")}, 300);
        QVERIFY2(waitForFieldFocus(session, QStringLiteral("Name")), "the smart shelf asks for its name");
        typeIntoField(session, QStringLiteral("Name"), QStringLiteral("Long ones"));
        pressKeys({QStringLiteral("Tab")}, 300);
        QVERIFY2(waitForFieldFocus(session, QStringLiteral("Query")),
                 qPrintable(QStringLiteral("Tab reaches the query: on %1 of %2")
                                .arg(describe(focusedItem(session)), shownTexts(session).join(u'|'))));
        typeTheQuery(session, window, QStringLiteral("Query"), 3);
        QVERIFY(!QTest::currentTestFailed());
        stillRunning(session, QStringLiteral("at the end"));
    }

    void summaryLeftByTab()
    {
        Session session;
        WId window = 0;
        QSize size;
        guestWithBooks(session, window, size, {dataFile(QStringLiteral("epub/moby-dick.epub"))});
        QVERIFY(!QTest::currentTestFailed());
        auto &[fake, profile, app, seen] = session;
        auto ended = qScopeGuard([&] { JourneySteps::endJourney(app, seen, QStringLiteral("journey-typing-summary")); });
        QVERIFY(settle(window, 1000));
        QVERIFY(clickShelfCard(session, window, JourneySteps::mobyDickTitle));
        QVERIFY2(waitForItemFocus(session, QStringLiteral("Read")), "the details' \"Read\" has the keyboard");
        QVERIFY(settle(window, 500));
        QVERIFY2(tabTo(session, QStringLiteral("Edit"), 20) > 0, "Tab reaches Edit");
        pressKeys({QStringLiteral("space")}, 300);
        QVERIFY2(showsItem(session, QStringLiteral("dialog"), QStringLiteral("Update Book")), "Update Book opens");
        QVERIFY(settle(window, 500));
        QVERIFY2(tabTo(session, QStringLiteral("Summary"), 30) > 0, "Tab reaches the summary");
        pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}, 100);
        typeIntoField(session, QStringLiteral("Summary"), QStringLiteral("A whale of a tale"));
        const QString written = fieldText(session, QStringLiteral("Summary"));

        // Forward: the fields after it, one press each, nothing typed.
        QStringList reached;
        for (const QString &next : {QStringLiteral("Language"), QStringLiteral("Publisher"),
                                    QStringLiteral("Publication Date")}) {
            pressKeys({QStringLiteral("Tab")}, 300);
            const std::optional<FocusedItem> item = focusedItem(session);
            reached << describe(item);
            QVERIFY2(item && item->name.startsWith(next),
                     qPrintable(QStringLiteral("Tab from the summary goes on to %1: %2").arg(next, reached.join(u'|'))));
        }
        QCOMPARE(fieldText(session, QStringLiteral("Summary")), written);
        QVERIFY2(!written.contains(u'\t'), qPrintable(written));
        QVERIFY2(tabTo(session, QStringLiteral("Confirm"), 30) > 0, "Tab reaches Confirm");

        // Back: Shift+Tab from the summary reaches what lies before it.
        QVERIFY2(tabTo(session, QStringLiteral("Summary"), 40, {}, QStringLiteral("shift+Tab")) > 0,
                 "Shift+Tab comes back to the summary");
        pressKeys({QStringLiteral("shift+Tab")}, 300);
        const std::optional<FocusedItem> before = focusedItem(session);
        QVERIFY2(before && before->name != QLatin1String("Summary"), qPrintable(describe(before)));
        pressKeys({QStringLiteral("Tab")}, 300);
        QVERIFY2(waitForFieldFocus(session, QStringLiteral("Summary"), 3000), qPrintable(describe(focusedItem(session))));
        pressKeys({QStringLiteral("shift+Tab"), QStringLiteral("Tab"), QStringLiteral("Tab")}, 300);
        QCOMPARE(fieldText(session, QStringLiteral("Summary")), written);
        stillRunning(session, QStringLiteral("at the end"));
    }
};

QTEST_MAIN(JourneyTypingTest)
#include "tst_journey_typing.moc"
