/*
 * Exercises the static and instance helpers of Utils, from file name cleaning and book type
 * detection to folder operations, text formatting and object destruction. Qt Test calls the
 * private slots in declaration order, and a slot with a matching _data slot runs once for each row
 * that the _data slot adds. File fixtures go through one shared temporary folder, and the ZIP ones
 * are assembled in memory by the helpers at the top, so no sample archives are needed. Where a
 * call should log a warning, the expected message is registered before the call, because Qt Test
 * fails a test whose registered message does not arrive.
 */
#include <code128.h>
#include <utils.h>

#include <QtCore/qdatetime.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qtemporarydir.h>
#include <QtGui/qclipboard.h>
#include <QtGui/qguiapplication.h>
#include <QtQml/qjsengine.h>
#include <QtQuick/qquickitem.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

namespace {

// Bitwise CRC-32 in the reflected form that ZIP uses, so no lookup table is needed. Empty input
// leaves the start value unchanged and the final inversion turns it into 0, which is the right
// checksum for folder entries without data.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char ch : data) {
        // The cast matters where char is signed: byte 0xe2 would otherwise widen to 0xffffffe2 and
        // disturb the upper 24 bits.
        crc ^= quint8(ch);
        // Each pass shifts out one bit. The mask 0u - (crc & 1u) is all ones when the low bit is
        // set and zero otherwise, so the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Appends the low byte first, as ZIP demands whatever the host's byte order: 0x0102 becomes the
// bytes 02 01.
void put16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xff)).append(char(v >> 8));
}

// The low half goes first, so together with put16 the result is fully little-endian: 0x12345678
// becomes 78 56 34 12.
void put32(QByteArray &b, quint32 v)
{
    put16(b, quint16(v & 0xffff));
    put16(b, quint16(v >> 16));
}

// A ZIP of stored entries, in the order given; names ending in "/" are folders.
QByteArray makeZip(const QList<std::pair<QByteArray, QByteArray>> &entries)
{
    // Local headers and data collect in out, while the matching directory records collect in
    // central. The directory has to follow all the entries, so it is appended after the loop.
    QByteArray out, central;
    for (const auto &[name, data] : entries) {
        // Must be read before this entry is appended, since the directory record has to point at
        // the start of the local header. The first entry gets 0.
        const quint32 offset = quint32(out.size());
        const quint32 crc = crc32(data);
        // The 26 bytes from the version needed to the extra field length have the same layout in a
        // local header and in a directory record, so they are built once and used in both. The
        // order of the puts is the file format.
        QByteArray common;
        put16(common, 20); // version needed
        put16(common, 0);  // flags
        put16(common, 0);  // stored
        put16(common, 0);  // time
        // A DOS date packs the day into the low five bits and the month above them, so 0x21 is
        // month 1, day 1 of the base year 1980. Zero would name no valid day.
        put16(common, 0x21); // date
        put32(common, crc);
        // Compressed and uncompressed size are equal because the data is stored as it is.
        put32(common, quint32(data.size()));
        put32(common, quint32(data.size()));
        put16(common, quint16(name.size()));
        put16(common, 0); // extra
        out += "PK\x03\x04" + common + name + data;
        central += "PK\x01\x02";
        // This field exists in the directory record but not in the local header, so it has to go
        // between the signature and the common block.
        put16(central, 20); // made by
        central += common;
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        // 0x10 is the DOS directory attribute. It goes with the trailing slash, which is what
        // marks an entry as a folder by name.
        put32(central, name.endsWith('/') ? 0x10 : 0);
        put32(central, offset);
        central += name;
    }
    // Taken before central is appended, so it is the position where the directory begins.
    const quint32 dirOffset = quint32(out.size());
    out += central;
    // The end record closes the archive. The two zeros after the signature are disk numbers, and
    // the entry count appears twice, for this disk and for the whole archive. With no entries the
    // result is just this record of 22 bytes, which is still a valid empty ZIP.
    out += "PK\x05\x06";
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(central.size()));
    put32(out, dirOffset);
    put16(out, 0);
    return out;
}

} // namespace

// Test functions must be private slots to be found by Qt Test. The write helper sits in the plain
// private section, so it is not run as a test. A _data slot has to keep the exact name of its test
// plus the suffix, or the test runs without rows.
class TstUtils : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sanitizeHostileNames_data();
    void sanitizeHostileNames();
    void sanitizeLongNames_data();
    void sanitizeLongNames();
    void bookFileKinds_data();
    void bookFileKinds();
    void xhtmlMimeTypes_data();
    void xhtmlMimeTypes();
    void fileExists_data();
    void fileExists();
    void folderOperations();
    void folderOperationsRefuseRelativePaths_data();
    void folderOperationsRefuseRelativePaths();
    void timeAgo_data();
    void timeAgo();
    void fileSizes_data();
    void fileSizes();
    void colours();
    void dates();
    void voiceLanguages_data();
    void voiceLanguages();
    void localeNames();
    void bookLanguages();
    void qmlConveniences();
    void destroyObjectOnlyDestroysWhatQmlOwns();
    void browsableLinks_data();
    void browsableLinks();
    void enumsAndConstants();

