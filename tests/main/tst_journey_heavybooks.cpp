#include "../app/AppStorage/rawzip.h"
#include "../onebitpng.h"
#include "../processtree.h"
#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QtTest>

using namespace ProgramDriver;

namespace {

const QString notice = QStringLiteral("This chapter is too large to show.");
const QString firstText = QStringLiteral("The first chapter.");
const QString lastText = QStringLiteral("The rest of the book.");

QByteArray xhtml(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
           "<head><title>t</title></head><body>"
           + body + "</body></html>";
}

// Ten groups of ten of the one before: 10^levels instances of a square, in
// a kilobyte of markup.
QByteArray svgInstances(int levels)
{
    QByteArray defs = "<g id=\"g0\"><rect width=\"1\" height=\"1\"/></g>";
    for (int i = 1; i <= levels; ++i) {
        defs += "<g id=\"g" + QByteArray::number(i) + "\">";
        for (int j = 0; j < 10; ++j)
            defs += "<use href=\"#g" + QByteArray::number(i - 1) + "\"/>";
        defs += "</g>";
    }
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><defs>" + defs
           + "</defs><use href=\"#g" + QByteArray::number(levels) + "\"/></svg>";
}

// A thousand boxes as large as the page, each blended into what lies behind
// it: the engine's compositor would keep a layer of the page's size for each.
QByteArray layeredBoxes()
{
    QByteArray boxes;
    for (int i = 0; i < 1000; ++i)
        boxes += "<div class=\"b\"></div>";
    return "<style>.b { position: absolute; top: 0; left: 0; width: 95vw; height: 95vh; will-change: transform; "
           "background: rgba(200, 0, 0, 0.02); mix-blend-mode: multiply }</style><p>Layers.</p>"
           + boxes;
}

// A book of five chapters: a plain one, four pictures that declare 20,000
// by 20,000 pixels each (76 KB of file), ten million SVG instances, a
// thousand blended boxes, and a plain one again.
QByteArray heavyBook()
{
    const QByteArray png = OneBitPng::png(20000, 20000);
    QByteArray pictures;
    QList<RawZip::RawEntry> entries{RawZip::stored("mimetype", "application/epub+zip")};
    QByteArray manifest;
    for (int i = 0; i < 4; ++i) {
        const QByteArray name = "p" + QByteArray::number(i) + ".png";
        pictures += "<p><img src=\"" + name + "\" alt=\"\"/></p>";
        manifest += "<item id=\"p" + QByteArray::number(i) + "\" href=\"" + name + "\" media-type=\"image/png\"/>";
        entries << RawZip::stored("OEBPS/" + name, png);
    }
    const QList<QByteArray> chapters{"first.xhtml", "pictures.xhtml", "instances.xhtml", "layers.xhtml",
                                     "last.xhtml"};
    entries << RawZip::stored("OEBPS/first.xhtml", xhtml("<p>" + firstText.toUtf8() + "</p>"))
            << RawZip::stored("OEBPS/pictures.xhtml", xhtml("<p>Four pictures.</p>" + pictures))
            << RawZip::stored("OEBPS/instances.xhtml", xhtml("<p>Instances.</p>" + svgInstances(7)))
            << RawZip::stored("OEBPS/layers.xhtml", xhtml(layeredBoxes()))
            << RawZip::stored("OEBPS/last.xhtml", xhtml("<p>" + lastText.toUtf8() + "</p>"));
    QByteArray spine;
    for (int i = 0; i < chapters.size(); ++i) {
        manifest += "<item id=\"c" + QByteArray::number(i) + "\" href=\"" + chapters[i]
                    + "\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"c" + QByteArray::number(i) + "\"/>";
    }
    entries << RawZip::stored("META-INF/container.xml",
                              "<?xml version=\"1.0\"?><container version=\"1.0\" "
                              "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                              "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
                              "</rootfiles></container>")
            << RawZip::stored("OEBPS/content.opf",
                              "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
                              "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                              "<dc:identifier id=\"id\">heavy-journey</dc:identifier><dc:title>Heavy Pages</dc:title>"
                              "<dc:language>en</dc:language></metadata><manifest>"
                              + manifest + "</manifest><spine>" + spine + "</spine></package>");
    return RawZip::zipOf(entries);
}

} // namespace

