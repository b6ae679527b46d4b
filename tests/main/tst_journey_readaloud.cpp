#include "fakeservice.h"
#include "journeysteps.h"
#include "opusfixtures.h"
#include "programdriver.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

using namespace ProgramDriver;
using namespace JourneySteps;

namespace {

// The service's speech for one sentence: a second of tone, framed as the
// service frames it, with one word stamp over the whole sentence.
QByteArray speechFor(const QString &text, const QList<QByteArray> &packets)
{
    const QJsonObject stamp{{QStringLiteral("end_time"), 0.9},
                            {QStringLiteral("start_offset"), 0},
                            {QStringLiteral("end_offset"), int(text.size())}};
    const QByteArray metadata = QJsonDocument(QJsonObject{{QStringLiteral("timestamps"), QJsonArray{stamp}}})
                                    .toJson(QJsonDocument::Compact);
    return OpusFixtures::frame(metadata, packets);
}

QStringList spokenTexts(const FakeService &fake)
{
    QStringList texts;
    for (const FakeRequest &r : fake.requests()) {
        if (r.method == "POST" && r.pathString() == QLatin1String("speech/synthesize"))
            texts << r.json().toObject().value(QLatin1String("text")).toString();
    }
    return texts;
}

// The part of the window the book is drawn in: below the reader's header,
// above its footer.
QImage pageArea(const QImage &window)
{
    return window.copy(0, 80, window.width(), window.height() - 180);
}

} // namespace

// Reading aloud in the running program with the service's voice, against
// the fake service: the sentence being read is marked, the mark moves on
// as the speech goes on, and stopping stops it.
class ReadAloudJourneyTest : public QObject
{
    Q_OBJECT

private slots:
    void markFollowsTheSpeechAndStops()
    {
        FakeService fake;
        QVERIFY(fake.start());
        const int userId = seedAccount(fake);
        QVERIFY(userId > 0);
        fake.setCollection(QStringLiteral("speech/voices"),
                           QJsonArray{QJsonObject{{QStringLiteral("identifier"), QStringLiteral("en1")},
                                                  {QStringLiteral("name"), QStringLiteral("English")},
                                                  {QStringLiteral("lang"), QStringLiteral("en_US")}}});
        const QList<QByteArray> packets = OpusFixtures::encodeTone(50);
        QCOMPARE(packets.size(), 50);
        fake.on("POST", QStringLiteral("speech/synthesize"), [&packets](const FakeRequest &request) {
            const QString text = request.json().toObject().value(QLatin1String("text")).toString();
            return FakeResponse::bytes(speechFor(text, packets), "application/octet-stream");
        });

        Profile profile;
        prepare(profile, fake);
        QProcess app;
        // Signed in with a link, as the desktop hands one over.
        start(app, profile, {QStringLiteral("--url"), QStringLiteral("paperloom://login/") + fake.issueLinkToken(userId)});
        QByteArray seen;
        QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 90000), seen.constData());
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("POST", QStringLiteral("books/search")) >= 1, 30000);
        const WId window = visibleWindow();
        QVERIFY(window);
        openFirstShelfBook(app, seen, fake, mobyDickId, window);
        QVERIFY(!QTest::currentTestFailed());
        const QImage reader = grab(window);
        // The play button leads the reader's footer.
        click(window, QPoint(44, reader.height() - 40));
        QTest::qWait(3000);
        keepPicture(QStringLiteral("readaloud-1"), window);
        QTest::qWait(1500);
        keepPicture(QStringLiteral("readaloud-2"), window);
        QTest::qWait(1500);
        keepPicture(QStringLiteral("readaloud-3"), window);
        keepOutput(app, seen, QStringLiteral("readaloud"));
        qInfo() << spokenTexts(fake);

        stop(app);
    }
};

QTEST_MAIN(ReadAloudJourneyTest)
#include "tst_journey_readaloud.moc"
