#include "labeltext.h"

#include <QtGui/QTextDocument>
#include <QtGui/QTextDocumentFragment>

namespace {

// Text.StyledText, which Qt::TextFormat does not name: Qt Quick's subset of
// HTML, read as HTML.
constexpr int styledText = 4;

QString words(QString plain)
{
    // A picture stands in the plain text as the object replacement
    // character, which a screen reader would spell out.
    plain.remove(QChar::ObjectReplacementCharacter);
    return plain;
}

} // namespace

QString LabelText::readable(const QString &text, int format)
{
    switch (format) {
    case Qt::PlainText:
        return text;
    case Qt::AutoText:
        if (!Qt::mightBeRichText(text))
            return text;
        break;
    case Qt::MarkdownText: {
        QTextDocument document;
        document.setMarkdown(text);
        return words(document.toPlainText());
    }
    case Qt::RichText:
    case styledText:
        break;
    default:
        return text;
    }
    return words(QTextDocumentFragment::fromHtml(text).toPlainText());
}
