#pragma once

// Steps that the journeys share: what a journey holds and how a guest's
// journey opens on the shelf, the account's books on the fake service,
// signing in by keyboard, and a picture of each step kept for a person to
// look at when one goes wrong.

#include "fakeservice.h"
#include "programdriver.h"

#include <QtCore/QBuffer>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtGui/QColor>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtTest/QtTest>

#include <functional>
#include <optional>

namespace JourneySteps {

// The program's window on a fresh profile: the places the journeys click
// (ProgramDriver::Points) and their reference pictures hold for this size.
inline const QSize freshWindowSize = QSize(1375, 790);

// The green among the colours every user starts with, as the highlight
// menu shows it, and as a highlight draws it over a white page (half
// strength).
inline const QColor green = QColor(0x79, 0xcf, 0x76);
inline const QColor drawnGreen = QColor(0xbc, 0xe7, 0xba);

// What a journey through one running program holds for its slots, which run
// in order: the session (the fake service, the profile, the program and its
// output so far) and the program's window with its size.
class Journey : public QObject
{
protected:
    ProgramDriver::Session session;
    QProcess &app = session.app;
    QByteArray &seen = session.seen;
    WId window = 0;
    QSize size;

    // In a reader, the pointer off the controls, so that no hover colour is
    // in the picture.
    void restInTheReader()
    {
        ProgramDriver::movePointer(window, ProgramDriver::Points::readerRestingPlace(size));
        ProgramDriver::settle(window, 500);
    }
    // The reader's window at `to`, once it is drawn at that size and has
    // settled for `settleMs`.
    void resizeTheReaderTo(QSize to, int settleMs)
    {
        ProgramDriver::resizeWindow(window, to);
        QTRY_COMPARE_WITH_TIMEOUT(ProgramDriver::grab(window).size(), to, 10000);
        size = to;
        ProgramDriver::settle(window, settleMs);
        restInTheReader();
    }
};

// The opening of a guest's journey: the program started on a fresh profile,
// continued as a guest, the books added from this computer, and the shelf
// in a window of the fresh size, as the committed picture `shelfPicture`
// shows it.
inline void guestOnTheShelf(ProgramDriver::Session &session, WId &window, QSize &size, const QStringList &books,
                            const QString &shelfPicture)
{
    ProgramDriver::guestWithBooks(session, window, size, books);
    QCOMPARE(size, freshWindowSize);
    ProgramDriver::compareWithReference(session.app, session.seen, shelfPicture);
}

inline const QString email = QStringLiteral("reader@example.org");
inline const QString password = QStringLiteral("password1");
// The account's copy of the sample novel, served by the fake service.
constexpr int mobyDickId = 2001;
inline const QString mobyDickTitle = QStringLiteral("Moby-Dick");

inline QJsonObject bookRecord(int id, const QString &title, const QString &author, qint64 size = 0,
                              const QString &addedAt = QStringLiteral("2026-01-02T10:00:00.000Z"),
                              const QString &format = QStringLiteral("epub"))
{
    QJsonObject book{{QStringLiteral("id"), id},
                     {QStringLiteral("title"), title},
                     {QStringLiteral("authors"), QJsonArray{QJsonObject{{QStringLiteral("name"), author}}}},
                     {QStringLiteral("format"), format},
                     {QStringLiteral("added_at"), addedAt}};
    if (size > 0)
        book.insert(QStringLiteral("size"), size);
    return book;
}

// An account with the sample novel and two more books on the service; the
// novel's file is served at its address. Answers the account's id, or 0
// (the running test has failed) when the novel is missing.
inline int seedAccount(FakeService &fake)
{
    QFile file(ProgramDriver::dataFile(QStringLiteral("epub/moby-dick.epub")));
    if (!file.open(QIODevice::ReadOnly)) {
        QTest::qFail("the sample novel cannot be read", __FILE__, __LINE__);
        return 0;
    }
    const QByteArray bytes = file.readAll();
    const int userId = fake.addUser(email, password).value(QLatin1String("id")).toInt();
    fake.setCollection(QStringLiteral("books"),
                       QJsonArray{bookRecord(mobyDickId, mobyDickTitle, QStringLiteral("Herman Melville"),
                                             bytes.size(), QStringLiteral("2026-01-03T10:00:00.000Z")),
                                  bookRecord(2002, QStringLiteral("The Salt Road"), QStringLiteral("Ann Lee")),
                                  bookRecord(2003, QStringLiteral("Paper Lanterns"), QStringLiteral("Ann Lee"))});
    fake.setFile(QStringLiteral("books/%1/file").arg(mobyDickId), bytes, "application/epub+zip");
    return userId;
}

// The account's copy of the 14-page paper, a PDF.
constexpr int paperId = 2004;
inline const QString paperTitle = QStringLiteral("Trace-based Just-in-Time Type Specialization");

// Adds the 14-page paper (tests/data) to a seeded account as its newest
// book, the first of the shelf's grid, and serves its file. Answers false
// (the running test has failed) when the file cannot be read.
inline bool addAccountPaper(FakeService &fake)
{
    QFile file(QStringLiteral(PAPERLOOM_SOURCE_DIR "/tests/data/pdf/compressed.tracemonkey-pldi-09.pdf"));
    if (!file.open(QIODevice::ReadOnly)) {
        QTest::qFail("the 14-page paper in tests/data/pdf cannot be read", __FILE__, __LINE__);
        return false;
    }
    const QByteArray bytes = file.readAll();
    QJsonArray books = fake.collection(QStringLiteral("books"));
    books.prepend(bookRecord(paperId, paperTitle,
                             QStringLiteral("Andreas Gal"), bytes.size(), QStringLiteral("2026-01-04T10:00:00.000Z"),
                             QStringLiteral("pdf")));
    fake.setCollection(QStringLiteral("books"), books);
    fake.setFile(QStringLiteral("books/%1/file").arg(paperId), bytes, "application/pdf");
    return true;
}

// A picture as the bytes of a PNG file, for the books the journeys write.
inline QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Clicks the shown item of that accessible name (a button, a tab, a menu
// entry) in its middle, once it is shown; fails the running test, naming
// it, when it does not show within ten seconds.
inline void clickItem(ProgramDriver::Session &session, WId window, const QString &name)
{
    std::optional<ProgramDriver::FocusedItem> place;
    QTRY_VERIFY2_WITH_TIMEOUT((place = ProgramDriver::shownItemPlace(session, name)).has_value(),
                              qPrintable(QStringLiteral("\"%1\" is shown").arg(name)), 10000);
    ProgramDriver::click(window, place->place.center());
}

// An EPUB's search hit gone to is marked in this colour on the white paper.
inline const QColor searchMark = QColor(191, 215, 255);

// The program's window given the size of the screen the journey runs on
// (the test's environment asks for it), settled, the pointer at rest:
// `size` becomes that size, and the answer is the window's picture then (a
// null picture, the test failed, where the window does not take it).
inline QImage windowAtScreenSize(WId window, QSize &size)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize largest = screen ? screen->size() : QSize();
    ProgramDriver::resizeWindow(window, largest);
    QDeadlineTimer deadline(10000);
    while (ProgramDriver::grab(window).size() != largest && !deadline.hasExpired())
        QTest::qWait(100);
    if (ProgramDriver::grab(window).size() != largest) {
        QTest::qFail("the window takes the screen's size", __FILE__, __LINE__);
        return {};
    }
    size = largest;
    ProgramDriver::settle(window, 1500);
    ProgramDriver::movePointer(window, ProgramDriver::Points::restingPlace(size));
    ProgramDriver::settle(window, 500);
    return ProgramDriver::grab(window);
}

// The program started again on the profile (its accessibility on or off as
// the profile says), its window at the screen's size and settled: `window`
// and `size` become the new window's, and the answer is its picture then
// (a null picture, the test failed, where it does not come).
inline QImage restartAtScreenSize(ProgramDriver::Session &session, WId &window, QSize &size)
{
    session.restart();
    if (QTest::currentTestFailed())
        return {};
    window = ProgramDriver::waitForVisibleWindow();
    if (!window) {
        QTest::qFail("the program's window comes back", __FILE__, __LINE__);
        return {};
    }
    return windowAtScreenSize(window, size);
}

// Opens the book whose card is at `card` on the shelf (read beforehand by
// ProgramDriver::shelfCardPlace), by its place alone, as where the
// program's accessibility is off: its details come at the click, with
// "Read" taking the keyboard, and the key opens it.
inline void openByCard(WId window, QRect card)
{
    const QImage shelf = ProgramDriver::grab(window);
    ProgramDriver::focusWindow(window);
    ProgramDriver::click(window, ProgramDriver::Points::shelfCover(card));
    QVERIFY2(ProgramDriver::waitForChange(window, shelf, 0.05, 30000), "the book's details come up");
    ProgramDriver::settle(window, 700);
    ProgramDriver::pressKeys({QStringLiteral("space")});
}

// What the program tells once a book is open at its first chapter.
inline const QByteArray openedAtFirstChapter = "\"chapter_index\":0";

// Whether the program's output after its first `from` bytes comes to hold
// `text` within `timeoutMs`.
inline bool outputAfter(ProgramDriver::Session &session, qsizetype from, const QByteArray &text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (session.seen.indexOf(text, from) < 0) {
        if (deadline.hasExpired() || session.app.state() == QProcess::NotRunning)
            return false;
        QTest::qWait(50);
        session.seen += session.app.readAll();
    }
    return true;
}

// Keeps a picture of the window in the artefacts and answers it.
inline QImage keepPicture(const QString &name, WId window = 0)
{
    QDir().mkpath(QStringLiteral(PAPERLOOM_ARTEFACT_DIR));
    const QImage picture = ProgramDriver::grab(window ? window : ProgramDriver::visibleWindow());
    picture.save(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/") + name + QStringLiteral(".png"));
    return picture;
}

// Keeps the program's output so far in the artefacts.
inline void keepOutput(QProcess &app, QByteArray &seen, const QString &name)
{
    seen += app.readAll();
    QDir().mkpath(QStringLiteral(PAPERLOOM_ARTEFACT_DIR));
    QFile file(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/") + name + QStringLiteral(".log"));
    if (file.open(QIODevice::WriteOnly))
        file.write(seen);
}

// Watches the window for 20 s until the shelf's frame shows, settled, as it
// does in `shelf`: the answer's `ms` is -1 where it never does.
inline ProgramDriver::Seen watchForTheShelf(ProgramDriver::Session &session, const QImage &shelf)
{
    return ProgramDriver::watchWindow(session.app, session.seen,
                                      [&](const QImage &now) { return ProgramDriver::showsShelfFrame(now, shelf); },
                                      20000);
}

// Back from the reader until the shelf's frame shows as it does in `shelf`;
// where it does not, what the window showed and the program's output are
// kept as "journey-not-back". Back is clicked once the window has stood
// still for a second, as a person clicks it once the reader shows: the
// stack of pages takes no click while a page slides in, and a book's text
// is heard, where a screen reader listens, as soon as the page has it.
inline void backToTheShelf(ProgramDriver::Session &session, WId window, const QImage &shelf)
{
    ProgramDriver::settle(window, 1000, 10000);
    ProgramDriver::click(window, ProgramDriver::Points::readerBack());
    const bool back = watchForTheShelf(session, shelf).ms >= 0;
    if (!back) {
        keepPicture(QStringLiteral("journey-not-back"), window);
        keepOutput(session.app, session.seen, QStringLiteral("journey-not-back"));
    }
    QVERIFY2(back, "Back leaves the book for the shelf");
}

// Right pressed, as a reader turns, page by page until the reader tells
// that it shows chapter `chapter` (a few presses at most; one more than
// needed finds the book's last page and does nothing), six at the most:
// the milliseconds that took, or -1 where it never came. `presses` counts
// the keys pressed.
inline qint64 turnToChapter(ProgramDriver::Session &session, int chapter, int &presses)
{
    QProcess &app = session.app;
    QByteArray &seen = session.seen;
    const QByteArray turnedTo = "\"chapter_index\":" + QByteArray::number(chapter);
    const qsizetype pressed = seen.size();
    QElapsedTimer answer;
    answer.start();
    presses = 0;
    while (seen.indexOf(turnedTo, pressed) < 0 && presses < 6 && app.state() == QProcess::Running) {
        ProgramDriver::pressKeys({QStringLiteral("Right")});
        ++presses;
        QDeadlineTimer deadline(presses < 6 ? 3000 : 30000);
        while (seen.indexOf(turnedTo, pressed) < 0 && !deadline.hasExpired() && app.state() == QProcess::Running) {
            QTest::qWait(100);
            seen += app.readAll();
        }
    }
    return seen.indexOf(turnedTo, pressed) >= 0 ? answer.elapsed() : -1;
}

// The program started again on the profile with its accessibility on or
// off, its window at the screen's size, and the plain book `plainTitle`
// read and closed, as a journey begins (what the reader keeps once it has
// been used is then in what the program comes back to): found by its
// title and known by its text `plainText` where the accessibility is on,
// opened by its card's place `plainCard` where it is off. `window` and
// `size` become the new window's; the answer is the shelf's picture.
inline QImage startAgain(ProgramDriver::Session &session, WId &window, QSize &size, bool accessible,
                         const QString &plainTitle, const QString &plainText, QRect plainCard)
{
    session.profile.accessible = accessible;
    const QImage shelf = restartAtScreenSize(session, window, size);
    if (QTest::currentTestFailed())
        return {};
    if (accessible) {
        ProgramDriver::focusWindow(window);
        ProgramDriver::openShownFromShelf(session, window, plainTitle);
        if (QTest::currentTestFailed())
            return {};
        if (!ProgramDriver::showsTexts(session, {plainText}, 60000)) {
            QTest::qFail("the plain book reads", __FILE__, __LINE__);
            return {};
        }
    } else {
        if (!ProgramDriver::shownItems(session).isEmpty()) {
            QTest::qFail("the program shows a screen reader nothing", __FILE__, __LINE__);
            return {};
        }
        openByCard(window, plainCard);
        if (QTest::currentTestFailed())
            return {};
        if (!outputAfter(session, 0, openedAtFirstChapter, 60000)) {
            QTest::qFail("the plain book opens", __FILE__, __LINE__);
            return {};
        }
        ProgramDriver::settle(window, 1500);
    }
    backToTheShelf(session, window, shelf);
    return shelf;
}

// The program as a journey's row reads a book: its accessibility on as a
// screen reader has it (the program started again so where a row before
// turned it off), or, where no screen reader reads, started again with it
// off, the cards of the book `title` and of the plain book found first
// while it is on. `shelf` becomes the shelf's picture after a start. The
// answer is where the book's card is where no screen reader reads (none
// where one does, or the test failed).
inline std::optional<QRect> startedToRead(ProgramDriver::Session &session, WId &window, QSize &size, QImage &shelf,
                                          bool screenReader, const QString &title, const QString &plainTitle,
                                          const QString &plainText)
{
    if (!session.profile.accessible) {
        shelf = startAgain(session, window, size, true, plainTitle, plainText, {});
        if (QTest::currentTestFailed())
            return std::nullopt;
    }
    if (screenReader)
        return std::nullopt;
    ProgramDriver::focusWindow(window);
    const std::optional<QRect> plainCard = ProgramDriver::shelfCardPlace(session, plainTitle);
    const std::optional<QRect> card = ProgramDriver::shelfCardPlace(session, title);
    if (!plainCard || !card) {
        QTest::qFail("the shelf shows the books' cards", __FILE__, __LINE__);
        return std::nullopt;
    }
    shelf = startAgain(session, window, size, false, plainTitle, plainText, *plainCard);
    if (QTest::currentTestFailed())
        return std::nullopt;
    return card;
}

// The end of a journey: the program stopped, its output kept under `name`,
// and no fault of its scripts in that output.
inline void endJourney(QProcess &app, QByteArray &seen, const QString &name)
{
    if (app.state() != QProcess::NotRunning)
        ProgramDriver::stop(app);
    keepOutput(app, seen, name);
    for (const char *fault : {"ReferenceError", "TypeError"})
        QVERIFY2(!seen.contains(fault), seen.constData());
}

// The program started on its profile with a library it cannot open: waits
// until it says so, with no window of the library opened (fails the running
// test otherwise), and gives how long that took from the start. The
// session's `seen` holds what it said from that start on.
inline void startRefused(ProgramDriver::Session &session, qint64 &took)
{
    session.seen.clear();
    QElapsedTimer clock;
    clock.start();
    session.start();
    QVERIFY2(ProgramDriver::waitForOutput(session.app, session.seen, "The library cannot be opened:", 60000),
             session.seen.constData());
    took = clock.elapsed();
    QVERIFY2(!session.seen.contains("Window shown: main window")
                 && !session.seen.contains("Window shown: sign-in window"),
             "no window of the library opens on it");
}

inline FakeRequest lastRequest(const FakeService &fake, const QByteArray &method, const QString &path)
{
    const QList<FakeRequest> all = fake.requests();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (it->method == method && it->pathString() == path)
            return *it;
    }
    return FakeRequest();
}

// The sign-in window, by keyboard: the e-mail field has the keyboard when
// the window opens; Return asks the service how this account signs in, and
// the password step takes the keyboard once it answers.
inline void signInByKeyboard(ProgramDriver::Session &session)
{
    using namespace ProgramDriver;
    auto &[fake, profile, app, seen] = session;
    QVERIFY2(waitForOutput(app, seen, "Window shown: sign-in window", 90000), seen.constData());
    const WId window = waitForVisibleWindow();
    QVERIFY(window);
    focusWindow(window);
    const int challenges = fake.requestCount("POST", QStringLiteral("auth/email-challenge"));
    typeIntoField(session, QStringLiteral("Email"), email);
    pressKeys({QStringLiteral("Return")});
    QTRY_COMPARE_WITH_TIMEOUT(fake.requestCount("POST", QStringLiteral("auth/email-challenge")), challenges + 1,
                              20000);
    const int sessions = fake.requestCount("POST", QStringLiteral("auth/sessions"));
    // The password step comes in once the service has answered. Its field
    // is not read over AT-SPI (a password's text never is, and the bridge
    // does not report its focus): the window coming to rest tells it is
    // there, and the service's request below shows whether every key
    // arrived.
    settle(window, 1000);
    typeText(password);
    pressKeys({QStringLiteral("Return")});
    QTRY_COMPARE_WITH_TIMEOUT(fake.requestCount("POST", QStringLiteral("auth/sessions")), sessions + 1, 20000);
    const QJsonObject sent = lastRequest(fake, "POST", QStringLiteral("auth/sessions")).json().toObject();
    QCOMPARE(sent.value(QLatin1String("email")).toString(), email);
    QCOMPARE(sent.value(QLatin1String("password")).toString(), password);
    QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 30000), seen.constData());
    // The password never reaches the output.
    QVERIFY(!seen.contains(password.toUtf8()));
}

