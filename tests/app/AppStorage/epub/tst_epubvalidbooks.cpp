// Valid EPUB 3 books that the reader used to show wrongly: spine entries
// that are pictures or drawings, fallbacks, per-entry layout and spreads,
// viewports, direction, contents entries of a picture, media types with
// parameters, obfuscated fonts and EPUB's own CSS property names. What the
// chapter reader serves for them, and what the package gives the view.

#include "epubtestbooks.h"
#include "AppStorage/epub/epubutils.h"
#include "AppStorage/library/bookfile.h"

#include <QtCore/QBuffer>
#include <QtCore/QCryptographicHash>
#include <QtGui/QImage>
#include <QtTest/QtTest>

using namespace EpubUtils;

namespace {

QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

const QByteArray svgDrawing =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
    "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 300 400\"><text x=\"10\" y=\"20\">Drawn words</text>"
    "</svg>";

// A fixed-layout book whose spine holds a document, pictures of each kind,
// a drawing, entries that fall back and entries that cannot be shown.
QMap<QString, QByteArray> pictureBook()
{
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("OPS/package.opf");
    entries["OPS/package.opf"] =
        "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
        "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<dc:identifier id=\"id\">urn:uuid:0b4c6e1e-0f4b-4b8b-9c1e-3f5a8d2e7c10</dc:identifier>"
        "<dc:title>Pictures</dc:title><dc:language>en</dc:language>"
        "<meta property=\"rendition:layout\">pre-paginated</meta></metadata><manifest>"
        "<item id=\"doc\" href=\"page.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"png\" href=\"img/a.png\" media-type=\"image/png\"/>"
        "<item id=\"jpg\" href=\"img/b.jpg\" media-type=\"image/jpeg\"/>"
        "<item id=\"svg\" href=\"img/c.svg\" media-type=\"image/svg+xml\"/>"
        "<item id=\"json\" href=\"data/d.json\" media-type=\"application/json\" fallback=\"xml\"/>"
        "<item id=\"xml\" href=\"data/d.dtbook\" media-type=\"application/x-dtbook+xml\" fallback=\"fb\"/>"
        "<item id=\"fb\" href=\"img/fallback.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"lone\" href=\"data/e.json\" media-type=\"application/json\"/>"
        "<item id=\"loop\" href=\"data/f.json\" media-type=\"application/json\" fallback=\"loop2\"/>"
        "<item id=\"loop2\" href=\"data/g.json\" media-type=\"application/json\" fallback=\"loop\"/>"
        "<item id=\"gone\" href=\"missing.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"tiff\" href=\"img/h.tiff\" media-type=\"image/tiff\" fallback=\"png\"/>"
        "<item id=\"ogg\" href=\"audio/i.ogg\" media-type=\"audio/ogg; codecs=opus\"/>"
        "</manifest><spine>"
        "<itemref idref=\"doc\"/><itemref idref=\"png\"/><itemref idref=\"jpg\"/><itemref idref=\"svg\"/>"
        "<itemref idref=\"json\"/><itemref idref=\"lone\"/><itemref idref=\"loop\"/><itemref idref=\"gone\"/>"
        "</spine></package>";
    entries["OPS/page.xhtml"] = EpubTest::chapter("Page", "<p>Text</p>");
    entries["OPS/img/a.png"] = pngOf(60, 80);
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        entries["OPS/img/b.jpg"] = bytes;
    }
    entries["OPS/img/c.svg"] = svgDrawing;
    entries["OPS/data/d.json"] = "{\"a\": 1}";
    entries["OPS/data/d.dtbook"] = "<dtbook/>";
    entries["OPS/img/fallback.xhtml"] = EpubTest::chapter("Fallback", "<p>Shown instead</p><img src=\"a.png\"/>");
    entries["OPS/data/e.json"] = "{}";
    entries["OPS/data/f.json"] = "{}";
    entries["OPS/data/g.json"] = "{}";
    entries["OPS/img/h.tiff"] = "II*\0not really";
    entries["OPS/audio/i.ogg"] = "OggS";
    return entries;
}

ReadEpubArchiveOptions optionsFor(const QString &file, const OpfMetadata &opf, const QString &path)
{
    ReadEpubArchiveOptions options;
    options.bookUrl = QUrl::fromLocalFile(file);
    options.chapterPath = path;
    options.manifestContents = opf.manifest.value(opf.manifestIdsByHref.value(path));
    options.manifest = opf.manifest;
    options.isFixedLayout = opf.isFixedLayout;
    const qsizetype index = opf.chapterPaths.indexOf(path);
    options.isSpineItem = index >= 0;
    if (index >= 0)
        options.itemLayout = opf.itemLayouts.value(index);
    options.obfuscatedFonts = opf.obfuscatedFonts;
    options.uniqueIdentifier = opf.uniqueIdentifier;
    options.identifiers = opf.identifiers;
    options.viewportSize = opf.viewportSize;
    options.scriptNonce = QStringLiteral("n0nce");
    return options;
}

// The entries of a book whose package (OPS/package.opf) holds these
// metadata, manifest and spine, with a one-line chapter at OPS/c1.xhtml.
QMap<QString, QByteArray> packageEntries(const QByteArray &metadata, const QByteArray &manifest,
                                         const QByteArray &spine)
{
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("OPS/package.opf");
    entries["OPS/package.opf"] = "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata>"
                                 + metadata + "</metadata><manifest>" + manifest + "</manifest><spine>" + spine
                                 + "</spine></package>";
    entries["OPS/c1.xhtml"] = EpubTest::chapter("One", "<p>One</p>");
    return entries;
}

QByteArray obfuscated(const QByteArray &font, FontObfuscation method, const QByteArray &key)
{
    // The method is its own inverse.
    return deobfuscatedFont(font, method, key);
}

} // namespace

