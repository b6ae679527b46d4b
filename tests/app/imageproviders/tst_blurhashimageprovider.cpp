/*
 * Checks the BlurHash image provider from the digit table up to whole decoded images. Most tests
 * build an id with idFor(), pass it to request() and compare the size, pixels or error text that
 * comes back. The id holds a percent-encoded hash followed by an optional width and height, and a
 * usable requested size overrides those two. Exact decodes are compared with image files from the
 * test data directory, within a small tolerance per colour channel. The last test constructs a
 * response directly, to cover the case without a thread pool.
 */
#include "base83digits.h"
#include "blurhashimageprovider.h"

#include <QtCore/QFile>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtQuick/QQuickTextureFactory>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {

// There is no separate flag for a timeout: request() reports it as an error text, so a test that
// expects an empty error also fails when no answer came.
struct Result
{
    QImage image;
    QString error;
};

// Owns the response and blocks until it has finished, for at most ten seconds. The spy is attached
// right after the request because it sees only signals emitted from then on. The image is copied
// out before the factory and the response are destroyed.
Result request(BlurHashImageProvider &provider, const QString &id, const QSize &requested)
{
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, requested));
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    if (!finished.wait(10000))
        return {QImage(), QStringLiteral("timed out")};
    Result result;
    result.error = response->errorString();
    std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
    if (factory)
        result.image = factory->image();
    return result;
}

// Only the hash is encoded. The slashes in rest must stay as they are, since they separate the
// hash from the width and height.
QString idFor(const QString &hash, const QString &rest)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(hash)) + rest;
}

// The first character fixes the length: L is digit 21, which means 21 % 9 + 1 = 4 components
// across and 21 / 9 + 1 = 3 down. Twelve components need 4 + 2 * 12 = 28 characters, which is what
// this string has.
const QString photo = QStringLiteral("LEHV6nWB2yk8pyo0adR*.7kCMdnj");

} // namespace

class TestBlurHashImageProvider : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the slot ending in _data first and then runs its partner once for each row, so
    // the column names and types must match the QFETCH lines there.
    void digits_data();
    void digits();
    void golden_data();
    void golden();
    void outputSize_data();
    void outputSize();
    void errors_data();
    void errors();
    void oneComponentIsTheAverageColour();
    void unknownCharacterCountsAsZero();
    void percentSignIsDecodedBeforeSplitting();
    void largeOutputIsSmoothAndOpaque();
    void noPoolFinishesAtOnce();
};

void TestBlurHashImageProvider::digits_data()
{
    QTest::addColumn<QChar>("character");
    QTest::addColumn<int>("value");
    QTest::newRow("digit 0") << QChar(u'0') << 0;
    QTest::newRow("digit 9") << QChar(u'9') << 9;
    QTest::newRow("capital A") << QChar(u'A') << 10;
    QTest::newRow("capital Z") << QChar(u'Z') << 35;
    QTest::newRow("small a") << QChar(u'a') << 36;
    QTest::newRow("small z") << QChar(u'z') << 61;
    QTest::newRow("number sign") << QChar(u'#') << 62;
    QTest::newRow("percent") << QChar(u'%') << 64;
    QTest::newRow("colon") << QChar(u':') << 70;
    QTest::newRow("at") << QChar(u'@') << 74;
    QTest::newRow("tilde") << QChar(u'~') << 82;
    // The last three characters are not digits. The -1 is the default that digits() passes to the
    // lookup, not a value stored in the table.
    QTest::newRow("exclamation mark") << QChar(u'!') << -1;
    QTest::newRow("space") << QChar(u' ') << -1;
    QTest::newRow("slash") << QChar(u'/') << -1;
}

void TestBlurHashImageProvider::digits()
{
    QFETCH(QChar, character);
    QFETCH(int, value);
    QCOMPARE(base83Digits.size(), 83);
    QCOMPARE(base83Digits.value(character, -1), value);
}

