/*
 * Checks the functions that open an EPUB, read its package, contents, narration and chapters, and
 * prepare its documents for the web view. Most checks are table-driven: a slot ending in _data
 * fills a table of named rows, and the slot of the same name fetches one row, calls the function
 * and compares. Inputs are bytes written in the row, or whole books that EpubTest::writeEpub puts
 * in one temporary directory shared by the slots. Whole-book checks keep the reader's order:
 * parseEpubArchive first, then readEpubArchive or getBookStatistics with the manifest it gave.
 * Expected warnings are announced before the call that logs them, since Qt Test fails a row whose
 * announced message does not come.
 */
#include "epubtestbooks.h"
#include "AppStorage/epub/epubutils.h"
#include "AppStorage/epub/epubutils_p.h"
#include "AppStorage/epub/readerlayers.h"

#include <QtCore/QDirIterator>
#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtTest/QtTest>

#include "../../../childrun.h"

#include <cstdio>
#include <tuple>

using namespace EpubUtils;

// Qt Test finds the private slots through the meta-object and runs them in the order they are
// declared here. A slot whose name ends in _data is not a test by itself: it runs before its
// namesake, which is then called once for each row. A new table needs both slots declared, with
// names that match exactly.
class TestEpubUtils : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every other slot. If the temporary directory could not be made, the failed check
    // here stops the whole run, so the later slots need not test each file they write into it.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void resolveHref_data();
    void resolveHref();
    void resolveHrefAsUrl_data();
    void resolveHrefAsUrl();
    void fileFromTheBook();
    void manifestHrefsNameTheirEntries_data();
    void manifestHrefsNameTheirEntries();
    void sampleBookPackage();
    void packageErrors_data();
    void packageErrors();
    void packageDetails();
    void repeatedManifestIds();
    void validContentsWithoutWarning_data();
    void validContentsWithoutWarning();
    void declaredPictureSizes_data();
    void declaredPictureSizes();
    void nestingDepth_data();
    void nestingDepth();
    void deepNestingAnswersQuickly_data();
    void deepNestingAnswersQuickly();
    // A slot like the others, so that a second process can be told to run it by its name. In an
    // ordinary run it finds no book in its environment and skips itself.
    void readDeepBookAndTell();
    void clockValues_data();
    void clockValues();
    void smilClips();
    void smilClipsOfOneDocument_data();
    void smilClipsOfOneDocument();
    void narrationWithoutItsSound_data();
    void narrationWithoutItsSound();
    void navigationDocument();
    void navigationDepthIsBounded();
    void countsAreBounded_data();
    void countsAreBounded();
    void titlesCollapseWhiteSpace_data();
    void titlesCollapseWhiteSpace();
    void ncx();
    void paragraphs_data();
    void paragraphs();
    void plainAndSearchableText();
    void injection_data();
    void injection();
    void policyPlacement_data();
    void policyPlacement();
    void unendedDeclarationsAreReadOnce_data();
    void unendedDeclarationsAreReadOnce();
    void documentTypes_data();
    void documentTypes();
    void utf16Document();
    void servedEncoding_data();
    void servedEncoding();
    void encodingSwitchInAComment();
    void readEntries_data();
    void readEntries();
    void guardLeadsTheProlog_data();
    void guardLeadsTheProlog();
    void marqueesServedStill_data();
    void marqueesServedStill();
    void marqueeForms_data();
    void marqueeForms();
    void brokenXhtmlFallsBackToHtml();
    void endTagsNothingOpensLeftOut_data();
    void endTagsNothingOpensLeftOut();
    void chaptersInOtherEncodings_data();
    void chaptersInOtherEncodings();
    void declaredSizes_data();
    void declaredSizes();
    void statistics();
    void corpusBooks();

private:
    // Holds every book the slots write, and is removed with its content when the test object goes.
    // File names are shared by all slots: one that uses a name again replaces the earlier book, so
    // a table that writes a book for each row puts the row's name in the file name where the rows
    // must stay apart.
    QTemporaryDir m_dir;
};

// Hrefs that both resolutions resolve alike: within the container's root.
static void addHrefsWithinTheRoot()
{
    // The helper adds the columns as well as the rows, because Qt Test wants a table's columns
    // before its first row. The _data slots that use it must therefore call it first, and add rows
    // of the same three strings after it.
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("expected");
    QTest::newRow("folder") << "OEBPS/content.opf" << "Text/ch1.xhtml" << "OEBPS/Text/ch1.xhtml";
    // The base gives only its folder: "OEBPS/content.opf" leaves "OEBPS", the ".." takes that
    // away, and "Images/a.png" stands from the container's root.
    QTest::newRow("climb") << "OEBPS/content.opf" << "../Images/a.png" << "Images/a.png";
    QTest::newRow("root") << "content.opf" << "ch1.xhtml" << "ch1.xhtml";
    QTest::newRow("fragment") << "OEBPS/nav.xhtml" << "ch1.xhtml#s2" << "OEBPS/ch1.xhtml#s2";
    // Escapes are passed through as written. The result is a name to look up and compare in its
    // escaped form, so "%20" must not become a blank here.
    QTest::newRow("percent stays") << "OEBPS/a.opf" << "My%20Chapter.xhtml" << "OEBPS/My%20Chapter.xhtml";
    // From the folder "a/b": "." adds nothing, "x" is kept, the empty segment between the two
    // slashes is dropped, "y" is undone by the ".." after it, and "z.xhtml" ends the path, giving
    // "a/b/x/z.xhtml".
    QTest::newRow("dot segments") << "a/b/c.opf" << "./x//y/../z.xhtml" << "a/b/x/z.xhtml";
}

void TestEpubUtils::resolveHref_data()
{
    addHrefsWithinTheRoot();
    // The one row on which the two resolutions differ: with no folder left to climb out of,
    // resolveHref keeps the "..", while resolveHrefAsUrl gives "x.xhtml" for the same input.
    // Callers that need a path the archive can hold must not mix them up.
    QTest::newRow("leading dotdot stays") << "c.opf" << "../x.xhtml" << "../x.xhtml";
}

void TestEpubUtils::resolveHref()
{
    QFETCH(QString, base);
    QFETCH(QString, href);
    QFETCH(QString, expected);
    QCOMPARE(EpubUtils::resolveHref(base, href), expected);
}

void TestEpubUtils::resolveHrefAsUrl_data()
{
    addHrefsWithinTheRoot();
    // From the container's root, as the page's address takes it.
    QTest::newRow("from the root") << "OPS/package.opf" << "/media/imgs/monastery.jpg" << "media/imgs/monastery.jpg";
    // A leading slash sets the package's folder aside: "OPS" does not appear in the result, and
    // the ".." undoes "media", not "OPS".
    QTest::newRow("from the root, climbing") << "OPS/package.opf" << "/media/../img/a.png" << "img/a.png";
    // Both ".." meet an empty path and are dropped one by one, so the rest still resolves instead
    // of failing.
    QTest::newRow("from the root, past it") << "OPS/package.opf" << "/../../media/a.png" << "media/a.png";
    QTest::newRow("from a root package") << "package.opf" << "/OPS/c1.xhtml" << "OPS/c1.xhtml";
    // ".." never climbs above the root.
    QTest::newRow("past the root") << "OPS/package.opf" << "../../../../media/imgs/monastery.jpg"
                                   << "media/imgs/monastery.jpg";
    QTest::newRow("past the root from the root") << "c.opf" << "../x.xhtml" << "x.xhtml";
    // Base folder "a": the first ".." removes it, the second has nothing to remove, "x" is added
    // and removed again, and "y/z.png" is left. A ".." that was dropped must not be owed by a
    // later segment.
    QTest::newRow("past the root, then down and up") << "a/b.opf" << "../../x/../y/z.png" << "y/z.png";
    // Climbing with nothing after it ends at the root itself, which is the empty string and not
    // "." or "/".
    QTest::newRow("only climbing") << "a/b.opf" << "../.." << "";
}

void TestEpubUtils::resolveHrefAsUrl()
{
    QFETCH(QString, base);
    QFETCH(QString, href);
    QFETCH(QString, expected);
    QCOMPARE(EpubUtils::resolveHrefAsUrl(base, href), expected);
}

// An entry of the book read by its path; nothing of an entry the book does
// not hold, nor of a reader that cannot read.
void TestEpubUtils::fileFromTheBook()
{
    const QByteArray chapter = EpubTest::chapter("One", "<p>First.</p>");
    const QString book = EpubTest::writeEpub(
        m_dir, QStringLiteral("file-from-the-book.epub"),
        {{"META-INF/container.xml", EpubTest::container("OEBPS/content.opf")}, {"OEBPS/c1.xhtml", chapter}});
    // The reader is shared by pointer, which is also what lets the call below pass none at all.
    auto reader = std::make_shared<Helpers::QZipReader>(book, QIODevice::ReadOnly);
    QCOMPARE(readFileFromEpub(reader, QStringLiteral("OEBPS/c1.xhtml")), chapter);
    // An absent entry gives an empty array, the same answer as an entry without content. Callers
    // cannot tell the two apart by the result alone.
    QVERIFY(readFileFromEpub(reader, QStringLiteral("OEBPS/c2.xhtml")).isEmpty());
    QVERIFY(readFileFromEpub(nullptr, QStringLiteral("OEBPS/c1.xhtml")).isEmpty());
    // Building a reader on a file that does not exist succeeds; the failure shows when it is read
    // from, and there too as an empty result and not as a crash.
    auto unreadable = std::make_shared<Helpers::QZipReader>(m_dir.filePath(QStringLiteral("no-such-book.epub")),
                                                           QIODevice::ReadOnly);
    QVERIFY(readFileFromEpub(unreadable, QStringLiteral("OEBPS/c1.xhtml")).isEmpty());
}

// A manifest item is known by the path the page asks for: written from the
// container's root or climbing past it, it still names its entry.
void TestEpubUtils::manifestHrefsNameTheirEntries_data()
{
    QTest::addColumn<QString>("opfPath");
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("path");
    QTest::newRow("relative") << "OPS/package.opf" << "../media/imgs/monastery.jpg" << "media/imgs/monastery.jpg";
    QTest::newRow("path-absolute") << "OPS/package.opf" << "/media/imgs/monastery.jpg" << "media/imgs/monastery.jpg";
    QTest::newRow("too many ..") << "OPS/package.opf" << "../../../../media/imgs/monastery.jpg"
                                 << "media/imgs/monastery.jpg";
    QTest::newRow("path-absolute into the package's folder") << "OPS/package.opf" << "/OPS/c1.xhtml" << "OPS/c1.xhtml";
    // The leading slash is resolved away but the escape is not decoded, so the item's key in the
    // index keeps "%20". A lookup must use the same spelling.
    QTest::newRow("escaped, from the root") << "OPS/package.opf" << "/media/with%20space.png"
                                            << "media/with%20space.png";
}

void TestEpubUtils::manifestHrefsNameTheirEntries()
{
    QFETCH(QString, opfPath);
    QFETCH(QString, href);
    QFETCH(QString, path);
    // One item that is also the one spine entry, so its href has to come out alike in three
    // places: the item, the index from path to id, and the list of chapters. A picture is taken as
    // a spine entry here without an error.
    const QByteArray opf = "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata/><manifest>"
                           "<item id=\"p\" href=\"" + href.toUtf8() + "\" media-type=\"image/jpeg\"/></manifest>"
                           "<spine><itemref idref=\"p\"/></spine></package>";
    const OpfMetadata result = parseOpfContents(opf, opfPath);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.manifest.value("p").href, path);
    // The index leads from the resolved path back to the id. Code that knows only the address a
    // page asked for finds the item by way of it, so it must be keyed by the resolved path and not
    // by the href as written.
    QCOMPARE(result.manifestIdsByHref.value(path), QString("p"));
    QCOMPARE(result.chapterPaths, QStringList{path});
}

void TestEpubUtils::sampleBookPackage()
{
    const QString path = EpubTest::writeEpub(m_dir, "sample.epub", EpubTest::sampleBook());
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(path));
    QVERIFY2(opf.error.isEmpty(), qPrintable(opf.error));
    // Chapter paths, spine ids and page spreads are parallel lists in spine order: entry 1 is
    // "My%20Chapter.xhtml", "c2" and "left" together. A spine entry dropped from one list has to
    // be dropped from the others too.
    QCOMPARE(opf.chapterPaths,
             QStringList({"OEBPS/Text/ch1.xhtml", "OEBPS/Text/My%20Chapter.xhtml", "OEBPS/Text/ch3.html"}));
    QCOMPARE(opf.spineIdRefs, QStringList({"c1", "c2", "c3"}));
    QCOMPARE(opf.pageSpreads, QStringList({"auto", "left", "auto"}));
    QCOMPARE(opf.pageProgressionDirection, QString("rtl"));
    QCOMPARE(opf.spreadPolicy, Landscape);
    // In a content fragment identifier the child elements of a parent are numbered by twos, 2, 4,
    // 6, so 6 names the third child of the package. Reading positions stored in that form depend
    // on this number.
    QCOMPARE(opf.spineCfiStep, 6);
    QVERIFY(opf.hasMediaOverlays);
    QCOMPARE(opf.metadata.value("title").toString(), QString("Sample"));
    // Hrefs in the manifest are already paths from the container's root: this one has no "OEBPS/"
    // before it although the package lies in that folder.
    QCOMPARE(opf.manifest.value("img").href, QString("Images/a.png"));
    QCOMPARE(opf.manifestIdsByHref.value("OEBPS/smil/ch1.smil"), QString("s1"));
    QCOMPARE(opf.tocFormat, TocFormat::NavDocument);
    QCOMPARE(opf.tocPath, QString("OEBPS/nav.xhtml"));
    // The tree is held by pointer, so its presence is checked before the lines below follow it.
    QVERIFY(opf.toc);
    QCOMPARE(opf.toc->children.size(), 2);
    QCOMPARE(opf.toc->children[1]->href, QString("OEBPS/Text/ch3.html#s2"));
    QCOMPARE(opf.toc->children[1]->title, QString("Three"));
}

void TestEpubUtils::packageErrors_data()
{
    // Each row names where the container file is stored, what it says, the package document and
    // the exact error text. An empty package means that no package entry is written, as the test
    // slot decides.
    QTest::addColumn<QString>("containerPath");
    QTest::addColumn<QByteArray>("containerXml");
    QTest::addColumn<QByteArray>("opf");
    QTest::addColumn<QString>("error");
    const QByteArray good = EpubTest::container("content.opf");
    QTest::newRow("no container") << "META-INF/other.xml" << good << QByteArray("<package/>")
                                  << "No container file found in EPUB.";
    // A container file below another folder gives a different error from a missing one: the
    // complaint is about the package it should have led to. The two rows keep these cases apart.
    QTest::newRow("container only in a folder") << "book/META-INF/container.xml" << good << QByteArray("<package/>")
                                                << "No OPF file found in container.";
    QTest::newRow("no rootfile") << "META-INF/container.xml" << QByteArray("<container/>") << QByteArray("<package/>")
                                 << "No OPF file found in container.";
    // Here the container names "content.opf" but the book holds no such entry. Reading an absent
    // entry gives nothing, so the error speaks of empty contents and not of a missing file.
    QTest::newRow("empty package") << "META-INF/container.xml" << good << QByteArray() << "OPF contents is empty";
    // A metadata value is read as plain text. The "b" element inside the description is not text,
    // so the XML reader raises its own error, which is passed on after the fixed beginning.
    QTest::newRow("markup in metadata")
        << "META-INF/container.xml" << good
        << QByteArray("<package><metadata><description>a <b>b</b></description></metadata></package>")
        << "Error parsing OPF file: Expected character data.";
}

void TestEpubUtils::packageErrors()
{
    QFETCH(QString, containerPath);
    QFETCH(QByteArray, containerXml);
    QFETCH(QByteArray, opf);
    QFETCH(QString, error);
    QMap<QString, QByteArray> entries{{containerPath, containerXml}};
    // Leaves the entry out altogether for the row that has no package document, instead of storing
    // an empty one.
    if (!opf.isEmpty())
        entries["content.opf"] = opf;
    // The row's name goes into the file name, so that each row writes and opens a book of its own.
    const QString path = EpubTest::writeEpub(m_dir, QString("err-%1.epub").arg(QTest::currentDataTag()), entries);
    QCOMPARE(parseEpubArchive(QUrl::fromLocalFile(path)).error, error);

    // A file that is not there at all logs a warning and fills in the error as well. The call
    // returns normally: callers learn of the failure from the error field, so they must look at it
    // before anything else in the result.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot read EPUB file"));
    QVERIFY(!parseEpubArchive(QUrl::fromLocalFile(m_dir.filePath("absent.epub"))).error.isEmpty());
}

void TestEpubUtils::packageDetails()
{
    // Some elements carry the "opf" prefix and some carry none, and all are read: the names count
    // here without their prefix. The rows of details below each pin one choice the parser makes in
    // an odd but readable package.
    const QByteArray opf =
        "<opf:package xmlns:opf=\"http://www.idpf.org/2007/opf\"><opf:metadata>"
        "<creator>First</creator><creator>Second</creator><meta name=\"cover\" content=\"img\"/>"
        "<meta property=\"rendition:layout\">Pre-Paginated</meta><meta property=\"rendition:spread\">odd</meta>"
        "</opf:metadata><guide/><opf:manifest>"
        "<item id=\"n\" href=\"nav.xhtml\" properties=\"nav scripted\"/><item id=\"x\" href=\"toc.ncx\"/>"
        "<item id=\"a\" href=\"a.xhtml\"/><item id=\"\" href=\"b.xhtml\"/></opf:manifest>"
        "<opf:spine toc=\"x\" page-progression-direction=\"ltr\"><itemref idref=\"a\"/></opf:spine></opf:package>";
    const OpfMetadata result = parseOpfContents(opf, "content.opf");
    QVERIFY(result.error.isEmpty());
    // A value given twice is replaced, not joined: the later creator is the one kept.
    QCOMPARE(result.metadata.value("creator").toString(), QString("Second"));
    QCOMPARE(result.metadata.value("cover").toString(), QString("img"));
    // A "meta" element is filed under the name it carries, so "cover" is a key while "meta" itself
    // must not become one.
    QVERIFY(!result.metadata.contains("meta"));
    // The layout is compared without regard to case: "Pre-Paginated" is taken as the fixed layout.
    QVERIFY(result.isFixedLayout);
    // "odd" is no known policy for spreads. An unknown word falls back to Auto and raises no
    // error.
    QCOMPARE(result.spreadPolicy, Auto);
    // The "guide" element stands before the manifest and counts as a child like any other:
    // metadata 2, guide 4, manifest 6, spine 8. The number is the spine's real position, not a
    // constant.
    QCOMPARE(result.spineCfiStep, 8);
    // The nav item is in the manifest too, but the spine's own "toc" attribute names the NCX, and
    // that comes first.
    QCOMPARE(result.tocFormat, TocFormat::Ncx);
    QCOMPARE(result.tocPath, QString("toc.ncx"));
    // Four items are written and three kept. The one with an empty id could not be referred to
    // from the spine, and would otherwise take the key "".
    QCOMPARE(result.manifest.size(), 3);
    QCOMPARE(result.chapterPaths, QStringList{"a.xhtml"});
    QCOMPARE(result.pageProgressionDirection, QString("ltr"));

    // The spine names an id the manifest does not hold. The format still says NCX while the path
    // is empty, so the path has to be checked before anything is opened by it.
    const OpfMetadata unknownToc =
        parseOpfContents("<package><manifest/><spine toc=\"nothing\"/></package>", "content.opf");
    QCOMPARE(unknownToc.tocFormat, TocFormat::Ncx);
    QVERIFY(unknownToc.tocPath.isEmpty());
}

