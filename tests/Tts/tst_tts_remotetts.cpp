/*
 * Checks how RemoteTts turns the framed Opus stream of the speech service into PCM entries, and
 * how it passes on errors, previews and cancellations. Some tests go the whole way through
 * RemoteVoices and a FakeService; others emit the signals of RemoteVoices by hand to control
 * exactly how a stream is cut into chunks. Input is built with chunk() and frame(), output is
 * collected in signal spies and read with records(), and audio is compared with a reference
 * decoded once in initTestCase(). A stream is known by book, chapter and start offset, while the
 * request id only travels along.
 */
#include "fakeservice.h"
#include "opusfixtures.h"
#include "remotetts.h"
#include "remotevoices.h"
#include "restservice.h"

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qregularexpression.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

using namespace OpusFixtures;

namespace {

// A service, its client and an engine, not yet joined: a test calls setRemoteVoicesApi() itself,
// so that the unconnected state can be tested too. Order matters here, because voices takes the
// address of service, which therefore has to be declared first.
struct SpeechFixture
{
    FakeService fake;
    RestService service;
    RemoteVoices *voices = new RemoteVoices(&service);
    RemoteTts engine;
    SpeechFixture()
    {
        fake.start();
        // The address is known only after start(), so the two can't be swapped.
        service.setUrl(fake.url(QStringLiteral("speech")));
        fake.setSpeechTokens(QStringLiteral("tts-1"), QStringLiteral("preview-1"));
        // The client has to send the same tokens that the fake was told to expect in the line
        // above, one for speech and one for previews.
        voices->setTtsToken(QStringLiteral("tts-1"));
        voices->setPreviewToken(QStringLiteral("preview-1"));
    }
};

// Describes the sentence at book 3, chapter 2, offset 40 under request 9. chunk() uses the same
// defaults, so results of both kinds of test can be checked against the same numbers.
TtsRequestParams sentence(int startOffset = 40)
{
    TtsRequestParams params;
    params.localBookId = 3;
    params.chapterIndex = 2;
    params.startOffsetInChapter = startOffset;
    params.requestId = 9;
    params.isFullSentence = true;
    params.voiceMetadata.voice = QStringLiteral("v1");
    params.voiceMetadata.languageCode = QStringLiteral("en_US");
    params.voiceMetadata.providerName = QStringLiteral("remote");
    params.voiceMetadata.text = QStringLiteral("Hello there.");
    return params;
}

// Builds one piece of a stream as the client would deliver it. The start offset decides which
// stream it belongs to. The sample rate is not set, so a rate of 48000 in the output must come
// from the engine.
RemoteTtsDataEntry chunk(const QByteArray &audio, bool first, int startOffset = 40, int requestId = 9)
{
    RemoteTtsDataEntry e;
    e.localBookId = 3;
    e.chapterIndex = 2;
    e.startOffset = startOffset;
    e.requestId = requestId;
    e.isFirstChunk = first;
    e.isFullSentence = true;
    e.hasError = false;
    e.isFinished = false;
    e.audioData = audio;
    return e;
}

// Two words of "Hello there.", with end times in seconds and offsets counted from the start of the
// sentence: 0 to 5 is "Hello" and 6 to 12 is "there.".
QByteArray metadataJson()
{
    QJsonArray stamps;
    stamps.append(QJsonObject{{"end_time", 0.3}, {"start_offset", 0}, {"end_offset", 5}});
    stamps.append(QJsonObject{{"end_time", 0.7}, {"start_offset", 6}, {"end_offset", 12}});
    return QJsonDocument(QJsonObject{{"timestamps", stamps}}).toJson(QJsonDocument::Compact);
}

// Converts what the spy holds at the time of the call. Entries that arrive later need another
// call.
QList<RemoteTtsDataEntry> records(const QSignalSpy &spy)
{
    QList<RemoteTtsDataEntry> out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).value<RemoteTtsDataEntry>();
    return out;
}

// Runs the event loop until the spy holds enough finished entries, or gives up after ten seconds.
// Entries received before the call count too, so two streams need a count of 2, not two calls.
bool waitForFinished(QSignalSpy &spy, int count = 1)
{
    return QTest::qWaitFor(
        [&] {
            int finished = 0;
            for (const RemoteTtsDataEntry &r : records(spy))
                finished += r.isFinished ? 1 : 0;
            return finished >= count;
        },
        10000);
}

} // namespace