private:
    // Lives as long as the test object and removes its contents when destroyed. Several tests
    // write here, so file names have to stay distinct between them.
    QTemporaryDir m_dir;
    QString write(const QString &name, const QByteArray &data);
};

// Runs before the other tests. If it fails, Qt Test skips them, so the rest may rely on m_dir
// being usable.
void TstUtils::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// Creates or overwrites a file in m_dir and returns its full path, or an empty string when opening
// or writing fails, which callers test with isEmpty(). The local QFile closes on return, so the
// data is flushed by the time the path is used.
QString TstUtils::write(const QString &name, const QByteArray &data)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return {};
    return path;
}

// Each row gives the raw name, the expected name and the warnings expected for it. Forbidden
// visible characters turn into underscores one for one, so "../../etc/passwd" becomes
// ".._.._etc_passwd", while control characters and trailing dots or blanks vanish. These two
// outcomes have separate warnings.
void TstUtils::sanitizeHostileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // empty: refused
    QTest::addColumn<QStringList>("warnings");
    const QString replaced = QStringLiteral("Warning: Invalid characters in filename were replaced.");
    const QString removed = QStringLiteral("Warning: Invalid characters in filename were removed.");
    QTest::newRow("plain") << "Moby Dick.epub" << "Moby Dick.epub" << QStringList{};
    QTest::newRow("hidden file stays") << ".cover.jpg" << ".cover.jpg" << QStringList{};
    QTest::newRow("dot dot") << ".." << QString() << QStringList{};
    QTest::newRow("dot") << "." << QString() << QStringList{};
    QTest::newRow("empty") << "" << QString() << QStringList{};
    QTest::newRow("traversal") << "../../etc/passwd" << ".._.._etc_passwd" << QStringList{replaced};
    QTest::newRow("windows traversal") << "..\\..\\boot.ini" << ".._.._boot.ini" << QStringList{replaced};
    QTest::newRow("drive and wildcards") << "C:\\a*b?<c>|\"d\".txt" << "C__a_b__c___d_.txt" << QStringList{replaced};
    // For reserved device names the underscore is expected before the first dot, not before the
    // last: "LPT1.tar.gz" becomes "LPT1_.tar.gz". The match ignores case and a blank before the
    // dot, but covers the whole stem, so "CONSOLE" stays as it is.
    QTest::newRow("reserved name") << "CON" << "CON_" << QStringList{replaced};
    QTest::newRow("reserved with extension") << "con.txt" << "con_.txt" << QStringList{replaced};
    QTest::newRow("reserved port") << "LPT1.tar.gz" << "LPT1_.tar.gz" << QStringList{replaced};
    QTest::newRow("reserved with blank") << "nul .epub" << "nul _.epub" << QStringList{replaced};
    QTest::newRow("not reserved") << "CONSOLE.txt" << "CONSOLE.txt" << QStringList{};
    // A hex escape swallows every hex digit that follows it. Here n, m and the dot end the
    // escapes; a letter from a to f in those places would change the character.
    QTest::newRow("control characters") << QString::fromUtf8("bad\x01na\x1fme\x7f.txt") << "badname.txt"
                                        << QStringList{removed};
    // The NUL is added as a QChar because a string literal converted to QString would end there.
    QTest::newRow("line breaks and NUL") << QString("a\nb\rc") + QChar(0) + "d" << "abcd" << QStringList{removed};
    QTest::newRow("trailing dots and blanks") << "name. . ." << "name" << QStringList{removed};
    // Half of a surrogate pair has no UTF-8 form, so it is expected to be dropped, not replaced.
    QTest::newRow("lone surrogate") << QString("a") + QChar(0xd800) + "b" << "ab" << QStringList{removed};
    QTest::newRow("both kinds") << "a/b\x02" << "a_b" << QStringList{replaced, removed};
    QTest::newRow("unicode kept") << QStringLiteral("Ünïcödé 😀 書.pdf") << QStringLiteral("Ünïcödé 😀 書.pdf")
                                  << QStringList{};
}