void TestEpubUtils::validContentsWithoutWarning_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QByteArray>("spineAttributes");
    QTest::addColumn<int>("format"); // TocFormat
    QTest::addColumn<QString>("tocPath");

    // Left open inside the "properties" value, so that each row finishes the item with the words
    // it wants to try and the closing of the element.
    const QByteArray nav = "<item id=\"n\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"";
    const QByteArray ncx = "<item id=\"x\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";
    // A navigation document's properties are a list of words, "nav" among them.
    QTest::newRow("nav with scripted") << nav + "nav scripted\"/>" << QByteArray() << int(TocFormat::NavDocument)
                                       << "OEBPS/nav.xhtml";
    // Two blanks between the words: splitting at each single blank would give an empty word in
    // between, which must do no harm.
    QTest::newRow("nav after cover-image") << nav + "cover-image  nav\"/>" << QByteArray() << int(TocFormat::NavDocument)
                                           << "OEBPS/nav.xhtml";
    QTest::newRow("nav in blanks") << nav + " nav \"/>" << QByteArray() << int(TocFormat::NavDocument)
                                   << "OEBPS/nav.xhtml";
    // EPUB 3 leaves the spine's "toc" out: the NCX is known by its type.
    QTest::newRow("NCX the spine does not name") << ncx << QByteArray() << int(TocFormat::Ncx) << "OEBPS/toc.ncx";
    // What the package names plainly still wins.
    QTest::newRow("nav alone beats an NCX by type") << ncx + nav + "nav\"/>" << QByteArray()
                                                    << int(TocFormat::NavDocument) << "OEBPS/nav.xhtml";
    // The same two items as before, told apart by the attribute on the spine: with toc="x" the NCX
    // is taken, though a navigation document is listed first.
    QTest::newRow("spine's NCX beats nav with scripted")
        << nav + "nav scripted\"/>" + ncx << QByteArray(" toc=\"x\"") << int(TocFormat::Ncx) << "OEBPS/toc.ncx";
}

// A book whose contents are given in a valid way opens with them, and says
// nothing of an invalid contents format.
void TestEpubUtils::validContentsWithoutWarning()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QByteArray, spineAttributes);
    QFETCH(int, format);
    QFETCH(QString, tocPath);

    // Every row gets the same book with both contents documents in it, whatever its manifest
    // lists. Only the manifest and the spine decide which one is opened, and the two carry
    // different titles so that the choice can be seen.
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("OEBPS/content.opf");
    entries["OEBPS/content.opf"] =
        "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata/>"
        "<manifest>" + manifest + "<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "</manifest><spine" + spineAttributes + "><itemref idref=\"c1\"/></spine></package>";
    entries["OEBPS/c1.xhtml"] = EpubTest::chapter("One", "<p>One.</p>");
    entries["OEBPS/nav.xhtml"] = "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">"
                                 "<body><nav epub:type=\"toc\"><ol><li><a href=\"c1.xhtml\">From the nav</a></li>"
                                 "</ol></nav></body></html>";
    entries["OEBPS/toc.ncx"] = "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><navMap><navPoint id=\"p\">"
                               "<navLabel><text>From the NCX</text></navLabel><content src=\"c1.xhtml\"/>"
                               "</navPoint></navMap></ncx>";
    const QString path = EpubTest::writeEpub(m_dir, QString("toc-%1.epub").arg(QTest::currentDataTag()), entries);

    // Turns a matching warning into a failure from here to the end of the row. It must stand
    // before the call that could log it.
    QTest::failOnWarning(QRegularExpression("Invalid toc format"));
    const OpfMetadata result = parseEpubArchive(QUrl::fromLocalFile(path));
    QVERIFY(result.error.isEmpty());
    // The format travels through the table as a number, so both sides are compared as int.
    QCOMPARE(int(result.tocFormat), format);
    QCOMPARE(result.tocPath, tocPath);
    QVERIFY(result.toc);
    QCOMPARE(result.toc->children.size(), 1);
    // The format and path above could be right while the other document was parsed. The title
    // proves which one was really read.
    QCOMPARE(result.toc->children.constFirst()->title,
             format == int(TocFormat::Ncx) ? QString("From the NCX") : QString("From the nav"));
    // Both contents documents write "c1.xhtml" and lie in OEBPS, so either way the address is
    // resolved against the folder of the contents document.
    QCOMPARE(result.toc->children.constFirst()->href, QString("OEBPS/c1.xhtml"));
}

void TestEpubUtils::declaredPictureSizes_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QSize>("size");
    // Encodes a plain black picture with Qt's own writer, for formats where a real file is easy to
    // make. The buffer writes into the array it was given, which is then returned.
    const auto written = [](const char *format, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        // A new QImage of a given size starts with undefined pixels; filling it makes the encoded
        // bytes the same in each run.
        image.fill(Qt::black);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    // Writes a number lowest byte first in as many bytes as asked: le(4999, 3) gives 87 13 00.
    // Widths of two and three bytes are needed because the formats below store their sizes so.
    const auto le = [](quint32 value, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out += char((value >> (8 * i)) & 0xff);
        return out;
    };
    // Writes a number highest byte first in four bytes: be(13) gives 00 00 00 0D. The length is
    // passed on because the zero bytes would otherwise end the array.
    const auto be = [](quint32 value) {
        const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
        return QByteArray(bytes, 4);
    };
    QTest::newRow("PNG") << written("PNG", QSize(300, 200)) << QSize(300, 200);
    QTest::newRow("JPEG") << written("JPEG", QSize(123, 45)) << QSize(123, 45);
    // A segment's length counts its own two bytes, so 0x4002 stands before 0x4000 bytes of
    // filling. The real picture follows without its first two bytes, which were written already.
    // The size thus lies more than 16,000 bytes in, and is found only by stepping from segment to
    // segment.
    QTest::newRow("JPEG after a large segment")
        << QByteArray("\xff\xd8\xff\xe1") + be(0x4002).right(2) + QByteArray(0x4000, 'x') + written("JPEG", QSize(64, 32)).mid(2)
        << QSize(64, 32);
    QTest::newRow("BMP") << written("BMP", QSize(17, 9)) << QSize(17, 9);
    // Declared in their headers, whatever follows.
    QTest::newRow("PNG header of 20,000 by 20,000")
        << QByteArray("\x89PNG\r\n\x1a\n") + be(13) + "IHDR" + be(20000) + be(20000) + QByteArray("\x01\x00\x00\x00", 4)
        << QSize(20000, 20000);
    // A GIF: its logical screen, a colour table, an extension, then frames
    // (their place and size), each with a block of data.
    const auto gif = [&le](QSize screen, const QList<QRect> &frames) {
        // The pieces that hold zero bytes are built with an explicit length: a bare literal would
        // be cut at its first zero.
        QByteArray out = QByteArray("GIF89a") + le(screen.width(), 2) + le(screen.height(), 2) + "\x80" + QByteArray(2, '\0')
                         + QByteArray(6, '\x7f') + QByteArray("\x21\xf9\x04\x00\x00\x00\x00\x00", 8);
        for (const QRect &frame : frames)
            out += "\x2c" + le(frame.x(), 2) + le(frame.y(), 2) + le(frame.width(), 2) + le(frame.height(), 2)
                   + QByteArray("\x00\x02\x02\x4c\x01\x00", 6);
        return out + "\x3b";
    };
    QTest::newRow("GIF") << gif(QSize(640, 480), {QRect(0, 0, 640, 480)}) << QSize(640, 480);
    // The engine decodes a first frame larger than the screen at its own size.
    QTest::newRow("GIF of a one-pixel screen and a large first frame")
        << gif(QSize(1, 1), {QRect(0, 0, 12000, 12000)}) << QSize(12000, 12000);
    // The second frame begins at 50, 60 and is 100 by 100, so it reaches to 150 by 160, past the
    // screen of 100 by 100. The answer is the rectangle that takes in the screen and the frames.
    QTest::newRow("GIF whose frames reach past its screen")
        << gif(QSize(100, 100), {QRect(0, 0, 10, 10), QRect(50, 60, 100, 100)}) << QSize(150, 160);
    // Dropping the last byte leaves the screen size without any frame or end mark. Though 640 by
    // 480 is readable there, no size is given, as no first frame tells what would be decoded.
    QTest::newRow("GIF header alone") << gif(QSize(640, 480), {}).chopped(1) << QSize();
    // This form stores each side less one, in three bytes: 4999 and 2999 stand for 5000 by 3000.
    QTest::newRow("WebP, extended")
        << QByteArray("RIFF") + le(100, 4) + "WEBPVP8X" + le(10, 4) + le(0, 4) + le(4999, 3) + le(2999, 3)
        << QSize(5000, 3000);
    // Both sides are packed into one number, each less one and 14 bits wide: 99 in the low bits
    // and 49 above them make 100 by 50.
    QTest::newRow("WebP, lossless")
        << QByteArray("RIFF") + le(100, 4) + "WEBPVP8L" + le(10, 4) + "\x2f" + le((99) | (49 << 14), 4) + QByteArray(8, '\0')
        << QSize(100, 50);
    // The size stands in the "ispe" box, height after width. What makes the bytes a picture is the
    // name after "ftyp"; the video row further down has the same box under another name and gets
    // no size.
    QTest::newRow("AVIF") << be(24) + "ftypavif" + be(0) + "avifmif1" + be(20) + "ispe" + be(0) + be(8000) + be(6000)
                          << QSize(8000, 6000);
    // A negative height says that the rows run from the top down. The cast writes -700 as its
    // 32-bit pattern, and the reader has to take it as signed and drop the sign.
    QTest::newRow("bitmap drawn top down")
        << QByteArray("BM") + le(0, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(1000, 4) + le(quint32(-700), 4)
        << QSize(1000, 700);
    // An icon of a small directory entry holding a large PNG: the PNG's size.
    QTest::newRow("icon holding a PNG")
        << QByteArray("\0\0\1\0", 4) + le(1, 2) + QByteArray("\x20\x20\0\0", 4) + le(1, 2) + le(32, 2) + le(100, 4)
               + le(22, 4) + QByteArray("\x89PNG\r\n\x1a\n") + be(13) + "IHDR" + be(20000) + be(20000)
        << QSize(20000, 20000);
    // A bitmap inside an icon gives twice its height, because a mask of the same size lies under
    // the colours: 512 is halved to 256.
    QTest::newRow("icon of a bitmap")
        << QByteArray("\0\0\1\0", 4) + le(1, 2) + QByteArray("\0\0\0\0", 4) + le(1, 2) + le(32, 2) + le(100, 4)
               + le(22, 4) + le(40, 4) + le(256, 4) + le(512, 4)
        << QSize(256, 256);
    // Sound and video of the same file format name no size of a picture.
    QTest::newRow("MP4 video") << be(24) + "ftypisom" + be(0) + "isomavc1" + be(20) + "ispe" + be(0) + be(8000) + be(6000)
                               << QSize();
    // A drawing is text without the marks of a picture file. "No answer" is the invalid QSize,
    // which is not the same as a size of zero by zero.
    QTest::newRow("not a picture") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>") << QSize();
    QTest::newRow("cut short") << QByteArray("\x89PNG\r\n\x1a\n") << QSize();
}

void TestEpubUtils::declaredPictureSizes()
{
    QFETCH(QByteArray, picture);
    QFETCH(QSize, size);
    QCOMPARE(EpubUtils::declaredPictureSize(picture), size);
}

// The depth is the number of open elements at the deepest point, with "html" as 1 and "body" as 2.
// A plain "div", "p" and "b" in the body therefore give 5, and most expected numbers below are 2
// plus the levels of the row.
void TestEpubUtils::nestingDepth_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("xml");
    QTest::addColumn<int>("depth");
    const QByteArray head = "<html><head><title>t</title></head><body>";
    const QByteArray tail = "</body></html>";
    QTest::newRow("plain") << head + "<div><p>a <b>b</b></p></div>" + tail << false << 5;
    // A void element is a level of the tree, and keeps none open.
    QTest::newRow("void and empty elements open nothing")
        << head + "<p>a<br>b<img src=\"x\"><hr/></p>" + tail << false << 4;
    // In XML the closing slash ends the element, so three in a row stay at level 3. The HTML row
    // after it has the same slashes and reaches 5, since there each "div" opens inside the one
    // before.
    QTest::newRow("empty elements in XML") << head + "<div/><div/><span/>" + tail << true << 3;
    // HTML reads "<div/>" as an opening tag.
    QTest::newRow("empty-element syntax in HTML") << head + "<div/><div/><div/>" + tail << false << 5;
    // A new "p" ends the open one, the list ends the last of them, and each "li" ends its
    // forerunner: html, body, ul, li make 4, however many items follow.
    QTest::newRow("paragraphs and items left open")
        << head + "<p>one<p>two<p>three<ul><li>a<li>b<li>c</ul>" + tail << false << 4;
    // One "div" with three spans in it reaches 6. The end tag closes the spans along with the
    // "div", so fifty repetitions stay at 6 instead of growing by three each time.
    QTest::newRow("an end tag closes what was left open in it")
        << head + QByteArray("<div><span><span><span></div>").repeated(50) + tail << false << 6;
    QTest::newRow("end tags of nothing open") << head + "</div></span><p>x</p>" + tail << false << 3;
    QTest::newRow("markup in comments, scripts and values")
        << head + "<!-- <div><div> --><script>if (a<b) document.write('<div><div>')</script>"
                  "<p title=\"<div>\">x</p><![CDATA[<div>]]>" + tail << false << 3;
    // Scanning stops one level past the bound, so a caller can test for "more than the maximum"
    // and the cost does not grow with the rest of the document. The result is not the real depth
    // in that case.
    QTest::newRow("counted no further than the bound")
        << head + QByteArray("<div>").repeated(100000) << false << EpubUtils::MaxNestingDepth + 1;

    // What hid the nesting from the scan, each read as the parser reads it:
    // 100 levels after the trick, which the parser nests.
    const QByteArray deep = QByteArray("<div>").repeated(100);
    // In HTML this is a whole, empty comment, so the 100 levels after it are elements: 2 + 100. A
    // scan that went on to the next "-->" would see none of them.
    QTest::newRow("HTML closes <!--> at once") << head + "<!-->" + deep + tail << false << 102;
    QTest::newRow("HTML closes <!---> at once") << head + "<!--->" + deep + tail << false << 102;
    QTest::newRow("HTML closes a comment at --!>") << head + "<!-- x --!>" + deep + "-->" + tail << false << 102;
    // The quote belongs to the attribute's name and opens no value, so the tag ends at the next
    // ">". The "div" after it ends the paragraph, which leaves 2 + 100.
    QTest::newRow("a quote in an attribute's name") << head + "<p a'>" + deep + tail << false << 102;
    QTest::newRow("a double quote in an attribute's name") << head + "<p a\"b>" + deep + tail << false << 102;
    QTest::newRow("a quote beginning an unquoted value")
        << head + "<p a=b'c>" + deep + tail << false << 102;
    // Inside "svg" a title is an ordinary element, and HTML content may nest in it: html, body,
    // svg, title and 100 more make 104. Outside a drawing its content would be text alone.
    QTest::newRow("a title in a drawing is no text")
        << head + "<svg><title>" + deep + tail << false << 104;
    // A "div" cannot stand in a formula: the parser leaves "math" and "style" first and goes on in
    // the body. The levels are 2 + 100 and not 4 + 100.
    QTest::newRow("a style in a formula is no text")
        << head + "<math><style>" + deep + tail << false << 102;
    QTest::newRow("CDATA outside a drawing ends at >")
        << head + "<![CDATA[>" + deep + tail << false << 102;
    // In a drawing or a formula a CDATA section runs to "]]>": what looks
    // like tags in it is its text, and a tag that would close the drawing
    // closes nothing.
    QTest::newRow("CDATA in a drawing runs to ]]>") << head + "<svg><![CDATA[>" + deep + "]]></svg>" + tail << false << 3;
    // Each drawing stays open and takes the next one in, 2 + 100. If the "p" in the section were
    // read as a tag it would end the drawing, and the count would miss the nesting.
    QTest::newRow("CDATA in a drawing hides a paragraph")
        << head + QByteArray("<svg><![CDATA[><p>]]>").repeated(100) + tail << false << 102;
    QTest::newRow("CDATA in a formula hides a paragraph")
        << head + QByteArray("<math><![CDATA[><p>]]>").repeated(100) + tail << false << 102;
    // Two levels for each piece: the formula and its text element, in which the next formula may
    // stand. That makes 2 + 2 * 100.
    QTest::newRow("CDATA in a formula's text element hides a paragraph")
        << head + QByteArray("<math><mi><![CDATA[><p>]]>").repeated(100) + tail << false << 202;
    QTest::newRow("CDATA never ended in a drawing") << head + "<svg><![CDATA[>" + deep << false << 3;
    // HTML's own content, in a drawing too, reads it as a bogus comment.
    QTest::newRow("CDATA in HTML inside a drawing ends at >")
        << head + "<svg><foreignObject><div><![CDATA[>" + deep + "]]>" + tail << false << 105;
    // The name of the section is matched in capitals only. In lower case it is dropped up to ">",
    // and the first "div" then leaves the drawing, hence 102.
    QTest::newRow("CDATA written in lower case is a bogus comment") << head + "<svg><![cdata[>" + deep + tail << false << 102;
    QTest::newRow("a processing instruction in HTML ends at >") << head + "<?x>" + deep + tail << false << 102;
    QTest::newRow("an end tag without a name ends at >") << head + "</ x>" + deep + tail << false << 102;
    // In HTML "input" is void, but names have no such meaning in a drawing, so a hundred of them
    // nest below "svg": 3 + 100.
    QTest::newRow("void elements nest in a drawing")
        << head + "<svg>" + QByteArray("<input>").repeated(100) + tail << false << 103;
    QTest::newRow("links nest in a drawing")
        << head + "<svg>" + QByteArray("<a>").repeated(100) + tail << false << 103;
    // With no table open the parser drops both the cell's start and its end tag. Since the end tag
    // is dropped too, it does not close the "div" before it, and a hundred of them pile up.
    QTest::newRow("cells outside a table open nothing")
        << head + QByteArray("<td><div></td>").repeated(100) + tail << false << 102;
    // An "object" is a wall for end tags: the "div" outside it cannot be closed from within. Each
    // repetition leaves two elements open, so fifty give 2 + 100.
    QTest::newRow("an end tag closes nothing past an object")
        << head + QByteArray("<div><object></div>").repeated(50) + tail << false << 102;
    QTest::newRow("an item's end closes nothing past a list")
        << head + QByteArray("<li><ul></li>").repeated(50) + tail << false << 102;
    // Formatting elements left open are opened again in the next block, with at most three alike
    // kept. In the fourth "div" with an "i" that is html, body, div, four different "b", three "i"
    // opened again and the new one: 11.
    QTest::newRow("formatting elements opened again")
        << head + QByteArray("<div><b id=1></div>") + "<div><b id=2></div><div><b id=3></div><div><b id=4></div>"
               "<div><i></div><div><i></div><div><i></div><div><i></div><div><i></div><p>x</p>" + tail
        << false << 11;
    // After the end tag of the body the parser still puts what follows into the body, so the
    // levels count from 2 and not from 0.
    QTest::newRow("a body's end closes nothing") << head + "</body></html>" + deep << false << 102;
    // XML reads by its own rules.
    QTest::newRow("XML reads <!--> as a comment to -->")
        << head + "<!-->" + deep + "-->" + "<p>x</p>" + tail << true << 3;
    // HTML would end the instruction at its first ">", as the row above with the same trick shows.
    // In XML it runs to "?>" and hides the tags, which leaves the title in the head as the deepest
    // point, 3.
    QTest::newRow("XML: a processing instruction ends at ?>") << head + "<?x > " + deep + " ?>" + tail << true << 3;
    QTest::newRow("XML: a title in a drawing") << head + "<svg><title>" + deep + tail << true << 104;
    QTest::newRow("XML: CDATA to ]]>") << head + "<![CDATA[ > " + deep + "]]>" + tail << true << 3;
    // Such a document is broken XML. The scan does not guess what the tag was meant to close and
    // leaves both elements open, 2 + 2 * 50, so it rather counts too many levels than too few.
    QTest::newRow("XML: a mismatched end tag closes nothing")
        << head + QByteArray("<div><span></div>").repeated(50) + tail << true << 102;
    // What real books write still reads as shallow as it is.
    QTest::newRow("a table of paragraphs left open")
        << head + "<table><tr><td><p>a<td><p>b<td><p>c</table><table><tr><td>d</table>" + tail << false << 7;
    QTest::newRow("a definition list left open")
        << head + "<dl><dt>a<dd>b<dt>c<dd>d</dl>" + tail << false << 4;
    QTest::newRow("a drawing with its title") << head + "<svg><title>t</title><g><rect/></g></svg><p>x</p>" + tail
                                              << false << 5;
    // HTML's tree building nests these by repetition where tag counting
    // sees a few levels: what a start tag closes of an open paragraph, and
    // an end tag in a formula that HTML had already left.
    for (const char *piece : {"<p><div>", "<p><ul>", "<p><pre>"})
        QTest::newRow(piece) << head + QByteArray(piece).repeated(100) + tail << false << 102;
    // The block ends the open paragraph and stays open itself, so the blocks nest. The last piece
    // still has its paragraph open inside the hundredth block, one level more than in the rows
    // above: 2 + 100 + 1.
    for (const char *piece : {"<main><p>", "<listing><p>"})
        QTest::newRow(piece) << head + QByteArray(piece).repeated(100) + tail << false << 103;
    // The "span" leaves the formula, so the end tag finds no "math" to close and is dropped. One
    // "span" stays open for each piece.
    QTest::newRow("<math><span></math>") << head + QByteArray("<math><span></math>").repeated(100) + tail << false << 102;
    // The chapter-text parser matches an end tag in a drawing or a formula
    // by the tag's text as written, from after its "</" to its ">": a blank
    // or a "/" there, or a dropped "</>" before it (which that text then
    // begins with, as does that of a start tag right after one), and it
    // closes nothing.
    for (const char *piece : {"<svg></></svg>", "<svg></svg >", "<math></math/>"})
        QTest::newRow(piece) << head + QByteArray(piece).repeated(100) + tail << false << 102;
    // Two elements stay open for each piece here, the drawing and the one inside it, because
    // neither end tag matches: 2 + 2 * 100.
    for (const char *piece : {"<svg><p<div></></svg>", "<svg><g></g a=1></svg >", "<svg></><g></g></></svg>"})
        QTest::newRow(piece) << head + QByteArray(piece).repeated(100) + tail << false << 202;
    // The end tag of "b" does not close the "div" opened within it. The blocks stay open and nest,
    // and in the last piece the formatting element stands between the 99 blocks outside and the
    // hundredth: 2 + 99 + 1 + 1.
    QTest::newRow("formatting elements moved into a block")
        << head + QByteArray("<b><div></b>").repeated(100) + tail << false << 103;
    // Without a doctype a table may stand in a paragraph, which stays open: p, table, tbody, tr
    // and td are five levels for each piece. With the doctype of the next row the table ends the
    // paragraph, and four are left.
    QTest::newRow("a table in an open paragraph, no doctype")
        << QByteArray("<p><table><td>").repeated(40) << false << 5 * 40 + 2;
    QTest::newRow("a table in an open paragraph, HTML's doctype")
        << "<!DOCTYPE html>" + QByteArray("<p><table><td>").repeated(40) << false << 4 * 40 + 2;
}

