// API objects with more to them than one request and one answer: the upload
// queue, the speech service's voices and previews, highlights sent in bulk,
// and the speech credentials' expiry.
#include "networktestsupport.h"
#include "outgoingrecord.h"
#include "remotevoices.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

// Runs each slot against a fixture built afresh inside it, so no request, sign-in or token passes
// from one test to the next. A slot sets up spies, calls the object under test, lets the event
// loop run until the signals arrive, and then checks both the signals and the requests the fake
// service recorded. Spies have to exist before the call, since an emission without a listener is
// lost. A slot ending in _data fills the table for the slot of the same name without that ending,
// which then runs once per row.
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
    void highlightCreatedOnce_data();
    void highlightCreatedOnce();

    void recordsNameNoFileOfThisComputer_data();
    void recordsNameNoFileOfThisComputer();

    void credentialsExpiry();
    void generatedAvatar();
};

// Starts each upload test signed in, with an upload queue and a folder for book files. The folder
// lives as long as the fixture, so a file queued behind another is still on disk when its turn
// comes.
struct UploadFixture : NetworkFixture
{
    QObject *uploads = nullptr;
    // Removed with its contents when the fixture goes out of scope.
    QTemporaryDir dir;
    UploadFixture()
    {
        uploads = create(QStringLiteral("BookUploads"));
        signIn();
    }
    // Writes the file and returns its full path. The QFile closes as the function returns, so the
    // bytes are on disk before the caller can hand the path to the queue. A name used twice
    // replaces the earlier file.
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
    // The object is known here only as a QObject, so the signals are named by text. The signature
    // must match the signal's own argument types exactly, or the spy records nothing.
    QSignalSpy uploaded(f.uploads, SIGNAL(uploaded(int,QVariant,bool,QVariant)));
    QSignalSpy failed(f.uploads, SIGNAL(failed(int,QString,QString)));
    QSignalSpy progress(f.uploads, SIGNAL(progress(int,double,double)));
    // The first argument is the local id, which comes back in each signal; the second is the
    // book's record, with the path of the file to read.
    f.invoke(f.uploads, QStringLiteral("upload"), { 5, QJsonObject{ { "local_id", 5 }, { "title", "New" }, { "path", path } } });
    // Polling stops as soon as the upload is under way. The wait() below needs an emission that
    // comes after it is called, so the two steps rely on the upload still running at this point.
    QTRY_COMPARE(f.uploads->property("current").toInt(), 5);
    QVERIFY(uploaded.wait(3000));
    QCOMPARE(failed.size(), 0);
    QCOMPARE(uploaded.first().at(0).toInt(), 5);
    // The pattern comes first and the answer second. The id is the service's choice and may be
    // anything, but the size has to be the 40000 bytes written above.
    QVERIFY(jsonMatches(QJsonObject{ { "title", "New" }, { "id", "*" }, { "size", 40000 } }, toJson(uploaded.first().at(1))));
    QCOMPARE(uploaded.first().at(2).toBool(), false);
    // The last argument is the record as it was sent: of local_id, title and path, only the title
    // is left.
    QCOMPARE(toJson(uploaded.first().at(3)), QJsonValue(QJsonObject{ { "title", "New" } }));
    // -1 stands for no upload in progress.
    QCOMPARE(f.uploads->property("current").toInt(), -1);
    QVERIFY(!progress.isEmpty());
    // The last report has to reach the full size; a count that stopped at an earlier chunk would
    // leave a progress bar short of its end.
    QCOMPARE(progress.last().at(1).toDouble(), 40000.0);

    // Signing in leaves no request in the fake's list, so the first one is the announcement that
    // precedes the file itself. A request added ahead of it would break this lookup.
    const QJsonObject announced = f.fake().requests().first().json().toObject();
    QCOMPARE(announced.value("file_name").toString(), QStringLiteral("new.epub"));
    QVERIFY(!announced.value("book").toObject().contains("path")); // local paths stay here
    // The service's id gives the key under which the fake stored the bytes: an id of 12 would be
    // looked up as books/12/file.
    const int id = toJson(uploaded.first().at(1)).toObject().value("id").toInt();
    QCOMPARE(f.fake().file(QStringLiteral("books/%1/file").arg(id)).size(), 40000);
}

