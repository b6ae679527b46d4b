// API objects with more to them than one request and one answer: the upload
// queue, the speech service's voices and previews, highlights sent in bulk,
// and the speech credentials' expiry.
#include "networktestsupport.h"
#include "remotevoices.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

class TestNetworkObjects : public QObject
{
    Q_OBJECT

private slots:
    void uploadNewBook();
    void uploadNamesTheBookByItsToken();
    void uploadDuplicate();
    void uploadFailures_data();
    void uploadFailures();
    void uploadsOneAtATimeAndCancel();

    void voices();
    void previewStreams();
    void previewWaitsForToken();
    void sentenceSpeech();
    void sentenceSpeechFailures();

    void syncHighlightsFromScript();
    void syncHighlightsFromNativeMaps();

    void credentialsExpiry();
    void generatedAvatar();
};

struct UploadFixture : NetworkFixture
{
    QObject *uploads = nullptr;
    QTemporaryDir dir;
    UploadFixture()
    {
        uploads = create(QStringLiteral("BookUploads"));
        signIn();
    }
    QString bookFile(const QString &name, const QByteArray &data)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return path;
    }
};

void TestNetworkObjects::uploadNewBook()
{
    UploadFixture f;
    const QString path = f.bookFile(QStringLiteral("new.epub"), QByteArray(40000, 'b'));
    QSignalSpy uploaded(f.uploads, SIGNAL(uploaded(int,QVariant,bool,QVariant)));
    QSignalSpy failed(f.uploads, SIGNAL(failed(int,QString,QString)));
    QSignalSpy progress(f.uploads, SIGNAL(progress(int,double,double)));
    f.invoke(f.uploads, QStringLiteral("upload"), { 5, QJsonObject{ { "local_id", 5 }, { "title", "New" }, { "path", path } } });
    QTRY_COMPARE(f.uploads->property("current").toInt(), 5);
    QVERIFY(uploaded.wait(3000));
    QCOMPARE(failed.size(), 0);
    QCOMPARE(uploaded.first().at(0).toInt(), 5);
    QVERIFY(jsonMatches(QJsonObject{ { "title", "New" }, { "id", "*" }, { "size", 40000 } }, toJson(uploaded.first().at(1))));
    QCOMPARE(uploaded.first().at(2).toBool(), false);
    QCOMPARE(toJson(uploaded.first().at(3)), QJsonValue(QJsonObject{ { "title", "New" } }));
    QCOMPARE(f.uploads->property("current").toInt(), -1);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(1).toDouble(), 40000.0);

    const QJsonObject announced = f.fake().requests().first().json().toObject();
    QCOMPARE(announced.value("file_name").toString(), QStringLiteral("new.epub"));
    QVERIFY(!announced.value("book").toObject().contains("path")); // local paths stay here
    const int id = toJson(uploaded.first().at(1)).toObject().value("id").toInt();
    QCOMPARE(f.fake().file(QStringLiteral("books/%1/file").arg(id)).size(), 40000);
}

void TestNetworkObjects::uploadNamesTheBookByItsToken()
{
    UploadFixture f;
    const QString path = f.bookFile(QStringLiteral("token.epub"), QByteArray(500, 't'));
    const QString token = QStringLiteral("0f6c2b1e-8f0a-4a57-9d43-2d7a3c1b9e10");
    QSignalSpy uploaded(f.uploads, SIGNAL(uploaded(int,QVariant,bool,QVariant)));
    const QJsonObject upload{ { "status", "waiting" }, { "digest", "abc" }, { "creation_token", token },
                              { "file_name", "token.epub" } };
    f.invoke(f.uploads, QStringLiteral("upload"),
             { 7, QJsonObject{ { "local_id", 7 }, { "title", "Tokened" }, { "path", path }, { "upload", upload } } });
    QVERIFY(uploaded.wait(3000));
    // The token goes with the book; the rest of the upload's state stays here.
    const QJsonObject announced = f.fake().requests().first().json().toObject().value("book").toObject();
    QCOMPARE(announced, (QJsonObject{ { "title", "Tokened" }, { "creation_token", token } }));
    // The book the service made carries it, so that its searches name it.
    QCOMPARE(toJson(uploaded.first().at(1)).toObject().value("creation_token").toString(), token);
    const QJsonArray books = f.fake().collection(QStringLiteral("books"));
    QCOMPARE(books.size(), 1);
    QCOMPARE(books.first().toObject().value("creation_token").toString(), token);
}

