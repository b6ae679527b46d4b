// Opening a book as a person does, in the running program on an X server:
// a guest's shelf holding a reflowable EPUB (moby-dick), a fixed-layout EPUB
// (page-blanche), a comic (CBZ) and the 14-page paper; each book's tile
// clicked, its "Read" pressed, and the time from that press to the first
// settled picture of the window that shows the page (the driver's own waits
// for the details left out, as the library journey prints it). Each book is
// opened and closed again a few times in turn; the median is printed.
//
// Beside it: mupdf started on the paper and on the comic, to its first
// window that shows the page, and a fresh headless chromium taking a
// screenshot of the EPUB's first chapter, extracted from the book, at the
// window's size (process start to end). Runs on an X server (xvfb-run) with
// xdotool, as the program's journeys do.

#include "models/epubdatamodel.h"
#include "programdriver.h"
#include "qzip/qzip.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtTest/QtTest>

#include "epubfirstchapter.h"
#include "peerbenchmark.h"

#include <algorithm>

using namespace ProgramDriver;

namespace {

const int rounds = 3;

struct Book
{
    const char *file;
    const char *what;
    bool epub;
};
// In the order they are added: the shelf shows the newest first.
const Book books[] = {
    {"epub/moby-dick.epub", "reflowable EPUB (moby-dick)", true},
    {"epub/page-blanche.epub", "fixed-layout EPUB (page-blanche)", true},
    {"comic/Captain_Science__001.cbz", "CBZ comic", false},
    {"pdf/compressed.tracemonkey-pldi-09.pdf", "PDF (the 14-page paper)", false},
};
constexpr int bookCount = int(std::size(books));

// What the run measured, by book: every open in milliseconds, and the size
// of the program's window.
QMap<int, QList<qint64>> opens;
QSize windowSize;
QTemporaryDir *folder = nullptr;

qint64 median(QList<qint64> figures)
{
    figures.removeIf([](qint64 ms) { return ms < 0; });
    if (figures.isEmpty())
        return -1;
    std::sort(figures.begin(), figures.end());
    return figures.at(figures.size() / 2);
}

QString copied(const Book &book)
{
    const QString target = folder->filePath(QFileInfo(QString::fromLatin1(book.file)).fileName());
    if (!QFileInfo::exists(target))
        QFile::copy(dataFile(QString::fromLatin1(book.file)), target);
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

class OpenBook : public QObject
{
    Q_OBJECT

private slots:
    void opensEachBookFromTheShelf()
    {
        Session session;
        session.begin();
        auto &[fake, profile, app, seen] = session;
        session.start();
        continueAsGuest(session);
        if (QTest::currentTestFailed())
            return;
        const WId window = waitForVisibleWindow();
        QVERIFY(window);
        QStringList paths;
        for (const Book &book : books)
            paths << copied(book);
        addBooks(session, window, paths);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(settle(window, 1000));
        const QImage shelf = grab(window);
        windowSize = shelf.size();
        // Whether the shelf shows its "Currently Reading" row above the
        // tiles (a book read on from its start puts it there; one opened
        // and closed at its start does not), read as a screen reader does.
        const auto continueRowShown = [&session] {
            return shownTexts(session).contains(QStringLiteral("Currently Reading"));
        };
        for (int round = 0; round < rounds; ++round) {
            for (int added = 0; added < bookCount; ++added) {
                const Book &book = books[added];
                focusWindow(window);
                QElapsedTimer clock;
                QImage details;
                openFromShelf(window, bookCount - 1 - added, continueRowShown(), &clock, &details);
                if (QTest::currentTestFailed()) {
                    // What the window showed instead, for whoever reads the failure.
                    QDir().mkpath(QStringLiteral(PAPERLOOM_ARTEFACT_DIR));
                    grab(window).save(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/bench-openbook-failed.png"));
                    return;
                }
                const Seen first = bookOpens(app, seen, details, book.epub ? titlePageDrawn : pageDrawn, 30000);
                QVERIFY2(first.ms >= 0, book.what);
                const qint64 ms = clock.elapsed() - (first.ms - first.firstMs);
                opens[added] << ms;
                std::printf("%s: Read to the first page drawn: %lld ms\n", book.what, ms);
                std::fflush(stdout);
                click(window, Points::readerBack());
                const Seen back =
                    watchWindow(app, seen, [&](const QImage &now) { return showsShelfFrame(now, shelf); }, 15000);
                QVERIFY2(back.ms >= 0, "Back shows the shelf again");
                // A book read on comes into the Continue row (which moves
                // the tiles down) a moment after the shelf shows again.
                settle(window, 2000);
            }
        }
        stop(app);
    }
};

// A fresh headless chromium taking a screenshot of the chapter at the
// window's size, from its start to its end; -1 when it is missing or fails.
qint64 chromiumScreenshot(const QString &chapter)
{
    if (chapter.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        return -1;
    QList<qint64> figures;
    for (int run = 0; run < rounds; ++run) {
        QProcess chromium;
        chromium.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        chromium.start(QStringLiteral("chromium"),
                       {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                        QStringLiteral("--window-size=%1,%2").arg(windowSize.width()).arg(windowSize.height()),
                        QStringLiteral("--screenshot=%1").arg(folder->filePath(QStringLiteral("shot.png"))),
                        QUrl::fromLocalFile(chapter).toString()});
        if (!chromium.waitForFinished(60000) || chromium.exitStatus() != QProcess::NormalExit
            || chromium.exitCode() != 0)
            return -1;
        figures << clock.elapsed();
    }
    return median(figures);
}

qint64 mupdfFirstPage(const QString &file, const QString &windowName)
{
    QList<qint64> figures;
    for (int run = 0; run < rounds; ++run)
        figures << peerFirstPage(QStringLiteral("mupdf"), {file}, windowName);
    return median(figures);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir copies;
    folder = &copies;
    OpenBook bench;
    // The driver's own flags only: the benchmark flags of scripts/bench are
    // not the test runner's.
    char *runnerArguments[] = {argv[0], const_cast<char *>("-silent")};
    const int failed = QTest::qExec(&bench, 2, runnerArguments);
    if (windowSize.isEmpty())
        windowSize = QSize(1920, 1080);

    const qint64 mupdfPaper = mupdfFirstPage(copied(books[3]), QStringLiteral("tracemonkey"));
    const qint64 mupdfComic = mupdfFirstPage(copied(books[2]), QStringLiteral("Captain_Science"));
    const qint64 chromiumMoby = chromiumScreenshot(
        extractFirstChapter(copied(books[0]), folder->filePath(QStringLiteral("moby"))));
    const qint64 chromiumBlanche =
        chromiumScreenshot(extractFirstChapter(copied(books[1]), folder->filePath(QStringLiteral("blanche"))));

    const std::string what = ", click on Read to the first page drawn";
    printComparison(std::string(books[0].what) + what, double(median(opens.value(0))),
                    "headless chromium screenshot of its first chapter", double(chromiumMoby), "ms");
    printComparison(std::string(books[1].what) + what, double(median(opens.value(1))),
                    "headless chromium screenshot of its first chapter", double(chromiumBlanche), "ms");
    printComparison(std::string(books[2].what) + what, double(median(opens.value(2))),
                    "mupdf start to its first page", double(mupdfComic), "ms");
    printComparison(std::string(books[3].what) + what, double(median(opens.value(3))),
                    "mupdf start to its first page", double(mupdfPaper), "ms");
    folder = nullptr;
    return failed == 0 ? 0 : 1;
}

#include "bench_openbook.moc"
