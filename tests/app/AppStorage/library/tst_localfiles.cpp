// The check that a path handed over from outside names a regular file inside
// a given folder, tried with the ways out of the folder that a path can take.
#include "AppStorage/library/localfiles.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

// One tree of files and links is built in initTestCase() and then only read, so the rows can run
// in any order or alone.
class TestLocalFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void isRegularFileInside_data();
    void isRegularFileInside();

private:
    // Returns nothing because QVERIFY leaves the function with a plain return on failure.
    static void touch(const QString &path)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("book");
    }

    QTemporaryDir m_dir;
};

void TestLocalFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QDir root(m_dir.path());
    QVERIFY(root.mkpath(QStringLiteral("books/sub")));
    // Shares its first letters with books, to catch a comparison of paths as plain text.
    QVERIFY(root.mkpath(QStringLiteral("books-other")));
    touch(root.filePath(QStringLiteral("books/a.epub")));
    touch(root.filePath(QStringLiteral("books/sub/b.pdf")));
    touch(root.filePath(QStringLiteral("outside.epub")));
    touch(root.filePath(QStringLiteral("books-other/c.epub")));
    // Links that look inside but lead out, and one that stays inside.
    QVERIFY(QFile::link(root.filePath(QStringLiteral("outside.epub")), root.filePath(QStringLiteral("books/link-out.epub"))));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("books/a.epub")), root.filePath(QStringLiteral("books/link-in.epub"))));
    // The target lies inside books by its name but is never created, so this link leads to no
    // file.
    QVERIFY(QFile::link(root.filePath(QStringLiteral("books/missing.epub")), root.filePath(QStringLiteral("books/dangling.epub"))));
}

void TestLocalFiles::isRegularFileInside_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("expected");

    QTest::newRow("file in folder") << "books/a.epub" << "books" << true;
    QTest::newRow("file in a subfolder") << "books/sub/b.pdf" << "books" << true;
    // A slash at the end of the folder must not change the answer.
    QTest::newRow("folder given with a slash") << "books/a.epub" << "books/" << true;
    QTest::newRow("link staying inside") << "books/link-in.epub" << "books" << true;
    QTest::newRow("file beside the folder") << "outside.epub" << "books" << false;
    // The text begins with books/, yet the path resolves to outside.epub beside the folder.
    QTest::newRow("up and out") << "books/../outside.epub" << "books" << false;
    QTest::newRow("folder name as prefix") << "books-other/c.epub" << "books" << false;
    QTest::newRow("link leading out") << "books/link-out.epub" << "books" << false;
    QTest::newRow("dangling link") << "books/dangling.epub" << "books" << false;
    QTest::newRow("missing file") << "books/missing.epub" << "books" << false;
    QTest::newRow("the folder itself") << "books" << "books" << false;
    QTest::newRow("a subfolder") << "books/sub" << "books" << false;
    QTest::newRow("empty path") << "" << "books" << false;
    QTest::newRow("empty folder") << "books/a.epub" << "" << false;
    QTest::newRow("missing folder") << "books/a.epub" << "nowhere" << false;
    // Path and folder are equal here, and a file can hold no other file, so the answer is no.
    QTest::newRow("a file as the folder") << "books/a.epub" << "books/a.epub" << false;
}

void TestLocalFiles::isRegularFileInside()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(bool, expected);
    const QDir root(m_dir.path());
    // Empty stays empty rather than turning into the root with a slash. In the row with an empty
    // folder that would name a folder which does hold books/a.epub, and the row would no longer
    // test emptiness.
    const QString fullPath = path.isEmpty() ? QString() : root.path() + QLatin1Char('/') + path;
    const QString fullFolder = folder.isEmpty() ? QString() : root.path() + QLatin1Char('/') + folder;
    LocalFiles files;
    QCOMPARE(files.isRegularFileInside(fullPath, fullFolder), expected);
}

// The check needs no window or display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestLocalFiles)
#include "tst_localfiles.moc"
