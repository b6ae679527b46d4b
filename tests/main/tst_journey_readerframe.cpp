#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

using namespace ProgramDriver;

// A guest who reads with a screen reader, its listener registered on the
// accessibility bus, goes round the reader's frame by the keys alone: in
// full screen Tab and Shift+Tab walk every control of the header and the
// footer that the windowed page has, in one order and its reverse, and the
// bars the keys open leave the text they frame in sight; full screen and
// back keep the first line read on the page, and so does the window
// resized every way a person resizes it, at a turn too; a search in the
// novel and in the paper says its total once the whole book is counted,
// and draws it; two bookmarks on two pages
// of one chapter are named apart, by their first words, in the list and to
// the screen reader; and the comic's bookmark says its page once, its page
// named by the comic's title. The slots run in order and share one program.
class JourneyReaderFrameTest : public JourneySteps::Journey
{
    Q_OBJECT

    std::unique_ptr<ScreenReaderListener> listener;
    QImage shelf;
    QSize freshSize;

    // Tiles of the shelf, newest first (JourneySteps::novelPaperAndComic).
    enum Tile { Comic, Paper, Novel };

    void open(Tile tile)
    {
        focusWindow(window);
        openShownFromShelf(session, window, JourneySteps::novelPaperAndComicTitle(tile));
        if (QTest::currentTestFailed())
            return;
        readerComes(app, seen, window);
        QVERIFY2(settle(window, 2000), "the book comes to rest");
        movePointer(window, Points::readerRestingPlace(size));
        settle(window, 500);
        focusWindow(window);
    }

    // A step that fails still leaves the book for the next slot: out of
    // full screen and of whatever covers the book, back to the shelf.
    auto backToTheShelfOnFailure()
    {
        return qScopeGuard([this] {
            if (!QTest::currentTestFailed())
                return;
            for (int i = 0; i < 3; ++i) {
                focusWindow(window);
                pressKeys({QStringLiteral("Escape")});
                settle(window, 800);
            }
            takeWindow(window, size);
            if (size != freshSize)
                resizeTheReaderTo(freshSize, 2000);
            leave();
        });
    }

    void leave()
    {
        JourneySteps::leaveForTheShelf(session, window, shelf, QString(), 3000, QStringLiteral("journey-readerframe"),
                                       QLatin1String("Back from the book shows the shelf"));
        if (QTest::currentTestFailed())
            return;
        settle(window, 500);
    }

    QString heardSince(qsizetype from) const
    {
        QStringList said;
        const QList<ShownItem> focuses = listener->focusesHeard();
        for (qsizetype i = from; i < focuses.size(); ++i)
            said << focuses[i].role + QStringLiteral(" \"") + focuses[i].name + QLatin1Char('"');
        return said.isEmpty() ? QStringLiteral("nothing") : said.join(QStringLiteral(", "));
    }

    // Presses `key` and answers the last item heard taking the keyboard for
    // it (waited for up to five seconds), or nothing.
    std::optional<ShownItem> press(const QString &key)
    {
        const qsizetype from = listener->focusesHeard().size();
        pressKeys({key});
        QDeadlineTimer deadline(5000);
        while (listener->focusesHeard().size() == from && !deadline.hasExpired())
            QTest::qWait(50);
        // A bar opening hands the keys on: the last of what one press told.
        QTest::qWait(300);
        const QList<ShownItem> focuses = listener->focusesHeard();
        if (focuses.size() == from)
            return std::nullopt;
        return focuses.last();
    }

    // The controls `key` goes through, from where the keys are, until it
    // comes back to the first one it reached (at most `presses` presses):
    // one round of the page's Tab chain. The book's own page, which is in
    // that chain too, is left out.
    QStringList round(const QString &key, int presses = 40)
    {
        QStringList names;
        QString first;
        for (int i = 0; i < presses; ++i) {
            const std::optional<ShownItem> item = press(key);
            if (!item)
                continue;
            if (first.isEmpty())
                first = item->name;
            else if (item->name == first)
                return names;
            names << item->name;
        }
        qWarning().noquote() << key << "went round without coming back:" << names.join(QStringLiteral(" | "));
        return {};
    }

    // One round's controls of the reader's bars and page arrows, in order
    // and with the page's own stop (a document) left out, the first being
    // the one after `after`.
    static QStringList fromAfter(QStringList names, const QString &after)
    {
        const qsizetype at = names.indexOf(after);
        if (at >= 0)
            names = names.mid(at + 1) + names.mid(0, at + 1);
        return names;
    }