void TestEpubUtils::nestingDepth()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, xml);
    QFETCH(int, depth);
    // The syntax is told by the caller, not found out from the document. The same bytes give
    // different depths under the two rules, as several pairs of rows show.
    QCOMPARE(EpubUtils::nestingDepth(document, xml ? DocumentSyntax::Xml : DocumentSyntax::Html), depth);
}

void TestEpubUtils::deepNestingAnswersQuickly_data()
{
    // "hiding" is put before the nested elements, "levels" is how many there are, and "refused"
    // says whether the chapter must come out as the notice instead of its text.
    QTest::addColumn<QByteArray>("mediaType");
    QTest::addColumn<QByteArray>("hiding");
    QTest::addColumn<int>("levels");
    QTest::addColumn<bool>("refused");
    QTest::newRow("HTML, 200,000 levels") << QByteArray("text/html") << QByteArray() << 200000 << true;
    QTest::newRow("XHTML, 200,000 levels") << QByteArray("application/xhtml+xml") << QByteArray() << 200000 << true;
    // Behind what once hid the nesting from the depth scan.
    QTest::newRow("HTML, 200,000 levels after <!-->")
        << QByteArray("text/html") << QByteArray("<!-->") << 200000 << true;
    QTest::newRow("HTML, 200,000 levels after a quote in an attribute's name")
        << QByteArray("text/html") << QByteArray("<p a'>") << 200000 << true;
    QTest::newRow("HTML, 200,000 levels in a drawing's title")
        << QByteArray("text/html") << QByteArray("<svg><title>") << 200000 << true;
    // Deep as real books never are, and still shown.
    QTest::newRow("HTML, 200 levels") << QByteArray("text/html") << QByteArray() << 200 << false;
}

// A chapter of elements nested very deeply, in a book of a few kilobytes, is
// opened, prepared for the page, counted and searched as the reader does, in
// a process of its own: each answers within seconds, the chapter a notice
// in place of its text, where the parser used to work for minutes.
void TestEpubUtils::deepNestingAnswersQuickly()
{
    QFETCH(QByteArray, mediaType);
    QFETCH(QByteArray, hiding);
    QFETCH(int, levels);
    QFETCH(bool, refused);

    // The file's extension follows the media type, so that name and manifest agree whichever of
    // them a reader goes by.
    const QByteArray suffix = mediaType == "text/html" ? "html" : "xhtml";
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("OEBPS/content.opf");
    entries["OEBPS/content.opf"] =
        "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata/>"
        "<manifest><item id=\"c1\" href=\"c1." + suffix + "\" media-type=\"" + mediaType + "\"/>"
        "<item id=\"c2\" href=\"c2.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
        "<spine><itemref idref=\"c1\"/><itemref idref=\"c2\"/></spine></package>";
    entries["OEBPS/c1." + suffix] = EpubTest::chapter("Deep", hiding + QByteArray("<div>").repeated(levels) + "<p>Deep down.</p>"
                                                                  + QByteArray("</div>").repeated(levels));
    entries["OEBPS/c2.xhtml"] = EpubTest::chapter("Two", "<p>The rest of the book.</p>");
    const QString path = EpubTest::writeEpub(m_dir, QString("deep-%1.epub").arg(QTest::currentDataTag()), entries);
    // Two hundred thousand equal tags pack into almost nothing. The check shows that the size of
    // the file is no warning of the work inside it.
    QVERIFY(QFileInfo(path).size() < 16 * 1024);

    // The child learns what to read from these three variables. They are given to the child alone,
    // so readDeepBookAndTell still skips itself when this process comes to it.
    QProcessEnvironment env;
    env.insert("PAPERLOOM_DEEP_BOOK", path);
    env.insert("PAPERLOOM_DEEP_CHAPTER", "OEBPS/c1." + suffix);
    env.insert("PAPERLOOM_DEEP_TYPE", mediaType);
    // Run apart because a parser stuck in its own loop could not be stopped from within this
    // process. The limit of 60 seconds is there to end a hang; the bound that counts as quick is
    // checked at the end.
    const ChildRun::Result run = ChildRun::runFunction("readDeepBookAndTell", env, 60000);
    qInfo() << levels << "levels answered in" << run.ms << "ms";
    // Checked before the exit code and the output, which mean something only for a child that
    // ended by itself.
    QVERIFY2(run.finished, qPrintable(QString("still busy after %1 ms").arg(run.ms)));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(ChildRun::valueOf(run.output, "status"), QByteArray("200"));
    QCOMPARE(ChildRun::valueOf(run.output, "notice").toInt(), int(refused));
    // "Deep down." has 10 characters. Opening, statistics and search must agree on it, and all
    // three must give 0 for a refused chapter: a place found by search in a text the page does not
    // show would lead nowhere.
    QCOMPARE(ChildRun::valueOf(run.output, "text").toInt(), refused ? 0 : 10);
    QCOMPARE(ChildRun::valueOf(run.output, "characters").toInt(), refused ? 0 : 10);
    QCOMPARE(ChildRun::valueOf(run.output, "searchable").toInt(), refused ? 0 : 10);
    // The rest of the book reads as before.
    QCOMPARE(ChildRun::valueOf(run.output, "rest"), QByteArray("200 21"));
    // The page handed to the web view is small: the notice, not the nesting.
    if (refused)
        QVERIFY(ChildRun::valueOf(run.output, "served").toInt() < 4096);
    // A bound a 2-core machine keeps.
    QVERIFY2(run.ms < 5000, qPrintable(QString("%1 ms").arg(run.ms)));
}

// The child's part of the case above; skipped in an ordinary run.
void TestEpubUtils::readDeepBookAndTell()
{
    const QString book = qEnvironmentVariable("PAPERLOOM_DEEP_BOOK");
    if (book.isEmpty())
        QSKIP("run by deepNestingAnswersQuickly in a process of its own");
    const QUrl url = QUrl::fromLocalFile(book);
    const OpfMetadata opened = parseEpubArchive(url);
    QVERIFY(opened.error.isEmpty());
    // Reads a chapter the way the reader does for a spine entry. The item is found in two steps,
    // from the path to its id and from the id to the item, since the child knows only the path.
    const auto read = [&](const QString &path) {
        ReadEpubArchiveOptions options;
        options.bookUrl = url;
        options.chapterPath = path;
        options.manifest = opened.manifest;
        options.manifestContents = opened.manifest.value(opened.manifestIdsByHref.value(path));
        options.isSpineItem = true;
        options.withParagraphs = true;
        options.languageCode = "en";
        options.scriptNonce = "n";
        return readEpubArchive(options);
    };
    const QString chapter = qEnvironmentVariable("PAPERLOOM_DEEP_CHAPTER");
    const EpubChapterParseNode node = read(chapter);
    // Each line is a name, a blank and a value, the form the parent's ChildRun::valueOf looks up.
    // Sizes are cast to long long because the width of Qt's size type differs between platforms
    // while the format must not.
    std::printf("status %d\nnotice %d\ntext %lld\nserved %lld\n", node.statusCode,
                int(node.content.contains(tooLargeChapterNotice().toUtf8())),
                static_cast<long long>(node.paragraphData.plainText().trimmed().size()),
                static_cast<long long>(node.content.size()));
    // Read after the deep chapter in the same process: one refused chapter must not spoil the
    // next.
    const EpubChapterParseNode rest = read("OEBPS/c2.xhtml");
    std::printf("rest %d %lld\n", rest.statusCode,
                static_cast<long long>(rest.paragraphData.plainText().trimmed().size()));
    // Asks for the statistics of the one chapter, so the total is that chapter's count and can be
    // compared with the text's length.
    const BookStatisticsData statistics = getBookStatistics(url, opened.manifest, {chapter}, {});
    std::printf("characters %llu\n", static_cast<unsigned long long>(statistics.totalCharacters));
    // Search takes the chapter's raw bytes from the archive and not the prepared document, so it
    // has to refuse the nesting by itself.
    Helpers::QZipReader zip(book);
    const QByteArray bytes = zip.fileData(chapter);
    const QString searchable = searchableText(bytes, qEnvironmentVariable("PAPERLOOM_DEEP_TYPE") != "text/html");
    std::printf("searchable %lld\n", static_cast<long long>(searchable.trimmed().size()));
    // Sends the lines on at once, so they reach the parent whatever happens while the process
    // winds down.
    std::fflush(stdout);
}

void TestEpubUtils::repeatedManifestIds()
{
    // A package that repeats an id (found by fuzzing): the first item counts,
    // and the index by address never names an item of another address.
    const QByteArray opf =
        "<package xmlns=\"http://www.idpf.org/2007/opf\"><manifest>"
        "<item id=\"css\" href=\"css/epub.css\" media-type=\"text/css\"/>"
        "<item id=\"css\" href=\"css/nav.css\" media-type=\"text/css\"/>"
        "<item id=\"c1\" href=\"ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"c1\" href=\"ch2.xhtml\" media-type=\"text/html\"/>"
        "</manifest><spine><itemref idref=\"c1\"/></spine></package>";
    const OpfMetadata result = parseOpfContents(opf, "OEBPS/content.opf");
    QVERIFY(result.error.isEmpty());
    // Four items with two different ids leave two. The second "css" and the second "c1" are
    // dropped whole.
    QCOMPARE(result.manifest.size(), 2);
    QCOMPARE(result.manifest.value("css").href, QString("OEBPS/css/epub.css"));
    QCOMPARE(result.manifest.value("c1").mediaType, QString("application/xhtml+xml"));
    // The paths of the dropped items must be gone from the index as well. If "css/nav.css" were
    // still listed it would lead to the id "css", and so to the item for "css/epub.css".
    QCOMPARE(result.manifestIdsByHref.keys(), (QStringList{"OEBPS/ch1.xhtml", "OEBPS/css/epub.css"}));
    // The rule behind the index: going from a path to its id and on to the item comes back to the
    // same path.
    for (auto it = result.manifestIdsByHref.cbegin(); it != result.manifestIdsByHref.cend(); ++it)
        QCOMPARE(result.manifest.value(it.value()).href, it.key());
    QCOMPARE(result.chapterPaths, QStringList{"OEBPS/ch1.xhtml"});
}

void TestEpubUtils::clockValues_data()
{
    QTest::addColumn<QString>("value");
    // A time that cannot be read is -1, so no valid time may be negative. The third column holds
    // the start of the warning that goes with it; where it is empty, no warning is asked for.
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("warning");
    // The product of 1.001 and 1000 lies just below 1001 in binary floating point, and the
    // fraction is cut off, not rounded. Half a millisecond becomes 0 for the same reason.
    QTest::newRow("1.001s") << "1.001s" << qint64(1000) << "";
    QTest::newRow("bare 1.001") << "1.001" << qint64(1000) << "";
    QTest::newRow("250ms") << "250ms" << qint64(250) << "";
    QTest::newRow("0.5ms") << "0.5ms" << qint64(0) << "";
    QTest::newRow("1.5min") << "1.5min" << qint64(90000) << "";
    QTest::newRow("2h") << "2h" << qint64(7200000) << "";
    QTest::newRow("bare 12.5") << "12.5" << qint64(12500) << "";
    QTest::newRow("h:m:s") << "0:01:02.5" << qint64(62500) << "";
    QTest::newRow("m:s") << "01:02.5" << qint64(62500) << "";
    // Minutes and seconds may pass 59: 75 * 60 + 99 is 4599 seconds.
    QTest::newRow("no range check") << "0:75:99" << qint64(4599000) << "";
    QTest::newRow("four parts") << "1:2:3:4" << qint64(-1) << "could not parse time value: ";
    QTest::newRow("bad minutes") << "a:10" << qint64(-1) << "Could not parse minutes: ";
    // Hours and minutes have to be whole numbers; a fraction is accepted in the last part alone,
    // as "01:02.5" shows.
    QTest::newRow("bad hour") << "1.5:00:00" << qint64(-1) << "Could not parse hour: ";
    QTest::newRow("npt") << "npt=5s" << qint64(-1) << "could not parse time value: ";
    QTest::newRow("empty") << "" << qint64(-1) << "";
    QTest::newRow("words") << "soon" << qint64(-1) << "";
    // Numbers past a 64-bit count of milliseconds, endless or negative ones
    // are no clock values (a fuzzed book converted them with undefined results).
    QTest::newRow("huge seconds") << "6" + QString(56, '6') << qint64(-1) << "could not parse time value: ";
    QTest::newRow("huge hours") << "1e300h" << qint64(-1) << "could not parse time value: ";
    // Qt reads "inf" and "nan" as valid doubles, so a successful conversion is not enough to
    // accept a value.
    QTest::newRow("infinite") << "inf" << qint64(-1) << "could not parse time value: ";
    QTest::newRow("not a number") << "nan" << qint64(-1) << "could not parse time value: ";
    QTest::newRow("negative") << "-5" << qint64(-1) << "could not parse time value: ";
    QTest::newRow("negative minutes") << "-1:30" << qint64(-1) << "could not parse time value: ";
    // The sign is looked for in each part. As a sum, 60 - 30 would come out as a believable 30
    // seconds.
    QTest::newRow("negative seconds") << "1:-30" << qint64(-1) << "could not parse time value: ";
    QTest::newRow("huge parts") << "1:1:1e300" << qint64(-1) << "could not parse time value: ";
}

void TestEpubUtils::clockValues()
{
    QFETCH(QString, value);
    QFETCH(qint64, ms);
    QFETCH(QString, warning);
    // The beginning of the message is fixed and the rest is free, as the value at fault comes
    // after it. Escaping keeps characters of the text from being read as a pattern.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^" + QRegularExpression::escape(warning)));
    QCOMPARE(parseClockValue(value), ms);
}

void TestEpubUtils::smilClips()
{
    // The loose "text" outside any "par" and the "par" whose text names no fragment give no clip:
    // without a fragment there is nothing on the page to mark. Three clips remain, and sequences
    // nested in each other do not change their order.
    const QByteArray smil =
        "<s:smil xmlns:s=\"http://www.w3.org/ns/SMIL\"><s:head/><s:body>"
        "<s:seq><s:text src=\"c.xhtml#loose\"/><s:par><s:text src=\"c.xhtml#p1\"/>"
        "<s:audio src=\"audio/a.mp3\" clipBegin=\"bad\" clipEnd=\"1s\"/></s:par>"
        "<s:seq><s:seq><s:par><s:text src=\"#p2\"/><s:audio src=\"audio/a.mp3\"/></s:par></s:seq></s:seq>"
        "<s:par><s:text src=\"chapter.xhtml\"/></s:par><s:par><s:text src=\"a#b#c\"/></s:par>"
        "</s:seq></s:body></s:smil>";
    const auto clips = parseSmilContent("ch01.smil", smil);
    QCOMPARE(clips.size(), 3);
    QCOMPARE(clips[0].fragmentId, QString("p1"));
    QCOMPARE(clips[0].audioSrc, QString("audio/a.mp3"));
    // A start that cannot be read becomes 0, the beginning of the sound file. The failure value -1
    // must not reach the player as a time.
    QCOMPARE(clips[0].clipBegin, 0);
    QCOMPARE(clips[0].clipEnd, 1000);
    QCOMPARE(clips[1].fragmentId, QString("p2"));
    // For the end, -1 is kept and means that none was given, so the clip has no stop of its own.
    QCOMPARE(clips[1].clipEnd, -1);
    // The parser sees one overlay and does not know the spine. The index stays at -1 until a
    // caller that does know it fills it in.
    QCOMPARE(clips[1].chapterIndex, -1);
    // In "a#b#c" the fragment is what stands between the first and the second "#".
    QCOMPARE(clips[2].fragmentId, QString("b"));
    // A clip without sound is kept, with an empty address, so code that plays clips has to expect
    // one.
    QVERIFY(clips[2].audioSrc.isEmpty());

    // Sound addresses are resolved against the folder of the overlay: "../audio/ch01.mp3" from
    // "OEBPS/smil" is "OEBPS/audio/ch01.mp3". Taking entry 0 with value() gives an empty clip if
    // the list is empty, so the comparison fails instead of reading past the end.
    QCOMPARE(parseSmilContent("OEBPS/smil/ch01.smil",
                              "<smil><body><par><text src=\"x#y\"/><audio src=\"../audio/ch01.mp3\"/></par></body></smil>")
                 .value(0)
                 .audioSrc,
             QString("OEBPS/audio/ch01.mp3"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("XML Error:"));
    // The XML breaks off in the second "par". What was complete before that is kept, and the error
    // goes to the log alone.
    QCOMPARE(parseSmilContent("a.smil", "<smil><body><par><text src=\"x#y\"/></par><par>").size(), 1);
    QTest::ignoreMessage(QtWarningMsg, "smil content is empty");
    QVERIFY(parseSmilContent("a.smil", {}).isEmpty());
}

// One overlay narrating the two pages of a spread: each page keeps the
// clips of its own text, in order; without a document, every clip.
void TestEpubUtils::smilClipsOfOneDocument_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QStringList>("fragments");
    // The clip "#own" names no document, so it cannot be shown to belong elsewhere and is kept for
    // each page, even for one the overlay does not mention.
    QTest::newRow("the left page") << "OPS/p1.xhtml" << QStringList{"a1", "a2", "own"};
    // The package writes the name as "p%202.xhtml" and the overlay as "p 2.xhtml". The two are
    // compared with escapes undone, or the page would lose its narration.
    QTest::newRow("the right page, escaped in the package") << "OPS/p%202.xhtml" << QStringList{"b1", "own"};
    QTest::newRow("a document it does not narrate") << "OPS/p3.xhtml" << QStringList{"own"};
    QTest::newRow("every clip") << "" << QStringList{"a1", "b1", "a2", "own"};
}