void TestBlurHashImageProvider::golden_data()
{
    QTest::addColumn<QString>("hash");
    QTest::addColumn<QString>("goldenPath");
    QTest::addColumn<QSize>("size");
    // Each case is a line of four fields separated by single spaces: name, hash, width and height.
    // The name also selects the image file to compare with.
    QFile cases(QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/blurhash/cases.txt"));
    QVERIFY(cases.open(QIODevice::ReadOnly));
    int rows = 0;
    while (!cases.atEnd()) {
        const QList<QByteArray> parts = cases.readLine().trimmed().split(' ');
        // Blank or malformed lines are skipped silently, so the row count at the end is what
        // catches a case that got lost. Adding a case to the file means raising that number.
        if (parts.size() != 4)
            continue;
        const QString name = QString::fromLatin1(parts.at(0));
        QTest::newRow(parts.at(0).constData())
            << QString::fromLatin1(parts.at(1))
            << QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/blurhash/%1.ppm").arg(name)
            << QSize(parts.at(2).toInt(), parts.at(3).toInt());
        ++rows;
    }
    QCOMPARE(rows, 4);
}

void TestBlurHashImageProvider::golden()
{
    QFETCH(QString, hash);
    QFETCH(QString, goldenPath);
    QFETCH(QSize, size);
    QImage golden(goldenPath);
    QVERIFY(!golden.isNull());
    QCOMPARE(golden.size(), size);

    BlurHashImageProvider provider;
    // Once through the width and height in the id, once through the requested size.
    const Result fromId =
        request(provider, idFor(hash, QStringLiteral("/%1/%2").arg(size.width()).arg(size.height())), QSize());
    // The 5 by 5 in this id must lose against the requested size, otherwise the size check below
    // fails.
    const Result fromRequest = request(provider, idFor(hash, QStringLiteral("/5/5")), size);
    for (const Result &result : {fromId, fromRequest}) {
        QCOMPARE(result.error, QString());
        QCOMPARE(result.image.size(), size);
        // Keeps the largest difference over all pixels and the three colour channels, so a failure
        // reports how far off the decode is. A difference of 1 is allowed for rounding, while
        // alpha must be exactly 255.
        int worst = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb got = result.image.pixel(x, y);
                const QRgb want = golden.pixel(x, y);
                QCOMPARE(qAlpha(got), 255);
                worst = std::max({worst, std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                                  std::abs(qBlue(got) - qBlue(want))});
            }
        }
        QVERIFY2(worst <= 1, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
    }
}

void TestBlurHashImageProvider::outputSize_data()
{
    QTest::addColumn<QString>("rest");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("requested wins") << QStringLiteral("/120/180") << QSize(240, 360) << QSize(240, 360);
    QTest::newRow("no request") << QStringLiteral("/120/180") << QSize() << QSize(120, 180);
    // A requested size counts only if both sides are usable: 240 by 0 is dropped as a whole and
    // the id's 120 by 180 applies.
    QTest::newRow("request with a 0 side") << QStringLiteral("/120/180") << QSize(240, 0) << QSize(120, 180);
    QTest::newRow("fraction truncated") << QStringLiteral("/143.75/20") << QSize() << QSize(143, 20);
    // A side that is not a number falls back to 32 on its own, so the height of 20 survives here.
    QTest::newRow("width not a number") << QStringLiteral("/wide/20") << QSize() << QSize(32, 20);
    QTest::newRow("neither a number") << QStringLiteral("/wide/tall") << QSize() << QSize(32, 32);
    // A side that parses but is zero or negative is handled differently: both sides fall back, so
    // the valid 20 is lost and the result is 32 by 32.
    QTest::newRow("zero width") << QStringLiteral("/0/20") << QSize() << QSize(32, 32);
    QTest::newRow("negative height") << QStringLiteral("/20/-5") << QSize() << QSize(32, 32);
    QTest::newRow("string alone") << QString() << QSize() << QSize(32, 32);
    QTest::newRow("width alone") << QStringLiteral("/50") << QSize() << QSize(50, 32);
    QTest::newRow("empty parts") << QStringLiteral("//") << QSize() << QSize(32, 32);
}

void TestBlurHashImageProvider::outputSize()
{
    QFETCH(QString, rest);
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);
    BlurHashImageProvider provider;
    const Result result = request(provider, idFor(photo, rest), requested);
    QCOMPARE(result.error, QString());
    QCOMPARE(result.image.size(), expected);
    QVERIFY(result.image.hasAlphaChannel() || result.image.format() == QImage::Format_RGB32);
}

void TestBlurHashImageProvider::errors_data()
{
    QTest::addColumn<QString>("hash");
    QTest::addColumn<QString>("error");
    // The shortest valid hash has six characters, for one component. Anything below that gets the
    // short message, before any expected length is worked out.
    QTest::newRow("five characters") << QStringLiteral("00AAA") << QStringLiteral("Blurhash string too short");
    QTest::newRow("empty") << QString() << QStringLiteral("Blurhash string too short");
    // The leading 0 announces one component, so the length must be exactly 4 + 2 * 1 = 6. Extra
    // characters are an error too, not ignored.
    QTest::newRow("one component, eight characters")
        << QStringLiteral("00AAAAAA")
        << QStringLiteral("Expected blurhash of size 6, got one of size 8 blur hash: 00AAAAAA");
    QTest::newRow("photo cut short")
        << QStringLiteral("LEHV6nWB2yk8pyo0adR*.7kCMdn")
        << QStringLiteral("Expected blurhash of size 28, got one of size 27 blur hash: LEHV6nWB2yk8pyo0adR*.7kCMdn");
}

void TestBlurHashImageProvider::errors()
{
    QFETCH(QString, hash);
    QFETCH(QString, error);
    BlurHashImageProvider provider;
    const Result result = request(provider, idFor(hash, QStringLiteral("/20/20")), QSize());
    // The message is compared in full, including the hash in its decoded form, so rewording it in
    // the provider means changing the rows above.
    QCOMPARE(result.error, error);
    QVERIFY(result.image.isNull());
}

