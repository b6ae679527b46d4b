/*
 * Tests PcmStream, a sequential device that serves a 44-byte WAV header followed by audio appended
 * while it is being read. A read on an empty open stream blocks, so the blocking cases put the
 * reader on its own thread and wake it from the test thread by appending, ending or aborting.
 * Ending lets the buffered audio drain first, while aborting discards it; after either, reads
 * return 0.
 */
#include "pcmstream.h"

#include <QtCore/qendian.h>
#include <QtCore/qthread.h>
#include <QtTest/qtest.h>

#include <atomic>

namespace {

// Reads on a thread of its own, as a media framework would, until the
// stream reports its end with a read of 0.
class Reader : public QThread
{
public:
    // The stream is not owned and must outlive the thread, so the tests declare it before the
    // reader.
    Reader(PcmStream *stream, qint64 chunk)
        : m_stream(stream)
        , m_chunk(chunk)
    {
    }
    // A read may return less than the chunk, so just the n bytes delivered are kept. The result is
    // stored before the finished flag is raised.
    void run() override
    {
        QByteArray buffer(int(m_chunk), Qt::Uninitialized);
        while (true) {
            const qint64 n = m_stream->read(buffer.data(), m_chunk);
            if (n <= 0) {
                lastResult = n;
                break;
            }
            // The lock is taken after the read has returned; holding it during a blocking read
            // would lock up bytes() on the test thread.
            QMutexLocker lock(&mutex);
            received.append(buffer.constData(), n);
            reads.fetch_add(1);
        }
        finishedReading = true;
    }
    // Returns a copy made under the lock, as the thread may still be appending.
    QByteArray bytes()
    {
        QMutexLocker lock(&mutex);
        return received;
    }