void TestEpubUtils::smilClipsOfOneDocument()
{
    QFETCH(QString, document);
    QFETCH(QStringList, fragments);
    const QByteArray smil = "<smil xmlns=\"http://www.w3.org/ns/SMIL\"><body><seq>"
                            "<par><text src=\"../p1.xhtml#a1\"/><audio src=\"../a.mp3\"/></par>"
                            "<par><text src=\"../p 2.xhtml#b1\"/><audio src=\"../a.mp3\"/></par>"
                            "<par><text src=\"../p1.xhtml#a2\"/><audio src=\"../a.mp3\"/></par>"
                            "<par><text src=\"#own\"/><audio src=\"../a.mp3\"/></par>"
                            "</seq></body></smil>";
    // The order of the list is part of the check: it is the order in which the clips are played.
    QStringList found;
    for (const SmilChapterEntry &clip : parseSmilContent("OPS/smil/spread.smil", smil, document))
        found.append(clip.fragmentId);
    QCOMPARE(found, fragments);
}

// A narrated book has nothing to play when its overlays, or all the sound
// files its package lists, are not in the book; a book that lists no sound
// file is found out only when it plays.
void TestEpubUtils::narrationWithoutItsSound_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<bool>("overlays");
    QTest::addColumn<bool>("missing");
    const QByteArray chapter = "<item id=\"c1\" href=\"Text/c1.xhtml\" media-type=\"application/xhtml+xml\" "
                               "media-overlay=\"s1\"/>";
    const QByteArray overlay = "<item id=\"s1\" href=\"Smil/c1.smil\" media-type=\"application/smil+xml\"/>";
    // Written with "%20" in the manifest and with a real blank in the archive, as the list of
    // stored files shows. The search for the entry has to try the decoded name.
    const QByteArray sound = "<item id=\"a1\" href=\"Audio/one%20part.mp3\" media-type=\"audio/mpeg\"/>";
    // The media type is written in capitals to show that sound is recognised without regard to
    // case.
    const QByteArray second = "<item id=\"a2\" href=\"Audio/two.mp4\" media-type=\"Audio/MP4\"/>";
    const QStringList all{"OEBPS/Smil/c1.smil", "OEBPS/Audio/one part.mp3", "OEBPS/Audio/two.mp4"};
    QTest::newRow("all there") << chapter + overlay + sound + second << all << true << false;
    // One sound file is enough: the flag says that nothing at all can be played, not that
    // something is missing.
    QTest::newRow("one sound file of two") << chapter + overlay + sound + second
                                           << QStringList{"OEBPS/Smil/c1.smil", "OEBPS/Audio/two.mp4"} << true << false;
    QTest::newRow("sound taken out") << chapter + overlay + sound + second << QStringList{"OEBPS/Smil/c1.smil"}
                                     << true << true;
    QTest::newRow("overlay missing") << chapter + overlay + sound << QStringList{"OEBPS/Audio/one part.mp3"} << true
                                     << true;
    // The chapter names an overlay that the manifest does not list. The book still counts as
    // narrated, so the reader can say why it is silent.
    QTest::newRow("overlay not in the manifest") << chapter + sound << all << true << true;
    // With no sound listed there is no evidence that any is missing, and the flag stays off.
    QTest::newRow("no sound file listed") << chapter + overlay << QStringList{"OEBPS/Smil/c1.smil"} << true << false;
    // Here too a listed sound file is missing, but no chapter refers to an overlay. Without
    // narration there is nothing to report.
    QTest::newRow("no narration") << QByteArray("<item id=\"c1\" href=\"Text/c1.xhtml\" "
                                                "media-type=\"application/xhtml+xml\"/>") + sound
                                  << QStringList{} << false << false;
}

void TestEpubUtils::narrationWithoutItsSound()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QStringList, stored);
    QFETCH(bool, overlays);
    QFETCH(bool, missing);
    QMap<QString, QByteArray> entries{
        {"META-INF/container.xml", EpubTest::container("OEBPS/content.opf")},
        {"OEBPS/content.opf", "<package><metadata><title>Narrated</title></metadata><manifest>"
                              "<item id=\"nav\" href=\"nav.xhtml\" properties=\"nav\" "
                              "media-type=\"application/xhtml+xml\"/>" + manifest
                                  + "</manifest><spine><itemref idref=\"c1\"/></spine></package>"},
        {"OEBPS/nav.xhtml", "<html><body><nav epub:type=\"toc\" xmlns:epub=\"e\"><ol><li><a href=\"Text/c1.xhtml\">"
                            "One</a></li></ol></nav></body></html>"},
        {"OEBPS/Text/c1.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p id=\"p1\">One.</p></body></html>"}};
    // Stores just the entries the row lists. What a sound file contains does not matter, as its
    // presence is all that is asked.
    for (const QString &path : stored)
        entries.insert(path, path.endsWith(".smil") ? QByteArray("<smil><body><par><text src=\"../Text/c1.xhtml#p1\"/>"
                                                                 "<audio src=\"../Audio/two.mp4\"/></par></body></smil>")
                                                    : QByteArray("sound"));
    const QString path = EpubTest::writeEpub(m_dir, QString("narrated-%1.epub").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')), entries);
    // Works in one direction: a missing warning fails the row, while an unexpected one shows in
    // the flag compared at the end.
    if (missing)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("narration has nothing to play"));
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(path));
    QVERIFY2(opf.error.isEmpty(), qPrintable(opf.error));
    QCOMPARE(opf.hasMediaOverlays, overlays);
    QCOMPARE(opf.narrationSoundMissing, missing);
}

void TestEpubUtils::navigationDocument()
{
    // Of the three lists only the last is the contents. The type must be "toc" alone: "toc
    // page-list" is passed over, unlike the manifest, where "nav" counts among other words. One
    // child of the root proves that the others were left out.
    const QByteArray nav =
        "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\"><body>"
        "<nav epub:type=\"landmarks\"><ol><li><a href=\"x.xhtml\">Landmark</a></li></ol></nav>"
        "<nav epub:type=\"toc page-list\"><ol><li><a href=\"x.xhtml\">Mixed</a></li></ol></nav>"
        "<nav epub:type=\"toc\"><h2>Contents</h2><ol>"
        "<li><a href=\"ch1.xhtml#s2\"><span>Part <em>One</em></span></a><ol>"
        "<li><span>Label</span><ol><li><a href=\"\">Deep</a></li></ol></li></ol></li>"
        "</ol></nav></body></html>";
    const auto root = parseEpub3TableOfContents("OEBPS/nav.xhtml", nav);
    QCOMPARE(root->children.size(), 1);
    const auto one = root->children[0];
    // The text of the link is gathered through the elements inside it, "Part " and "One".
    QCOMPARE(one->title, QString("Part One"));
    QCOMPARE(one->href, QString("OEBPS/ch1.xhtml#s2"));
    QCOMPARE(one->level, 1);
    QCOMPARE(one->pageIndex, -1);
    const auto label = one->children.value(0);
    QVERIFY(label);
    // An entry that has a label instead of a link gets neither title nor address, but it stays in
    // the tree, since the entries below it hang on it.
    QVERIFY(label->title.isEmpty() && label->href.isEmpty());
    // A node refers to its parent weakly. Strong pointers both ways would keep the tree from being
    // freed.
    QCOMPARE(label->parent.toStrongRef(), one);
    const auto deep = label->children.value(0);
    QVERIFY(deep);
    QCOMPARE(deep->level, 3);
    QCOMPARE(deep->title, QString("Deep"));
    // An empty address stays empty. Resolved like the others it would name the navigation document
    // itself or its folder.
    QVERIFY(deep->href.isEmpty());

    QTest::ignoreMessage(QtWarningMsg, "toc file is empty");
    // An empty document still gives a root, without children, so callers need not test the
    // pointer.
    QVERIFY(parseEpub3TableOfContents("nav.xhtml", {})->children.isEmpty());
}

// Titles laid out over several lines of the markup show as one line, as
// the page shows them, in the navigation document and in the NCX alike.
void TestEpubUtils::titlesCollapseWhiteSpace_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("title");
    QTest::newRow("indented") << QStringLiteral("\n\t\t\t\t  Couverture") << QStringLiteral("Couverture");
    QTest::newRow("around and inside") << QStringLiteral("  Commencer\n   la\tlecture\r\n ")
                                       << QStringLiteral("Commencer la lecture");
    QTest::newRow("across elements") << QStringLiteral("<span>Part</span>\n  <em>One</em>") << QStringLiteral("Part One");
    // QChar::isSpace() counts the no-break space as white space, so collapsing by that rule would
    // change this title. The row holds the collapse to the blanks that HTML itself collapses.
    QTest::newRow("no-break space kept") << QStringLiteral("1.\u00a0Loomings") << QStringLiteral("1.\u00a0Loomings");
    QTest::newRow("right to left") << QStringLiteral("\n   \u0627\u0644\u0641\u0635\u0644\n   \u0627\u0644\u062b\u0627\u0646\u064a\n")
                                   << QStringLiteral("\u0627\u0644\u0641\u0635\u0644 \u0627\u0644\u062b\u0627\u0646\u064a");
    // Collapsing leaves nothing at all, not a single blank.
    QTest::newRow("only white space") << QStringLiteral(" \n\t ") << QString();
}

void TestEpubUtils::titlesCollapseWhiteSpace()
{
    QFETCH(QString, markup);
    QFETCH(QString, title);
    // The "epub" prefix is bound to a made-up namespace, and the list is still found.
    const QByteArray nav = "<nav epub:type=\"toc\" xmlns:epub=\"e\"><ol><li><a href=\"c.xhtml\">" + markup.toUtf8()
        + "</a></li></ol></nav>";
    const auto fromNav = parseEpub3TableOfContents("nav.xhtml", nav);
    QCOMPARE(fromNav->children.size(), 1);
    QCOMPARE(fromNav->children[0]->title, title);
    // A row with elements in it cannot be tried as an NCX, whose label holds plain text; it ends
    // after the navigation document.
    if (markup.contains(QLatin1Char('<')))
        return; // an NCX label is text alone
    const QByteArray ncx = "<ncx><navMap><navPoint><navLabel><text>" + markup.toUtf8()
        + "</text></navLabel><content src=\"c.xhtml\"/></navPoint></navMap></ncx>";
    const auto fromNcx = parseNcxFile("toc.ncx", ncx);
    QCOMPARE(fromNcx->children.size(), 1);
    QCOMPARE(fromNcx->children[0]->title, title);
}

void TestEpubUtils::navigationDepthIsBounded()
{
    // Far deeper than the bound, so a parser or a destructor that called itself once for each
    // level would use up the stack and not pass by luck.
    const int depth = 5000;
    QByteArray nav = "<nav epub:type=\"toc\" xmlns:epub=\"e\">";
    for (int i = 0; i < depth; ++i)
        nav += "<ol><li><a href=\"c.xhtml\">x</a>";
    for (int i = 0; i < depth; ++i)
        nav += "</li></ol>";
    nav += "</nav>";
    QSharedPointer<PdfBookmarkNode> root = parseEpub3TableOfContents("nav.xhtml", nav);
    int deepest = 0;
    int count = 0;
    // Walks the tree with a list of its own, so that the test does not depend on the recursion it
    // is there to rule out.
    QList<QSharedPointer<PdfBookmarkNode>> stack = root->children;
    while (!stack.isEmpty()) {
        const auto node = stack.takeLast();
        ++count;
        deepest = qMax(deepest, node->level);
        stack += node->children;
    }
    // No entry is lost to the bound: those deeper than MaxTocDepth are attached at that level. The
    // two comparisons belong together, as dropping the deep entries would also satisfy the second
    // one.
    QCOMPARE(count, depth);
    QCOMPARE(deepest, MaxTocDepth);
    root.reset(); // freeing a bounded tree must not exhaust the stack

    QByteArray ncx = "<ncx><navMap>";
    for (int i = 0; i < depth; ++i)
        ncx += "<navPoint><navLabel><text>x</text></navLabel>";
    for (int i = 0; i < depth; ++i)
        ncx += "</navPoint>";
    ncx += "</navMap></ncx>";
    root = parseNcxFile("toc.ncx", ncx);
    QVERIFY(!root->children.isEmpty());
}

// Each count of a book's documents reads up to its bound, and one more
// leaves the part out (or, for the package, the whole book).
void TestEpubUtils::countsAreBounded_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("kept"); // what is read of them
    for (const char *part : {"metadata", "spine", "manifest", "navigation document", "NCX", "media overlay"}) {
        const QByteArray name(part);
        // The navigation document and the NCX share one bound, as both end up as entries of the
        // contents.
        const int bound = name == "metadata"        ? MaxMetadataEntries
                          : name == "spine"         ? MaxSpineItems
                          : name == "manifest"      ? MaxManifestItems
                          : name == "media overlay" ? MaxMediaOverlayClips
                                                    : MaxContentsEntries;
        // The two rows differ by one, so the bound itself is allowed and the next count is not.
        // Past it the part is dropped as a whole, hence 0 and not the bound.
        QTest::addRow("%s at its bound", part) << QString::fromLatin1(part) << bound << bound;
        QTest::addRow("%s past its bound", part) << QString::fromLatin1(part) << bound + 1 << 0;
    }
}

void TestEpubUtils::countsAreBounded()
{
    QFETCH(QString, part);
    QFETCH(int, count);
    QFETCH(int, kept);
    // Builds the repeated markup in one piece of reserved memory, since the counts are large.
    const auto repeat = [count](const QByteArray &unit) {
        QByteArray out;
        out.reserve(unit.size() * count);
        for (int i = 0; i < count; ++i)
            out += unit;
        return out;
    };
    if (kept == 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("more|clips"));
    // A branch that did not set it would leave -1, which matches neither of the expected counts.
    int read = -1;
    if (part == QLatin1String("metadata") || part == QLatin1String("spine") || part == QLatin1String("manifest")) {
        QByteArray metadata;
        // One item and one reference to it are there in each package, so that a row fails for its
        // own count and not for an empty spine.
        QByteArray items = "<item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>";
        QByteArray itemrefs = "<itemref idref=\"c\"/>";
        if (part == QLatin1String("metadata")) {
            // Each under a name of its own, as each adds a key.
            for (int i = 0; i < count; ++i)
                metadata += "<m" + QByteArray::number(i) + ">x</m" + QByteArray::number(i) + ">";
        } else if (part == QLatin1String("spine")) {
            // The same id is repeated: every reference counts as a chapter of its own, and none is
            // merged.
            itemrefs = repeat(itemrefs);
        } else {
            QByteArray many;
            // Begins at 1 because the item "c" is one of the count already; beginning at 0 would
            // put the row at the bound one past it.
            for (int i = 1; i < count; ++i)
                many += "<item id=\"i" + QByteArray::number(i) + "\" href=\"p.png\" media-type=\"image/png\"/>";
            items += many;
        }
        const OpfMetadata opf =
            parseOpfContents("<package><metadata>" + metadata + "</metadata><manifest>" + items
                                 + "</manifest><spine>" + itemrefs + "</spine></package>",
                             "content.opf");
        // For the package, one part past its bound closes the whole book: the error is the text
        // shown to the reader, and no half-filled list is left for a caller to work with.
        if (kept == 0) {
            QCOMPARE(opf.error, tooLargeToOpenText());
            QVERIFY(opf.manifest.isEmpty() && opf.chapterPaths.isEmpty());
            return;
        }
        QVERIFY(opf.error.isEmpty());
        read = int(part == QLatin1String("metadata") ? opf.metadata.size()
                   : part == QLatin1String("spine")  ? opf.chapterPaths.size()
                                                     : opf.manifest.size());
    } else if (part == QLatin1String("navigation document")) {
        read = int(parseEpub3TableOfContents("nav.xhtml", "<nav epub:type=\"toc\" xmlns:epub=\"e\"><ol>"
                                                              + repeat("<li><a href=\"c.xhtml\">x</a></li>")
                                                              + "</ol></nav>")
                       ->children.size());
    } else if (part == QLatin1String("NCX")) {
        read = int(parseNcxFile("toc.ncx", "<ncx><navMap>"
                                                + repeat("<navPoint><navLabel><text>x</text></navLabel>"
                                                         "<content src=\"c.xhtml\"/></navPoint>")
                                                + "</navMap></ncx>")
                       ->children.size());
    } else {
        read = int(parseSmilContent("c.smil", "<smil><body>"
                                                  + repeat("<par><text src=\"c.xhtml#p\"/><audio src=\"a.mp3\"/></par>")
                                                  + "</body></smil>")
                       .size());
    }
    QCOMPARE(read, kept);
}

void TestEpubUtils::ncx()
{
    const QByteArray ncx = "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><navMap>"
                           "<navPoint><navLabel><text>One</text></navLabel><content src=\"Text/c1.xhtml\"/>"
                           "<navPoint><navLabel><text>Two</text></navLabel><content src=\"Text/c2.xhtml#a\"/>"
                           "<navPoint><navLabel><text>Three</text></navLabel></navPoint></navPoint></navPoint>"
                           "</navMap><pageList><pageTarget><navLabel><text>1</text></navLabel></pageTarget></pageList>"
                           "</ncx>";
    const auto root = parseNcxFile("OEBPS/toc.ncx", ncx);
    // The page list holds a label too, but it lies outside "navMap". A second child here would
    // mean that page numbers had slipped into the contents.
    QCOMPARE(root->children.size(), 1);
    QCOMPARE(root->children[0]->href, QString("OEBPS/Text/c1.xhtml"));
    const auto three = root->children[0]->children.value(0)->children.value(0);
    QVERIFY(three);
    // The third entry has no "content" and so no address. It keeps its title and its level,
    // counted from 1 at the top.
    QCOMPARE(three->level, 3);
    QCOMPARE(three->title, QString("Three"));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^XML Error:"));
    const auto cut = parseNcxFile("toc.ncx", "<ncx><navMap><navPoint><navLabel><text>A</text></navLabel></navPoint>"
                                             "<navPoint><navLabel><text>B</text></navLabel>");
    // The second entry never ends, as the file is cut there. It is already in the tree when the
    // error comes, so a damaged file still gives the contents up to the damage.
    QCOMPARE(cut->children.size(), 2);
    QCOMPARE(cut->children[1]->title, QString("B"));
}

using Paragraphs = QMap<int, QString>;

void TestEpubUtils::paragraphs_data()
{
    // The maps go from a paragraph's offset in the chapter's text to the paragraph. The two
    // expected columns are for the HTML and the XML reader, which agree wherever possible; reading
    // places and search hits rest on these offsets.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Paragraphs>("html");
    QTest::addColumn<Paragraphs>("xhtml");
    // "Hello" fills 0 to 4 and the line break between the elements counts as one character, so
    // "World" begins at 6.
    QTest::newRow("two paragraphs") << QByteArray("<p>Hello</p>\n<p>World</p>") << Paragraphs{{0, "Hello"}, {6, "World"}}
                                    << Paragraphs{{0, "Hello"}, {6, "World"}};
    QTest::newRow("container does not end pending")
        << QByteArray("<div>A</div>B<p>C</p>") << Paragraphs{{0, "AB"}, {2, "C"}} << Paragraphs{{0, "AB"}, {2, "C"}};
    // The outermost paragraph element wins: the list item takes both paragraphs inside it as one
    // text.
    QTest::newRow("nested paragraphs") << QByteArray("<ul><li><p>One</p><p>Two</p></li></ul>")
                                       << Paragraphs{{0, "OneTwo"}} << Paragraphs{{0, "OneTwo"}};
    // A blank paragraph is not listed, but its two characters still count, which is why "X" is at
    // 2.
    QTest::newRow("blank paragraph") << QByteArray("<p>  </p><p>X</p>") << Paragraphs{{2, "X"}} << Paragraphs{{2, "X"}};
    QTest::newRow("pre keeps line breaks") << QByteArray("<pre>a\nb</pre><p>a\nb</p>")
                                           << Paragraphs{{0, "a\nb"}, {3, "a b"}} << Paragraphs{{0, "a\nb"}, {3, "a b"}};
    // Each CR LF pair, then each line feed left, becomes one space; a lone CR stays.
    QTest::newRow("line breaks in paragraphs")
        << QByteArray("<p>a&#13;&#10;b&#13;&#13;&#10;c&#10;&#13;d</p><p>x&#13;y</p>")
        << Paragraphs{{0, "a b\r c \rd"}, {11, "x\ry"}} << Paragraphs{{0, "a b\r c \rd"}, {11, "x\ry"}};
    // Loose text shows where the readers part: HTML keeps the breaks and XML turns them into
    // blanks. Both count the same 7 characters, so "e" is at 7 either way.
    QTest::newRow("line breaks in loose text")
        << QByteArray("<div>a&#13;&#10;b</div>c&#10;d<p>e</p>")
        << Paragraphs{{0, "a\r\nbc\nd"}, {7, "e"}} << Paragraphs{{0, "a bc d"}, {7, "e"}};
    // The HTML reader leaves the script's text out and the XML reader keeps it, so the offsets
    // after it differ by its 4 characters. An offset is of use only with the reader that made it.
    QTest::newRow("script inside paragraph") << QByteArray("<p>A<script>abcd</script>B</p><p>Z</p>")
                                             << Paragraphs{{0, "AB"}, {2, "Z"}} << Paragraphs{{0, "AabcdB"}, {6, "Z"}};
    // HTML takes the unknown entity as text, 12 characters in all, so "Four" is at 6 + 12. The XML
    // reader stops at it: "Th" is kept and everything after it is lost, which is why a broken
    // chapter is read as HTML instead.
    QTest::newRow("undeclared entity") << QByteArray("<p>One</p><p>Two</p><p>Th&bogus;ree</p><p>Four</p>")
                                       << Paragraphs{{0, "One"}, {3, "Two"}, {6, "Th&bogus;ree"}, {18, "Four"}}
                                       << Paragraphs{{0, "One"}, {3, "Two"}, {6, "Th"}};
}