class TestEpubValidBooks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void spineEntriesShownAsPages_data();
    void spineEntriesShownAsPages();
    void pictureOfItsOwnPage();
    void pictureFallback();
    void mediaTypeParameters();
    void itemLayoutsAndSpreads();
    void itemLayoutMarks();
    void directionFromLanguage_data();
    void directionFromLanguage();
    void viewportContent_data();
    void viewportContent();
    void packageViewport();
    void packageFlow_data();
    void narrationClasses_data();
    void narrationClasses();
    void packageFlow();
    void contentsEntryOfAPicture();
    void fontObfuscation_data();
    void fontObfuscation();
    void obfuscatedSampleBook();
    void cssNames_data();
    void cssNames();
    void cssNamesInDocuments();
    void titleInItsDirection();
    void titleTakesThePackagesDirection_data();
    void titleTakesThePackagesDirection();
    void onlyManifestFilesServed_data();
    void drawingStyleSheets_data();
    void drawingStyleSheets();
    void scriptedAndForeignFallbacks_data();
    void scriptedAndForeignFallbacks();
    void onlyManifestFilesServed();
    void namesInAnyUnicodeForm_data();
    void namesInAnyUnicodeForm();
    void centredItemsMarked_data();
    void centredItemsMarked();

private:
    QTemporaryDir m_dir;
};

void TestEpubValidBooks::spineEntriesShownAsPages_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("holds");
    QTest::addColumn<QByteArray>("lacks");
    QTest::newRow("document") << "OPS/page.xhtml" << QByteArray("<p>Text</p>") << QByteArray("can’t be shown");
    QTest::newRow("png") << "OPS/img/a.png"
                         << QByteArray("<img src=\"a.png?paperloom-picture\" alt=\"\"/>") << QByteArray("\x89PNG");
    QTest::newRow("png sized") << "OPS/img/a.png" << QByteArray("content=\"width=60, height=80\"") << QByteArray();
    QTest::newRow("jpeg") << "OPS/img/b.jpg" << QByteArray("<img src=\"b.jpg?paperloom-picture\"")
                          << QByteArray("can’t be shown");
    QTest::newRow("svg inlined") << "OPS/img/c.svg"
                                 << QByteArray("<body><svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 300 400\">")
                                 << QByteArray("<!DOCTYPE svg");
    QTest::newRow("svg sized") << "OPS/img/c.svg" << QByteArray("content=\"width=300, height=400\"") << QByteArray();
    QTest::newRow("fallback chain") << "OPS/data/d.json" << QByteArray("<p>Shown instead</p>")
                                    << QByteArray("can’t be shown");
    QTest::newRow("fallback elsewhere gets a base") << "OPS/data/d.json"
                                                    << QByteArray("<base xmlns=\"http://www.w3.org/1999/xhtml\" "
                                                                  "href=\"../img/fallback.xhtml\"/>")
                                                    << QByteArray();
    QTest::newRow("no fallback") << "OPS/data/e.json" << QByteArray("This part of the book can’t be shown.")
                                 << QByteArray("{}");
    QTest::newRow("fallback loop") << "OPS/data/f.json" << QByteArray("This part of the book can’t be shown.")
                                   << QByteArray();
    QTest::newRow("missing file") << "OPS/missing.xhtml" << QByteArray("This part of the book can’t be shown.")
                                  << QByteArray();
}

void TestEpubValidBooks::spineEntriesShownAsPages()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, holds);
    QFETCH(QByteArray, lacks);
    const QString file = EpubTest::writeEpub(m_dir, "pictures.epub", pictureBook());
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(file));
    QVERIFY2(opf.error.isEmpty(), qPrintable(opf.error));
    QVERIFY(opf.chapterPaths.contains(path));
    const EpubChapterParseNode node = readEpubArchive(optionsFor(file, opf, path));
    // Every spine entry is a page for the reader's scripts (of the fixed
    // form here): never a failure the view would wait on.
    QCOMPARE(node.statusCode, 200);
    QVERIFY(node.error.isEmpty());
    QCOMPARE(node.mimeType, QString("application/xhtml+xml"));
    QVERIFY(node.content.contains("name=\"paperloom-form\" content=\"fixed\""));
    QVERIFY(node.content.contains("'nonce-n0nce'"));
    QVERIFY2(node.content.contains(holds), node.content.constData());
    if (!lacks.isEmpty())
        QVERIFY2(!node.content.contains(lacks), node.content.constData());
    // The page parses as XHTML.
    QXmlStreamReader xml(node.content);
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
}

void TestEpubValidBooks::pictureOfItsOwnPage()
{
    // The page of a picture asks for the picture as an entry of its own.
    const auto book = pictureBook();
    const QString file = EpubTest::writeEpub(m_dir, "pictures.epub", book);
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(file));
    ReadEpubArchiveOptions options = optionsFor(file, opf, "OPS/img/a.png");
    options.isSpineItem = false;
    const EpubChapterParseNode node = readEpubArchive(options);
    QCOMPARE(node.statusCode, 200);
    QCOMPARE(node.mimeType, QString("image/png"));
    QCOMPARE(node.content, book.value("OPS/img/a.png"));
}

void TestEpubValidBooks::pictureFallback()
{
    const auto book = pictureBook();
    const QString file = EpubTest::writeEpub(m_dir, "pictures.epub", book);
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(file));
    const EpubChapterParseNode node = readEpubArchive(optionsFor(file, opf, "OPS/img/h.tiff"));
    QCOMPARE(node.statusCode, 200);
    QCOMPARE(node.mimeType, QString("image/png"));
    QCOMPARE(node.content, book.value("OPS/img/a.png"));
}

void TestEpubValidBooks::mediaTypeParameters()
{
    const QString file = EpubTest::writeEpub(m_dir, "pictures.epub", pictureBook());
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(file));
    const EpubChapterParseNode node = readEpubArchive(optionsFor(file, opf, "OPS/audio/i.ogg"));
    QCOMPARE(node.statusCode, 200);
    QCOMPARE(node.mimeType, QString("audio/ogg"));
}

void TestEpubValidBooks::itemLayoutsAndSpreads()
{
    const QByteArray opfText =
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata/><manifest>"
        "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"b\" href=\"b.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "</manifest><spine>"
        "<itemref idref=\"a\" properties=\"rendition:layout-reflowable  rendition:spread-none\"/>"
        "<itemref idref=\"b\" properties=\"rendition:layout-pre-paginated\trendition:spread-both "
        "rendition:page-spread-center\"/>"
        "<itemref idref=\"c\" properties=\"rendition:spread-sideways page-spread-left\"/>"
        "</spine></package>";
    const OpfMetadata opf = parseOpfContents(opfText, "OPS/p.opf");
    QCOMPARE(opf.itemLayouts, QList<QString>({"reflowable", "pre-paginated", ""}));
    QCOMPARE(opf.itemSpreads, QList<QString>({"none", "both", ""}));
    QCOMPARE(opf.pageSpreads, QList<QString>({"auto", "center", "left"}));
}

