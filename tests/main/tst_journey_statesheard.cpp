#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtTest/QtTest>

#include <memory>

using namespace ProgramDriver;

// A guest who reads with a screen reader changes what the reader shows by
// the keyboard alone, the listener registered on the accessibility bus as
// every screen reader's is, and hears each change: an entry of the
// contents opened by Right and closed by Left, and a bookmark made and
// taken away by Ctrl+D. The book is a PDF whose outline has entries under
// entries. The slots run in order and share one program.
class JourneyStatesHeardTest : public JourneySteps::Journey
{
    Q_OBJECT

    std::unique_ptr<ScreenReaderListener> listener;

    QRect pageArea() const { return QRect(QPoint(48, 72), size - QSize(96, 162)); }

    // How many times, from the `from`th event heard on, the item `name`
    // was told to have changed `state` to `value`.
    qsizetype toldChanged(qsizetype from, const QString &name, const QString &state, int value) const
    {
        const QList<HeardEvent> told = listener->eventsTold();
        qsizetype count = 0;
        for (qsizetype i = from; i < told.size(); ++i) {
            const HeardEvent &event = told[i];
            if (event.kind == QLatin1String("Object:StateChanged") && event.detail == state && event.value == value
                && event.name.startsWith(name))
                ++count;
        }
        return count;
    }

    qsizetype alertsSaid(qsizetype from, const QString &words) const
    {
        return ProgramDriver::alertsSaid(*listener, from, words);
    }

private slots:
    void initTestCase()
    {
        guestWithBooks(session, window, size, {dataFile(QStringLiteral("pdf/nested_outline.pdf"))});
        QVERIFY(settle(window, 1000));
        listener = std::make_unique<ScreenReaderListener>(session);
        QVERIFY2(listener->isListening(), "the registry takes a screen reader's registrations");
        listener->hearEverything();
        openAndWaitForPage(app, seen, window, 0, false, pageArea(), 0.001);
        movePointer(window, Points::readerRestingPlace(size));
        settle(window, 1000);
    }

    // In the contents tree, Right on an entry with entries under it opens
    // it and Left closes it again: each heard as the entry's state changing
    // to expanded and back.
    void contentsEntryOpenedAndClosedHeard()
    {
        click(window, Points::readerContents());
        QVERIFY2(showsItem(session, QStringLiteral("tree"), QStringLiteral("Table of contents"), 30000),
                 "the contents panel shows its tree");
        settle(window, 500);
        // The panel closed by its button again, whatever is heard.
        auto closeThePanel = qScopeGuard([this] {
            click(window, Points::readerContents());
            const auto treeShown = [this] {
                const QList<ShownItem> items = shownItems(session);
                return std::any_of(items.cbegin(), items.cend(), [](const ShownItem &item) {
                    return item.role == QLatin1String("tree") && item.name == QLatin1String("Table of contents");
                });
            };
            QTRY_VERIFY_WITH_TIMEOUT(!treeShown(), 10000);
            settle(window, 1000);
        });
        // Tab until the keys are on an entry of the tree.
        std::optional<FocusedItem> on;
        for (int presses = 0; presses < 20; ++presses) {
            pressKeys({QStringLiteral("Tab")}, 300);
            const QList<ShownItem> items = shownItems(session);
            const auto entry = std::find_if(items.cbegin(), items.cend(), [](const ShownItem &item) {
                return item.focused && item.role == QLatin1String("tree item");
            });
            if (entry != items.cend()) {
                on = FocusedItem{entry->name, {}};
                break;
            }
        }
        QVERIFY2(on, "Tab reaches an entry of the contents");
        // Home: the first entry, which has two under it; closed first when
        // it is open (where the place read is under it).
        pressKeys({QStringLiteral("Home")}, 500);
        pressKeys({QStringLiteral("Left")}, 800);
        const QString first = QStringLiteral("1. Introduction");
        const struct
        {
            const char *key;
            int expanded;
        } presses[] = {{"Right", 1}, {"Left", 0}};
        for (const auto &press : presses) {
            const qsizetype from = listener->eventsTold().size();
            pressKeys({QString::fromLatin1(press.key)}, 0);
            QTRY_VERIFY2_WITH_TIMEOUT(toldChanged(from, first, QStringLiteral("expanded"), press.expanded) == 1,
                                      qPrintable(QString::fromLatin1(press.key) + QStringLiteral(": ")
                                                 + describeEvents(listener->eventsTold(), from)),
                                      10000);
            settle(window, 500);
        }
    }

    // Ctrl+D makes a bookmark of the page and, again, takes it away: each
    // said once as it is done.
    void bookmarkByKeysHeard()
    {
        focusWindow(window);
        JourneySteps::keepPicture(QStringLiteral("journey-statesheard-book"), window);
        QVERIFY2(showsTexts(session, {QStringLiteral("Add bookmark")}, 10000),
                 qPrintable(shownTexts(session).join(u'|')));
        const QString added = QStringLiteral("Bookmark added");
        const QString removed = QStringLiteral("Bookmark removed");
        qsizetype from = listener->eventsTold().size();
        pressKeys({QStringLiteral("ctrl+d")}, 0);
        QTRY_VERIFY2_WITH_TIMEOUT(alertsSaid(from, added) == 1, qPrintable(describeEvents(listener->eventsTold(), from)),
                                  10000);
        QVERIFY(showsTexts(session, {QStringLiteral("Remove bookmark")}, 5000));
        settle(window, 1500);
        from = listener->eventsTold().size();
        pressKeys({QStringLiteral("ctrl+d")}, 0);
        QTRY_VERIFY2_WITH_TIMEOUT(alertsSaid(from, removed) == 1,
                                  qPrintable(describeEvents(listener->eventsTold(), from)), 10000);
        QVERIFY(showsTexts(session, {QStringLiteral("Add bookmark")}, 5000));
        QCOMPARE(alertsSaid(from, added), 0);
    }

    void cleanupTestCase()
    {
        listener.reset();
        JourneySteps::endJourney(app, seen, QStringLiteral("journey-statesheard"));
    }
};

QTEST_MAIN(JourneyStatesHeardTest)
#include "tst_journey_statesheard.moc"
