/*
 * Checks a fake HTTP service by sending it real requests and comparing the answer the client got,
 * the log of requests and the records kept. Each test makes its own FakeService, so only the
 * network manager and m_token are shared between tests, and init() empties the latter. Overrides
 * such as refuse() or hold() are set before the request they are meant for. send() serves where
 * the status matters and answer() where the body does; tests that must act while a request is
 * still open post it themselves and spy on finished.
 */
#include "fakeservice.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QtTest>

#include <memory>

// The fake service's own bookkeeping that tests lean on: the status each
// request was answered with, and refusals taken back one by one.
class TestFakeService : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_network;

    // Sends a request and answers the status it got (0 when none came).
    int send(FakeService &fake, const QByteArray &method, const QString &path, const QJsonObject &body = {})
    {
        QNetworkRequest request(fake.url(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        // With no token the header is left out altogether, which suits a fake told not to require
        // one.
        if (!m_token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
        // The manager leaves the reply to the caller, so the unique_ptr deletes it on each way
        // out. A GET carries the default body {} too.
        std::unique_ptr<QNetworkReply> reply(
            m_network.sendCustomRequest(request, method, QJsonDocument(body).toJson(QJsonDocument::Compact)));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // -1 means the reply didn't finish within 10 seconds; a reply that finished without a
        // status, as on a dropped connection, gives 0 below because an invalid QVariant converts
        // to 0.
        if (!finished.wait(10000))
            return -1;
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    // Sends a request and answers the JSON body of its answer.
    QJsonObject answer(FakeService &fake, const QByteArray &method, const QString &path, const QByteArray &body)
    {
        // This request carries no token, so a caller turns the token check off first. The body is
        // sent as given, which lets a test put plain file bytes through as well as JSON.
        QNetworkRequest request(fake.url(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(m_network.sendCustomRequest(request, method, body));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // A timeout gives an empty object, as does a body that is no JSON object; the ids read
        // from it then come out as 0 or empty and the callers' checks on them fail.
        if (!finished.wait(10000))
            return {};
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    QString m_token;

private slots:
    // Qt Test runs init() before each test function and each data row.
    void init() { m_token.clear(); }

    // The same POST is sent twice, first refused and then accepted, so the counts must part:
    // requestCount goes 1, 2 while acceptedCount goes 0, 1.
    void answersAreLoggedWithTheirStatus()
    {
        FakeService fake;
        QVERIFY(fake.start());
        m_token = fake.issueToken(fake.addUser(QStringLiteral("a@example.org"), QStringLiteral("password1"))
                                      .value(QLatin1String("id"))
                                      .toInt());
        fake.refuse("POST", QStringLiteral("highlights"), 503, QStringLiteral("unavailable"));
        QCOMPARE(send(fake, "POST", QStringLiteral("highlights"), {{QStringLiteral("text"), QStringLiteral("a")}}), 503);
        QCOMPARE(fake.lastRequest().status, 503);
        QCOMPARE(fake.requestCount("POST", QStringLiteral("highlights")), 1);
        QCOMPARE(fake.acceptedCount("POST", QStringLiteral("highlights")), 0);
        QCOMPARE(fake.collection(QStringLiteral("highlights")).size(), 0);

        // The override was set for "POST"; taking it back as "post" must work too, so the case of
        // the method doesn't count.
        fake.removeOverrides("post", QStringLiteral("highlights"));
        QCOMPARE(send(fake, "POST", QStringLiteral("highlights"), {{QStringLiteral("text"), QStringLiteral("a")}}), 201);
        QCOMPARE(fake.lastRequest().status, 201);
        QCOMPARE(fake.requestCount("POST", QStringLiteral("highlights")), 2);
        QCOMPARE(fake.acceptedCount("POST", QStringLiteral("highlights")), 1);
        QCOMPARE(fake.collection(QStringLiteral("highlights")).size(), 1);
    }

    void droppedConnectionsHaveNoStatus()
    {
        FakeService fake;
        QVERIFY(fake.start());
        fake.setRequireToken(false);
        fake.fail("POST", QStringLiteral("shelves"));
        send(fake, "POST", QStringLiteral("shelves"), {{QStringLiteral("name"), QStringLiteral("x")}});
        // The client may try a dropped connection once more by itself.
        QVERIFY(fake.requestCount("POST", QStringLiteral("shelves")) >= 1);
        // Every attempt is checked, since a second try adds an entry of its own; 0 stands for a
        // request that got no answer.
        for (const FakeRequest &r : fake.requests())
            QCOMPARE(r.status, 0);
        QCOMPARE(fake.acceptedCount("POST", QStringLiteral("shelves")), 0);
    }

    // Three overrides differ in path or method, and only the one that matches in both may go: GET
    // shelves then gives 200, GET series still 502 and POST shelves still 504.
    void removingOneOverrideKeepsTheOthers()
    {
        FakeService fake;
        QVERIFY(fake.start());
        fake.setRequireToken(false);
        fake.refuse("GET", QStringLiteral("shelves"), 500);
        fake.refuse("GET", QStringLiteral("series"), 502);
        fake.refuse("POST", QStringLiteral("shelves"), 504);
        fake.removeOverrides("GET", QStringLiteral("shelves"));
        QCOMPARE(send(fake, "GET", QStringLiteral("shelves")), 200);
        QCOMPARE(send(fake, "GET", QStringLiteral("series")), 502);
        QCOMPARE(send(fake, "POST", QStringLiteral("shelves"), {{QStringLiteral("name"), QStringLiteral("x")}}), 504);
        // Another pattern that matches the same path is not the one named.
        fake.refuse("GET", QStringLiteral("*"), 503);
        // With its 502 gone, GET series falls under "*" and gets 503; a 200 would mean that the
        // wildcard had been removed along with it.
        fake.removeOverrides("GET", QStringLiteral("series"));
        QCOMPARE(send(fake, "GET", QStringLiteral("series")), 503);
        // Of the three GETs sent, answered 200, 502 and 503, only the first counts as accepted;
        // the POST is left out by its method.
        QCOMPARE(fake.acceptedCount("GET", QStringLiteral("*")), 1);
    }

    // A request handled late changes nothing before its answer: a search
    // meanwhile doesn't list what it makes.
    void requestsHandledLateChangeNothingBeforeTheirAnswer()
    {
        FakeService fake;
        QVERIFY(fake.start());
        fake.setRequireToken(false);
        fake.handleLate("POST", QStringLiteral("highlights"), 400);
        QNetworkRequest request(fake.url(QStringLiteral("highlights")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(m_network.post(request, QByteArrayLiteral("{\"note\":\"a\"}")));
        // The request is logged on arrival and gets its status only when answered, so this waits
        // until the service has it, and the next lines find status 0 and no record.
        QTRY_COMPARE(fake.requestCount("POST", QStringLiteral("highlights")), 1);
        QCOMPARE(fake.lastRequest().status, 0);
        QCOMPARE(fake.collection(QStringLiteral("highlights")).size(), 0);
        // The 400 ms must outlast this search and the checks before it, because finished is spied
        // on only afterwards.
        QCOMPARE(send(fake, "POST", QStringLiteral("highlights/search")), 200);
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        QCOMPARE(fake.collection(QStringLiteral("highlights")).size(), 1);
        // The search was logged later, so the late POST is the first entry, and its status has
        // been filled in there.
        QCOMPARE(fake.requests().first().status, 201);
    }

    // Held answers wait for the test's release, or, held at most a while,
    // go by themselves then; each is answered once either way.
    void heldRequestsAreAnsweredOnce_data()
    {
        QTest::addColumn<int>("atMostMs");
        QTest::addColumn<bool>("released");
        // A bound of 0 means none: the answer waits for release().
        QTest::newRow("released") << 0 << true;
        QTest::newRow("at most a while, gone by itself") << 300 << false;
        QTest::newRow("at most a while, released first") << 5000 << true;
    }

    void heldRequestsAreAnsweredOnce()
    {
        QFETCH(int, atMostMs);
        QFETCH(bool, released);
        FakeService fake;
        QVERIFY(fake.start());
        fake.setRequireToken(false);
        fake.hold("POST", QStringLiteral("highlights"), atMostMs);
        QNetworkRequest request(fake.url(QStringLiteral("highlights")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(m_network.post(request, QByteArrayLiteral("{\"note\":\"a\"}")));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QTRY_COMPARE(fake.heldCount(), 1);
        // 100 ms is well below the 300 ms bound of the second row, so in none of the rows may an
        // answer have gone yet.
        QTest::qWait(100);
        QCOMPARE(finished.count(), 0);
        if (released)
            fake.release();
        QVERIFY(finished.wait(5000));
        QCOMPARE(fake.heldCount(), 0);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        // A release after the answer went, or the bound passing after the
        // release, answers nothing again.
        fake.release();
        QTest::qWait(atMostMs > 0 && released ? 0 : 400);
        // A second handling of the same POST would show as a second record or a second accepted
        // request.
        QCOMPARE(fake.collection(QStringLiteral("highlights")).size(), 1);
        QCOMPARE(fake.acceptedCount("POST", QStringLiteral("highlights")), 1);
    }

    // The pictures a record brings along are kept and served at the
    // addresses the record then names.
    void picturesBroughtAlongAreServed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("address"); // the member naming the picture kept, by dotted path
        QTest::newRow("a book's cover") << "shelves" << "cover" << "cover.url";
        QTest::newRow("a highlight's picture") << "highlights" << "quote_image" << "quote_image_url";
    }

    void picturesBroughtAlongAreServed()
    {
        QFETCH(QString, path);
        QFETCH(QString, member);
        QFETCH(QString, address);
        FakeService fake;
        QVERIFY(fake.start());
        fake.setRequireToken(false);
        const QByteArray picture("\xFF\xD8\xFF\xE0picture", 11);
        QNetworkRequest request(fake.url(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        const QJsonObject sent{{member, QJsonObject{{QStringLiteral("data"), QString::fromLatin1(picture.toBase64())},
                                                    {QStringLiteral("content_type"), QStringLiteral("image/jpeg")},
                                                    {QStringLiteral("width"), 20}}}};
        std::unique_ptr<QNetworkReply> reply(m_network.post(request, QJsonDocument(sent).toJson()));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        const QJsonObject kept = fake.collection(path).first().toObject();
        QVERIFY(!kept.contains(QStringLiteral("quote_image")));
        // Each step goes one object deeper: "cover.url" reads cover and then url,
        // "quote_image_url" is a single step. A missing member ends as an empty address, which the
        // host check catches.
        QJsonValue at = kept;
        for (const QString &step : address.split(QLatin1Char('.')))
            at = at.toObject().value(step);
        const QUrl url(at.toString());
        QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
        std::unique_ptr<QNetworkReply> served(m_network.get(QNetworkRequest(url)));
        QSignalSpy done(served.get(), &QNetworkReply::finished);
        QVERIFY(done.wait(5000));
        QCOMPARE(served->readAll(), picture);
        // A cover stays an object that keeps its width next to the address; only that row has one
        // to check.
        if (member == QLatin1String("cover"))
            QCOMPARE(kept.value(QLatin1String("cover")).toObject().value(QLatin1String("width")).toInt(), 20);
    }

    // The highlights search answers each highlight with its book, as the
    // highlights page shows it; one that names its book keeps it.
    // An upload is kept by its token whether its file came or not: the
    // token announced again is the same upload until the file comes, the
    // file sent again answers the book made then, and afterwards the token
    // announced names that book; the books are found by their tokens.
    void uploadsAreKeptByTheirToken()
    {
        FakeService fake;
        QVERIFY(fake.start());
        fake.setRequireToken(false);
        // The token travels inside the book, and the book inside the announcement. The title is
        // the same for both tokens, so only the token can tell the uploads apart.
        const auto announce = [&](const QString &token) {
            const QJsonObject book{{QStringLiteral("title"), QStringLiteral("Kept")},
                                   {QStringLiteral("creation_token"), token}};
            return answer(fake, "POST", QStringLiteral("uploads"),
                          QJsonDocument(QJsonObject{{QStringLiteral("book"), book}}).toJson(QJsonDocument::Compact));
        };
        const QString first = announce(QStringLiteral("token-1")).value(QLatin1String("upload_id")).toString();
        QVERIFY(!first.isEmpty());
        QCOMPARE(announce(QStringLiteral("token-1")).value(QLatin1String("upload_id")).toString(), first);
        const QString other = announce(QStringLiteral("token-2")).value(QLatin1String("upload_id")).toString();
        QVERIFY(!other.isEmpty() && other != first);

        // Only the first upload gets its file. Sending it twice must give the same id both times,
        // and the collection must hold one book, not two.
        const QString file = QStringLiteral("uploads/%1/file").arg(first);
        const int made = answer(fake, "PUT", file, "bytes").value(QLatin1String("book")).toObject().value(QLatin1String("id")).toInt();
        QVERIFY(made > 0);
        QCOMPARE(answer(fake, "PUT", file, "bytes").value(QLatin1String("book")).toObject().value(QLatin1String("id")).toInt(),
                 made);
        QCOMPARE(fake.collection(QStringLiteral("books")).size(), 1);
        const QJsonObject again = announce(QStringLiteral("token-1"));
        QCOMPARE(again.value(QLatin1String("duplicate")).toBool(), true);
        QCOMPARE(again.value(QLatin1String("book")).toObject().value(QLatin1String("id")).toInt(), made);

        // This book has no token; a search that ignored creation_tokens would find 2 books instead
        // of 1.
        fake.addRecord(QStringLiteral("books"), {{QStringLiteral("title"), QStringLiteral("Elsewhere")}});
        const QJsonObject query{{QStringLiteral("creation_tokens"), QJsonArray{QStringLiteral("token-1")}}};
        const QJsonArray found = answer(fake, "POST", QStringLiteral("books/search"),
                                        QJsonDocument(QJsonObject{{QStringLiteral("query"), query}}).toJson(QJsonDocument::Compact))
                                     .value(QLatin1String("items"))
                                     .toArray();
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().toObject().value(QLatin1String("id")).toInt(), made);
    }

    void highlightsAreFoundWithTheirBooks()
    {
        FakeService fake;
        QVERIFY(fake.start());
        fake.setRequireToken(false);
        const QJsonObject book{{QStringLiteral("id"), 7},
                               {QStringLiteral("title"), QStringLiteral("Moby-Dick")},
                               {QStringLiteral("cover"), QJsonObject{{QStringLiteral("url"), QStringLiteral("http://x/c.jpg")}}}};
        fake.setCollection(QStringLiteral("books"), QJsonArray{book});
        const QJsonObject own{{QStringLiteral("id"), 3}, {QStringLiteral("title"), QStringLiteral("Own")}};
        // Three cases: highlight 1 names book 7, which exists and is added; highlight 2 names book
        // 8, which doesn't exist; highlight 4 names book 7 but already carries a book with id 3
        // and keeps that. The items come back in this order, so they are checked by index.
        fake.setCollection(QStringLiteral("highlights"),
                           QJsonArray{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("book_id"), 7}},
                                      QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("book_id"), 8}},
                                      QJsonObject{{QStringLiteral("id"), 4}, {QStringLiteral("book_id"), 7},
                                                  {QStringLiteral("book"), own}}});
        QNetworkRequest request(fake.url(QStringLiteral("highlights/search")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(m_network.post(request, QByteArrayLiteral("{\"page\":1,\"query\":{}}")));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        const QJsonArray items = QJsonDocument::fromJson(reply->readAll()).object().value(QLatin1String("items")).toArray();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0).toObject().value(QLatin1String("book")).toObject(), book);
        QVERIFY(!items.at(1).toObject().contains(QStringLiteral("book"))); // a book the service does not have
        QCOMPARE(items.at(2).toObject().value(QLatin1String("book")).toObject(), own);
        // What is kept is the highlight as it was made.
        QVERIFY(!fake.collection(QStringLiteral("highlights")).first().toObject().contains(QStringLiteral("book")));
    }
};

// The include of the moc file after this is needed because a class with Q_OBJECT is defined in a
// .cpp file.
QTEST_MAIN(TestFakeService)
#include "tst_fakeservice.moc"
