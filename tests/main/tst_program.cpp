#include "fakeservice.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

// The built program on the test X server, on a fresh profile whose settings
// point it at the fake service on loopback: what window ends the splash,
// a second start raising it, and a data folder it cannot use.
class ProgramTest : public QObject
{
    Q_OBJECT

private:
    struct Profile
    {
        QTemporaryDir home;
        QString dataHome;
    };

    static QProcessEnvironment environment(const Profile &profile)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), profile.home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), profile.dataHome);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), profile.home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), profile.home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        return env;
    }

    // A fresh profile whose settings store names the fake service's addresses,
    // as a user's own configuration would.
    void prepare(Profile &profile, const FakeService &fake)
    {
        QVERIFY(profile.home.isValid());
        profile.dataHome = profile.home.filePath(QStringLiteral("data"));
        const QString runtime = profile.home.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QSettings settings(profile.home.filePath(QStringLiteral("config/Paperloom/Paperloom.conf")),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("service/apiUrl"), fake.url().toString());
        settings.setValue(QStringLiteral("service/webUrl"), fake.url().toString());
        settings.setValue(QStringLiteral("updates/feedUrl"), fake.url(QStringLiteral("updates")).toString());
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }

    static void start(QProcess &app, const Profile &profile, const QStringList &arguments = {})
    {
        app.setProcessEnvironment(environment(profile));
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(PAPERLOOM_APP_PATH), arguments);
        QVERIFY2(app.waitForStarted(10000), qPrintable(app.errorString()));
    }

    // Waits until the program's output holds the text, or it ends; the event
    // loop runs meanwhile so that the fake service answers.
    static bool waitForOutput(QProcess &app, QByteArray &seen, const QByteArray &text, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!seen.contains(text)) {
            if (deadline.hasExpired() || app.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(50);
            seen += app.readAll();
        }
        return true;
    }

    static void stop(QProcess &app)
    {
        app.terminate();
        if (!app.waitForFinished(5000)) {
            app.kill();
            app.waitForFinished(5000);
        }
    }

    // The id of the visible top-level window named like the program, by
    // asking the X server as any tool of the desktop would.
    static WId visibleWindow()
    {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                       QStringLiteral("^Paperloom$")});
        if (!xdotool.waitForFinished(10000) || xdotool.exitCode() != 0)
            return 0;
        const QList<QByteArray> ids = xdotool.readAllStandardOutput().trimmed().split('\n');
        return ids.isEmpty() ? 0 : WId(ids.last().trimmed().toULongLong());
    }

    // The share of pixels that differ by more than a small amount in any
    // channel; 1 when the sizes differ.
    static double differingShare(const QImage &a, const QImage &b)
    {
        if (a.size() != b.size() || a.isNull())
            return 1.0;
        const QImage x = a.convertToFormat(QImage::Format_RGB32);
        const QImage y = b.convertToFormat(QImage::Format_RGB32);
        qint64 differing = 0;
        for (int row = 0; row < x.height(); ++row) {
            const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
            const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
            for (int col = 0; col < x.width(); ++col) {
                if (qAbs(qRed(p[col]) - qRed(q[col])) > 40 || qAbs(qGreen(p[col]) - qGreen(q[col])) > 40
                    || qAbs(qBlue(p[col]) - qBlue(q[col])) > 40)
                    ++differing;
            }
        }
        return double(differing) / double(qint64(x.width()) * x.height());
    }

    // Grabs the program's window until it matches the committed picture
    // `name` (or for 30 s), keeps this run's picture and the program's output
    // as artefacts, and compares. PAPERLOOM_RENEW_REFERENCES=1 writes the
    // reference instead.
    static void compareWithReference(QProcess &app, QByteArray &seen, const QString &name)
    {
        const QString reference = QStringLiteral(PAPERLOOM_REFERENCE_DIR "/") + name + QStringLiteral(".png");
        const QString artefact = QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/") + name + QStringLiteral(".png");
        QDir().mkpath(QStringLiteral(PAPERLOOM_ARTEFACT_DIR));
        const QImage expected(reference);
        const bool renew = qEnvironmentVariableIntValue("PAPERLOOM_RENEW_REFERENCES") == 1;
        QImage picture;
        double share = 1.0;
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            QTest::qWait(1000);
            seen += app.readAll();
            const WId window = visibleWindow();
            if (window)
                picture = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
            share = differingShare(picture, expected);
            if (!renew && share < 0.02)
                break;
        }
        QFile output(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/") + name + QStringLiteral(".log"));
        if (output.open(QIODevice::WriteOnly))
            output.write(seen);
        QVERIFY2(!picture.isNull(), "the window could be grabbed");
        QVERIFY(picture.save(artefact));
        if (renew) {
            QVERIFY(picture.save(reference));
            qInfo() << "reference renewed:" << reference;
            return;
        }
        QVERIFY2(!expected.isNull(), qPrintable(QStringLiteral("no reference picture; this run's is ") + artefact));
        QVERIFY2(share < 0.02, qPrintable(QStringLiteral("%1% of the pixels differ; see %2")
                                               .arg(share * 100, 0, 'f', 2)
                                               .arg(artefact)));
    }