void TestNetworkObjects::uploadDuplicate()
{
    UploadFixture f;
    f.fake().setCollection(QStringLiteral("books"), { QJsonObject{ { "id", 70 }, { "title", "Dup" } } });
    QSignalSpy uploaded(f.uploads, SIGNAL(uploaded(int,QVariant,bool,QVariant)));
    f.invoke(f.uploads, QStringLiteral("upload"), { 6, QJsonObject{ { "title", "Dup" }, { "path", f.bookFile("d.pdf", "%PDF") } } });
    QVERIFY(uploaded.wait(3000));
    QCOMPARE(uploaded.first().at(2).toBool(), true);
    QCOMPARE(toJson(uploaded.first().at(1)).toObject().value("id").toInt(), 70);
    QCOMPARE(f.fake().requestCount("PUT", "uploads/**"), 0);
}

void TestNetworkObjects::uploadFailures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("code");
    QTest::newRow("file gone") << "nofile" << "unreadable_file";
    QTest::newRow("refused") << "refuse" << "too_large";
    QTest::newRow("no connection") << "fail" << "";
    QTest::newRow("file refused") << "refusefile" << "http_404";
}

void TestNetworkObjects::uploadFailures()
{
    QFETCH(QString, mode);
    QFETCH(QString, code);
    UploadFixture f;
    QString path = f.bookFile("x.epub", "x");
    if (mode == QLatin1String("nofile"))
        path = f.dir.filePath("missing.epub");
    else if (mode == QLatin1String("refuse"))
        f.fake().refuse("POST", "uploads", 413, "too_large", "Too large.");
    else if (mode == QLatin1String("fail"))
        f.fake().fail("POST", "uploads");
    else if (mode == QLatin1String("refusefile"))
        f.fake().refuse("PUT", "uploads/*/file", 404);
    SignalLog log(f.uploads, { "currentChanged", "progress", "serviceChanged", "userIdChanged", "_queueChanged", "_handleChanged" });
    f.invoke(f.uploads, QStringLiteral("upload"), { 8, QJsonObject{ { "title", "X" }, { "path", path } } });
    QVERIFY(log.waitFor(QStringLiteral("failed"), 3000));
    QTest::qWait(20);
    QCOMPARE(log.entries().size(), 1);
    QCOMPARE(log.entries().first().args.at(0).toInt(), 8);
    QCOMPARE(log.entries().first().args.at(1).toString(), code);
    QCOMPARE(f.uploads->property("current").toInt(), -1);
}

void TestNetworkObjects::uploadsOneAtATimeAndCancel()
{
    UploadFixture f;
    f.fake().delay("PUT", "uploads/*/file", 300);
    QSignalSpy uploaded(f.uploads, SIGNAL(uploaded(int,QVariant,bool,QVariant)));
    QSignalSpy failed(f.uploads, SIGNAL(failed(int,QString,QString)));
    const QJsonObject a{ { "title", "A" }, { "path", f.bookFile("a.epub", "a") } };
    const QJsonObject b{ { "title", "B" }, { "path", f.bookFile("b.epub", "b") } };
    const QJsonObject c{ { "title", "C" }, { "path", f.bookFile("c.epub", "c") } };
    f.invoke(f.uploads, QStringLiteral("upload"), { 1, a });
    f.invoke(f.uploads, QStringLiteral("upload"), { 2, b });
    f.invoke(f.uploads, QStringLiteral("upload"), { 2, b }); // one upload per local id
    f.invoke(f.uploads, QStringLiteral("upload"), { 3, c });
    QTRY_COMPARE(f.uploads->property("current").toInt(), 1);
    QTRY_COMPARE(f.fake().requestCount("PUT", "uploads/*/file"), 1);
    f.invoke(f.uploads, QStringLiteral("cancel"), { 1 }); // nothing more about it
    f.invoke(f.uploads, QStringLiteral("cancel"), { 3 }); // waiting: dropped
    QTRY_COMPARE_WITH_TIMEOUT(uploaded.size(), 1, 3000);
    QCOMPARE(uploaded.first().at(0).toInt(), 2);
    QTest::qWait(400);
    QCOMPARE(uploaded.size(), 1);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(f.fake().requestCount("POST", "uploads"), 2);
    QCOMPARE(f.uploads->property("current").toInt(), -1);

    f.invoke(f.uploads, QStringLiteral("upload"), { 4, a });
    f.invoke(f.uploads, QStringLiteral("cancelAll"), {});
    QTest::qWait(400);
    QCOMPARE(uploaded.size(), 1);
    QCOMPARE(f.uploads->property("current").toInt(), -1);
}

