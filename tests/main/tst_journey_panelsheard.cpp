#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

#include <functional>
#include <memory>
#include <optional>

using namespace ProgramDriver;

// A guest who reads with a screen reader goes through the novel's side
// panels by the keyboard alone, the listener registered on the
// accessibility bus as every screen reader's is: Tab into the contents tree
// and Down from entry to entry, each entry reached heard by its title, and
// Return goes there; a bookmark made at two such chapters, and Down and Up
// between the two in the Bookmarks list, each heard; a word searched for,
// and Down through the results, each heard by its chapter and its words.
// The slots run in order and share one program.
class JourneyPanelsHeardTest : public JourneySteps::Journey
{
    Q_OBJECT

    std::unique_ptr<ScreenReaderListener> listener;

    QRect pageArea() const { return QRect(QPoint(48, 72), size - QSize(96, 162)); }

    using Wanted = std::function<bool(const ShownItem &)>;

    static Wanted ofRole(const QString &role)
    {
        return [role](const ShownItem &item) { return item.role == role; };
    }

    // A bookmark's title: a link, which Qt Quick Controls 6.4 report as the
    // button they are made of once a screen reader comes; not its cross.
    static bool bookmarkTitle(const ShownItem &item)
    {
        return (item.role == QLatin1String("link") || item.role == QLatin1String("push button"))
            && item.name != QLatin1String("Delete Bookmark");
    }

    // The first item told of as taking the keyboard, after the first `from`
    // heard, of the role `role` ("tree item"); none when none comes.
    std::optional<ShownItem> heard(qsizetype from, const QString &role, int timeoutMs = 10000)
    {
        return heard(from, ofRole(role), timeoutMs);
    }

    std::optional<ShownItem> heard(qsizetype from, const Wanted &wanted, int timeoutMs = 10000)
    {
        QDeadlineTimer deadline(timeoutMs);
        do {
            const QList<ShownItem> focuses = listener->focusesHeard();
            for (qsizetype i = from; i < focuses.size(); ++i) {
                if (wanted(focuses[i]))
                    return focuses[i];
            }
            QTest::qWait(50);
        } while (!deadline.hasExpired());
        return std::nullopt;
    }

    // What was heard since `from`, for the failure's message.
    QString heardSince(qsizetype from) const
    {
        QStringList said;
        const QList<ShownItem> focuses = listener->focusesHeard();
        for (qsizetype i = from; i < focuses.size(); ++i)
            said << focuses[i].role + QStringLiteral(" \"") + focuses[i].name + QLatin1Char('"');
        return said.isEmpty() ? QStringLiteral("nothing") : said.join(QStringLiteral(", "));
    }

    // Presses Tab until the keyboard is on an item of `role`, as a person
    // listens for it; answers that item.
    std::optional<ShownItem> tabTo(const QString &role, int presses = 20) { return tabTo(ofRole(role), presses); }

    std::optional<ShownItem> tabTo(const Wanted &wanted, int presses = 20)
    {
        const qsizetype start = listener->focusesHeard().size();
        for (int i = 0; i < presses; ++i) {
            const qsizetype from = listener->focusesHeard().size();
            pressKeys({QStringLiteral("Tab")});
            // Each Tab is told of; wait for it before the next.
            QDeadlineTimer deadline(5000);
            while (listener->focusesHeard().size() == from && !deadline.hasExpired())
                QTest::qWait(50);
            if (auto found = heard(from, wanted, 0))
                return found;
        }
        qWarning().noquote() << "Tab went through" << heardSince(start);
        return std::nullopt;
    }

    // Presses `key` and answers the item of `role` heard for it; fails the
    // running test, saying what was heard, when none is.
    QString pressAndHear(const QString &key, const QString &role) { return pressAndHear(key, ofRole(role)); }

    QString pressAndHear(const QString &key, const Wanted &wanted)
    {
        const qsizetype from = listener->focusesHeard().size();
        pressKeys({key});
        const std::optional<ShownItem> item = heard(from, wanted);
        if (!item) {
            QTest::qFail(qPrintable(QStringLiteral("%1 brought nothing of what was waited for, heard: %2")
                                        .arg(key, heardSince(from))),
                         __FILE__, __LINE__);
            return {};
        }
        return item->name;
    }