void TestEpubValidBooks::itemLayoutMarks()
{
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("p.opf");
    entries["p.opf"] = "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata/><manifest>"
                       "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>"
                       "</manifest><spine><itemref idref=\"a\"/></spine></package>";
    entries["a.xhtml"] = EpubTest::chapter("A", "<p>Some text</p>");
    const QString file = EpubTest::writeEpub(m_dir, "layouts.epub", entries);
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(file));
    ReadEpubArchiveOptions options = optionsFor(file, opf, "a.xhtml");

    // Flowing text in a book of pages: the fixed form, marked (its scripts
    // lay it out in screens of the reading area).
    options.isFixedLayout = true;
    options.itemLayout = "reflowable";
    QByteArray page = readEpubArchive(options).content;
    QVERIFY(page.contains("<meta xmlns=\"http://www.w3.org/1999/xhtml\" name=\"paperloom-layout\" "
                          "content=\"reflowable\"/>"));
    QVERIFY(page.contains("name=\"paperloom-form\" content=\"fixed\""));
    QVERIFY(!page.contains("Paperloom-after.css"));

    // A page of fixed layout in a flowing book: the fixed form, marked.
    options.isFixedLayout = false;
    options.itemLayout = "pre-paginated";
    page = readEpubArchive(options).content;
    QVERIFY(page.contains("content=\"pre-paginated\"/>"));
    QVERIFY(page.contains("name=\"paperloom-form\" content=\"fixed\""));
    QVERIFY(!page.contains("Paperloom-after.css"));
    QVERIFY(!page.contains("Paperloom-before.css"));

    // Its own layout where it is the book's: no mark.
    options.itemLayout = "reflowable";
    page = readEpubArchive(options).content;
    QVERIFY(!page.contains("paperloom-layout"));
    QVERIFY(page.contains("Paperloom-after.css"));
}

void TestEpubValidBooks::directionFromLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("direction");
    QTest::newRow("arabic") << "ar" << "" << "rtl";
    QTest::newRow("hebrew with region") << "he-IL" << "" << "rtl";
    QTest::newRow("persian") << "fa" << "default" << "rtl";
    QTest::newRow("urdu") << "UR" << "" << "rtl";
    QTest::newRow("english") << "en" << "" << "ltr";
    QTest::newRow("arabic said ltr") << "ar" << "ltr" << "ltr";
    QTest::newRow("english said rtl") << "en" << "rtl" << "rtl";
    QTest::newRow("armenian is not arabic") << "hy" << "" << "ltr";
}

void TestEpubValidBooks::directionFromLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, attribute);
    QFETCH(QString, direction);
    const QString spine = attribute.isEmpty() ? QString("<spine>")
                                              : QString("<spine page-progression-direction=\"%1\">").arg(attribute);
    const QString opfText = QString("<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata "
                                    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:language>%1</dc:language>"
                                    "</metadata><manifest><item id=\"a\" href=\"a.xhtml\" "
                                    "media-type=\"application/xhtml+xml\"/></manifest>%2<itemref idref=\"a\"/>"
                                    "</spine></package>")
                                .arg(language, spine);
    QCOMPARE(parseOpfContents(opfText.toUtf8(), "p.opf").pageProgressionDirection, direction);
}

void TestEpubValidBooks::viewportContent_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QSizeF>("size");
    QTest::newRow("plain") << "width=600, height=800" << QSizeF(600, 800);
    QTest::newRow("pixels and semicolons") << "width=600px; height=800px" << QSizeF(600, 800);
    QTest::newRow("entry without =") << "width=600, height=800, user-scalable" << QSizeF(600, 800);
    QTest::newRow("entry without = first") << "initial-scale, width = 600 , height= 800" << QSizeF(600, 800);
    QTest::newRow("first width wins") << "width=600, height=800, width=1200" << QSizeF(600, 800);
    QTest::newRow("first readable wins") << "width=wide, width=500, height=700" << QSizeF(500, 700);
    // A viewport's sizes are pixels: whatever unit follows the number is
    // ignored, so a page in millimetres is drawn as large as one in pixels.
    QTest::newRow("pixels and millimetres") << "width=1000px, height=600mm" << QSizeF(1000, 600);
    QTest::newRow("millimetres") << "width=420mm, height=600mm" << QSizeF(420, 600);
    QTest::newRow("centimetres") << "width=10cm, height=20CM" << QSizeF(10, 20);
    QTest::newRow("inches and points") << "width=5in, height=360pt" << QSizeF(5, 360);
    QTest::newRow("picas and quarters") << "width=30pc, height=1016q" << QSizeF(30, 1016);
    QTest::newRow("a unit after a blank") << "width=600 mm, height=800 px" << QSizeF(600, 800);
    QTest::newRow("fractions") << "width=600.5mm, height=.5in" << QSizeF(600.5, 0.5);
    QTest::newRow("relative units") << "width=50vw, height=80%" << QSizeF(50, 80);
    QTest::newRow("font units") << "width=40em, height=60rem" << QSizeF(40, 60);
    QTest::newRow("no number") << "width=mm, height=800" << QSizeF();
    QTest::newRow("device width") << "width=device-width, height=800" << QSizeF();
    QTest::newRow("height missing") << "width=600" << QSizeF();
    QTest::newRow("nothing") << "" << QSizeF();
    QTest::newRow("negative") << "width=-600, height=800" << QSizeF();
}

void TestEpubValidBooks::viewportContent()
{
    QFETCH(QString, content);
    QFETCH(QSizeF, size);
    QCOMPARE(viewportContentSize(content), size);
    const QByteArray page = "<html><head><meta name=\"viewport\" content=\"" + content.toUtf8()
                            + "\"/></head><body></body></html>";
    QCOMPARE(declaredPageSize(page), size);
}

void TestEpubValidBooks::packageViewport()
{
    const QByteArray opfText =
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata>"
        "<meta property=\"rendition:viewport\">width=1200, height=1600</meta></metadata><manifest/><spine/></package>";
    QCOMPARE(parseOpfContents(opfText, "p.opf").viewportSize, QSizeF(1200, 1600));
}

