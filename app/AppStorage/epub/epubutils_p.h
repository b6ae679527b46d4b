#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QXmlStreamReader>

#include <optional>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcEpub)

namespace EpubUtils {
enum class DocumentSyntax;
}

namespace EpubUtils::Private {

// The document with the script policy placed by how `syntax` parses it, the
// reader's guard first of its styles (and, XML, ahead of everything it holds
// but its XML declaration: its processing instructions and doctype, whose
// style sheets the engine takes ahead of any in the head), then the reader's
// style sheets (`styles`) and scripts (`scripts`, last in the head). Empty
// when the guard could not lead it: such a document is never served.
QByteArray prepareDocument(const QByteArray &source, DocumentSyntax syntax, const QString &nonce,
                           const QByteArray &styles, const QByteArray &scripts);

// The document decoded by the encoding it has (its byte order mark, else what
// it declares, else UTF-8) and written as UTF-8: unchanged when it is UTF-8
// already, else behind a UTF-8 byte order mark and without an XML encoding
// declaration. Its text is the same.
QByteArray documentAsUtf8(const QByteArray &document, DocumentSyntax syntax);

// A style sheet decoded as the engine decodes one (its byte order mark, else
// an @charset rule at its start, else UTF-8, the encoding of every document
// that links it) and written as UTF-8 behind a UTF-8 byte order mark,
// without the @charset rule; unchanged when it is UTF-8 already. Served as
// text/css with charset=utf-8, its bytes are what the engine reads.
QByteArray styleSheetAsUtf8(const QByteArray &css);

// An HTML document as the chapter-text parser reads it, less the end tags
// that parser would walk its open elements for and then ignore (names it
// knows no element of, where none is ever opened); the document itself when
// there are none (epubnesting.cpp).
QByteArray withoutIgnoredEndTags(const QByteArray &document);

// The pseudo-attributes of an <?xml-stylesheet?> instruction's data, when
// the data is plainly such a list: names the instruction knows, each once,
// "=" (blanks around it allowed), and a value in double or single quotes that
// holds no markup ('<', '>', '&'), the attributes apart by blanks. Nothing
// otherwise.
std::optional<QList<std::pair<QByteArray, QByteArray>>> pseudoAttributes(QByteArrayView data);

// The text of the element the reader stands on, its children's included, read
// without recursion (books may nest elements very deeply). Ends on the
// element's end tag, or at an error.
// When `firstImageAlt` is given, it receives the alternative text of the
// first picture met on the way.
inline QString readTextIncludingChildren(QXmlStreamReader &xml, QString *firstImageAlt = nullptr)
{
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (firstImageAlt && firstImageAlt->isEmpty() && xml.name() == QLatin1String("img"))
                *firstImageAlt = xml.attributes().value(QLatin1String("alt")).toString();
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            text += xml.text();
            break;
        default:
            break;
        }
    }
    return text;
}

// As the public extractors, also giving the XML reader's error (empty when
// it got through the document).
QMap<int, QString> extractParagraphsFromXhtml(const QByteArray &chapter, QString *error);
QString extractPlainTextFromXhtml(const QByteArray &chapter, QString *error);
// As the public extractor, also telling whether the chapter was refused
// (nested too deeply, or its tree past MaxParsedTreeBytes, MaxParsedNodes or
// MaxParseProcessorMs): it then reads as one without text, and the reader
// shows the notice in its place.
QMap<int, QString> extractParagraphsFromHtml(const QByteArray &chapter, bool *refused);

} // namespace EpubUtils::Private