void TestNetworkObjects::uploadNamesTheBookByItsToken()
{
    UploadFixture f;
    const QString path = f.bookFile(QStringLiteral("token.epub"), QByteArray(500, 't'));
    const QString token = QStringLiteral("0f6c2b1e-8f0a-4a57-9d43-2d7a3c1b9e10");
    QSignalSpy uploaded(f.uploads, SIGNAL(uploaded(int,QVariant,bool,QVariant)));
    // The queue's own state for the book. Besides the token it holds a status, a digest and a file
    // name, so the check below can tell picking out the token from copying the whole object.
    const QJsonObject upload{ { "status", "waiting" }, { "digest", "abc" }, { "creation_token", token },
                              { "file_name", "token.epub" } };
    f.invoke(f.uploads, QStringLiteral("upload"),
             { 7, QJsonObject{ { "local_id", 7 }, { "title", "Tokened" }, { "path", path }, { "upload", upload } } });
    QVERIFY(uploaded.wait(3000));
    // The token goes with the book; the rest of the upload's state stays here.
    const QJsonObject announced = f.fake().requests().first().json().toObject().value("book").toObject();
    // Compared for equality, not against a pattern, so one extra member fails it: local_id, path,
    // status and digest must all be gone, and creation_token has moved from the nested object up
    // to the book. The parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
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
    // The account holds this very file (the same title, kind and size),
    // added from another computer.
    f.fake().setCollection(QStringLiteral("books"), { QJsonObject{ { "id", 70 }, { "title", "Dup" }, { "format", "pdf" },
                                                                   { "download_size", 4 } } });
    QSignalSpy uploaded(f.uploads, SIGNAL(uploaded(int,QVariant,bool,QVariant)));
    // The content is four bytes long, which agrees with the download_size of 4, and title and
    // format equal those of book 70. No local_id is given in the record; the 6 before it
    // identifies the upload.
    f.invoke(f.uploads, QStringLiteral("upload"),
             { 6, QJsonObject{ { "title", "Dup" }, { "format", "pdf" }, { "download_size", 4 },
                               { "path", f.bookFile("d.pdf", "%PDF") } } });
    QVERIFY(uploaded.wait(3000));
    // True tells the caller that the book was already in the account. The book handed over is then
    // the existing one, id 70, and not a new record.
    QCOMPARE(uploaded.first().at(2).toBool(), true);
    QCOMPARE(toJson(uploaded.first().at(1)).toObject().value("id").toInt(), 70);
    // The match is found from the announcement alone, so the file's bytes are not sent.
    QCOMPARE(f.fake().requestCount("PUT", "uploads/**"), 0);
}

// The mode selects what goes wrong and the code is what failed() must report. A refusal that names
// a code passes it on, such as too_large. One with a bare status gets a code made from the number,
// so 404 becomes http_404. A broken connection brings no answer, and the code stays empty.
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
    // The file written above stays in place in the other modes; here the path is swapped for one
    // that was not created, so the failure comes from this computer and not from the service.
    if (mode == QLatin1String("nofile"))
        path = f.dir.filePath("missing.epub");
    else if (mode == QLatin1String("refuse"))
        f.fake().refuse("POST", "uploads", 413, "too_large", "Too large.");
    else if (mode == QLatin1String("fail"))
        f.fake().fail("POST", "uploads");
    else if (mode == QLatin1String("refusefile"))
        f.fake().refuse("PUT", "uploads/*/file", 404);
    // The listed signals are left out of the log. What remains are the outcomes, so a single entry
    // below means one failed() and no uploaded() beside it.
    SignalLog log(f.uploads, { "currentChanged", "progress", "serviceChanged", "userIdChanged", "_queueChanged", "_handleChanged" });
    f.invoke(f.uploads, QStringLiteral("upload"), { 8, QJsonObject{ { "title", "X" }, { "path", path } } });
    QVERIFY(log.waitFor(QStringLiteral("failed"), 3000));
    // Gives a second report of the same failure time to arrive before the entries are counted.
    QTest::qWait(20);
    QCOMPARE(log.entries().size(), 1);
    QCOMPARE(log.entries().first().args.at(0).toInt(), 8);
    QCOMPARE(log.entries().first().args.at(1).toString(), code);
    // A failed upload has to release the queue, or the next book would wait for ever.
    QCOMPARE(f.uploads->property("current").toInt(), -1);
}