    // The book's texts the page gives a screen reader, in reading order:
    // its headings and paragraphs, each named by its words (the rest of the
    // chapter, on other pages, is hidden from it).
    QStringList pageTexts()
    {
        QStringList texts;
        bool inBook = false;
        for (const ShownItem &item : shownItems(session)) {
            if (item.role == QLatin1String("web document")) {
                inBook = true;
                continue;
            }
            if (!inBook)
                continue;
            if (item.role == QLatin1String("push button") || item.role == QLatin1String("tool bar"))
                break;
            if (item.role == QLatin1String("label") && !item.name.trimmed().isEmpty())
                texts << item.name;
        }
        return texts;
    }

    // The first of them, once the page has settled on one.
    QString firstText()
    {
        QString last;
        QDeadlineTimer deadline(30000);
        do {
            const QStringList texts = pageTexts();
            const QString now = texts.isEmpty() ? QString() : texts.first();
            if (!now.isEmpty() && now == last)
                return now;
            last = now;
            QTest::qWait(700);
        } while (!deadline.hasExpired());
        return last;
    }

    // The footer's figure of how far the book is read ("8.3%").
    QString progress()
    {
        for (const QString &text : shownTexts(session)) {
            if (text.endsWith(QLatin1Char('%')))
                return text;
        }
        return {};
    }

    // The contents panel, opened unless it is (the panels shown stay from
    // book to book), on its Contents or its Bookmarks page.
    void showContents(bool bookmarks)
    {
        if (!showsItem(session, QStringLiteral("tree"), QStringLiteral("Table of contents"), 1000)
            && !showsItem(session, QStringLiteral("list"), QStringLiteral("Bookmarks"), 1000)) {
            JourneySteps::clickItem(session, window, QStringLiteral("Open table of contents"));
            if (QTest::currentTestFailed())
                return;
            settle(window, 1500);
        }
        if (bookmarks)
            click(window, Points::panelBookmarksTab());
        else
            JourneySteps::clickItem(session, window, QStringLiteral("Contents"));
        settle(window, 800);
        QVERIFY2(bookmarks ? showsItem(session, QStringLiteral("list"), QStringLiteral("Bookmarks"), 30000)
                           : showsItem(session, QStringLiteral("tree"), QStringLiteral("Table of contents"), 30000),
                 bookmarks ? "the Bookmarks list shows" : "the contents tree shows");
    }

    // The novel's first chapter, "Loomings", gone to from the contents, and
    // the panel put away; or the one named `chapter`.
    void toTheFirstChapter(const QString &chapter = QStringLiteral("Loomings"))
    {
        focusWindow(window);
        showContents(false);
        QVERIFY(!QTest::currentTestFailed());
        QString entry;
        for (const ShownItem &item : shownItems(session)) {
            if (item.role == QLatin1String("tree item") && item.name.contains(chapter))
                entry = item.name;
        }
        QVERIFY2(!entry.isEmpty(), qPrintable(QStringLiteral("the contents list ") + chapter));
        JourneySteps::clickItem(session, window, entry);
        QVERIFY(!QTest::currentTestFailed());
        settle(window, 3000);
        if (showsItem(session, QStringLiteral("tree"), QStringLiteral("Table of contents"), 500)) {
            JourneySteps::clickItem(session, window, QStringLiteral("Close table of contents"));
            settle(window, 2000);
        }
        movePointer(window, Points::readerRestingPlace(size));
        settle(window, 500);
    }

    void pressAndSettle(const QString &key, int ms = 2500)
    {
        focusWindow(window);
        pressKeys({key});
        settle(window, ms);
    }

    // Full screen entered by the header's button, which then offers to
    // leave it.
    void enterFullScreen()
    {
        const QImage windowed = grab(window);
        JourneySteps::clickItem(session, window, QStringLiteral("Enter fullscreen"));
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(showsTexts(session, {QStringLiteral("Exit fullscreen")}, 15000), "the header's button enters full screen");
        QVERIFY2(waitForChange(window, windowed, 0.0005, 15000), "in full screen the bars fold away");
        settle(window, 2500);
        movePointer(window, Points::readerRestingPlace(grab(window).size()));
        settle(window, 500);
    }

