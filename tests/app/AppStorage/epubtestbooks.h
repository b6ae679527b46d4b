/*
 * Builds EPUB archives for tests out of maps from entry path to bytes. The functions that make
 * entries return such a map without its "mimetype", and writeEpub turns a map into a file, putting
 * that entry in first because the EPUB container format wants it at the head of the zip. The map
 * is sorted by key, so the other entries follow in path order, the same on each run. Two small
 * helpers wrap text in a container document or an XHTML page; they paste their arguments in as
 * given, so callers pass markup that is already escaped.
 */
#pragma once

// Small EPUB books written on the fly for the EPUB tests; the real sample
// books come with samplebooks.h.

#include "../../samplebooks.h"
#include "qzip/qzip.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

namespace EpubTest {

// A test may change or add entries in the map before it comes here. A key "mimetype" in it would
// put that entry in the archive twice.
inline QString writeEpub(const QTemporaryDir &dir, const QString &name, const QMap<QString, QByteArray> &entries)
{
    const QString path = dir.filePath(name);
    Helpers::QZipWriter writer(path);
    writer.addFile(QStringLiteral("mimetype"), "application/epub+zip");
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        writer.addFile(it.key(), it.value());
    // Closing writes the zip's central directory, the list by which a reader finds the entries.
    writer.close();
    return path;
}

// The entries (all but "mimetype") of a book of 2000 short chapters of 10 to
// 39 paragraphs each, the one the serving benchmark reads.
inline QMap<QString, QByteArray> manyChaptersEntries()
{
    // The same number goes into id, href and entry name, which ties manifest, spine, navigation
    // and file together.
    QMap<QString, QByteArray> entries;
    entries.insert(QStringLiteral("META-INF/container.xml"),
                   "<container><rootfiles><rootfile full-path=\"OEBPS/content.opf\"/></rootfiles></container>");
    QByteArray manifest, spine, nav;
    for (int i = 0; i < 2000; ++i) {
        const QByteArray id = "c" + QByteArray::number(i);
        const QByteArray href = "Text/ch" + QByteArray::number(i) + ".xhtml";
        manifest += "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
        nav += "<li><a href=\"" + href + "\">Chapter " + QByteArray::number(i) + "</a></li>";
        QByteArray body;
        // The length cycles with a period of 30: chapter 0 has 10 paragraphs, chapter 29 has 39,
        // chapter 30 has 10 again.
        for (int p = 0; p < 10 + i % 30; ++p)
            body += "<p>Paragraph " + QByteArray::number(p) + " of chapter " + QByteArray::number(i)
                    + ". It has two sentences. Here is the second one.</p>\n";
        // Hrefs are relative to the package document, which lies in OEBPS, so the entry name needs
        // that folder in front.
        entries.insert(QString::fromLatin1("OEBPS/" + href),
                       "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                       "<title>c</title></head><body>" + body + "</body></html>");
    }
    // The navigation document is in the manifest but not in the spine, so the book has exactly
    // 2000 spine items.
    entries.insert(QStringLiteral("OEBPS/content.opf"),
                   "<package><metadata><title>Generated</title></metadata><manifest>"
                   "<item id=\"nav\" href=\"nav.xhtml\" properties=\"nav\" media-type=\"application/xhtml+xml\"/>"
                       + manifest + "</manifest><spine>" + spine + "</spine></package>");
    entries.insert(QStringLiteral("OEBPS/nav.xhtml"), "<html><body><nav epub:type=\"toc\" xmlns:epub=\"e\"><ol>" + nav
                                                          + "</ol></nav></body></html>");
    return entries;
}

// An empty path is allowed and gives full-path="", which the format tests use for a container that
// names no package.
inline QByteArray container(const QByteArray &opfPath)
{
    return "<?xml version=\"1.0\"?><container version=\"1.0\" "
           "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
           "<rootfile full-path=\""
           + opfPath + "\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>";
}

// The XML declaration has to be the very first bytes of the document, so nothing may be put before
// it.
inline QByteArray chapter(const QByteArray &title, const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
           "<head><title>"
           + title + "</title></head><body>" + body + "</body></html>";
}

// A three-chapter EPUB 3 book under OEBPS/ with a navigation document, an
// NCX, a picture and a media overlay for the first chapter.
inline QMap<QString, QByteArray> sampleBook()
{
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = container("OEBPS/content.opf");
    // The package holds odd cases on purpose visible here: an itemref whose idref "missing" has no
    // item, a chapter with linear="no" and two page-spread properties, and an upper-case "RTL".
    entries["OEBPS/content.opf"] =
        "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
        "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Sample</dc:title>"
        "<dc:language>en</dc:language><meta property=\"rendition:spread\">landscape</meta></metadata>"
        "<manifest>"
        "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
        "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
        "<item id=\"c1\" href=\"Text/ch1.xhtml\" media-type=\"application/xhtml+xml\" media-overlay=\"s1\"/>"
        "<item id=\"c2\" href=\"Text/My%20Chapter.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"c3\" href=\"Text/ch3.html\" media-type=\"text/html\"/>"
        "<item id=\"s1\" href=\"smil/ch1.smil\" media-type=\"application/smil+xml\"/>"
        "<item id=\"img\" href=\"../Images/a.png\" media-type=\"image/png\"/>"
        "</manifest><spine toc=\"ncx\" page-progression-direction=\"RTL\">"
        "<itemref idref=\"c1\"/><itemref idref=\"missing\"/><itemref idref=\"c2\" linear=\"no\" "
        "properties=\"rendition:page-spread-right page-spread-left\"/><itemref idref=\"c3\"/>"
        "</spine></package>";
    // The second chapter is left out of the navigation, and the third is linked with a fragment.
    entries["OEBPS/nav.xhtml"] = chapter("Nav",
                                         "<nav epub:type=\"toc\" xmlns:epub=\"http://www.idpf.org/2007/ops\"><h1>C</h1><ol>"
                                         "<li><a href=\"Text/ch1.xhtml\">One</a></li>"
                                         "<li><a href=\"Text/ch3.html#s2\">Three</a></li></ol></nav>");
    entries["OEBPS/toc.ncx"] = "<ncx><navMap><navPoint><navLabel><text>N</text></navLabel>"
                               "<content src=\"Text/ch1.xhtml\"/></navPoint></navMap></ncx>";
    entries["OEBPS/Text/ch1.xhtml"] = chapter("One", "<p id=\"p1\">Hello there. How are you?</p>\n<p>World</p>");
    // The entry name contains the escape literally, equal to the manifest's href before any
    // decoding.
    entries["OEBPS/Text/My%20Chapter.xhtml"] = chapter("Two", "<div>A<p>B</p></div>");
    entries["OEBPS/Text/ch3.html"] = "<html><body><p>Third &amp; last</p></body></html>";
    // The clip runs from 1.5 to 2.25 seconds, given in two notations of time.
    entries["OEBPS/smil/ch1.smil"] =
        "<smil xmlns=\"http://www.w3.org/ns/SMIL\"><body><seq><par><text src=\"../Text/ch1.xhtml#p1\"/>"
        "<audio src=\"../audio/ch1.mp3\" clipBegin=\"0:00:01.5\" clipEnd=\"2.25s\"/></par></seq></body></smil>";
    // The href "../Images/a.png" climbs out of OEBPS, so this entry lies at the root. It is the
    // eight-byte PNG signature without any picture.
    entries["Images/a.png"] = QByteArray("\x89PNG\r\n\x1a\n", 8);
    return entries;
}

} // namespace EpubTest