// Follows three books through the queue: the first is cancelled while its file is being sent, the
// third while it waits, and the second alone finishes. It then checks that cancelAll leaves
// nothing running.
void TestNetworkObjects::uploadsOneAtATimeAndCancel()
{
    UploadFixture f;
    // Keeps the first file's request open for 300 ms, long enough for the cancels below to reach
    // it half way.
    f.fake().delay("PUT", "uploads/*/file", 300);
    QSignalSpy uploaded(f.uploads, SIGNAL(uploaded(int,QVariant,bool,QVariant)));
    QSignalSpy failed(f.uploads, SIGNAL(failed(int,QString,QString)));
    const QJsonObject a{ { "title", "A" }, { "path", f.bookFile("a.epub", "a") } };
    const QJsonObject b{ { "title", "B" }, { "path", f.bookFile("b.epub", "b") } };
    const QJsonObject c{ { "title", "C" }, { "path", f.bookFile("c.epub", "c") } };
    f.invoke(f.uploads, QStringLiteral("upload"), { 1, a });
    f.invoke(f.uploads, QStringLiteral("upload"), { 2, b });
    // Were this queued as a second upload of id 2, there would be two uploaded() signals and three
    // announcements below.
    f.invoke(f.uploads, QStringLiteral("upload"), { 2, b }); // one upload per local id
    f.invoke(f.uploads, QStringLiteral("upload"), { 3, c });
    QTRY_COMPARE(f.uploads->property("current").toInt(), 1);
    // current is set before the file request goes out, so it is not enough to wait for that. Once
    // the PUT is counted, the cancel really meets a transfer in progress.
    QTRY_COMPARE(f.fake().requestCount("PUT", "uploads/*/file"), 1);
    f.invoke(f.uploads, QStringLiteral("cancel"), { 1 }); // nothing more about it
    f.invoke(f.uploads, QStringLiteral("cancel"), { 3 }); // waiting: dropped
    QTRY_COMPARE_WITH_TIMEOUT(uploaded.size(), 1, 3000);
    QCOMPARE(uploaded.first().at(0).toInt(), 2);
    // Longer than the 300 ms delay, so a late answer to the cancelled upload would show up here as
    // a second uploaded() or as a failed().
    QTest::qWait(400);
    QCOMPARE(uploaded.size(), 1);
    QCOMPARE(failed.size(), 0);
    // A and B were announced. C was dropped from the queue before its turn, so the service did not
    // hear of it.
    QCOMPARE(f.fake().requestCount("POST", "uploads"), 2);
    QCOMPARE(f.uploads->property("current").toInt(), -1);

    // Cancelled straight after being queued, with no return to the event loop in between. The
    // count of finished uploads must stay at the one from before.
    f.invoke(f.uploads, QStringLiteral("upload"), { 4, a });
    f.invoke(f.uploads, QStringLiteral("cancelAll"), {});
    QTest::qWait(400);
    QCOMPARE(uploaded.size(), 1);
    QCOMPARE(f.uploads->property("current").toInt(), -1);
}