    void leaveFullScreen()
    {
        pressAndSettle(QStringLiteral("Escape"));
        QVERIFY2(showsTexts(session, {QStringLiteral("Enter fullscreen")}, 15000), "Escape leaves full screen");
        settle(window, 2500);
        movePointer(window, Points::readerRestingPlace(size));
        settle(window, 500);
    }

    // The book's search by Ctrl+F: `phrase` searched, and what the panel
    // says and draws of what it found.
    void searchSaysItsTotal(Tile tile, const QString &phrase, int atLeast)
    {
        open(tile);
        QVERIFY(!QTest::currentTestFailed());
        auto backOnFailure = backToTheShelfOnFailure();
        listener->hearEverything();
        // The search panel may be open already: the panels shown stay from
        // book to book.
        pressAndSettle(QStringLiteral("ctrl+f"), 500);
        QVERIFY2(waitForFieldFocus(session, QStringLiteral("Search the book"), 10000),
                 "after Ctrl+F the keyboard is in the search field");
        typeIntoField(session, QStringLiteral("Search the book"), phrase);
        const qsizetype from = listener->eventsTold().size();
        pressKeys({QStringLiteral("Return")});
        // The total, drawn over the list once the book is counted.
        static const QRegularExpression totalText(QStringLiteral("^([0-9][0-9,]*) results$"));
        QString drawn;
        QDeadlineTimer deadline(90000);
        while (drawn.isEmpty() && !deadline.hasExpired()) {
            for (const QString &text : shownTexts(session)) {
                if (totalText.match(text).hasMatch())
                    drawn = text;
            }
            QTest::qWait(500);
        }
        QVERIFY2(!drawn.isEmpty(), qPrintable(QStringLiteral("the total is drawn; shown: ")
                                                  + shownTexts(session).join(QStringLiteral(" | "))));
        const int total = QString(totalText.match(drawn).captured(1)).remove(u',').toInt();
        QVERIFY2(total >= atLeast, qPrintable(drawn));
        // Said once, as it is drawn; nothing said of a part of it.
        QTest::qWait(3000);
        QStringList said;
        const QList<HeardEvent> told = listener->eventsTold();
        for (qsizetype i = from; i < told.size(); ++i) {
            if (told[i].role == QLatin1String("alert message") && told[i].kind == QLatin1String("Object:StateChanged")
                && told[i].detail == QLatin1String("showing") && told[i].value == 1
                && told[i].name.contains(QLatin1String("result")))
                said << told[i].name;
        }
        QCOMPARE(said, QStringList{drawn});
        pressAndSettle(QStringLiteral("Escape"), 1000);
        leave();
    }

    // The name of each bookmark of the list, as a screen reader hears them
    // (Tab to the first, Down to the next): titles, named as `isOne` knows
    // them.
    QStringList bookmarksHeard(int expected, const std::function<bool(const QString &)> &isOne)
    {
        focusWindow(window);
        showContents(true);
        if (QTest::currentTestFailed())
            return {};
        const auto isTitle = [&isOne](const ShownItem &item) {
            return (item.role == QLatin1String("link") || item.role == QLatin1String("push button"))
                && isOne(item.name);
        };
        QStringList names;
        const qsizetype start = listener->focusesHeard().size();
        for (int i = 0; i < 20 && names.isEmpty(); ++i) {
            const std::optional<ShownItem> item = press(QStringLiteral("Tab"));
            if (item && isTitle(*item))
                names << item->name;
        }
        if (names.isEmpty())
            qWarning().noquote() << "Tab went through" << heardSince(start);
        while (names.size() < expected && !names.isEmpty()) {
            const std::optional<ShownItem> item = press(QStringLiteral("Down"));
            if (!item || !isTitle(*item))
                break;
            names << item->name;
        }
        return names;
    }

private slots:
    void initTestCase()
    {
        guestWithBooks(session, window, size, JourneySteps::novelPaperAndComic());
        QVERIFY(settle(window, 1000));
        shelf = grab(window);
        freshSize = size;
        listener = std::make_unique<ScreenReaderListener>(session);
        QVERIFY2(listener->isListening(), "the registry takes a screen reader's registrations");
    }

