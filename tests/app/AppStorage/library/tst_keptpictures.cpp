/*
 * Keeps highlight images and book covers through KeptPictures, then reads back the files written
 * under the app's data folder. Test mode moves that folder away from the user's own, and it is
 * wiped before each test function and data row, so a test starts with nothing kept. Source
 * pictures lie in a separate temporary folder that lasts for the whole run. Failures are
 * recognised by an empty result together with the expected warning.
 */
#include "AppStorage/library/keptpictures.h"
#include "booktestfiles.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImageReader>
#include <QtTest/QtTest>

namespace {

QString dataRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

// A missing folder gives an empty list, so comparing with QStringList() also holds when the folder
// was not created. Hidden files are listed too, so a leftover under a dotted name would be
// counted.
QStringList filesIn(const QString &folder)
{
    return QDir(dataRoot() + "/books/" + folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Two gradients and a partial alpha make a lost channel or swapped axes show in a pixel
// comparison. Integer division keeps the steps below 255: at width 120 the last column's red is
// 119 * 255 / 120 = 252.
QImage colourful(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(x * 255 / width, y * 255 / height, 90, 200));
    return image;
}

} // namespace

class tst_KeptPictures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void highlightImage();
    void highlightImageRefused();
    void highlightImageNotWritten();
    void keptCover_data();
    void keptCover();
    void keptCoverSameTwice();
    void keptCoverSeeThrough();
    void keptCoverRefused_data();
    void keptCoverRefused();
    void keptCoverNotWritten();

private:
    // Shared by the tests and not cleared by init(), so the tests use different file names, and
    // gone.png must stay uncreated.
    QTemporaryDir tmp;
};

void tst_KeptPictures::initTestCase()
{
    // Has to come before the first init(), which deletes the whole data folder: without test mode
    // that would be the user's real one.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(tmp.isValid());
}

void tst_KeptPictures::init()
{
    QDir(dataRoot()).removeRecursively();
}

void tst_KeptPictures::cleanupTestCase()
{
    QDir(dataRoot()).removeRecursively();
}

void tst_KeptPictures::highlightImage()
{
    const QImage area = colourful(120, 40);
    const QString first = KeptPictures::keepHighlightImage(area);
    // The same pixels again must get a second file, unlike covers, where equal content shares one.
    const QString second = KeptPictures::keepHighlightImage(area);
    QVERIFY(!first.isEmpty());
    QVERIFY(first != second);

    const QString path = QUrl(first).toLocalFile();
    QCOMPARE(QFileInfo(path).absolutePath(), dataRoot() + "/books/highlights");
    QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.png$")
                .match(QFileInfo(path).fileName())
                .hasMatch());
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    // PNG keeps every pixel, alpha included.
    QCOMPARE(reader.read().convertToFormat(QImage::Format_ARGB32), area);
    QCOMPARE(filesIn("highlights").size(), 2);
}

void tst_KeptPictures::highlightImageRefused()
{
    // An ignored message that does not arrive fails the test, so this also demands the warning. It
    // must be set up before the call that logs it.
    QTest::ignoreMessage(QtWarningMsg, "Can't make a picture of the area highlighted");
    QCOMPARE(KeptPictures::keepHighlightImage(QImage()), QString());
    QCOMPARE(filesIn("highlights"), QStringList());
}

