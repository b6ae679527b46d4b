#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QXmlStreamReader>

Q_DECLARE_LOGGING_CATEGORY(lcEpub)

namespace EpubUtils {
enum class DocumentSyntax;
}

namespace EpubUtils::Private {

// The document with the script policy placed by how `syntax` parses it, and
// the reader's style sheets (`styles`, first in the head, after the policy)
// and scripts (`scripts`, last in the head) when given.
QByteArray prepareDocument(const QByteArray &source, DocumentSyntax syntax, const QString &nonce,
                           const QByteArray &styles, const QByteArray &scripts);

// The text of the element the reader stands on, its children's included, read
// without recursion (books may nest elements very deeply). Ends on the
// element's end tag, or at an error.
inline QString readTextIncludingChildren(QXmlStreamReader &xml)
{
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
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

} // namespace EpubUtils::Private
