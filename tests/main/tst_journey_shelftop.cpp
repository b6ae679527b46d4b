#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QProcess>
#include <QtTest/QtTest>

using namespace ProgramDriver;
using JourneySteps::keepPicture;

namespace {

// The shelf's side column and the application header above it.
constexpr int sideColumn = 248;
constexpr int appHeader = 64;

// Where a stop of the keyboard lies, in the order the window is drawn and
// read: the application header, the side column under it, then the shelf
// beside it.
enum class Region { Header, Side, Shelf };

Region regionOf(const QRect &place)
{
    if (place.center().y() < appHeader)
        return Region::Header;
    return place.center().x() < sideColumn ? Region::Side : Region::Shelf;
}

QString describe(const QList<FocusedItem> &stops)
{
    QStringList lines;
    for (const FocusedItem &stop : stops) {
        lines << QStringLiteral("\"%1\" at %2,%3 %4x%5")
                     .arg(stop.name)
                     .arg(stop.place.x())
                     .arg(stop.place.y())
                     .arg(stop.place.width())
                     .arg(stop.place.height());
    }
    return lines.join(QStringLiteral("; "));
}

} // namespace

// A guest reads a book and comes back to the shelf, whose Currently Reading
// then shows the book's Continue card above "My Shelf", in the window's
// first size and in a larger one. From the keyboard alone, Tab goes through
// the shelf in the order it is drawn (the application header, the side
// column, Currently Reading, the title row and its tools, the books) and
// stops only on what is shown. The slots run in order and share one
// profile.
class JourneyShelfTopTest : public JourneySteps::Journey
{
    Q_OBJECT

    const QString title = QStringLiteral("compressed.tracemonkey-pldi-09");

    void rest()
    {
        movePointer(window, Points::restingPlace(size));
        settle(window, 600);
    }

    // Tab pressed until the keyboard comes round to where it started, each
    // stop as a screen reader finds it; fails the running test when a
    // press leaves the keyboard on nothing that is shown.
    QList<FocusedItem> tabRound(int atMost)
    {
        QList<FocusedItem> stops;
        for (int press = 0; press < atMost; ++press) {
            pressKeys({QStringLiteral("Tab")}, 300);
            std::optional<FocusedItem> stop;
            // The bridge tells of a focus change a moment after it.
            for (int look = 0; look < 10 && !stop; ++look) {
                stop = focusedItem(session);
                if (!stop)
                    QTest::qWait(100);
            }
            if (!stop) {
                keepPicture(QStringLiteral("journey-shelftop-lost-focus"), window);
                QTest::qFail(qPrintable(QStringLiteral("after %1, Tab left the keyboard on nothing shown")
                                            .arg(describe(stops))),
                             __FILE__, __LINE__);
                return stops;
            }
            if (!stops.isEmpty() && stop->name == stops.constFirst().name
                && stop->place == stops.constFirst().place)
                return stops;
            stops << *stop;
        }
        return stops;
    }

private slots:
    void initTestCase()
    {
        JourneySteps::guestOnTheShelf(session, window, size,
                                      {dataFile(QStringLiteral("pdf/compressed.tracemonkey-pldi-09.pdf"))},
                                      QStringLiteral("journey-paper-shelf"));
    }

    // Read and left: the shelf shows the book's Continue card above "My
    // Shelf", the grid moved down under it.
    void continueCardAfterReading()
    {
        focusWindow(window);
        openFromShelf(window, 0);
        readerComes(app, seen, window);
        QVERIFY2(watchWindow(app, seen, pageDrawn, 30000).ms >= 0, "the book's page is drawn");
        settle(window, 1500);
        // A page further on: the place is stored, and the book is being read.
        const int stored = storedPositions(seen);
        focusWindow(window);
        pressKeys({QStringLiteral("Page_Down")});
        QTRY_VERIFY_WITH_TIMEOUT((seen += app.readAll(), storedPositions(seen) > stored), 20000);
        click(window, Points::readerBack());
        settle(window, 2500);
        rest();
        QVERIFY(showsTexts(session, {QStringLiteral("Continue reading ") + title}));
        compareWithReference(app, seen, QStringLiteral("journey-shelftop-continue-1375x790"));
    }