void TestEpubValidBooks::packageFlow_data()
{
    QTest::addColumn<QString>("meta");
    QTest::addColumn<QString>("flow");
    QTest::newRow("continuous") << "<meta property=\"rendition:flow\">scrolled-continuous</meta>"
                                << "scrolled-continuous";
    QTest::newRow("doc, spaced and in capitals") << "<meta property=\"rendition:flow\"> Scrolled-Doc </meta>"
                                                 << "scrolled-doc";
    QTest::newRow("paginated") << "<meta property=\"rendition:flow\">paginated</meta>" << "paginated";
    QTest::newRow("first counts") << "<meta property=\"rendition:flow\">scrolled-doc</meta>"
                                     "<meta property=\"rendition:flow\">paginated</meta>"
                                  << "scrolled-doc";
    QTest::newRow("nothing said") << "" << "";
}

void TestEpubValidBooks::narrationClasses_data()
{
    QTest::addColumn<QString>("active");
    QTest::addColumn<QString>("playback");
    QTest::addColumn<QString>("activeRead");
    QTest::addColumn<QString>("playbackRead");
    QTest::newRow("both") << "now-read" << "reading-aloud" << "now-read" << "reading-aloud";
    QTest::newRow("blanks around") << "  now-read\n" << "" << "now-read" << "";
    QTest::newRow("the old convention") << "-epub-media-overlay-active" << "" << "-epub-media-overlay-active" << "";
    QTest::newRow("two names") << "now read" << "a b" << "" << "";
    QTest::newRow("the reader's own") << "plm-highlight" << "paperloom-scroll-on" << "" << "";
    QTest::newRow("not a name") << "1st" << "x:y" << "" << "";
    QTest::newRow("none") << "" << "" << "" << "";
}

void TestEpubValidBooks::narrationClasses()
{
    QFETCH(QString, active);
    QFETCH(QString, playback);
    QFETCH(QString, activeRead);
    QFETCH(QString, playbackRead);
    QString meta;
    if (!active.isEmpty())
        meta += "<meta property=\"media:active-class\">" + active + "</meta>";
    if (!playback.isEmpty())
        meta += "<meta property=\"media:playback-active-class\">" + playback + "</meta>";
    const QString opfText = "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata>" + meta
                            + "</metadata><manifest/><spine/></package>";
    const OpfMetadata opf = parseOpfContents(opfText.toUtf8(), "p.opf");
    QCOMPARE(opf.mediaActiveClass, activeRead);
    QCOMPARE(opf.mediaPlaybackActiveClass, playbackRead);
}

void TestEpubValidBooks::packageFlow()
{
    QFETCH(QString, meta);
    QFETCH(QString, flow);
    const QString opfText = "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata>" + meta
                            + "</metadata><manifest/><spine/></package>";
    QCOMPARE(parseOpfContents(opfText.toUtf8(), "p.opf").flow, flow);
}

void TestEpubValidBooks::contentsEntryOfAPicture()
{
    const QByteArray nav =
        "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\"><body>"
        "<nav epub:type=\"toc\"><ol><li><a href=\"a.xhtml\"><img src=\"t1.png\" alt=\" Chapter   One \"/></a></li>"
        "<li><a href=\"b.xhtml\">Two <img src=\"t2.png\" alt=\"ignored\"/></a></li></ol></nav></body></html>";
    const auto root = parseEpub3TableOfContents("OPS/nav.xhtml", nav);
    QCOMPARE(root->children.size(), 2);
    QCOMPARE(root->children[0]->title, QString("Chapter One"));
    QCOMPARE(root->children[1]->title, QString("Two"));
}

void TestEpubValidBooks::fontObfuscation_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<int>("mixed");
    QTest::newRow("idpf") << int(FontObfuscation::Idpf) << "http://www.idpf.org/2008/embedding" << 1040;
    QTest::newRow("adobe") << int(FontObfuscation::Adobe) << "http://ns.adobe.com/pdf/enc#RC" << 1024;
}

void TestEpubValidBooks::fontObfuscation()
{
    QFETCH(int, method);
    QFETCH(QString, algorithm);
    QFETCH(int, mixed);
    const auto how = FontObfuscation(method);
    const QString identifier = "urn:uuid:0b4c6e1e-0f4b-4b8b-9c1e-3f5a8d2e7c10";
    QByteArray font = "OTTO";
    for (int i = 0; font.size() < 3000; ++i)
        font += char(i * 7);
    QByteArray key;
    if (how == FontObfuscation::Idpf) {
        // The key is the SHA-1 of the identifier without its white space.
        key = QCryptographicHash::hash(identifier.toUtf8(), QCryptographicHash::Sha1);
        QCOMPARE(fontObfuscationKey(how, " urn:uuid:0b4c6e1e-0f4b-4b8b-9c1e-\n3f5a8d2e7c10\t", {}), key);
    } else {
        key = QByteArray::fromHex("0b4c6e1e0f4b4b8b9c1e3f5a8d2e7c10");
        QCOMPARE(fontObfuscationKey(how, "not a uuid", {"isbn", identifier}), key);
    }
    const QByteArray stored = obfuscated(font, how, key);
    QVERIFY(stored.left(mixed) != font.left(mixed));
    QCOMPARE(stored.mid(mixed), font.mid(mixed));

    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("OPS/p.opf");
    entries["META-INF/encryption.xml"] =
        "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
        "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData><enc:EncryptionMethod Algorithm=\""
        + algorithm.toUtf8()
        + "\"/><enc:CipherData><enc:CipherReference URI=\"OPS/fonts/My%20Font.otf\"/></enc:CipherData>"
          "</enc:EncryptedData></encryption>";
    entries["OPS/p.opf"] = "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"u\">"
                           "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:identifier id=\"other\">isbn"
                           "</dc:identifier><dc:identifier id=\"u\">"
                           + identifier.toUtf8()
                           + "</dc:identifier></metadata><manifest><item id=\"f\" href=\"fonts/My Font.otf\" "
                             "media-type=\"font/otf\"/><item id=\"g\" href=\"fonts/plain.otf\" media-type=\"font/otf\"/>"
                             "</manifest><spine/></package>";
    entries["OPS/fonts/My Font.otf"] = stored;
    entries["OPS/fonts/plain.otf"] = stored;
    const QString file = EpubTest::writeEpub(m_dir, "fonts.epub", entries);
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(file));
    QCOMPARE(opf.uniqueIdentifier, identifier);
    QCOMPARE(opf.obfuscatedFonts.value("OPS/fonts/My Font.otf"), how);
    const EpubChapterParseNode node = readEpubArchive(optionsFor(file, opf, "OPS/fonts/My Font.otf"));
    QCOMPARE(node.statusCode, 200);
    QCOMPARE(node.content, font);
    // A font not listed is served as stored.
    QCOMPARE(readEpubArchive(optionsFor(file, opf, "OPS/fonts/plain.otf")).content, stored);
}

