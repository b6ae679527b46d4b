/*
 * Writes small files through CryptFileDevice in a temporary directory, then checks the raw bytes
 * on disk, the bytes read back, or both. Settings carries the key material from a test into the
 * writeFile and readFile helpers, while fileBytes reads with a plain QFile and so shows what is
 * really stored. An encrypted file here is a 128-byte header followed by a body as long as the
 * plain text. The tests share one directory, so each uses its own file names and none relies on a
 * file left by another.
 */
#include "cryptfiledevice.h"
#include "cryptotestutil.h"

#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

namespace {

// An aggregate that otherSettingsAreRefused() fills by position. Password and salt have the same
// type, so swapping the two fields would still compile and quietly change what the rows test.
struct Settings
{
    QByteArray password = "correct horse battery staple";
    // Exactly eight bytes, the length that saltIsPaddedOrCut() shows salts are brought to, so this
    // value is used unchanged.
    QByteArray salt = "12345678";
    int keyLength = 2;
    int rounds = 5;
};

void apply(CryptFileDevice &device, const Settings &s)
{
    device.setPassword(s.password);
    device.setSalt(s.salt);
    device.setKeyLength(s.keyLength);
    device.setNumRounds(s.rounds);
}

// Returns the outcome instead of using QVERIFY, which can only return from a void function.
// Callers wrap the call in QVERIFY. The default mode truncates, so a repeated call on one path
// starts afresh; pass Append to keep the content.
bool writeFile(const QString &path, const Settings &s, const QByteArray &data,
               QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Truncate)
{
    CryptFileDevice device;
    device.setFileName(path);
    apply(device, s);
    if (!device.open(mode))
        return false;
    const bool ok = device.write(data) == data.size();
    device.close();
    return ok;
}

// An empty result can mean a refused open or an empty file. Pass opened to tell them apart.
QByteArray readFile(const QString &path, const Settings &s, bool *opened = nullptr)
{
    CryptFileDevice device;
    device.setFileName(path);
    apply(device, s);
    const bool ok = device.open(QIODevice::ReadOnly);
    if (opened)
        *opened = ok;
    return ok ? device.readAll() : QByteArray();
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class CryptFileDeviceTest : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and deletes its directory when destroyed, so the tests need
    // no cleanup of their own.
    QTemporaryDir m_dir;
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    void headerAndSize()
    {
        const QString file = path("abc.rot");
        QVERIFY(writeFile(file, Settings{}, "abc"));
        const QByteArray raw = fileBytes(file);
        // 128 header bytes plus 3 for "abc": the body gets no padding.
        QCOMPARE(raw.size(), 131);
        QCOMPARE(quint8(raw[0]), quint8(0xCD));
        QCOMPARE(quint8(raw[1]), quint8(1));
        // Both numbers are stored with the high byte first: key length 2 at offset 2, then rounds
        // 5 at offset 6.
        QCOMPARE(raw.mid(2, 4), QByteArray::fromHex("00000002"));
        QCOMPARE(raw.mid(6, 4), QByteArray::fromHex("00000005"));
        // The header holds 32-byte digests of password and salt, at offsets 10 and 42, not the
        // values themselves.
        QCOMPARE(raw.mid(10, 32), QCryptographicHash::hash(Settings{}.password, QCryptographicHash::Sha3_256));
        QCOMPARE(raw.mid(42, 32), QCryptographicHash::hash(Settings{}.salt, QCryptographicHash::Sha3_256));
        // Filler takes the header from offset 74 up to 128, where the body starts.
        QCOMPARE(raw.mid(74, 54), QByteArray(54, char(0xCD)));
        QVERIFY(raw.mid(128) != "abc");

        CryptFileDevice device;
        device.setFileName(file);
        apply(device, Settings{});
        QVERIFY(device.open(QIODevice::ReadOnly));
        QVERIFY(device.isEncrypted());
        // The device reports the plain length, 131 - 128 = 3, so positions seen by callers leave
        // the header out.
        QCOMPARE(device.size(), 3);
        QCOMPARE(device.readAll(), QByteArray("abc"));
        QVERIFY(device.atEnd());
    }

    // Each row but the first changes one setting, by as little as one letter's case, so a refusal
    // can be traced to that setting.
    void otherSettingsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("keyLength");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<bool>("opens");
        const Settings s;
        QTest::newRow("same") << s.password << s.salt << s.keyLength << s.rounds << true;
        QTest::newRow("password") << QByteArray("Correct horse battery staple") << s.salt << s.keyLength << s.rounds
                                  << false;
        QTest::newRow("salt") << s.password << QByteArray("12345679") << s.keyLength << s.rounds << false;
        QTest::newRow("no salt") << s.password << QByteArray() << s.keyLength << s.rounds << false;
        QTest::newRow("key length") << s.password << s.salt << 1 << s.rounds << false;
        QTest::newRow("rounds") << s.password << s.salt << s.keyLength << 6 << false;
    }

