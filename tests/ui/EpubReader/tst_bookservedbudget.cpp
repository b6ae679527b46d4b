// The budget of what the book scheme serves of one book, by the steps the
// view and the engine take: chapters loaded and let go, entries served.

#include "bookservedbudget.h"

#include <QtTest/QtTest>

namespace {

const qint64 mib = qint64(1) << 20;

QUrl at(const QString &path)
{
    return QUrl(QStringLiteral("paperloom://reader/7/") + path);
}

} // namespace

class TestBookServedBudget : public QObject
{
    Q_OBJECT

private slots:
    void steps_data();
    void steps();
    void refusedChapterStaysRefused();
    void framesBeginChaptersWhereNoViewTells();
    void booksApart();
};

void TestBookServedBudget::steps_data()
{
    // Steps: "load c" (the view loads chapter c's page), "hold c d" (the
    // view holds those only), "serve path bytes" and "style path bytes" (an
    // entry served, a style sheet), "picture path bytes pixels" (a picture
    // admitted before it is read, by the bytes it declares and its declared
    // pixels in millions), each followed by whether it is served ("+") or
    // refused ("-").
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("a book's chapter and its files")
        << QStringList{"load c1", "serve c1 1", "+", "style s.css 1", "+", "serve p.png 5", "+"};
    // Each file under its own bound, together past the chapter's.
    QTest::newRow("pictures past what one chapter pulls in")
        << QStringList{"load c1", "serve c1 1", "+", "serve a.png 62", "+", "serve b.png 62", "-"};
    QTest::newRow("style sheets past what one chapter may have")
        << QStringList{"load c1", "style a.css 15", "+", "style b.css 2", "-"};
    // A chapter's page loaded anew starts from nothing.
    QTest::newRow("a chapter loaded again")
        << QStringList{"load c1", "serve a.png 90", "+", "load c1", "serve a.png 90", "+"};
    // What the chapters held hold together is bounded; what the view let
    // go of is not counted.
    QTest::newRow("chapters held together")
        << QStringList{"load c1", "serve a.png 90", "+", "load c2", "serve b.png 90", "+",
                       "load c3", "serve c.png 90", "-"};
    QTest::newRow("chapters let go")
        << QStringList{"load c1", "serve a.png 90", "+", "load c2", "serve b.png 90", "+", "hold c2",
                       "load c3", "serve c.png 90", "+"};
    // Files asked for while a chapter loads count as its own, whatever
    // page asks: a frame of the book's own begins no chapter.
    // Pictures by the pixels they declare, whatever they are packed to: one
    // 1-bit PNG of 76 KB declares 20,000 by 20,000.
    QTest::newRow("a book's pictures")
        << QStringList{"load c1", "picture a.jpg 1 2", "+", "picture b.png 1 4", "+", "serve c1 1", "+"};
    QTest::newRow("a picture of 400 million pixels")
        << QStringList{"load c1", "picture a.png 0 400", "-", "serve c1 1", "-"};
    QTest::newRow("pictures past the pixels of one chapter")
        << QStringList{"load c1", "picture a.png 0 30", "+", "picture b.png 0 30", "-"};
    QTest::newRow("pictures of the chapters held together")
        << QStringList{"load c1", "picture a.png 0 30", "+", "load c2", "picture b.png 0 30", "+", "load c3",
                       "picture c.png 0 30", "+", "load c4", "picture d.png 0 30", "-"};
    QTest::newRow("pictures of chapters let go")
        << QStringList{"load c1", "picture a.png 0 30", "+", "load c2", "picture b.png 0 30", "+", "load c3",
                       "picture c.png 0 30", "+", "hold c3", "load c4", "picture d.png 0 30", "+"};
    // The bytes an entry declares count as what is served.
    QTest::newRow("declared bytes past what one chapter pulls in")
        << QStringList{"load c1", "picture a.bmp 62 16", "+", "picture b.bmp 62 16", "-"};
    QTest::newRow("a frame inside a chapter")
        << QStringList{"load c1", "serve c1 1", "+", "serve c2 1", "+", "serve a.png 60", "+", "serve b.png 40",
                       "-"};
}