void TestEpubUtils::paragraphs()
{
    QFETCH(QByteArray, body);
    QFETCH(Paragraphs, html);
    QFETCH(Paragraphs, xhtml);
    // The body's tag is written in capitals for both readers, so each has to find it whatever its
    // case.
    const QByteArray doc = "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><BODY>" + body
                           + "</BODY></html>";
    QCOMPARE(extractParagraphsFromHtml(doc), html);
    QCOMPARE(extractParagraphsFromXhtml(doc), xhtml);
}

void TestEpubUtils::plainAndSearchableText()
{
    const QByteArray styled = "<html><head/><body><p>Hi</p><style>a{}</style></body></html>";
    // The three characters of the style become zeros instead of being cut out. The search text
    // stays as long as the plain text of the next line, so a hit's position holds for both, while
    // "a{}" itself cannot be found.
    QCOMPARE(searchableText(styled, true), QString("Hi") + QString(3, QChar(0)));
    QCOMPARE(extractPlainTextFromXhtml(styled), QString("Hia{}"));
    QCOMPARE(extractPlainTextFromHtml(styled), QString("Hi"));

    // The entity is one that HTML defines and XML does not. It is still read, with no doctype to
    // declare it.
    QCOMPARE(searchableText("<html><body><p>a&nbsp;b</p></body></html>", true), QString("a\u00a0b"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not well-formed XHTML"));
    // An entity that nobody defines breaks the XML. The text is then read as HTML, after a
    // warning, and the entity is searched for as it is written.
    QCOMPARE(searchableText("<html><body><p>a&zzznope;b</p></body></html>", true), QString("a&zzznope;b"));
    // In HTML a script is not ended by its slash and could swallow the rest of the page. The
    // body's text must be found all the same.
    QCOMPARE(searchableText("<html><head><script src=\"x.js\"/></head><body>Text</body></html>", false),
             QString("Text"));
    // The HTML reader's text ends at a zero byte; what follows it in the paragraph is not read.
    QCOMPARE(extractPlainTextFromHtml(QByteArray("<p>ab\0cd</p>", 11)), QString("ab"));

    const QByteArray noBody = "<html><head><title>t</title></head></html>";
    // Without a body the strict readers give nothing and raise no error. The HTML reader of the
    // last line supplies the missing body, as HTML lets a document leave it out.
    QVERIFY(extractParagraphsFromXhtml(noBody).isEmpty());
    QVERIFY(extractPlainTextFromXhtml(noBody).isEmpty());
    QVERIFY(searchableText(noBody, true).isEmpty());
    QCOMPARE(extractParagraphsFromHtml("<p>x</p>"), (Paragraphs{{0, "x"}}));
}

namespace {

// The reader's guard and its other style sheets as every document gets them.
QByteArray readerSheetLink(const char *file)
{
    // Must match the reader's own markup byte for byte, the leading line break included, because
    // the checks count and cut out exactly these bytes. The namespace is written on the element so
    // that it is an HTML link in an XML document too.
    return "\n<link xmlns=\"http://www.w3.org/1999/xhtml\" rel=\"stylesheet\" type=\"text/css\" "
           "href=\"qrc:/qt/qml/EpubReader/resources/" + QByteArray(file) + "\"/>";
}

// HTML chapters by how they begin: with the tags HTML lets them leave out
// written, or not, and whatever may come before any element. Each with
// what of it comes before the reader's blocks, the last of the book's head
// that the reader's tail follows, and the first of its body that the tail
// comes before.
struct LeadingShape
{
    // Names the row in the three tables that take their HTML cases from this list.
    const char *name;
    QByteArray document;
    // The beginning of the document that has to stay ahead of the reader's blocks: a byte order
    // mark, comments, instructions, a doctype. The document must begin with exactly these bytes,
    // since the tables cut it there by length.
    QByteArray lead;
    // Empty where the document has nothing that belongs in a head; the check on it is then left
    // out.
    QByteArray headLast;
    QByteArray bodyFirst;
};

QList<LeadingShape> leadingShapes()
{
    const QByteArray bom = "\xEF\xBB\xBF";
    const QByteArray doctype = "<!DOCTYPE html>";
    // In the first shape nothing precedes the blocks, and the tail goes between the title and the
    // end tag of the head. The last shape has a comment without an end: it cannot be stepped over,
    // so the lead is empty and the blocks go before it.
    return {
        {"head", "<html><head><title>t</title></head><body><p>x</p></body></html>", "", "<title>t</title>", "</head>"},
        {"head in capitals", "<html><HEAD profile=\"p\"><title>t</title></HEAD><body/></html>", "", "<title>t</title>",
         "</HEAD>"},
        {"no head", "<html><body><p>x</p></body></html>", "", "<html>", "<body>"},
        {"body only", "<body><p>x</p></body>", "", "", "<body>"},
        {"a paragraph alone", "<p>x</p>", "", "", "<p>"},
        {"text alone", "Just text.", "", "", "Just"},
        {"meta first", doctype + "<meta charset=\"utf-8\"><title>t</title><style>p{}</style><p>x</p>", doctype,
         "</style>", "<p>"},
        {"title first", doctype + "\n<title>t</title>\n<p>x</p>", doctype + "\n", "</title>", "<p>"},
        {"link before html",
         doctype + "<link rel=\"stylesheet\" href=\"a.css\"><html><head><title>t</title></head><body><p>x</p></body></html>",
         doctype, "<title>t</title>", "</head>"},
        {"style with a layer before html",
         doctype + "<style>@import url(a.css) layer(x);</style><html><body><p>x</p></body></html>", doctype,
         "</style>", "<body>"},
        {"byte order mark", bom + "<meta charset=\"utf-8\"><p>x</p>", bom, "<meta charset=\"utf-8\">", "<p>"},
        {"byte order mark and doctype", bom + doctype + "<html><head></head><body><p>x</p></body></html>", bom + doctype,
         "<head>", "</head>"},
        {"html without head", doctype + "<html lang=\"en\"><style>p{}</style><p>x</p></html>", doctype, "</style>",
         "<p>"},
        {"comments and instructions first",
         "<!-- a --><?x y?>\n" + doctype + "<!-- b --><style>p{}</style><p>x</p>",
         "<!-- a --><?x y?>\n" + doctype + "<!-- b -->", "</style>", "<p>"},
        {"upper case", "<!DOCTYPE HTML><HTML><HEAD><TITLE>t</TITLE></HEAD><BODY><P>x</P></BODY></HTML>",
         "<!DOCTYPE HTML>", "</TITLE>", "</HEAD>"},
        {"script first", "<script>a</script><p>x</p>", "", "</script>", "<p>"},
        {"end tag first", "</head><p>x</p>", "", "", "</head>"},
        {"comment never closed", "<!-- a <p>x</p>", "", "", "<!--"},
    };
}

} // namespace

void TestEpubUtils::injection_data()
{
    QTest::addColumn<QByteArray>("chapter");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<QByteArray>("lead");
    QTest::addColumn<QByteArray>("headLast");
    QTest::addColumn<QByteArray>("bodyFirst");
    // Every shape is tried in both forms, because a fixed page gets fewer style sheets and a mark
    // in place of the last one.
    for (const bool fixed : {false, true}) {
        for (const LeadingShape &shape : leadingShapes())
            QTest::addRow("%s%s", shape.name, fixed ? ", fixed" : "")
                << shape.document << fixed << shape.lead << shape.headLast << shape.bodyFirst;
    }
}

// Every HTML chapter, whatever it begins with or leaves out, begins with the
// policy, the reader's guard and its style sheets, just after what comes
// before any element; the reader's tail follows the book's head and comes
// before its body, and the body's text is the book's.
void TestEpubUtils::injection()
{
    QFETCH(QByteArray, chapter);
    QFETCH(bool, fixed);
    QFETCH(QByteArray, lead);
    QFETCH(QByteArray, headLast);
    QFETCH(QByteArray, bodyFirst);
    const QByteArray out = injectScriptsIntoHead(chapter, fixed, "N0nce");
    // The reader's scripts never come in the chapter's bytes: the engine
    // injects them into the chapter's frame.
    QVERIFY(!out.contains("<script") || chapter.contains("<script"));
    // Spelled out here in the required order: the policy before anything that could load or run,
    // then the guard, then the other sheets. A fixed page gets no "before" sheet.
    QByteArray blocks = "<meta xmlns=\"http://www.w3.org/1999/xhtml\" http-equiv=\"Content-Security-Policy\" "
                        "content=\"script-src 'nonce-N0nce' 'unsafe-eval'\"/>"
                        + readerSheetLink("Paperloom-guard.css");
    if (!fixed)
        blocks += readerSheetLink("Paperloom-before.css");
    blocks += readerSheetLink("Paperloom-common.css");
    // The exact start of the output is compared, so nothing can slip in between the document's
    // lead and the policy.
    QVERIFY2(out.startsWith(lead + blocks), out.left(400).constData());
    // Nothing of the book's is moved or left out.
    const QByteArray tailBlock = fixed ? QByteArray("\n<meta xmlns=\"http://www.w3.org/1999/xhtml\" name=\"paperloom-form\" "
                                                    "content=\"fixed\"/>\n")
                                       : readerSheetLink("Paperloom-after.css") + "\n";
    // With the reader's blocks cut from the front and the tail taken out, what is left must be the
    // book's bytes after the lead, unchanged and in order.
    QCOMPARE(out.mid(lead.size() + blocks.size()).replace(tailBlock, ""), chapter.mid(lead.size()));
    // Last in the head: the fixed form's mark, or the style sheet that goes
    // after the book's own.
    const qsizetype tail = out.indexOf(fixed ? "name=\"paperloom-form\" content=\"fixed\"" : "Paperloom-after.css");
    QVERIFY(tail > lead.size() + blocks.size() - 1);
    if (!headLast.isEmpty())
        QVERIFY2(out.indexOf(headLast) < tail, out.constData());
    // The search begins after the reader's blocks, so that it finds the book's own tag and not
    // something in the inserted markup.
    QVERIFY2(tail < out.indexOf(bodyFirst, lead.size() + blocks.size()), out.constData());
    QCOMPARE(out.count("Paperloom-guard.css"), 1);
    QCOMPARE(out.contains("paperloom-form"), fixed);
    QCOMPARE(out.contains("Paperloom-after.css"), !fixed);
    QCOMPARE(out.contains("Paperloom-before.css"), !fixed);
    // No second body or head tag was put in. HTML merges or drops a repeated one, and the place of
    // what follows would change with it.
    QCOMPARE(out.toLower().count("<body"), chapter.toLower().count("<body"));
    QCOMPARE(out.toLower().count("<head"), chapter.toLower().count("<head"));
    // The inserted markup must add no text. The paragraphs with their offsets are the same before
    // and after, so stored places hold in the page.
    QCOMPARE(extractParagraphsFromHtml(out), extractParagraphsFromHtml(chapter));
}

namespace {

const QByteArray X = "http://www.w3.org/1999/xhtml";

// The default is the nonce the slots pass in, so a plain policy() is the exact element expected in
// most rows.
QByteArray policy(const QByteArray &nonce = "N0nce")
{
    return "<meta xmlns=\"http://www.w3.org/1999/xhtml\" http-equiv=\"Content-Security-Policy\" "
           "content=\"script-src 'nonce-" + nonce + "' 'unsafe-eval'\"/>";
}

// For XML documents whose own head cannot take the policy, or that have none. It carries the
// namespace itself, so it is an HTML head below any root.
QByteArray ownHead()
{
    return "<head xmlns=\"" + X + "\">" + policy() + "</head>";
}

} // namespace

// The policy goes where the document's parser meets it before anything of
// the book that could run; "@" in the expected text stands for the policy,
// "#" for a head of its own holding it.
void TestEpubUtils::policyPlacement_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("syntax");
    QTest::addColumn<QByteArray>("expected");
    const int html = int(DocumentSyntax::Html);
    const int xml = int(DocumentSyntax::Xml);
    // In HTML the policy goes before the "html" tag. The parser starts a head for it by itself, so
    // there is no need to find the book's head tag and no risk of taking a false one.
    QTest::newRow("html: head") << QByteArray("<!DOCTYPE html><html><head><title>t</title></head></html>") << html
                                << QByteArray("<!DOCTYPE html>@<html><head><title>t</title></head></html>");
    QTest::newRow("html: head tag in a comment")
        << QByteArray("<!-- <head> --><html><head><script>a</script></head></html>") << html
        << QByteArray("<!-- <head> -->@<html><head><script>a</script></head></html>");
    QTest::newRow("html: comment closed at once") << QByteArray("<!--> <script>a</script> --><head>") << html
                                                  << QByteArray("<!--> @<script>a</script> --><head>");
    QTest::newRow("html: comment closed by --!>") << QByteArray("<!-- x --!><script>a</script>") << html
                                                  << QByteArray("<!-- x --!>@<script>a</script>");
    QTest::newRow("html: script before the head") << QByteArray("<html><script>a</script><head></head>") << html
                                                  << QByteArray("@<html><script>a</script><head></head>");
    QTest::newRow("html: head tag in an attribute") << QByteArray("<html title=\"<head>\"><script>a</script>")
                                                    << html << QByteArray("@<html title=\"<head>\"><script>a</script>");
    QTest::newRow("html: quote in an attribute name") << QByteArray("<html a\"b><script>a</script>\">") << html
                                                      << QByteArray("@<html a\"b><script>a</script>\">");
    QTest::newRow("html: quoted > in the head tag") << QByteArray("<HTML LANG=en><HEAD PROFILE='a>b'><title>")
                                                    << html << QByteArray("@<HTML LANG=en><HEAD PROFILE='a>b'><title>");
    // In HTML the instruction ends at its first ">", and the blank after it may be stepped over as
    // well. The "head" that follows is a real tag, so the policy has to stand before it.
    QTest::newRow("html: processing instruction ends at >") << QByteArray("<?x a> <head> ?><html>") << html
                                                            << QByteArray("<?x a> @<head> ?><html>");
    // A doctype ends at ">" even inside a quote. The quotation mark left over is text of the body,
    // and the policy must come before it.
    QTest::newRow("html: doctype ends at >") << QByteArray("<!DOCTYPE html \"a>\"<script>a</script>\">") << html
                                             << QByteArray("<!DOCTYPE html \"a>@\"<script>a</script>\">");
    QTest::newRow("html: script first") << QByteArray("<script>a</script><head>") << html
                                        << QByteArray("@<script>a</script><head>");
    QTest::newRow("html: text first") << QByteArray("text<p>x</p>") << html << QByteArray("@text<p>x</p>");
    QTest::newRow("html: end tag first") << QByteArray("</head><script>a</script>") << html
                                         << QByteArray("@</head><script>a</script>");
    QTest::newRow("html: byte order mark") << QByteArray("\xEF\xBB\xBF<html><head>") << html
                                           << QByteArray("\xEF\xBB\xBF@<html><head>");
    // An empty document gets the policy too, so the result is never without one for HTML.
    QTest::newRow("html: empty") << QByteArray() << html << QByteArray("@");
    QTest::newRow("html: many comments") << QByteArray("<!---->").repeated(3) + "<!-- a --!><p>" << html
                                         << QByteArray("<!---->").repeated(3) + "<!-- a --!>@<p>";
    // A declaration without an end cannot be stepped over, so the policy goes in front of it.
    QTest::newRow("html: doctype never closed") << QByteArray("<!DOCTYPE html") << html
                                                << QByteArray("@<!DOCTYPE html");
    QTest::newRow("html: instruction never closed") << QByteArray("<?x y") << html << QByteArray("@<?x y");
    // Whatever an HTML document begins with, or leaves out, the policy
    // comes first, after what may come before any element.
    for (const LeadingShape &shape : leadingShapes())
        QTest::addRow("html, %s", shape.name) << shape.document << html
                                              << shape.lead + policy() + shape.document.mid(shape.lead.size());

    // An XML parser does not mend the structure: the policy has to be put inside the head, right
    // behind its start tag, and not before the root as in HTML.
    QTest::newRow("xml: head") << QByteArray("<?xml version=\"1.0\"?><html xmlns=\"" + X + "\"><head><title/></head></html>")
                               << xml << QByteArray("<?xml version=\"1.0\"?><html xmlns=\"" + X + "\"><head>@<title/></head></html>");
    QTest::newRow("xml: head tag in a comment")
        << QByteArray("<?xml version=\"1.0\"?><!-- <head> --><html xmlns=\"" + X + "\"><head></head></html>") << xml
        << QByteArray("<?xml version=\"1.0\"?><!-- <head> --><html xmlns=\"" + X + "\"><head>@</head></html>");
    QTest::newRow("xml: comment not closed by -->") << QByteArray("<!--> <head> --><html xmlns=\"" + X + "\"><head>")
                                                    << xml << QByteArray("<!--> <head> --><html xmlns=\"" + X + "\"><head>@");
    QTest::newRow("xml: processing instruction with >") << QByteArray("<?x a> <head> ?><html xmlns=\"" + X + "\"><head>")
                                                        << xml << QByteArray("<?x a> <head> ?><html xmlns=\"" + X + "\"><head>@");
    // The "]>" stands within a quoted literal and does not end the subset. Ending there would take
    // the "head" in the literal for the real one.
    QTest::newRow("xml: internal subset") << QByteArray("<!DOCTYPE html [<!ENTITY e \"]><head>\">]><html xmlns=\"" + X + "\"><head>")
                                          << xml << QByteArray("<!DOCTYPE html [<!ENTITY e \"]><head>\">]><html xmlns=\"" + X + "\"><head>@");
    // A declared default could put the head into another namespace, where a policy has no effect.
    // Such a document gets a head of its own before the book's.
    QTest::newRow("xml: attribute defaults") << QByteArray("<!DOCTYPE html [<!ATTLIST head xmlns CDATA \"urn:x\">]><html xmlns=\"" + X + "\"><head>")
                                             << xml << QByteArray("<!DOCTYPE html [<!ATTLIST head xmlns CDATA \"urn:x\">]><html xmlns=\"" + X + "\">#<head>");
    // The script comes before the book's head and would run before a policy placed there, so a
    // head of its own goes in as the root's first child.
    QTest::newRow("xml: script before the head") << QByteArray("<html xmlns=\"" + X + "\"><script>a</script><head>")
                                                 << xml << QByteArray("<html xmlns=\"" + X + "\">#<script>a</script><head>");
    // What an entity stands for is not known at this point and could be an element, so the policy
    // goes before it.
    QTest::newRow("xml: entity before the head") << QByteArray("<html xmlns=\"" + X + "\">&e;<head>") << xml
                                                 << QByteArray("<html xmlns=\"" + X + "\">#&e;<head>");
    // Without the XHTML namespace the element is only called "head" and does nothing. The rows
    // after it make the same point for a prefixed head and for one in another namespace.
    QTest::newRow("xml: head in no namespace") << QByteArray("<html><head>") << xml << QByteArray("<html>#<head>");
    QTest::newRow("xml: prefixed head") << QByteArray("<h:html xmlns:h=\"" + X + "\"><h:head>") << xml
                                        << QByteArray("<h:html xmlns:h=\"" + X + "\">#<h:head>");
    QTest::newRow("xml: head of another namespace") << QByteArray("<html xmlns=\"" + X + "\"><head xmlns=\"urn:x\">")
                                                    << xml << QByteArray("<html xmlns=\"" + X + "\">#<head xmlns=\"urn:x\">");
    // A head closed in its own start tag has no inside. It is opened up into a start and an end
    // tag to hold the policy.
    QTest::newRow("xml: empty head") << QByteArray("<html xmlns=\"" + X + "\"><head/><body/></html>") << xml
                                     << QByteArray("<html xmlns=\"" + X + "\"><head>@</head><body/></html>");
    QTest::newRow("xml: svg") << QByteArray("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"><script>a</script></svg>")
                              << xml << QByteArray("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">#<script>a</script></svg>");
    QTest::newRow("xml: > in an attribute of the root") << QByteArray("<svg a=\"<head>\" xmlns=\"http://www.w3.org/2000/svg\">")
                                                        << xml << QByteArray("<svg a=\"<head>\" xmlns=\"http://www.w3.org/2000/svg\">#");
    // A root without content has no room for the policy and nothing that could run. It is left as
    // it is.
    QTest::newRow("xml: empty root") << QByteArray("<svg/>") << xml << QByteArray("<svg/>");
    // An instruction that would transform the document is renamed, and the one for CSS stays. Both
    // names have 14 letters, so nothing behind it moves.
    QTest::newRow("xml: transforming style sheet")
        << QByteArray("<?xml-stylesheet type=\"text/xsl\" href=\"a.xsl\"?><?xml-stylesheet href=\"a.css\"?><doc/>") << xml
        << QByteArray("<?ignored-styles type=\"text/xsl\" href=\"a.xsl\"?><?xml-stylesheet href=\"a.css\"?><doc/>");
    QTest::newRow("xml: css style sheet") << QByteArray("<?xml-stylesheet type='text/css' href='a.css'?><doc>x</doc>")
                                          << xml << QByteArray("<?xml-stylesheet type='text/css' href='a.css'?><doc>#x</doc>");
    // The type is the pseudo-attribute named "type", wherever it stands;
    // "type=" inside another one's value is no type.
    const QByteArray xsl = "<?ignored-styles ";
    // Instructions that cannot be taken as plainly CSS, each with its data alone. The loop below
    // wraps each one and expects the renamed instruction. The rule is to accept a known form and
    // not to look for bad ones, so a new odd spelling belongs in this list and not in a new
    // exception.
    const QList<std::pair<const char *, QByteArray>> notCss{
        {"type not first", "data-type=\"text/css\" type=\"text/xsl\" href=\"a.xsl\""},
        {"type= in the title", "title=\"type='text/css'\" type=\"text/xsl\" href=\"a.xsl\""},
        {"type= in another value", "alternate='no type=\"text/css\"' type='text/xsl' href='a.xsl'"},
        {"two types", "type=\"text/css\" type=\"text/xsl\" href=\"a.xsl\""},
        {"not pseudo-attributes", "type=\"text/css\"href=\"a.xsl\""},
        {"unquoted", "type=text/css href=\"a.xsl\""},
        // The engine reads the data as the attributes of an element of its
        // own, "<attrs DATA/>": data that closes that element and opens
        // another gives the engine the other one's type. Each of these was
        // taken for CSS (or for no type) when only the names were read.
        {"a nested element in a name", ">x=\"<attrs type='text/xsl' href='a.xsl'/>\""},
        {"a nested element after a bare =", "href=\"a.xsl\" >=\"<attrs type='text/xsl'/>\""},
        {"a nested element after a css type", "type=\"text/css\" >x=\"<attrs type='text/xsl' href='a.xsl'/>\""},
        {"a slash between attributes", "type=\"text/css\" / href=\"a.css\""},
        {"markup in a value", "href=\"a.css\" title=\"<attrs type='text/xsl'/>\""},
        {"an entity in a value", "type=\"text/css\" title=\"a&amp;b\" href=\"a.css\""},
        {"an unknown name", "href=\"a.css\" x=\"1\""},
        {"a name twice", "href=\"a.css\" href=\"a.xsl\""},
        {"an empty type", "type=\"\" href=\"a.css\""},
        {"a type in capitals", "type=\"TEXT/CSS\" href=\"a.css\""},
        {"a name in capitals", "TYPE=\"text/xsl\" href=\"a.xsl\""},
    };
    // In every one of these documents the root holds text, so the policy's own head is expected in
    // front of it as well.
    for (const auto &[name, data] : notCss)
        QTest::addRow("xml: style sheet, %s", name) << QByteArray("<?xml-stylesheet " + data + "?><doc>x</doc>") << xml
                                                    << QByteArray(xsl + data + "?><doc>#x</doc>");
    // Plainly CSS: known names, plain values, no type or exactly text/css.
    const QList<std::pair<const char *, QByteArray>> css{
        {"no type", "href=\"a.css\""},
        {"every known name", "type = 'text/css' href='a.css' title=\"It's\" media=\"screen\" charset=\"utf-8\" "
                             "alternate=\"no\""},
        {"blanks around", "\thref=\"a.css\"\n "},
    };
    for (const auto &[name, data] : css)
        QTest::addRow("xml: css style sheet, %s", name) << QByteArray("<?xml-stylesheet " + data + "?><doc>x</doc>")
                                                        << xml << QByteArray("<?xml-stylesheet " + data + "?><doc>#x</doc>");
    QTest::newRow("xml: css style sheet among others")
        << QByteArray("<?xml-stylesheet title=\"type='text/xsl'\" type=\"text/css\" href=\"a.css\"?><doc>x</doc>") << xml
        << QByteArray("<?xml-stylesheet title=\"type='text/xsl'\" type=\"text/css\" href=\"a.css\"?><doc>#x</doc>");
    // The text in the CDATA section looks like an instruction and stays. The one after the root is
    // real and is renamed, so the whole document has to be read and not just what comes before the
    // root.
    QTest::newRow("xml: style sheet after the root")
        << QByteArray("<doc>x<![CDATA[<?xml-stylesheet type=\"text/xsl\"?>]]></doc><?xml-stylesheet type=\"text/xsl\" href=\"a.xsl\"?>")
        << xml
        << QByteArray("<doc>#x<![CDATA[<?xml-stylesheet type=\"text/xsl\"?>]]></doc><?ignored-styles type=\"text/xsl\" href=\"a.xsl\"?>");

    // The doctype's internal subset: the parser hands its instructions to
    // the document like the others. Entities and comments around them, and
    // literals that hold "]", "?>" or the instruction's own letters, are
    // read as the parser reads them; valid declarations stay as they are.
    const QByteArray head = "<html xmlns=\"" + X + "\"><head>";
    const QByteArray transform = "<?xml-stylesheet type=\"text/xsl\" href=\"a.xsl\"?>";
    const QByteArray neutral = "<?ignored-styles type=\"text/xsl\" href=\"a.xsl\"?>";
    // Each entry is a name, the subset as the book has it and the subset expected. Where the
    // instruction lies in a literal or a comment the two are equal, since the parser does not see
    // an instruction there.
    const QList<std::tuple<const char *, QByteArray, QByteArray>> subsets{
        {"alone", transform, neutral},
        {"after an entity", "<!ENTITY e \"x\">" + transform, "<!ENTITY e \"x\">" + neutral},
        {"between entities", "<!ENTITY a 'x'>\n" + transform + "\n<!ENTITY b \"y\">",
         "<!ENTITY a 'x'>\n" + neutral + "\n<!ENTITY b \"y\">"},
        {"after a literal with ] and ?>", "<!ENTITY e \"]?>\">" + transform, "<!ENTITY e \"]?>\">" + neutral},
        {"after a comment with ]", "<!-- ] ]> -->" + transform, "<!-- ] ]> -->" + neutral},
        {"after an instruction with ]", "<?x ] ?>" + transform, "<?x ] ?>" + neutral},
        {"two", transform + transform, neutral + neutral},
        {"type not first", "<?xml-stylesheet href=\"a.xsl\" type=\"text/xsl\"?>",
         "<?ignored-styles href=\"a.xsl\" type=\"text/xsl\"?>"},
        {"in a literal", "<!ENTITY e \"" + QByteArray(transform).replace('"', '\'') + "\">",
         "<!ENTITY e \"" + QByteArray(transform).replace('"', '\'') + "\">"},
        {"in a comment", "<!-- " + transform + " -->", "<!-- " + transform + " -->"},
        {"css", "<?xml-stylesheet type=\"text/css\" href=\"a.css\"?>",
         "<?xml-stylesheet type=\"text/css\" href=\"a.css\"?>"},
    };
    // The policy stands behind the head each time, which shows also that the end of the subset was
    // found at the right "]".
    for (const auto &[name, subset, expected] : subsets)
        QTest::addRow("xml: internal subset, %s", name)
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE html [" + subset + "]>\n" + head) << xml
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE html [" + expected + "]>\n" + head + "@");
    // A doctype with public and system names in quotes before the subset: these have to be stepped
    // over before the "[" is looked for.
    QTest::newRow("xml: internal subset of an svg")
        << QByteArray("<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"svg11.dtd\" [" + transform
                      + "]><svg xmlns=\"http://www.w3.org/2000/svg\"><rect/></svg>")
        << xml
        << QByteArray("<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"svg11.dtd\" [" + neutral
                      + "]><svg xmlns=\"http://www.w3.org/2000/svg\">#<rect/></svg>");
    // A subset that never ends: the instructions before the fault are out
    // already when the parser stops.
    QTest::newRow("xml: internal subset without its end")
        << QByteArray("<!DOCTYPE html [" + transform + "<!ENTITY e \"x\">") << xml
        << QByteArray("#<!DOCTYPE html [" + neutral + "<!ENTITY e \"x\">");
}

void TestEpubUtils::policyPlacement()
{
    QFETCH(QByteArray, document);
    QFETCH(int, syntax);
    QFETCH(QByteArray, expected);
    // (A row whose document holds "@" or "#" of its own gives the policy
    // written out.)
    if (!expected.contains("Content-Security-Policy"))
        expected.replace("@", policy()).replace("#", ownHead());
    // Whole documents are compared, so a change anywhere else in the book's bytes would show.
    QCOMPARE(withScriptPolicy(document, DocumentSyntax(syntax), "N0nce"), expected);
    // Without a nonce nothing may run.
    QVERIFY(withScriptPolicy(document, DocumentSyntax(syntax), QString()).contains("content=\"script-src 'none'\"")
            || !expected.contains("Content-Security-Policy"));
    // For something that is not a document, such as a picture, the bytes must come back unchanged:
    // inserted markup would ruin the file.
    QCOMPARE(withScriptPolicy(document, DocumentSyntax::None, "N0nce"), document);
}

// A declaration without its end holds the rest of the document: the policy
// reads it once. Read again from each "<" after it, a few megabytes of them
// kept the preparation busy for hours.
void TestEpubUtils::unendedDeclarationsAreReadOnce_data()
{
    QTest::addColumn<QByteArray>("start");
    // Each of these opens something whose end never comes. The text is repeated until the document
    // is several megabytes long.
    QTest::addColumn<QByteArray>("unended");
    QTest::addColumn<bool>("withReader");
    const QByteArray transform = "<?xml-stylesheet type=\"text/xsl\" href=\"a.xsl\"?>";
    const QByteArray head = "<?xml version=\"1.0\"?><html xmlns=\"" + X + "\"><head><title>t</title>";
    for (const char *unended : {"<!DOCTYPE a [", "<!DOCTYPE a [<!ENTITY e 'x'", "<!-- x", "<?x y"}) {
        // With the opening text before any root the policy alone is placed; in the second row it
        // lies in the head, where the reader's own blocks are put in as well.
        QTest::addRow("%s, before the root", unended) << transform << QByteArray(unended) << false;
        QTest::addRow("%s, in the head", unended) << head + transform << QByteArray(unended) << true;
    }
}

void TestEpubUtils::unendedDeclarationsAreReadOnce()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, unended);
    QFETCH(bool, withReader);
    // Makes about four megabytes whatever the length of the text: "<!-- x" has 6 bytes and is
    // repeated 699,050 times. No clock is read. Work growing with the square of the length would
    // show as a slot that does not come to its end.
    const QByteArray document = start + unended.repeated(4 * 1024 * 1024 / unended.size());
    const QByteArray out = withReader ? Private::prepareDocument(document, DocumentSyntax::Xml, "N0nce", "<link/>", "<b/>")
                                      : withScriptPolicy(document, DocumentSyntax::Xml, "N0nce");
    // The instruction before them is still found.
    QVERIFY(out.contains("<?ignored-styles type=\"text/xsl\""));
    QVERIFY(out.contains(policy()));
}

// A chapter in UTF-16 is served in UTF-8, so that the inserted markup reads
// as written; its text, and so its offsets, stay the same.
void TestEpubUtils::utf16Document()
{
    const QString chapter = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                                           "<head><title>t</title></head><body><p>Caf\u00e9 one.</p><p>Two</p></body></html>");
    // The mark FF FE announces the low byte first. The text's 16-bit units are copied as they lie
    // in memory, which is that order on a little-endian machine; each takes two bytes.
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char *>(chapter.utf16()), chapter.size() * 2);
    const QByteArray prepared = injectScriptsIntoHead(utf16, false, "N0nce");
    // The declaration loses its "encoding", since "UTF-16" would be untrue of the bytes now
    // served. The UTF-8 mark in front says what they are.
    QVERIFY(prepared.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\"?>"));
    QVERIFY(prepared.contains("<head>" + policy()));
    QVERIFY(prepared.contains("Paperloom-after.css"));
    QCOMPARE(extractParagraphsFromXhtml(prepared), extractParagraphsFromXhtml(utf16));
    // The accented letter is one character in the text, though two bytes in UTF-8. "Café one." has
    // 9, so "Two" begins at 9.
    QCOMPARE(extractParagraphsFromXhtml(prepared), (Paragraphs{{0, "Caf\u00e9 one."}, {9, "Two"}}));
}

