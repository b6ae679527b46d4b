#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtTest/QtTest>

#include <optional>

using namespace ProgramDriver;

// A person signing in with a screen reader listening (registered for the
// events every screen reader asks for): the password typed into the sign-in
// window is never handed to the screen reader while the field shows
// bullets, neither by the field's text interface (its whole text, the line
// a "say line" reads) nor anywhere else in what is shown; once "Show
// password" shows it in clear, the field's text is the password, as the
// screen shows it, and hidden again it is gone again.
class JourneyPasswordHeardTest : public QObject
{
    Q_OBJECT

private slots:
    void passwordNotReadOut()
    {
        Session session;
        session.begin();
        auto &[fake, profile, app, seen] = session;
        QVERIFY(JourneySteps::seedAccount(fake) > 0);
        session.start();
        auto ended = qScopeGuard([&] { JourneySteps::endJourney(app, seen, QStringLiteral("journey-passwordheard")); });
        QVERIFY2(waitForOutput(app, seen, "Window shown: sign-in window", 90000), seen.constData());
        const WId window = waitForVisibleWindow();
        QVERIFY(window);
        ScreenReaderListener listener(session);
        QVERIFY(listener.isListening());
        focusWindow(window);
        typeIntoField(session, QStringLiteral("Email"), JourneySteps::email);
        pressKeys({QStringLiteral("Return")});
        QTRY_COMPARE_WITH_TIMEOUT(fake.requestCount("POST", QStringLiteral("auth/email-challenge")), 1, 20000);
        settle(window, 1000);

        const QString typed = QStringLiteral("wrongpass2");
        typeText(typed);
        // Every key arrived: the field says it holds as many characters
        // (the bullets show as much), and hands out none of them.
        std::optional<TextReading> hidden;
        QTRY_VERIFY_WITH_TIMEOUT((hidden = shownFieldText(session, QStringLiteral("Password")))
                                     && hidden->characters == typed.size(),
                                 15000);
        QCOMPARE(hidden->text, QString());
        QCOMPARE(hidden->line, QString());
        for (const QString &text : shownTexts(session))
            QVERIFY2(!text.contains(typed), qPrintable(text));

        // "Show password" (the next stop of Tab) shows it in clear and gives
        // the keys back to the field: its text is the password now.
        pressKeys({QStringLiteral("Tab")});
        QVERIFY(waitForItemFocus(session, QStringLiteral("Show password")));
        pressKeys({QStringLiteral("space")});
        std::optional<TextReading> shown;
        QTRY_VERIFY_WITH_TIMEOUT((shown = shownFieldText(session, QStringLiteral("Password"))) && !shown->text.isEmpty(),
                                 15000);
        QCOMPARE(shown->text, typed);
        QCOMPARE(shown->line, typed);
        QCOMPARE(shown->characters, typed.size());

        // Hidden again, nothing again.
        pressKeys({QStringLiteral("Tab")});
        QVERIFY(waitForItemFocus(session, QStringLiteral("Hide password")));
        pressKeys({QStringLiteral("space")});
        QTRY_VERIFY_WITH_TIMEOUT((hidden = shownFieldText(session, QStringLiteral("Password"))) && hidden->text.isEmpty(),
                                 15000);
        QCOMPARE(hidden->text, QString());
        QCOMPARE(hidden->characters, typed.size());
        // Typing on while hidden hands out nothing of it either.
        typeText(QStringLiteral("xyz"));
        QTRY_VERIFY_WITH_TIMEOUT((hidden = shownFieldText(session, QStringLiteral("Password")))
                                     && hidden->characters == typed.size() + 3,
                                 15000);
        QCOMPARE(hidden->text, QString());
        QCOMPARE(hidden->line, QString());
        QVERIFY2(crashRecords(profile).isEmpty(), qPrintable(crashRecords(profile).join(u' ')));
    }
};

QTEST_MAIN(JourneyPasswordHeardTest)
#include "tst_journey_passwordheard.moc"
