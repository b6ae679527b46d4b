#pragma once

// Steps that the journeys share: what a journey holds and how a guest's
// journey opens on the shelf, the account's books on the fake service,
// signing in by keyboard, and a picture of each step kept for a person to
// look at when one goes wrong.

#include "fakeservice.h"
#include "programdriver.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtGui/QColor>
#include <QtTest/QtTest>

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
                       QJsonArray{bookRecord(mobyDickId, QStringLiteral("Moby-Dick"), QStringLiteral("Herman Melville"),
                                             bytes.size(), QStringLiteral("2026-01-03T10:00:00.000Z")),
                                  bookRecord(2002, QStringLiteral("The Salt Road"), QStringLiteral("Ann Lee")),
                                  bookRecord(2003, QStringLiteral("Paper Lanterns"), QStringLiteral("Ann Lee"))});
    fake.setFile(QStringLiteral("books/%1/file").arg(mobyDickId), bytes, "application/epub+zip");
    return userId;
}

// The account's copy of the 14-page paper, a PDF.
constexpr int paperId = 2004;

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
    books.prepend(bookRecord(paperId, QStringLiteral("Trace-based Just-in-Time Type Specialization"),
                             QStringLiteral("Andreas Gal"), bytes.size(), QStringLiteral("2026-01-04T10:00:00.000Z"),
                             QStringLiteral("pdf")));
    fake.setCollection(QStringLiteral("books"), books);
    fake.setFile(QStringLiteral("books/%1/file").arg(paperId), bytes, "application/pdf");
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
// Opens the account's newest book, the first of the shelf's grid: its
// cover opens the details, whose one button holds the keyboard: Download,
// then Read once the file is here.
inline void openFirstShelfBook(QProcess &app, QByteArray &seen, FakeService &fake, int bookId, WId window)
{
    using namespace ProgramDriver;
    focusWindow(window);
    click(window, QPoint(380, 517));
    settle(window, 1500);
    keepPicture(QStringLiteral("journey-open-details"));
    keepOutput(app, seen, QStringLiteral("journey-open-details"));
    pressKeys({QStringLiteral("space")});
    QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("GET", QStringLiteral("books/%1/file").arg(bookId)) >= 1, 30000);
    // The download's progress comes to its end, and Read takes its place.
    settle(window, 3000);
    seen += app.readAll();
    keepPicture(QStringLiteral("journey-open-downloaded"));
    pressKeys({QStringLiteral("space")});
    readerComes(app, seen, window);
    settle(window, 2000);
    seen += app.readAll();
    keepPicture(QStringLiteral("journey-open-reader"), window);
}

} // namespace JourneySteps