// Sets up the speech client against the fake service with one voice and one accepted token of each
// kind. The order of the members matters: voices holds a pointer to service, so service has to be
// built before it and destroyed after it.
struct SpeechFixture
{
    FakeService fake;
    RestService service;
    RemoteVoices voices{ &service };
    SpeechFixture()
    {
        fake.start();
        service.setUrl(fake.url(QStringLiteral("speech")));
        // Speech and previews have separate tokens. The tests provoke a refusal by using another
        // value, such as tts-expired.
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

    // The fake does not know this token and refuses it. The client must report the failure and
    // also ask once for a new token, while the count of received lists stays at one.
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
    // A preview arrives as two signals here: the audio with a true flag, then an empty chunk with
    // a false flag that marks the end. A player has to go by the flag to know when the stream is
    // over.
    QTRY_COMPARE(chunks.size(), 2);
    // The first argument identifies the preview by voice and language, so chunks of different
    // previews can be told apart.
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
    // Checked with no wait, so the token must be asked for within previewVoice itself. The second
    // preview joins the first in waiting and does not ask again.
    QCOMPARE(refresh.size(), 1); // one request for a token
    QCOMPARE(f.fake.requests().size(), 0);

    f.voices.previewTokenRefreshFailed(); // none comes: both end unplayed
    // Each waiting preview gets one closing signal with no audio, in the order they were asked
    // for, and gets it inside the call. Without it a caller would go on waiting for sound.
    QCOMPARE(chunks.size(), 2);
    QCOMPARE(chunks.at(0).at(0).toString(), QStringLiteral("v1:en_US:remote"));
    QVERIFY(chunks.at(0).at(1).toByteArray().isEmpty());
    QCOMPARE(chunks.at(1).at(0).toString(), QStringLiteral("v2:de_DE:remote"));

    // The earlier failure must not block later previews: this one waits again and is sent when the
    // token is set.
    f.voices.previewVoice(QStringLiteral("v1"), QStringLiteral("en_US"), false);
    f.voices.setPreviewToken(QStringLiteral("preview-1")); // a token comes: it plays
    // Two empty closings from before, plus the audio and the end of this preview, make four. Index
    // 2 is therefore its first chunk.
    QTRY_COMPARE(chunks.size(), 4);
    QCOMPARE(chunks.at(2).at(1).toByteArray(), QByteArray("PREVIEW:v1"));
}

// Builds a request with distinct numbers, so that a mix-up of fields on the way back shows. Book
// 3, chapter 2 and offset 40 together make the StreamId that an error reports; 9 is the request id
// that comes back beside it.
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
    // As with previews, the audio comes first and an empty entry closes the stream.
    QTRY_COMPARE(data.size(), 2);
    // The entry repeats the request's numbers, which is how a receiver with several sentences
    // under way knows where the audio belongs.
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
    // The end is told by isFinished and not by the lack of data alone; hasError stays false, which
    // sets a normal end apart from a broken one.
    QVERIFY(last.isFinished);
    QVERIFY(!last.hasError);
    QVERIFY(last.audioData.isEmpty());
    QCOMPARE(error.size(), 0);
    const FakeRequest r = f.fake.lastRequest();
    QCOMPARE(r.header("authorization"), QByteArray("Bearer tts-1"));
    QCOMPARE(r.json().toObject().value("voice").toString(), QStringLiteral("v1"));
    QCOMPARE(r.json().toObject().value("language").toString(), QStringLiteral("en_US"));
}

// Goes through three failures in turn on the same client: no token at all, a token the service
// refuses, and a connection that drops. Each gives one error, and none may deliver audio.
void TestNetworkObjects::sentenceSpeechFailures()
{
    SpeechFixture f;
    QSignalSpy data(&f.voices, &RemoteVoices::ttsDataReceived);
    QSignalSpy error(&f.voices, &RemoteVoices::ttsError);
    QSignalSpy refresh(&f.voices, &RemoteVoices::ttsTokenRefreshNeeded);

    f.voices.requestTtsDataForSentence(sentence(QStringLiteral("No token.")), 0);
    QCOMPARE(refresh.size(), 1);
    // The request for a token is checked at once, but the error is waited for. wait() counts only
    // what comes after it starts, so the error must arrive through the event loop and not inside
    // the call.
    QVERIFY(error.wait(1000));
    QCOMPARE(f.fake.requests().size(), 0);

    f.voices.setTtsToken(QStringLiteral("tts-old"));
    f.voices.requestTtsDataForSentence(sentence(QStringLiteral("Refused.")), 0);
    QVERIFY(error.wait(3000));
    // One refresh from the missing token and one from the refused one.
    QCOMPARE(refresh.size(), 2);
    // The error names the stream by book, chapter and offset, so that the sentence it concerns can
    // be found again.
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
    // Script objects have text keys, so local ids arrive as "5" and "6" and must come back in the
    // signals as numbers. The first object maps a local id to the highlight to send, the second a
    // local id to the remote id to delete.
    f.invoke(highlights, QStringLiteral("syncHighlights"),
             { QJsonObject{ { "5", QJsonObject{ { "quote_text", "q" }, { "book_id", 11 } } } }, QJsonObject{ { "6", 17 } } });
    // The two requests may be answered in either order, so the wait is for their sum.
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
    // Passes the C++ containers wrapped as variants, where the test above passes plain script
    // objects. The same method has to read the local ids from both forms, here as integer keys.
    const QJSValue result = self.property("syncHighlights").callWithInstance(
        self, { f.engine().toScriptValue(QVariant::fromValue(toSend)), f.engine().toScriptValue(QVariant::fromValue(toRemove)) });
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    // Failures are counted too: should one occur, the wait ends at once and the next line shows
    // the wrong number, instead of the test running into its time-out.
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
    // With no token fetched yet the answer must be expired, so that a caller asks for one before
    // its first use.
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
    // The folder in the path decides: generated-avatars counts and avatars alone does not, though
    // the second name is the tail of the first. A null address, as for a user without a picture,
    // is simply false.
    QCOMPARE(f.invoke(profile, QStringLiteral("generatedAvatar"), { "https://cdn.example.org/generated-avatars/a.png" }).toBool(), true);
    QCOMPARE(f.invoke(profile, QStringLiteral("generatedAvatar"), { "https://cdn.example.org/avatars/a.png" }).toBool(), false);
    QCOMPARE(f.invoke(profile, QStringLiteral("generatedAvatar"), { QJsonValue() }).toBool(), false);
}

