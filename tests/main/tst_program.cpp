#include "fakeservice.h"
#include "programdriver.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

#include <unistd.h>

using namespace ProgramDriver;

// The built program on the test X server, on a fresh profile whose settings
// point it at the fake service on loopback: what window ends the splash,
// a second start raising it, and a data folder it cannot use.
class ProgramTest : public QObject
{
    Q_OBJECT

private slots:
    void freshProfileEndsItsSplashWithTheSignInWindow()
    {
        Session session;
        session.begin();
        auto &[fake, profile, app, seen] = session;
        session.start();
        QVERIFY2(waitForOutput(app, seen, "Window shown: sign-in window", 90000), seen.constData());
        QVERIFY2(waitForOutput(app, seen, "Splash shown", 30000), seen.constData());
        QVERIFY(!seen.contains("Window shown: main window"));
        // What a screen reader reads of the window: its title and the way
        // on without an account.
        QVERIFY(showsTexts(session, {QStringLiteral("Sign in to Paperloom!"),
                                     QStringLiteral("Continue without an account")}));
        // The program asked the fake service, not the built-in address.
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("GET", QStringLiteral("app/versions")) >= 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("GET", QStringLiteral("updates/release/latest.json")) >= 1, 20000);
        for (const char *fault : {"is not a type", "unavailable", "ReferenceError", "TypeError"})
            QVERIFY2(!seen.contains(fault), seen.constData());
        stop(app);
    }

    void secondStartRaisesTheWindowThatIsUp()
    {
        Session session;
        session.begin();
        auto &[fake, profile, first, seen] = session;
        session.start();
        QVERIFY2(waitForOutput(first, seen, "Window shown: sign-in window", 90000), seen.constData());

        QProcess second;
        start(second, profile);
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(waitForOutput(first, seen, "Raising window: \"signInWindow\"", 30000), seen.constData());
        QCOMPARE(first.state(), QProcess::Running);
        stop(first);
    }

    void unusableDataFolderShowsTheErrorWindow()
    {
        Session session;
        session.begin();
        auto &[fake, profile, app, seen] = session;
        // The data folder is a plain file: nothing can be made below it.
        profile.dataHome = profile.home.filePath(QStringLiteral("not-a-folder"));
        QFile blocker(profile.dataHome);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("x");
        blocker.close();
        session.start();
        QVERIFY2(waitForOutput(app, seen, "The library cannot be opened:", 90000), seen.constData());
        QVERIFY2(waitForOutput(app, seen, "Splash shown", 30000), seen.constData());
        const QByteArray reason = seen.mid(seen.indexOf("The library cannot be opened:"), 400);
        QVERIFY2(reason.contains("unable to open database file") && reason.contains("Failed to create DB connection"),
                 reason.constData());
        QVERIFY(!seen.contains("Window shown: sign-in window"));
        QVERIFY(!seen.contains("Window shown: main window"));
        QCOMPARE(app.state(), QProcess::Running);

        // Quit, pressed as a person would: the window takes the keyboard and
        // its one button answers the space bar.
        const WId window = waitForVisibleWindow();
        QVERIFY(window);
        focusWindow(window);
        pressKeys({QStringLiteral("space")});
        // (waitForFinished answers false for a program that has already ended.)
        QVERIFY2(app.state() == QProcess::NotRunning || app.waitForFinished(15000), "the program quits");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }

    // Going on without an account as a person would, from the keyboard: the
    // sign-in window's "Continue without an account" is the third stop of
    // Tab. The guest's bookshelf is empty, with Add Books and Sign In.
    void guestGetsAnEmptyBookshelf()
    {
        Session session;
        session.begin();
        auto &[fake, profile, app, seen] = session;
        session.start();
        continueAsGuest(session);
        // A guest asks the service for nothing.
        QCOMPARE(fake.requestCount("POST", QStringLiteral("books/search")), 0);
        compareWithReference(app, seen, QStringLiteral("bookshelf-guest"));
        // Read as a screen reader reads it: the empty shelf's words and its
        // two ways on, and nothing of the sign-in window that has gone.
        QVERIFY(showsTexts(session, {QStringLiteral("This is your shelf. Add your own eBooks to start reading."),
                                     QStringLiteral("Add Books"), QStringLiteral("Sign In")}));
        QVERIFY(!shownTexts(session).contains(QStringLiteral("Continue without an account")));
        stop(app);
    }

    // Started by the superuser as the set-up scripts do, without the web
    // engine's sandbox switch in the environment: an EPUB still opens to its
    // first page instead of ending the program.
    void superuserOpensAnEpub()
    {
        if (::geteuid() != 0)
            QSKIP("only the superuser's start differs");
        Session session;
        session.begin();
        auto &[fake, profile, app, seen] = session;
        const QByteArray kept = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        session.start();
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", kept);
        continueAsGuest(session);
        const WId window = waitForVisibleWindow();
        QVERIFY(window);
        addBooks(session, window, {dataFile(QStringLiteral("epub/moby-dick.epub"))});
        QTest::qWait(1500);
        openFromShelf(window, 0);
        readerComes(app, seen, window);
        const Seen page = watchWindow(app, seen, titlePageDrawn, 30000);
        QVERIFY2(page.ms >= 0, seen.right(3000).constData());
        QCOMPARE(app.state(), QProcess::Running);
        QVERIFY(seen.contains("the web engine runs without its sandbox"));
        stop(app);
    }

    // Opened with a sign-in link as the desktop hands one over: the fake
    // sees the link's sign-in and a book search with the account's token, and
    // the bookshelf shows the account's books.
    void linkSignInShowsTheAccountsBooks()
    {
        Session session;
        session.begin();
        auto &[fake, profile, app, seen] = session;
        const int userId = fake.addUser(QStringLiteral("reader@example.org"), QStringLiteral("password1"))
                               .value(QLatin1String("id"))
                               .toInt();
        QJsonArray books;
        static const char *const titles[] = {"Tidewater", "The Salt Road", "Paper Lanterns", "North of Nowhere",
                                             "A Quiet Harbour", "Clockwork Orchard", "Glass Rivers",
                                             "The Last Cartographer", "Winter Letters", "Small Hours",
                                             "Open Fields", "Lamplight"};
        int id = 1001;
        for (const char *title : titles) {
            books.append(QJsonObject{{QStringLiteral("id"), id++},
                                     {QStringLiteral("title"), QString::fromUtf8(title)},
                                     {QStringLiteral("authors"), QJsonArray{QJsonObject{{QStringLiteral("name"),
                                                                                        QStringLiteral("Ann Lee")}}}},
                                     {QStringLiteral("format"), QStringLiteral("epub")},
                                     {QStringLiteral("added_at"), QStringLiteral("2026-01-02T10:00:00.000Z")}});
        }
        fake.setCollection(QStringLiteral("books"), books);
        const QString link = session.startWithSignInLink(userId);
        QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 90000), seen.constData());
        QVERIFY(!seen.contains("Window shown: sign-in window"));
        QCOMPARE(fake.requestCount("POST", QStringLiteral("auth/link-sessions")), 1);
        QVERIFY(!seen.contains(link.toUtf8()));

        // The search carries the token the link's sign-in gave.
        QString token;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const FakeRequest &r : fake.requests()) {
                    if (r.method == "POST" && r.pathString() == QLatin1String("books/search")
                        && r.header("authorization").startsWith("Bearer ")) {
                        token = QString::fromUtf8(r.header("authorization").mid(7));
                        return true;
                    }
                }
                return false;
            }(),
            30000);
        QVERIFY(fake.isValidToken(token));
        QVERIFY(!seen.contains(token.toUtf8()));

        // The picture of the bookshelf, against the committed one.
        compareWithReference(app, seen, QStringLiteral("bookshelf-link-signin"));
        stop(app);
    }
};

QTEST_MAIN(ProgramTest)
#include "tst_program.moc"
