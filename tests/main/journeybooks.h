#pragma once

// The books the journeys write for themselves: an EPUB of given chapters,
// stored uncompressed, as a hostile or a heavy book is made to be read.

#include "../app/AppStorage/rawzip.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

namespace JourneyBooks {

// An entry of a book: its file's name below OEBPS, what it holds and its
// media type.
struct BookEntry
{
    QByteArray name;
    QByteArray content;
    QByteArray type = "application/xhtml+xml";
};

// An XHTML chapter of `body`, with `head` in its head after its title.
inline QByteArray xhtml(const QByteArray &body, const QByteArray &head = QByteArray())
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
           "<head><title>t</title>"
           + head + "</head><body>" + body + "</body></html>";
}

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

// Writes the book's bytes as `name` in `folder`, its path added to `paths`;
// false when it could not be written whole.
inline bool writeBook(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes, QStringList &paths)
{
    QFile book(folder.filePath(name));
    if (!book.open(QIODevice::WriteOnly) || book.write(bytes) != bytes.size())
        return false;
    paths << book.fileName();
    return true;
}

} // namespace JourneyBooks