// Each row offers a highlight twice under local id 5. The two counts differ when a creation
// reaches the service but is not accepted: the refused row expects two posts and one link.
void TestNetworkObjects::highlightCreatedOnce_data()
{
    QTest::addColumn<QString>("again");   // how the highlight is offered a second time
    QTest::addColumn<int>("posts");       // creations that reach the service
    QTest::addColumn<int>("synced");      // answers that link it here
    // Offered by a second step (a merge, a link) while the service is still
    // busy with the first: the one creation links it.
    QTest::newRow("while on its way") << "on its way" << 1 << 1;
    // Offered by a step that read it before the answer was stored.
    QTest::newRow("after its answer") << "answered" << 1 << 1;
    // Its first creation was refused: offered again, it goes again.
    QTest::newRow("after a refusal") << "refused" << 2 << 1;
    // A new highlight that took the local id of one gone since.
    QTest::newRow("another highlight, same local id") << "other" << 2 << 2;
    // Another user signed in meanwhile: what was kept of the first says
    // nothing of the second's library.
    QTest::newRow("another user") << "user" << 2 << 2;
}

void TestNetworkObjects::highlightCreatedOnce()
{
    QFETCH(QString, again);
    QFETCH(int, posts);
    QFETCH(int, synced);
    NetworkFixture f;
    QObject *highlights = f.create(QStringLiteral("Highlights"));
    const int user = f.signIn();
    highlights->setProperty("userId", user);
    QSignalSpy linked(highlights, SIGNAL(highlightSynced(int,int,QVariant,QVariant)));
    QSignalSpy failed(highlights, SIGNAL(highlightSyncFailed(int,int,QString,QString)));
    const QJsonObject highlight{ { "added_at", "2026-12-01T10:00:00.000Z" }, { "book_id", 11 },
                                 { "quote_text", "Call me Ishmael." }, { "note", "Mine" } };
    // Offers one highlight under local id 5 with nothing to remove. The id is the same on each
    // call, so sameness has to be judged by more than that.
    const auto offer = [&](const QJsonObject &h) {
        f.invoke(highlights, QStringLiteral("syncHighlights"), { QJsonObject{ { "5", h } }, QJsonObject{} });
    };

    // The request is counted when it arrives but answered only after 250 ms, which leaves a gap
    // for the second offer.
    if (again == QLatin1String("on its way"))
        f.fake().handleLate("POST", "highlights", 250); // within the holder's time-out
    if (again == QLatin1String("refused"))
        f.fake().refuse("POST", "highlights", 503, "unavailable");
    offer(highlight);
    if (again == QLatin1String("on its way")) {
        // The second offer must not be made before the first is at the service, or the row would
        // test two offers in one go.
        QTRY_COMPARE(f.fake().requestCount("POST", "highlights"), 1);
        // The note edited meanwhile: that goes as an edit, once linked.
        QJsonObject edited = highlight;
        // Only the note changes. added_at stays the same, so this is still the highlight being
        // created and must not cause a second post.
        edited.insert("note", "Mine, edited");
        offer(edited);
    } else {
        // Either outcome will do, since the refused row ends in a failure and the others in a
        // link.
        QTRY_COMPARE(linked.size() + failed.size(), 1);
        // Lifts the refusal, so that the second creation in that row can succeed.
        f.fake().clearOverrides();
        if (again == QLatin1String("other")) {
            QJsonObject other = highlight;
            // Five minutes later than the first: with the same local id, book and text, the time
            // of adding is what makes it another highlight.
            other.insert("added_at", "2026-12-01T10:05:00.000Z");
            offer(other);
        } else if (again == QLatin1String("user")) {
            // The highlight is unchanged, down to its time; the user id alone makes the second
            // creation necessary.
            highlights->setProperty("userId", user + 1);
            offer(highlight);
        } else {
            offer(highlight);
        }
    }
    QTRY_COMPARE(f.fake().requestCount("POST", "highlights"), posts);
    QTRY_COMPARE(linked.size(), synced);
    // The two waits above end as soon as the numbers are reached, which for one post may be at
    // once. This pause, longer than the 250 ms of the late answer, lets a surplus post or link
    // appear before they are checked again.
    QTest::qWait(300);
    QCOMPARE(f.fake().requestCount("POST", "highlights"), posts);
    QCOMPARE(linked.size(), synced);
    // A refused creation stores nothing, so the service holds as many highlights as were linked.
    QCOMPARE(f.fake().collection("highlights").size(), synced);
    // The answer carries what the caller gave, as the caller gave it.
    QCOMPARE(toJson(linked.first().at(3)).toObject().value("note").toString(), QStringLiteral("Mine"));
}

