#pragma once

// The books the journeys write for themselves: an EPUB of given chapters,
// stored uncompressed, as a hostile or a heavy book is made to be read.

#include "../app/AppStorage/rawzip.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>

namespace JourneyBooks {

// An entry of a book: its file's name below OEBPS, what it holds and its
// media type.
struct BookEntry
{
    QByteArray name;
    QByteArray content;
    QByteArray type = "application/xhtml+xml";
};

// A book of `chapters` in their spine order, with `others` beside them in
// its manifest.
inline QByteArray epubOf(const QByteArray &identifier, const QByteArray &title, const QList<BookEntry> &chapters,
                         const QList<BookEntry> &others = {})
{
    QList<RawZip::RawEntry> entries{RawZip::stored("mimetype", "application/epub+zip")};
    QByteArray manifest;
    QByteArray spine;
    for (qsizetype i = 0; i < others.size(); ++i) {
        manifest += "<item id=\"x" + QByteArray::number(i) + "\" href=\"" + others[i].name + "\" media-type=\""
                    + others[i].type + "\"/>";
        entries << RawZip::stored("OEBPS/" + others[i].name, others[i].content);
    }
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        manifest += "<item id=\"c" + QByteArray::number(i) + "\" href=\"" + chapters[i].name + "\" media-type=\""
                    + chapters[i].type + "\"/>";
        spine += "<itemref idref=\"c" + QByteArray::number(i) + "\"/>";
        entries << RawZip::stored("OEBPS/" + chapters[i].name, chapters[i].content);
    }
    entries << RawZip::stored("META-INF/container.xml",
                              "<?xml version=\"1.0\"?><container version=\"1.0\" "
                              "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                              "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
                              "</rootfiles></container>")
            << RawZip::stored("OEBPS/content.opf",
                              "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
                              "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                              "<dc:identifier id=\"id\">" + identifier + "</dc:identifier><dc:title>" + title
                              + "</dc:title><dc:language>en</dc:language></metadata><manifest>" + manifest
                              + "</manifest><spine>" + spine + "</spine></package>");
    return RawZip::zipOf(entries);
}

} // namespace JourneyBooks