    // Runs once for each row. The file is always written with the default settings and only the
    // reader's vary, so a mismatch must already show at open() and not as garbled text.
    void otherSettingsAreRefused()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(int, keyLength);
        QFETCH(int, rounds);
        QFETCH(bool, opens);
        const QString file = path("settings.rot");
        QVERIFY(writeFile(file, Settings{}, "secret text"));
        bool opened = false;
        const QByteArray back = readFile(file, Settings{password, salt, keyLength, rounds}, &opened);
        QCOMPARE(opened, opens);
        QCOMPARE(back, opens ? QByteArray("secret text") : QByteArray());
    }

    void saltIsPaddedOrCut_data()
    {
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<QByteArray>("same");
        // The explicit length 8 keeps the trailing zero bytes; without it QByteArray would stop at
        // the first one and hold just "abc".
        QTest::newRow("short") << QByteArray("abc") << QByteArray("abc\0\0\0\0\0", 8);
        QTest::newRow("long") << QByteArray("abcdefghijkl") << QByteArray("abcdefgh");
    }

    void saltIsPaddedOrCut()
    {
        QFETCH(QByteArray, given);
        QFETCH(QByteArray, same);
        Settings a;
        a.salt = given;
        Settings b;
        b.salt = same;
        QVERIFY(writeFile(path("a.rot"), a, "identical?"));
        QVERIFY(writeFile(path("b.rot"), b, "identical?"));
        // Comparing whole files covers the salt digest in the header too, so the salt has to be
        // padded or cut before it is hashed. It also requires that equal settings and text give
        // equal bytes, with nothing random mixed in.
        QCOMPARE(fileBytes(path("a.rot")), fileBytes(path("b.rot")));
    }

    void seekReadsAcrossBlocks()
    {
        QByteArray plain(100, '\0');
        for (int i = 0; i < plain.size(); ++i)
            plain[i] = char('A' + i % 26);
        const QString file = path("seek.rot");
        QVERIFY(writeFile(file, Settings{}, plain));

        CryptFileDevice device;
        device.setFileName(file);
        apply(device, Settings{});
        QVERIFY(device.open(QIODevice::ReadOnly));
        QVERIFY(device.seek(30));
        // Bytes 30 to 34 lie on both sides of offset 32, so with 16-byte cipher blocks the read
        // starts inside one block and ends in the next.
        QCOMPARE(device.read(5), plain.mid(30, 5));

        // Random positions give the same bytes as a full read.
        auto *rng = QRandomGenerator::global();
        for (int i = 0; i < 200; ++i) {
            const int from = rng->bounded(plain.size());
            // The + 1 lets a read reach the very end, as bounded() excludes its limit. From
            // position 99 the length is 0 or 1, so empty reads occur as well.
            const int len = rng->bounded(plain.size() - from + 1);
            QVERIFY(device.seek(from));
            QCOMPARE(device.read(len), plain.mid(from, len));
        }
    }

    void appendContinuesTheStream()
    {
        QVERIFY(writeFile(path("parts.rot"), Settings{}, "first part, "));
        // The first part is 12 bytes long, so encryption has to resume at body offset 12 and no
        // second header may be written. Restarting at 0 would make the bytes differ from those of
        // whole.rot.
        QVERIFY(writeFile(path("parts.rot"), Settings{}, "second part", QIODevice::Append));
        QVERIFY(writeFile(path("whole.rot"), Settings{}, "first part, second part"));
        QCOMPARE(fileBytes(path("parts.rot")), fileBytes(path("whole.rot")));
        QCOMPARE(readFile(path("parts.rot"), Settings{}), QByteArray("first part, second part"));
    }

    void emptyFiles()
    {
        const QString file = path("empty.rot");
        // The temporary QFile is destroyed at the end of the statement, leaving a closed file of
        // zero bytes without a header.
        QFile(file).open(QIODevice::WriteOnly);
        {
            CryptFileDevice device;
            device.setFileName(file);
            apply(device, Settings{});
            QVERIFY(device.open(QIODevice::ReadOnly));
            QCOMPARE(device.size(), 0);
            QCOMPARE(device.readAll(), QByteArray());
        }
        // Opening for reading accepts the empty file and must not add a header to it.
        QCOMPARE(QFileInfo(file).size(), 0);
        {
            CryptFileDevice device;
            device.setFileName(file);
            apply(device, Settings{});
            // Nothing is written, yet the header must be there once the device is gone. The inner
            // scope destroys it before the size is checked.
            QVERIFY(device.open(QIODevice::WriteOnly));
        }
        QCOMPARE(QFileInfo(file).size(), 128);
    }

    // With an empty password the bytes go to disk as they are, without even a header.
    void noPasswordPassesThrough()
    {
        Settings plain;
        plain.password.clear();
        QVERIFY(writeFile(path("plain.rot"), plain, "visible"));
        QCOMPARE(fileBytes(path("plain.rot")), QByteArray("visible"));
    }

    void unknownKeyLengthFails()
    {
        Settings bad;
        bad.keyLength = 3;
        CryptFileDevice device;
        device.setFileName(path("bad.rot"));
        apply(device, bad);
        // The bad key length has to be reported by open(), and the device must stay closed
        // afterwards.
        QVERIFY(!device.open(QIODevice::WriteOnly));
        QVERIFY(!device.isOpen());
    }

    void truncatedHeaderFails()
    {
        const QString file = path("short.rot");
        QVERIFY(writeFile(file, Settings{}, "abc"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Byte 60 falls inside the salt digest, which spans 42 to 73, so the cut leaves the
        // earlier fields whole.
        QVERIFY(f.resize(60));
        f.close();
        // Starts as true so that the check passes only if readFile() really stored a failure.
        bool opened = true;
        readFile(file, Settings{}, &opened);
        QVERIFY(!opened);
    }

    // An independent tool reads what the device wrote: the key and IV come
    // from the password and salt, the counter from the IV's first half.
    void opensslDecryptsTheBody()
    {
        QByteArray plain;
        // Gives 23890 bytes, enough for the counter to advance over many blocks; a short text
        // could hide a wrong increment.
        for (int i = 0; i < 5000; ++i)
            plain += QByteArray::number(i) + ' ';
        Settings s;
        s.rounds = 5000;
        const QString file = path("openssl.rot");
        QVERIFY(writeFile(file, s, plain));
        QString error;
        QCOMPARE(decryptWithOpenssl(file, s.password, s.salt, s.rounds, &error), plain);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void renameAndRemove()
    {
        const QString from = path("from.rot");
        const QString to = path("to.rot");
        QVERIFY(writeFile(from, Settings{}, "moving"));
        CryptFileDevice device;
        device.setFileName(from);
        apply(device, Settings{});
        QVERIFY(device.exists());
        // Renamed while closed. The device has to take over the new name, because the open() below
        // relies on it.
        QVERIFY(device.rename(to));
        QCOMPARE(device.fileName(), to);
        QVERIFY(!QFile::exists(from));
        QVERIFY(device.open(QIODevice::ReadOnly));
        QCOMPARE(device.readAll(), QByteArray("moving"));
        // Called with the device still open for reading, so remove() has to cope with that state.
        QVERIFY(device.remove());
        QVERIFY(!QFile::exists(to));
        QVERIFY(!device.exists());
    }
};

QTEST_GUILESS_MAIN(CryptFileDeviceTest)
#include "tst_cryptfiledevice.moc"