void TestBlurHashImageProvider::oneComponentIsTheAverageColour()
{
    // "AAAA" in base 83 is 5787600, 0x5850D0; single precision may be one off.
    BlurHashImageProvider provider;
    const Result result = request(provider, QStringLiteral("00AAAA/7/5"), QSize());
    QCOMPARE(result.error, QString());
    QCOMPARE(result.image.size(), QSize(7, 5));
    const QRgb first = result.image.pixel(0, 0);
    QVERIFY(std::abs(qRed(first) - 0x58) <= 1 && std::abs(qGreen(first) - 0x50) <= 1
            && std::abs(qBlue(first) - 0xD0) <= 1);
    QCOMPARE(qAlpha(first), 255);
    // A single component carries no variation across the image, so all 35 pixels must equal the
    // first one exactly, without the tolerance used for the colour itself.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            QCOMPARE(result.image.pixel(x, y), first);
}

void TestBlurHashImageProvider::unknownCharacterCountsAsZero()
{
    BlurHashImageProvider provider;
    QString withMark = photo;
    // Index 7 is the second digit of the first detail component. W and B give 32 * 83 + 11 = 2667,
    // and a zero in place of B gives 2656, enough to change the picture.
    withMark[7] = u'!';
    QString withZero = photo;
    withZero[7] = u'0';
    const Result a = request(provider, idFor(withMark, QStringLiteral("/16/16")), QSize());
    const Result b = request(provider, idFor(withZero, QStringLiteral("/16/16")), QSize());
    const Result original = request(provider, idFor(photo, QStringLiteral("/16/16")), QSize());
    QCOMPARE(a.error, QString());
    QCOMPARE(a.image, b.image);
    // Shows that the replaced digit matters. Without this check the test would also pass if the
    // decoder ignored that position.
    QVERIFY(a.image != original.image);
}

void TestBlurHashImageProvider::percentSignIsDecodedBeforeSplitting()
{
    // "%" is a digit; the id carries it as "%25" and a "/" inside a part as "%2F"
    // would split it, so the encoded form must be decoded first.
    const QString hash = QStringLiteral("00%AAA");
    BlurHashImageProvider provider;
    const Result result = request(provider, idFor(hash, QStringLiteral("/3/3")), QSize());
    QCOMPARE(result.error, QString());
    QCOMPARE(result.image.size(), QSize(3, 3));
    // Here the separators themselves are encoded. Splitting before decoding would leave one part
    // of ten characters, 00AAAA/4/6, instead of a six-character hash and a size of 4 by 6.
    const Result slash = request(provider, QStringLiteral("00AAAA%2F4%2F6"), QSize());
    QCOMPARE(slash.image.size(), QSize(4, 6));
}

void TestBlurHashImageProvider::largeOutputIsSmoothAndOpaque()
{
    BlurHashImageProvider provider;
    const QSize size(600, 900);
    const Result large = request(provider, idFor(photo, QStringLiteral("/600/900")), QSize());
    QCOMPARE(large.error, QString());
    QCOMPARE(large.image.size(), size);
    QImage golden(QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/blurhash/photo-20x30.ppm"));
    QVERIFY(!golden.isNull());
    // Each pixel is close to the exact decode of the same place (sampled from
    // the small golden image), and neighbours never jump.
    int worst = 0;
    for (int gy = 0; gy < 30; ++gy) {
        for (int gx = 0; gx < 20; ++gx) {
            // The output is 30 times the golden image in both directions, so golden pixel (19, 29)
            // lies at (570, 870), the same fraction of the width and height. The limit of 6 is
            // looser than the 1 used for the exact decodes.
            const QRgb got = large.image.pixel(gx * 30, gy * 30);
            const QRgb want = golden.pixel(gx, gy);
            QCOMPARE(qAlpha(got), 255);
            worst = std::max({worst, std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                              std::abs(qBlue(got) - qBlue(want))});
        }
    }
    QVERIFY2(worst <= 6, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
    // Compares horizontal neighbours on every seventh row, which keeps the number of checks down.
    // A step of more than 3 in a channel would show as a visible edge or block.
    for (int y = 0; y < size.height(); y += 7)
        for (int x = 1; x < size.width(); ++x) {
            const QRgb a = large.image.pixel(x - 1, y);
            const QRgb b = large.image.pixel(x, y);
            QVERIFY(std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3
                    && std::abs(qBlue(a) - qBlue(b)) <= 3);
            QCOMPARE(qAlpha(b), 255);
        }
}

void TestBlurHashImageProvider::noPoolFinishesAtOnce()
{
    // The expected warning has to be registered before the constructor runs, since it is printed
    // there. Qt Test also fails the test if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg, "No thread pool available");
    BlurHashImageResponse response(nullptr, idFor(photo, QStringLiteral("/8/8")), QSize());
    // Read straight after construction, without waiting for a signal. A missing pool leaves the
    // error empty and yields no picture, whether as a null factory or as a factory with a null
    // image.
    QCOMPARE(response.errorString(), QString());
    std::unique_ptr<QQuickTextureFactory> factory(response.textureFactory());
    QVERIFY(!factory || factory->image().isNull());
}

// Supplies main() with an application object, which the waiting in request() needs for its event
// loop. The moc file is included because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestBlurHashImageProvider)
#include "tst_blurhashimageprovider.moc"