// Every document is served as the UTF-8 of the text its own encoding gives
// (its mark, else what it declares, else UTF-8): what the web engine reads is
// what the policy was placed in, whatever a parent frame would pass on.
void TestEpubUtils::servedEncoding_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("syntax");
    // The text served, after a UTF-8 byte order mark; empty: the bytes stay.
    QTest::addColumn<QString>("served");
    const int xml = int(DocumentSyntax::Xml);
    const int html = int(DocumentSyntax::Html);
    // The same two characters are used in each row with another encoding, so the rows differ in
    // their bytes and not in the result.
    const QString word = QStringLiteral("<p>\u65e5\u672c</p>");
    QTest::newRow("xml: UTF-8") << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><p>\xe6\x97\xa5</p>") << xml
                                << QString();
    QTest::newRow("xml: no declaration") << QByteArray("<p>x</p>") << xml << QString();
    QTest::newRow("xml: ISO-2022-JP") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><p>\x1b$BF|K\\\x1b(B</p>")
                                      << xml << "<?xml version=\"1.0\"?>" + word;
    QTest::newRow("xml: Shift_JIS") << QByteArray("<?xml version='1.0' encoding='Shift_JIS'?><p>\x93\xfa\x96\x7b</p>") << xml
                                    << "<?xml version='1.0'?>" + word;
    // Just the encoding is taken out of the declaration. "standalone" stays, with a single blank
    // before it.
    QTest::newRow("xml: EUC-JP") << QByteArray("<?xml version=\"1.0\" encoding=\"EUC-JP\" standalone=\"yes\"?><p>\xc6\xfc\xcb\xdc</p>")
                                 << xml << "<?xml version=\"1.0\" standalone=\"yes\"?>" + word;
    // With no mark and no name, the zero bytes between the letters of "<?xml" give the encoding
    // away. The length is given because the bytes are full of zeros.
    QTest::newRow("xml: UTF-16 without a mark") << QByteArray("<\0?\0x\0m\0l\0 \0?\0>\0<\0p\0>\0\xe5\x65\x2c\x67<\0/\0p\0>\0", 34)
                                                << xml << "<?xml ?>" + word;
    QTest::newRow("xml: UTF-16 big-endian without a mark")
        << QByteArray("\0<\0?\0x\0m\0l\0 \0?\0>\0<\0p\0>\x65\xe5\x67\x2c\0<\0/\0p\0>", 34) << xml << "<?xml ?>" + word;
    // The declaration could be read as single bytes, so the document cannot be in UTF-16. The name
    // is disregarded and the bytes stay as they are.
    QTest::newRow("xml: UTF-16 named in ASCII") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-16\"?><p>x</p>") << xml
                                                << QString();
    QTest::newRow("xml: mark against the declaration")
        << QByteArray("\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><p>x</p>") << xml << QString();
    // A name no decoder knows must not stop the chapter. It is read without it, and the
    // declaration drops the name so that the engine does not meet it either.
    QTest::newRow("xml: unknown encoding") << QByteArray("<?xml version=\"1.0\" encoding=\"x-nothing\"?><p>x</p>") << xml
                                           << "<?xml version=\"1.0\"?><p>x</p>";
    QTest::newRow("html: no declaration") << QByteArray("<!DOCTYPE html><p>\x1b$B-->\x1b(B</p>") << html << QString();
    // In HTML the book's "meta" is left as written although it is no longer true. The byte order
    // mark in front outranks it.
    QTest::newRow("html: meta charset") << QByteArray("<meta charset=\"Shift_JIS\"><p>\x93\xfa\x96\x7b</p>") << html
                                        << "<meta charset=\"Shift_JIS\">" + word;
    QTest::newRow("html: content type") << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=euc-jp\">"
                                                      "<p>\xc6\xfc\xcb\xdc</p>")
                                        << html
                                        << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=euc-jp\">" + word;
    QTest::newRow("html: meta in a comment") << QByteArray("<!-- <meta charset=\"Shift_JIS\"> --><p>x</p>") << html << QString();
    QTest::newRow("html: capitals") << QByteArray("<META CHARSET=\"Shift_JIS\"><p>\x93\xfa\x96\x7b</p>") << html
                                    << "<META CHARSET=\"Shift_JIS\">" + word;
    // The comment's marks inside the tag are part of an attribute's name, and the encoding is
    // still taken from it. The row pins that this form is read too, while a whole tag within a
    // comment, as above, is not.
    QTest::newRow("html: charset named across a comment")
        << QByteArray("<meta char<!-- x -->set=\"Shift_JIS\"><p>\x93\xfa\x96\x7b</p>") << html
        << "<meta char<!-- x -->set=\"Shift_JIS\">" + word;
    // "myencoding" ends in the word but is another name, so it stays. The real one is found behind
    // it, with blanks around its "=".
    QTest::newRow("xml: a longer name before") << QByteArray("<?xml version=\"1.0\" myencoding=\"x\" encoding = 'Shift_JIS'?>"
                                                           "<p>\x93\xfa\x96\x7b</p>")
                                                << xml << "<?xml version=\"1.0\" myencoding=\"x\"?>" + word;
    QTest::newRow("xml: tabs and a padded name") << QByteArray("<?xml\tencoding\t=\t\" Shift_JIS \"?><p>\x93\xfa\x96\x7b</p>")
                                                 << xml << "<?xml?>" + word;
    QTest::newRow("xml: encoding after the declaration") << QByteArray("<?xml version=\"1.0\"?><p encoding=\"Shift_JIS\">x</p>")
                                                         << xml << QString();
    QTest::newRow("xml: value not closed") << QByteArray("<?xml version=\"1.0\" encoding=\"Shift_JIS") << xml << QString();
    QTest::newRow("xml: no blank after xml") << QByteArray("<?xmlencoding=\"Shift_JIS\"?><p>x</p>") << xml << QString();
    // A blank in front means that this is no declaration in XML. What it names is not used, and
    // the bytes stay.
    QTest::newRow("xml: declaration not first") << QByteArray(" <?xml version=\"1.0\" encoding=\"Shift_JIS\"?><p>x</p>")
                                                << xml << QString();
    QTest::newRow("html: UTF-16 named") << QByteArray("<meta charset=\"utf-16\"><p>x</p>") << html << QString();
    QTest::newRow("html: mark against the meta") << QByteArray("\xef\xbb\xbf<meta charset=\"Shift_JIS\"><p>x</p>") << html
                                                 << QString();
}