void TestEpubValidBooks::obfuscatedSampleBook()
{
    const QString file = QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/epub/wasteland-otf-obf.epub");
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(file));
    QVERIFY2(opf.error.isEmpty(), qPrintable(opf.error));
    QCOMPARE(opf.obfuscatedFonts.size(), 3);
    const QString font = "EPUB/OldStandard-Regular.obf.otf";
    QCOMPARE(opf.obfuscatedFonts.value(font), FontObfuscation::Idpf);
    EpubArchive archive(QUrl::fromLocalFile(file));
    QVERIFY(!archive.fileData(font).startsWith("OTTO"));
    const EpubChapterParseNode node = readEpubArchive(optionsFor(file, opf, font));
    QCOMPARE(node.statusCode, 200);
    // An OpenType font with CFF outlines starts so.
    QVERIFY2(node.content.startsWith("OTTO"), node.content.left(8).toHex().constData());
}

void TestEpubValidBooks::cssNames_data()
{
    QTest::addColumn<QByteArray>("css");
    QTest::addColumn<QByteArray>("served");
    QTest::newRow("writing mode") << QByteArray("html { -epub-writing-mode: vertical-rl; }")
                                  << QByteArray("html { writing-mode: vertical-rl; }");
    QTest::newRow("several") << QByteArray("p{-epub-text-orientation:upright;-epub-hyphens:auto}")
                             << QByteArray("p{text-orientation:upright;-webkit-hyphens:auto}");
    QTest::newRow("old value") << QByteArray("p { -epub-text-orientation: vertical-right }")
                               << QByteArray("p { text-orientation: mixed }");
    QTest::newRow("emphasis") << QByteArray("em { -epub-text-emphasis-style: filled sesame !important; }")
                              << QByteArray("em { -webkit-text-emphasis-style: filled sesame !important; }");
    QTest::newRow("combine") << QByteArray("span { -epub-text-combine: horizontal 2; }")
                             << QByteArray("span { -webkit-text-combine: horizontal; }");
    QTest::newRow("fullwidth") << QByteArray("b { -epub-text-transform: -epub-fullwidth }")
                               << QByteArray("b { text-transform: full-width }");
    QTest::newRow("breaks and last line")
        << QByteArray("p { -epub-line-break: strict; -epub-word-break: keep-all; -epub-text-align-last: right }")
        << QByteArray("p { line-break: strict; word-break: keep-all; text-align-last: right }");
    QTest::newRow("selector stays") << QByteArray(".-epub-media-overlay-active { color: red }")
                                    << QByteArray(".-epub-media-overlay-active { color: red }");
    QTest::newRow("unknown stays") << QByteArray("p { -epub-something: 1 }") << QByteArray("p { -epub-something: 1 }");
}

void TestEpubValidBooks::cssNames()
{
    QFETCH(QByteArray, css);
    QFETCH(QByteArray, served);
    QCOMPARE(withEngineCssNames(css), served);
    QCOMPARE(withEngineCssNames(css + "\n"), served + "\n");

    // A style sheet of the book is served so.
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("p.opf");
    entries["p.opf"] = "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata/><manifest>"
                       "<item id=\"s\" href=\"s.css\" media-type=\"text/css\"/></manifest><spine/></package>";
    entries["s.css"] = css;
    const QString file = EpubTest::writeEpub(m_dir, "css.epub", entries);
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(file));
    QCOMPARE(readEpubArchive(optionsFor(file, opf, "s.css")).content, served);
}

void TestEpubValidBooks::cssNamesInDocuments()
{
    const QByteArray body = "<p style=\"-epub-text-combine: horizontal\">Text about -epub-writing-mode: "
                            "vertical-rl; and more</p><p style='color:red;-epub-writing-mode:vertical-lr'>x</p>";
    const QByteArray chapter = "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                               "<style>html { -epub-writing-mode: vertical-rl; }</style><!-- -epub-hyphens: auto -->"
                               "</head><body>" + body + "</body></html>";
    const QByteArray served = withEngineCssNamesInDocument(chapter);
    QVERIFY(served.contains("<style>html { writing-mode: vertical-rl; }</style>"));
    QVERIFY(served.contains("style=\"-webkit-text-combine: horizontal\""));
    QVERIFY(served.contains("style='color:red;writing-mode:vertical-lr'"));
    // The text and the comments stay as they are.
    QVERIFY(served.contains("Text about -epub-writing-mode: vertical-rl; and more"));
    QVERIFY(served.contains("<!-- -epub-hyphens: auto -->"));

    // A spine chapter's text offsets are those of the book's file.
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("p.opf");
    entries["p.opf"] = "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata/><manifest>"
                       "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
                       "<spine><itemref idref=\"a\"/></spine></package>";
    entries["a.xhtml"] = chapter;
    const QString file = EpubTest::writeEpub(m_dir, "cssdoc.epub", entries);
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(file));
    const EpubChapterParseNode node = readEpubArchive(optionsFor(file, opf, "a.xhtml"));
    QVERIFY(node.content.contains("writing-mode: vertical-rl; }</style>"));
    QCOMPARE(extractParagraphsFromXhtml(node.content), extractParagraphsFromXhtml(chapter));
}

void TestEpubValidBooks::titleInItsDirection()
{
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("p.opf");
    entries["p.opf"] =
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title dir=\"rtl\">2024 ABC</dc:title>"
        "<dc:creator dir=\"rtl\">Some One</dc:creator><dc:creator>Other</dc:creator>"
        "<dc:language>en</dc:language></metadata><manifest><item id=\"a\" href=\"a.xhtml\" "
        "media-type=\"application/xhtml+xml\"/></manifest><spine><itemref idref=\"a\"/></spine></package>";
    entries["a.xhtml"] = EpubTest::chapter("A", "<p>x</p>");
    const QString file = EpubTest::writeEpub(m_dir, "direction.epub", entries);
    const BookFile::Info info = BookFile::read(file);
    const QString rle = QString(QChar(0x200F)) + QChar(0x202B);
    const QString pdf(QChar(0x202C));
    QCOMPARE(info.title, rle + "2024 ABC" + pdf);
    QVERIFY(info.title.isRightToLeft());
    QCOMPARE(info.authors, QStringList({rle + "Some One" + pdf, "Other"}));
}