void TstUtils::sanitizeHostileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(QStringList, warnings);
    // The refusal pattern below ends in 18, which is the length of this path. Change both
    // together.
    const QString dir = QStringLiteral("/books/of/a/reader");
    for (const QString &w : warnings)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(w));
    if (expected.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(
                                               "^Error: Fatal issue occurred while sanitizing filename\\. +direcory len: +18$"));
    const QString cleaned = Utils::sanitizeFilename(dir, name);
    QCOMPARE(cleaned, expected);
    if (cleaned.isEmpty())
        return;
    // What comes out is one harmless name inside the folder.
    QVERIFY(!cleaned.contains(QLatin1Char('/')) && cleaned != "." && cleaned != "..");
    // absoluteFilePath returns an absolute argument unchanged, so this comparison would fail if
    // the cleaned name could leave the folder. It works on text alone, and the folder need not
    // exist.
    QCOMPARE(QDir(dir).absoluteFilePath(cleaned), dir + "/" + cleaned);
}

// Two limits are in play: folder, separator and name together stay below 260 UTF-16 units, and the
// name alone takes at most 255 bytes in UTF-8. Only the end of the result is given, because the
// exact cut is not part of the expectation.
void TstUtils::sanitizeLongNames_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expectedEnd"); // empty: refused
    QTest::addColumn<bool>("truncated");
    const QString books = QStringLiteral("/books/of/a/reader");
    // 18 for the folder, 1 for the separator and 205 for the name make 224 units, so nothing is
    // cut.
    QTest::newRow("fits") << books << QString(200, 'a') + ".epub" << ".epub" << false;
    QTest::newRow("too long keeps extension") << books << QString(300, 'a') + ".epub" << ".epub" << true;
    // 200 units would fit the path limit, but each of these characters takes two bytes, making 400
    // bytes, so the byte limit forces the cut.
    QTest::newRow("bytes, not units") << books << QString(200, QChar(0xe9)) << QString(QChar(0xe9)) << true;
    QTest::newRow("astral pairs not split") << books << QStringLiteral("😀").repeated(100) << QStringLiteral("😀")
                                            << true;
    QTest::newRow("long with blanks at the cut") << books << QString(250, 'a') + "   " + QString(40, 'b')
                                                 << QString("a") << true;
    // The folder is 241 units long, which leaves 17 for the name. With ".txt" kept, at most 13 of
    // the 40 letters survive.
    QTest::newRow("deep folder leaves little room") << "/" + QString(240, 'd') << QString(40, 'n') + ".txt"
                                                    << ".txt" << true;
    QTest::newRow("folder too long") << "/" + QString(300, 'd') << "a.txt" << QString() << false;
    // The folder has 258 units and the separator makes 259, so even a name of one character would
    // reach 260. This is the shortest folder that has to be refused.
    QTest::newRow("no room at all") << "/" + QString(257, 'd') << "a.txt" << QString() << false;
}

void TstUtils::sanitizeLongNames()
{
    QFETCH(QString, dir);
    QFETCH(QString, name);
    QFETCH(QString, expectedEnd);
    QFETCH(bool, truncated);
    // The folder length is put into the pattern, so each refused row checks its own number, such
    // as 301 for the folder of 300 letters and a slash.
    if (expectedEnd.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(
                                               QStringLiteral("^Error: Fatal issue .* direcory len: +%1$").arg(dir.size())));
    if (truncated)
        QTest::ignoreMessage(QtWarningMsg, "Warning: Filename was truncated.");
    const QString cleaned = Utils::sanitizeFilename(dir, name);
    if (expectedEnd.isEmpty()) {
        QCOMPARE(cleaned, QString());
        return;
    }
    // Has to come before the call to back() below. In these rows expectedEnd is not empty, so
    // passing here proves that cleaned has a last character.
    QVERIFY(cleaned.endsWith(expectedEnd));
    QVERIFY(dir.size() + 1 + cleaned.size() < 260);
    QVERIFY(cleaned.toUtf8().size() <= 255);
    QVERIFY(!cleaned.back().isHighSurrogate());
    // A cut through a surrogate pair would not survive the trip through UTF-8 and back, because
    // the stray half would be replaced.
    QCOMPARE(QString::fromUtf8(cleaned.toUtf8()), cleaned);
    QVERIFY(!cleaned.endsWith(' ') || expectedEnd.endsWith(' '));
    if (!truncated)
        QCOMPARE(cleaned, name);
    else
        QVERIFY(cleaned.size() < name.size());
}

