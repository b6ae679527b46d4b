/*
 * Checks FileLocations against a small tree on disk and against fixed strings. The tree is built
 * once, before the first test: an empty a.epub and an Inner folder holding an empty z.epub. The
 * locate rows name their results relative to that tree, and the test turns them into full paths at
 * run time, since the temporary folder's name differs on each run. The filter patterns and the
 * dialog check need no files.
 */
#include "filelocations.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>

// Where a location typed into the file picker leads, the folder above one,
// the patterns of a name filter, and whether the platform has a file
// dialog of its own.
class tst_FileLocations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void locate_data();
    void locate();
    void parentFolder();
    void patterns_data();
    void patterns();
    void noNativeDialogOffscreen();

private:
    // Lives as long as the test object, so the tree is shared by the tests and removed from disk
    // when the object goes. The tests only read from it.
    QTemporaryDir m_dir;
};

void tst_FileLocations::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Inner has to exist before the loop below, because opening a QFile for writing creates the
    // file but not its folder.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("Inner")));
    for (const QString name : {QStringLiteral("a.epub"), QStringLiteral("Inner/z.epub")}) {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void tst_FileLocations::locate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("path"); // below the test folder; "~" for the home folder

    QTest::newRow("a full path to a file") << QStringLiteral("%1/a.epub") << "file" << "a.epub";
    QTest::newRow("a file in the folder shown") << "a.epub" << "file" << "a.epub";
    QTest::newRow("a folder in the folder shown") << "Inner" << "folder" << "Inner";
    QTest::newRow("with blanks around it") << "  Inner/z.epub " << "file" << "Inner/z.epub";
    QTest::newRow("a trailing separator") << "Inner/" << "folder" << "Inner";
    QTest::newRow("the folder above") << "Inner/.." << "folder" << "";
    QTest::newRow("a file URL") << QStringLiteral("file://%1/Inner/z.epub") << "file" << "Inner/z.epub";
    QTest::newRow("the home folder") << "~" << "folder" << "~";
    // An empty kind with a path: the full path is still reported when nothing exists there, but
    // the URL stays empty.
    QTest::newRow("nothing there") << "missing.epub" << "" << "missing.epub";
    // QString() is null, while the "" of "the folder above" is empty but not null. locate() relies
    // on that difference.
    QTest::newRow("nothing typed") << "   " << "" << QString();
}

void tst_FileLocations::locate()
{
    QFETCH(QString, typed);
    QFETCH(QString, kind);
    QFETCH(QString, path);

    const QString root = QDir::cleanPath(m_dir.path());
    // The folder shown is the root. Rows with %1 get the root put in, so "%1/a.epub" becomes a
    // full path; the others pass through arg() unchanged.
    const QVariantMap place = FileLocations::locate(QUrl::fromLocalFile(root), typed.arg(root));
    QCOMPARE(place.value(QStringLiteral("kind")).toString(), kind);
    // A null path expects no path at all, "~" the home folder, an empty one the root itself, and
    // anything else a path below the root: "Inner/z.epub" becomes root + "/Inner/z.epub".
    const QString expected = path.isNull() ? QString()
                           : path == QLatin1String("~") ? QDir::cleanPath(QDir::homePath())
                           : path.isEmpty() ? root
                           : root + QLatin1Char('/') + path;
    QCOMPARE(place.value(QStringLiteral("path")).toString(), expected);
    QCOMPARE(place.value(QStringLiteral("url")).toUrl(),
             kind.isEmpty() ? QUrl() : QUrl::fromLocalFile(expected));
}

void tst_FileLocations::parentFolder()
{
    const QString root = QDir::cleanPath(m_dir.path());
    QCOMPARE(FileLocations::parentFolder(QUrl::fromLocalFile(root + QStringLiteral("/Inner"))),
             QUrl::fromLocalFile(root));
    // The file system root is its own parent, so going up repeatedly stops there.
    QCOMPARE(FileLocations::parentFolder(QUrl::fromLocalFile(QStringLiteral("/"))),
             QUrl::fromLocalFile(QStringLiteral("/")));
    // A trailing separator is dropped when a URL becomes a path.
    QCOMPARE(FileLocations::path(QUrl::fromLocalFile(root + QStringLiteral("/Inner/"))),
             root + QStringLiteral("/Inner"));
}

void tst_FileLocations::patterns_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("books") << "EPUB, PDF, CBZ and CBR books (*.epub *.pdf *.cbz *.cbr)"
                           << QStringList{"*.epub", "*.pdf", "*.cbz", "*.cbr"};
    QTest::newRow("pictures") << "Images (*.jpg *.jpeg *.png *.gif)"
                              << QStringList{"*.jpg", "*.jpeg", "*.png", "*.gif"};
    // Without parentheses the whole string is taken as the list of patterns.
    QTest::newRow("patterns alone") << "*.epub *.pdf" << QStringList{"*.epub", "*.pdf"};
}

void tst_FileLocations::patterns()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(FileLocations::patterns(filter), expected);
}

void tst_FileLocations::noNativeDialogOffscreen()
{
    // The offscreen platform has no file dialog of its own: the picker of
    // ours is what Add Books shows there.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QVERIFY(!FileLocations::nativeFileDialog());
}

QTEST_MAIN(tst_FileLocations)
#include "tst_filelocations.moc"
