/*
 * Exercises QZipReader and QZipWriter against archives made by other tools and against archives
 * with deliberately altered header fields. Expected listings, sizes, checksums and hashes come
 * from ArchiveTest::pythonListing, and unzip checks what the writer produced. Most failure tests
 * load the shared basic.zip into memory, overwrite a few bytes at fixed header offsets with the
 * little-endian helpers, and save the result under another name. Each such test then announces the
 * warning it expects before making the call that should raise it, and often reads an untouched
 * entry to show that the damage stays local. The fixtures in the temporary directory must exist
 * first, which initTestCase sees to.
 */
#include "archivetesthelpers.h"
#include "utils/qzip/qzip.h"

#include <QtCore/QBuffer>
#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

using Helpers::QZipReader;
using Helpers::QZipWriter;

namespace {

using ArchiveTest::readAll;
using ArchiveTest::writeAll;

// Reads the four bytes at the given offset as a little-endian number, the byte order of ZIP header
// fields. The caller must make sure that four bytes are there.
quint32 le32(const QByteArray &b, qsizetype at)
{
    // Going through uchar keeps bytes of 0x80 and above from being sign-extended, which would set
    // the upper bits of the combined value.
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

void put16(QByteArray &b, qsizetype at, quint16 v)
{
    // The low byte goes first: 12 is written as 0c 00.
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
}

void put32(QByteArray &b, qsizetype at, quint32 v)
{
    // Shifts by 0, 8, 16 and 24 bits put the lowest byte first, so 0xF0000000 becomes 00 00 00 f0.
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

// Offset of the central directory header of the index-th entry.
qsizetype centralHeaderAt(const QByteArray &zip, int index)
{
    // Starting at -1 makes the first search begin at offset 0, and each later one just past the
    // start of the previous hit.
    qsizetype pos = -1;
    for (int i = 0; i <= index; ++i) {
        // This is a plain byte search from the start of the archive, not a walk of the directory.
        // The index is right only as long as entry data does not happen to contain the four
        // signature bytes.
        pos = zip.indexOf(QByteArray("PK\x01\x02", 4), pos + 1);
        if (pos < 0)
            return -1;
    }
    return pos;
}

QString sha256(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

} // namespace

// Each slot with a _data partner runs once per row that the partner adds. The tests share no
// reader or writer, only the temporary directory and the fixtures in it.
class tst_QZip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void matchesZipfile_data();
    void matchesZipfile();

    void notAZip_data();
    void notAZip();
    void truncatedArchive();
    void incompleteCentralDirectory();
    void corruptData_data();
    void corruptData();
    void sizeOtherThanClaimed_data();
    void sizeOtherThanClaimed();
    void encryptedEntry();
    void zip64Archive();
    void zip64Entry();
    void oversizedEntry();
    void lyingEntryCutOff();
    void entryHeads_data();
    void entryHeads();
    void zipBomb();
    void offsetsPastTwoGiB();

    void hostAttributes_data();
    void hostAttributes();
    void duplicatesAndNames();
    void entryInfoOutOfRange();

    void writerRoundTrip_data();
    void writerRoundTrip();
    void writerEdgeCases();
    void extractAll();

private:
    // Returns the path of the finished archive, or a null string if the input could not be written
    // or zip failed, so callers check for an empty result.
    QString zipWithTool(const QString &archive, const QString &file, const QByteArray &content,
                        const QStringList &options);

    // Removed with its contents when the test object goes. Since basic.zip is reused by many
    // tests, altered copies must be saved under names of their own.
    QTemporaryDir tmp;
};

// A failure here stops the whole run, because the later tests rely on both fixtures. The order of
// entries in basic.zip also matters, as tests address its headers by index.
void tst_QZip::initTestCase()
{
    QVERIFY(tmp.isValid());
    QString error;
    QVERIFY2(ArchiveTest::ziptool({"basic", tmp.filePath("basic.zip")}, &error), qPrintable(error));
    QVERIFY2(ArchiveTest::ziptool({"many", tmp.filePath("many.zip"), "300"}, &error), qPrintable(error));
}

// An archive of one file made by Info-ZIP's zip with the given options.
QString tst_QZip::zipWithTool(const QString &archive, const QString &file, const QByteArray &content,
                              const QStringList &options)
{
    const QString path = tmp.filePath(archive);
    // Given an existing archive, zip adds to it, so an archive left from an earlier data row has
    // to go first.
    QFile::remove(path);
    if (!writeAll(tmp.filePath(file), content))
        return QString();
    QProcess p;
    // Running inside the directory lets the file be named without a path, so the entry is called
    // just "secret.txt" or "head.txt".
    p.setWorkingDirectory(tmp.path());
    p.start("zip", QStringList{"-q"} + options + QStringList{path, file});
    // A timeout, a failed start and a non-zero exit code all give the same null result.
    return p.waitForFinished() && p.exitCode() == 0 ? path : QString();
}

void tst_QZip::matchesZipfile_data()
{
    QTest::addColumn<QString>("archive");
    QStringList files;
    for (const QString &f : QDir(ArchiveTest::dataDir() + "/zip").entryList({"*.epub", "*.zip"}, QDir::Files))
        files << ArchiveTest::dataDir() + "/zip/" + f;
    for (const QString &f : QDir(ArchiveTest::dataDir() + "/comic").entryList({"*.cbz"}, QDir::Files))
        if (f != "empty.cbz")
            files << ArchiveTest::dataDir() + "/comic/" + f;
    for (const QString &f : QDir(SampleBooks::path("epub")).entryList({"*.epub"}, QDir::Files))
        files << SampleBooks::path("epub/" + f);
    for (const QString &f : QDir(SampleBooks::path("comic")).entryList({"*.cbz"}, QDir::Files))
        files << SampleBooks::path("comic/" + f);
    // These exist by now, since initTestCase runs before the first data function.
    files << tmp.filePath("basic.zip") << tmp.filePath("many.zip");
    // The parent directory is part of the row name, so files of the same name from different
    // directories stay distinguishable.
    for (const QString &f : files)
        QTest::newRow(qPrintable(QFileInfo(f).dir().dirName() + "/" + QFileInfo(f).fileName())) << f;
}

void tst_QZip::matchesZipfile()
{
    QFETCH(QString, archive);
    QString error;
    const QJsonArray expected = ArchiveTest::pythonListing(archive, &error);
    // An empty listing fails here with the tool's error text, before the reader is even created.
    QVERIFY2(!expected.isEmpty(), qPrintable(error));

    QZipReader reader(archive);
    QCOMPARE(reader.status(), QZipReader::NoError);
    const QList<QZipReader::FileInfo> infos = reader.fileInfoList();
    QCOMPARE(infos.size(), expected.size());
    QCOMPARE(reader.count(), expected.size());
    QSet<QString> seen;
    for (int i = 0; i < infos.size(); ++i) {
        const QJsonObject e = expected.at(i).toObject();
        const QZipReader::FileInfo &info = infos.at(i);
        QCOMPARE(info.path, e.value("path").toString());
        QCOMPARE(bool(info.isDirectory), e.value("dir").toBool());
        QCOMPARE(info.size, qint64(e.value("size").toDouble()));
        // Both checksums are widened to 64 bits. A CRC of 0x80000000 or more would turn negative
        // in a signed 32-bit type and no longer match the number from the JSON.
        QCOMPARE(qint64(info.crc), qint64(e.value("crc").toDouble()));
        if (info.isDirectory || seen.contains(info.path))
            continue; // lookups by name answer the first entry of a path
        seen.insert(info.path);
        const QByteArray data = reader.fileData(info.path);
        // Comparing the length before the hash makes a short or overlong result show up as two
        // numbers instead of two unrelated hashes.
        QCOMPARE(data.size(), info.size);
        QCOMPARE(sha256(data), e.value("sha256").toString());
    }
}

void tst_QZip::notAZip_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text") << QByteArray("just some text, no archive at all");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("end record only") << readAll(ArchiveTest::dataDir() + "/comic/empty.cbz");
}

void tst_QZip::notAZip()
{
    QFETCH(QByteArray, content);
    const QString path = tmp.filePath("notazip.bin");
    QVERIFY(writeAll(path, content));
    QZipReader reader(path);
    // An expected message must be announced before the call that raises it, and the test fails if
    // it never comes. Announcing it after construction therefore also fixes that the directory is
    // read on the first query and not in the constructor.
    QTest::ignoreMessage(QtWarningMsg, "QZip: not a zip file!");
    QCOMPARE(reader.count(), 0);
    QVERIFY(reader.fileData("anything").isEmpty());
    // An offset of -1 is how fileDataLocation reports that there is nothing to point at.
    QCOMPARE(reader.fileDataLocation("anything").dataOffset, -1);
}

void tst_QZip::truncatedArchive()
{
    const QByteArray full = readAll(ArchiveTest::dataDir() + "/zip/childrens-literature.epub");
    const QString path = tmp.filePath("truncated.epub");
    // The end record sits at the end of a ZIP file, so keeping the first half leaves a valid
    // beginning but no directory to be found.
    QVERIFY(writeAll(path, full.left(full.size() / 2)));
    QZipReader reader(path);
    QTest::ignoreMessage(QtWarningMsg, "QZip: EndOfDirectory not found");
    QCOMPARE(reader.count(), 0);
}

void tst_QZip::incompleteCentralDirectory()
{
    QByteArray zip = readAll(tmp.filePath("basic.zip"));
    // Searched from the back because the end record is the last one in the archive.
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    // Offset 10 of the end record holds the total number of entries. The separate count for this
    // disk at offset 8 is left as it was.
    put16(zip, end + 10, 12); // two more entries than there are
    const QString path = tmp.filePath("incomplete.zip");
    QVERIFY(writeAll(path, zip));
    QZipReader reader(path);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^QZip: (invalid header signature|Failed to read complete header), "
                                            "index may be incomplete"));
    // The entries read before the directory ran out are kept and stay usable: 12 were announced,
    // 10 are listed.
    QCOMPARE(reader.count(), 10);
    QCOMPARE(reader.fileData("mimetype"), QByteArray("application/epub+zip"));
}