// The files are created by bookFileKinds itself, apart from the "missing" ones, which must stay
// absent: they show that the content type decides when there is nothing to read, with parameters
// such as "; x=y" ignored. For "real.pdf" the content wins over the text/plain type.
void TstUtils::bookFileKinds_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<bool>("epub");
    QTest::addColumn<bool>("comic");
    QTest::newRow("pdf by content") << "real.pdf" << "text/plain" << true << false << false;
    QTest::newRow("missing, pdf type") << "missing.pdf" << "application/pdf; x=y" << true << false << false;
    QTest::newRow("missing, epub type") << "missing.epub" << "application/epub+zip" << false << true << false;
    QTest::newRow("missing, no type") << "missing.bin" << "" << false << false << false;
    QTest::newRow("epub by mimetype entry") << "book.epub" << "" << false << true << false;
    QTest::newRow("epub by container only") << "container.zip" << "" << false << true << false;
    // The container path is matched with its exact case, so this archive is a comic and not an
    // EPUB. The next row has the right name with a trailing slash, which makes it a folder and
    // again no EPUB.
    QTest::newRow("container in other case") << "comic.cbz" << "" << false << false << true;
    QTest::newRow("container as folder") << "folder.cbz" << "" << false << false << true;
    QTest::newRow("empty zip") << "empty.zip" << "" << false << false << true;
    QTest::newRow("rar 4") << "old.cbr" << "" << false << false << true;
    QTest::newRow("rar 5") << "new.cbr" << "" << false << false << true;
    QTest::newRow("short rar mark") << "short.cbr" << "" << false << false << false;
    QTest::newRow("text") << "notes.txt" << "" << false << false << false;
    QTest::newRow("broken zip") << "broken.zip" << "" << false << false << true;
}

void TstUtils::bookFileKinds()
{
    // The fixtures are made once, on the first row, and reused by the rest. The flag is set before
    // the writes, so a failed write is reported on that row and not attempted again.
    static bool made = false;
    if (!made) {
        made = true;
        QVERIFY(!write("real.pdf", "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n").isEmpty());
        QVERIFY(!write("book.epub", makeZip({{"mimetype", "application/epub+zip"},
                                             {"META-INF/container.xml", "<container/>"},
                                             {"OEBPS/a.xhtml", "<html/>"}}))
                     .isEmpty());
        QVERIFY(!write("container.zip", makeZip({{"META-INF/", ""}, {"META-INF/container.xml", "<container/>"}}))
                     .isEmpty());
        QVERIFY(!write("comic.cbz", makeZip({{"meta-inf/Container.xml", "x"}, {"001.png", "png"}})).isEmpty());
        QVERIFY(!write("folder.cbz", makeZip({{"META-INF/container.xml/", ""}, {"001.jpg", "jpg"}})).isEmpty());
        QVERIFY(!write("empty.zip", makeZip({})).isEmpty());
        // The explicit length keeps the final zero byte, which is part of the signature; without
        // it the array would end before that byte. The RAR 5 mark is one byte longer, and
        // "short.cbr" stops after six bytes, one short of the older mark.
        QVERIFY(!write("old.cbr", QByteArray("Rar!\x1a\x07\x00", 7) + QByteArray(64, '\0')).isEmpty());
        QVERIFY(!write("new.cbr", QByteArray("Rar!\x1a\x07\x01\x00", 8) + QByteArray(64, '\0')).isEmpty());
        QVERIFY(!write("short.cbr", QByteArray("Rar!\x1a\x07", 6)).isEmpty());
        QVERIFY(!write("notes.txt", "Just some notes.\n").isEmpty());
        // Has the signature of a local header but no directory behind it. The table still expects
        // a comic, so the opening bytes are enough for that answer.
        QVERIFY(!write("broken.zip", QByteArray("PK\x03\x04", 4) + QByteArray(100, '\xff')).isEmpty());
    }
    QFETCH(QString, file);
    QFETCH(QString, contentType);
    QFETCH(bool, pdf);
    QFETCH(bool, epub);
    QFETCH(bool, comic);
    const QString path = m_dir.filePath(file);
    Utils *utils = Utils::instance();
    QCOMPARE(utils->isPdf(path, contentType), pdf);
    QCOMPARE(utils->isEpub(path, contentType), epub);
    QCOMPARE(utils->isComic(path), comic);
}

// The files are written here, before any row runs. Paths and file URLs must give the same answer,
// while a folder counts as absent although it exists.
void TstUtils::fileExists_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("exists");
    const QString book = write(QStringLiteral("there.epub"), "PK");
    QVERIFY(!book.isEmpty());
    QVERIFY(m_dir.path().startsWith(QLatin1Char('/')));
    QTest::newRow("file") << book << true;
    QTest::newRow("file URL") << QUrl::fromLocalFile(book).toString() << true;
    // No separate check is needed: a failed write gives an empty path, which is expected not to
    // exist, so the row would fail. The URL row after it relies on this file.
    QTest::newRow("name with a space") << write(QStringLiteral("a book.pdf"), "%PDF-") << true;
    QTest::newRow("URL of a name with a space")
        << QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("a book.pdf"))).toString() << true;
    QTest::newRow("deleted") << m_dir.filePath(QStringLiteral("gone.epub")) << false;
    QTest::newRow("URL of a deleted file")
        << QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("gone.epub"))).toString() << false;
    QTest::newRow("folder") << m_dir.path() << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("remote URL") << QStringLiteral("https://example.org/book.epub") << false;
}