void TestBookServedBudget::steps()
{
    QFETCH(QStringList, steps);
    BookServedBudget budget;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QStringList words = steps.at(i).split(QLatin1Char(' '));
        if (words.first() == QLatin1String("load")) {
            budget.begin(7, at(words.at(1)));
        } else if (words.first() == QLatin1String("hold")) {
            QList<QUrl> held;
            for (const QString &path : words.mid(1))
                held << at(path);
            budget.keepOnly(7, held);
        } else {
            const QUrl url = at(words.at(1));
            const QUrl chapter = budget.chapterFor(7, url);
            const bool served = words.first() == QLatin1String("picture")
                                    ? budget.admit(7, chapter, words.at(2).toLongLong() * mib,
                                                   words.at(3).toLongLong() * 1000 * 1000, false)
                                    : budget.take(7, chapter, words.at(2).toLongLong() * mib,
                                                  words.first() == QLatin1String("style"));
            const bool expected = steps.at(++i) == QLatin1String("+");
            QVERIFY2(served == expected, qPrintable(QStringLiteral("step %1: %2").arg(i).arg(steps.at(i - 1))));
        }
    }
}

// A chapter refused stays refused when its page is loaded again (the view
// then gets a notice), and so does what is asked for while it loads; the
// chapters after it are served.
void TestBookServedBudget::refusedChapterStaysRefused()
{
    BookServedBudget budget;
    budget.begin(7, at("c1.xhtml"));
    QVERIFY(budget.isChapterPage(7, at("c1.xhtml")));
    QCOMPARE(budget.chapterFor(7, at("c1.xhtml")), at("c1.xhtml"));
    QVERIFY(!budget.take(7, budget.chapterFor(7, at("s.css")), 31 * mib, true));
    QVERIFY(budget.isRefused(7, at("c1.xhtml")));
    budget.keepOnly(7, {});
    budget.begin(7, at("c1.xhtml"));
    QVERIFY(budget.isRefused(7, budget.chapterFor(7, at("c1.xhtml"))));
    QVERIFY(budget.isRefused(7, budget.chapterFor(7, at("p.png"))));
    // A spine picture's page and the picture share an address: the picture
    // comes with a query, and is no chapter's page.
    QVERIFY(!budget.isChapterPage(7, QUrl("paperloom://reader/7/c1.xhtml?paperloom-picture")));
    // Its name escaped apart is the same page.
    budget.begin(7, at("My%20Chapter.xhtml"));
    QVERIFY(budget.isChapterPage(7, at("My Chapter.xhtml")));
    budget.begin(7, at("c2.xhtml"));
    QVERIFY(!budget.isRefused(7, budget.chapterFor(7, at("c2.xhtml"))));
    QVERIFY(budget.take(7, budget.chapterFor(7, at("t.css")), 1 * mib, true));
    QCOMPARE(budget.heldBytes(7), 1 * mib);
}

// A host of the reader page that tells nothing of the chapters it loads:
// each document loaded into a frame begins a chapter of its own.
void TestBookServedBudget::framesBeginChaptersWhereNoViewTells()
{
    BookServedBudget budget;
    QCOMPARE(budget.chapterFor(7, at("c1.xhtml"), true), at("c1.xhtml"));
    QVERIFY(budget.take(7, budget.chapterFor(7, at("a.png")), 90 * mib, false));
    QCOMPARE(budget.chapterFor(7, at("c2.xhtml"), true), at("c2.xhtml"));
    QVERIFY(budget.take(7, budget.chapterFor(7, at("b.png")), 90 * mib, false));
    QCOMPARE(budget.heldBytes(7), 180 * mib);
    // Once a view tells, a frame of the book's own begins nothing.
    budget.begin(7, at("c3.xhtml"));
    QCOMPARE(budget.chapterFor(7, at("frame.xhtml"), true), at("c3.xhtml"));
}

void TestBookServedBudget::booksApart()
{
    BookServedBudget budget;
    budget.begin(7, at("c1.xhtml"));
    budget.begin(8, QUrl("paperloom://reader/8/c1.xhtml"));
    QVERIFY(budget.take(7, budget.chapterFor(7, at("a.png")), 90 * mib, false));
    QVERIFY(budget.take(8, budget.chapterFor(8, QUrl("paperloom://reader/8/a.png")), 90 * mib, false));
    QCOMPARE(budget.heldBytes(7), 90 * mib);
    QCOMPARE(budget.heldBytes(8), 90 * mib);
}

QTEST_GUILESS_MAIN(TestBookServedBudget)
#include "tst_bookservedbudget.moc"