void tst_QZip::corruptData_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("warning");
    QTest::newRow("stored") << "mimetype" << "^QZip: CRC-32 mismatch in mimetype";
    // A changed byte in deflated data can break the stream, alter the inflated length, or leave
    // the length right and the content wrong, so any of the matching warnings is accepted.
    QTest::newRow("deflated") << "OEBPS/text.xhtml"
                               << "^QZip: (CRC-32 mismatch|Z_DATA_ERROR|OEBPS/text.xhtml claims \\d+ bytes but inflates|"
                                  "OEBPS/text.xhtml inflates past the \\d+ bytes it claims)";
}

void tst_QZip::corruptData()
{
    QFETCH(QString, entry);
    QFETCH(QString, warning);
    QByteArray zip = readAll(tmp.filePath("basic.zip"));
    // The position is taken from a short-lived reader on the intact archive. It stays valid for
    // the altered copy because overwriting a byte moves nothing.
    const QZipReader::FileData location = QZipReader(tmp.filePath("basic.zip")).fileDataLocation(entry);
    QVERIFY(location.dataOffset > 0);
    // Damage a byte in the middle of the entry's data.
    const qsizetype at = location.dataOffset + location.compressedSize / 2;
    // XOR with a non-zero value is certain to change the byte. In "application/epub+zip", 20 bytes
    // stored, the middle is byte 10, the "n": 0x6e becomes 0x34.
    zip[at] = char(zip[at] ^ 0x5a);
    const QString path = tmp.filePath("corrupt.zip");
    QVERIFY(writeAll(path, zip));
    QZipReader reader(path);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    QVERIFY(reader.fileData(entry).isEmpty());
    // Damage in one entry must not keep the others from being read.
    QCOMPARE(reader.fileData("dot/slash.txt"), QByteArray("dot slash"));
}