void TstUtils::fileExists()
{
    QFETCH(QString, path);
    QFETCH(bool, exists);
    QCOMPARE(Utils::instance()->fileExists(path), exists);
}

// Case and parameters are ignored. The svg row shows that a "+xml" ending alone does not count as
// XHTML.
void TstUtils::xhtmlMimeTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("xhtml");
    QTest::newRow("xhtml") << "application/xhtml+xml" << true;
    QTest::newRow("capitals with charset") << "Application/XHTML+XML; charset=utf-8" << true;
    QTest::newRow("application/xml") << "application/xml" << true;
    QTest::newRow("text/xml") << "text/xml" << true;
    QTest::newRow("text/html") << "text/html" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("svg") << "image/svg+xml" << false;
}

void TstUtils::xhtmlMimeTypes()
{
    QFETCH(QString, type);
    QFETCH(bool, xhtml);
    QCOMPARE(Utils::isXhtmlMimeType(type), xhtml);
}

// One chain of steps in which each depends on the folders left by the one before, so they cannot
// be reordered or split freely.
void TstUtils::folderOperations()
{
    QTemporaryDir root;
    const QString models = root.filePath("models");
    QVERIFY(QDir().mkpath(models + "/main/sub"));
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    QVERIFY(QFile(models + "/main/sub/model.onnx").open(QIODevice::WriteOnly));

    // A sibling rename, as the speech engine does before deleting.
    QVERIFY(Utils::moveDir(models + "/main", models + "/main.old"));
    QVERIFY(QFile::exists(models + "/main.old/sub/model.onnx"));
    QVERIFY(!QFile::exists(models + "/main"));
    // A destination elsewhere still renames inside the source's own parent.
    QVERIFY(Utils::moveDir(models + "/main.old", root.filePath("elsewhere/renamed")));
    QVERIFY(QFile::exists(models + "/renamed/sub/model.onnx"));
    // The missing parent from the requested destination must not have been created as a side
    // effect.
    QVERIFY(!QFile::exists(root.filePath("elsewhere")));
    // Never onto something that exists.
    QVERIFY(QDir().mkpath(models + "/taken"));
    QVERIFY(!Utils::moveDir(models + "/renamed", models + "/taken"));
    QVERIFY(QFile::exists(models + "/renamed/sub/model.onnx"));
    QVERIFY(!Utils::moveDir(models + "/missing", models + "/other"));
    // A destination whose last part is ".." names no sibling and has to be refused.
    QVERIFY(!Utils::moveDir(models + "/renamed", models + "/.."));

    QVERIFY(Utils::deleteDir(models + "/renamed"));
    QVERIFY(!QFile::exists(models + "/renamed"));
    // A second delete reports failure because the folder is gone. removeDirIfExists differs on
    // this point: a missing folder counts as success there.
    QVERIFY(!Utils::deleteDir(models + "/renamed"));

    QVERIFY(Utils::removeDirIfExists(models + "/never-there"));
    QVERIFY(Utils::removeDirIfExists(models));
    QVERIFY(!QFile::exists(models));

    // A link inside a removed tree goes, what it points to stays.
    QVERIFY(QDir().mkpath(root.filePath("keep")));
    QVERIFY(QFile(root.filePath("keep/precious")).open(QIODevice::WriteOnly));
    QVERIFY(QDir().mkpath(root.filePath("tree")));
    // The link points at a folder, so a recursive delete that followed it would empty "keep" and
    // lose the file checked at the end.
    QVERIFY(QFile::link(root.filePath("keep"), root.filePath("tree/link")));
    QVERIFY(Utils::deleteDir(root.filePath("tree")));
    QVERIFY(QFile::exists(root.filePath("keep/precious")));
}

void TstUtils::folderOperationsRefuseRelativePaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << QString();
    QTest::newRow("relative") << QStringLiteral("victim");
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("dot dot") << QStringLiteral("../victim");
}

// Making "work" the current folder gives the row "victim" a real target: if relative paths were
// resolved, the folder would be moved or deleted and the last check would fail.
void TstUtils::folderOperationsRefuseRelativePaths()
{
    QFETCH(QString, path);
    QTemporaryDir root;
    QVERIFY(QDir().mkpath(root.filePath("work/victim")));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(root.filePath("work")));
    QVERIFY(!Utils::removeDirIfExists(path));
    QVERIFY(!Utils::deleteDir(path));
    QVERIFY(!Utils::moveDir(path, root.filePath("work/moved")));
    // The source is valid here, so the refusal can come only from the destination.
    QVERIFY(!Utils::moveDir(root.filePath("work/victim"), path));
    // The current folder belongs to the whole process, so it is put back before root is destroyed
    // and later tests run.
    QVERIFY(QDir::setCurrent(before));
    QVERIFY(QFile::exists(root.filePath("work/victim")));
}