class TestRemoteTts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Encoded and decoded once for all tests, which afterwards only take slices of the result.
        m_packets = encodeTone(4);
        m_reference = decodeReference(m_packets);
        // Four packets of 960 samples at 4 bytes make 15360 bytes. The tests rely on this layout
        // when they cut the reference: two packets are its first 7680 bytes.
        QCOMPARE(m_reference.size(), 4 * 960 * 4);
    }

    // The remote engine keeps nothing on disk, so its paths and file list are empty. Even a
    // document that does contain voices yields an empty object.
    void fixedAnswers()
    {
        RemoteTts engine;
        QCOMPARE(engine.name(), QStringLiteral("remote"));
        QCOMPARE(engine.property("name").toString(), QStringLiteral("remote"));
        QVERIFY(engine.localMetadataPath().isEmpty());
        QVERIFY(engine.remoteMetadataUrl().isEmpty());
        QVERIFY(engine.augmentedMetadata(QJsonObject{{"voices", QJsonArray{1}}}).isEmpty());
        QVERIFY(engine.filesForDownloading().isEmpty());
        engine.removeLocalFiles();
        QVERIFY(engine.remoteVoicesApi() == nullptr);
    }

    void apiProperty()
    {
        SpeechFixture f;
        QSignalSpy changed(&f.engine, &RemoteTts::remoteVoicesChanged);
        QSignalSpy errors(&f.engine, &ITtsEngine::ttsError);
        // Setting null on an engine that has no client is not a change and sends no signal. The
        // same goes for setting the same client twice, further down.
        f.engine.setRemoteVoicesApi(nullptr);
        QCOMPARE(changed.size(), 0);
        f.engine.setRemoteVoicesApi(f.voices);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(f.engine.property("remoteVoicesApi").value<RemoteVoices *>(), f.voices);
        f.engine.setRemoteVoicesApi(f.voices);
        QCOMPARE(changed.size(), 1);

        // Emitted by hand to see that the engine passes the stream, the request id and the text on
        // unchanged.
        emit f.voices->ttsError(StreamId{1, 2, 3}, 4, QStringLiteral("boom"));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).value<StreamId>(), (StreamId{1, 2, 3}));
        QCOMPARE(errors.at(0).at(1).toInt(), 4);
        QCOMPARE(errors.at(0).at(2).toString(), QStringLiteral("boom"));

        f.engine.setRemoteVoicesApi(nullptr);
        QCOMPARE(changed.size(), 2);
        emit f.voices->ttsError(StreamId{1, 2, 3}, 4, QStringLiteral("boom"));
        QCOMPARE(errors.size(), 1); // cut off

        // Another object replaces the first, whose signals no longer reach the engine.
        RemoteVoices other(&f.service);
        f.engine.setRemoteVoicesApi(f.voices);
        f.engine.setRemoteVoicesApi(&other);
        // Two more changes since the last count: from null to the first client, and from that one
        // to the other.
        QCOMPARE(changed.size(), 4);
        emit f.voices->ttsError(StreamId{1, 2, 3}, 4, QStringLiteral("old"));
        emit other.ttsError(StreamId{1, 2, 3}, 5, QStringLiteral("new"));
        // One error from the start of the test and one from the new client. The "old" one sent by
        // the replaced client must not get through.
        QCOMPARE(errors.size(), 2);
        QCOMPARE(errors.last().at(2).toString(), QStringLiteral("new"));
    }

    void missingApi()
    {
        SpeechFixture f;
        f.engine.setRemoteVoicesApi(f.voices);
        QSignalSpy changed(&f.engine, &RemoteTts::remoteVoicesChanged);
        // The engine doesn't own the client and has to notice its deletion. Its pointer becomes
        // null by itself, and no change signal is sent.
        delete f.voices;
        f.voices = nullptr;
        QVERIFY(f.engine.remoteVoicesApi() == nullptr);
        QCOMPARE(changed.size(), 0);

        QSignalSpy errors(&f.engine, &ITtsEngine::ttsError);
        QSignalSpy data(&f.engine, &ITtsEngine::ttsDataReceived);
        QTest::ignoreMessage(QtWarningMsg, "remoteVoices is not set in RemoteTts. Cannot process TTS request.");
        f.engine.synthesizeAsync(sentence());
        // The error is sent inside synthesizeAsync(), so a caller has to be ready for it before
        // the call returns. It carries the stream and request id of the sentence.
        QCOMPARE(errors.size(), 1); // before the call returns
        QCOMPARE(errors.at(0).at(0).value<StreamId>(), (StreamId{3, 2, 40}));
        QCOMPARE(errors.at(0).at(1).toInt(), 9);
        QCOMPARE(errors.at(0).at(2).toString(), QStringLiteral("TTS engine not properly initialized"));

        QSignalSpy previews(&f.engine, &ITtsEngine::previewDataStreamReceived);
        QTest::ignoreMessage(QtWarningMsg,
                             "remoteVoices is not set in RemoteTts. Cannot process TTS preview request.");
        // Without a client a preview ends in a warning: no preview data and no request follow.
        f.engine.synthesizePreviewAsync("v1", "en", "Hello", "v1:en:remote");
        QTest::qWait(100);
        QCOMPARE(previews.size(), 0);
        QCOMPARE(data.size(), 0);
        QCOMPARE(f.fake.requests().size(), 0);
    }

    void previewGoesThroughTheService()
    {
        SpeechFixture f;
        f.engine.setRemoteVoicesApi(f.voices);
        QSignalSpy previews(&f.engine, &ITtsEngine::previewDataStreamReceived);
        f.engine.synthesizePreviewAsync("v1", "en_US", "Some preview text", "ignored-id");
        // Two signals make up this preview: one with the audio and an empty one that marks the
        // end.
        QTRY_COMPARE_WITH_TIMEOUT(previews.size(), 2, 5000);
        // The id is put together from voice, language and provider. The one passed by the caller
        // is not used, nor is the text, as the checks of the request below show.
        QCOMPARE(previews.at(0).at(0).toString(), QStringLiteral("v1:en_US:remote"));
        QVERIFY(!previews.at(0).at(1).toByteArray().isEmpty());
        QVERIFY(previews.at(0).at(2).toBool());
        QVERIFY(previews.at(1).at(1).toByteArray().isEmpty());
        const FakeRequest r = f.fake.lastRequest();
        QCOMPARE(r.path, (QStringList{"speech", "voices", "v1", "preview"}));
        QCOMPARE(r.query.queryItemValue("language"), QStringLiteral("en_US"));
        QVERIFY(!r.body.contains("Some preview text"));
        QVERIFY(!r.query.toString().contains("ignored-id"));
    }

    // A whole sentence through the service over loopback.
    void sentenceFromTheService()
    {
        SpeechFixture f;
        f.engine.setRemoteVoicesApi(f.voices);
        const QByteArray stream = frame(metadataJson(), m_packets);
        // The stream is captured by value, since the handler runs later, when the request comes
        // in.
        f.fake.on("POST", "speech/synthesize", [stream](const FakeRequest &) {
            return FakeResponse::bytes(stream, "application/octet-stream");
        });
        QSignalSpy data(&f.engine, &ITtsEngine::ttsDataReceived);
        QSignalSpy errors(&f.engine, &ITtsEngine::ttsError);
        f.engine.synthesizeAsync(sentence());
        QVERIFY(waitForFinished(data));
        const QList<RemoteTtsDataEntry> got = records(data);
        // At least one entry with audio and one that ends the stream. How the audio is split
        // depends on how the bytes arrive, so the pieces are joined before they are compared.
        QVERIFY(got.size() >= 2);
        QByteArray pcm;
        for (qsizetype i = 0; i < got.size(); ++i) {
            const RemoteTtsDataEntry &r = got.at(i);
            // The first flag belongs to the first entry alone and the finished flag to the last
            // one alone.
            QCOMPARE(r.isFirstChunk, i == 0);
            QCOMPARE(r.isFinished, i == got.size() - 1);
            QVERIFY(!r.hasError);
            QCOMPARE(r.sampleRate, 48000);
            QCOMPARE(r.localBookId, 3);
            QCOMPARE(r.chapterIndex, 2);
            QCOMPARE(r.startOffset, 40);
            QCOMPARE(r.requestId, 9);
            QVERIFY(r.isFullSentence);
            pcm += r.audioData;
        }
        QCOMPARE(pcm, m_reference);
        QVERIFY(got.last().audioData.isEmpty());
        // The sentence starts at 40, so the words 0 to 5 and 6 to 12 become 40 to 45 and 46 to 52
        // in the chapter.
        QCOMPARE(got.first().wordStartEndOffsetsInChapterCoords, (QList<std::pair<int, int>>{{40, 45}, {46, 52}}));
        // The keys are the end times in milliseconds, 0.3 s being 300. Unlike the list above, the
        // offsets here stay relative to the sentence.
        QCOMPARE(got.first().startEndOffsetsByEndPlaybackTimeMs,
                 (QMap<int, std::pair<int, int>>{{300, {0, 5}}, {700, {6, 12}}}));
        QCOMPARE(errors.size(), 0);
        const QJsonObject body = f.fake.lastRequest().json().toObject();
        QCOMPARE(body.value("text").toString(), QStringLiteral("Hello there."));
        QCOMPARE(body.value("voice").toString(), QStringLiteral("v1"));
    }

    void serviceErrorIsRelayed()
    {
        SpeechFixture f;
        f.engine.setRemoteVoicesApi(f.voices);
        f.fake.fail("POST", "speech/synthesize");
        QSignalSpy errors(&f.engine, &ITtsEngine::ttsError);
        f.engine.synthesizeAsync(sentence());
        QVERIFY(errors.wait(5000));
        QCOMPARE(errors.at(0).at(0).value<StreamId>(), (StreamId{3, 2, 40}));
        QCOMPARE(errors.at(0).at(1).toInt(), 9);
    }

    // Chunks as the service's client hands them over: metadata with two
    // packets, two more packets, the end marker.
    void recordsOfAStream()
    {
        SpeechFixture f;
        f.engine.setRemoteVoicesApi(f.voices);
        QSignalSpy data(&f.engine, &ITtsEngine::ttsDataReceived);
        // The last argument of frame() leaves the end marker off, so the stream stays open for
        // more chunks.
        emit f.voices->ttsDataReceived(chunk(frame(metadataJson(), m_packets.mid(0, 2), false), true));
        // Metadata comes once, at the start of a stream. The four bytes that frame() writes ahead
        // of the packets for empty metadata are cut off, so that this chunk simply goes on with
        // packets.
        emit f.voices->ttsDataReceived(chunk(frame(QByteArray(), m_packets.mid(2, 2), false).mid(4), false));
        // Two zero bytes end the stream. The length has to be given, because a plain string
        // literal would stop at the first zero.
        emit f.voices->ttsDataReceived(chunk(QByteArray("\0\0", 2), false));
        QVERIFY(waitForFinished(data));
        const QList<RemoteTtsDataEntry> got = records(data);
        QCOMPARE(got.size(), 3);
        QVERIFY(got[0].isFirstChunk && !got[0].isFinished && !got[0].hasError);
        QCOMPARE(got[0].sampleRate, 48000);
        QCOMPARE(got[0].audioData, m_reference.left(2 * 960 * 4));
        QCOMPARE(got[0].wordStartEndOffsetsInChapterCoords.size(), 2);
        QCOMPARE(got[0].startEndOffsetsByEndPlaybackTimeMs.size(), 2);
        QVERIFY(!got[1].isFirstChunk && !got[1].isFinished);
        QCOMPARE(got[1].audioData, m_reference.mid(2 * 960 * 4));
        // Word offsets and times are handed out with the first entry only, so a receiver has to
        // keep them from there.
        QVERIFY(got[1].wordStartEndOffsetsInChapterCoords.isEmpty());
        QVERIFY(got[1].startEndOffsetsByEndPlaybackTimeMs.isEmpty());
        QVERIFY(!got[2].isFirstChunk && got[2].isFinished && !got[2].hasError);
        QVERIFY(got[2].audioData.isEmpty());
        QCOMPARE(got[2].sampleRate, 48000);
        QCOMPARE(got[2].requestId, 9);
        QVERIFY(got[2].isFullSentence);

        // The stream is gone: a late chunk is only logged.
        QTest::ignoreMessage(QtWarningMsg,
                             "RemoteTts: no active converter for streamId: StreamId(localBookId: 3, chapterIndex: 2, "
                             "startOffsetInChapter: 40)");
        emit f.voices->ttsDataReceived(chunk(QByteArray("\0\0", 2), false));
    }

    // A stream with metadata and an end marker but no packets must still finish. Its one entry is
    // then both first and last, and a receiver can't count on audio being in the first.
    void endsBeforeAnyPcm()
    {
        SpeechFixture f;
        f.engine.setRemoteVoicesApi(f.voices);
        QSignalSpy data(&f.engine, &ITtsEngine::ttsDataReceived);
        emit f.voices->ttsDataReceived(chunk(frame(metadataJson(), {}), true));
        QVERIFY(waitForFinished(data));
        // Gives a surplus entry time to arrive, so that the count of 1 means something.
        QTest::qWait(50);
        const QList<RemoteTtsDataEntry> got = records(data);
        QCOMPARE(got.size(), 1);
        QVERIFY(got[0].isFirstChunk && got[0].isFinished && !got[0].hasError);
        QVERIFY(got[0].audioData.isEmpty());
    }

    void converterError()
    {
        SpeechFixture f;
        f.engine.setRemoteVoicesApi(f.voices);
        QSignalSpy data(&f.engine, &ITtsEngine::ttsDataReceived);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Opus decoding failed"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error in opus decoding"));
        // A lone byte 0x03 is no valid Opus packet: its low two bits announce a frame count byte
        // that isn't there. The decoder rejects it before any audio exists.
        emit f.voices->ttsDataReceived(chunk(frame(metadataJson(), {QByteArray(1, '\x03')}), true));
        QVERIFY(waitForFinished(data));
        QTest::qWait(50);
        const QList<RemoteTtsDataEntry> got = records(data);
        // The failure is told in a single entry that is first, finished and marked as an error at
        // once. No separate finished entry follows it.
        QCOMPARE(got.size(), 1);
        QVERIFY(got[0].hasError && got[0].isFinished && got[0].isFirstChunk);
        QVERIFY(got[0].audioData.isEmpty());
        QCOMPARE(got[0].sampleRate, 48000);
    }

    // A first chunk that already carries an error is handed on as it came, within the same call.
    // Its bytes are not decoded and its odd sample rate of 123 stays.
    void failedFirstChunkPassesThrough()
    {
        SpeechFixture f;
        f.engine.setRemoteVoicesApi(f.voices);
        QSignalSpy data(&f.engine, &ITtsEngine::ttsDataReceived);
        RemoteTtsDataEntry failed = chunk(QByteArray("xyz"), true, 40, 17);
        failed.hasError = true;
        failed.isFinished = true;
        failed.sampleRate = 123;
        emit f.voices->ttsDataReceived(failed);
        QCOMPARE(data.size(), 1);
        const RemoteTtsDataEntry r = data.at(0).at(0).value<RemoteTtsDataEntry>();
        QCOMPARE(r.requestId, 17);
        QCOMPARE(r.audioData, QByteArray("xyz"));
        QCOMPARE(r.sampleRate, 123);
        QVERIFY(r.hasError && r.isFinished && r.isFirstChunk);
        // No converter was made for it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^RemoteTts: no active converter for streamId:"));
        emit f.voices->ttsDataReceived(chunk(QByteArray("\0\0", 2), false));
    }

    void cancelDropsTheStream()
    {
        SpeechFixture f;
        f.engine.setRemoteVoicesApi(f.voices);
        QSignalSpy data(&f.engine, &ITtsEngine::ttsDataReceived);
        // Opens a stream with metadata alone, so nothing has been sent when it is cancelled.
        emit f.voices->ttsDataReceived(chunk(frame(metadataJson(), {}, false), true));
        f.engine.cancelSynthesis(StreamId{3, 2, 40});
        // Offset 41 names another stream. Cancelling one that doesn't exist has no effect.
        f.engine.cancelSynthesis(StreamId{3, 2, 41}); // nothing to cancel
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^RemoteTts: no active converter for streamId:"));
        // These packets would decode well, but their stream is gone, so they are logged and
        // dropped.
        emit f.voices->ttsDataReceived(chunk(frame(QByteArray(), m_packets).mid(4), false));
        QTest::qWait(200);
        QCOMPARE(data.size(), 0);
    }

    // A new first chunk for the same stream takes the place of the running conversion. The first
    // request delivered a complete packet, so it would have audio to report if it weren't cut off;
    // only entries of request 2 may appear.
    void replacedStreamIsSilent()
    {
        SpeechFixture f;
        f.engine.setRemoteVoicesApi(f.voices);
        QSignalSpy data(&f.engine, &ITtsEngine::ttsDataReceived);
        emit f.voices->ttsDataReceived(chunk(frame(metadataJson(), m_packets.mid(0, 1), false), true, 40, 1));
        emit f.voices->ttsDataReceived(chunk(frame(metadataJson(), m_packets.mid(0, 2)), true, 40, 2));
        QVERIFY(waitForFinished(data));
        QTest::qWait(100);
        for (const RemoteTtsDataEntry &r : records(data))
            QCOMPARE(r.requestId, 2);
        QCOMPARE(records(data).last().isFinished, true);
    }

    void streamsAreKeptApart()
    {
        SpeechFixture f;
        f.engine.setRemoteVoicesApi(f.voices);
        QSignalSpy data(&f.engine, &ITtsEngine::ttsDataReceived);
        const QByteArray a = frame(metadataJson(), m_packets.mid(0, 2));
        const QByteArray b = frame(metadataJson(), m_packets);
        // The metadata alone is over 100 bytes long, so the cuts at 30 and 50 both fall inside it.
        // Each stream has to keep its unfinished bytes to itself while the chunks of the other
        // come in between.
        emit f.voices->ttsDataReceived(chunk(a.left(30), true, 40, 1));
        emit f.voices->ttsDataReceived(chunk(b.left(50), true, 41, 2));
        emit f.voices->ttsDataReceived(chunk(a.mid(30), false, 40, 1));
        emit f.voices->ttsDataReceived(chunk(b.mid(50), false, 41, 2));
        QVERIFY(waitForFinished(data, 2));
        QByteArray pcmA, pcmB;
        for (const RemoteTtsDataEntry &r : records(data)) {
            // Offset 40 belongs to request 1 and offset 41 to request 2. A mix-up of the two
            // streams would show here, before the audio is compared.
            QCOMPARE(r.requestId, r.startOffset == 40 ? 1 : 2);
            (r.startOffset == 40 ? pcmA : pcmB) += r.audioData;
        }
        QCOMPARE(pcmA, m_reference.left(2 * 960 * 4));
        QCOMPARE(pcmB, m_reference);
    }

    // Error and finished flags count on the first chunk only, as failedFirstChunkPassesThrough()
    // shows. On a later chunk the bytes are still decoded, and the end marker inside the stream
    // decides when it is over and that it ended well.
    void laterFlaggedChunkStillReachesTheConverter()
    {
        SpeechFixture f;
        f.engine.setRemoteVoicesApi(f.voices);
        QSignalSpy data(&f.engine, &ITtsEngine::ttsDataReceived);
        const QByteArray s = frame(metadataJson(), m_packets.mid(0, 1));
        emit f.voices->ttsDataReceived(chunk(s.left(20), true));
        RemoteTtsDataEntry last = chunk(s.mid(20), false);
        last.hasError = true;
        last.isFinished = true;
        emit f.voices->ttsDataReceived(last);
        QVERIFY(waitForFinished(data));
        QByteArray pcm;
        for (const RemoteTtsDataEntry &r : records(data))
            pcm += r.audioData;
        // One packet, so 960 * 4 = 3840 bytes of the reference.
        QCOMPARE(pcm, m_reference.left(960 * 4));
        QVERIFY(!records(data).last().hasError);
    }

private:
    // Filled in initTestCase(), which QtTest runs before the other tests, and not changed after
    // that.
    QList<QByteArray> m_packets;
    QByteArray m_reference;
};

QTEST_GUILESS_MAIN(TestRemoteTts)
#include "tst_tts_remotetts.moc"
