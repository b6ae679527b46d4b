#include "fakeservice.h"
#include "journeysteps.h"
#include "narratedbook.h"
#include "privatesoundserver.h"
#include "programdriver.h"
#include "servicespeech.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

using namespace ProgramDriver;
using JourneySteps::keepOutput;
using JourneySteps::keepPicture;

namespace {

// The account's narrated book and its borrowed one, beside the novel
// (JourneySteps::seedAccount); both added before it, so that the novel
// leads the shelf's grid.
constexpr int narratedId = 2005;
constexpr int lentId = 2006;
const QString novelTitle = QStringLiteral("Moby-Dick");
const QString narratedTitle = QStringLiteral("A Narrated Chapter");
const QString lentTitle = QStringLiteral("A Borrowed Primer");
// The narrated book: enough paragraphs of four sentences that the narration
// runs on to the book's second spread.
constexpr int narratedParagraphs = 24;
constexpr int narratedSentences = 4;
// The narration reads on at the pace of its sound, whatever the machine's
// load, while the journey, on a busy machine, may take seconds to see the
// turn and to press stop. The second paragraph of the second spread plays
// half a minute, so that the narration is still on that spread when stop
// comes, and does not run on to the third.
constexpr int narratedHeldParagraph = 10;
constexpr int narratedHeldMs = 30000;
// The word searched in the novel, found in its second chapter.
const QString searchedWord = QStringLiteral("Euroclydon");
// The service's second voice, which the reader chooses over its first.
const QString chosenVoice = QStringLiteral("en2");
const QString chosenVoiceName = QStringLiteral("Second Voice");

QJsonObject withField(QJsonObject record, const QString &key, const QJsonValue &value)
{
    record.insert(key, value);
    return record;
}

// The synthesis requests the service received, as their JSON bodies.
QList<QJsonObject> synthesisRequests(const FakeService &fake)
{
    QList<QJsonObject> asked;
    for (const FakeRequest &r : fake.requests()) {
        if (r.method == "POST" && r.pathString() == QLatin1String("speech/synthesize"))
            asked << r.json().toObject();
    }
    return asked;
}

} // namespace

// A reader of an account reads EPUBs through the running program as a
// person does, each screen compared with its reference picture: the novel
// from the shelf, its pages turned by the keys and the arrow at the page's
// edge on into its next chapters; a sentence chosen with the pointer made a
// green highlight, listed in the highlights panel; a word searched and a
// hit gone to, marked on its page; a narrated book's narration played on
// over a page turn and stopped; the service's second voice chosen for read
// aloud, asked for when the novel is read aloud and offered again after a
// restart; the novel, started again, opening at the page it was left at;
// full screen entered and left; a borrowed book whose loan ended while it
// lay on the shelf told as returned when it is opened again; and the main
// screens once more in a larger window. The slots run in order and share
// one profile.
class JourneyEpubReaderTest : public JourneySteps::Journey
{
    Q_OBJECT

    QTemporaryDir books;
    QProcess soundServer;
    const QSize largerSize = QSize(1920, 1050);
    // Picture names in the larger window carry its size.
    QString sizeSuffix;
    // The shelf as the journey begins: its header and side column tell that
    // the shelf is back.
    QImage shelf;

    // The book's page between the reader's header and footer, clear of the
    // page-turn arrows at its edges.
    QRect pageArea() const { return QRect(QPoint(48, 72), size - QSize(96, 162)); }

    void rest() { restInTheReader(); }

    void see(const QString &what)
    {
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-epubreader-") + what + sizeSuffix);
    }

    // After a key or a click that turns: the page settled on another one.
    QImage turned(const QImage &before, const char *what)
    {
        rest();
        return pageTurned(app, seen, window, before, pageArea(), 0.001, what);
    }

    void cameBack(const QImage &page, const char *what)
    {
        rest();
        pageCameBack(app, seen, window, page, pageArea(), what);
    }

    // The footer's texts that tell the place read: how many pages the
    // chapter has left ("Last page", "3 pages left") and how far the book
    // is read ("12.5%").
    QStringList footerTexts()
    {
        QStringList out;
        for (const QString &text : shownTexts(session)) {
            if (text == QLatin1String("Last page") || text.endsWith(QLatin1String(" left"))
                || text.endsWith(QLatin1Char('%')))
                out << text;
        }
        return out;
    }

