#include "fakeservice.h"
#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

using namespace ProgramDriver;

using namespace JourneySteps;

// An account's journey through the running program against the fake
// service: a guest's library taken into an account after the user's word,
// the account's books beside it, and signing out and in again losing
// nothing.
class AccountJourneyTest : public QObject
{
    Q_OBJECT

private slots:
    void guestLibraryJoinsTheAccount()
    {
        Session session;
        session.begin();
        auto &[fake, profile, app, seen] = session;
        const int userId = seedAccount(fake);
        QVERIFY(userId > 0);
        session.start();

        // A guest adds a book of their own.
        continueAsGuest(session);
        QCOMPARE(fake.requestCount("POST", QStringLiteral("books/search")), 0);
        WId window = waitForVisibleWindow();
        QVERIFY(window);
        addBooks(session, window, {dataFile(QStringLiteral("zip/childrens-literature.epub"))});
        QTest::qWait(2000);
        keepPicture(QStringLiteral("journey-account-guest-book"), window);

        // A sign-in link handed over by the desktop to a second start: the
        // guest is asked before the library becomes the account's.
        const QString link = fake.issueLinkToken(userId);
        QProcess second;
        start(second, profile, {QStringLiteral("--url"), QStringLiteral("paperloom://login/") + link});
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 60000);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(fake.requestCount("POST", QStringLiteral("auth/link-sessions")), 1, 30000);
        compareWithReference(app, seen, QStringLiteral("journey-account-adoption-question"));
        // Nothing is asked of the service for the account before the answer.
        QCOMPARE(fake.requestCount("POST", QStringLiteral("books/search")), 0);

        // The service refuses the guest's book as it comes over with the
        // library.
        fake.refuse("POST", QStringLiteral("uploads"), 503, QStringLiteral("unavailable"),
                    QStringLiteral("Try again later."));
        const QImage question = grab(window);
        // The dialog's accept button ("Sign in"), left of the two.
        click(window, QPoint(question.width() / 2 - 80, question.height() / 2 + 70));
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("POST", QStringLiteral("books/search")) >= 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("POST", QStringLiteral("uploads")) >= 1, 30000);
        // The account's bookshelf, a window of its own: the guest's book is
        // on it once, beside the account's books.
        compareWithReference(app, seen, QStringLiteral("journey-account-adopted"));
        QCOMPARE(fake.requestCount("PUT", QStringLiteral("uploads/*/file")), 0);
        QCOMPARE(fake.collection(QStringLiteral("books")).size(), 3);

        // The service answers again; out and in again by keyboard: the
        // book reaches the service once, and nothing is lost.
        fake.clearOverrides();
        signOutThroughTheUserMenu(app, seen);
        QTRY_COMPARE_WITH_TIMEOUT(fake.requestCount("DELETE", QStringLiteral("auth/sessions/current")), 1, 20000);
        signInByKeyboard(session);
        QTRY_COMPARE_WITH_TIMEOUT(fake.requestCount("PUT", QStringLiteral("uploads/*/file")), 1, 60000);
        compareWithReference(app, seen, QStringLiteral("journey-account-signed-in-again"));
        QCOMPARE(fake.requestCount("PUT", QStringLiteral("uploads/*/file")), 1);
        const QJsonArray books = fake.collection(QStringLiteral("books"));
        QCOMPARE(books.size(), 4);
        int copies = 0;
        QString token;
        for (const QJsonValue &book : books) {
            const QJsonObject record = book.toObject();
            if (record.value(QLatin1String("title")).toString() != QLatin1String("Children's Literature"))
                continue;
            ++copies;
            token = record.value(QLatin1String("creation_token")).toString();
        }
        QCOMPARE(copies, 1);
        // The upload named the book by the token it was added under, so a
        // search that brings the book before the upload's own answer ties
        // it to the shelf's row instead of making it a second one.
        QVERIFY(!token.isEmpty());
        const QJsonObject announced =
            lastRequest(fake, "POST", QStringLiteral("uploads")).json().toObject().value(QLatin1String("book")).toObject();
        QCOMPARE(announced.value(QLatin1String("creation_token")).toString(), token);
        stop(app);
    }
};

QTEST_MAIN(AccountJourneyTest)
#include "tst_journey_account.moc"