void TstUtils::timeAgo_data()
{
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("expected"); // a regular expression
    QTest::newRow("future") << qint64(-3600) << "^less than a minute ago$";
    QTest::newRow("29") << qint64(29) << "^less than a minute ago$";
    QTest::newRow("30") << qint64(30) << "^1 minute ago$";
    QTest::newRow("89") << qint64(89) << "^1 minute ago$";
    QTest::newRow("90") << qint64(90) << "^2 minutes ago$";
    QTest::newRow("2669") << qint64(2669) << "^44 minutes ago$";
    QTest::newRow("2670") << qint64(2670) << "^about 1 hour ago$";
    QTest::newRow("5369") << qint64(5369) << "^about 1 hour ago$";
    QTest::newRow("5400") << qint64(5400) << "^2 hours ago$";
    QTest::newRow("86369") << qint64(86369) << "^24 hours ago$";
    QTest::newRow("86370") << qint64(86370) << "^yesterday at \\d\\d:\\d\\d [AP]M$";
    QTest::newRow("151169") << qint64(151169) << "^yesterday at \\d\\d:\\d\\d [AP]M$";
    // The year is optional in the pattern, since a moment 42 hours ago can lie in the previous
    // year.
    QTest::newRow("151170") << qint64(151170) << "^[A-Z][a-z]+ \\d{1,2}(, \\d{4})? at \\d\\d:\\d\\d [AP]M$";
}

void TstUtils::timeAgo()
{
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, expected);
    // 100 ms into the second, so that the call's own "now" rounds the same way.
    const qint64 then = QDateTime::currentMSecsSinceEpoch() - secondsAgo * 1000 - 100;
    const QString text = Utils::instance()->timeAgoUserFriendly(then);
    QVERIFY2(QRegularExpression(expected).match(text).hasMatch(), qPrintable(text));
}

void TstUtils::fileSizes_data()
{
    QTest::addColumn<qlonglong>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("negative") << -5LL << "-5.00 B";
    QTest::newRow("zero") << 0LL << "0.00 B";
    QTest::newRow("1023") << 1023LL << "1023.00 B";
    QTest::newRow("1024") << 1024LL << "1.00 KB";
    QTest::newRow("1536") << 1536LL << "1.50 KB";
    QTest::newRow("MB") << 1048576LL << "1.00 MB";
    QTest::newRow("TB") << 1099511627776LL << "1.00 TB";
    QTest::newRow("past TB") << (1LL << 50) << "1024.00 TB";
}

void TstUtils::fileSizes()
{
    QFETCH(qlonglong, bytes);
    QFETCH(QString, text);
    QCOMPARE(Utils::instance()->userFriendlyFileSize(bytes), text);
}

void TstUtils::colours()
{
    Utils *u = Utils::instance();
    const QColor red(Qt::red), blue(Qt::blue), grey(128, 128, 128);
    // The comparison acts as a strict "comes before", so equal colours give false and swapping the
    // arguments swaps the answer. Grey sorts ahead of the hues, red ahead of blue, and within one
    // hue the less saturated colour comes first.
    QVERIFY(!u->compareHsvForHighlights(red, red));
    QVERIFY(u->compareHsvForHighlights(grey, red));
    QVERIFY(!u->compareHsvForHighlights(red, grey));
    QVERIFY(u->compareHsvForHighlights(red, blue));
    QVERIFY(u->compareHsvForHighlights(QColor(255, 100, 100), red)); // same hue, less saturated
    // The alpha of 128 is left out of the text.
    QCOMPARE(u->hexColor(QColor(255, 0, 0, 128)), QStringLiteral("#ff0000"));
    QCOMPARE(u->defaultHighlightColors(), (QStringList{"#fed000", "#79cf76", "#ff4954"}));
    QCOMPARE(Utils::highlightsColorsCount(), 10);
}

void TstUtils::dates()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Empty or unreadable dates count as not expired.
    QVERIFY(!Utils::isDateExpiredCpp(QString()));
    QVERIFY(!Utils::isDateExpiredCpp(QStringLiteral("not a date")));
    // The text comes from a UTC time and carries its zone, so the result does not depend on the
    // machine's time zone. An hour either way leaves ample room for a slow run.
    QVERIFY(Utils::isDateExpiredCpp(now.addSecs(-3600).toString(Qt::ISODateWithMs)));
    QVERIFY(!Utils::isDateExpiredCpp(now.addSecs(3600).toString(Qt::ISODateWithMs)));
    QVERIFY(Utils::instance()->isDateExpired(QStringLiteral("2020-01-01T00:00:00Z")));
    QVERIFY(!Utils::instance()->localizedDate(QStringLiteral("2023-03-05T15:04:00Z")).isEmpty());
    // Built in local time, so the expected 03:04 PM holds in any time zone.
    const qint64 ms = QDateTime(QDate(2023, 3, 5), QTime(15, 4)).toMSecsSinceEpoch();
    QCOMPARE(Utils::instance()->timeAgoUserFriendly(ms), QStringLiteral("March 5, 2023 at 03:04 PM"));
    QCOMPARE(Utils::instance()->localizedDateTime(ms),
             QDateTime::fromMSecsSinceEpoch(ms).toString(QLocale().dateTimeFormat(QLocale::ShortFormat)));
}