    // Waits until the page is drawn with ink in the reader, then rests.
    void pageComes(const char *what)
    {
        QVERIFY2(watchWindow(app, seen, titlePageDrawn, 60000).ms >= 0, what);
        settle(window, 1500);
        focusWindow(window);
        rest();
    }

    FakeService &fake() { return session.fake; }

    // Back from the reader, until the shelf's frame shows as it did when
    // the journey began (a first Back may only close what covers the book).
    void backToTheShelf()
    {
        const auto onTheShelf = [this](const QImage &now) { return showsShelfFrame(now, shelf); };
        for (int attempt = 0; attempt < 2; ++attempt) {
            click(window, Points::readerBack());
            if (watchWindow(app, seen, onTheShelf, attempt == 0 ? 8000 : 20000).ms >= 0)
                break;
        }
        if (!showsShelfFrame(grab(window), shelf))
            keepPicture(QStringLiteral("journey-epubreader-not-back"), window);
        QVERIFY2(showsShelfFrame(grab(window), shelf), "Back leaves the book for the shelf");
        settle(window, 1500);
        movePointer(window, Points::restingPlace(size));
        settle(window, 500);
    }

    // The voice picker from the footer's playback options: their "Select
    // Voice" opens it.
    void openTheVoicePicker()
    {
        JourneySteps::clickItem(session, window, QStringLiteral("Playback options"));
        QVERIFY(!QTest::currentTestFailed());
        settle(window, 800);
        JourneySteps::clickItem(session, window, QStringLiteral("Select Voice"));
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(showsTexts(session, {QStringLiteral("Local"), QStringLiteral("Advanced")}, 15000),
                 "the voice picker shows its Local and Advanced tabs");
        settle(window, 1500);
    }

    // The voice picker (480 wide, centred, a fixed distance below the
    // window's top): its Advanced tab, the second of the service's voices
    // listed there and its Select and Cancel.
    QPoint advancedTab() const { return {size.width() / 2 + 104, 145}; }
    QPoint secondVoiceCard() const { return {size.width() / 2 - 100, 315}; }
    QPoint selectButton() const { return {size.width() / 2 - 106, 432}; }
    QPoint cancelButton() const { return {size.width() / 2 + 106, 432}; }

    // Cancel puts the picker away, the choice as it was.
    void cancelThePicker()
    {
        const QImage picker = grab(window);
        click(window, cancelButton());
        QVERIFY2(waitForChange(window, picker, 0.05, 10000), "Cancel closes the voice picker");
        settle(window, 1000);
        rest();
    }

    // Full screen by the header's button, a picture of it, and Escape back
    // to the page as the picture `page` shows it, header and footer too.
    void enterAndLeaveFullScreen(const QString &page)
    {
        const QImage windowed = grab(window);
        JourneySteps::clickItem(session, window, QStringLiteral("Enter fullscreen"));
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(showsTexts(session, {QStringLiteral("Exit fullscreen")}, 15000),
                 "in full screen the header's button offers to leave it");
        // The book keeps its place and the bars' room: what changes is the
        // bars' controls going.
        QVERIFY2(waitForChange(window, windowed, 0.0005, 15000), "in full screen the bars fold away");
        settle(window, 2000);
        see(QStringLiteral("full-screen"));
        focusWindow(window);
        pressKeys({QStringLiteral("Escape")});
        QVERIFY2(showsTexts(session, {QStringLiteral("Enter fullscreen")}, 15000),
                 "Escape leaves full screen: the header's button offers it again");
        settle(window, 2000);
        // The same page as before, with its header and footer.
        see(page);
        const QString before = QStringLiteral("journey-epubreader-") + page + sizeSuffix;
        QVERIFY2(regionMatchesReference(window, before, QRect(0, 0, size.width(), 64)),
                 "Escape leaves full screen: the header is back as it was");
        QVERIFY2(regionMatchesReference(window, before, QRect(0, size.height() - 78, 110, 78)),
                 "Escape leaves full screen: the footer's play button and options are back");
    }