namespace {

// A file's URL as the program names its own files in its records.
QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path).toString();
}

// JSON written as it reads; moc does not take raw string literals.
#define J(...) #__VA_ARGS__

// Takes the value from under "v", a wrapper that lets a row hold an array or an object alike. Text
// that does not parse gives an undefined value, not an error, so a slip in a row shows only when
// the test uses it.
QJsonValue parsed(const char *json)
{
    return QJsonDocument::fromJson(json).object().value("v");
}

} // namespace

void TestNetworkObjects::recordsNameNoFileOfThisComputer_data()
{
    // `args` and `sent` name the files of the run: "$cover" (a cover the
    // program keeps, JPEG), "$area" (the picture of a highlighted area, PNG),
    // "$stray" (a picture outside the program's folders), "$book" (the book
    // file added), "$user"; "$cover64" and "$area64" are those pictures'
    // bytes in base64. `sent` is what the body must hold ("*" anything).
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QJsonValue>("args");
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QJsonValue>("sent");
    QTest::addColumn<QStringList>("absent"); // members the body must not have, by dotted path

    // The path to a file can hide at several depths: in path, in the cover's url and in the
    // previous cover kept under local_changes. The cover must go as its bytes with a type, and the
    // local bookkeeping must stay behind whole.
    QTest::newRow("upload of a book added here")
        << "BookUploads" << "upload"
        << parsed(J({"v": [9, {"local_id": 9, "remote_id": -1, "title": "Added", "path": "$book",
                  "highlights_count": 1, "cover": {"url": "$cover", "width": 20, "height": 30},
                  "upload": {"status": "waiting", "creation_token": "t-9", "file_name": "added.epub"},
                  "local_changes": {"fields": {"title": "Added"}, "previous": {"title": "Old",
                                    "cover": {"url": "$stray"}}, "edited_at": "2026-12-01T10:00:00.000Z"}}]}))
        << QByteArray("POST") << "uploads"
        << parsed(J({"v": {"file_name": "added.epub", "book": {"title": "Added", "creation_token": "t-9",
                  "cover": {"data": "$cover64", "content_type": "image/jpeg", "width": 20, "height": 30}}}}))
        << QStringList{ "book.path", "book.local_id", "book.remote_id", "book.upload", "book.local_changes",
                        "book.highlights_count", "book.cover.url" };
    QTest::newRow("edit choosing a cover")
        << "BookEdits" << "save"
        << parsed(J({"v": [70, {"title": "New", "cover": {"url": "$cover", "width": 20, "height": 30}}]}))
        << QByteArray("PATCH") << "books/70"
        << parsed(J({"v": {"title": "New", "cover": {"data": "$cover64", "content_type": "image/jpeg"}}}))
        << QStringList{ "cover.url" };
    // The picture is readable, but it lies outside the folders the program keeps, so its bytes
    // must not go either. The cover is dropped altogether and the title still goes.
    QTest::newRow("edit naming a picture outside the program's folders")
        << "BookEdits" << "save"
        << parsed(J({"v": [70, {"title": "New", "cover": {"url": "$stray"}}]}))
        << QByteArray("PATCH") << "books/70" << parsed(J({"v": {"title": "New"}}))
        << QStringList{ "cover" };
    // The member changes its name as well as its content: quote_image_url goes in, and quote_image
    // with data and type comes out. The width stays beside it.
    QTest::newRow("area highlight")
        << "Highlights" << "syncHighlights"
        << parsed(J({"v": [{"5": {"book_id": 11, "quote_image_url": "$area", "quote_image_width": 40}}, {}]}))
        << QByteArray("POST") << "highlights"
        << parsed(J({"v": {"book_id": 11, "quote_image_width": 40,
                  "quote_image": {"data": "$area64", "content_type": "image/png"}}}))
        << QStringList{ "quote_image_url" };
    QTest::newRow("highlight edit")
        << "Highlights" << "updateHighlightRemotely"
        << parsed(J({"v": [5, 17, {"note": "n", "quote_image_url": "$stray"}]}))
        << QByteArray("PATCH") << "highlights/17" << parsed(J({"v": {"note": "n"}}))
        << QStringList{ "quote_image_url", "quote_image" };
    // This picture does lie in the program's folder, yet it is left out: an edit made on this page
    // sends the tags without it.
    QTest::newRow("highlight edited on the highlights page")
        << "LibraryHighlights" << "update"
        << parsed(J({"v": ["$user", 17, {"tags": ["a"], "quote_image_url": "$area"}]}))
        << QByteArray("PATCH") << "highlights/17" << parsed(J({"v": {"tags": ["a"]}}))
        << QStringList{ "quote_image_url" };
    // Records that carry no picture of their own: a member that would name a
    // file of this computer still never leaves.
    QTest::newRow("shelf")
        << "LibraryShelves" << "create"
        << parsed(J({"v": ["$user", 3, {"name": "Fav", "cover_url": "$cover"}]}))
        << QByteArray("POST") << "shelves" << parsed(J({"v": {"name": "Fav"}})) << QStringList{ "cover_url" };
    QTest::newRow("series")
        << "LibrarySeries" << "create"
        << parsed(J({"v": ["$user", "local-1", {"title": "Dune", "creation_token": "s-1"}]}))
        << QByteArray("POST") << "series" << parsed(J({"v": {"title": "Dune", "creation_token": "s-1"}}))
        << QStringList{};
    // The remote id 11 in the first argument only builds the route; the rest of that record, with
    // its path, is not part of the body.
    QTest::newRow("reading position")
        << "ReadingPosition" << "uploadReadingPosition"
        << parsed(J({"v": [{"remote_id": 11, "local_id": 4, "path": "$book"},
                  {"cfi": "epubcfi(/6/2)", "chapter_url": "$cover"}]}))
        << QByteArray("PUT") << "books/11/reading-position" << parsed(J({"v": {"cfi": "epubcfi(/6/2)"}}))
        << QStringList{ "chapter_url", "path" };
    QTest::newRow("bookmark")
        << "BookBookmarks" << "createBookmark"
        << parsed(J({"v": ["$user", 11, "k1", {"page_position_in_book": 0.5, "image_url": "$area"}]}))
        << QByteArray("POST") << "books/11/bookmarks" << parsed(J({"v": {"page_position_in_book": 0.5}}))
        << QStringList{ "image_url" };
    // The file name sits two levels down, so a check of the top members alone would miss it.
    QTest::newRow("review")
        << "LibraryReviews" << "save"
        << parsed(J({"v": ["$user", 11, {"text": "Good", "book": {"cover": {"url": "$cover"}}}]}))
        << QByteArray("PUT") << "books/11/review" << parsed(J({"v": {"text": "Good"}}))
        << QStringList{ "book.cover.url" };
    QTest::newRow("reader preset")
        << "ReaderPresets" << "createPreset"
        << parsed(J({"v": ["$user", "p1", {"name": "Night", "font_url": "$stray"}]}))
        << QByteArray("POST") << "reader-presets" << parsed(J({"v": {"name": "Night"}}))
        << QStringList{ "font_url" };
    QTest::newRow("profile")
        << "UserProfile" << "save"
        << parsed(J({"v": [{"full_name": "Ann", "avatar_url": "$cover"}]}))
        << QByteArray("PATCH") << "users/me/profile" << parsed(J({"v": {"full_name": "Ann"}}))
        << QStringList{ "avatar_url" };
    // The records go inside a list, which the dotted paths of `absent` cannot step into. The
    // cover_url is caught instead by the search for "file:" in the whole body.
    QTest::newRow("reading time")
        << "ReadingTime" << "send"
        << parsed(J({"v": [[{"id": 1, "book_id": 11, "duration": 5, "cover_url": "$cover"}]]}))
        << QByteArray("POST") << "reading-time" << parsed(J({"v": {"records": [{"book_id": 11, "duration": 5}]}}))
        << QStringList{};
}