struct SpeechFixture
{
    FakeService fake;
    RestService service;
    RemoteVoices voices{ &service };
    SpeechFixture()
    {
        fake.start();
        service.setUrl(fake.url(QStringLiteral("speech")));
        fake.setSpeechTokens(QStringLiteral("tts-1"), QStringLiteral("preview-1"));
        fake.setCollection(QStringLiteral("speech/voices"), { QJsonObject{ { "identifier", "v1" }, { "lang", "en_US" } } });
    }
};

void TestNetworkObjects::voices()
{
    SpeechFixture f;
    QSignalSpy received(&f.voices, &RemoteVoices::voicesReceived);
    QSignalSpy failed(&f.voices, &RemoteVoices::voicesRequestFailed);
    QSignalSpy refresh(&f.voices, &RemoteVoices::ttsTokenRefreshNeeded);
    f.voices.setTtsToken(QStringLiteral("tts-1"));
    f.voices.requestVoices();
    QVERIFY(received.wait(3000));
    QCOMPARE(received.first().first().toJsonArray().first().toObject().value("identifier").toString(), QStringLiteral("v1"));
    QCOMPARE(f.fake.lastRequest().header("authorization"), QByteArray("Bearer tts-1"));

    f.voices.setTtsToken(QStringLiteral("tts-expired"));
    f.voices.requestVoices();
    QVERIFY(failed.wait(3000));
    QCOMPARE(refresh.size(), 1);
    QCOMPARE(received.size(), 1);
}

void TestNetworkObjects::previewStreams()
{
    SpeechFixture f;
    f.voices.setPreviewToken(QStringLiteral("preview-1"));
    QSignalSpy chunks(&f.voices, &RemoteVoices::previewVoiceReceived);
    f.voices.previewVoice(QStringLiteral("v1"), QStringLiteral("en_US"), false);
    QTRY_COMPARE(chunks.size(), 2);
    QCOMPARE(chunks.at(0).at(0).toString(), QStringLiteral("v1:en_US:remote"));
    QCOMPARE(chunks.at(0).at(1).toByteArray(), QByteArray("PREVIEW:v1"));
    QCOMPARE(chunks.at(0).at(2).toBool(), true);
    QVERIFY(chunks.at(1).at(1).toByteArray().isEmpty());
    QCOMPARE(chunks.at(1).at(2).toBool(), false);
    const FakeRequest r = f.fake.lastRequest();
    QCOMPARE(r.header("authorization"), QByteArray("Bearer preview-1"));
    QCOMPARE(r.query.queryItemValue("language"), QStringLiteral("en_US"));
}

void TestNetworkObjects::previewWaitsForToken()
{
    SpeechFixture f;
    QSignalSpy chunks(&f.voices, &RemoteVoices::previewVoiceReceived);
    QSignalSpy refresh(&f.voices, &RemoteVoices::ttsTokenRefreshNeeded);
    f.voices.previewVoice(QStringLiteral("v1"), QStringLiteral("en_US"), false);
    f.voices.previewVoice(QStringLiteral("v2"), QStringLiteral("de_DE"), false);
    QCOMPARE(refresh.size(), 1); // one request for a token
    QCOMPARE(f.fake.requests().size(), 0);

    f.voices.previewTokenRefreshFailed(); // none comes: both end unplayed
    QCOMPARE(chunks.size(), 2);
    QCOMPARE(chunks.at(0).at(0).toString(), QStringLiteral("v1:en_US:remote"));
    QVERIFY(chunks.at(0).at(1).toByteArray().isEmpty());
    QCOMPARE(chunks.at(1).at(0).toString(), QStringLiteral("v2:de_DE:remote"));

    f.voices.previewVoice(QStringLiteral("v1"), QStringLiteral("en_US"), false);
    f.voices.setPreviewToken(QStringLiteral("preview-1")); // a token comes: it plays
    QTRY_COMPARE(chunks.size(), 4);
    QCOMPARE(chunks.at(2).at(1).toByteArray(), QByteArray("PREVIEW:v1"));
}

