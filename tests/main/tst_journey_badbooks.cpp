#include "fakeservice.h"
#include "journeysteps.h"
#include "programdriver.h"
#include "qzip/qzip.h"

#include <algorithm>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

using namespace ProgramDriver;

namespace {

// The books of the journey, in the order they are added; the shelf shows
// the newest first.
enum Added { Good, Deleted, CutBehind, CutPdfBehind, AddedCount };
const char *const addedFiles[AddedCount] = {
    "epub/moby-dick.epub",
    "epub/page-blanche.epub",
    "zip/regime-anticancer-arabic.epub",
    "pdf/basicapi.pdf",
};
// Files refused as they are added, in one drop: PDFs that the PDF layer
// cannot open, and a file that is no PDF.
const char *const refusedFiles[] = {
    "pdf/truncated.pdf",
    "pdf/repaired-page-tree-loop.pdf",
    "pdf/not-a-pdf.pdf",
};

// Comic files that cannot be read: a zip archive with no pages and a 7-Zip
// archive, which the program does not read.
const char *const refusedComics[] = {
    "comic/empty.cbz",
    "comic/Captain_Science__001.cb7",
};

int tileOf(Added added)
{
    return AddedCount - 1 - int(added);
}

QString fileNameOf(Added added)
{
    return QFileInfo(QString::fromLatin1(addedFiles[added])).fileName();
}

} // namespace

// Books that went bad, met in the running program as a person meets them:
// an EPUB cut short, one whose package is no XML, and PDFs that cannot be opened refused when they are
// added; a book whose file was deleted behind the program's back, and an
// EPUB and a PDF whose files were cut short after they were added, each
// answer with a message within seconds, that goes back to the shelf when
// it is closed; the program keeps running and the good book still opens to
// its first page.
class JourneyBadBooksTest : public QObject
{
    Q_OBJECT

public:
    // How a person closes a message: a click on its Close button, Escape,
    // or Space on the button, which holds the keyboard.
    enum class Closing { Button, Escape, Space };
    Q_ENUM(Closing)

private:
    QTemporaryDir m_books;
    Session session;
    WId window = 0;
    QImage shelf;

    QString copyBook(const QString &source)
    {
        const QString target = m_books.filePath(QFileInfo(source).fileName());
        QFile::remove(target);
        if (!QFile::copy(source, target))
            return {};
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return target;
    }

    static bool cutInHalf(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return false;
        return file.resize(file.size() / 2);
    }

    // Opens the tile's book and waits for the reader's message: the window
    // settles on a picture that is neither the book's details nor the
    // shelf. Answers the settled picture (null when nothing settled).
    QImage openAndWaitForMessage(Added added, const QString &name)
    {
        auto &[fake, profile, app, seen] = session;
        focusWindow(window);
        // A book that could not be opened was not read: no "Continue" row
        // comes above the shelf.
        openFromShelf(window, tileOf(added));
        if (QTest::currentTestFailed())
            return {};
        readerComes(app, seen, window);
        // The message comes within seconds: the dialog's box lies on the
        // middle of the window, where an empty reader has no ink.
        const Seen message = watchWindow(
            app, seen,
            [&](const QImage &now) {
                const QRect middle(now.width() / 2 - 150, now.height() / 2 - 40, 300, 80);
                return !showsShelfFrame(now, shelf) && inkShare(now, middle) > 0.02;
            },
            15000);
        JourneySteps::keepPicture(QStringLiteral("journey-bad-") + name);
        JourneySteps::keepOutput(app, seen, QStringLiteral("journey-bad-") + name);
        [&] { QCOMPARE(app.state(), QProcess::Running); }();
        if (message.ms < 0) {
            [&] { QVERIFY2(false, qPrintable(name + QStringLiteral(": no message came"))); }();
            return {};
        }
        return message.picture;
    }

