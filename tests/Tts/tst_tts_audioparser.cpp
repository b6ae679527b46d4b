/*
 * A reference stream of six tone packets is encoded once, then fed to the parser whole, split or
 * damaged, and what comes out is compared with a plain decode of the same packets. A recorder
 * attached to the signals keeps their order, so the tests check both the samples and the sequence
 * of metadata, samples, error and end. The parser is driven directly in the test's thread; the
 * last tests run it through the controller, where the work happens on another thread and the end
 * signal has to be waited for.
 */
#include "opusfixtures.h"
#include "opustopcmconverter.h"
#include "ttsaudioconvertercontroller.h"

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qendian.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qregularexpression.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

#include <opus/opus.h>

using namespace OpusFixtures;

namespace {

// Everything a parser or converter says, in order.
struct Recorder
{
    // One entry per signal, in order of arrival; a second end or error would show as an extra
    // entry.
    QStringList events;
    QByteArray pcm;
    QJsonObject metadata;
    QList<std::pair<int, int>> words;
    // Keyed by end time in milliseconds, with offsets as the metadata gives them; the offsets in
    // words are shifted by the chunk's start offset.
    QMap<int, std::pair<int, int>> byEndTime;
    QList<int> blockSizes;

    // A template because the parser and the controller are different types whose four signals
    // share the same names and arguments.
    template<typename Source>
    void attach(Source *source)
    {
        // The connections have no context object, so these functions run directly in whichever
        // thread emits, and they hold a pointer to this recorder: it must still exist when the
        // last signal comes.
        QObject::connect(source, &Source::metadataReady,
                         [this](const QJsonObject &m, const QList<std::pair<int, int>> &w,
                                const QMap<int, std::pair<int, int>> &t) {
                             events << QStringLiteral("metadata");
                             metadata = m;
                             words = w;
                             byEndTime = t;
                         });
        QObject::connect(source, &Source::pcmDataReady, [this](const QByteArray &data) {
            events << QStringLiteral("pcm");
            pcm.append(data);
            blockSizes << int(data.size());
        });
        QObject::connect(source, &Source::streamError, [this] { events << QStringLiteral("error"); });
        QObject::connect(source, &Source::streamParsingEnded, [this] { events << QStringLiteral("ended"); });
    }

    // The events with runs of pcm blocks folded into one.
    QStringList folded() const
    {
        // Only repeated pcm entries are dropped: metadata, pcm, pcm, ended becomes metadata, pcm,
        // ended, while two ended entries in a row both stay.
        QStringList out;
        for (const QString &e : events)
            if (out.isEmpty() || e != QLatin1String("pcm") || out.last() != e)
                out << e;
        return out;
    }
};

RemoteTtsDataEntry chunk(const QByteArray &audio, bool first, bool last = false, int startOffset = 7)
{
    RemoteTtsDataEntry e;
    e.localBookId = 3;
    e.chapterIndex = 2;
    e.startOffset = startOffset;
    e.requestId = 11;
    e.isFirstChunk = first;
    e.hasError = false;
    e.isFinished = last;
    e.audioData = audio;
    return e;
}

QByteArray metadataJson()
{
    // The second word starts at 6, one past the end of the first, as with a space between them.
    QJsonArray stamps;
    stamps.append(QJsonObject{{"end_time", 0.25}, {"start_offset", 0}, {"end_offset", 5}});
    stamps.append(QJsonObject{{"end_time", 0.6}, {"start_offset", 6}, {"end_offset", 11}});
    return QJsonDocument(QJsonObject{{"timestamps", stamps}}).toJson(QJsonDocument::Compact);
}

// Feeds the stream to a parser in the given chunks, as the service's chunks
// reach it, the last one flagged finished.
void feed(Recorder &rec, const QList<QByteArray> &chunks, bool lastFinished = true, int startOffset = 7)
{
    // The first chunk goes in through the constructor and is parsed by convertOpusToPcm(), so the
    // recorder has to be attached between the two or it would miss those signals. Everything runs
    // in the caller's thread, and the events can be checked as soon as feed() returns.
    RemoteTtsAudioParser parser(chunk(chunks.value(0), true, chunks.size() == 1 && lastFinished, startOffset));
    rec.attach(&parser);
    parser.convertOpusToPcm();
    for (qsizetype i = 1; i < chunks.size(); ++i)
        parser.appendData(chunk(chunks.at(i), false, lastFinished && i == chunks.size() - 1, startOffset));
}

// Gives the four length bytes alone, so a test can announce a length that does not match what
// follows.
QByteArray lengthPrefixed32(quint32 n)
{
    char b[4];
    qToLittleEndian<quint32>(n, b);
    return QByteArray(b, 4);
}

} // namespace