    // The contents panel shown, the keyboard on its tree, Down `downs`
    // times: the entries heard, the marked one first where there is one.
    QStringList walkTheContents(int downs)
    {
        if (!showsItem(session, QStringLiteral("tree"), QStringLiteral("Table of contents"), 1000)) {
            click(window, Points::readerContents());
            if (!showsItem(session, QStringLiteral("tree"), QStringLiteral("Table of contents"), 30000)) {
                QTest::qFail("the contents panel shows its tree", __FILE__, __LINE__);
                return {};
            }
            settle(window, 500);
        }
        const qsizetype from = listener->focusesHeard().size();
        if (!tabTo(QStringLiteral("tree"))) {
            QTest::qFail("Tab reaches the contents tree", __FILE__, __LINE__);
            return {};
        }
        // Taking the keys, the tree says which entry they are on, the one
        // of the place read, when the place read is under one.
        QStringList entries;
        if (const std::optional<ShownItem> marked = heard(from, QStringLiteral("tree item"), 2000))
            entries << marked->name;
        for (int i = 0; i < downs; ++i) {
            entries << pressAndHear(QStringLiteral("Down"), QStringLiteral("tree item"));
            if (QTest::currentTestFailed())
                return {};
        }
        return entries;
    }

    // Makes a bookmark of the page shown, by the ribbon.
    void bookmarkThePage()
    {
        click(window, Points::readerBookmark(size));
        settle(window, 1200);
    }

    // Return on the entry the keys are on goes to it.
    void goThere()
    {
        const QImage before = grab(window);
        pressKeys({QStringLiteral("Return")});
        QVERIFY2(waitForChange(window, before, 0.01, 30000), "Return goes to the entry");
        settle(window, 1500);
    }

private slots:
    void initTestCase()
    {
        guestWithBooks(session, window, size, {dataFile(QStringLiteral("epub/moby-dick.epub"))});
        QVERIFY(settle(window, 1000));
        listener = std::make_unique<ScreenReaderListener>(session);
        QVERIFY2(listener->isListening(), "the registry takes a screen reader's registrations");
        openAndWaitForPage(app, seen, window, 0, false, pageArea(), 0.001);
        movePointer(window, Points::restingPlace(size));
        settle(window, 500);
    }

    // Each Down in the contents tree is heard, by the title of the entry it
    // reaches, each a different entry, the one after the last; Up goes back
    // to the one before, heard again.
    void contentsHeardEntryByEntry()
    {
        const QStringList entries = walkTheContents(3);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(entries.size() >= 3, qPrintable(entries.join(QStringLiteral(" | "))));
        for (const QString &entry : entries)
            QVERIFY2(!entry.isEmpty(), qPrintable(entries.join(QStringLiteral(" | "))));
        QCOMPARE(QSet<QString>(entries.cbegin(), entries.cend()).size(), entries.size());
        const qsizetype last = entries.size() - 1;
        QCOMPARE(pressAndHear(QStringLiteral("Up"), QStringLiteral("tree item")), entries[last - 1]);
        QCOMPARE(pressAndHear(QStringLiteral("Down"), QStringLiteral("tree item")), entries[last]);
        // The names are those the tree shows.
        QStringList shownEntries;
        for (const ShownItem &item : shownItems(session)) {
            if (item.role == QLatin1String("tree item"))
                shownEntries << item.name;
        }
        for (const QString &entry : entries)
            QVERIFY2(shownEntries.contains(entry), qPrintable(entry + QStringLiteral(" not in ")
                                                              + shownEntries.join(QStringLiteral(" | "))));
        goThere();
        QVERIFY(!QTest::currentTestFailed());
        bookmarkThePage();
    }

    // Two bookmarks, at two chapters gone to from the contents; in the
    // Bookmarks list Down and Up go between them, each heard by its title.
    void bookmarksHeardOneByOne()
    {
        QVERIFY(!walkTheContents(1).isEmpty());
        QVERIFY(!QTest::currentTestFailed());
        goThere();
        QVERIFY(!QTest::currentTestFailed());
        bookmarkThePage();

        if (!showsItem(session, QStringLiteral("list"), QStringLiteral("Bookmarks"), 1000)) {
            if (!showsItem(session, QStringLiteral("tree"), QStringLiteral("Table of contents"), 1000))
                click(window, Points::readerContents());
            QVERIFY(showsItem(session, QStringLiteral("tree"), QStringLiteral("Table of contents"), 30000));
            settle(window, 500);
            click(window, Points::panelBookmarksTab());
            QVERIFY(showsItem(session, QStringLiteral("list"), QStringLiteral("Bookmarks"), 30000));
            settle(window, 500);
        }
        const std::optional<ShownItem> first = tabTo(bookmarkTitle);
        QVERIFY2(first, "Tab reaches the first bookmark");
        QVERIFY2(!first->name.isEmpty(), "the bookmark is named by its chapter");
        const QString second = pressAndHear(QStringLiteral("Down"), bookmarkTitle);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(!second.isEmpty() && second != first->name, qPrintable(first->name + QStringLiteral(" | ") + second));
        QCOMPARE(pressAndHear(QStringLiteral("Up"), bookmarkTitle), first->name);
        QCOMPARE(pressAndHear(QStringLiteral("Down"), bookmarkTitle), second);
        pressKeys({QStringLiteral("Escape")});
        settle(window, 1000);
    }