void TestEpubUtils::servedEncoding()
{
    QFETCH(QByteArray, document);
    QFETCH(int, syntax);
    QFETCH(QString, served);
    const QByteArray out = Private::documentAsUtf8(document, DocumentSyntax(syntax));
    // An empty column stands for "unchanged", so that case compares the very bytes and not a
    // decoded text.
    if (served.isEmpty()) {
        QCOMPARE(out, document);
        return;
    }
    QVERIFY(out.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(QString::fromUtf8(out.mid(3)), served);
}

// A chapter in ISO-2022-JP whose escape run swallows the first "-->": the
// policy goes where the web engine, reading the served UTF-8, finds the
// comment's end, not where the raw bytes show one.
void TestEpubUtils::encodingSwitchInAComment()
{
    // In this encoding an escape sequence switches to two-byte characters, so the "-->" after it
    // is part of such characters, until the second sequence switches back. Read as plain bytes,
    // the comment would seem to end too early.
    const QByteArray chapter("<!DOCTYPE html>\n<!-- \x1b$B --> \x1b(B --><html><head><meta charset=\"ISO-2022-JP\">"
                             "<title>t</title><script>x</script></head><body><p>a</p></body></html>");
    const QByteArray prepared = withScriptPolicy(chapter, DocumentSyntax::Html, "N0nce");
    QVERIFY(prepared.startsWith("\xEF\xBB\xBF<!DOCTYPE html>"));
    const qsizetype policyAt = prepared.indexOf(policy());
    // The three bytes before the policy must be the end of the comment, so it follows that
    // directly. If the policy were missing, the search would give -1 and the comparison would fail
    // too.
    QCOMPARE(prepared.mid(policyAt - 3, 3), QByteArray("-->"));
    QVERIFY(policyAt < prepared.indexOf("<html>"));
    // The first "-->" was part of the escape run: only the second is left.
    QCOMPARE(prepared.count("-->"), 1);
    QVERIFY(prepared.indexOf("-->") < prepared.indexOf("<html>"));
    // Documents are sent with the encoding they were turned into, which would be wrong to state
    // for a picture; its type is passed on as it is.
    QCOMPARE(servedContentType("text/html"), QByteArray("text/html; charset=utf-8"));
    QCOMPARE(servedContentType("application/xhtml+xml"), QByteArray("application/xhtml+xml; charset=utf-8"));
    QCOMPARE(servedContentType("image/png"), QByteArray("image/png"));
}

void TestEpubUtils::documentTypes_data()
{
    QTest::addColumn<QString>("mediaType");
    QTest::addColumn<int>("syntax");
    QTest::addColumn<QString>("served");
    QTest::newRow("html") << "text/html" << int(DocumentSyntax::Html) << "text/html";
    // Parameters are cut off and the type is put in small letters before it is compared, and it is
    // served in that form.
    QTest::newRow("html, capitals and charset") << "Text/HTML; charset=utf-8" << int(DocumentSyntax::Html) << "text/html";
    QTest::newRow("xhtml") << "application/xhtml+xml" << int(DocumentSyntax::Xml) << "application/xhtml+xml";
    QTest::newRow("svg") << "image/svg+xml" << int(DocumentSyntax::Xml) << "image/svg+xml";
    QTest::newRow("xml") << "text/xml" << int(DocumentSyntax::Xml) << "text/xml";
    QTest::newRow("xsl") << "text/xsl" << int(DocumentSyntax::Xml) << "text/xsl";
    // Any type ending in "+xml" is read as XML, known by name or not, so that it gets the policy
    // too.
    QTest::newRow("any +xml") << "application/x-dtbook+xml" << int(DocumentSyntax::Xml) << "application/x-dtbook+xml";
    QTest::newRow("picture") << "image/png" << int(DocumentSyntax::None) << "image/png";
    QTest::newRow("script") << "text/javascript" << int(DocumentSyntax::None) << "text/javascript";
    QTest::newRow("empty") << "" << int(DocumentSyntax::None) << "application/octet-stream";
    // A type that says nothing is served as plain bytes, which a browser does not open as a
    // document. The rows around it hold this for an empty type, for wildcards and for a word
    // without a slash.
    QTest::newRow("unknown") << "unknown/unknown" << int(DocumentSyntax::None) << "application/octet-stream";
    QTest::newRow("anything") << "*/*" << int(DocumentSyntax::None) << "application/octet-stream";
    QTest::newRow("no slash") << "html" << int(DocumentSyntax::None) << "application/octet-stream";
}

void TestEpubUtils::documentTypes()
{
    QFETCH(QString, mediaType);
    QFETCH(int, syntax);
    QFETCH(QString, served);
    QCOMPARE(int(documentSyntaxForMediaType(mediaType)), syntax);
    QCOMPARE(servedMediaType(mediaType), served);
}

// The reader's guard as the instruction that leads an XML document's prolog.
static const QByteArray guardInstruction =
    "<?xml-stylesheet type=\"text/css\" href=\"qrc:/qt/qml/EpubReader/resources/Paperloom-guard.css\"?>\n";

// Options to read one entry of a written book, as the book scheme asks.
static ReadEpubArchiveOptions entryOptions(const QString &file, const OpfMetadata &opf, const QString &path,
                                           const QString &manifestId, bool spine)
{
    ReadEpubArchiveOptions options;
    options.bookUrl = QUrl::fromLocalFile(file);
    options.chapterPath = path;
    // An id the manifest does not hold gives an empty item, and this is how the rows below ask for
    // a file the package does not list.
    options.manifestContents = opf.manifest.value(manifestId);
    options.manifest = opf.manifest;
    options.isSpineItem = spine;
    options.scriptNonce = "abc";
    return options;
}

void TestEpubUtils::readEntries_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("spine");
    QTest::addColumn<QString>("manifestId");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("mimeType");
    QTest::newRow("picture") << "Images/a.png" << false << "img" << 200 << "image/png";
    // The manifest is what the book may use: other files of the archive are
    // not served.
    QTest::newRow("not in manifest") << "OEBPS/toc.ncx" << false << "" << 404 << "";
    QTest::newRow("package document") << "OEBPS/content.opf" << false << "" << 404 << "";
    // Looked up as entries: a spine entry that is missing is a page saying
    // so (tst_epubvalidbooks).
    QTest::newRow("case differs") << "oebps/Text/ch1.xhtml" << false << "c1" << 404 << "";
    QTest::newRow("chapter with clips") << "OEBPS/Text/ch1.xhtml" << true << "c1" << 200 << "application/xhtml+xml";
    // The entry is stored with "%20" in its name. Asked for with a real blank it is not found, and
    // no second spelling is tried for it.
    QTest::newRow("decoded name absent") << "OEBPS/Text/My Chapter.xhtml" << false << "c2" << 404 << "";
    QTest::newRow("html chapter") << "OEBPS/Text/ch3.html" << true << "c3" << 200 << "text/html";
    QTest::newRow("document outside the spine") << "OEBPS/nav.xhtml" << false << "nav" << 200 << "application/xhtml+xml";
}

void TestEpubUtils::readEntries()
{
    QFETCH(QString, path);
    QFETCH(bool, spine);
    QFETCH(QString, manifestId);
    QFETCH(int, status);
    QFETCH(QString, mimeType);
    const auto book = EpubTest::sampleBook();
    const QString file = EpubTest::writeEpub(m_dir, "entries.epub", book);
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(file));
    ReadEpubArchiveOptions options = entryOptions(file, opf, path, manifestId, spine);
    // The overlay's path is passed only where the chapter has one. The item gives the overlay's
    // id, and the manifest turns that into its path.
    if (!options.manifestContents.mediaOverlay.isEmpty())
        options.smilPath = opf.manifest.value(options.manifestContents.mediaOverlay).href;
    const EpubChapterParseNode node = readEpubArchive(options);
    QCOMPARE(node.statusCode, status);
    QCOMPARE(node.mimeType, mimeType);
    if (status != 200) {
        QVERIFY(node.content.isEmpty());
        // The two errors tell apart a file that the manifest does not list and one that is listed
        // but not in the archive.
        QVERIFY2(node.error.startsWith(manifestId.isEmpty() ? "Not in the book's manifest: "
                                                            : "Chapter path not found in EPUB file: "),
                 qPrintable(node.error));
        return;
    }
    QVERIFY(node.error.isEmpty());
    if (!spine) {
        // Documents carry the policy wherever they are, and the reader's
        // guard over what the compositor would draw apart; nothing else
        // changes.
        if (documentSyntaxForMediaType(mimeType) == DocumentSyntax::None) {
            // A file that is no document is served byte for byte.
            QCOMPARE(node.content, book.value(path));
        } else {
            const QByteArray guard = "\n<link xmlns=\"http://www.w3.org/1999/xhtml\" rel=\"stylesheet\" type=\"text/css\" "
                                     "href=\"qrc:/qt/qml/EpubReader/resources/Paperloom-guard.css\"/>";
            QCOMPARE(node.content.count(guard), 1);
            // ...and, for XML, its instruction ahead of the prolog.
            const QByteArray instruction = documentSyntaxForMediaType(mimeType) == DocumentSyntax::Xml
                                               ? guardInstruction : QByteArray();
            QCOMPARE(node.content.count(guardInstruction), instruction.isEmpty() ? 0 : 1);
            // Once the guard's two forms are taken out, what is left has to equal the policy's
            // work alone. Any other change to a framed document would show here.
            QCOMPARE(QByteArray(node.content).replace(guard, "").replace(instruction, ""),
                     withScriptPolicy(book.value(path), documentSyntaxForMediaType(mimeType), "abc"));
        }
        QVERIFY(node.content.contains("'nonce-abc'") || documentSyntaxForMediaType(mimeType) == DocumentSyntax::None);
        // Text is gathered for the spine's chapters alone; a framed document has no place in the
        // reading order.
        QVERIFY(node.paragraphData.plainText().isEmpty());
        return;
    }
    QVERIFY(node.content.contains("'nonce-abc'"));
    QVERIFY(node.content.contains("Paperloom-common.css"));
    // Offsets of the chapter's text are the same in the served document.
    const QString plain = node.paragraphData.plainText();
    const auto before = extractParagraphsFromHtml(book.value(path));
    const auto after = extractParagraphsFromHtml(node.content);
    QCOMPARE(after, before);
    // The offsets are keys into the plain text: each paragraph must be found in it exactly where
    // its key says.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(plain.mid(it.key(), it.value().size()), it.value());
    if (path.endsWith("ch1.xhtml")) {
        QCOMPARE(node.smilEntries.size(), 1);
        QCOMPARE(node.smilEntries[0].audioSrc, QString("OEBPS/audio/ch1.mp3"));
        QCOMPARE(node.smilEntries[0].clipBegin, 1500);
        QCOMPARE(node.smilEntries[0].clipEnd, 2250);
        // The text is "Hello there. How are you?", a line break and "World". "Hello there. " takes
        // 13 characters, and the second sentence with the break 13 more, so the third begins at
        // 26.
        QCOMPARE(node.paragraphData.sentenceOffsets(), QList<int>({0, 13, 26}));
    }
}

// The engine takes the style sheets of an XML document's prolog (its
// processing instructions, those in a doctype's subset) ahead of any in its
// head: the reader's guard comes before all of them, just after the XML
// declaration, so that its layer is the document's first. An HTML document
// has no such prolog: its guard comes at its very start, after what may
// come before any element, whatever it begins with. Chapters and the
// documents they frame alike.
void TestEpubUtils::guardLeadsTheProlog_data()
{
    QTest::addColumn<QByteArray>("document");
    // For XML the guard follows the declaration, which must stay first in the file; without a
    // declaration the guard is the very first thing. For HTML it follows the same lead as in the
    // other tables.
    QTest::addColumn<QByteArray>("leading"); // what the guard follows
    QTest::addColumn<bool>("xml");
    const QByteArray root = "<html xmlns=\"" + X + "\"><head><title>t</title></head><body><p>x</p></body></html>";
    const QByteArray book = "<?xml-stylesheet type=\"text/css\" href=\"first.css\"?>";
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    QTest::newRow("xml: declaration, the book's instruction") << declaration + "\n" + book + "\n" + root << declaration
                                                              << true;
    QTest::newRow("xml: the book's instruction first") << book + root << QByteArray() << true;
    QTest::newRow("xml: instruction in a doctype's subset")
        << declaration + "<!DOCTYPE html [" + book + "]>" + root << declaration << true;
    QTest::newRow("xml: instruction after a doctype") << declaration + "<!DOCTYPE html>" + book + root << declaration
                                                      << true;
    QTest::newRow("xml: byte order mark") << QByteArray("\xEF\xBB\xBF") + declaration + book + root
                                          << QByteArray("\xEF\xBB\xBF") + declaration << true;
    QTest::newRow("xml: single quotes") << QByteArray("<?xml version='1.0'?>") + book + root
                                        << QByteArray("<?xml version='1.0'?>") << true;
    QTest::newRow("xml: no head") << declaration + "<html xmlns=\"" + X + "\"><body><p>x</p></body></html>"
                                  << declaration << true;
    QTest::newRow("xml: upper-case root") << declaration + "<HTML xmlns=\"" + X + "\"><BODY>x</BODY></HTML>"
                                          << declaration << true;
    for (const LeadingShape &shape : leadingShapes())
        QTest::addRow("html: %s", shape.name) << shape.document << shape.lead << false;
}

void TestEpubUtils::guardLeadsTheProlog()
{
    QFETCH(QByteArray, document);
    QFETCH(QByteArray, leading);
    QFETCH(bool, xml);
    // This call is given no syntax, so it has to tell XML from HTML by the document. The next one,
    // for a framed document, is told.
    const QByteArray chapter = injectScriptsIntoHead(document, false, "N0nce");
    const QByteArray framed = Private::prepareDocument(document, xml ? DocumentSyntax::Xml : DocumentSyntax::Html,
                                                       "N0nce", QByteArray(), QByteArray());
    for (const QByteArray &prepared : {chapter, framed}) {
        // In XML the guard comes twice: as an instruction ahead of the prolog and as a link in the
        // head. HTML has the link alone.
        QCOMPARE(prepared.count("Paperloom-guard.css"), xml ? 2 : 1);
        if (!xml) {
            QVERIFY(!prepared.contains("<?xml-stylesheet"));
            QVERIFY2(prepared.startsWith(leading + policy() + readerSheetLink("Paperloom-guard.css")),
                     prepared.left(300).constData());
            continue;
        }
        QVERIFY2(prepared.startsWith(leading + guardInstruction), prepared.left(200).constData());
        QCOMPARE(prepared.count(guardInstruction), 1);
        // Its prolog is the book's, as it was.
        QByteArray rest = prepared;
        rest.remove(leading.size(), guardInstruction.size());
        // With the instruction cut out again, everything up to the root must be the book's own
        // bytes. The search is done in small letters because one row writes the root in capitals;
        // the position is the same in both.
        QVERIFY(rest.startsWith(document.left(document.toLower().indexOf("<html"))));
        if (document.contains("first.css"))
            QVERIFY(prepared.indexOf(guardInstruction) < prepared.indexOf("first.css"));
    }
}

// Whether `served` holds a tag that names a marquee, in any case and under
// any prefix, wherever its bytes spell one.
static bool holdsMarquee(const QByteArray &served)
{
    // Matches a start or an end tag, with any prefix, where the name is followed by a blank, "/",
    // ">" or the end of the text. "marqueex" does not match. Compiled once and kept, as it is used
    // for every row.
    static const QRegularExpression tag(QStringLiteral("</?([^\\s/>]*:)?marquee([\\s/>]|$)"),
                                        QRegularExpression::CaseInsensitiveOption);
    return tag.match(QString::fromUtf8(served)).hasMatch();
}

// A marquee moves its content by an animation of the engine's own, which no
// style reaches: every document the book scheme serves, of every kind and
// wherever it is shown (a chapter, a frame, an object, a sandboxed frame:
// each the same entry read the same way), comes without one, its words
// still there.
void TestEpubUtils::marqueesServedStill_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("spine");
    // One entry for each way a document comes into a page. The ids in the manifest are made from
    // these names, so the names here and in the list of items below have to agree.
    const QStringList kinds{"chapter.xhtml", "chapter.html", "drawing.svg", "framed.xhtml", "framed.html",
                            "object.svg", "data.xml", "book.dtb"};
    for (const QString &kind : kinds) {
        for (const bool spine : {true, false}) {
            // Other XML in the spine is a part that cannot be shown.
            if (spine && (kind.endsWith(".xml") || kind.endsWith(".dtb")))
                continue;
            QTest::addRow("%s %s", qPrintable(kind), spine ? "in the spine" : "framed or in an object")
                << QString("OEBPS/" + kind) << spine;
        }
    }
}

void TestEpubUtils::marqueesServedStill()
{
    QFETCH(QString, path);
    QFETCH(bool, spine);
    const QByteArray words = "Still words";
    // Three spellings: small letters, capitals with a blank in the end tag, and a prefixed name.
    // Each holds the same words, which are counted later to see that no content was lost.
    const QByteArray marquees = "<marquee scrollamount=\"1\">" + words + " one</marquee>"
                                "<MARQUEE behavior=\"alternate\" direction=\"up\">" + words + " two</MARQUEE >"
                                "<h:marquee xmlns:h=\"http://www.w3.org/1999/xhtml\" loop=\"-1\">" + words
                                + " three</h:marquee>";
    const QByteArray xhtml = EpubTest::chapter("M", "<div>" + marquees + "</div>");
    const QByteArray html = "<!DOCTYPE html><title>M</title><p>" + marquees + "</p>"
                            "<svg><foreignObject><marquee>" + words + " four</marquee></foreignObject></svg>";
    const QByteArray svg = "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" "
                           "height=\"300\"><foreignObject width=\"400\" height=\"300\"><div "
                           "xmlns=\"http://www.w3.org/1999/xhtml\">" + marquees + "</div></foreignObject></svg>";
    const QByteArray xml = "<?xml version=\"1.0\"?><doc xmlns:h=\"http://www.w3.org/1999/xhtml\"><h:marquee>" + words
                           + "</h:marquee><marquee xmlns=\"http://www.w3.org/1999/xhtml\">" + words
                           + "</marquee></doc>";
    QMap<QString, QByteArray> book;
    book["META-INF/container.xml"] = EpubTest::container("OEBPS/content.opf");
    const struct
    {
        const char *file, *type;
        QByteArray content;
    } items[] = {{"chapter.xhtml", "application/xhtml+xml", xhtml}, {"chapter.html", "text/html", html},
                 {"drawing.svg", "image/svg+xml", svg},           {"framed.xhtml", "application/xhtml+xml", xhtml},
                 {"framed.html", "text/html", html},              {"object.svg", "image/svg+xml", svg},
                 {"data.xml", "application/xml", xml},            {"book.dtb", "application/x-dtbook+xml", xml}};
    QByteArray manifest;
    QByteArray itemrefs;
    for (const auto &item : items) {
        // "chapter.xhtml" becomes the id "chapter-xhtml". The same replacement is done on the
        // row's path further down, and this is how a path leads to its item.
        const QByteArray id = QByteArray(item.file).replace('.', '-');
        manifest += "<item id=\"" + id + "\" href=\"" + item.file + "\" media-type=\"" + item.type + "\"/>";
        itemrefs += "<itemref idref=\"" + id + "\"/>";
        book["OEBPS/" + QString(item.file)] = item.content;
    }
    book["OEBPS/content.opf"] = "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
                                "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>M</dc:title>"
                                "<dc:language>en</dc:language></metadata><manifest>"
                                + manifest + "</manifest><spine>" + itemrefs + "</spine></package>";
    const QString file = EpubTest::writeEpub(m_dir, "marquees.epub", book);
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(file));
    const QString id = path.section('/', -1).replace('.', '-');
    QVERIFY(opf.manifest.contains(id));
    ReadEpubArchiveOptions options = entryOptions(file, opf, path, id, spine);
    // Makes sure the book really holds what is to be taken out; without it the main check could
    // pass on an empty case.
    QVERIFY(holdsMarquee(book.value(path)));
    // Each document is read twice, with the measure in force and with it switched off. The second
    // reading proves that the check can fail.
    for (const bool held : {true, false}) {
        ReaderLayers::takeOutForTests(held ? 0 : ReaderLayers::EngineMotion);
        const EpubChapterParseNode node = readEpubArchive(options);
        // Put back right after the reading and before any check: a failed check leaves the slot at
        // once, and the switch would stay off for all that runs later.
        ReaderLayers::takeOutForTests(0);
        QCOMPARE(node.statusCode, 200);
        QVERIFY2(node.content.contains("Paperloom-guard.css"), node.content.left(300).constData());
        // Taken out, the marquees are served as the book wrote them: the
        // check sees them.
        QVERIFY2(holdsMarquee(node.content) != held, node.content.constData());
        // Renaming must leave the words where they are, so they are counted against the book's own
        // file.
        QCOMPARE(node.content.count(words), book.value(path).count(words));
        if (held)
            QVERIFY2(node.content.contains("<applet scrollamount=\"1\">" + words + " one</applet>")
                         || node.content.contains("<h:applet>" + words + "</h:applet>"),
                     node.content.constData());
    }
}