void tst_QZip::sizeOtherThanClaimed_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("sizeChange");
    QTest::addColumn<bool>("located");
    // An entry whose data inflates to more than its headers say was handed
    // out whole, longer than the listing and the entry device give it.
    QTest::newRow("deflated, claims less") << "OEBPS/text.xhtml" << -100 << true;
    QTest::newRow("deflated, claims more") << "OEBPS/text.xhtml" << 100 << true;
    // A stored entry claiming more than it stores was read by the device on
    // into the bytes that follow it in the archive.
    QTest::newRow("stored, claims more") << "mimetype" << 5 << false;
    QTest::newRow("stored, claims less") << "mimetype" << -5 << false;
}

// Changes the claimed uncompressed size in both headers of one entry, so they agree with each
// other but not with the data. fileData has to refuse the entry in each row, while
// fileDataLocation still answers for deflated ones.
void tst_QZip::sizeOtherThanClaimed()
{
    QFETCH(QString, entry);
    QFETCH(int, sizeChange);
    QFETCH(bool, located);
    QByteArray zip = readAll(tmp.filePath("basic.zip"));
    QZipReader original(tmp.filePath("basic.zip"));
    const QList<QZipReader::FileInfo> entries = original.fileInfoList();
    int index = -1;
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).path == entry)
            index = i;
    QVERIFY(index >= 0);
    QVERIFY(!original.fileData(entry).isEmpty());
    const qsizetype central = centralHeaderAt(zip, index);
    // A negative change wraps around when cast to unsigned, and the addition wraps back: for the
    // 200000 bytes of text.xhtml, -100 gives 199900. Offset 24 of the central header is the
    // uncompressed size.
    const quint32 claimed = le32(zip, central + 24) + quint32(sizeChange);
    put32(zip, central + 24, claimed);
    // Offset 42 of the central header gives the start of the local header, whose own uncompressed
    // size field is at offset 22.
    const qsizetype local = le32(zip, central + 42);
    put32(zip, local + 22, claimed);
    const QString path = tmp.filePath("claims.zip");
    QVERIFY(writeAll(path, zip));

    QZipReader reader(path);
    // The listing repeats the claim as it stands; the mismatch only shows when the data is asked
    // for.
    QCOMPARE(reader.entryInfoAt(index).size, qint64(claimed));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^QZip: .* (claims \\d+ bytes but|inflates past the \\d+ bytes it claims)"));
    QVERIFY(reader.fileData(entry).isEmpty());
    // Stored data must be as long as its claimed size, so the headers alone reveal the mismatch
    // and no location is given. For deflated data it takes inflating to find out, so the location
    // is handed out with the claimed size.
    if (!located)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^QZip: .* claims \\d+ bytes but stores"));
    const QZipReader::FileData location = reader.fileDataLocation(entry);
    QCOMPARE(location.dataOffset >= 0, located);
    if (located)
        QCOMPARE(location.uncompressedSize, qint64(claimed));
    QCOMPARE(reader.fileData("dot/slash.txt"), QByteArray("dot slash"));
}