void tst_KeptPictures::highlightImageNotWritten()
{
    // A file where the folder should be: nothing can be written, and nothing
    // is claimed.
    QVERIFY(QDir().mkpath(dataRoot() + "/books"));
    QVERIFY(BookTest::writeFile(dataRoot() + "/books/highlights", "in the way"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Can't keep the area highlighted: .*/books/highlights/.*\\.png .+"));
    QCOMPARE(KeptPictures::keepHighlightImage(colourful(10, 10)), QString());
}

void tst_KeptPictures::keptCover_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("stored");
    // The sizes follow from a box of 540 by 776, with the shape kept and fractions cut. 2000x3000
    // is bound by height: 776 * 2000 / 3000 = 517.33, so 517. 1001x1500 gives 517.85, which
    // rounding would make 518. 1600x900 is bound by width: 540 * 900 / 1600 = 303.75, so 303.
    // 300x400 fits and is not enlarged.
    QTest::newRow("tall") << QSize(2000, 3000) << QByteArray("PNG") << QSize(517, 776);
    QTest::newRow("truncated, not rounded") << QSize(1001, 1500) << QByteArray("JPG") << QSize(517, 776);
    QTest::newRow("wide") << QSize(1600, 900) << QByteArray("PNG") << QSize(540, 303);
    QTest::newRow("fits") << QSize(300, 400) << QByteArray("BMP") << QSize(300, 400);
}

void tst_KeptPictures::keptCover()
{
    QFETCH(QSize, size);
    QFETCH(QByteArray, format);
    QFETCH(QSize, stored);
    // The suffix says nothing: the reader tells the format from the content.
    const QString source = tmp.filePath(QStringLiteral("chosen-%1x%2.dat").arg(size.width()).arg(size.height()));
    QVERIFY(BookTest::writeFile(source, BookTest::picture(size.width(), size.height(), format.constData())));

    const QJsonObject cover = KeptPictures::keptCover(source);
    QCOMPARE(cover.keys(), (QStringList{"height", "url", "width"}));
    QCOMPARE(cover["width"].toInt(), stored.width());
    QCOMPARE(cover["height"].toInt(), stored.height());
    const QString path = QUrl(cover["url"].toString()).toLocalFile();
    QCOMPARE(QFileInfo(path).absolutePath(), dataRoot() + "/books/covers");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The name is hashed from these stored bytes, not from the source's: the first 16 hex digits
    // of their SHA-1.
    const QByteArray jpeg = file.readAll();
    // Named after its own content.
    QCOMPARE(QFileInfo(path).fileName(),
             QString::fromLatin1(QCryptographicHash::hash(jpeg, QCryptographicHash::Sha1).toHex().left(16)) + ".jpg");
    QImage image;
    QVERIFY(image.loadFromData(jpeg, "JPG"));
    QCOMPARE(image.size(), stored);
}

void tst_KeptPictures::keptCoverSameTwice()
{
    const QString source = tmp.filePath("same.png");
    QVERIFY(BookTest::writeFile(source, BookTest::picture(700, 900)));
    const QJsonObject first = KeptPictures::keptCover(source);
    // Equal bytes give an equal hash and so the same path, which is why one file is left.
    const QJsonObject second = KeptPictures::keptCover(source);
    QVERIFY(!first.isEmpty());
    QCOMPARE(second, first);
    QCOMPARE(filesIn("covers").size(), 1);
}

void tst_KeptPictures::keptCoverSeeThrough()
{
    // A JPEG keeps no transparency: the see-through ground is kept white.
    const QString source = tmp.filePath("glass.png");
    QVERIFY(BookTest::writeFile(source, BookTest::seeThroughPicture(120, 160)));
    const QJsonObject cover = KeptPictures::keptCover(source);
    // An empty result would leave this image null, and the size check would stop the test before a
    // pixel is read.
    const QImage kept(QUrl(cover["url"].toString()).toLocalFile());
    QCOMPARE(kept.size(), QSize(120, 160));
    const QColor corner = kept.pixelColor(3, 3);
    // JPEG is lossy, so the colours get some room: 244 and up passes for white, and further down
    // 188 to 212 passes for a red of 200.
    QVERIFY2(corner.red() > 243 && corner.green() > 243 && corner.blue() > 243, qPrintable(corner.name()));
    const QColor middle = kept.pixelColor(60, 80);
    QVERIFY2(qAbs(middle.red() - 200) < 13 && middle.green() < 43 && middle.blue() < 43, qPrintable(middle.name()));
}

// Runs once, before the rows and their init(), so its file has to lie in tmp, outside the folder
// that init() wipes.
void tst_KeptPictures::keptCoverRefused_data()
{
    QTest::addColumn<QString>("path");
    const QString text = tmp.filePath("notes.jpg");
    BookTest::writeFile(text, "not a picture at all");
    QTest::newRow("text file") << text;
    QTest::newRow("missing file") << tmp.filePath("gone.png");
    QTest::newRow("folder") << tmp.path();
    QTest::newRow("empty path") << QString();
}

void tst_KeptPictures::keptCoverRefused()
{
    QFETCH(QString, path);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Can't read the cover chosen:"));
    QCOMPARE(KeptPictures::keptCover(path), QJsonObject());
    QCOMPARE(filesIn("covers"), QStringList());
}

void tst_KeptPictures::keptCoverNotWritten()
{
    const QString source = tmp.filePath("ok.png");
    QVERIFY(BookTest::writeFile(source, BookTest::picture(50, 80)));
    // The source can be read here; the plain file named covers is what makes the write fail.
    QVERIFY(QDir().mkpath(dataRoot() + "/books"));
    QVERIFY(BookTest::writeFile(dataRoot() + "/books/covers", "in the way"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Can't keep the cover chosen: .*/books/covers/[0-9a-f]{16}\\.jpg .+"));
    QCOMPARE(KeptPictures::keptCover(source), QJsonObject());
}

QTEST_MAIN(tst_KeptPictures)
#include "tst_keptpictures.moc"