    std::atomic_int reads{0};
    std::atomic_bool finishedReading{false};
    // Not atomic, so it is read after wait() has joined the thread. The initial -2 differs from
    // both an end (0) and an error (-1).
    qint64 lastResult = -2;

private:
    PcmStream *m_stream;
    qint64 m_chunk;
    QMutex mutex;
    QByteArray received;
};

// Little-endian floats rising by one, 0.25, 1.25, 2.25 and so on, so lost or reordered samples
// change the bytes.
QByteArray samples(int count, float value = 0.25f)
{
    QByteArray out(count * 4, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        qToLittleEndian<float>(value + float(i), out.data() + 4 * i);
    return out;
}

} // namespace

class TestPcmStream : public QObject
{
    Q_OBJECT

private slots:
    void header_data()
    {
        QTest::addColumn<int>("rate");
        QTest::newRow("48000") << 48000;
        QTest::newRow("24000") << 24000;
        QTest::newRow("44100") << 44100;
    }
    void header()
    {
        QFETCH(int, rate);
        PcmStream stream(rate);
        QVERIFY(stream.isOpen());
        QVERIFY(stream.isSequential());
        QCOMPARE(stream.bytesAvailable(), 44);
        // Small reads deliver the header in pieces.
        QByteArray got;
        // Four reads of 11 bytes take exactly the 44 of the header; asking for one more would
        // block on the empty stream.
        for (int i = 0; i < 4; ++i)
            got += stream.read(11);
        QCOMPARE(got.size(), 44);
        const char *h = got.constData();
        QCOMPARE(QByteArray(h, 4), QByteArray("RIFF"));
        // The total length is unknown while audio is still coming, so this size and that of the
        // data chunk hold the largest value.
        QCOMPARE(qFromLittleEndian<quint32>(h + 4), 0xFFFFFFFFu);
        QCOMPARE(QByteArray(h + 8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(qFromLittleEndian<quint32>(h + 16), 16u);
        // Format 3 is IEEE float, followed by one channel.
        QCOMPARE(qFromLittleEndian<quint16>(h + 20), 3);
        QCOMPARE(qFromLittleEndian<quint16>(h + 22), 1);
        QCOMPARE(qFromLittleEndian<quint32>(h + 24), quint32(rate));
        // Bytes per second are rate times 4, for example 192000 at 48000 Hz.
        QCOMPARE(qFromLittleEndian<quint32>(h + 28), quint32(rate) * 4);
        QCOMPARE(qFromLittleEndian<quint16>(h + 32), 4);
        QCOMPARE(qFromLittleEndian<quint16>(h + 34), 32);
        QCOMPARE(QByteArray(h + 36, 4), QByteArray("data"));
        QCOMPARE(qFromLittleEndian<quint32>(h + 40), 0xFFFFFFFFu);
        // The device is read-only to QIODevice users; audio goes in through append.
        QCOMPARE(stream.write("x", 1), -1);
        stream.abort();
    }

    void duration_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("one second") << 48000 << 192000 << qint64(1000);
        // 100 bytes are 25 frames, 1.04 ms at 24000 Hz, cut to 1.
        QTest::newRow("truncated") << 24000 << 100 << qint64(1);
        // Three bytes make no whole frame and so no duration, but they stay readable: 44 + 3 = 47
        // bytes.
        QTest::newRow("odd length kept") << 48000 << 3 << qint64(0);
    }
    void duration()
    {
        QFETCH(int, rate);
        QFETCH(int, bytes);
        QFETCH(qint64, ms);
        PcmStream stream(rate);
        stream.append(QByteArray(bytes, '\x01'));
        QCOMPARE(stream.durationMs(), ms);
        QCOMPARE(stream.bytesAvailable(), 44 + bytes);
        stream.read(30); // reading does not change the duration
        QCOMPARE(stream.durationMs(), ms);
    }

    // A reader that has taken the header blocks until audio comes.
    void blockedReaderWokenByAppend()
    {
        PcmStream stream(48000);
        Reader reader(&stream, 4096);
        reader.start();
        QTRY_COMPARE(reader.bytes().size(), 44);
        // Gives the reader time to enter its next read, which must block rather than return 0,
        // since 0 would mean the end.
        QTest::qWait(50);
        QVERIFY(!reader.finishedReading);
        const QByteArray pcm = samples(100);
        stream.append(pcm);
        QTRY_COMPARE(reader.bytes().size(), 44 + pcm.size());
        // Having taken the audio, the reader waits again; an empty buffer is not an end until
        // markEnded.
        QVERIFY(!reader.finishedReading);
        stream.markEnded();
        QVERIFY(reader.wait(5000));
        QCOMPARE(reader.lastResult, 0);
        QCOMPARE(reader.bytes().mid(44), pcm);
        QVERIFY(stream.atEnd());
    }

    // Ending a stream that never got audio must also wake the reader.
    void blockedReaderWokenByEnd()
    {
        PcmStream stream(48000);
        Reader reader(&stream, 4096);
        reader.start();
        QTRY_COMPARE(reader.bytes().size(), 44);
        QVERIFY(!stream.atEnd());
        stream.markEnded();
        QVERIFY(reader.wait(5000));
        QCOMPARE(reader.lastResult, 0);
        QVERIFY(stream.atEnd());
    }

    void blockedReaderWokenByAbort()
    {
        PcmStream stream(48000);
        // With the header taken here, the reader's very first read blocks, and so its read count
        // stays 0.
        stream.read(44);
        Reader reader(&stream, 4096);
        reader.start();
        QTest::qWait(50);
        QCOMPARE(reader.reads.load(), 0);
        stream.abort();
        QVERIFY(reader.wait(5000));
        QCOMPARE(reader.lastResult, 0);
        QVERIFY(stream.isAborted());
    }

    void abortDropsUnreadAudio()
    {
        PcmStream stream(48000);
        stream.append(samples(48000));
        stream.abort();
        // The unread header is dropped along with the audio.
        QCOMPARE(stream.bytesAvailable(), 0);
        QVERIFY(stream.atEnd());
        QCOMPARE(stream.durationMs(), 1000); // what was appended still counts
        char c;
        QCOMPARE(stream.read(&c, 1), 0);
    }

    // Asking for nothing never waits, even on an empty open stream.
    void zeroByteReadReturnsAtOnce()
    {
        PcmStream stream(48000);
        stream.read(44);
        QElapsedTimer t;
        t.start();
        char c;
        QCOMPARE(stream.read(&c, 0), 0);
        QVERIFY(t.elapsed() < 1000);
        // An empty stream is not at its end while more audio may still come.
        QVERIFY(!stream.atEnd());
        stream.abort();
    }

    // End and abort signal as well, so a consumer that waits for readyRead instead of blocking
    // learns that nothing more will come. An empty append brings nothing new and stays silent.
    void readyReadFollowsAppendEndAndAbort()
    {
        PcmStream stream(48000);
        int ready = 0;
        connect(&stream, &QIODevice::readyRead, this, [&] { ++ready; });
        stream.append(QByteArray());
        QCOMPARE(ready, 0);
        stream.append(samples(2));
        QCOMPARE(ready, 1);
        stream.markEnded();
        QCOMPARE(ready, 2);
        stream.abort();
        QCOMPARE(ready, 3);
    }

    void appendAfterEndIgnored()
    {
        PcmStream stream(48000);
        stream.append(samples(10));
        stream.markEnded();
        QTest::ignoreMessage(QtWarningMsg, "PcmStream: audio appended after the end ignored");
        stream.append(samples(10));
        // Ten frames last about 0.2 ms, which is cut to 0.
        QCOMPARE(stream.durationMs(), 0);
        // 40 bytes are the first ten samples; the ignored ones would have made it 80.
        QCOMPARE(stream.bytesAvailable(), 44 + 40);
        stream.append(QByteArray()); // silently
        // The buffered audio drains, then reads return 0 at once.
        QCOMPARE(stream.read(1000).size(), 84);
        QCOMPARE(stream.read(10).size(), 0);
        QVERIFY(stream.atEnd());
    }
};

// These tests need an event loop for their waits but no window system, so a core application is
// enough.
QTEST_GUILESS_MAIN(TestPcmStream)
#include "tst_pcmstream.moc"
