#include "htmlsanitizer.h"

#include "gumboarena.h"

#include <QtCore/QList>

#include <gumbo.h>

namespace {

// Deeper trees are flattened into text: a hostile description cannot make
// the serialiser recurse without bound (the tags below the limit are lost,
// which no real description comes near).
constexpr int kMaxDepth = 64;
// Longer input is cut before parsing; a description is a few kilobytes with
// a few dozen tags. The parser's scope checks grow with the square of the
// nesting, so the number of tags is bounded as well: a hostile text of deeply
// nested elements would otherwise hold the interface for seconds.
constexpr qsizetype kMaxInput = 256 * 1024;
constexpr int kMaxTags = 2000;

QByteArray boundedInput(const QString &html)
{
    QString cut = html.left(kMaxInput);
    int tags = 0;
    for (qsizetype i = 0; i < cut.size(); ++i) {
        if (cut.at(i) == u'<' && ++tags > kMaxTags) {
            cut.truncate(i);
            break;
        }
    }
    return cut.toUtf8();
}

const char *keptTag(GumboTag tag, bool headings)
{
    if (headings) {
        switch (tag) {
        case GUMBO_TAG_H1: return "h1";
        case GUMBO_TAG_H2: return "h2";
        case GUMBO_TAG_H3: return "h3";
        case GUMBO_TAG_H4: return "h4";
        default: break;
        }
    }
    switch (tag) {
    case GUMBO_TAG_P: return "p";
    case GUMBO_TAG_BR: return "br";
    case GUMBO_TAG_UL: return "ul";
    case GUMBO_TAG_OL: return "ol";
    case GUMBO_TAG_LI: return "li";
    case GUMBO_TAG_B: return "b";
    case GUMBO_TAG_STRONG: return "b";
    case GUMBO_TAG_I: return "i";
    case GUMBO_TAG_EM: return "i";
    case GUMBO_TAG_A: return "a";
    default: return nullptr;
    }
}

// Elements whose content is not text for the reader: dropped whole.
bool droppedWhole(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_SVG:
    case GUMBO_TAG_MATH:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_AUDIO:
    case GUMBO_TAG_VIDEO:
    case GUMBO_TAG_CANVAS:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_IMAGE:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_BUTTON:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_FRAMESET:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_APPLET:
        return true;
    default:
        return false;
    }
}

// Block elements that are not kept still separate their text.
bool breaksLine(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3:
    case GUMBO_TAG_H4: case GUMBO_TAG_H5: case GUMBO_TAG_H6:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_DT: case GUMBO_TAG_DD:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_SECTION: case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_HEADER: case GUMBO_TAG_FOOTER:
        return true;
    default:
        return false;
    }
}

void appendText(QString &out, const char *text)
{
    out += QString::fromUtf8(text).toHtmlEscaped();
}

// The text of a subtree without recursion, for trees deeper than the limit.
void appendSubtreeText(const GumboNode *root, QString &out)
{
    QList<const GumboNode *> stack{root};
    while (!stack.isEmpty()) {
        const GumboNode *node = stack.takeLast();
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE
            || node->type == GUMBO_NODE_CDATA) {
            appendText(out, node->v.text.text);
        } else if (node->type == GUMBO_NODE_ELEMENT && !droppedWhole(node->v.element.tag)
                   && node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML) {
            const GumboVector &children = node->v.element.children;
            for (unsigned i = children.length; i > 0; --i)
                stack.append(static_cast<const GumboNode *>(children.data[i - 1]));
        }
    }
}

void serialise(const GumboNode *node, QString &out, int depth, bool headings)
{
    if (depth > kMaxDepth) {
        appendSubtreeText(node, out);
        return;
    }
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE
        || node->type == GUMBO_NODE_CDATA) {
        appendText(out, node->v.text.text);
        return;
    }
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT
        && node->type != GUMBO_NODE_TEMPLATE)
        return; // comments
    const GumboVector *children = nullptr;
    const char *tag = nullptr;
    QString href;
    GumboTag tagId = GUMBO_TAG_UNKNOWN;
    if (node->type == GUMBO_NODE_DOCUMENT) {
        children = &node->v.document.children;
    } else {
        const GumboElement &element = node->v.element;
        tagId = element.tag;
        if (droppedWhole(tagId) || element.tag_namespace != GUMBO_NAMESPACE_HTML)
            return;
        children = &element.children;
        tag = keptTag(tagId, headings);
        if (tagId == GUMBO_TAG_A) {
            const GumboAttribute *attr = gumbo_get_attribute(&element.attributes, "href");
            const QString link = attr ? QString::fromUtf8(attr->value).trimmed() : QString();
            if (HtmlSanitizer::isWebLink(link))
                href = QUrl(link).toString(QUrl::FullyEncoded);
            else
                tag = nullptr; // its text stays, as plain text
        }
    }

    if (tag) {
        out += u'<' + QLatin1String(tag);
        if (!href.isEmpty())
            out += QLatin1String(" href=\"") + href.toHtmlEscaped() + u'"';
        out += u'>';
        if (tagId == GUMBO_TAG_BR)
            return;
    } else if (breaksLine(tagId) && !out.isEmpty()) {
        out += QLatin1String("<br>");
    }
    for (unsigned i = 0; i < children->length; ++i)
        serialise(static_cast<const GumboNode *>(children->data[i]), out, depth + 1, headings);
    if (tag)
        out += QLatin1String("</") + QLatin1String(tag) + u'>';
}

// What one description may make the parser build, and for how long: far
// more than any real one needs (a description of the largest input is some
// hundreds of kilobytes of tree). The parser builds and frees its tree in an
// arena that bounds both and frees it without recursing through it
// (gumboarena.h); a description past them shows nothing.
constexpr std::size_t kMaxTreeBytes = std::size_t(16) << 20;
constexpr long kMaxParseMs = 2000;

QString sanitized(const QString &html, bool headings)
{
    if (html.isEmpty())
        return {};
    const QByteArray utf8 = boundedInput(html);
    GumboArena::Arena arena(kMaxTreeBytes, kMaxParseMs);
    const GumboOutput *output = arena.parse(utf8.constData(), size_t(utf8.size()));
    QString out;
    if (output)
        serialise(output->document, out, 0, headings);
    return out;
}

} // namespace

QString HtmlSanitizer::sanitize(const QString &html)
{
    return sanitized(html, false);
}

QString HtmlSanitizer::sanitizeWithHeadings(const QString &html)
{
    return sanitized(html, true);
}

bool HtmlSanitizer::isWebLink(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}