// The focus events a screen reader's listener heard from its `from`th
// event on.
inline QList<ProgramDriver::HeardEvent> focusesSince(const ProgramDriver::ScreenReaderListener &listener,
                                                     qsizetype from)
{
    QList<ProgramDriver::HeardEvent> focuses;
    const QList<ProgramDriver::HeardEvent> told = listener.eventsTold();
    for (qsizetype i = from; i < told.size(); ++i) {
        if (told[i].kind == QLatin1String("Focus:Focus"))
            focuses << told[i];
    }
    return focuses;
}

// Waits for a focus event a screen reader's listener heard from its
// `from`th event on that `wanted` takes; answers it, or none once
// `timeoutMs` went by.
inline std::optional<ProgramDriver::HeardEvent>
focusHeard(const ProgramDriver::ScreenReaderListener &listener, qsizetype from,
           const std::function<bool(const ProgramDriver::HeardEvent &)> &wanted, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    do {
        for (const ProgramDriver::HeardEvent &event : focusesSince(listener, from)) {
            if (wanted(event))
                return event;
        }
        QTest::qWait(50);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

// Presses `key` and waits for the named focus event it brings; none when
// none comes within `timeoutMs`.
inline std::optional<ProgramDriver::HeardEvent> pressAndHear(const ProgramDriver::ScreenReaderListener &listener,
                                                             const QString &key, int timeoutMs = 5000)
{
    const qsizetype from = listener.eventsTold().size();
    ProgramDriver::pressKeys({key}, 0);
    return focusHeard(
        listener, from, [](const ProgramDriver::HeardEvent &event) { return !event.name.isEmpty(); }, timeoutMs);
}

// Signs out through the user menu at the header's right end, and waits for
// the sign-in window.
inline void signOutThroughTheUserMenu(QProcess &app, QByteArray &seen)
{
    using namespace ProgramDriver;
    const WId window = waitForVisibleWindow();
    QVERIFY(window);
    const int width = grab(window).width();
    click(window, QPoint(width - 44, 31));
    settle(window, 800);
    keepPicture(QStringLiteral("journey-account-user-menu"), window);
    // The menu opens below the button, right-aligned: Settings, Sign Out.
    click(window, QPoint(width - 90, 118));
    QVERIFY2(waitForOutput(app, seen, "Window shown: sign-in window", 30000), seen.constData());
}

// The reader names its window after the book: the window is found once,
// on the shelf, and followed by its id.
// Opens an account's book that is not on this computer yet, as a person
// does once the shelf shows it: found by its card where it rests, its cover
// opens the details, whose one button holds the keyboard: Download, then
// Read once the file is here. Each press waits for what it is pressed on
// (the program's window is drawn, and its shelf filled, later on a busy
// machine).
inline void downloadAndRead(ProgramDriver::Session &session, WId window, const QString &title, int bookId)
{
    using namespace ProgramDriver;
    QProcess &app = session.app;
    QByteArray &seen = session.seen;
    QVERIFY(window);
    focusWindow(window);
    QVERIFY2(clickShelfCard(session, window, title),
             qPrintable(QStringLiteral("the shelf shows a card of %1, and it stays in one place").arg(title)));
    const bool details = waitForItemFocus(session, QStringLiteral("Download"));
    keepPicture(QStringLiteral("journey-open-details"), window);
    keepOutput(app, seen, QStringLiteral("journey-open-details"));
    QVERIFY2(details, qPrintable(QStringLiteral("the details of %1: their \"Download\" has the keyboard").arg(title)));
    pressKeys({QStringLiteral("space")});
    QTRY_VERIFY2_WITH_TIMEOUT(session.fake.requestCount("GET", QStringLiteral("books/%1/file").arg(bookId)) >= 1,
                              qPrintable(QStringLiteral("the file of %1 is asked of the service").arg(title)), 30000);
    const bool downloaded = waitForItemFocus(session, QStringLiteral("Read"), 30000);
    seen += app.readAll();
    keepPicture(QStringLiteral("journey-open-downloaded"), window);
    QVERIFY2(downloaded, qPrintable(QStringLiteral("%1 downloaded: \"Read\" has the keyboard").arg(title)));
    pressKeys({QStringLiteral("space")});
    readerComes(app, seen, window);
    settle(window, 2000);
    seen += app.readAll();
    keepPicture(QStringLiteral("journey-open-reader"), window);
}

// Leaves the book shown, by the reader's Back (`key` empty) or by a key
// (such as "alt+Left"), waits for the shelf's frame as `shelf` shows it and
// gives the reader's items `goneMs` to go. Fails the running test when the
// program ended meanwhile (its output kept as `name` + "-ended"), when the
// shelf did not come back (a picture kept as `name` + "-not-back") or when a
// crash was recorded; `what` says which leave it was.
inline void leaveForTheShelf(ProgramDriver::Session &session, WId window, const QImage &shelf, const QString &key,
                             int goneMs, const QString &name, const QString &what)
{
    using namespace ProgramDriver;
    QProcess &app = session.app;
    QByteArray &seen = session.seen;
    if (key.isEmpty())
        click(window, Points::readerBack());
    else
        pressKeys({key}, 0);
    const Seen back = watchForTheShelf(session, shelf);
    if (back.ms >= 0)
        QTest::qWait(goneMs);
    seen += app.readAll();
    if (app.state() != QProcess::Running) {
        keepOutput(app, seen, name + QStringLiteral("-ended"));
        QFAIL(qPrintable(QStringLiteral("the program ended (%1, crash records: %2) as a book was left: %3")
                             .arg(app.exitCode())
                             .arg(crashRecords(session.profile).join(u' '), what)));
    }
    if (back.ms < 0)
        keepPicture(name + QStringLiteral("-not-back"), window);
    QVERIFY2(back.ms >= 0, qPrintable(what));
    QVERIFY2(crashRecords(session.profile).isEmpty(), qPrintable(crashRecords(session.profile).join(u' ')));
}

// The novel, the paper and the comic of the journeys that read one of each
// kind, newest last.
inline QStringList novelPaperAndComic()
{
    return {ProgramDriver::dataFile(QStringLiteral("epub/moby-dick.epub")),
            ProgramDriver::dataFile(QStringLiteral("pdf/compressed.tracemonkey-pldi-09.pdf")),
            ProgramDriver::dataFile(QStringLiteral("comic/Captain_Science__001.cbz"))};
}
// Their cards' names on the shelf, by tile, newest first: the comic, the
// paper, the novel.
inline QString novelPaperAndComicTitle(int tile)
{
    static const char *const titles[] = {"Captain Science 1 The Beginning; The End", "compressed.tracemonkey-pldi-09",
                                         "Moby-Dick"};
    return QLatin1String(titles[tile]);
}

// Whether the item lies in the shelf's panel as a person sees it: right of
// the side column, below the app header, within the window.
inline bool inSight(const ProgramDriver::FocusedItem &item, QSize window)
{
    return QRect(248, 64, window.width() - 248, window.height() - 64).contains(item.place);
}

// Waits a while for the keyboard to come to the shelf's card of the book
// whose name holds `title`, in sight; what was wrong, or nothing.
inline QString keyboardOnCardOf(const ProgramDriver::Session &session, const QString &title, QSize window)
{
    QElapsedTimer waited;
    waited.start();
    auto focused = ProgramDriver::focusedItem(session);
    while (!(focused && focused->name.contains(title)) && waited.elapsed() < 10000) {
        QTest::qWait(250);
        focused = ProgramDriver::focusedItem(session);
    }
    if (!focused)
        return QStringLiteral("the keyboard is on nothing");
    if (!focused->name.contains(title))
        return QStringLiteral("the keyboard is on \"%1\"").arg(focused->name);
    if (!inSight(*focused, window))
        return QStringLiteral("the card \"%1\" is out of sight").arg(focused->name);
    return QString();
}

// Ctrl+Q from inside a book: the program ends by itself, its output kept
// under `name`, with status 0 and no crash recorded.
inline void quitFromInsideABook(ProgramDriver::Session &session, const QString &name)
{
    QProcess &app = session.app;
    ProgramDriver::pressKeys({QStringLiteral("ctrl+q")}, 0);
    QVERIFY2(app.waitForFinished(60000), "Ctrl+Q ends the program");
    session.seen += app.readAll();
    keepOutput(app, session.seen, name);
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    const QStringList records = ProgramDriver::crashRecords(session.profile);
    QVERIFY2(records.isEmpty(), qPrintable(records.join(u' ')));
}

// ---- The novel's extracts, where the journeys that mark the novel mark it.

// The last line of the quotation from "Paradise Lost" on the spread of the
// novel's extracts, right page ("Created hugest that swim the ocean
// stream."), in the fresh window: from just before its start to just past
// its end, and the line itself.
inline const QPoint extractsSentenceStart = QPoint(766, 190);
inline const QPoint extractsSentenceEnd = QPoint(1112, 191);
inline const QRect extractsSentenceArea = QRect(QPoint(772, 182), QPoint(1100, 197));
// The note the journeys give the sentence's highlight.
inline const QString extractsNote = QStringLiteral("Whales, first of all");
// The highlights panel's first entry (its quote and its note, not its time).
inline const QRect highlightsPanelFirstEntry = QRect(QPoint(225, 155), QPoint(950, 220));

// From where the novel opens, its pages turned by the arrow key to the
// spread of its extracts as the committed picture
// "journey-marks-novel-extracts" shows it: a press may land while the book
// is still settling, so the pages turn until the spread is the one of the
// picture, twelve presses at most (seven without the picture, while
// references are renewed).
inline void turnToTheExtracts(WId window, QSize size)
{
    using namespace ProgramDriver;
    const QImage extracts(QStringLiteral(PAPERLOOM_REFERENCE_DIR "/journey-marks-novel-extracts.png"));
    const int turns = extracts.isNull() ? 7 : 12;
    for (int i = 0; i < turns; ++i) {
        const QImage before = grab(window);
        pressKeys({QStringLiteral("Right")}, 200);
        QVERIFY2(waitForChange(window, before, 0.005, 30000), "the page turns");
        settle(window, 1200);
        movePointer(window, Points::restingPlace(size));
        QTest::qWait(300);
        if (!extracts.isNull() && differingShare(grab(window), extracts) < 0.02)
            break;
    }
}

// On the extracts' spread: the sentence chosen by dragging the pointer over
// it brings the highlight menu, whose green colours it; the menu closes and
// the highlight is kept (the program's first highlight).
inline void markTheSentenceGreen(QProcess &app, QByteArray &seen, WId window, QSize size)
{
    using namespace ProgramDriver;
    const qsizetype before = seen.size();
    drag(window, extractsSentenceStart, extractsSentenceEnd);
    QVERIFY2(waitForOutput(app, seen, "didFinishSelectText:", 10000), seen.constData() + before);
    const Seen menu = watchWindow(
        app, seen, [&](const QImage &now) { return findColour(now, green, now.rect(), 4).count > 100; }, 30000);
    QVERIFY2(menu.ms >= 0, "the highlight menu shows its green");
    keepPicture(QStringLiteral("journey-marks-novel-menu"), window);
    click(window, findColour(menu.picture, green, menu.picture.rect(), 4).centre);
    settle(window, 1000);
    pressKeys({QStringLiteral("Escape")}, 0);
    settle(window, 1500);
    movePointer(window, Points::restingPlace(size));
    settle(window, 500);
    const QImage marked = grab(window);
    QVERIFY2(findColour(marked, drawnGreen, extractsSentenceArea, 12).count > extractsSentenceArea.width() * 4,
             "the sentence is drawn green");
    QVERIFY2(findColour(marked, green, marked.rect(), 4).count < 20, "the menu has gone");
    QVERIFY2(waitForOutput(app, seen, "drawKeptHighlight: highlight 1 added", 10000), seen.constData() + before);
    keepOutput(app, seen, QStringLiteral("journey-marks-novel-highlight"));
}

// The highlights panel lists the sentence; its note button opens the note
// dialog, where the note typed is kept by Update and shown in the list, as
// the committed picture "journey-marks-novel-highlights" shows it. The
// panel closes again.
inline void noteTheHighlight(ProgramDriver::Session &session, WId window, QSize size)
{
    using namespace ProgramDriver;
    clickAndSee(window, Points::readerHighlights(size), "the highlights panel opens", 0.05);
    movePointer(window, Points::restingPlace(size));
    settle(window, 500);
    clickAndSee(window, Points::highlightsPanelFirstNote(size), "the note dialog opens", 0.05);
    typeIntoField(session, QStringLiteral("Note"), extractsNote);
    clickAndSee(window, Points::noteDialogUpdate(size), "the note dialog closes", 0.05);
    movePointer(window, Points::restingPlace(size));
    settle(window, 500);
    compareWithReference(session.app, session.seen, QStringLiteral("journey-marks-novel-highlights"));
    QVERIFY2(regionMatchesReference(window, QStringLiteral("journey-marks-novel-highlights"),
                                    highlightsPanelFirstEntry),
             "the highlight is listed with its note");
    clickAndSee(window, Points::readerHighlights(size), "the highlights panel closes", 0.05);
}

// The share of the region's pixels that are more green than red and blue,
// as a green highlight tints the page under it (its text too).
inline double greenShare(const QImage &picture, const QRect &region)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRect area = region.intersected(image.rect());
    if (area.isEmpty())
        return 0;
    qint64 green = 0;
    for (int row = area.top(); row <= area.bottom(); ++row) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(row));
        for (int col = area.left(); col <= area.right(); ++col)
            green += qGreen(line[col]) > qRed(line[col]) + 25 && qGreen(line[col]) > qBlue(line[col]) + 25;
    }
    return double(green) / (double(area.width()) * area.height());
}

// The search panel opened, `word` searched and its results listed, then the
// result `hit` gone to, which lies on page 2: each screen against its
// picture, `pictures` + "-search-results" and "-search-hit". `rest` takes the
// pointer off the page and lets the window settle.
inline void searchToAHitOnPageTwo(ProgramDriver::Session &session, WId window, const QString &word, int hit,
                                  const QString &pictures, const std::function<void()> &rest)
{
    using namespace ProgramDriver;
    clickAndSee(window, Points::readerSearch(), "the search panel opens", 0.001);
    typeIntoField(session, QStringLiteral("Search the book"), word);
    pressKeys({QStringLiteral("Return")});
    rest();
    compareWithReference(session.app, session.seen, pictures + QStringLiteral("-search-results"));
    const qsizetype before = session.seen.size();
    click(window, Points::searchResult(hit, false));
    rest();
    compareWithReference(session.app, session.seen, pictures + QStringLiteral("-search-hit"));
    QVERIFY2(session.seen.indexOf("currentPage changed to  1", before) >= 0, "the hit's page is page 2");
}

} // namespace JourneySteps