void tst_QZip::encryptedEntry()
{
    if (QStandardPaths::findExecutable("zip").isEmpty())
        QSKIP("the zip tool is not installed");
    // The option makes zip encrypt the entry. Listing still works, as the count of 1 shows, but
    // both ways to its data are refused, each with a warning of its own.
    const QString path = zipWithTool("encrypted.zip", "secret.txt",
                                     "a secret text that is long enough to be deflated. secret", {"-P", "password"});
    QVERIFY(!path.isEmpty());

    QZipReader reader(path);
    QCOMPARE(reader.count(), 1);
    QTest::ignoreMessage(QtWarningMsg, "QZip: Unsupported encryption method is needed to extract the data.");
    QVERIFY(reader.fileData("secret.txt").isEmpty());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^QZip: secret.txt is encrypted, or compressed with method"));
    QCOMPARE(reader.fileDataLocation("secret.txt").dataOffset, -1);
}

void tst_QZip::zip64Archive()
{
    if (QStandardPaths::findExecutable("zip").isEmpty())
        QSKIP("the zip tool is not installed");
    // The option forces ZIP64 records even for this tiny file, so the format can be tested without
    // a huge archive. The reader turns down the archive as a whole and lists nothing.
    const QString path = zipWithTool("z64.zip", "z64.txt", "forced into ZIP64 records", {"-fz"});
    QVERIFY(!path.isEmpty());
    QZipReader reader(path);
    QTest::ignoreMessage(QtWarningMsg, "QZip: ZIP64 archives are not supported");
    QCOMPARE(reader.count(), 0);
}

void tst_QZip::zip64Entry()
{
    // An entry that needs version 4.5 (ZIP64 sizes) is refused by fileData;
    // the second byte of the field (the host) does not matter.
    QByteArray zip = readAll(tmp.filePath("basic.zip"));
    // Offset 6 of the central header is the low byte of the version needed to extract, where 45
    // stands for 4.5. Offset 7, set on entry 3, "dot/slash.txt", is the high byte, which must be
    // ignored: taken as one number, the field would be at least 768.
    zip[centralHeaderAt(zip, 0) + 6] = 45;
    zip[centralHeaderAt(zip, 3) + 7] = 3;
    const QString path = tmp.filePath("z64entry.zip");
    QVERIFY(writeAll(path, zip));
    QZipReader reader(path);
    QTest::ignoreMessage(QtWarningMsg,
                         "QZip: .ZIP format version 45 support is needed to extract the data.");
    QVERIFY(reader.fileData("mimetype").isEmpty());
    QCOMPARE(reader.fileData("dot/slash.txt"), QByteArray("dot slash"));
}