// A list that is not empty decides alone: "fr" is refused for en_US and de_DE even though lang is
// fr_FR. With an empty list lang is used, compared without regard to case.
void TstUtils::voiceLanguages_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QStringList>("langs");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("speaks");
    QTest::newRow("list decides") << "fr_FR" << QStringList{"en_US", "de_DE"} << "fr" << false;
    QTest::newRow("empty list, lang decides") << "fr_FR" << QStringList{} << "fr" << true;
    QTest::newRow("case ignored") << "fr_FR" << QStringList{} << "FR" << true;
    QTest::newRow("in the list") << "xx" << QStringList{"en_US", "de_DE"} << "de" << true;
}

void TstUtils::voiceLanguages()
{
    QFETCH(QString, lang);
    QFETCH(QStringList, langs);
    QFETCH(QString, code);
    QFETCH(bool, speaks);
    QCOMPARE(Utils::voiceSpeaksLanguageCpp(lang, langs, code), speaks);
    QCOMPARE(Utils::instance()->voiceSpeaksLanguage(lang, langs, code), speaks);
}

void TstUtils::localeNames()
{
    // English wins when the list has an English voice, even though the locale's own de_DE is
    // listed too. Without one, or with an empty list, the language of the locale is returned.
    QCOMPARE(Utils::defaultVoiceLanguageCpp("de_DE", {"de_DE", "en_GB"}), QStringLiteral("en"));
    QCOMPARE(Utils::defaultVoiceLanguageCpp("de_DE", {"de_DE"}), QStringLiteral("de"));
    QCOMPARE(Utils::defaultVoiceLanguageCpp("de_DE", {}), QStringLiteral("de"));
    QCOMPARE(Utils::languageCodeFromLocaleNameCpp("en_US"), QStringLiteral("en"));
    QCOMPARE(Utils::instance()->languageCodeFromLocaleName("pt_BR"), QStringLiteral("pt"));
    QCOMPARE(Utils::instance()->languageAndTerritoryForLocale("de_AT"), QStringLiteral("German (Austria)"));
    // The expected value is derived from the running system by taking the text before the first
    // underscore, so the test is not tied to one locale.
    QCOMPARE(Utils::instance()->deviceLocaleLanguageCode(), QLocale::system().name().section('_', 0, 0));
}

void TstUtils::bookLanguages()
{
    const QVariantList list = Utils::instance()->bookLanguages();
    QCOMPARE(list.size(), 184);
    QSet<QString> codes;
    // Starts empty, which sorts before any name, so the first entry passes the order check.
    QString previous;
    for (const QVariant &v : list) {
        const QVariantMap m = v.toMap();
        // A QVariantMap returns its keys sorted, so the comparison does not depend on insertion
        // order.
        QCOMPARE(m.keys(), (QStringList{"code", "name"}));
        const QString name = m.value("name").toString();
        QVERIFY(!name.isEmpty());
        QVERIFY2(QString::localeAwareCompare(previous, name) <= 0, qPrintable(previous + " > " + name));
        previous = name;
        codes.insert(m.value("code").toString());
    }
    // The set drops duplicates, so having as many codes as list entries proves that each code is
    // unique.
    QCOMPARE(codes.size(), 184);
    QVERIFY(codes.contains("bh") && codes.contains("zu") && codes.contains("aa"));
}

