#include "archivetesthelpers.h"
#include "utils/epubfiledevice.h"
#include "utils/qzip/qzip.h"

#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

using Helpers::QZipReader;

namespace {

using ArchiveTest::readAll;
using ArchiveTest::writeAll;

void put32(QByteArray &b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

QByteArray readAt(QIODevice &device, qint64 pos, qint64 length)
{
    if (!device.seek(pos))
        return QByteArray("<seek failed>");
    return device.read(length);
}

const qint64 MiB = 1 << 20;

} // namespace

class tst_EpubFileDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void openModes();
    void missingEntry();
    void reopen();
    void everyEntryMatchesZipReader_data();
    void everyEntryMatchesZipReader();
    void seeksInLargeEntry_data();
    void seeksInLargeEntry();
    void readsAtAndPastEnd();
    void truncatedCompressedData();
    void corruptCompressedData();
    void entryPastTwoGiB();

private:
    QTemporaryDir tmp;
    QString bigZip;
    QByteArray bigData;
};

void tst_EpubFileDevice::initTestCase()
{
    QVERIFY(tmp.isValid());
    bigZip = tmp.filePath("big.zip");
    QString error;
    QVERIFY2(ArchiveTest::ziptool({"big", bigZip, QString::number(5 * MiB + 12345)}, &error), qPrintable(error));
    bigData = QZipReader(bigZip).fileData("big.bin");
    QCOMPARE(bigData.size(), 5 * MiB + 12345);
}

void tst_EpubFileDevice::openModes()
{
    QTest::failOnWarning(QRegularExpression(".*"));
    for (QIODevice::OpenMode mode : {QIODevice::ReadOnly | QIODevice::Text, QIODevice::OpenMode(QIODevice::ReadWrite),
                                     QIODevice::ReadOnly | QIODevice::Unbuffered,
                                     QIODevice::OpenMode(QIODevice::WriteOnly)}) {
        EpubFileDevice device(bigZip, "big.bin");
        QVERIFY(!device.open(mode));
        QVERIFY(!device.isOpen());
    }
    for (const char *entry : {"big.bin", "big-stored.bin"}) {
        EpubFileDevice device(bigZip, entry);
        QCOMPARE(device.size(), 0);
        QVERIFY(device.open(QIODevice::ReadOnly));
        QCOMPARE(device.openMode(), QIODevice::ReadOnly | QIODevice::Unbuffered);
        QCOMPARE(device.size(), bigData.size());
        QVERIFY(!device.isSequential());
    }
}

void tst_EpubFileDevice::missingEntry()
{
    EpubFileDevice device(bigZip, "nothing.here");
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QString("EpubFileDevice: cannot read \"nothing.here\" in \"%1\"").arg(bigZip)));
    QVERIFY(!device.open(QIODevice::ReadOnly));
    QCOMPARE(device.size(), 0);
}

void tst_EpubFileDevice::reopen()
{
    EpubFileDevice device(bigZip, "big.bin");
    QVERIFY(device.open(QIODevice::ReadOnly));
    device.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^QFile::open: File .* already open"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^EpubFileDevice: cannot read"));
    QVERIFY(!device.open(QIODevice::ReadOnly));

    EpubFileDevice fresh(bigZip, "big.bin");
    QVERIFY(fresh.open(QIODevice::ReadOnly));
    QCOMPARE(fresh.read(100), bigData.left(100));
}

void tst_EpubFileDevice::everyEntryMatchesZipReader_data()
{
    QTest::addColumn<QString>("archive");
    QStringList files;
    for (const QString &f : QDir(ArchiveTest::dataDir() + "/zip").entryList({"*.epub"}, QDir::Files))
        files << ArchiveTest::dataDir() + "/zip/" + f;
    const QString samples = SampleBooks::path("epub");
    for (const QString &f : QDir(samples).entryList({"*.epub"}, QDir::Files))
        files << samples + "/" + f;
    for (const QString &f : files)
        QTest::newRow(qPrintable(QFileInfo(f).dir().dirName() + "/" + QFileInfo(f).fileName())) << f;
}

void tst_EpubFileDevice::everyEntryMatchesZipReader()
{
    QFETCH(QString, archive);
    QZipReader reader(archive);
    auto *random = QRandomGenerator::global();
    int entries = 0;
    for (const QZipReader::FileInfo &info : reader.fileInfoList()) {
        if (!info.isFile)
            continue;
        const QByteArray expected = reader.fileData(info.path);
        QCOMPARE(expected.size(), info.size);
        EpubFileDevice device(archive, info.path);
        QVERIFY2(device.open(QIODevice::ReadOnly), qPrintable(info.path));
        QCOMPARE(device.size(), info.size);
        QCOMPARE(device.readAll(), expected);
        QVERIFY(device.atEnd());
        // Reading on in small pieces keeps one live inflate stream, which may
        // hold output after its last input has been taken in.
        const qint64 limit = std::min<qint64>(info.size, 200000);
        QByteArray pieces;
        for (qint64 at = 0; at < limit; at += 7)
            pieces += readAt(device, at, std::min<qint64>(7, limit - at));
        QCOMPARE(pieces, expected.left(limit));
        // Byte by byte through the end, so a back-reference that finishes the
        // data is split across reads.
        QByteArray tail;
        for (qint64 at = std::max<qint64>(0, info.size - 300); at < info.size; ++at)
            tail += readAt(device, at, 1);
        QCOMPARE(tail, expected.right(std::min<qint64>(info.size, 300)));
        // Random seeks, backwards and forwards, give the same bytes as the full read.
        for (int i = 0; i < 20 && info.size > 0; ++i) {
            const qint64 pos = random->bounded(info.size);
            const qint64 len = random->bounded(qint64(1), qint64(70000));
            QCOMPARE(readAt(device, pos, len), expected.mid(pos, len));
        }
        ++entries;
    }
    QVERIFY(entries > 0);
}