static TtsRequestParams sentence(const QString &text)
{
    TtsRequestParams params;
    params.localBookId = 3;
    params.chapterIndex = 2;
    params.startOffsetInChapter = 40;
    params.requestId = 9;
    params.isFullSentence = true;
    params.voiceMetadata.voice = QStringLiteral("v1");
    params.voiceMetadata.languageCode = QStringLiteral("en_US");
    params.voiceMetadata.text = text;
    return params;
}

void TestNetworkObjects::sentenceSpeech()
{
    SpeechFixture f;
    f.voices.setTtsToken(QStringLiteral("tts-1"));
    QSignalSpy data(&f.voices, &RemoteVoices::ttsDataReceived);
    QSignalSpy error(&f.voices, &RemoteVoices::ttsError);
    f.voices.requestTtsDataForSentence(sentence(QStringLiteral("Hello.")), 0);
    QTRY_COMPARE(data.size(), 2);
    const auto first = data.at(0).at(0).value<RemoteTtsDataEntry>();
    QCOMPARE(first.localBookId, 3);
    QCOMPARE(first.chapterIndex, 2);
    QCOMPARE(first.startOffset, 40);
    QCOMPARE(first.requestId, 9);
    QVERIFY(first.isFirstChunk);
    QVERIFY(first.isFullSentence);
    QVERIFY(!first.hasError);
    QVERIFY(!first.isFinished);
    QCOMPARE(first.audioData, QByteArray("AUDIO:Hello."));
    const auto last = data.at(1).at(0).value<RemoteTtsDataEntry>();
    QVERIFY(!last.isFirstChunk);
    QVERIFY(last.isFinished);
    QVERIFY(!last.hasError);
    QVERIFY(last.audioData.isEmpty());
    QCOMPARE(error.size(), 0);
    const FakeRequest r = f.fake.lastRequest();
    QCOMPARE(r.header("authorization"), QByteArray("Bearer tts-1"));
    QCOMPARE(r.json().toObject().value("voice").toString(), QStringLiteral("v1"));
    QCOMPARE(r.json().toObject().value("language").toString(), QStringLiteral("en_US"));
}

void TestNetworkObjects::sentenceSpeechFailures()
{
    SpeechFixture f;
    QSignalSpy data(&f.voices, &RemoteVoices::ttsDataReceived);
    QSignalSpy error(&f.voices, &RemoteVoices::ttsError);
    QSignalSpy refresh(&f.voices, &RemoteVoices::ttsTokenRefreshNeeded);

    f.voices.requestTtsDataForSentence(sentence(QStringLiteral("No token.")), 0);
    QCOMPARE(refresh.size(), 1);
    QVERIFY(error.wait(1000));
    QCOMPARE(f.fake.requests().size(), 0);

    f.voices.setTtsToken(QStringLiteral("tts-old"));
    f.voices.requestTtsDataForSentence(sentence(QStringLiteral("Refused.")), 0);
    QVERIFY(error.wait(3000));
    QCOMPARE(refresh.size(), 2);
    QCOMPARE(error.last().at(0).value<StreamId>(), (StreamId{ 3, 2, 40 }));
    QCOMPARE(error.last().at(1).toInt(), 9);

    f.voices.setTtsToken(QStringLiteral("tts-1"));
    f.fake.fail("POST", "speech/synthesize");
    f.voices.requestTtsDataForSentence(sentence(QStringLiteral("Dropped.")), 0);
    QVERIFY(error.wait(3000));
    QCOMPARE(error.size(), 3);
    QCOMPARE(data.size(), 0);
}