// A book of a few hundred kilobytes whose chapters would make the web engine
// hold gigabytes, read in the running program as a person reads it, with a
// screen reader listening: the chapter of pictures that declare more pixels
// than a book may is refused before anything is decoded, the chapter of ten
// million SVG instances is ended by the watch over the book's renderer, the
// chapter of a thousand blended boxes is served without their blending and
// reads as plain boxes; each refused one shows the reader's notice in its
// place, and the next chapter reads. The
// program and its web processes stay within bounds the while.
class JourneyHeavyBooksTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_books;
    Session session;
    WId window = 0;
    QSize size;
    QTimer m_sampler;
    qint64 m_peak = 0;

    // Right, as a reader turns the page, until the program tells it reads
    // the chapter at `index`.
    void turnTo(int index)
    {
        auto &[fake, profile, app, seen] = session;
        const QByteArray reads = "\"chapter_index\":" + QByteArray::number(index);
        const qsizetype from = seen.size();
        pressKeys({QStringLiteral("Right")});
        QDeadlineTimer deadline(60000);
        while (seen.indexOf(reads, from) < 0 && !deadline.hasExpired() && app.state() == QProcess::Running) {
            QTest::qWait(100);
            seen += app.readAll();
        }
        QVERIFY2(seen.indexOf(reads, from) >= 0, qPrintable(QStringLiteral("turned to chapter %1").arg(index)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_books.isValid());
        QFile book(m_books.filePath(QStringLiteral("heavy-pages.epub")));
        QVERIFY(book.open(QIODevice::WriteOnly));
        QVERIFY(book.write(heavyBook()) > 0);
        book.close();
        guestWithBooks(session, window, size, {book.fileName()});
        QVERIFY(!QTest::currentTestFailed());
        // The program and every process below it, sampled as the book is
        // read.
        connect(&m_sampler, &QTimer::timeout, this, [this] {
            m_peak = qMax(m_peak, ProcessTree::residentMemory(session.app.processId()));
        });
        m_sampler.start(100);
    }

    void heavyChaptersAreNoticesAndTheRestReads()
    {
        auto &[fake, profile, app, seen] = session;
        ScreenReaderListener listener(session);
        QVERIFY(listener.isListening());
        focusWindow(window);
        openFromShelf(window, 0);
        QVERIFY(!QTest::currentTestFailed());
        readerComes(app, seen, window);
        QVERIFY2(showsTexts(session, {firstText}, 30000), "the first chapter reads");

        // The pictures: refused by what they declare, before they are read.
        turnTo(1);
        QVERIFY2(showsTexts(session, {notice}, 30000), "the notice in place of the chapter of pictures");
        QVERIFY(seen.contains("Chapter refused for what it pulls in"));

        // Ten million instances, loading beside it: the renderer is ended
        // past its bound, and the page comes back where the reader is, the
        // chapter at fault a notice too.
        QVERIFY2(waitForOutput(app, seen, "is past its bound for", 90000), "the watch ends the renderer");
        // Loaded again alone first (the chapter of pictures, a notice, was
        // beside it), then ended again: seconds on a busy machine.
        QVERIFY(waitForOutput(app, seen, "Chapter too large to show, the page was ended for what it took", 60000));
        QVERIFY2(showsTexts(session, {notice}, 60000), "back at the chapter of pictures, its notice");
        turnTo(2);
        QVERIFY2(showsTexts(session, {notice}, 60000), "the notice in place of the chapter of instances");
        QCOMPARE(app.state(), QProcess::Running);

        // The blended boxes: served without their blending, they are plain
        // boxes, and the chapter reads.
        turnTo(3);
        QVERIFY2(showsTexts(session, {QStringLiteral("Layers.")}, 60000), "the chapter of boxes reads");
        QVERIFY(!seen.contains("Chapter refused for the layers it would draw"));

        // The book reads on.
        turnTo(4);
        QVERIFY2(showsTexts(session, {lastText}, 30000), "the next chapter reads");
        QCOMPARE(app.state(), QProcess::Running);
        QVERIFY(!seen.contains("can't be shown"));
        qInfo("The program and its web processes held at most %lld MB", m_peak >> 20);
        // A screen reader listens: the renderer may hold 640 MiB before it
        // is ended, and the program beside it some 400.
        QVERIFY2(m_peak < (qint64(1280) << 20), qPrintable(QStringLiteral("peak %1 MB").arg(m_peak >> 20)));
    }

    void cleanupTestCase()
    {
        m_sampler.stop();
        JourneySteps::endJourney(session.app, session.seen, QStringLiteral("journey-heavybooks"));
    }
};

QTEST_MAIN(JourneyHeavyBooksTest)
#include "tst_journey_heavybooks.moc"