// Every form a tag naming a marquee may take, in either syntax, renamed to
// the element the parser builds the same tree for; what only looks like
// one is renamed too, which loses nothing but letters.
void TestEpubUtils::marqueeForms_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("xml");
    QTest::addColumn<QByteArray>("served");
    // HTML's parser treats "applet" and "marquee" by the same rules, so the tree keeps its shape
    // while the animation is gone.
    QTest::newRow("html") << QByteArray("<p><marquee>a</marquee></p>") << false
                          << QByteArray("<p><applet>a</applet></p>");
    QTest::newRow("capitals and blanks") << QByteArray("<MarQuee\tloop=2>a</MARQUEE\n>") << false
                                         << QByteArray("<applet\tloop=2>a</applet\n>");
    QTest::newRow("slash after the name") << QByteArray("<marquee/>a</marquee/>") << false
                                          << QByteArray("<applet/>a</applet/>");
    QTest::newRow("at the very end") << QByteArray("a<marquee") << false << QByteArray("a<applet");
    // Tags in comments and in raw text are renamed too. The replacing goes by the letters and need
    // not know where the parser stands, so it cannot be led wrong about that.
    QTest::newRow("in a comment and raw text") << QByteArray("<!--<marquee>--><title><marquee></title>") << false
                                               << QByteArray("<!--<applet>--><title><applet></title>");
    QTest::newRow("prefixed") << QByteArray("<x:marquee xmlns:x=\"http://www.w3.org/1999/xhtml\">a</x:marquee>")
                              << true
                              << QByteArray("<x:applet xmlns:x=\"http://www.w3.org/1999/xhtml\">a</x:applet>");
    // The name must match as a whole. These are other elements and stay as they are.
    QTest::newRow("names that only end alike") << QByteArray("<amarquee>a</amarquee><marqueex/><marquee-b/>")
                                               << false << QByteArray("<amarquee>a</amarquee><marqueex/><marquee-b/>");
    QTest::newRow("text and attributes") << QByteArray("<p title=\"marquee\">marquee &lt;marquee</p>") << false
                                         << QByteArray("<p title=\"marquee\">marquee &lt;marquee</p>");
    // References in an entity's literal could spell the tag.
    QTest::newRow("entity of references")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE html [<!ENTITY m \"&#60;&#109;arquee>a&#60;/marquee>\">"
                      "<!ENTITY t \"text\">]><html xmlns=\"http://www.w3.org/1999/xhtml\"><body>&m;&t;</body></html>")
        << true
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE html [<!ENTITY t \"text\">]>"
                      "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>&m;&t;</body></html>");
    QTest::newRow("none") << QByteArray("<p>plain</p>") << false << QByteArray("<p>plain</p>");
}

void TestEpubUtils::marqueeForms()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, xml);
    QFETCH(QByteArray, served);
    const QByteArray out = withStillMarquees(document, xml ? DocumentSyntax::Xml : DocumentSyntax::Html);
    QCOMPARE(out, served);
    QVERIFY(!holdsMarquee(out));
    // The same, in what the reader prepares of it.
    QVERIFY(!holdsMarquee(injectScriptsIntoHead(document, false, "N0nce")));
    // HTML builds the same tree for both: the depth scan counts alike.
    if (!xml)
        QCOMPARE(EpubUtils::nestingDepth(out, DocumentSyntax::Html), EpubUtils::nestingDepth(document, DocumentSyntax::Html));
}

void TestEpubUtils::brokenXhtmlFallsBackToHtml()
{
    auto book = EpubTest::sampleBook();
    // "&nbsp;" is not defined in XML without a doctype, so the strict reading stops in the first
    // paragraph. The second paragraph shows whether the chapter was read to its end.
    book["OEBPS/Text/ch1.xhtml"] = EpubTest::chapter("One", "<p>First&nbsp;one.</p><p>Second one.</p>");
    book["OEBPS/Text/ch3.html"] = "<html><head/><body><p>Upper</p></body></html>";
    const QString file = EpubTest::writeEpub(m_dir, "broken.epub", book);
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(file));
    ReadEpubArchiveOptions options;
    options.bookUrl = QUrl::fromLocalFile(file);
    options.chapterPath = "OEBPS/Text/ch1.xhtml";
    options.manifestContents = opf.manifest.value("c1");
    options.isSpineItem = true;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("reading its paragraphs as HTML"));
    const EpubChapterParseNode node = readEpubArchive(options);
    QVERIFY(node.paragraphData.plainText().contains("Second one."));

    const BookStatisticsData stats = getBookStatistics(QUrl::fromLocalFile(file), opf.manifest, {"OEBPS/Text/ch1.xhtml"});
    // The statistics have to fall back in the same way. The no-break space is one character, which
    // makes 10 and 11, that is 21 in all.
    QCOMPARE(stats.characterCounts.value(0), quint64(QString("First\u00a0one.Second one.").size()));

    // A book is read from a local file. Any other kind of address is answered as a failure of the
    // reader, 500, and not as a missing entry, 404.
    options.bookUrl = QUrl("http://127.0.0.1/book.epub");
    const EpubChapterParseNode remote = readEpubArchive(options);
    QCOMPARE(remote.statusCode, 500);
    QVERIFY(remote.error.startsWith("Cannot read EPUB file: "));
}

void TestEpubUtils::endTagsNothingOpensLeftOut_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("served");
    QTest::newRow("stray end tags between words") << QByteArray("<p>One</x> two</x></y> three.</p>")
                                                  << QByteArray("<p>One two three.</p>");
    // The count is high so that walking the open elements for each tag would be felt, and the
    // result shows that none of the tags is left.
    QTest::newRow("a hundred thousand under ten levels")
        << QByteArray("<span>").repeated(10) + "Deep." + QByteArray("</q1>").repeated(100000)
        << QByteArray("<span>").repeated(10) + "Deep.";
    // What some element opens, what the parsers read as text, and what a
    // table parts, all stay as they are.
    QTest::newRow("an element of that name opens") << QByteArray("<p>One</x> <x>two</x> three.</x></p>")
                                                   << QByteArray("<p>One</x> <x>two</x> three.</x></p>");
    QTest::newRow("inside a text area") << QByteArray("<p><textarea>a</x>b</textarea></p>")
                                        << QByteArray("<p><textarea>a</x>b</textarea></p>");
    QTest::newRow("inside a comment") << QByteArray("<p>a<!-- </x> -->b</p>") << QByteArray("<p>a<!-- </x> -->b</p>");
    // Text in a table is moved out of it by the parser, and a tag between two pieces has a say in
    // how they are joined. It is left there for that reason.
    QTest::newRow("inside a table's text") << QByteArray("<table>a</x>b<tr><td>c</td></tr></table>")
                                           << QByteArray("<table>a</x>b<tr><td>c</td></tr></table>");
    // End tags of known elements can act without a start tag in HTML, so being unopened is not
    // enough to drop them.
    QTest::newRow("names HTML knows") << QByteArray("<p>a</span></em>b</p>") << QByteArray("<p>a</span></em>b</p>");
}

// The engine walks every open element for each end tag it is given, though
// it drops those of names no element opens: a chapter of three million such
// tags under 250 levels held its renderer for half a minute. They are left
// out of the HTML chapter it is served, and nothing else is.
void TestEpubUtils::endTagsNothingOpensLeftOut()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, served);
    auto book = EpubTest::sampleBook();
    const QByteArray head = "<!DOCTYPE html>\n<html><head><title>t</title></head><body>";
    book["OEBPS/Text/ch3.html"] = head + body + "</body></html>";
    const QString file = EpubTest::writeEpub(m_dir, "endtags.epub", book);
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(file));
    ReadEpubArchiveOptions options = entryOptions(file, opf, "OEBPS/Text/ch3.html", "c3", true);
    const EpubChapterParseNode chapter = readEpubArchive(options);
    QCOMPARE(chapter.statusCode, 200);
    // The body is compared with its own tags around it, so a tag left over at either edge would
    // show.
    QVERIFY2(chapter.content.contains("<body>" + served + "</body>"), chapter.content.right(400).constData());
    // The same file as a resource of the book (a frame's document).
    options.isSpineItem = false;
    const EpubChapterParseNode resource = readEpubArchive(options);
    QCOMPARE(resource.statusCode, 200);
    QVERIFY(resource.content.contains("<body>" + served + "</body>"));
}

void TestEpubUtils::chaptersInOtherEncodings_data()
{
    QTest::addColumn<QByteArray>("chapter");
    QTest::addColumn<QString>("mediaType");
    QTest::addColumn<QString>("text");
    const QString text = QString::fromUtf8("Un caf\u00e9 \u201cnoir\u201d.");
    // The mark FF FE and then the text's units as they lie in memory, two bytes each.
    const auto utf16 = [](const QString &t) {
        return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
    };
    QTest::newRow("HTML declaring windows-1252")
        << QByteArray("<html><head><meta charset=\"windows-1252\"><title>t</title></head><body><p>Un caf\xE9 \x93noir\x94.</p>"
                      "</body></html>")
        << "text/html" << text;
    QTest::newRow("HTML in UTF-16") << utf16("<html><head><title>t</title></head><body><p>" + text + "</p></body></html>")
                                    << "text/html" << text;
    // Written without the accent, which this encoding does not have; the quotation marks take two
    // bytes each and are enough to show the decoding.
    QTest::newRow("XHTML declaring Shift_JIS")
        << QByteArray("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                      "<title>t</title></head><body><p>Un cafe \x81\x67noir\x81\x68.</p></body></html>")
        << "application/xhtml+xml" << QString::fromUtf8("Un cafe \u201cnoir\u201d.");
    QTest::newRow("UTF-8") << ("<html><head><title>t</title></head><body><p>" + text + "</p></body></html>").toUtf8()
                           << "text/html" << text;
    // The mark is no text of the document (the web engine drops it).
    QTest::newRow("HTML in UTF-8 with a mark")
        << QByteArray("\xEF\xBB\xBF") + ("<html><head><title>t</title></head><body><p>" + text + "</p></body></html>").toUtf8()
        << "text/html" << text;
}

void TestEpubUtils::chaptersInOtherEncodings()
{
    // A chapter's paragraphs are read from the chapter decoded by the
    // encoding it has, the text the reader page shows and counts in.
    QFETCH(QByteArray, chapter);
    QFETCH(QString, mediaType);
    QFETCH(QString, text);
    const QString name = mediaType == "text/html" ? "OEBPS/one.html" : "OEBPS/one.xhtml";
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("OEBPS/content.opf");
    // The href is relative to the package, so the first 6 characters of the name, "OEBPS/", are
    // cut off.
    entries["OEBPS/content.opf"] = "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
                                   "<metadata/><manifest><item id=\"c\" href=\"" + name.mid(6).toUtf8()
        + "\" media-type=\"" + mediaType.toUtf8() + "\"/></manifest><spine><itemref idref=\"c\"/></spine></package>";
    entries[name] = chapter;
    const QString file = EpubTest::writeEpub(m_dir, "encoded.epub", entries);
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(file));
    QCOMPARE(opf.chapterPaths, QList<QString>{name});
    ReadEpubArchiveOptions options;
    options.bookUrl = QUrl::fromLocalFile(file);
    options.chapterPath = name;
    options.manifestContents = opf.manifest.value("c");
    options.isSpineItem = true;
    const EpubChapterParseNode node = readEpubArchive(options);
    QCOMPARE(node.statusCode, 200);
    // The whole text is compared, so a title from the head or a byte order mark in it would show.
    QCOMPARE(node.paragraphData.plainText(), text);
    // The statistics count the same text.
    const BookStatisticsData stats = getBookStatistics(options.bookUrl, opf.manifest, opf.chapterPaths);
    // Counted in UTF-16 units and not in bytes: the text with its accent and quotation marks has
    // 15.
    QCOMPARE(stats.characterCounts, QList<quint64>{quint64(text.size())});
}

void TestEpubUtils::declaredSizes_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QSizeF>("size");
    QTest::newRow("viewport") << QByteArray("<meta name=\"viewport\" content=\"width=1200, height=1600\"/>")
                              << QSizeF(1200, 1600);
    QTest::newRow("px and blanks") << QByteArray("<meta name='Viewport' content='width = 1200px , height = 1600px'/>")
                                   << QSizeF(1200, 1600);
    QTest::newRow("capitals") << QByteArray("<META NAME=\"viewport\" CONTENT=\"Width=1200, HEIGHT=1600\">")
                              << QSizeF(1200, 1600);
    // Read as the web engine reads a viewport: ";" separates too.
    QTest::newRow("semicolon") << QByteArray("<meta name=\"viewport\" content=\"width=1200; height=1600\"/>")
                               << QSizeF(1200, 1600);
    // A width that depends on the device says nothing about the page, so there is no size, which
    // is an invalid QSizeF.
    QTest::newRow("device width") << QByteArray("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>")
                                  << QSizeF();
    // The first element gives no height and is not enough by itself. The second gives both and is
    // used.
    QTest::newRow("second meta") << QByteArray("<meta name=\"viewport\" content=\"width=10\"/>"
                                               "<meta name=\"viewport\" content=\"width=20,height=30\"/>")
                                 << QSizeF(20, 30);
    QTest::newRow("svg viewBox") << QByteArray("<svg viewBox=\"0 0 600 800\">") << QSizeF(600, 800);
    QTest::newRow("svg commas") << QByteArray("<svg viewBox=\"0,0,600,800\">") << QSizeF(600, 800);
    QTest::newRow("three numbers") << QByteArray("<svg viewBox=\"0 0 600\">") << QSizeF();
    // The drawing's own width and height do not count here; the size is taken from "viewBox", and
    // from its last two numbers.
    QTest::newRow("svg size only") << QByteArray("<svg width=\"600\" height=\"800\">") << QSizeF();
    // A picture standing before the drawing leaves the page without a size, though the viewBox
    // after it is complete.
    QTest::newRow("img first") << QByteArray("<img src=\"a.png\"/><svg viewBox=\"0 0 600 800\">") << QSizeF();
    // "metadata" and "imgs" begin like names that are looked for. They must count neither as a
    // viewport nor as a picture, so the drawing after them gives its size.
    QTest::newRow("longer names") << QByteArray("<metadata name=\"viewport\" content=\"width=1,height=2\"/><imgs/>"
                                                "<svg viewBox=\"0 0 6 8\">")
                                  << QSizeF(6, 8);
    // As the decoded text reads ignoring case, where U+017F is an s.
    QTest::newRow("long s") << QByteArray("<\xC5\xBFVG viewBox=\"0 0 6 8\">") << QSizeF(6, 8);
}

void TestEpubUtils::declaredSizes()
{
    QFETCH(QByteArray, head);
    QFETCH(QSizeF, size);
    QCOMPARE(declaredPageSize("<html><head>" + head + "</head><body/></html>"), size);
}

void TestEpubUtils::statistics()
{
    const QString file = EpubTest::writeEpub(m_dir, "stats.epub", EpubTest::sampleBook());
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(file));
    // Adds a chapter that the book does not hold. It counts 0 characters but keeps its place,
    // since the lists are matched to the chapters by index.
    const auto stats = getBookStatistics(QUrl::fromLocalFile(file), opf.manifest,
                                         opf.chapterPaths + QStringList{"OEBPS/nothing.xhtml"});
    QCOMPARE(stats.characterCounts,
             QList<quint64>({quint64(QString("Hello there. How are you?\nWorld").size()), 2, 12, 0}));
    // The first text is 13 + 12 + 1 + 5 = 31 characters long, the line break included.
    QCOMPARE(stats.totalCharacters, quint64(31 + 2 + 12));
    QCOMPARE(stats.declaredSizes.size(), 4);

    // Out of time before the first chapter: none is read, each counts as
    // many characters as it has bytes, and none declares a size; the lists
    // still hold every chapter.
    const QMap<QString, QByteArray> entries = EpubTest::sampleBook();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Book statistics out of time"));
    // The 0 at the end is the time allowed, so it is used up before the first chapter. The answer
    // is an estimate from the sizes in the archive, which lets progress through the book still be
    // worked out.
    const auto estimated = getBookStatistics(QUrl::fromLocalFile(file), opf.manifest,
                                             opf.chapterPaths + QStringList{"OEBPS/nothing.xhtml"}, {}, 0);
    const QList<quint64> sizes{quint64(entries.value("OEBPS/Text/ch1.xhtml").size()),
                               quint64(entries.value("OEBPS/Text/My%20Chapter.xhtml").size()),
                               quint64(entries.value("OEBPS/Text/ch3.html").size()), 0};
    QCOMPARE(estimated.characterCounts, sizes);
    QCOMPARE(estimated.totalCharacters, sizes[0] + sizes[1] + sizes[2]);
    // Four sizes as QSizeF makes them by default, which is invalid. An unread chapter thus looks
    // like one that declares no size.
    QCOMPARE(estimated.declaredSizes, QList<QSizeF>(4));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot read EPUB file"));
    const auto none = getBookStatistics(QUrl::fromLocalFile(m_dir.filePath("none.epub")), {}, {"a"});
    // A book that cannot be opened gives empty lists, not lists of zeros: there is no estimate to
    // fall back on.
    QVERIFY(none.characterCounts.isEmpty() && none.declaredSizes.isEmpty() && none.totalCharacters == 0);
}

void TestEpubUtils::corpusBooks()
{
    // Goes through the real books kept as samples. The checks are those that must hold for any
    // readable book, so a new one can be added to the folder without changing this slot.
    QDirIterator it(SampleBooks::path("epub"), {"*.epub"});
    int books = 0;
    while (it.hasNext()) {
        const QString file = it.next();
        ++books;
        const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(file));
        QVERIFY2(opf.error.isEmpty(), qPrintable(file + ": " + opf.error));
        QVERIFY2(!opf.chapterPaths.isEmpty(), qPrintable(file));
        // Each sample has contents that can be read. The pointer is tested before it is followed.
        QVERIFY2(opf.toc && !opf.toc->children.isEmpty(), qPrintable(file));
        for (const QString &path : opf.chapterPaths) {
            ReadEpubArchiveOptions options;
            options.bookUrl = QUrl::fromLocalFile(file);
            options.chapterPath = path;
            options.manifestContents = opf.manifest.value(opf.manifestIdsByHref.value(path));
            options.isSpineItem = true;
            options.isFixedLayout = opf.isFixedLayout;
            const EpubChapterParseNode node = readEpubArchive(options);
            QCOMPARE(node.statusCode, 200);
            const QString plain = node.paragraphData.plainText();
            // Takes the paragraphs from the served document, with the reader's blocks in it, and
            // looks each up in the chapter's text at its offset. If the inserted markup moved the
            // text, the places would not match.
            const auto paragraphs = extractParagraphsFromXhtml(node.content);
            for (auto p = paragraphs.cbegin(); p != paragraphs.cend(); ++p)
                QCOMPARE(plain.mid(p.key(), p.value().size()), p.value());
        }
        // The one narrated book of the set is known by its file name; every other sample must not
        // report missing sound.
        if (file.endsWith("moby-dick-mo.epub")) {
            QVERIFY(opf.hasMediaOverlays);
            // Its sound file was left out of the sample.
            QVERIFY(opf.narrationSoundMissing);
        } else {
            QVERIFY(!opf.narrationSoundMissing);
        }
    }
    // Without this an empty or misplaced folder would let the slot pass with nothing checked.
    QVERIFY(books > 0);
}

// Runs with a core application and no window system, which is enough here, as QImage can encode
// its pictures without one.
QTEST_GUILESS_MAIN(TestEpubUtils)
#include "tst_epubutils.moc"