void TestNetworkObjects::syncHighlightsFromScript()
{
    NetworkFixture f;
    QObject *highlights = f.create(QStringLiteral("Highlights"));
    const int user = f.signIn();
    highlights->setProperty("userId", user);
    f.fake().setCollection(QStringLiteral("highlights"), { QJsonObject{ { "id", 17 } } });
    QSignalSpy synced(highlights, SIGNAL(highlightSynced(int,int,QVariant,QVariant)));
    QSignalSpy removed(highlights, SIGNAL(highlightRemoved(int,int)));
    f.invoke(highlights, QStringLiteral("syncHighlights"),
             { QJsonObject{ { "5", QJsonObject{ { "quote_text", "q" }, { "book_id", 11 } } } }, QJsonObject{ { "6", 17 } } });
    QTRY_COMPARE(synced.size() + removed.size(), 2);
    QCOMPARE(synced.first().at(0).toInt(), 5);
    QCOMPARE(synced.first().at(1).toInt(), user);
    QCOMPARE(removed.first().at(0).toInt(), 6);
    QCOMPARE(f.fake().requestCount("DELETE", "highlights/17"), 1);
}

void TestNetworkObjects::syncHighlightsFromNativeMaps()
{
    NetworkFixture f;
    QObject *highlights = f.create(QStringLiteral("Highlights"));
    f.signIn();
    QSignalSpy synced(highlights, SIGNAL(highlightSynced(int,int,QVariant,QVariant)));
    QSignalSpy failed(highlights, SIGNAL(highlightSyncFailed(int,int,QString,QString)));
    QSignalSpy removed(highlights, SIGNAL(highlightRemoved(int,int)));
    // As the data store hands them over: local id -> highlight, local id -> remote id.
    const QHash<int, QJsonObject> toSend{ { 5, QJsonObject{ { "quote_text", "a" } } }, { 7, QJsonObject{ { "quote_text", "b" } } } };
    const QMap<int, int> toRemove{ { 6, 17 } };
    QJSValue self = f.engine().newQObject(highlights);
    const QJSValue result = self.property("syncHighlights").callWithInstance(
        self, { f.engine().toScriptValue(QVariant::fromValue(toSend)), f.engine().toScriptValue(QVariant::fromValue(toRemove)) });
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    QTRY_COMPARE(synced.size() + failed.size() + removed.size(), 3);
    QCOMPARE(synced.size(), 2);
    QCOMPARE(removed.size(), 1); // the service lacked 17: gone all the same
    QCOMPARE(removed.first().at(0).toInt(), 6);
}

void TestNetworkObjects::credentialsExpiry()
{
    NetworkFixture f;
    QObject *credentials = f.create(QStringLiteral("RemoteTtsCredentials"));
    f.signIn();
    QCOMPARE(f.invoke(credentials, QStringLiteral("isTokenExpired"), {}).toBool(), true);
    QSignalSpy received(credentials, SIGNAL(ttsCapabilitiesReceived(QVariant)));
    f.invoke(credentials, QStringLiteral("requestTtsTokens"), {});
    QVERIFY(received.wait(3000));
    QCOMPARE(f.invoke(credentials, QStringLiteral("isTokenExpired"), {}).toBool(), false);
    QVERIFY(toJson(received.first().first()).toObject().value("url").toString().endsWith(QStringLiteral("/speech/")));
}

void TestNetworkObjects::generatedAvatar()
{
    NetworkFixture f;
    QObject *profile = f.create(QStringLiteral("UserProfile"));
    QCOMPARE(f.invoke(profile, QStringLiteral("generatedAvatar"), { "https://cdn.example.org/generated-avatars/a.png" }).toBool(), true);
    QCOMPARE(f.invoke(profile, QStringLiteral("generatedAvatar"), { "https://cdn.example.org/avatars/a.png" }).toBool(), false);
    QCOMPARE(f.invoke(profile, QStringLiteral("generatedAvatar"), { QJsonValue() }).toBool(), false);
}

QTEST_MAIN(TestNetworkObjects)
#include "tst_network_objects.moc"
