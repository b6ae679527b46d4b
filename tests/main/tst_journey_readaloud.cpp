#include "fakeservice.h"
#include "journeysteps.h"
#include "programdriver.h"
#include "servicespeech.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

using namespace ProgramDriver;
using namespace JourneySteps;

namespace {

QStringList spokenTexts(const FakeService &fake)
{
    QStringList texts;
    for (const FakeRequest &r : fake.requests()) {
        if (r.method == "POST" && r.pathString() == QLatin1String("speech/synthesize"))
            texts << r.json().toObject().value(QLatin1String("text")).toString();
    }
    return texts;
}

// The share of the page's pixels that are not paper.
double inkShare(const QImage &page)
{
    const QImage image = page.convertToFormat(QImage::Format_RGB32);
    qint64 ink = 0;
    for (int y = 0; y < image.height(); y += 2) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2)
            ink += qGray(row[x]) < 160;
    }
    return image.isNull() ? 0.0 : double(ink) * 4 / (double(image.width()) * image.height());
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
        Session session;
        session.begin();
        auto &[fake, profile, app, seen] = session;
        const int userId = seedAccount(fake);
        QVERIFY(userId > 0);
        QVERIFY(ServiceSpeech::speakThroughTheService(fake));
        // Signed in with a link, as the desktop hands one over.
        session.startWithSignInLink(userId);
        QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 90000), seen.constData());
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("POST", QStringLiteral("books/search")) >= 1, 30000);
        const WId window = waitForVisibleWindow();
        QVERIFY(window);
        downloadAndRead(session, window, mobyDickTitle, mobyDickId);
        QVERIFY(!QTest::currentTestFailed());
        // The book draws its first page once its chapters are laid out.
        QImage reader;
        QDeadlineTimer drawn(90000);
        do {
            QTest::qWait(2000);
            reader = grab(window);
        } while (inkShare(pageArea(reader)) < 0.01 && !drawn.hasExpired());
        keepPicture(QStringLiteral("readaloud-0"), window);
        keepOutput(app, seen, QStringLiteral("readaloud-0"));
        if (inkShare(pageArea(reader)) < 0.01)
            stop(app);
        QVERIFY2(inkShare(pageArea(reader)) >= 0.01, "the reader's first page draws");

        // The novel opens on its frontispiece: on to the pages with text.
        focusWindow(window);
        pressKeys({QStringLiteral("Right"), QStringLiteral("Right")}, 1500);
        QTest::qWait(2000);
        keepPicture(QStringLiteral("readaloud-0b"), window);

        // The play button leads the reader's footer (78 tall, 24 in, a
        // button of 48).
        click(window, QPoint(48, reader.height() - 38));
        QDeadlineTimer firstAsked(30000);
        while (spokenTexts(fake).isEmpty() && !firstAsked.hasExpired())
            QTest::qWait(200);
        keepPicture(QStringLiteral("readaloud-1a"), window);
        keepOutput(app, seen, QStringLiteral("readaloud-1"));
        QVERIFY(!spokenTexts(fake).isEmpty());
        QTest::qWait(1500);
        const QImage firstMark = keepPicture(QStringLiteral("readaloud-1"), window);
        // Nothing but the mark changes while the speech goes on: the next
        // sentence's mark makes the page differ.
        QImage laterMark;
        QDeadlineTimer moved(30000);
        do {
            QTest::qWait(500);
            laterMark = grab(window);
        } while (differingShare(pageArea(firstMark), pageArea(laterMark)) < 0.0005 && !moved.hasExpired());
        keepPicture(QStringLiteral("readaloud-2"), window);
        keepOutput(app, seen, QStringLiteral("readaloud-2"));
        QVERIFY2(differingShare(pageArea(firstMark), pageArea(laterMark)) >= 0.0005, "the mark moved on");
        const QStringList spoken = spokenTexts(fake);
        QVERIFY2(spoken.size() >= 2, qPrintable(spoken.join(QLatin1Char('|'))));
        QVERIFY(!spoken.at(0).trimmed().isEmpty());
        QVERIFY(spoken.at(0) != spoken.at(1));
        // Every sentence went with the voice the service offered.
        const QJsonObject asked = lastRequest(fake, "POST", QStringLiteral("speech/synthesize")).json().toObject();
        QVERIFY2(QJsonDocument(asked).toJson().contains("en1"), QJsonDocument(asked).toJson().constData());

        // Stopping: the same button; the page then stays as it is and no
        // more sentences are asked for.
        click(window, QPoint(48, reader.height() - 38));
        QTest::qWait(2000);
        const int askedBefore = int(spokenTexts(fake).size());
        const QImage stopped = grab(window);
        QTest::qWait(3000);
        const QImage stillStopped = keepPicture(QStringLiteral("readaloud-3"), window);
        keepOutput(app, seen, QStringLiteral("readaloud-3"));
        QVERIFY(differingShare(pageArea(stopped), pageArea(stillStopped)) < 0.0005);
        QVERIFY(spokenTexts(fake).size() <= askedBefore + 1);
        stop(app);
    }
};

QTEST_MAIN(ReadAloudJourneyTest)
#include "tst_journey_readaloud.moc"