    // In full screen Tab walks every control the windowed page walks, in
    // the same order, and Shift+Tab the same in reverse; the header the keys
    // open leaves the first text in sight below it, the footer the last.
    void fullScreenTabWalksEveryControl()
    {
        open(Novel);
        QVERIFY(!QTest::currentTestFailed());
        auto backOnFailure = backToTheShelfOnFailure();
        // Into the first chapter, a page of text.
        for (int i = 0; i < 3; ++i)
            pressAndSettle(QStringLiteral("Right"), 1500);
        QVERIFY(!firstText().isEmpty());
        const auto mapped = [](QStringList names) {
            names.replaceInStrings(QStringLiteral("Exit fullscreen"), QStringLiteral("Enter fullscreen"));
            return names;
        };
        focusWindow(window);
        const QStringList windowed = round(QStringLiteral("Tab"));
        const QStringList windowedBack = round(QStringLiteral("shift+Tab"));
        QVERIFY2(windowed.contains(QStringLiteral("Play")) && windowed.contains(QStringLiteral("Back"))
                     && windowed.contains(QStringLiteral("Previous Chapter")),
                 qPrintable(windowed.join(QStringLiteral(" | "))));
        QStringList reversed = windowed;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(fromAfter(windowedBack, QStringLiteral("Back")).join(u'|'),
                 fromAfter(reversed, QStringLiteral("Back")).join(u'|'));

        enterFullScreen();
        QVERIFY(!QTest::currentTestFailed());
        const QStringList full = mapped(round(QStringLiteral("Tab")));
        QCOMPARE(fromAfter(full, QStringLiteral("Back")).join(u'|'), fromAfter(windowed, QStringLiteral("Back")).join(u'|'));
        const QStringList fullBack = mapped(round(QStringLiteral("shift+Tab")));
        QCOMPARE(fromAfter(fullBack, QStringLiteral("Back")).join(u'|'),
                 fromAfter(windowedBack, QStringLiteral("Back")).join(u'|'));

        // The keys on Back, the header open over the book: the first text
        // lies below the header's controls; on Play, the footer open, the
        // last text above the footer's.
        QVERIFY(tabTo(session, QStringLiteral("Back"), 30) >= 0);
        settle(window, 800);
        const QStringList texts = pageTexts();
        QVERIFY(!texts.isEmpty());
        const auto back = shownItemPlace(session, QStringLiteral("Back"));
        const auto first = shownItemPlace(session, texts.first());
        QVERIFY(back && first);
        // The header reaches Theme.spacing.m (16) below its buttons.
        QVERIFY2(first->place.top() >= back->place.bottom() + 16,
                 qPrintable(describe(first) + QStringLiteral(" under ") + describe(back)));
        QVERIFY(tabTo(session, QStringLiteral("Play"), 30) >= 0);
        settle(window, 800);
        const auto play = shownItemPlace(session, QStringLiteral("Play"));
        const QStringList shownNow = pageTexts();
        QVERIFY(!shownNow.isEmpty());
        const auto last = shownItemPlace(session, shownNow.last());
        QVERIFY(play && last);
        QVERIFY2(last->place.bottom() <= play->place.top() - 16,
                 qPrintable(describe(last) + QStringLiteral(" over ") + describe(play)));
        leaveFullScreen();
        QVERIFY(!QTest::currentTestFailed());
        leave();
    }

    // Into a chapter, a few pages on: full screen and back each show a page
    // that holds the text the page began with, and back in the window the
    // page begins with it again, the progress as it was.
    void leavingFullScreenKeepsTheFirstLine()
    {
        open(Novel);
        QVERIFY(!QTest::currentTestFailed());
        auto backOnFailure = backToTheShelfOnFailure();
        focusWindow(window);
        toTheFirstChapter();
        QVERIFY(!QTest::currentTestFailed());
        for (int i = 0; i < 2; ++i)
            pressAndSettle(QStringLiteral("Right"), 2000);
        const QString before = firstText();
        const QString read = progress();
        QVERIFY2(!before.isEmpty(), "the page has text");
        qInfo().noquote() << "windowed, first:" << before.left(80) << read;
        const auto holds = [this, &before](const char *when) {
            const QString first = firstText();
            const QStringList texts = pageTexts();
            qInfo().noquote() << when << "first:" << first.left(80) << "|" << texts.size() << "texts |" << progress();
            return texts.contains(before);
        };

        enterFullScreen();
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(holds("full screen,"), "full screen shows the text read");
        leaveFullScreen();
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(firstText(), before);
        QVERIFY(holds("after Escape,"));
        QCOMPARE(progress(), read);

        leave();
    }