void TstUtils::qmlConveniences()
{
    Utils *u = Utils::instance();
    // The base name ends at the first dot, so both suffixes of "a.tar.gz" go.
    QCOMPARE(u->baseNameForLocalFileUrl(QUrl::fromLocalFile("/books/a.tar.gz")), QStringLiteral("a"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^url is not a local file: "));
    QCOMPARE(u->baseNameForLocalFileUrl(QUrl("https://example.org/a.epub")), QString());
    QVERIFY(u->areUrlsEqual(QUrl("file:///a"), QUrl::fromLocalFile("/a")));
    QCOMPARE(u->toLocalFile("/x/y.pdf"), QUrl("file:///x/y.pdf"));
    QVERIFY(qAbs(u->currentMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch()) < 1000);
    QCOMPARE(u->code128("1"), Code128::modules("1"));
    // In Code 128 the start, data and check symbols take 11 modules each and the stop symbol 13,
    // so one data symbol gives 33 + 13 = 46.
    QCOMPARE(u->code128("1").size(), 46);

    QQuickItem item;
    u->setCursorShape(&item, Qt::PointingHandCursor);
    QCOMPARE(item.cursor().shape(), Qt::PointingHandCursor);
    // Setting the same shape twice and unsetting it once must bring back the arrow, so calls are
    // not counted or stacked. Null items are accepted by both functions.
    u->setCursorShape(&item, Qt::PointingHandCursor);
    u->setCursorShape(nullptr, Qt::IBeamCursor);
    u->unsetCursorShape(&item);
    QCOMPARE(item.cursor().shape(), Qt::ArrowCursor);
    u->unsetCursorShape(nullptr);

    u->copyToClipboard(QStringLiteral("quoted text"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("quoted text"));

    // The QML factory must hand out the same instance that C++ uses. C++ ownership keeps the
    // engine from collecting it, and the application as parent deletes it at the end.
    QCOMPARE(Utils::create(nullptr, nullptr), u);
    QCOMPARE(QJSEngine::objectOwnership(u), QJSEngine::CppOwnership);
    QCOMPARE(u->parent(), QCoreApplication::instance());
}

void TstUtils::destroyObjectOnlyDestroysWhatQmlOwns()
{
    Utils *u = Utils::instance();
    // QPointer turns null when its object is destroyed, which is how this test tells deletion from
    // survival.
    QPointer<QTimer> timer = u->createTimer();
    QCOMPARE(timer->parent(), u);
    u->destroyObject(timer);
    // Deferred deletions wait for the event loop, which is not running here, so they are delivered
    // by hand before each check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(timer.isNull());

    QPointer<QObject> scripted = new QObject;
    QJSEngine::setObjectOwnership(scripted, QJSEngine::JavaScriptOwnership);
    u->destroyObject(scripted);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(scripted.isNull());

    // The child belongs to a C++ parent and was not given to JavaScript, so destroyObject has to
    // refuse it with a warning. The same holds for the Utils instance itself.
    QObject native;
    QPointer<QObject> child = new QObject(&native);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^destroyObject: refusing"));
    u->destroyObject(child);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^destroyObject: refusing"));
    u->destroyObject(u);
    // Delivered before the check so that a deletion wrongly queued by either call would show up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!child.isNull());
    u->destroyObject(nullptr);
}

// Acceptance goes by scheme: http, https and mailto pass, whatever their case, and the other rows
// are refused, including a bare path that has no scheme.
void TstUtils::browsableLinks_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opens");
    QTest::newRow("http") << "http://example.org/" << true;
    QTest::newRow("https") << "HTTPS://example.org/a?b#c" << true;
    QTest::newRow("mailto") << "mailto:someone@example.org" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("app scheme") << "paperloom://login/token" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("ftp") << "ftp://example.org/" << false;
    QTest::newRow("bare path") << "/usr/bin/xterm" << false;
    QTest::newRow("empty") << "" << false;
}

void TstUtils::browsableLinks()
{
    QFETCH(QString, url);
    QFETCH(bool, opens);
    QCOMPARE(Utils::isBrowsableUrl(QUrl(url, QUrl::TolerantMode)), opens);
    if (!opens) {
        // Only refused links are passed on to openUrlInBrowser, so a passing run does not launch a
        // browser or mail program.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Not opening a link"));
        Utils::instance()->openUrlInBrowser(url);
    }
}

void TstUtils::enumsAndConstants()
{
    // Pins the numeric values, so inserting or reordering enumerators shows up here.
    QCOMPARE(int(Utils::Invalid), -1);
    QCOMPARE(int(Utils::LocallyRemoved), 2);
    QCOMPARE(int(Utils::Comic), 3);
    QCOMPARE(Utils::BookMetadataVersion, 2);
    QCOMPARE(QMetaType::fromType<Utils::SyncStatus>().name(), "Utils::SyncStatus");
    QCOMPARE(QMetaType::fromType<Utils::ReaderType>().name(), "Utils::ReaderType");
    // The lookup by key goes through the meta-object system, so it also proves that the enum is
    // registered there. An unknown key would give -1.
    const QMetaEnum e = QMetaEnum::fromType<Utils::ReaderType>();
    QCOMPARE(e.keyToValue("EpubFixedLayout"), 2);
}

// Supplies main() with the application object that the clipboard, timer and parent checks rely on.
// The class is declared in a .cpp file, so its generated meta-object code has to be included after
// it.
QTEST_MAIN(TstUtils)
#include "tst_utils.moc"