    void resizeTo(QSize to) { resizeTheReaderTo(to, 2000); }

private slots:
    void initTestCase()
    {
        QVERIFY(books.isValid());
        QVERIFY2(!PrivateSoundServer::program().isEmpty(), "pulseaudio is installed (scripts/setup installs it)");
        // The program takes the test's environment: the narration's sound
        // goes to the test's own server.
        QVERIFY(PrivateSoundServer::start(soundServer, books.path()));
        session.begin();
        const int userId = JourneySteps::seedAccount(fake());
        QVERIFY(userId > 0);
        QVERIFY(ServiceSpeech::speakThroughTheService(fake()));
        fake().setCollection(QStringLiteral("speech/voices"),
                             QJsonArray{QJsonObject{{QStringLiteral("identifier"), QStringLiteral("en1")},
                                                    {QStringLiteral("name"), QStringLiteral("English")},
                                                    {QStringLiteral("lang"), QStringLiteral("en_US")}},
                                        QJsonObject{{QStringLiteral("identifier"), chosenVoice},
                                                    {QStringLiteral("name"), chosenVoiceName},
                                                    {QStringLiteral("lang"), QStringLiteral("en_US")}}});
        const QString narrated = NarratedBook::write(books, QStringLiteral("narrated.epub"), narratedTitle, true,
                                                     narratedParagraphs, narratedSentences, narratedHeldParagraph,
                                                     narratedHeldMs);
        QFile narratedFile(narrated);
        QVERIFY(narratedFile.open(QIODevice::ReadOnly));
        const QByteArray narratedBytes = narratedFile.readAll();
        QFile lentFile(QStringLiteral(PAPERLOOM_SOURCE_DIR "/tests/data/samples/epub/childrens-literature.epub"));
        QVERIFY(lentFile.open(QIODevice::ReadOnly));
        const QByteArray lentBytes = lentFile.readAll();
        QJsonArray records = fake().collection(QStringLiteral("books"));
        records.append(JourneySteps::bookRecord(narratedId, narratedTitle, QStringLiteral("A Reader"),
                                                narratedBytes.size(), QStringLiteral("2026-01-01T10:00:00.000Z")));
        // Borrowed from a lending library: the loan ends years from now.
        records.append(withField(JourneySteps::bookRecord(lentId, lentTitle, QStringLiteral("Ann Lee"),
                                                          lentBytes.size(), QStringLiteral("2026-01-01T09:00:00.000Z")),
                                 QStringLiteral("expires_at"), QStringLiteral("2036-01-01T00:00:00Z")));
        fake().setCollection(QStringLiteral("books"), records);
        fake().setFile(QStringLiteral("books/%1/file").arg(narratedId), narratedBytes, "application/epub+zip");
        fake().setFile(QStringLiteral("books/%1/file").arg(lentId), lentBytes, "application/epub+zip");

        session.startWithSignInLink(userId);
        QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 90000), seen.constData());
        QTRY_VERIFY_WITH_TIMEOUT(fake().requestCount("POST", QStringLiteral("books/search")) >= 1, 30000);
        takeWindow(window, size);
        QCOMPARE(size, JourneySteps::freshWindowSize);
        QVERIFY2(showsTexts(session, {novelTitle, narratedTitle, lentTitle}, 30000),
                 "the account's novel, narrated book and borrowed book are on the shelf");
        movePointer(window, Points::restingPlace(size));
        settle(window, 2000);
        shelf = grab(window);
    }

    void cleanupTestCase()
    {
        JourneySteps::endJourney(app, seen, QStringLiteral("journey-epubreader"));
        PrivateSoundServer::stop(soundServer);
    }

    // The novel comes from the service and opens on its cover, a chapter
    // of one page. Right turns into its next chapter, the title page; the
    // arrow at the left edge turns back to the cover, the one at the right
    // edge on again.
    void novelTurnsIntoItsNextChapter()
    {
        JourneySteps::downloadAndRead(session, window, JourneySteps::mobyDickTitle, JourneySteps::mobyDickId);
        QVERIFY(!QTest::currentTestFailed());
        pageComes("the novel's first page is drawn");
        QVERIFY2(showsItem(session, QStringLiteral("panel"), novelTitle), "the book's view is named after the novel");
        see(QStringLiteral("cover"));
        const QImage cover = grab(window);
        QVERIFY2(footerTexts().contains(QStringLiteral("Last page")),
                 qPrintable(QStringLiteral("the cover is its chapter's last page; the footer shows: ")
                            + footerTexts().join(QStringLiteral(", "))));
        pressKeys({QStringLiteral("Right")});
        const QImage titlePage = turned(cover, "Right turns from the cover into the title page");
        see(QStringLiteral("turned"));
        click(window, Points::readerLeftArrow(size));
        cameBack(cover, "the left arrow turns back to the cover");
        click(window, Points::readerRightArrow(size));
        turned(cover, "the right arrow turns on into the title page");
        QVERIFY2(sameAs(grab(window), titlePage, pageArea()), "the right arrow turns to the page Right turned to");
        see(QStringLiteral("turned"));
        // On by the key through the notes and the etymology to the spread
        // of the extracts, chapter after chapter.
        JourneySteps::turnToTheExtracts(window, size);
        rest();
        see(QStringLiteral("extracts"));
    }

    // The quotation's last line chosen by dragging the pointer over it
    // brings the highlight menu, whose green colours it; the highlights
    // panel lists it, and the service is sent it.
    void novelSentenceBecomesAHighlight()
    {
        const int sent = fake().requestCount("POST", QStringLiteral("highlights"));
        // The menu asks the service for the account's colours afresh as it
        // opens; their answer is held until it has closed, so that the
        // swatches the pointer aims at stay where they were drawn.
        fake().hold("GET", QStringLiteral("highlight-colors"));
        JourneySteps::markTheSentenceGreen(app, seen, window, size);
        fake().release();
        fake().removeOverrides("GET", QStringLiteral("highlight-colors"));
        QVERIFY(!QTest::currentTestFailed());
        see(QStringLiteral("highlighted"));
        clickAndSee(window, Points::readerHighlights(size), "the highlights panel opens", 0.05);
        see(QStringLiteral("highlights"));
        QVERIFY2(regionMatchesReference(window, QStringLiteral("journey-epubreader-highlights"),
                                        JourneySteps::highlightsPanelFirstEntry),
                 "the highlights panel lists the sentence");
        clickAndSee(window, Points::readerHighlights(size), "the highlights panel closes", 0.05);
        rest();
        keepOutput(app, seen, QStringLiteral("journey-epubreader-highlight"));
        QTRY_VERIFY2_WITH_TIMEOUT(fake().requestCount("POST", QStringLiteral("highlights")) > sent,
                                  "the highlight is sent to the service", 30000);
    }

    // The word searched for: its hits listed, the first one chosen shows
    // its page with the word marked.
    void novelSearchMarksAHit()
    {
        clickAndSee(window, Points::readerSearch(), "the search panel opens", 0.01);
        typeIntoField(session, QStringLiteral("Search the book"), searchedWord);
        pressKeys({QStringLiteral("Return")});
        see(QStringLiteral("search-results"));
        click(window, Points::searchResult(0));
        see(QStringLiteral("search-hit"));
        const QImage hit = grab(window);
        QVERIFY2(findColour(hit, JourneySteps::searchMark, pageArea(), 4).count > 300,
                 "the hit searched for is marked on its page");
    }

    // The narrated book from the service: Play marks the paragraph heard
    // with the book's colour, the mark moves down the page, the page turns
    // by itself as the narration goes on to the next spread, and the same
    // button stops it there, the mark gone.
    void narrationTurnsThePageAndStops()
    {
        backToTheShelf();
        JourneySteps::downloadAndRead(session, window, narratedTitle, narratedId);
        pageComes("the narrated book's page is drawn");
        see(QStringLiteral("narrated"));
        const QImage first = grab(window);
        QCOMPARE(findColour(first, NarratedBook::narratedColour, pageArea(), 20).count, 0);
        const qsizetype before = seen.size();
        click(window, Points::readerReadAloud(size));
        // The mark's place, row by row, until the footer says the spread
        // has turned: one page left of the chapter's three.
        QList<int> rows;
        bool turnedOn = false;
        QImage turnedPicture;
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() && !turnedOn) {
            const QImage now = grab(window);
            const ColourSpot spot = findColour(now, NarratedBook::narratedColour, pageArea(), 20);
            if (spot.count >= 200 && (rows.isEmpty() || std::abs(rows.last() - spot.centre.y()) > 8))
                rows << spot.centre.y();
            if (footerTexts().contains(QStringLiteral("1 page left"))) {
                turnedOn = true;
                turnedPicture = now;
            }
            QTest::qWait(100);
        }
        keepPicture(QStringLiteral("journey-epubreader-narration-turned"), window);
        keepOutput(app, seen, QStringLiteral("journey-epubreader-narration"));
        QVERIFY2(!rows.isEmpty(), "the narrated paragraph is marked in the book's colour");
        QVERIFY2(rows.size() >= 3, "the mark moves on paragraph by paragraph");
        QVERIFY2(turnedOn, qPrintable(QStringLiteral("the narration turns the page by itself: the footer says "
                                                     "\"1 page left\"; it shows: ")
                                      + footerTexts().join(QStringLiteral(", "))));
        QVERIFY2(seen.indexOf("player playing:", before) >= 0, "the narration's player plays");
        // On the next spread the narration marks its paragraphs too.
        const Seen markedOn = watchWindow(
            app, seen,
            [&](const QImage &now) {
                return findColour(now, NarratedBook::narratedColour, pageArea(), 20).count > 200
                    && turnedFrom(now, first, pageArea());
            },
            10000);
        QVERIFY2(markedOn.ms >= 0, "the narration marks a paragraph on the spread it turned to");
        click(window, Points::readerReadAloud(size));
        const Seen stopped = watchWindow(
            app, seen,
            [&](const QImage &now) { return findColour(now, NarratedBook::narratedColour, pageArea(), 20).count == 0; },
            15000);
        QVERIFY2(stopped.ms >= 0, "stopped, the narration's mark goes");
        QVERIFY2(seen.indexOf("player paused:", before) >= 0, "the narration's player is paused");
        QVERIFY2(turnedFrom(stopped.picture, first, pageArea()), "stopped, the page is the next spread");
        // Stopped, nothing moves on.
        QTest::qWait(2 * NarratedBook::clipMs);
        QVERIFY2(sameAs(grab(window), stopped.picture, pageArea()), "stopped, the page stays as it is");
        see(QStringLiteral("narration-stopped"));
    }

    // Back in the novel, at the hit: the playback options' "Select Voice"
    // opens the voice picker, whose Advanced tab lists the service's
    // voices; the second one chosen and Select, the picker shows it chosen
    // when it opens again, and read aloud asks the service for that voice.
    void aVoiceIsChosen()
    {
        backToTheShelf();
        openShownFromShelf(session, window, novelTitle);
        QVERIFY(!QTest::currentTestFailed());
        readerComes(app, seen, window);
        pageComes("the novel's page is drawn");
        see(QStringLiteral("search-hit-reopened"));
        openTheVoicePicker();
        QVERIFY(!QTest::currentTestFailed());
        keepPicture(QStringLiteral("journey-epubreader-voices-opened"), window);
        // The picker is centred in the window; its tabs, the service's
        // voices in the order it lists them and its buttons stand at these
        // places in it.
        clickAndSee(window, advancedTab(), "the Advanced tab lists the service's voices", 0.002);
        QVERIFY2(showsTexts(session, {QStringLiteral("English"), chosenVoiceName}, 15000),
                 "the Advanced tab lists the service's two voices");
        clickAndSee(window, secondVoiceCard(), "the second voice is marked as chosen", 0.0005);
        keepPicture(QStringLiteral("journey-epubreader-voice-marked"), window);
        const QImage marked = grab(window);
        click(window, selectButton());
        QVERIFY2(waitForChange(window, marked, 0.05, 10000), "Select closes the voice picker");
        settle(window, 1000);
        openTheVoicePicker();
        QVERIFY(!QTest::currentTestFailed());
        see(QStringLiteral("voice-chosen"));
        cancelThePicker();

        const int asked = int(synthesisRequests(fake()).size());
        click(window, Points::readerReadAloud(size));
        QTRY_VERIFY2_WITH_TIMEOUT(synthesisRequests(fake()).size() > asked, "read aloud asks the service to speak",
                                  30000);
        const QJsonObject request = synthesisRequests(fake()).last();
        keepOutput(app, seen, QStringLiteral("journey-epubreader-read-aloud"));
        QVERIFY2(QJsonDocument(request).toJson().contains(chosenVoice.toUtf8()),
                 qPrintable(QStringLiteral("read aloud asks for the chosen voice %1: %2")
                                .arg(chosenVoice, QString::fromUtf8(QJsonDocument(request).toJson()))));
        QTest::qWait(1500);
        // Pressed again, the voice pauses: reading on, it would keep its
        // sentence in view and bring the page back from any turn.
        const qsizetype playing = seen.size();
        click(window, Points::readerReadAloud(size));
        const auto pausedSince = [&] {
            seen += app.readAll();
            return seen.indexOf("player paused:", playing) >= 0;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(pausedSince(), "read aloud pauses when its button is pressed again", 15000);
        settle(window, 2000);
        rest();
    }

    // The next page by the arrow; the place is stored. Back on the shelf and
    // the program started again, the novel opens at that page, and the
    // voice picker still has the second voice chosen.
    void novelReopensWhereItWasLeft()
    {
        const QImage hit = grab(window);
        const int stored = storedPositions(seen);
        // The keyboard is on the footer's play button now: the arrow at the
        // page's edge turns.
        click(window, Points::readerRightArrow(size));
        turned(hit, "the right arrow turns past the hit");
        QTRY_VERIFY2_WITH_TIMEOUT((seen += app.readAll(), storedPositions(seen) > stored),
                                  "the place turned to is stored", 15000);
        see(QStringLiteral("left-at"));
        backToTheShelf();
        QTRY_VERIFY2_WITH_TIMEOUT(
            fake().document(QStringLiteral("books/%1/reading-position").arg(JourneySteps::mobyDickId)).isObject(),
            "the service is sent the novel's place", 30000);
        session.restart();
        takeWindow(window, size);
        movePointer(window, Points::restingPlace(size));
        settle(window, 1500);
        openShownFromShelf(session, window, novelTitle);
        QVERIFY(!QTest::currentTestFailed());
        readerComes(app, seen, window);
        pageComes("the novel's page is drawn after the restart");
        see(QStringLiteral("left-at"));
        openTheVoicePicker();
        QVERIFY(!QTest::currentTestFailed());
        see(QStringLiteral("voice-kept"));
        cancelThePicker();
        rest();
    }

    // The header's full-screen button gives the book the whole window, its
    // header and footer folded away; Escape brings the bars back. (The
    // test's X server has no window manager: the window keeps its size.)
    void fullScreenEnteredAndLeft()
    {
        enterAndLeaveFullScreen(QStringLiteral("left-at"));
    }

    // A borrowed book of the account: the service says its loan ends in a
    // few seconds, and the shelf, refreshed, takes that. Its details offer
    // Download and then Read; the loan ends while they show. Read then
    // opens no book: the program tells that it was returned, on the day
    // its loan ended.
    void loanEndsBeforeItIsRead()
    {
        backToTheShelf();
        const QDateTime ends = QDateTime::currentDateTimeUtc().addSecs(25);
        QJsonArray records = fake().collection(QStringLiteral("books"));
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (records.at(i).toObject().value(QLatin1String("id")).toInt() == lentId)
                records.replace(i, withField(records.at(i).toObject(), QStringLiteral("expires_at"),
                                             ends.toString(Qt::ISODate)));
        }
        fake().setCollection(QStringLiteral("books"), records);
        const int searches = fake().acceptedCount("POST", QStringLiteral("books/search"));
        JourneySteps::clickItem(session, window, QStringLiteral("Refresh Shelf"));
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY2_WITH_TIMEOUT(fake().acceptedCount("POST", QStringLiteral("books/search")) > searches,
                                  "the shelf is asked of the service again", 20000);
        settle(window, 1500);
        QVERIFY2(clickShelfCard(session, window, lentTitle), "the borrowed book's card is shown and stays in one place");
        QVERIFY2(waitForItemFocus(session, QStringLiteral("Download")),
                 "the borrowed book's details: their \"Download\" has the keyboard");
        pressKeys({QStringLiteral("space")});
        QTRY_VERIFY2_WITH_TIMEOUT(fake().requestCount("GET", QStringLiteral("books/%1/file").arg(lentId)) >= 1,
                                  "the borrowed book's file is asked of the service", 30000);
        QVERIFY2(waitForItemFocus(session, QStringLiteral("Read"), 30000),
                 "the borrowed book downloaded: \"Read\" has the keyboard");
        QVERIFY2(QDateTime::currentDateTimeUtc() < ends,
                 "the loan is still running when Read is offered (the machine took too long to get there)");
        QTRY_VERIFY2_WITH_TIMEOUT(QDateTime::currentDateTimeUtc() > ends.addSecs(1), "the loan's end has passed",
                                  40000);
        pressKeys({QStringLiteral("space")});
        QVERIFY2(showsTexts(session, {QStringLiteral("Book Expired")}, 20000),
                 qPrintable(QStringLiteral("the program tells the loan has ended (\"Book Expired\"); shown: ")
                            + shownTexts(session).join(u'|')));
        const QString returned = QStringLiteral("The borrowed book was returned on %1")
                                     .arg(QLocale::system().toString(ends.date(), QLocale::LongFormat));
        QTRY_VERIFY2_WITH_TIMEOUT(shownTexts(session).join(u'|').contains(returned),
                                  qPrintable(QStringLiteral("the message names the day the loan ended: \"%1\"; shown: %2")
                                                 .arg(returned, shownTexts(session).join(u'|'))),
                                  5000);
        settle(window, 1500);
        movePointer(window, Points::restingPlace(size));
        settle(window, 500);
        // The day in the message differs from run to run: a few words of
        // the whole window.
        compareWithReference(app, seen, QStringLiteral("journey-epubreader-loan-ended"));
        pressKeys({QStringLiteral("Escape")});
        QTRY_VERIFY2_WITH_TIMEOUT(!shownTexts(session).contains(QStringLiteral("Book Expired")),
                                  "Escape closes the message", 10000);
        QVERIFY2(showsShelfFrame(grab(window), shelf), "the shelf shows under the message");
        settle(window, 1000);
    }

    // In a larger window: the novel where it was left, the title page
    // turned to through the contents, the highlights panel, a search hit
    // marked, and full screen.
    void aLargerWindow()
    {
        resizeTo(largerSize);
        sizeSuffix = QStringLiteral("-1920x1050");
        openShownFromShelf(session, window, novelTitle);
        QVERIFY(!QTest::currentTestFailed());
        readerComes(app, seen, window);
        pageComes("the novel's page is drawn in the larger window");
        see(QStringLiteral("left-at"));
        clickAndSee(window, Points::readerContents(), "the contents panel opens", 0.001);
        click(window, Points::contentsEntry(0));
        see(QStringLiteral("turned"));
        clickAndSee(window, Points::readerHighlights(size), "the highlights panel opens", 0.001);
        see(QStringLiteral("highlights"));
        clickAndSee(window, Points::readerHighlights(size), "the highlights panel closes", 0.001);
        clickAndSee(window, Points::readerSearch(), "the search panel opens", 0.001);
        typeIntoField(session, QStringLiteral("Search the book"), searchedWord);
        pressKeys({QStringLiteral("Return")});
        rest();
        settle(window, 1000);
        click(window, Points::searchResult(0));
        see(QStringLiteral("search-hit"));
        QVERIFY2(findColour(grab(window), JourneySteps::searchMark, pageArea(), 4).count > 300,
                 "the hit searched for is marked on its page");
        enterAndLeaveFullScreen(QStringLiteral("search-hit"));
    }
};

QTEST_MAIN(JourneyEpubReaderTest)
#include "tst_journey_epubreader.moc"