    // Into a chapter, a few pages on, the window resized as a person
    // resizes it: narrower, wider, to the whole screen and back (there is
    // no window manager here to maximise it: the screen's size is what it
    // gives), dragged through twenty sizes 30 ms apart, made much smaller
    // (one column), and resized just after a page turn. After each the page
    // shown holds the text the page began with before, the one after the
    // turn for the last. Every shape is tried and told; the row fails on
    // any that lost the text.
    void resizingTheWindowKeepsTheFirstLine()
    {
        open(Novel);
        QVERIFY(!QTest::currentTestFailed());
        auto backOnFailure = backToTheShelfOnFailure();
        focusWindow(window);
        // A long chapter, some pages into it.
        toTheFirstChapter(QStringLiteral("Spouter"));
        QVERIFY(!QTest::currentTestFailed());
        for (int i = 0; i < 4; ++i)
            pressAndSettle(QStringLiteral("Right"), 2000);
        QString before = firstText();
        QVERIFY2(!before.isEmpty(), "the page has text");
        qInfo().noquote() << "at" << size << "first:" << before.left(80) << progress();

        // The page's texts are what of each paragraph lies on the page: a
        // paragraph that runs on from the page before begins where the page
        // does, and where that is changes with the layout. What is kept is
        // the first line read: its first words are on the page shown.
        QStringList lost;
        const auto holds = [&](const QString &when) {
            const QString first = firstText();
            const QStringList texts = pageTexts();
            const QString line = before.left(30);
            const bool kept = std::any_of(texts.cbegin(), texts.cend(),
                                          [&line](const QString &text) { return text.contains(line); });
            qInfo().noquote() << when << "at" << size << (kept ? "kept" : "LOST") << "first:" << first.left(80) << "|"
                              << texts.size() << "texts |" << progress();
            if (!kept)
                lost << when + QStringLiteral(": ") + first.left(60);
        };
        const auto resizeTo = [&](QSize to, const QString &when) {
            resizeTheReaderTo(to, 2500);
            holds(when);
        };
        // Through `steps` sizes from the size now to `to`, `pauseMs` apart,
        // as a window manager sends them while an edge is dragged; the
        // window first put where the largest of them fits on the screen.
        const auto drag = [&](QSize to, int steps, int pauseMs, const QString &when) {
            const QSize from = size;
            QList<QSize> sizes;
            for (int i = 1; i <= steps; ++i)
                sizes << QSize(from.width() + (to.width() - from.width()) * i / steps,
                               from.height() + (to.height() - from.height()) * i / steps);
            resizeWindow(window, from);
            dragWindowThrough(window, sizes, pauseMs);
            resizeTo(to, when);
        };
        const auto turnThen = [&](const QString &key, int waitMs, const std::function<void()> &resize) {
            pressAndSettle(key, 2000);
            const QString turned = firstText();
            pressAndSettle(key == QLatin1String("Right") ? QStringLiteral("Left") : QStringLiteral("Right"), 2000);
            before = turned;
            focusWindow(window);
            pressKeys({key});
            QTest::qWait(waitMs);
            resize();
        };
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();

        resizeTo(QSize(1100, 790), QStringLiteral("narrower"));
        resizeTo(freshSize, QStringLiteral("wider again"));
        resizeTo(QSize(1700, 900), QStringLiteral("wider than it opened"));
        resizeTo(screen, QStringLiteral("maximised"));
        resizeTo(freshSize, QStringLiteral("restored"));
        resizeWindow(window, screen);
        QTest::qWait(300);
        resizeTo(freshSize, QStringLiteral("maximised and at once restored"));
        drag(QSize(1000, 700), 20, 30, QStringLiteral("dragged narrower, 30 ms a size"));
        drag(freshSize, 20, 30, QStringLiteral("dragged back, 30 ms a size"));
        drag(QSize(1000, 700), 20, 150, QStringLiteral("dragged narrower, 150 ms a size"));
        drag(freshSize, 20, 150, QStringLiteral("dragged back, 150 ms a size"));
        drag(QSize(700, 600), 20, 250, QStringLiteral("dragged to one column, 250 ms a size"));
        drag(freshSize, 20, 250, QStringLiteral("dragged to two columns, 250 ms a size"));
        resizeTo(QSize(640, 520), QStringLiteral("much smaller"));
        resizeTo(freshSize, QStringLiteral("back from much smaller"));

        // Right after a turn: the text the turn shows is the one to keep.
        turnThen(QStringLiteral("Right"), 150, [&] { resizeTo(QSize(1100, 790), QStringLiteral("150 ms after a turn")); });
        resizeTo(freshSize, QStringLiteral("back after the turn"));
        turnThen(QStringLiteral("Right"), 0, [&] { resizeTo(QSize(1100, 790), QStringLiteral("at a turn")); });
        resizeTo(freshSize, QStringLiteral("back after the turn"));
        turnThen(QStringLiteral("Left"), 0, [&] { resizeTo(QSize(1100, 790), QStringLiteral("at a turn back")); });
        resizeTo(freshSize, QStringLiteral("back after the turn"));
        turnThen(QStringLiteral("Right"), 0,
                 [&] { drag(QSize(1000, 700), 20, 150, QStringLiteral("dragged at a turn, 150 ms a size")); });
        resizeTo(freshSize, QStringLiteral("back after the turn"));

        QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QStringLiteral("; "))));
        leave();
    }

    // A search with more hits than the list's first load says its total
    // once, "N results", and draws it: in the novel and in the paper.
    void novelSearchSaysItsTotal() { searchSaysItsTotal(Novel, QStringLiteral("whale"), 200); }
    void paperSearchSaysItsTotal() { searchSaysItsTotal(Paper, QStringLiteral("the"), 200); }

    // Two bookmarks on two pages of one chapter: each is named, in the list
    // and to the screen reader, by its chapter and the first words of its
    // page, and the two names differ.
    void bookmarksOfOneChapterToldApart()
    {
        open(Novel);
        QVERIFY(!QTest::currentTestFailed());
        auto backOnFailure = backToTheShelfOnFailure();
        focusWindow(window);
        toTheFirstChapter();
        QVERIFY(!QTest::currentTestFailed());
        pressAndSettle(QStringLiteral("Right"), 2500);
        firstText();
        pressAndSettle(QStringLiteral("ctrl+d"), 2000);
        pressAndSettle(QStringLiteral("Right"), 2500);
        firstText();
        pressAndSettle(QStringLiteral("ctrl+d"), 2000);
        const QStringList names
            = bookmarksHeard(2, [](const QString &name) { return name.contains(QLatin1String("Loomings")); });
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(names.size(), 2);
        QVERIFY2(names[0] != names[1], qPrintable(names.join(QStringLiteral(" | "))));
        const QStringList shown = shownTexts(session);
        for (const QString &name : names) {
            QVERIFY2(name.contains(QStringLiteral("Loomings")) && name.contains(QStringLiteral("“")),
                     qPrintable(name));
            // Drawn as it is heard.
            QVERIFY2(shown.count(name) >= 2, qPrintable(name + QStringLiteral(" drawn? ")
                                                        + shown.join(QStringLiteral(" | "))));
        }
        pressAndSettle(QStringLiteral("Escape"), 1000);
        leave();
    }

    // The comic: its page named by the comic's title, and a bookmark of a
    // page named by that page once.
    void comicBookmarkSaysItsPageOnce()
    {
        open(Comic);
        QVERIFY(!QTest::currentTestFailed());
        auto backOnFailure = backToTheShelfOnFailure();
        const QString title = JourneySteps::novelPaperAndComicTitle(Comic);
        QVERIFY2(showsItem(session, QStringLiteral("document frame"), title, 15000)
                     || showsItem(session, QStringLiteral("document"), title, 1000),
                 "the comic's page is named by its title");
        for (const ShownItem &item : shownItems(session))
            QVERIFY2(item.name != QLatin1String("Comic Book"), qPrintable(item.role));
        pressAndSettle(QStringLiteral("Right"), 2500);
        pressAndSettle(QStringLiteral("ctrl+d"), 2000);
        const QStringList names
            = bookmarksHeard(1, [](const QString &name) { return name.startsWith(QLatin1String("Page")); });
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(names.size(), 1);
        static const QRegularExpression pageOnce(QStringLiteral("^Page [0-9]+$"));
        QVERIFY2(pageOnce.match(names[0]).hasMatch(), qPrintable(names[0]));
        pressAndSettle(QStringLiteral("Escape"), 1000);
        leave();
    }

    void cleanupTestCase()
    {
        listener.reset();
        JourneySteps::endJourney(app, seen, QStringLiteral("journey-readerframe"));
    }
};

QTEST_MAIN(JourneyReaderFrameTest)
#include "tst_journey_readerframe.moc"