private slots:
    void freshProfileEndsItsSplashWithTheSignInWindow()
    {
        FakeService fake;
        QVERIFY(fake.start());
        Profile profile;
        prepare(profile, fake);
        QProcess app;
        start(app, profile);
        QByteArray seen;
        QVERIFY2(waitForOutput(app, seen, "Window shown: sign-in window", 90000), seen.constData());
        QVERIFY2(waitForOutput(app, seen, "Splash shown", 30000), seen.constData());
        QVERIFY(!seen.contains("Window shown: main window"));
        // The program asked the fake service, not the built-in address.
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("GET", QStringLiteral("app/versions")) >= 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("GET", QStringLiteral("updates/release/latest.json")) >= 1, 20000);
        for (const char *fault : {"is not a type", "unavailable", "ReferenceError", "TypeError"})
            QVERIFY2(!seen.contains(fault), seen.constData());
        stop(app);
    }

    void secondStartRaisesTheWindowThatIsUp()
    {
        FakeService fake;
        QVERIFY(fake.start());
        Profile profile;
        prepare(profile, fake);
        QProcess first;
        start(first, profile);
        QByteArray seen;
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
        FakeService fake;
        QVERIFY(fake.start());
        Profile profile;
        prepare(profile, fake);
        // The data folder is a plain file: nothing can be made below it.
        profile.dataHome = profile.home.filePath(QStringLiteral("not-a-folder"));
        QFile blocker(profile.dataHome);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("x");
        blocker.close();
        QProcess app;
        start(app, profile);
        QByteArray seen;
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
        const WId window = visibleWindow();
        QVERIFY(window);
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                                     QString::number(window)});
        QTest::qWait(300);
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("space")});
        QVERIFY2(app.waitForFinished(15000), "the program quits");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }

    // Going on without an account as a person would, from the keyboard: the
    // sign-in window's "Continue without an account" is the third stop of
    // Tab. The guest's bookshelf is empty, with Add Books and Sign In.
    void guestGetsAnEmptyBookshelf()
    {
        FakeService fake;
        QVERIFY(fake.start());
        Profile profile;
        prepare(profile, fake);
        QProcess app;
        start(app, profile);
        QByteArray seen;
        QVERIFY2(waitForOutput(app, seen, "Window shown: sign-in window", 90000), seen.constData());
        QTest::qWait(1000);
        const WId window = visibleWindow();
        QVERIFY(window);
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                                     QString::number(window)});
        QTest::qWait(500);
        for (int i = 0; i < 3; ++i) {
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Tab")});
            QTest::qWait(150);
        }
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("space")});
        QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 30000), seen.constData());
        // A guest asks the service for nothing.
        QCOMPARE(fake.requestCount("POST", QStringLiteral("books/search")), 0);
        compareWithReference(app, seen, QStringLiteral("bookshelf-guest"));
        stop(app);
    }

    // Opened with a sign-in link as the desktop hands one over: the fake
    // sees the link's sign-in and a book search with the account's token, and
    // the bookshelf shows the account's books.
    void linkSignInShowsTheAccountsBooks()
    {
        FakeService fake;
        QVERIFY(fake.start());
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
        const QString link = fake.issueLinkToken(userId);

        Profile profile;
        prepare(profile, fake);
        QProcess app;
        start(app, profile, {QStringLiteral("--url"), QStringLiteral("paperloom://login/") + link});
        QByteArray seen;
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