void TestEpubValidBooks::titleTakesThePackagesDirection_data()
{
    QTest::addColumn<QString>("packageDir");
    QTest::addColumn<QString>("titleDir");
    QTest::addColumn<bool>("rtl");
    QTest::newRow("package rtl, title says nothing") << "rtl" << "" << true;
    QTest::newRow("package RTL in capitals") << "RTL" << "" << true;
    QTest::newRow("package rtl, title ltr") << "rtl" << "ltr" << false;
    QTest::newRow("package rtl, title auto") << "rtl" << "auto" << false;
    QTest::newRow("package ltr, title rtl") << "ltr" << "rtl" << true;
    QTest::newRow("package says nothing") << "" << "" << false;
}

void TestEpubValidBooks::titleTakesThePackagesDirection()
{
    QFETCH(QString, packageDir);
    QFETCH(QString, titleDir);
    QFETCH(bool, rtl);
    const auto dirAttribute = [](const QString &dir) {
        return dir.isEmpty() ? QByteArray() : " dir=\"" + dir.toUtf8() + "\"";
    };
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("p.opf");
    entries["p.opf"] = "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"" + dirAttribute(packageDir)
                       + "><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title"
                       + dirAttribute(titleDir) + ">2024 ABC</dc:title><dc:creator" + dirAttribute(titleDir)
                       + ">Some One</dc:creator><dc:language>en</dc:language></metadata><manifest><item id=\"a\" "
                         "href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/></manifest><spine><itemref "
                         "idref=\"a\"/></spine></package>";
    entries["a.xhtml"] = EpubTest::chapter("A", "<p>x</p>");
    const QString file = EpubTest::writeEpub(m_dir, "packagedirection.epub", entries);
    const BookFile::Info info = BookFile::read(file);
    const QString marks = QString(QChar(0x200F)) + QChar(0x202B);
    const QString pop(QChar(0x202C));
    QCOMPARE(info.title, rtl ? marks + "2024 ABC" + pop : QString("2024 ABC"));
    QCOMPARE(info.title.isRightToLeft(), rtl);
    QCOMPARE(info.authors, QStringList({rtl ? marks + "Some One" + pop : QString("Some One")}));
}

void TestEpubValidBooks::drawingStyleSheets_data()
{
    QTest::addColumn<QByteArray>("prolog");
    QTest::addColumn<QByteArray>("link");
    const QByteArray css = "<link rel=\"stylesheet\" type=\"text/css\" href=\"../css/fonts.css\"/>";
    QTest::newRow("css") << QByteArray("<?xml-stylesheet type=\"text/css\" href=\"../css/fonts.css\"?>") << css;
    QTest::newRow("single quotes, no type") << QByteArray("<?xml-stylesheet href='../css/fonts.css'?>") << css;
    QTest::newRow("after a doctype")
        << QByteArray("<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"x.dtd\">\n"
                      "<?xml-stylesheet href=\"../css/fonts.css\" type=\"text/css\"?>")
        << css;
    QTest::newRow("media") << QByteArray("<?xml-stylesheet href=\"a.css\" media=\"screen\"?>")
                           << QByteArray("<link rel=\"stylesheet\" type=\"text/css\" href=\"a.css\" media=\"screen\"/>");
    QTest::newRow("quote in a value") << QByteArray("<?xml-stylesheet href='a\"b.css'?>")
                                      << QByteArray("href=\"a&quot;b.css\"");
    // Values with markup in them are not plainly a style sheet's.
    QTest::newRow("reference in a value") << QByteArray("<?xml-stylesheet href='a&amp;b.css'?>") << QByteArray();
    QTest::newRow("transform") << QByteArray("<?xml-stylesheet type=\"text/xsl\" href=\"t.xsl\"?>") << QByteArray();
    QTest::newRow("alternate") << QByteArray("<?xml-stylesheet alternate=\"yes\" href=\"a.css\"?>") << QByteArray();
    QTest::newRow("not pseudo-attributes") << QByteArray("<?xml-stylesheet href=a.css?>") << QByteArray();
    QTest::newRow("another target") << QByteArray("<?xml-stylesheets href=\"a.css\"?>") << QByteArray();
}

void TestEpubValidBooks::drawingStyleSheets()
{
    QFETCH(QByteArray, prolog);
    QFETCH(QByteArray, link);
    const QByteArray svg = "<?xml version=\"1.0\"?>\n" + prolog
                           + "\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 300 400\">"
                             "<text class=\"it\" x=\"10\" y=\"20\">Drawn words</text></svg>";
    for (const bool fixed : {true, false}) {
        const QByteArray page = svgPage(svg, fixed);
        const qsizetype headEnd = page.indexOf("</head>");
        if (link.isEmpty())
            QVERIFY2(!page.left(headEnd).contains("<link"), page.constData());
        else
            QVERIFY2(page.left(headEnd).contains(link), page.constData());
        // The page stays well-formed.
        QXmlStreamReader xml(page);
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString() + "\n" + page));
    }
}

void TestEpubValidBooks::onlyManifestFilesServed_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("listed picture") << "OPS/img/listed.png" << 200;
    QTest::newRow("listed with an escaped name") << "OPS/img/with space.png" << 200;
    QTest::newRow("picture only in the archive") << "OPS/img/red.png" << 404;
    QTest::newRow("style sheet only in the archive") << "OPS/extra.css" << 404;
    QTest::newRow("package document") << "OPS/package.opf" << 404;
    QTest::newRow("container") << "META-INF/container.xml" << 404;
    QTest::newRow("spine chapter") << "OPS/c1.xhtml" << 200;
}