    // A larger window: the card stays, the row of the title under it.
    void continueCardInALargerWindow()
    {
        size = QSize(1920, 1050);
        resizeWindow(window, size);
        // The program draws the window anew at its size.
        const QPoint corner(size.width() - 2, size.height() - 2);
        QVERIFY2(watchWindow(app, seen, [&](const QImage &now) {
                     return now.size() == size && now.pixelColor(corner) != Qt::black;
                 }, 30000).ms >= 0,
                 "the window is drawn at its new size");
        settle(window, 1500);
        rest();
        QCOMPARE(grab(window).size(), size);
        compareWithReference(app, seen, QStringLiteral("journey-shelftop-continue-1920x1050"));
    }

    // A whole round of Tab: every stop is shown, inside the window, and the
    // stops come in the order the window is drawn.
    void tabGoesInDrawingOrder()
    {
        focusWindow(window);
        const QList<FocusedItem> stops = tabRound(60);
        if (QTest::currentTestFailed())
            return;
        const QString round = describe(stops);
        qInfo().noquote() << "Tab stops:" << round;
        const QRect inside(QPoint(0, 0), size);
        for (const FocusedItem &stop : stops) {
            QVERIFY2(!stop.place.isEmpty() && inside.contains(stop.place),
                     qPrintable(QStringLiteral("\"%1\" is not inside the window: %2").arg(stop.name, round)));
        }

        // Find where the round begins in the window's order (it began
        // wherever the keyboard was), then the regions never go back.
        qsizetype start = -1;
        for (qsizetype i = 0; i < stops.size(); ++i) {
            if (regionOf(stops[i].place) == Region::Header
                && (i == 0 || regionOf(stops[i - 1].place) != Region::Header)) {
                start = i;
                break;
            }
        }
        QVERIFY2(start >= 0, qPrintable(QStringLiteral("no stop in the header: ") + round));
        QList<FocusedItem> ordered = stops.mid(start) + stops.mid(0, start);
        for (qsizetype i = 1; i < ordered.size(); ++i) {
            QVERIFY2(regionOf(ordered[i].place) >= regionOf(ordered[i - 1].place),
                     qPrintable(QStringLiteral("\"%1\" comes after \"%2\": %3")
                                    .arg(ordered[i].name, ordered[i - 1].name, round)));
        }

        // In the shelf: Currently Reading, then the title row and its tools
        // left to right, then the books (one stop, at the current book,
        // named by its title) and the tile after them.
        const auto at = [&](const QString &name) {
            for (qsizetype i = 0; i < ordered.size(); ++i) {
                if (ordered[i].name == name)
                    return i;
            }
            return qsizetype(-1);
        };
        const QStringList shelfOrder{QStringLiteral("Continue reading ") + title, QStringLiteral("Create Shelf"),
                                     QStringLiteral("Refresh Shelf"), title, QStringLiteral("Add Content")};
        qsizetype previous = -1;
        for (const QString &name : shelfOrder) {
            const qsizetype index = at(name);
            QVERIFY2(index >= 0, qPrintable(QStringLiteral("Tab never reaches \"%1\": %2").arg(name, round)));
            QVERIFY2(index > previous,
                     qPrintable(QStringLiteral("\"%1\" is not where the window draws it: %2").arg(name, round)));
            previous = index;
        }
        // From the title row to the books, the stops go left to right
        // along the row.
        for (qsizetype i = at(QStringLiteral("Create Shelf")) + 1; i < at(title); ++i) {
            QVERIFY2(ordered[i].place.center().x() > ordered[i - 1].place.center().x(),
                     qPrintable(QStringLiteral("\"%1\" comes after \"%2\": %3")
                                    .arg(ordered[i].name, ordered[i - 1].name, round)));
        }
    }

    void cleanupTestCase() { JourneySteps::endJourney(app, seen, QStringLiteral("journey-shelftop")); }
};

QTEST_MAIN(JourneyShelfTopTest)
#include "tst_journey_shelftop.moc"