    // Where the message's one button is: the accent-coloured button in
    // the middle of the window, found on its picture as a person's eye
    // finds it. A null point when there is none.
    static QPoint messageButton(const QImage &window)
    {
        const QImage picture = window.convertToFormat(QImage::Format_RGB32);
        const QRect middle(picture.width() / 4, picture.height() / 4, picture.width() / 2, picture.height() / 2);
        QRect found;
        for (int y = middle.top(); y <= middle.bottom(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
            for (int x = middle.left(); x <= middle.right(); ++x) {
                const QRgb c = line[x];
                if (qBlue(c) > 170 && qRed(c) < 90 && qGreen(c) > 70 && qGreen(c) < 160)
                    found = found.united(QRect(x, y, 1, 1));
            }
        }
        return found.width() > 40 && found.height() > 20 ? found.center() : QPoint();
    }

    // Closes the message as a person does and waits for the shelf.
    void closeMessageBackToShelf(const QString &name, Closing closing)
    {
        auto &[fake, profile, app, seen] = session;
        if (closing == Closing::Button) {
            const QPoint close = messageButton(grab(window));
            QVERIFY2(!close.isNull(), qPrintable(name + QStringLiteral(": the message has its Close button")));
            click(window, close);
        } else {
            focusWindow(window);
            pressKeys({closing == Closing::Space ? QStringLiteral("space") : QStringLiteral("Escape")});
        }
        const Seen back =
            watchWindow(app, seen, [&](const QImage &now) { return showsShelfFrame(now, shelf); }, 10000);
        if (back.ms < 0)
            JourneySteps::keepPicture(QStringLiteral("journey-bad-") + name + QStringLiteral("-closed"));
        QVERIFY2(back.ms >= 0, qPrintable(name + QStringLiteral(": closing the message returns to the shelf")));
        QCOMPARE(app.state(), QProcess::Running);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_books.isValid());
        for (const char *file : addedFiles)
            QVERIFY2(!copyBook(dataFile(QString::fromLatin1(file))).isEmpty(), file);
        for (const char *file : refusedFiles)
            QVERIFY2(!copyBook(dataFile(QString::fromLatin1(file))).isEmpty(), file);
        for (const char *file : refusedComics)
            QVERIFY2(!copyBook(dataFile(QString::fromLatin1(file))).isEmpty(), file);
        // A real EPUB cut in half: its directory, at the end of the archive,
        // is gone.
        const QString cut = m_books.filePath(QStringLiteral("moby-dick-cut.epub"));
        QVERIFY(QFile::copy(dataFile(QStringLiteral("epub/moby-dick.epub")), cut));
        QFile::setPermissions(cut, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(cutInHalf(cut));
        QVERIFY(!copyBook(dataFile(QStringLiteral("epub/bad-opf.epub"))).isEmpty());
        // Its container leads to a page where the package should be: well
        // formed, but no package.
        const QByteArray chapter = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/"
                                   "xhtml\"><head><title>Chapter 1</title></head><body><p>Call me Ishmael.</p></body>"
                                   "</html>";
        {
            Helpers::QZipWriter zip(m_books.filePath(QStringLiteral("page-for-opf.epub")));
            zip.addFile(QStringLiteral("mimetype"), "application/epub+zip");
            zip.addFile(QStringLiteral("META-INF/container.xml"),
                        "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:"
                        "opendocument:xmlns:container\"><rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
                        "media-type=\"application/oebps-package+xml\"/></rootfiles></container>");
            zip.addFile(QStringLiteral("OEBPS/content.opf"), chapter);
            zip.addFile(QStringLiteral("OEBPS/chapter1.xhtml"), chapter);
            zip.close();
            QVERIFY(zip.status() == Helpers::QZipWriter::NoError);
        }
        session.begin();
        session.start();
        continueAsGuest(session);
        window = waitForVisibleWindow();
        QVERIFY(window);
    }

    // EPUBs that could never open are refused as they come in, told that
    // their file is damaged: one cut short (its directory gone), and those
    // whose mimetype and container are right but whose package is no XML,
    // or XML of another kind.
    void damagedEpubIsRefusedWhenAdded_data()
    {
        QTest::addColumn<QString>("file");
        // The notice's reference picture, where the row keeps one.
        QTest::addColumn<QString>("picture");
        QTest::newRow("cut short") << QStringLiteral("moby-dick-cut.epub")
                                   << QStringLiteral("journey-bad-cut-epub-refused");
        QTest::newRow("package no XML") << QStringLiteral("bad-opf.epub") << QString();
        QTest::newRow("package a page") << QStringLiteral("page-for-opf.epub") << QString();
    }

    void damagedEpubIsRefusedWhenAdded()
    {
        QFETCH(QString, file);
        QFETCH(QString, picture);
        auto &[fake, profile, app, seen] = session;
        addBooks(session, window, {m_books.filePath(file)});
        QVERIFY(!QTest::currentTestFailed());
        if (!picture.isEmpty())
            compareNoticeWithReference(grab(window), picture);
        // An EPUB still, told that its file is damaged, as an alert as it
        // comes (a line of it, after any notice still showing there).
        const QString notice = QStringLiteral("“%1” couldn't be added: its file is damaged.").arg(file);
        const auto alerted = [&] {
            seen += app.readAll();
            const QList<ShownItem> items = shownItems(session);
            return std::any_of(items.cbegin(), items.cend(), [&](const ShownItem &item) {
                return item.role == QLatin1String("alert message") && item.name.split(u'\n').contains(notice);
            });
        };
        QTRY_VERIFY2_WITH_TIMEOUT(alerted(), qPrintable(shownTexts(session).join(u'|')), 15000);
        QVERIFY(addedBookCopy(profile, file).isEmpty());
        // Nothing was added: the shelf is a new guest's.
        compareWithReference(app, seen, QStringLiteral("bookshelf-guest"));
    }

    // A PDF that could never be opened is refused as it comes in, saying
    // why, as a file that is no book is in the same drop.
    void damagedPdfsAreRefusedWhenAdded()
    {
        auto &[fake, profile, app, seen] = session;
        QStringList paths;
        for (const char *file : refusedFiles)
            paths << m_books.filePath(QFileInfo(QString::fromLatin1(file)).fileName());
        addBooks(session, window, paths);
        QVERIFY(!QTest::currentTestFailed());
        // The notices come as lines of the window's tool tip, after any
        // still showing there.
        const QStringList notices{QStringLiteral("“truncated.pdf” couldn't be added: its file is damaged."),
                                  QStringLiteral("“repaired-page-tree-loop.pdf” couldn't be added: its file is damaged."),
                                  QStringLiteral("“not-a-pdf.pdf” isn't an EPUB, PDF, CBZ or CBR book.")};
        const auto noticed = [&] {
            seen += app.readAll();
            QStringList lines;
            for (const QString &text : shownTexts(session))
                lines << text.split(u'\n');
            return std::all_of(notices.cbegin(), notices.cend(),
                               [&lines](const QString &notice) { return lines.contains(notice); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(noticed(), 15000);
        for (const QString &path : std::as_const(paths))
            QVERIFY(addedBookCopy(profile, QFileInfo(path).fileName()).isEmpty());
        compareWithReference(app, seen, QStringLiteral("bookshelf-guest"));
    }

    // Comics that cannot be read are refused as they come in: one of a kind
    // the program does not read in words that name what it reads, comics
    // among it, and an empty comic zip for having no pages; a screen
    // reader's listener hears them as they come.
    void unreadableComicsAreRefusedWhenAdded()
    {
        auto &[fake, profile, app, seen] = session;
        ScreenReaderListener listener(session);
        QVERIFY(listener.isListening());
        listener.hearEverything();
        QStringList paths;
        QStringList notices;
        for (const char *file : refusedComics) {
            const QString name = QFileInfo(QString::fromLatin1(file)).fileName();
            paths << m_books.filePath(name);
            notices << (name.endsWith(QLatin1String(".cbz")) ? QStringLiteral("“%1” couldn't be added: it has no pages.")
                                                              : QStringLiteral("“%1” isn't an EPUB, PDF, CBZ or CBR book."))
                               .arg(name);
        }
        addBooks(session, window, paths);
        QVERIFY(!QTest::currentTestFailed());
        const auto noticed = [&] {
            seen += app.readAll();
            QStringList lines;
            for (const ShownItem &item : shownItems(session)) {
                if (item.role == QLatin1String("alert message"))
                    lines << item.name.split(u'\n');
            }
            return std::all_of(notices.cbegin(), notices.cend(),
                               [&lines](const QString &notice) { return lines.contains(notice); });
        };
        QTRY_VERIFY2_WITH_TIMEOUT(noticed(), qPrintable(shownTexts(session).join(u'|')), 15000);
        // Each refusal is said once as it comes: an alert holding it comes
        // into view, whether the notice was showing already or not.
        const auto said = [&listener](const QString &notice) {
            const QList<HeardEvent> told = listener.eventsTold();
            return std::count_if(told.cbegin(), told.cend(), [&notice](const HeardEvent &event) {
                return event.role == QLatin1String("alert message") && event.kind == QLatin1String("Object:StateChanged")
                    && event.detail == QLatin1String("showing") && event.value == 1
                    && event.name.split(u'\n').contains(notice);
            });
        };
        QTRY_VERIFY2_WITH_TIMEOUT(std::all_of(notices.cbegin(), notices.cend(),
                                              [&said](const QString &notice) { return said(notice) > 0; }),
                                  qPrintable(describeEvents(listener.eventsTold())), 5000);
        for (const QString &notice : std::as_const(notices))
            QVERIFY2(said(notice) == 1, qPrintable(QStringLiteral("\"%1\" said %2 times: %3")
                                                       .arg(notice).arg(said(notice)).arg(describeEvents(listener.eventsTold()))));
        for (const QString &path : std::as_const(paths))
            QVERIFY(addedBookCopy(profile, QFileInfo(path).fileName()).isEmpty());
        compareWithReference(app, seen, QStringLiteral("bookshelf-guest"));
    }

    void booksGoBadBehindTheProgramsBack()
    {
        auto &[fake, profile, app, seen] = session;
        QStringList paths;
        for (int added = 0; added < AddedCount; ++added)
            paths << m_books.filePath(fileNameOf(Added(added)));
        addBooks(session, window, paths);
        QVERIFY(!QTest::currentTestFailed());
        // Every book reached the shelf: the program keeps a copy of each.
        QString copies[AddedCount];
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (int added = 0; added < AddedCount; ++added) {
                    copies[added] = addedBookCopy(profile, fileNameOf(Added(added)));
                    if (copies[added].isEmpty())
                        return false;
                }
                return true;
            }(),
            20000);
        QTest::qWait(2000);
        shelf = grab(window);
        JourneySteps::keepPicture(QStringLiteral("journey-bad-shelf"));
        QVERIFY(QFile::remove(copies[Deleted]));
        QVERIFY(cutInHalf(copies[CutBehind]));
        QVERIFY(cutInHalf(copies[CutPdfBehind]));
    }

    // Each bad book opened from the shelf: its message, closed with its
    // button or with Escape, then the shelf.
    void badBookGivesMessage_data()
    {
        QTest::addColumn<int>("book");
        QTest::addColumn<QString>("name");
        QTest::addColumn<Closing>("closing");
        // What a screen reader reads of the message: its title, its words
        // and its button.
        QTest::addColumn<QStringList>("texts");
        const QString close = QStringLiteral("Close");
        QTest::newRow("deleted file")
            << int(Deleted) << QStringLiteral("deleted") << Closing::Escape
            << QStringList{QStringLiteral("Book not found"),
                           QStringLiteral("“Page Blanche” can't be opened: its file is no longer on this computer. "
                                          "It may have been moved or deleted."),
                           close};
        QTest::newRow("EPUB cut after adding")
            << int(CutBehind) << QStringLiteral("cut-epub") << Closing::Button
            << QStringList{QStringLiteral("Error"),
                           QStringLiteral("“Le Vrai Régime anti-cancer” can't be opened: its file is damaged or "
                                          "isn't an EPUB book."),
                           close};
        QTest::newRow("PDF cut after adding")
            << int(CutPdfBehind) << QStringLiteral("cut-pdf") << Closing::Space
            << QStringList{QStringLiteral("Error"),
                           QStringLiteral("“Basic API Test” can't be opened: its file is damaged or isn't a PDF."),
                           close};
    }

    void badBookGivesMessage()
    {
        QFETCH(int, book);
        QFETCH(QString, name);
        QFETCH(Closing, closing);
        QFETCH(QStringList, texts);
        const QImage message = openAndWaitForMessage(Added(book), name);
        QVERIFY(!message.isNull());
        compareWithReference(session.app, session.seen, QStringLiteral("journey-bad-%1-message").arg(name), 0.03);
        QVERIFY(showsTexts(session, texts));
        closeMessageBackToShelf(name, closing);
    }

    void goodBookStillOpens()
    {
        auto &[fake, profile, app, seen] = session;
        focusWindow(window);
        openFromShelf(window, tileOf(Good));
        QVERIFY(!QTest::currentTestFailed());
        readerComes(app, seen, window);
        const Seen first = watchWindow(
            app, seen, [&](const QImage &now) { return inkShare(now, readingArea(now)) > 0.001; }, 30000);
        JourneySteps::keepPicture(QStringLiteral("journey-bad-good-book"));
        QVERIFY2(first.ms >= 0, "the good book's first page is drawn");
        compareWithReference(app, seen, QStringLiteral("journey-open-moby-dick"), 0.03);
        QCOMPARE(app.state(), QProcess::Running);
        // Read by a screen reader: the book's title over the page, and the
        // reader's icon buttons by what they do.
        QVERIFY(showsTexts(session, {QStringLiteral("Moby-Dick"), QStringLiteral("Back"),
                                     QStringLiteral("Open search"), QStringLiteral("Open table of contents"),
                                     QStringLiteral("Open highlights"), QStringLiteral("Open settings"),
                                     QStringLiteral("Enter fullscreen"), QStringLiteral("Add bookmark"),
                                     QStringLiteral("Reading progress")}));
    }
};

QTEST_MAIN(JourneyBadBooksTest)
#include "tst_journey_badbooks.moc"