class TestTtsAudioParser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_packets = encodeTone(6);
        QCOMPARE(m_packets.size(), 6);
        m_reference = decodeReference(m_packets);
        // A 20 ms packet at 48000 Hz holds 960 samples, and each takes 4 bytes in the output: 3840
        // bytes per packet, 23040 for the six.
        QCOMPARE(m_reference.size(), 6 * 960 * 4);
        m_stream = frame(metadataJson(), m_packets);
    }

    void mediaUtilsDecodesAndReportsFailures()
    {
        // Starts at a value other than 0, so that the 0 checked below must have been written by
        // the call.
        int error = -1;
        auto decoder = MediaUtils::createOpusDecoder(&error);
        QCOMPARE(error, 0);
        QVERIFY(decoder);
        bool failed = false;
        const QByteArray first = m_packets.first();
        QByteArray pcm = MediaUtils::convertOpusToPcm(
            decoder, std::as_bytes(std::span(first.constData(), size_t(first.size()))), &failed);
        QVERIFY(!failed);
        QCOMPARE(pcm.size(), 960 * 4);
        // The decoder is fresh, as the reference's was, and Opus carries state from packet to
        // packet, so only a decode from the first packet on can match the reference byte for byte.
        QCOMPARE(pcm, m_reference.left(960 * 4));

        // An empty packet gives no samples and does not count as a failure.
        QVERIFY(MediaUtils::convertOpusToPcm(decoder, {}, &failed).isEmpty());
        QVERIFY(!failed);

        const char broken[] = {'\x03'}; // a multi-frame packet without its frame count
        // The expected warning is announced before the call that logs it; Qt Test fails the test
        // if it does not come. The -4 is libopus's code for an invalid packet.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Opus decoding failed. Error: -4 .*"));
        pcm = MediaUtils::convertOpusToPcm(decoder, std::as_bytes(std::span(broken)), &failed);
        QVERIFY(pcm.isEmpty());
        QVERIFY(failed);

        // The flag is still true from the broken packet. A missing decoder gives a warning and no
        // samples but leaves the flag alone, so callers can't learn of it from there.
        failed = false;
        QTest::ignoreMessage(QtWarningMsg, "OpusDecoder not created");
        QVERIFY(MediaUtils::convertOpusToPcm({}, std::as_bytes(std::span(broken)), &failed).isEmpty());
        QVERIFY(!failed);
    }

    void wholeStream()
    {
        Recorder rec;
        // No chunk is flagged finished, so the zero length at the end of the stream is what ends
        // it.
        feed(rec, {m_stream}, false);
        // The events are compared unfolded: six packets arriving in one chunk come out as a single
        // block.
        QCOMPARE(rec.events, (QStringList{"metadata", "pcm", "ended"}));
        QCOMPARE(rec.pcm, m_reference);
        // The start offset 7 is added to both ends: 0 to 5 becomes 7 to 12, and 6 to 11 becomes 13
        // to 18.
        QCOMPARE(rec.words, (QList<std::pair<int, int>>{{7, 12}, {13, 18}}));
        QCOMPARE(rec.byEndTime, (QMap<int, std::pair<int, int>>{{250, {0, 5}}, {600, {6, 11}}}));
    }

    // Splitting the stream anywhere changes nothing but how the samples are blocked.
    void splitAtEveryByte()
    {
        // Both parts hold at least one byte, and the cut visits the metadata length, the metadata,
        // the packet lengths, the packets and the end marker.
        for (qsizetype k = 1; k < m_stream.size(); ++k) {
            Recorder rec;
            feed(rec, {m_stream.left(k), m_stream.mid(k)});
            QCOMPARE(rec.folded(), (QStringList{"metadata", "pcm", "ended"}));
            // On failure this prints the position of the cut instead of the two sample arrays.
            QVERIFY2(rec.pcm == m_reference, qPrintable(QString::number(k)));
            QCOMPARE(rec.words.size(), 2);
        }
    }

    void byteByByte()
    {
        // One byte can complete at most one packet, which is why each block below is exactly one
        // packet of 3840 bytes.
        QList<QByteArray> chunks;
        for (char c : m_stream)
            chunks << QByteArray(1, c);
        Recorder rec;
        feed(rec, chunks);
        QCOMPARE(rec.folded(), (QStringList{"metadata", "pcm", "ended"}));
        QCOMPARE(rec.pcm, m_reference);
        // Each block is whole samples of whole packets.
        for (int size : rec.blockSizes)
            QCOMPARE(size, 960 * 4);
    }

    void streamEnds_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<bool>("lastFinished");
        QTest::addColumn<QStringList>("events");
        // Counts from the first packet: the samples must equal that many packets of the reference,
        // neither more nor fewer.
        QTest::addColumn<int>("packetsDecoded");
        QTest::addColumn<QString>("warning");

        const QByteArray meta = metadataJson();
        const QByteArray head = frame(meta, {}, false);
        const QByteArray three = frame(meta, m_packets.mid(0, 3), false);
        QByteArray corrupt = frame(meta, {m_packets[0], m_packets[1], QByteArray(1, '\x03'), m_packets[2]});

        // Ending before the first byte is a plain end; ending after a few bytes of the metadata
        // length, as in a later row, is an error.
        QTest::newRow("no audio at all") << QList<QByteArray>{QByteArray()} << true << QStringList{"ended"} << 0
                                         << QString();
        QTest::newRow("metadata then end marker")
            << QList<QByteArray>{frame(meta, {})} << false << QStringList{"metadata", "ended"} << 0 << QString();
        // The second frame has its own empty metadata and two good packets, so reading on would
        // show as more events or samples.
        QTest::newRow("bytes after the end marker are skipped")
            << QList<QByteArray>{frame(meta, m_packets.mid(0, 2)) + frame(QByteArray(), m_packets.mid(2, 2))}
            << false << QStringList{"metadata", "pcm", "ended"} << 2 << QString();
        // The first 20 bytes stop inside the metadata, so all three packets are decoded from the
        // second chunk and form one block.
        QTest::newRow("finished after a whole packet, no marker")
            << QList<QByteArray>{three.left(20), three.mid(20)} << true << QStringList{"metadata", "pcm", "ended"}
            << 3 << QString();
        // The third packet lacks its last 2 bytes. It is dropped with a warning but without an
        // error event, unlike a stream that stops inside a length.
        QTest::newRow("finished inside the last packet")
            << QList<QByteArray>{three.chopped(2)} << true << QStringList{"metadata", "pcm", "ended"} << 2
            << QStringLiteral(" Expected More Data for Frame, but got less. ");
        // The third packet is the broken one. Decoding stops there, so the good packet behind it
        // is not heard.
        QTest::newRow("corrupt packet in the middle")
            << QList<QByteArray>{corrupt} << false << QStringList{"metadata", "pcm", "error", "ended"} << 2
            << QStringLiteral("Error in opus decoding for chapterIdx: ");
        // Three of the four length bytes arrive, spread over two chunks.
        QTest::newRow("finished inside the metadata length")
            << QList<QByteArray>{head.left(2), head.mid(2, 1)} << true << QStringList{"error", "ended"} << 0
            << QStringLiteral("Speech stream ended inside its metadata length.");
        // Four length bytes and five of metadata; the empty finished chunk is what reveals that no
        // more will come.
        QTest::newRow("finished inside the metadata")
            << QList<QByteArray>{head.left(9), QByteArray()} << true << QStringList{"error", "ended"} << 0
            << QStringLiteral("Speech stream ended inside its metadata.");
        QTest::newRow("finished inside a packet length")
            << QList<QByteArray>{three + QByteArray(1, '\x10')} << true << QStringList{"metadata", "pcm", "error", "ended"}
            << 3 << QStringLiteral("Speech stream ended inside a packet length.");
        // One above the limit is refused on the length alone: the stream is not flagged finished,
        // yet the error comes at once instead of a wait for the announced bytes.
        QTest::newRow("over-long metadata length")
            << QList<QByteArray>{lengthPrefixed32(RemoteTtsAudioParser::maxMetadataLength + 1) + "{}"} << false
            << QStringList{"error", "ended"} << 0 << QStringLiteral("Speech stream metadata length too large:");
        // Bad metadata costs the word timings, not the speech: the metadata event still comes and
        // the packet is decoded.
        QTest::newRow("invalid metadata json still decodes")
            << QList<QByteArray>{frame("{not json", m_packets.mid(0, 1))} << false
            << QStringList{"metadata", "pcm", "ended"} << 1 << QStringLiteral("Error parsing metadata json: ");
        QTest::newRow("empty metadata")
            << QList<QByteArray>{lengthPrefixed32(0), QByteArray("\0\0", 2)} << false
            << QStringList{"metadata", "ended"} << 0 << QStringLiteral("Error parsing metadata json: ");
    }

    void streamEnds()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(bool, lastFinished);
        QFETCH(QStringList, events);
        QFETCH(int, packetsDecoded);
        QFETCH(QString, warning);
        // The texts are only parts of the messages, so they are escaped and matched anywhere in
        // the line, without their outer spaces.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning.trimmed())));
        // This row logs two warnings, one from the decoder and one from the parser, and both have
        // to be announced.
        if (QByteArray(QTest::currentDataTag()) == "corrupt packet in the middle")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Opus decoding failed"));
        Recorder rec;
        feed(rec, chunks, lastFinished);
        QCOMPARE(rec.events, events);
        QCOMPARE(rec.pcm, m_reference.left(packetsDecoded * 960 * 4));
    }

    // After the end nothing more is said, whatever arrives.
    void silentAfterEnd()
    {
        Recorder rec;
        RemoteTtsAudioParser parser(chunk(m_stream, true));
        rec.attach(&parser);
        parser.convertOpusToPcm();
        // A complete further stream and then an empty finished chunk; either could bring a second
        // end if the parser did not remember its own.
        parser.appendData(chunk(frame(QByteArray(), m_packets), false));
        parser.appendData(chunk(QByteArray(), false, true));
        QCOMPARE(rec.events, (QStringList{"metadata", "pcm", "ended"}));
    }

    void wordTimings()
    {
        QJsonArray stamps;
        stamps.append(QJsonObject{{"end_time", 0.5}, {"start_offset", 4}, {"end_offset", 9}});
        // 0.5004 s and the 0.5 s before it both become 500 ms, so in the map the later word
        // replaces the earlier one.
        stamps.append(QJsonObject{{"end_time", 0.5004}, {"start_offset", 10}, {"end_offset", 12}});
        // 1.005 has no exact binary form and times 1000 lands just below 1005; the fraction is cut
        // off, not rounded, which gives 1004.
        stamps.append(QJsonObject{{"end_time", 1.005}, {"start_offset", 13}, {"end_offset", 15}});
        // An entry that is not an object is read as zeros, not skipped: it gives the word 120 to
        // 120 and the map entry at 0. The list of words thus keeps one entry per stamp, while the
        // map has three for four.
        stamps.append(QJsonValue(42));
        const QByteArray meta = QJsonDocument(QJsonObject{{"timestamps", stamps}}).toJson();
        Recorder rec;
        feed(rec, {frame(meta, {})}, false, 120);
        QCOMPARE(rec.words, (QList<std::pair<int, int>>{{124, 129}, {130, 132}, {133, 135}, {120, 120}}));
        QCOMPARE(rec.byEndTime, (QMap<int, std::pair<int, int>>{{0, {0, 0}}, {500, {10, 12}}, {1004, {13, 15}}}));
        QCOMPARE(rec.metadata.value("timestamps").toArray().size(), 4);
    }

    void controllerRunsOnItsOwnThread()
    {
        // The cut falls inside the metadata, so nothing can be reported until the next chunk is
        // appended.
        const QByteArray head = m_stream.left(50);
        TtsAudioConverterController controller(chunk(head, true, false, 345));
        QCOMPARE(controller.conversionThread()->objectName(), QStringLiteral("TtsAudioConvThread_for_offset_345"));
        // The thread runs from construction on, before any conversion has been requested.
        QVERIFY(controller.conversionThread()->isRunning());
        Recorder rec;
        rec.attach(&controller);
        QSignalSpy ended(&controller, &TtsAudioConverterController::streamParsingEnded);
        QThread *seen = nullptr;
        // With this as context the function runs in the test's thread wherever the signal is
        // emitted; seen stays null if no block comes.
        connect(&controller, &TtsAudioConverterController::pcmDataReady, this,
                [&seen] { seen = QThread::currentThread(); });
        emit controller.startConvertionRequested();
        controller.appendData(chunk(m_stream.mid(50, 100), false, false, 345));
        controller.appendData(chunk(m_stream.mid(150), false, true, 345));
        // Waiting runs the event loop, through which signals from the other thread are delivered
        // here.
        QVERIFY(ended.wait(5000));
        QCOMPARE(rec.folded(), (QStringList{"metadata", "pcm", "ended"}));
        QCOMPARE(rec.pcm, m_reference);
        QCOMPARE(seen, QThread::currentThread());
        QCOMPARE(rec.words.size(), 2);
    }

    void controllerCancelThenDestroy()
    {
        auto controller = std::make_unique<TtsAudioConverterController>(chunk(m_stream.left(30), true));
        const QThread *thread = controller->conversionThread();
        emit controller->startConvertionRequested();
        // This chunk covers bytes 30 to 429 and the one after the cancel goes on at 430, so the
        // stream has no gap that could explain the silence.
        controller->appendData(chunk(m_stream.mid(30, 400), false));
        emit controller->cancelImmediatelyRequested();
        // The cancel waits for the thread: it is over when the call returns.
        QVERIFY(thread->isFinished());
        // Later requests and a second cancel do nothing; destruction is clean.
        controller->appendData(chunk(m_stream.mid(430), false, true));
        emit controller->cancelImmediatelyRequested();
        QSignalSpy destroyed(controller.get(), &QObject::destroyed);
        controller.reset();
        QCOMPARE(destroyed.size(), 1);
        // Gives calls still queued after the destruction a chance to run within this test.
        QCoreApplication::processEvents();
    }

    void destroyAfterEndIsQuick()
    {
        QElapsedTimer timer;
        timer.start();
        {
            // The inner block ends the controller's life before the clock is read, so the limit
            // covers its destructor as well.
            TtsAudioConverterController controller(chunk(m_stream, true));
            QSignalSpy ended(&controller, &TtsAudioConverterController::streamParsingEnded);
            emit controller.startConvertionRequested();
            QVERIFY(ended.wait(5000));
        }
        QVERIFY(timer.elapsed() < 5000);
    }

private:
    // Filled once in initTestCase() and only read by the tests, which may therefore run in any
    // order.
    QList<QByteArray> m_packets;
    // Decoded in order by one decoder, so its first n times 3840 bytes are what the first n
    // packets give.
    QByteArray m_reference;
    QByteArray m_stream;
};

// Makes a QCoreApplication, which the signal waits need for their event loop.
QTEST_GUILESS_MAIN(TestTtsAudioParser)
#include "tst_tts_audioparser.moc"