void TestEpubValidBooks::onlyManifestFilesServed()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("OPS/package.opf");
    entries["OPS/package.opf"] =
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata/><manifest>"
        "<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"p\" href=\"img/listed.png\" media-type=\"image/png\"/>"
        "<item id=\"q\" href=\"img/with%20space.png\" media-type=\"image/png\"/>"
        "</manifest><spine><itemref idref=\"c1\"/></spine></package>";
    entries["OPS/c1.xhtml"] = EpubTest::chapter("One", "<p><img src=\"img/listed.png\"/><img src=\"img/red.png\"/></p>");
    entries["OPS/img/listed.png"] = pngOf(4, 4);
    entries["OPS/img/with space.png"] = pngOf(4, 4);
    entries["OPS/img/red.png"] = pngOf(4, 4);
    entries["OPS/extra.css"] = "p { color: red }";
    const QString file = EpubTest::writeEpub(m_dir, "manifest.epub", entries);
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(file));
    QVERIFY2(opf.error.isEmpty(), qPrintable(opf.error));
    const EpubChapterParseNode node = readEpubArchive(optionsFor(file, opf, path));
    QCOMPARE(node.statusCode, status);
    if (status == 200) {
        QVERIFY(!node.content.isEmpty());
        QVERIFY(node.error.isEmpty());
    } else {
        QVERIFY(node.content.isEmpty());
        QVERIFY(node.mimeType.isEmpty());
        QVERIFY2(node.error.startsWith("Not in the book's manifest: "), qPrintable(node.error));
    }
}

void TestEpubValidBooks::scriptedAndForeignFallbacks_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("holds");
    QTest::addColumn<QByteArray>("lacks");
    QTest::addColumn<QString>("shown");
    QTest::newRow("scripted, with a fallback") << "OPS/scripted.xhtml" << QByteArray("<p>Without scripts</p>")
                                               << QByteArray("<p>Needs scripts</p>") << QString("OPS/plain.xhtml");
    QTest::newRow("scripted, fallback chain") << "OPS/scripted2.xhtml" << QByteArray("<p>Without scripts</p>")
                                              << QByteArray("Needs scripts") << QString("OPS/plain.xhtml");
    QTest::newRow("scripted, no fallback") << "OPS/alone.xhtml" << QByteArray("<p>Scripted alone</p>")
                                           << QByteArray("can’t be shown") << QString("OPS/alone.xhtml");
    QTest::newRow("scripted among other properties") << "OPS/svgprop.xhtml" << QByteArray("<p>Without scripts</p>")
                                                     << QByteArray("Needs scripts") << QString("OPS/plain.xhtml");
    QTest::newRow("foreign XML, with a fallback") << "OPS/book.xml" << QByteArray("<p>The book as XHTML</p>")
                                                  << QByteArray("<chapter>") << QString("OPS/book.xhtml");
    QTest::newRow("foreign XML, no fallback") << "OPS/other.xml"
                                              << QByteArray("This part of the book can’t be shown.")
                                              << QByteArray("<record>") << QString("");
    QTest::newRow("XHTML served as XML") << "OPS/served.xml" << QByteArray("<p>Plain XHTML</p>")
                                         << QByteArray("can’t be shown") << QString("OPS/served.xml");
    QTest::newRow("XHTML served as text/xml, prefixed") << "OPS/prefixed.xml" << QByteArray("Prefixed XHTML")
                                                        << QByteArray("can’t be shown") << QString("OPS/prefixed.xml");
}

void TestEpubValidBooks::scriptedAndForeignFallbacks()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, holds);
    QFETCH(QByteArray, lacks);
    QFETCH(QString, shown);
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("OPS/package.opf");
    entries["OPS/package.opf"] =
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata/><manifest>"
        "<item id=\"s\" href=\"scripted.xhtml\" media-type=\"application/xhtml+xml\" properties=\"scripted\" "
        "fallback=\"plain\"/>"
        "<item id=\"s2\" href=\"scripted2.xhtml\" media-type=\"application/xhtml+xml\" properties=\"scripted\" "
        "fallback=\"s\"/>"
        "<item id=\"sp\" href=\"svgprop.xhtml\" media-type=\"application/xhtml+xml\" "
        "properties=\"svg  scripted\" fallback=\"plain\"/>"
        "<item id=\"plain\" href=\"plain.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"alone\" href=\"alone.xhtml\" media-type=\"application/xhtml+xml\" properties=\"scripted\"/>"
        "<item id=\"book\" href=\"book.xml\" media-type=\"application/xml\" fallback=\"bookx\"/>"
        "<item id=\"bookx\" href=\"book.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"other\" href=\"other.xml\" media-type=\"application/xml\"/>"
        "<item id=\"served\" href=\"served.xml\" media-type=\"application/xml\"/>"
        "<item id=\"prefixed\" href=\"prefixed.xml\" media-type=\"text/xml\"/>"
        "</manifest><spine><itemref idref=\"s\"/><itemref idref=\"s2\"/><itemref idref=\"sp\"/>"
        "<itemref idref=\"alone\"/><itemref idref=\"book\"/><itemref idref=\"other\"/>"
        "<itemref idref=\"served\"/><itemref idref=\"prefixed\"/></spine></package>";
    const QByteArray script = "<script>document.body.textContent = 'ran';</script>";
    entries["OPS/scripted.xhtml"] = EpubTest::chapter("S", "<p>Needs scripts</p>" + script);
    entries["OPS/scripted2.xhtml"] = EpubTest::chapter("S", "<p>Needs scripts too</p>" + script);
    entries["OPS/svgprop.xhtml"] = EpubTest::chapter("S", "<p>Needs scripts here</p>" + script);
    entries["OPS/plain.xhtml"] = EpubTest::chapter("P", "<p>Without scripts</p>");
    entries["OPS/alone.xhtml"] = EpubTest::chapter("A", "<p>Scripted alone</p>" + script);
    entries["OPS/book.xml"] = "<?xml version=\"1.0\"?>\n<!-- a vocabulary of its own -->\n"
                              "<book xmlns=\"urn:example:book\"><chapter><para>The book</para></chapter></book>";
    entries["OPS/book.xhtml"] = EpubTest::chapter("B", "<p>The book as XHTML</p>");
    entries["OPS/other.xml"] = "<?xml version=\"1.0\"?><record><field>Data</field></record>";
    entries["OPS/served.xml"] = EpubTest::chapter("X", "<p>Plain XHTML</p>");
    entries["OPS/prefixed.xml"] = "\xEF\xBB\xBF<?xml version=\"1.0\"?><x:html xmlns:x=\"http://www.w3.org/1999/xhtml\">"
                                  "<x:head><x:title>t</x:title></x:head><x:body><x:p>Prefixed XHTML</x:p></x:body></x:html>";
    const QString file = EpubTest::writeEpub(m_dir, "fallbacks.epub", entries);
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(file));
    QVERIFY2(opf.error.isEmpty(), qPrintable(opf.error));
    QVERIFY(opf.chapterPaths.contains(path));
    const EpubChapterParseNode node = readEpubArchive(optionsFor(file, opf, path));
    QCOMPARE(node.statusCode, 200);
    QVERIFY2(node.content.contains(holds), node.content.constData());
    QVERIFY2(!node.content.contains(lacks), node.content.constData());
    // The book's figures are those of the page shown, too.
    const BookStatisticsData stats = getBookStatistics(QUrl::fromLocalFile(file), opf.manifest, {path});
    QCOMPARE(stats.characterCounts.value(0),
             shown.isEmpty() ? quint64(0) : quint64(extractPlainTextFromXhtml(entries.value(shown)).size()));
    if (holds.contains("can’t be shown"))
        return;
    // Its text, for reading aloud and search, is that of the page shown.
    const QString shownText = QString::fromUtf8(holds).remove(QRegularExpression("<[^>]*>"));
    QVERIFY2(node.paragraphData.plainText().contains(shownText), qPrintable(node.paragraphData.plainText()));
}

