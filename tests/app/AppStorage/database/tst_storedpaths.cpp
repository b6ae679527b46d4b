// Stored paths of a library whose data folder was moved whole: what names
// the same file below today's books folder, and what stays refused.
#include "AppStorage/database/storedpaths.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtTest/QtTest>

#include <unistd.h>

// Works on real files below one temporary folder, which is removed with the object. The old-home
// paths are only ever named, never created; the files exist below new-home, so a match can come
// only from carrying the part after the books folder over to today's.
class TestStoredPaths : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    // Today's data folder, and the books folder in it.
    QString m_today;

    QString made(const QString &path)
    {
        // Opening a file for writing does not create its folders, so they have to be there first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
        return path;
    }
    // Names a place in the earlier books folder without touching the disk. With an empty argument
    // the path ends in the slash after books.
    QString earlier(const QString &below) const
    {
        return m_root.filePath(QStringLiteral("old-home/.local/share/Paperloom/Paperloom/books/") + below);
    }

private slots:
    // Qt Test runs this once before the other slots and their data functions, which is why those
    // may build rows from m_today.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // Has no trailing slash; whoever appends to it adds one.
        m_today = m_root.filePath(QStringLiteral("new-home/.local/share/Paperloom/Paperloom/books"));
        for (const char *below : {"0/added/moby-dick.epub", "0/added/moby-dick.epub.f2da7aeb4299.jpg",
                                  "7/added/paper.pdf", "covers/0123456789abcdef.jpg",
                                  "highlights/5a0e2c61-8c3f-4d1e-9f0a-2b7c4d6e8f10.png", "Moby-Dick_2001.epub"})
            made(m_today + QLatin1Char('/') + QLatin1String(below));
        // What climbing out of today's folder would reach, and a link that
        // leads out of it.
        made(m_today + QStringLiteral("/../../secret/notes.epub"));
        // This file and the one above really exist, so an empty result for them means the path was
        // refused, not that nothing was found.
        made(m_root.filePath(QStringLiteral("outside/notes.epub")));
        // The link's own name lies below books and its target exists; only following it shows that
        // it leads out.
        QVERIFY(QFile::link(m_root.filePath(QStringLiteral("outside/notes.epub")),
                            m_today + QStringLiteral("/0/added/link.epub")));
    }

    void sameFileToday_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("below"); // empty: no file today
        // The part after books, 0/added/moby-dick.epub, is appended to today's folder and the file
        // is found there.
        QTest::newRow("an added book") << earlier("0/added/moby-dick.epub") << "0/added/moby-dick.epub";
        QTest::newRow("its kept cover") << earlier("0/added/moby-dick.epub.f2da7aeb4299.jpg")
                                        << "0/added/moby-dick.epub.f2da7aeb4299.jpg";
        QTest::newRow("an account's book") << earlier("7/added/paper.pdf") << "7/added/paper.pdf";
        QTest::newRow("a chosen cover") << earlier("covers/0123456789abcdef.jpg") << "covers/0123456789abcdef.jpg";
        QTest::newRow("a highlight's picture") << earlier("highlights/5a0e2c61-8c3f-4d1e-9f0a-2b7c4d6e8f10.png")
                                               << "highlights/5a0e2c61-8c3f-4d1e-9f0a-2b7c4d6e8f10.png";
        QTest::newRow("a downloaded book") << earlier("Moby-Dick_2001.epub") << "Moby-Dick_2001.epub";
        QTest::newRow("another user's home")
            << m_root.filePath(QStringLiteral("someone/.local/share/Paperloom/Paperloom/books/0/added/moby-dick.epub"))
            << "0/added/moby-dick.epub";
        // Two folders are named books here. Cutting at the first would leave home/.local/share and
        // so on as the rest, which does not exist today; the cut has to be at the later one.
        QTest::newRow("a folder named books higher up")
            << m_root.filePath(QStringLiteral("books/home/.local/share/Paperloom/Paperloom/books/0/added/moby-dick.epub"))
            << "0/added/moby-dick.epub";
        // The path has the right form, but today's folder holds no such file, and a path to
        // nothing is not handed out.
        QTest::newRow("not here today") << earlier("0/added/lost.epub") << "";
        QTest::newRow("outside any books folder") << m_root.filePath(QStringLiteral("outside/notes.epub")) << "";
        QTest::newRow("a book kept by the user elsewhere")
            << m_root.filePath(QStringLiteral("someone/Documents/moby-dick.epub")) << "";
        QTest::newRow(".. that climbs out") << earlier("../../secret/notes.epub") << "";
        QTest::newRow(".. that climbs out of today's folder") << m_today + QStringLiteral("/../../secret/notes.epub")
                                                              << "";
        // Tidied up, this would name a file that exists. It is refused all the same: the .. itself
        // rules a path out, wherever it ends.
        QTest::newRow(".. that stays below books") << earlier("0/added/../added/moby-dick.epub") << "";
        QTest::newRow(". in the path") << earlier("0/./added/moby-dick.epub") << "";
        QTest::newRow("a link that leads out") << earlier("0/added/link.epub") << "";
        // The folder 0/added does exist today, but only files count.
        QTest::newRow("a folder") << earlier("0/added") << "";
        QTest::newRow("the books folder itself") << earlier("") << "";
        // The rest after books would match a file; the path is refused because it is not absolute.
        QTest::newRow("relative") << QStringLiteral("books/0/added/moby-dick.epub") << "";
        QTest::newRow("empty") << QString() << "";
        // The file exists and its path is already right, so there is nothing to replace. An empty
        // result therefore means no other path, not that the file is missing.
        QTest::newRow("in today's folder already") << m_today + QStringLiteral("/0/added/moby-dick.epub") << "";
    }

    void sameFileToday()
    {
        QFETCH(QString, stored);
        QFETCH(QString, below);
        const QString expected = below.isEmpty() ? QString() : m_today + QLatin1Char('/') + below;
        QCOMPARE(StoredPaths::sameFileToday(stored, m_today), expected);
        // The same as a file URL; anything else is no file.
        const QString url = stored.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(stored).toString() : stored;
        // The relative and the empty row are passed on unchanged, without a file scheme, and have
        // to give an empty result too.
        QCOMPARE(StoredPaths::sameFileUrlToday(url, m_today),
                 expected.isEmpty() ? QString() : QUrl::fromLocalFile(expected).toString());
    }

    // One file however its path is spelt; another file, or another place
    // where nothing is, is not it.
    void sameFile_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        // The two folders are one: same/linked is a link to same/real. Neither exists yet when
        // these rows are first built; the test itself creates them.
        const QString added = m_root.filePath(QStringLiteral("same/real/books/0/added"));
        const QString linked = m_root.filePath(QStringLiteral("same/linked/books/0/added"));
        QTest::newRow("as written") << added + "/a.epub" << added + "/a.epub" << true;
        QTest::newRow("through a linked folder") << linked + "/a.epub" << added + "/a.epub" << true;
        QTest::newRow("with ..") << added + "/../added/a.epub" << added + "/a.epub" << true;
        QTest::newRow("with . and doubled slashes") << added + "/.//a.epub" << linked + "//a.epub" << true;
        QTest::newRow("a link, then ..") << m_root.filePath(QStringLiteral("same/linked/books/../books/0/added/a.epub"))
                                         << added + "/a.epub" << true;
        // Resolving links and dots still leaves two different names here. Only the identity of the
        // file on disk shows that they are one.
        QTest::newRow("a hard link") << added + "/hard.epub" << added + "/a.epub" << true;
        QTest::newRow("another file") << added + "/b.epub" << added + "/a.epub" << false;
        // With no file to look up, the folder has to be resolved through the link and the name
        // compared after it.
        QTest::newRow("a missing file, through the link") << linked + "/gone.epub" << added + "/gone.epub" << true;
        // The folder gone does not exist, so the path cannot be followed on disk step by step;
        // taken as text, gone/.. cancels out and a.epub remains.
        QTest::newRow("a missing file, under a missing folder") << added + "/gone/../a.epub" << added + "/a.epub"
                                                                << true;
        QTest::newRow("a missing file and another") << added + "/gone.epub" << added + "/a.epub" << false;
        QTest::newRow("nothing") << QString() << added + "/a.epub" << false;
    }

    void sameFile()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        const QString added = m_root.filePath(QStringLiteral("same/real/books/0/added"));
        // The slot runs once for each row, but the files are made only on the first: creating the
        // links again would fail, as their names would be taken.
        if (!QFileInfo::exists(added + "/a.epub")) {
            made(added + "/a.epub");
            // Holds the same single byte as a.epub, so equal content must not make two files one.
            QFile file(added + "/b.epub");
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
            QVERIFY(QFile::link(m_root.filePath(QStringLiteral("same/real")), m_root.filePath(QStringLiteral("same/linked"))));
            // QFile::link makes symbolic links, so the hard link needs the system call, which
            // takes the path in the file system's encoding and returns 0 on success.
            QCOMPARE(::link(QFile::encodeName(added + "/a.epub").constData(),
                            QFile::encodeName(added + "/hard.epub").constData()),
                     0);
        }
        QCOMPARE(StoredPaths::sameFile(a, b), same);
        // The order of the two paths must not matter, so each row is checked both ways round.
        QCOMPARE(StoredPaths::sameFile(b, a), same);
    }

    void onlyFileUrls()
    {
        // Both URLs end in a path whose file exists in today's folder; the scheme alone has to
        // rule them out.
        QCOMPARE(StoredPaths::sameFileUrlToday(QStringLiteral("https://example.org/books/0/added/moby-dick.epub"),
                                               m_today),
                 QString());
        QCOMPARE(StoredPaths::sameFileUrlToday(QStringLiteral("image://cached/") + earlier("covers/0123456789abcdef.jpg"),
                                               m_today),
                 QString());
    }

    void earlierPlaces_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("earlier");
        QTest::newRow("found today") << earlier("0/added/moby-dick.epub") << true;
        // Unlike sameFileToday, this question is about the path only: lost.epub has no file today
        // and still counts as an earlier place.
        QTest::newRow("not found today") << earlier("0/added/lost.epub") << true;
        QTest::newRow("outside any books folder") << m_root.filePath(QStringLiteral("someone/Documents/moby-dick.epub"))
                                                  << false;
        QTest::newRow("with ..") << earlier("../../secret/notes.epub") << false;
        // A missing file in today's folder is just missing, not left behind in an earlier place.
        QTest::newRow("today's folder") << m_today + QStringLiteral("/0/added/lost.epub") << false;
    }

    void earlierPlaces()
    {
        QFETCH(QString, stored);
        // Within this slot the fetched value hides the helper function of the same name.
        QFETCH(bool, earlier);
        QCOMPARE(StoredPaths::pointsIntoAnEarlierPlace(stored, m_today), earlier);
    }

    // A record's file URLs, at any depth, follow; other values stay as
    // they are.
    void recordsFollow()
    {
        const QString cover = QUrl::fromLocalFile(earlier("0/added/moby-dick.epub.f2da7aeb4299.jpg")).toString();
        const QString chosen = QUrl::fromLocalFile(earlier("covers/0123456789abcdef.jpg")).toString();
        // No file of this name was made in initTestCase, so this URL points into an earlier place
        // but cannot be followed.
        const QString lost = QUrl::fromLocalFile(earlier("covers/fedcba9876543210.jpg")).toString();
        const QString outside = QUrl::fromLocalFile(m_root.filePath(QStringLiteral("outside/notes.epub"))).toString();
        const QJsonObject record{
            {QStringLiteral("title"), QStringLiteral("Moby-Dick")},
            {QStringLiteral("cover"), QJsonObject{{QStringLiteral("url"), cover}, {QStringLiteral("width"), 540}}},
            {QStringLiteral("local_changes"),
             QJsonObject{{QStringLiteral("fields"), QJsonObject{{QStringLiteral("cover"),
                                                                 QJsonObject{{QStringLiteral("url"), chosen}}}}},
                         {QStringLiteral("previous"), QJsonObject{{QStringLiteral("cover"),
                                                                   QJsonObject{{QStringLiteral("url"), lost}}}}}}},
            {QStringLiteral("pictures"), QJsonArray{outside, QStringLiteral("https://example.org/a.jpg")}}};
        // Both start as false, so a true below can only come from the call.
        bool changed = false;
        bool unresolved = false;
        const QJsonObject out = StoredPaths::followed(record, m_today, &changed, &unresolved);
        QVERIFY(changed);
        // The cover chosen before is no longer anywhere: it stays as stored,
        // and the record is looked at again at the next start.
        QVERIFY(unresolved);
        QCOMPARE(out.value("cover").toObject().value("url").toString(),
                 QUrl::fromLocalFile(m_today + QStringLiteral("/0/added/moby-dick.epub.f2da7aeb4299.jpg")).toString());
        // Rewriting the url must keep the other values of the same object.
        QCOMPARE(out.value("cover").toObject().value("width").toInt(), 540);
        QCOMPARE(out.value("local_changes").toObject().value("fields").toObject().value("cover").toObject().value("url")
                     .toString(),
                 QUrl::fromLocalFile(m_today + QStringLiteral("/covers/0123456789abcdef.jpg")).toString());
        QCOMPARE(out.value("local_changes").toObject().value("previous").toObject().value("cover").toObject()
                     .value("url").toString(),
                 lost);
        // One entry is a file outside any books folder, the other a web address; both stay,
        // although the array is searched as well.
        QCOMPARE(out.value("pictures").toArray(), record.value("pictures").toArray());
        QCOMPARE(out.value("title").toString(), QStringLiteral("Moby-Dick"));

        // A record with nothing of an earlier place is left alone.
        bool again = false;
        bool left = false;
        // The second pass starts from the first one's result. Its cover already lies in today's
        // folder, and the lost URL is still in it, but changed reports rewritten values only and
        // so has to stay false.
        QCOMPARE(StoredPaths::followed(out, m_today, &again, &left).value("cover"), out.value("cover"));
        QVERIFY(!again);
    }
};

// Creates a main() with an application object that needs no display.
QTEST_GUILESS_MAIN(TestStoredPaths)
#include "tst_storedpaths.moc"
