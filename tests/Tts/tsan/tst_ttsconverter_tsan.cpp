/*
 * Converters are fed a tone in pieces, four at a time, and torn down without waiting for their
 * decoding to end; a second test destroys one converter after its end signal. The decoded samples
 * are not compared, since what matters is how the threads behave while signals, appended data and
 * destruction overlap.
 */
#include "opusfixtures.h"
#include "ttsaudioconvertercontroller.h"

#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

#include <memory>

using namespace OpusFixtures;

namespace {

RemoteTtsDataEntry chunk(const QByteArray &audio, bool first, int startOffset)
{
    RemoteTtsDataEntry e;
    e.localBookId = 1;
    e.chapterIndex = 1;
    e.startOffset = startOffset;
    e.isFirstChunk = first;
    e.hasError = false;
    e.isFinished = false;
    e.audioData = audio;
    return e;
}

} // namespace

// Streams cancelled and dropped while their threads are busy decoding: every
// thread must end and every parser go without a race.
class TestTtsConverterTsan : public QObject
{
    Q_OBJECT

private slots:
    void cancelThenDestroyWhileDecoding()
    {
        const QList<QByteArray> packets = encodeTone(50);
        QVERIFY(!packets.isEmpty());
        // The metadata takes 21 bytes, 4 of length and 17 of JSON, so the first 100 bytes also
        // reach into the packets and decoding can begin while the rest is still being appended.
        const QByteArray stream = frame(QByteArrayLiteral("{\"timestamps\":[]}"), packets);
        for (int round = 0; round < 20; ++round) {
            std::vector<std::unique_ptr<TtsAudioConverterController>> converters;
            for (int i = 0; i < 4; ++i) {
                auto c = std::make_unique<TtsAudioConverterController>(chunk(stream.left(100), true, i), nullptr);
                connect(c.get(), &TtsAudioConverterController::pcmDataReady, this, [](const QByteArray &) {});
                emit c->startConvertionRequested();
                for (qsizetype at = 100; at < stream.size(); at += 500)
                    c->appendData(chunk(stream.mid(at, 500), false, i));
                converters.push_back(std::move(c));
            }
            QCoreApplication::processEvents();
            for (auto &c : converters) {
                // Even rounds cancel before destroying; odd rounds leave it to the destructor
                // alone to stop the busy thread.
                if (round % 2 == 0)
                    emit c->cancelImmediatelyRequested();
                c.reset();
            }
            // Calls already queued to this test object outlive their converter and run here, so
            // the connected function must not refer to the converter.
            QCoreApplication::processEvents();
        }
    }

    void destroyAfterTheEnd()
    {
        const QByteArray stream = frame(QByteArrayLiteral("{}"), encodeTone(5));
        auto c = std::make_unique<TtsAudioConverterController>(chunk(stream, true, 9), nullptr);
        QSignalSpy ended(c.get(), &TtsAudioConverterController::streamParsingEnded);
        emit c->startConvertionRequested();
        QVERIFY(ended.wait(10000));
        c.reset();
    }
};

QTEST_GUILESS_MAIN(TestTtsConverterTsan)
#include "tst_ttsconverter_tsan.moc"