void tst_QZip::oversizedEntry()
{
    // An entry that claims to inflate to nearly 4 GiB is not inflated into memory.
    QByteArray zip = readAll(tmp.filePath("basic.zip"));
    const qsizetype central = centralHeaderAt(zip, 2);
    // 0xF0000000 is 3.75 GiB. Only the central header is changed, so the refusal has to follow
    // from the size given there.
    put32(zip, central + 24, 0xF0000000u);
    const QString path = tmp.filePath("oversized.zip");
    QVERIFY(writeAll(path, zip));
    QZipReader reader(path);
    QCOMPARE(reader.entryInfoAt(2).path, QString("OEBPS/text.xhtml"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^QZip: OEBPS/text.xhtml is too large to extract"));
    QVERIFY(reader.fileData("OEBPS/text.xhtml").isEmpty());
}

void tst_QZip::lyingEntryCutOff()
{
    // Claims 100 bytes and inflates to 128 MiB, under the cap: cut off at
    // what it claims rather than inflated whole and then refused.
    const QString path = tmp.filePath("liar.zip");
    QString error;
    // The size passed is 134217728 bytes, far more than the 100 claimed, so a reader that inflates
    // first and compares afterwards would still end with an empty result. The warning text is what
    // tells the two apart.
    QVERIFY2(ArchiveTest::ziptool({"bomb", path, QString::number(qint64(128) << 20)}, &error), qPrintable(error));
    QZipReader reader(path);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^QZip: bomb.bin inflates past the 100 bytes it claims"));
    QVERIFY(reader.fileData("bomb.bin").isEmpty());
    // Its head is no more than it claims either.
    QCOMPARE(QZipReader::unpack(reader.packedHead("bomb.bin", 1 << 20)), QByteArray(100, '\0'));
}

void tst_QZip::entryHeads_data()
{
    QTest::addColumn<QStringList>("options"); // Info-ZIP's
    QTest::addColumn<qint64>("head");
    QTest::newRow("deflated") << QStringList{"-9"} << qint64(1000);
    QTest::newRow("stored") << QStringList{"-0"} << qint64(1000);
    // 4 MiB is more than the roughly 1 MiB of content, so the head is the whole entry.
    QTest::newRow("past the entry's end") << QStringList{"-9"} << (qint64(4) << 20);
}

void tst_QZip::entryHeads()
{
    // An entry's first bytes, for telling what it is, with only as much
    // read and inflated as gives them.
    QFETCH(QStringList, options);
    QFETCH(qint64, head);
    QByteArray content;
    // The multiplication scatters the numbers (0, 7919, 15838 and so on, wrapping to 2944 at the
    // fourteenth), which keeps the text from deflating to almost nothing. At around 180000 rounds
    // the product still fits in an int.
    for (int i = 0; content.size() < (1 << 20); ++i)
        content += QByteArray::number(i * 7919 % 100003) + ' ';
    const QString path = zipWithTool("head.zip", "head.txt", content, options);
    QVERIFY(!path.isEmpty());
    QZipReader reader(path);
    const QZipReader::PackedEntry packed = reader.packedHead("head.txt", head);
    QVERIFY(packed.valid);
    // Limits how much packed data is fetched: for a head of 1000 bytes at most 6096, out of an
    // entry of about 1 MiB. Without this check, reading the entire entry would pass as well.
    QVERIFY(packed.bytes.size() <= 2 * head + 4096);
    // When the head is longer than the content, left returns all of it, so one comparison serves
    // every row.
    QCOMPARE(QZipReader::unpack(packed), content.left(head));
}

void tst_QZip::zipBomb()
{
    // Claims 100 bytes, inflates past the hard cap: refused, not inflated whole.
    const QString path = tmp.filePath("bomb.zip");
    QString error;
    // Derived from the reader's own limit, so the test stays 64 MiB above it if the limit changes.
    const qint64 size = QZipReader::MaxInflatedSize + (64 << 20);
    QVERIFY2(ArchiveTest::ziptool({"bomb", path, QString::number(size)}, &error), qPrintable(error));
    // The shift binds tighter than the comparison, so the bound is 2 MiB. It confirms that the
    // archive is small on disk and large only when inflated.
    QVERIFY(QFileInfo(path).size() < 2 << 20);
    QZipReader reader(path);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^QZip: bomb.bin inflates past"));
    QVERIFY(reader.fileData("bomb.bin").isEmpty());
}

void tst_QZip::offsetsPastTwoGiB()
{
    const QString payloadPath = tmp.filePath("payload.bin");
    const QByteArray payload = QByteArray("payload beyond two gibibytes ").repeated(100);
    QVERIFY(writeAll(payloadPath, payload));
    const QString path = tmp.filePath("large.zip");
    // 2415919104 bytes is above the signed 32-bit limit of 2147483647 but below 4 GiB, so it still
    // fits the plain 32-bit header fields without ZIP64. Kept in a signed 32-bit variable it would
    // become negative.
    const qint64 gap = (qint64(1) << 31) + (qint64(1) << 28); // 2.25 GiB
    QString error;
    QVERIFY2(ArchiveTest::ziptool({"large", path, QString::number(gap), payloadPath}, &error), qPrintable(error));
    QVERIFY(QFileInfo(path).size() > gap);

    QZipReader reader(path);
    QCOMPARE(reader.count(), 2);
    QCOMPARE(reader.entryInfoAt(0).size, gap);
    QCOMPARE(reader.entryInfoAt(1).path, QString("page.png"));
    const QZipReader::FileData location = reader.fileDataLocation("page.png");
    // The second entry's data lies behind the whole first one, so its offset is larger than the
    // gap itself.
    QVERIFY(location.dataOffset > gap);
    QCOMPARE(location.uncompressedSize, payload.size());
    QCOMPARE(reader.fileData("page.png"), payload);
    QFile::remove(path);
}

void tst_QZip::hostAttributes_data()
{
    QTest::addColumn<int>("host");
    QTest::addColumn<quint32>("external");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("permissions");

    // Each hex digit is one class in QFileDevice's order: owner, user, group, other. Inside this
    // function the names hide the file helpers readAll and writeAll.
    const int readAll = 0x4444, writeAll = 0x2222, exeAll = 0x1111;
    QTest::newRow("dos directory") << 0 << 0x10u << "dir" << (readAll | writeAll | exeAll);
    // Bit 0x01 is the DOS read-only flag and takes away the write permissions: 0x7777 becomes
    // 0x5555.
    QTest::newRow("dos read-only directory") << 0 << 0x11u << "dir" << (readAll | exeAll);
    // 0x90 includes the directory bit 0x10 and is still expected to be a file, so that bit alone
    // does not decide the type.
    QTest::newRow("dos 0x90 is a file") << 0 << 0x90u << "file" << (readAll | writeAll);
    QTest::newRow("ntfs archive bit") << 11 << 0x20u << "file" << (readAll | writeAll);
    QTest::newRow("vfat read-only file") << 14 << 0x01u << "file" << readAll;
    // Unix hosts keep the file mode in the upper 16 bits. 0x81A4 is octal 100644, a regular file;
    // the rows below use 040755 for a directory and 120777 for a link. The mode's single owner
    // digit fills both the owner and the user permissions.
    QTest::newRow("unix 644 file") << 3 << (0x81A4u << 16) << "file"
                                   << int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                          | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QTest::newRow("unix directory") << 3 << (0x41EDu << 16) << "dir" << 0x7755;
    QTest::newRow("unix symlink") << 3 << (0xA1FFu << 16) << "link" << 0x7777;
}

void tst_QZip::hostAttributes()
{
    QFETCH(int, host);
    QFETCH(quint32, external);
    QFETCH(QString, type);
    QFETCH(int, permissions);

    QBuffer buffer;
    {
        // The scope matters: the writer completes the archive when it is destroyed, and the
        // central header looked up below is not in the buffer until then.
        QZipWriter writer(&buffer);
        writer.setCompressionPolicy(QZipWriter::CompressNever);
        writer.addFile("entry", QByteArray("data"));
    }
    QByteArray zip = buffer.data();
    const qsizetype central = centralHeaderAt(zip, 0);
    // Offset 5 of the central header names the host system, which decides how the external
    // attributes at offset 38 are to be read.
    zip[central + 5] = char(host);
    put32(zip, central + 38, external);
    // QBuffer works on the array it is given and does not copy it, so zip has to outlive both the
    // buffer and the reader.
    QBuffer patched(&zip);
    QZipReader reader(&patched);
    const QZipReader::FileInfo info = reader.entryInfoAt(0);
    QCOMPARE(info.path, QString("entry"));
    QCOMPARE(bool(info.isDirectory), type == "dir");
    QCOMPARE(bool(info.isFile), type == "file");
    QCOMPARE(bool(info.isSymLink), type == "link");
    QCOMPARE(int(info.permissions), permissions);
}

void tst_QZip::duplicatesAndNames()
{
    QZipReader reader(tmp.filePath("basic.zip"));
    QStringList paths;
    for (const auto &info : reader.fileInfoList())
        paths << info.path;
    // The listing keeps the order of the archive and both entries of the same name, with paths
    // already normalised. Other tests depend on these positions, such as 2 for text.xhtml and 3
    // for slash.txt.
    QCOMPARE(paths, QStringList({"mimetype", "OEBPS", "OEBPS/text.xhtml", "dot/slash.txt", "up.txt", "abs.txt",
                                 ".hidden", "empty.txt", "dup.txt", "dup.txt"}));
    QCOMPARE(reader.fileData("dup.txt"), QByteArray("first"));
    QCOMPARE(reader.fileData("up.txt"), QByteArray("up"));
    QVERIFY(reader.fileData("../../up.txt").isEmpty()); // only the normalised form is known
    QVERIFY(reader.fileData("MIMETYPE").isEmpty());     // case-sensitive
    // An empty entry and a failed lookup both give an empty array, so the result of fileData alone
    // does not tell whether an entry exists.
    QVERIFY(reader.fileData("empty.txt").isEmpty());
    QVERIFY(reader.entryInfoAt(0).lastModified.isValid());

    // An entry of an unsupported host lists with an empty path but is still found by name.
    QByteArray zip = readAll(tmp.filePath("basic.zip"));
    zip[centralHeaderAt(zip, 0) + 5] = 1;
    QBuffer patched(&zip);
    QZipReader other(&patched);
    QTest::ignoreMessage(QtWarningMsg, "QZip: Zip entry format at 0 is not supported.");
    QVERIFY(other.entryInfoAt(0).path.isEmpty());
    QCOMPARE(other.fileData("mimetype"), QByteArray("application/epub+zip"));
}

void tst_QZip::entryInfoOutOfRange()
{
    QZipReader reader(tmp.filePath("basic.zip"));
    // One step outside the valid range at either end. Both must give a default entry rather than
    // reach past the list.
    for (int index : {-1, reader.count()}) {
        const QZipReader::FileInfo info = reader.entryInfoAt(index);
        QVERIFY(info.path.isEmpty());
        QVERIFY(!info.isDirectory && !info.isFile && !info.isSymLink);
        QCOMPARE(info.size, 0);
        QVERIFY(!info.lastModified.isValid());
    }
    QZipReader missing(tmp.filePath("does-not-exist.zip"));
    // A file that cannot be opened shows in the status right after construction, with no other
    // call needed.
    QVERIFY(missing.status() != QZipReader::NoError);
    QVERIFY(!missing.exists());
}

void tst_QZip::writerRoundTrip_data()
{
    QTest::addColumn<int>("policy");
    QTest::newRow("always") << int(QZipWriter::CompressAlways);
    QTest::newRow("never") << int(QZipWriter::CompressNever);
    QTest::newRow("auto") << int(QZipWriter::CompressAuto);
}

// Writes one archive per policy and has it checked three ways: by unzip, against the independent
// listing, and by reading it back. Later checks use entry positions, so the order of the add calls
// below must be kept.
void tst_QZip::writerRoundTrip()
{
    QFETCH(int, policy);
    QByteArray big;
    for (int i = 0; i < 50000; ++i)
        big += QByteArray::number(i * 7919 % 1000003) + ' ';
    // These two lengths lie on either side of the point where the automatic policy starts to
    // deflate.
    const QByteArray small63(63, 'x');
    const QByteArray small64(64, 'y');
    const QString path = tmp.filePath(QString("written-%1.zip").arg(policy));
    {
        // Leaving this scope finishes the archive; before that, unzip and the reader would find no
        // directory in it.
        QZipWriter writer(path);
        QCOMPARE(writer.status(), QZipWriter::NoError);
        writer.setCompressionPolicy(QZipWriter::CompressionPolicy(policy));
        writer.addDirectory("folder");
        writer.addFile("folder/big.txt", big);
        writer.addFile("empty.txt", QByteArray());
        writer.addFile("63.bin", small63);
        writer.addFile("64.bin", small64);
        // The permissions apply to files added from here on. Entry 1, added earlier, keeps the
        // default of owner read and write, which is checked below.
        writer.setCreationPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        writer.addFile(QString::fromUtf8("ünïcödé/名前.txt"), QByteArray("utf-8 name"));
        writer.addSymLink("link", "folder/big.txt");
        QBuffer source;
        source.setData("from a device");
        writer.addFile("device.txt", &source);
        // The device was handed over closed, so addFile opens it itself and has to close it again.
        QVERIFY(!source.isOpen());
    }

    int exitCode = -1;
    QString error;
    const QByteArray out = ArchiveTest::run("unzip", {"-t", path}, &error, &exitCode);
    QVERIFY2(!out.isNull(), qPrintable(error + QString::fromLocal8Bit(out)));
    QVERIFY(out.contains("No errors detected"));

    const QJsonArray expected = ArchiveTest::pythonListing(path, &error);
    QCOMPARE(expected.size(), 8);
    QZipReader reader(path);
    QCOMPARE(reader.count(), 8);
    const auto infos = reader.fileInfoList();
    for (int i = 0; i < infos.size(); ++i) {
        const QJsonObject e = expected.at(i).toObject();
        QCOMPARE(infos.at(i).path, e.value("path").toString());
        QCOMPARE(qint64(infos.at(i).crc), qint64(e.value("crc").toDouble()));
        if (!infos.at(i).isDirectory)
            QCOMPARE(sha256(reader.fileData(infos.at(i).path)), e.value("sha256").toString());
    }
    QVERIFY(infos.at(0).isDirectory);
    QCOMPARE(infos.at(0).path, QString("folder"));
    QVERIFY(infos.at(1).isFile);
    QCOMPARE(int(infos.at(1).permissions),
             int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser));
    QVERIFY(infos.at(6).isSymLink);
    // The data of a link entry is its target path.
    QCOMPARE(reader.fileData("link"), QByteArray("folder/big.txt"));
    // The mask drops the owner digit. Owner rwx is stored as the mode's one owner digit and read
    // back as owner and user alike, so 0x7044 returns as 0x7744, and 0x744 is left.
    QCOMPARE(int(infos.at(5).permissions & 0x0FFF), int(0x0744 & 0x0FFF) /* group read, other read */);
    QVERIFY(infos.at(5).permissions.testFlag(QFileDevice::ExeOwner));
    QCOMPARE(reader.fileData("folder/big.txt"), big);

    const bool deflated63 = reader.fileDataLocation("63.bin").deflated;
    const bool deflated64 = reader.fileDataLocation("64.bin").deflated;
    const bool deflatedEmpty = reader.fileDataLocation("empty.txt").deflated;
    // Always deflates even an empty file, never deflates none, and automatic stores 0 and 63 bytes
    // but deflates 64.
    switch (QZipWriter::CompressionPolicy(policy)) {
    case QZipWriter::CompressAlways:
        QVERIFY(deflated63 && deflated64 && deflatedEmpty);
        break;
    case QZipWriter::CompressNever:
        QVERIFY(!deflated63 && !deflated64 && !deflatedEmpty);
        break;
    case QZipWriter::CompressAuto:
        QVERIFY(!deflated63 && deflated64 && !deflatedEmpty);
        break;
    }
}

void tst_QZip::writerEdgeCases()
{
    // No entries: the end record alone.
    QBuffer empty;
    QVERIFY(empty.open(QIODevice::WriteOnly));
    QZipWriter(&empty).close();
    // An end record without a comment is 22 bytes long.
    QCOMPARE(empty.data().size(), 22);
    QCOMPARE(empty.data().left(4), QByteArray("PK\x05\x06", 4));

    // Default permissions give a regular file with owner read and write.
    QBuffer buffer;
    {
        QZipWriter writer(&buffer);
        writer.addFile("a", QByteArray("a"));
        QTest::ignoreMessage(QtWarningMsg, "QZip: Filename is too long, chopping it to 65535 bytes");
        // The length of a name is a 16-bit field, so 65535 bytes is the most it can hold. The
        // letter takes one byte in UTF-8, which is why the character count read back below is the
        // same number.
        writer.addFile(QString(70000, QChar('n')), QByteArray("long"));
    }
    const QByteArray zip = buffer.data();
    const qsizetype central = centralHeaderAt(zip, 0);
    // 0x8000 marks a regular file and 0x180 is octal 600; shifted into the upper half they give
    // 0x81800000.
    QCOMPARE(le32(zip, central + 38), (0x8000u | 0x180u) << 16);
    // The cast is there because QBuffer takes a non-const pointer; the array is only read through
    // it.
    QBuffer readBack(const_cast<QByteArray *>(&zip));
    QZipReader reader(&readBack);
    QCOMPARE(reader.count(), 2);
    QCOMPARE(reader.entryInfoAt(1).path.size(), 65535);

    const QString unwritable = tmp.filePath("no-such-dir/x.zip");
    // The parent directory does not exist, so the file cannot be created, and the status must say
    // so before anything is added.
    QZipWriter failing(unwritable);
    QVERIFY(failing.status() != QZipWriter::NoError);
}

void tst_QZip::extractAll()
{
    const QString dest = tmp.filePath("extracted");
    QZipReader reader(tmp.filePath("basic.zip"));
    QVERIFY(reader.extractAll(dest));
    QCOMPARE(readAll(dest + "/OEBPS/text.xhtml").size(), 200000);
    QCOMPARE(readAll(dest + "/up.txt"), QByteArray("up"));
    QCOMPARE(readAll(dest + "/dot/slash.txt"), QByteArray("dot slash"));
    // The entry with the parent steps in its name lands inside the destination, not beside it.
    QVERIFY(!QFile::exists(tmp.filePath("up.txt")));

    // A link that points out of the destination is refused.
    const QString evil = tmp.filePath("evil.zip");
    {
        QZipWriter writer(evil);
        writer.addSymLink("escape", "../../../../etc/passwd");
    }
    QZipReader evilReader(evil);
    // The refused link makes the whole extraction report failure.
    QVERIFY(!evilReader.extractAll(tmp.filePath("evil-out")));
    // The check looks at the link itself. An existence test follows links and would also answer no
    // for a link whose target is missing.
    QVERIFY(!QFileInfo(tmp.filePath("evil-out/escape")).isSymLink());
}

// Provides a main function without a GUI, which runs the private slots in the order they are
// declared. The moc output is included after it because the class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(tst_QZip)
#include "tst_qzip.moc"