void tst_EpubFileDevice::seeksInLargeEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("deflated") << "big.bin";
    QTest::newRow("stored") << "big-stored.bin";
}

void tst_EpubFileDevice::seeksInLargeEntry()
{
    QFETCH(QString, entry);
    EpubFileDevice device(bigZip, entry);
    QVERIFY(device.open(QIODevice::ReadOnly));

    // Front to back in 4 KiB reads.
    QByteArray sequential;
    char chunk[4096];
    for (;;) {
        const qint64 n = device.read(chunk, sizeof chunk);
        QVERIFY(n >= 0);
        if (n == 0)
            break;
        sequential.append(chunk, n);
    }
    QCOMPARE(sequential, bigData);

    // Back to a checkpoint, back to the start, forward over skipped bytes.
    QCOMPARE(readAt(device, 3 * MiB + 10, 5000), bigData.mid(3 * MiB + 10, 5000));
    QCOMPARE(readAt(device, 100, 5000), bigData.mid(100, 5000));
    QCOMPARE(readAt(device, 4 * MiB + 777, 100000), bigData.mid(4 * MiB + 777, 100000));
    QCOMPARE(readAt(device, 2 * MiB - 1, 3), bigData.mid(2 * MiB - 1, 3));

    auto *random = QRandomGenerator::global();
    for (int i = 0; i < 200; ++i) {
        const qint64 pos = random->bounded(qint64(bigData.size()));
        const qint64 len = random->bounded(qint64(1), qint64(300000));
        QCOMPARE(readAt(device, pos, len), bigData.mid(pos, len));
    }
}

void tst_EpubFileDevice::readsAtAndPastEnd()
{
    for (const char *entry : {"big.bin", "big-stored.bin"}) {
        EpubFileDevice device(bigZip, entry);
        QVERIFY(device.open(QIODevice::ReadOnly));
        QVERIFY(device.seek(bigData.size() - 10));
        QCOMPARE(device.read(100), bigData.right(10));
        QVERIFY(device.atEnd());
        QCOMPARE(device.read(100), QByteArray());
        char c;
        QVERIFY(device.seek(bigData.size() + 5));
        QCOMPARE(device.read(&c, 1), qint64(0));
    }
}

void tst_EpubFileDevice::truncatedCompressedData()
{
    // The central directory claims less compressed data than the stream needs.
    QByteArray zip = readAll(bigZip);
    const qsizetype central = zip.indexOf(QByteArray("PK\x01\x02", 4));
    QZipReader reader(bigZip);
    const qint64 compressed = reader.fileDataLocation("big.bin").compressedSize;
    put32(zip, central + 20, quint32(compressed / 2));
    const QString path = tmp.filePath("cut.zip");
    QVERIFY(writeAll(path, zip));

    EpubFileDevice device(path, "big.bin");
    QVERIFY(device.open(QIODevice::ReadOnly));
    QCOMPARE(device.read(100000), bigData.left(100000));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QString("EpubFileDevice: compressed data ends at %1").arg(compressed / 2)));
    QVERIFY(device.seek(bigData.size() - 100));
    QCOMPARE(device.read(100), QByteArray()); // -1 from readData: nothing read
    // Nothing more comes from there: a reader that waits for more data while
    // the device is not at its end would ask for ever.
    QVERIFY(device.atEnd());
    QCOMPARE(readAt(device, 10, 10), bigData.mid(10, 10));
    QVERIFY(!device.atEnd());
}

void tst_EpubFileDevice::corruptCompressedData()
{
    QByteArray zip = readAll(bigZip);
    QZipReader reader(bigZip);
    const QZipReader::FileData location = reader.fileDataLocation("big.bin");
    const qint64 damage = location.dataOffset + location.compressedSize / 2;
    for (int i = 0; i < 256; ++i)
        zip[damage + i] = char(0xff);
    const QString path = tmp.filePath("damaged.zip");
    QVERIFY(writeAll(path, zip));

    EpubFileDevice device(path, "big.bin");
    QVERIFY(device.open(QIODevice::ReadOnly));
    QCOMPARE(device.read(MiB), bigData.left(MiB));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^EpubFileDevice: (inflate error -3 |entry data ends at )"));
    QVERIFY(device.seek(bigData.size() - 100));
    QCOMPARE(device.read(100), QByteArray());
    QVERIFY(device.atEnd());
    // Reads before the damage restart from a checkpoint or the start and succeed.
    QCOMPARE(readAt(device, 1000, 1000), bigData.mid(1000, 1000));
    QVERIFY(!device.atEnd());
}

void tst_EpubFileDevice::entryPastTwoGiB()
{
    const QString payloadPath = tmp.filePath("payload.bin");
    const QByteArray payload = QByteArray("far away ").repeated(1000);
    QVERIFY(writeAll(payloadPath, payload));
    const QString path = tmp.filePath("large.zip");
    QString error;
    QVERIFY2(ArchiveTest::ziptool({"large", path, QString::number((qint64(1) << 31) + 4096), payloadPath}, &error),
             qPrintable(error));
    EpubFileDevice device(path, "page.png");
    QVERIFY(device.open(QIODevice::ReadOnly));
    QCOMPARE(device.readAll(), payload);
    QCOMPARE(readAt(device, 4500, 10), payload.mid(4500, 10));
    QFile::remove(path);
}

QTEST_GUILESS_MAIN(tst_EpubFileDevice)
#include "tst_epubfiledevice.moc"