void TestNetworkObjects::recordsNameNoFileOfThisComputer()
{
    QFETCH(QString, type);
    QFETCH(QString, method);
    QFETCH(QJsonValue, args);
    QFETCH(QByteArray, verb);
    QFETCH(QString, route);
    QFETCH(QJsonValue, sent);
    QFETCH(QStringList, absent);

    // The program's own pictures, where it keeps them, and one elsewhere.
    QStandardPaths::setTestModeEnabled(true);
    // Asked for after test mode is switched on, because that changes the places QStandardPaths
    // returns; the order keeps the test's pictures apart from a user's own.
    const QString folder = OutgoingRecord::picturesFolder();
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/covers")));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/highlights")));
    // A signature followed by filler, 68 bytes here and 72 for the PNG. The lengths are given
    // outright, so the arrays do not depend on where a terminating zero falls. The two differ, so
    // a mix-up of cover and area shows in the base64 text.
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(64, 'j');
    const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(64, 'p');
    // False when the file cannot be opened or is written only in part, so that a broken setup
    // stops the test before a missing picture can pass for one left out on purpose.
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    const QString cover = folder + QStringLiteral("/covers/0123456789abcdef.jpg");
    const QString area = folder + QStringLiteral("/highlights/area.png");
    // Has to outlive the request, since the book file in it is read while the upload runs.
    QTemporaryDir elsewhere;
    const QString stray = elsewhere.filePath(QStringLiteral("picture.jpg"));
    const QString book = elsewhere.filePath(QStringLiteral("added.epub"));
    QVERIFY(write(cover, jpeg) && write(area, png) && write(stray, jpeg) && write(book, "PK"));

    NetworkFixture f;
    QObject *api = f.create(type);
    QVERIFY2(api, qPrintable(f.lastError()));
    const int user = f.signIn();
    api->setProperty("userId", user);
    // The rows that edit need something to edit: book 70 and highlight 17 are the targets named in
    // their routes.
    f.fake().setCollection("books", { QJsonObject{ { "id", 70 }, { "title", "Old" } } });
    f.fake().setCollection("highlights", { QJsonObject{ { "id", 17 } } });
    // Pictures are named by file URL but the book by plain path, as the records hold them. User is
    // a number, so it takes the place of the text "$user" with its own type.
    const QHash<QString, QJsonValue> names{ { "$cover", fileUrl(cover) },
                                            { "$area", fileUrl(area) },
                                            { "$stray", fileUrl(stray) },
                                            { "$book", book },
                                            { "$user", user },
                                            { "$cover64", QString::fromLatin1(jpeg.toBase64()) },
                                            { "$area64", QString::fromLatin1(png.toBase64()) } };
    const QJSValue result = f.invoke(api, method, substituted(args, names).toArray());
    QVERIFY2(!result.isError(), qPrintable(f.lastError()));
    // A call may cause further requests, as an upload does when it sends its file, so the wait is
    // for at least one that fits the row.
    QTRY_VERIFY(f.fake().requestCount(verb, route) >= 1);

    // Takes the first request that fits both verb and route. If none did, the empty request
    // returned would fail the match against `sent` below.
    const FakeRequest request = [&] {
        for (const FakeRequest &r : f.fake().requests())
            if (r.method == verb && FakeService::matches(route, r.path))
                return r;
        return FakeRequest();
    }();
    // Nothing of this computer's folders, in any member.
    for (const QString &local : { QStringLiteral("file:"), QDir::homePath(), QDir::tempPath(), folder })
        QVERIFY2(!request.body.contains(local.toUtf8()), request.body.constData());
    const QJsonObject body = request.json().toObject();
    QVERIFY2(jsonMatches(substituted(sent, names), body), request.body.constData());
    // Walks one step per name, so book.cover.url goes through book and then cover. A missing step
    // gives undefined, and so does all below it, which passes. A member sent as null is not
    // undefined and fails.
    for (const QString &member : absent) {
        QJsonValue at = body;
        for (const QString &step : member.split(QLatin1Char('.')))
            at = at.toObject().value(step);
        QVERIFY2(at.isUndefined(), qPrintable(member));
    }
}

// Provides main() with an application object, whose event loop the waits above depend on. The
// include after it is needed because the Q_OBJECT class is declared in this source file and not in
// a header.
QTEST_MAIN(TestNetworkObjects)
#include "tst_network_objects.moc"