// A name beyond ASCII written in one Unicode form in the zip and asked for
// in another names the same file; the manifest knows its item by any form
// too, also written with percent escapes.
void TestEpubValidBooks::namesInAnyUnicodeForm_data()
{
    const QString composed = QString::fromUtf8("OPS/images/夏目漱石のポートレート.jpg").normalized(QString::NormalizationForm_C);
    const QString decomposed = composed.normalized(QString::NormalizationForm_D);
    QVERIFY(composed != decomposed);
    const QString escaped = QString::fromLatin1(QUrl::toPercentEncoding(composed, "/"));
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("asked");
    QTest::newRow("entry decomposed") << decomposed << composed.mid(4) << composed;
    QTest::newRow("manifest decomposed") << composed << decomposed.mid(4) << composed;
    QTest::newRow("asked decomposed") << composed << composed.mid(4) << decomposed;
    QTest::newRow("manifest escaped, entry decomposed") << decomposed << escaped.mid(4) << composed;
}

void TestEpubValidBooks::namesInAnyUnicodeForm()
{
    QFETCH(QString, entry);
    QFETCH(QString, href);
    QFETCH(QString, asked);
    QMap<QString, QByteArray> entries =
        packageEntries({}, "<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
                           "<item id=\"p\" href=\"" + href.toUtf8() + "\" media-type=\"image/jpeg\"/>",
                       "<itemref idref=\"c1\"/>");
    entries[entry] = pngOf(4, 4);
    const QString file = EpubTest::writeEpub(m_dir, "unicode-names.epub", entries);
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(file));
    QVERIFY2(opf.error.isEmpty(), qPrintable(opf.error));
    QCOMPARE(opf.manifestIdsByHref.value(canonicalEntryName(asked)), QString("p"));
    EpubArchive archive(QUrl::fromLocalFile(file));
    QVERIFY(archive.contains(asked));
    QCOMPARE(archive.fileData(asked), pngOf(4, 4));
    QCOMPARE(archive.entrySize(asked), qint64(pngOf(4, 4).size()));
    ReadEpubArchiveOptions options = optionsFor(file, opf, asked);
    options.manifestContents = opf.manifest.value("p");
    const EpubChapterParseNode node = readEpubArchive(options);
    QCOMPARE(node.statusCode, 200);
    QCOMPARE(node.content, pngOf(4, 4));
}

// An itemref's rendition:align-x-center reaches the page of text that flows
// as the reader's mark; a page of fixed layout is placed by its spread.
void TestEpubValidBooks::centredItemsMarked_data()
{
    QTest::addColumn<bool>("fixedBook");
    QTest::addColumn<QString>("properties");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<bool>("marked");
    QTest::newRow("flowing book") << false << "rendition:align-x-center" << true << true;
    QTest::newRow("flowing book, with a side") << false << "page-spread-left rendition:align-x-center" << true << true;
    QTest::newRow("flowing book, not asked") << false << "page-spread-left" << false << false;
    QTest::newRow("flowing part of a book of pages") << true << "rendition:layout-reflowable rendition:align-x-center"
                                                     << true << true;
    QTest::newRow("page of a book of pages") << true << "rendition:align-x-center" << true << false;
    QTest::newRow("page of fixed layout in a flowing book") << false
                                                            << "rendition:layout-pre-paginated rendition:align-x-center"
                                                            << true << false;
    QTest::newRow("another name") << false << "align-x-center" << false << false;
}

void TestEpubValidBooks::centredItemsMarked()
{
    QFETCH(bool, fixedBook);
    QFETCH(QString, properties);
    QFETCH(bool, centred);
    QFETCH(bool, marked);
    QMap<QString, QByteArray> entries =
        packageEntries(fixedBook ? "<meta property=\"rendition:layout\">pre-paginated</meta>" : "",
                       "<item id=\"c0\" href=\"c0.xhtml\" media-type=\"application/xhtml+xml\"/>"
                       "<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>",
                       "<itemref idref=\"c0\"/><itemref idref=\"c1\" properties=\"" + properties.toUtf8() + "\"/>");
    entries["OPS/c0.xhtml"] = EpubTest::chapter("Zero", "<p>Zero</p>");
    const QString file = EpubTest::writeEpub(m_dir, "centred.epub", entries);
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(file));
    QVERIFY2(opf.error.isEmpty(), qPrintable(opf.error));
    QCOMPARE(opf.itemsCentred, (QList<bool>{false, centred}));
    ReadEpubArchiveOptions options = optionsFor(file, opf, "OPS/c1.xhtml");
    options.itemCentred = opf.itemsCentred.value(1);
    const EpubChapterParseNode node = readEpubArchive(options);
    QCOMPARE(node.statusCode, 200);
    QCOMPARE(node.content.contains("name=\"paperloom-align-x\" content=\"center\""), marked);
    const EpubChapterParseNode other = readEpubArchive(optionsFor(file, opf, "OPS/c0.xhtml"));
    QVERIFY(!other.content.contains("paperloom-align-x"));
}

QTEST_GUILESS_MAIN(TestEpubValidBooks)
#include "tst_epubvalidbooks.moc"