    // A word searched for; Tab from the field reaches the results and each
    // Down is heard by the next result's chapter and words.
    void searchResultsHeardOneByOne()
    {
        // Ctrl+F opens the search with the keyboard in its field, named.
        const QImage before = grab(window);
        focusWindow(window);
        pressKeys({QStringLiteral("ctrl+f")});
        QVERIFY(waitForChange(window, before, 0.01, 30000));
        QVERIFY2(waitForFieldFocus(session, QStringLiteral("Search the book"), 10000),
                 "after Ctrl+F the keyboard is in the search field");
        typeIntoField(session, QStringLiteral("Search the book"), QStringLiteral("whale"));
        pressKeys({QStringLiteral("Return")});
        QVERIFY(showsItem(session, QStringLiteral("list"), QStringLiteral("Search results"), 30000));
        settle(window, 1500);
        const std::optional<ShownItem> first = tabTo(QStringLiteral("push button"), 1);
        QVERIFY2(first, "Tab from the field reaches the results");
        QVERIFY2(first->name.contains(QLatin1String("whale"), Qt::CaseInsensitive), qPrintable(first->name));
        QStringList results{first->name};
        for (int i = 0; i < 2; ++i) {
            results << pressAndHear(QStringLiteral("Down"), QStringLiteral("push button"));
            QVERIFY(!QTest::currentTestFailed());
            QVERIFY2(results.last().contains(QLatin1String("whale"), Qt::CaseInsensitive), qPrintable(results.last()));
        }
        QCOMPARE(QSet<QString>(results.cbegin(), results.cend()).size(), 3);
    }

    // What a screen reader reads of the reader's states: Play says what a
    // press does and that it is off; the settings sheet is a dialog named
    // as such.
    void statesSaid()
    {
        pressKeys({QStringLiteral("Escape")});
        settle(window, 1000);
        const auto item = [this](const QString &name) -> std::optional<ShownItem> {
            for (const ShownItem &shown : shownItems(session)) {
                if (shown.name == name && shown.role != QLatin1String("label"))
                    return shown;
            }
            return std::nullopt;
        };
        // This Qt tells a button that can be checked as a check box, with
        // its checked state; it has no state of its own for "can be checked".
        const QString checkBox = QStringLiteral("check box");
        const auto play = item(QStringLiteral("Play"));
        QVERIFY2(play && play->role == checkBox && !play->has(ShownItem::checked),
                 play ? qPrintable(play->role + u' ' + QString::number(play->states, 16)) : "no Play");

        click(window, Points::readerSettings(size));
        QVERIFY2(showsItem(session, QStringLiteral("dialog"), QStringLiteral("Reading settings"), 30000),
                 "the settings sheet is a named dialog");
        settle(window, 800);
        // The colour schemes say which one is chosen, and only that one.
        const QStringList schemes{QStringLiteral("Auto"),  QStringLiteral("White"),     QStringLiteral("Sepia"),
                                  QStringLiteral("Night"), QStringLiteral("Dark grey"), QStringLiteral("Light grey")};
        QStringList told;
        QStringList chosen;
        for (const ShownItem &shown : shownItems(session)) {
            if (!schemes.contains(shown.name) || shown.role == QLatin1String("label"))
                continue;
            told << shown.name + u' ' + shown.role;
            if (shown.role == checkBox && shown.has(ShownItem::checked))
                chosen << shown.name;
        }
        QVERIFY2(told.size() == schemes.size() && chosen.size() == 1,
                 qPrintable(told.join(QStringLiteral(", ")) + QStringLiteral("; chosen: ") + chosen.join(u',')));
        pressKeys({QStringLiteral("Escape")});
        settle(window, 1000);
    }

    void cleanupTestCase()
    {
        listener.reset();
        JourneySteps::endJourney(app, seen, QStringLiteral("journey-panelsheard"));
    }
};

QTEST_MAIN(JourneyPanelsHeardTest)
#include "tst_journey_panelsheard.moc"
