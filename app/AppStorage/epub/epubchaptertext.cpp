#include "epubutils.h"
#include "epubutils_p.h"
#include "gumboarena.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <gumbo.h>

#include <algorithm>
#include <cstring>

namespace EpubUtils {

namespace {

const QSet<QString> &paragraphTags()
{
    static const QSet<QString> tags{"p",  "h1", "h2", "h3",         "h4",        "h5",  "h6", "li",
                                    "blockquote", "pre", "dt", "dd", "td", "th", "figcaption", "caption"};
    return tags;
}

const QSet<QString> &containerTags()
{
    static const QSet<QString> tags{"div",   "article", "section", "aside", "main", "nav", "header", "footer",
                                    "table", "tbody",   "thead",   "tr",    "ul",   "ol",  "dl",     "figure"};
    return tags;
}

enum class TagKind { Other, Paragraph, Preformatted, Container };

// What an element's name makes it. Names are compared as lower case; an
// ASCII name, as every real one is, is lowered in place instead of through a
// new string and a hash lookup, since this runs for every element of every
// chapter served.
TagKind tagKind(QStringView name)
{
    static const char *const paragraphs[] = {"p",   "h1", "h2", "h3", "h4", "h5",         "h6",     "li",
                                             "blockquote", "dt", "dd", "td", "th", "figcaption", "caption"};
    static const char *const containers[] = {"div",   "article", "section", "aside", "main", "nav", "header", "footer",
                                             "table", "tbody",   "thead",   "tr",    "ul",   "ol",  "dl",     "figure"};
    char lower[16];
    bool ascii = name.size() < qsizetype(sizeof lower);
    for (qsizetype i = 0; ascii && i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c >= 0x80 || c == 0) {
            ascii = false;
            break;
        }
        lower[i] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    if (!ascii) {
        const QString lowered = name.toString().toLower();
        if (lowered == QLatin1String("pre"))
            return TagKind::Preformatted;
        if (paragraphTags().contains(lowered))
            return TagKind::Paragraph;
        return containerTags().contains(lowered) ? TagKind::Container : TagKind::Other;
    }
    lower[name.size()] = '\0';
    if (std::strcmp(lower, "pre") == 0)
        return TagKind::Preformatted;
    for (const char *tag : paragraphs)
        if (std::strcmp(lower, tag) == 0)
            return TagKind::Paragraph;
    for (const char *tag : containers)
        if (std::strcmp(lower, tag) == 0)
            return TagKind::Container;
    return TagKind::Other;
}

bool isParagraphKind(TagKind kind)
{
    return kind == TagKind::Paragraph || kind == TagKind::Preformatted;
}

// Whether an element parts the text before it from the text inside it, and
// that from the text after it: the elements the page lays out as blocks of
// their own by default, table cells and rows, and the line break. An inline
// element (em, span, a) parts nothing: a word split across it is one word.
bool separatesText(QStringView name)
{
    if (tagKind(name) != TagKind::Other)
        return true;
    static const char *const others[] = {"br",     "hr",       "address", "center",  "details", "summary",
                                         "dialog", "fieldset", "legend",  "form",    "hgroup",  "tfoot",
                                         "menu",   "dir",      "listing", "xmp",     "search",  "option",
                                         "optgroup", "colgroup", "plaintext"};
    for (const char *tag : others)
        if (name.compare(QLatin1String(tag), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Where the text is parted by an element, once for each offset, in order.
void addBreak(QList<int> *breaks, qsizetype offset)
{
    if (breaks && offset > 0 && (breaks->isEmpty() || breaks->constLast() < offset))
        breaks->append(int(offset));
}

// Only the breaks the text does not say itself: none where white space
// already stands on either side, none at the text's end.
void keepUnspacedBreaks(const QString &text, QList<int> *breaks)
{
    if (!breaks)
        return;
    breaks->removeIf([&text](int offset) {
        return offset >= text.size() || text.at(offset - 1).isSpace() || text.at(offset).isSpace();
    });
}

// Each CR LF pair, and then each CR left, made one line feed, as the page's
// parser reads line ends; the breaks move with the text after them.
QString withLineFeeds(const QString &text, QList<int> *breaks)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype next = 0;
    const auto moveBreaks = [&](qsizetype upTo) {
        while (breaks && next < breaks->size() && breaks->at(next) <= upTo)
            (*breaks)[next++] = int(out.size());
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        moveBreaks(i);
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            out.append(QLatin1Char('\n'));
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            out.append(c);
        }
    }
    moveBreaks(text.size());
    return out;
}

// Each CR LF pair, and then each line feed left, becomes one space.
QString lineBreaksToSpaces(QString text)
{
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    if (lf < 0)
        return text;
    QString out;
    out.reserve(text.size());
    out.append(QStringView(text).left(lf > 0 && text.at(lf - 1) == QLatin1Char('\r') ? lf - 1 : lf));
    for (qsizetype i = out.size(); i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            out.append(QLatin1Char(' '));
            ++i;
        } else if (c == QLatin1Char('\n')) {
            out.append(QLatin1Char(' '));
        } else {
            out.append(c);
        }
    }
    return out;
}

// What trimmed().isEmpty() answers, without the trimmed copy.
bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

struct ParagraphState
{
    QMap<int, QString> paragraphs;
    int textOffset = 0;
    QString pendingText;
    int pendingStart = 0;

    void flushParagraph()
    {
        if (!isBlank(pendingText))
            paragraphs.insert(pendingStart, pendingText);
        pendingText.clear();
    }
    void addLooseText(const QString &text)
    {
        if (text.isEmpty())
            return;
        if (pendingText.isEmpty())
            pendingStart = textOffset;
        pendingText += text;
    }
    void storeParagraph(TagKind kind, const QString &gathered)
    {
        if (!isBlank(gathered))
            paragraphs.insert(textOffset, kind == TagKind::Preformatted ? gathered : lineBreaksToSpaces(gathered));
        textOffset += int(gathered.size());
    }
};

// A parsed HTML document, freed when it goes out of scope. Parsing stops at
// the first zero byte, as the bytes are handed over as a C string. A UTF-8
// byte order mark is no text of the document, as HTML decodes it, but the
// parser would take it for text before the html element and put the head's
// content into the body.
//
// The parser builds and frees its tree in an arena of its own (gumboarena.h),
// bounded in bytes and processor time, and the tree is measured before
// anything walks it: a document past MaxNestingDepth, MaxParsedTreeBytes,
// MaxParsedNodes or MaxParseProcessorMs is refused and reads as one without
// text, whatever the depth scan said of it.
class GumboDocument
{
public:
    explicit GumboDocument(const QByteArray &bytes)
        : m_bytes(bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes),
          m_arena(std::size_t(MaxParsedTreeBytes), MaxParseProcessorMs)
    {
        // The parser's work grows with the square of the depth (this
        // version has no bound of its own on it): a document nested past
        // the reader's bound is not parsed, and reads as one without text.
        if (nestingDepth(m_bytes, DocumentSyntax::Html) > MaxNestingDepth) {
            qCWarning(lcEpub) << "Document nests its elements more than" << MaxNestingDepth
                              << "levels deep, its text is not read";
            m_refused = true;
            return;
        }
        m_bytes = Private::withoutIgnoredEndTags(m_bytes);
        GumboOutput *output = m_arena.parse(m_bytes.constData(), std::strlen(m_bytes.constData()));
        if (!output) {
            if (m_arena.outcome() == GumboArena::Outcome::TooLong)
                qCWarning(lcEpub) << "Document took the parser more than" << MaxParseProcessorMs
                                  << "ms, its text is not read";
            else
                qCWarning(lcEpub) << "Document's tree would hold more than" << (MaxParsedTreeBytes >> 20)
                                  << "MB, its text is not read";
            m_refused = true;
            return;
        }
        const GumboArena::TreeSize size =
            GumboArena::measure(output->document, MaxNestingDepth, std::size_t(MaxParsedNodes));
        if (size.depth > MaxNestingDepth || size.nodes > std::size_t(MaxParsedNodes)) {
            qCWarning(lcEpub) << "Document's tree goes more than" << MaxNestingDepth << "levels deep or holds more than"
                              << MaxParsedNodes << "nodes, its text is not read";
            m_arena.release();
            m_refused = true;
            return;
        }
        m_output = output;
    }
    GumboDocument(const GumboDocument &) = delete;
    GumboDocument &operator=(const GumboDocument &) = delete;

    GumboNode *root() const { return m_output ? m_output->root : nullptr; }
    // Not parsed, or its tree past the bounds.
    bool refused() const { return m_refused; }

private:
    QByteArray m_bytes;
    GumboArena::Arena m_arena;
    GumboOutput *m_output = nullptr;
    bool m_refused = false;
};

bool isElement(const GumboNode *node)
{
    return node->type == GUMBO_NODE_ELEMENT;
}

QString tagName(const GumboNode *node)
{
    return QString::fromUtf8(gumbo_normalized_tagname(node->v.element.tag));
}

bool isScriptOrStyleTag(const GumboNode *node)
{
    return isElement(node)
           && (node->v.element.tag == GUMBO_TAG_SCRIPT || node->v.element.tag == GUMBO_TAG_STYLE);
}

// Pushes an element's children so that they pop in document order.
void pushChildren(QList<const GumboNode *> &stack, const GumboNode *node)
{
    const GumboVector &children = node->v.element.children;
    for (unsigned i = children.length; i > 0; --i)
        stack.append(static_cast<const GumboNode *>(children.data[i - 1]));
}

GumboNode *findBodyNode(GumboNode *root)
{
    if (!root)
        return nullptr;
    QList<const GumboNode *> stack{root};
    while (!stack.isEmpty()) {
        const GumboNode *node = stack.takeLast();
        if (!node || !isElement(node))
            continue;
        if (node->v.element.tag == GUMBO_TAG_BODY)
            return const_cast<GumboNode *>(node);
        pushChildren(stack, node);
    }
    return nullptr;
}

void collectNodeText(const GumboNode *start, QString &out)
{
    QList<const GumboNode *> stack{start};
    while (!stack.isEmpty()) {
        const GumboNode *node = stack.takeLast();
        if (!node)
            continue;
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE)
            out += QString::fromUtf8(node->v.text.text);
        else if (isElement(node) && !isScriptOrStyleTag(node))
            pushChildren(stack, node);
    }
}

QString bodyPlainText(const GumboDocument &document)
{
    GumboNode *root = document.root();
    if (!root)
        return {};
    GumboNode *body = findBodyNode(root);
    QString text;
    collectNodeText(body ? body : root, text);
    return text;
}

class HtmlEntityResolver : public QXmlStreamEntityResolver
{
public:
    QString resolveUndeclaredEntity(const QString &name) override
    {
        const auto cached = m_cache.constFind(name);
        if (cached != m_cache.constEnd())
            return *cached;
        GumboDocument document("<body>&" + name.toUtf8() + ";</body>");
        QString text = bodyPlainText(document);
        if (text.startsWith(QLatin1Char('&')))
            text = QString();
        m_cache.insert(name, text);
        return text;
    }

private:
    QHash<QString, QString> m_cache;
};

// The next start element anywhere ahead; false at the end of the document
// or at an error. Unlike readNextStartElement() it never reads past the end
// of the document, which the reader would report as an error.
bool nextStartElement(QXmlStreamReader &xml)
{
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement)
            return true;
        if (token == QXmlStreamReader::EndDocument || token == QXmlStreamReader::Invalid)
            return false;
    }
    return false;
}

} // namespace

namespace Private {

QMap<int, QString> extractParagraphsFromXhtml(const QByteArray &chapter, QString *error)
{
    ParagraphState state;
    QXmlStreamReader xml(chapter);
    while (!xml.atEnd() && !xml.hasError()) {
        if (!nextStartElement(xml))
            continue;
        if (xml.name().compare(QLatin1String("body"), Qt::CaseInsensitive) != 0)
            continue;
        // Elements open inside the body; reaching the body's end ends it.
        int depth = 0;
        bool inBody = true;
        while (inBody && !xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement: {
                const TagKind kind = tagKind(xml.name());
                if (isParagraphKind(kind)) {
                    state.flushParagraph();
                    QString gathered;
                    int open = 1;
                    while (open > 0 && !xml.atEnd()) {
                        const auto token = xml.readNext();
                        if (token == QXmlStreamReader::StartElement)
                            ++open;
                        else if (token == QXmlStreamReader::EndElement)
                            --open;
                        else if (token == QXmlStreamReader::Characters)
                            gathered += xml.text();
                    }
                    state.storeParagraph(kind, gathered);
                } else {
                    if (kind == TagKind::Container)
                        state.flushParagraph();
                    ++depth;
                }
                break;
            }
            case QXmlStreamReader::EndElement:
                if (depth == 0)
                    inBody = false;
                else
                    --depth;
                break;
            case QXmlStreamReader::Characters: {
                const QString text = xml.text().toString();
                state.addLooseText(lineBreaksToSpaces(text));
                state.textOffset += int(text.size());
                break;
            }
            default:
                break;
            }
        }
    }
    state.flushParagraph();
    if (error && xml.hasError())
        *error = xml.errorString();
    return state.paragraphs;
}

QString extractPlainTextFromXhtml(const QByteArray &chapter, QString *error)
{
    QXmlStreamReader xml(chapter);
    QString result;
    while (!xml.atEnd()) {
        if (nextStartElement(xml)) {
            if (xml.name().compare(QLatin1String("body"), Qt::CaseInsensitive) == 0) {
                result = readTextIncludingChildren(xml);
                break;
            }
        } else if (xml.hasError()) {
            qCWarning(lcEpub) << "XML Error:" << xml.errorString();
        }
    }
    if (error && xml.hasError())
        *error = xml.errorString();
    return result;
}

} // namespace Private

QMap<int, QString> Private::extractParagraphsFromHtml(const QByteArray &chapter, bool *refused)
{
    GumboDocument document(chapter);
    if (refused)
        *refused = document.refused();
    if (!document.root()) {
        qCWarning(lcEpub) << "Failed to parse HTML";
        return {};
    }
    GumboNode *body = findBodyNode(document.root());
    if (!body) {
        qCWarning(lcEpub) << "Failed to find body node";
        return {};
    }
    ParagraphState state;
    QList<const GumboNode *> stack;
    pushChildren(stack, body);
    while (!stack.isEmpty()) {
        const GumboNode *node = stack.takeLast();
        if (!node) {
            qCWarning(lcEpub) << "Node is null";
            continue;
        }
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE) {
            const QString text = QString::fromUtf8(node->v.text.text);
            state.addLooseText(text);
            state.textOffset += int(text.size());
        } else if (isElement(node)) {
            const TagKind kind = tagKind(tagName(node));
            if (isParagraphKind(kind)) {
                state.flushParagraph();
                QString gathered;
                collectNodeText(node, gathered);
                state.storeParagraph(kind, gathered);
            } else {
                if (kind == TagKind::Container)
                    state.flushParagraph();
                pushChildren(stack, node);
            }
        }
    }
    state.flushParagraph();
    return state.paragraphs;
}

QMap<int, QString> extractParagraphsFromHtml(const QByteArray &chapter)
{
    return Private::extractParagraphsFromHtml(chapter, nullptr);
}

QMap<int, QString> extractParagraphsFromXhtml(const QByteArray &chapter)
{
    return Private::extractParagraphsFromXhtml(chapter, nullptr);
}

QString extractPlainTextFromXhtml(const QByteArray &chapter)
{
    return Private::extractPlainTextFromXhtml(chapter, nullptr);
}

QString extractPlainTextFromHtml(const QByteArray &chapter)
{
    GumboDocument document(chapter);
    return bodyPlainText(document);
}

QString searchableText(const QByteArray &chapter, bool isXhtml, QList<int> *blockBreaks)
{
    // The text as the chapter is served: decoded by the encoding it has, so
    // that hits lie where the reader page counts them.
    const QByteArray document = Private::documentAsUtf8(chapter, isXhtml ? DocumentSyntax::Xml : DocumentSyntax::Html);
    if (isXhtml) {
        bool ok = false;
        QString text = searchableTextFromXhtml(document, ok, blockBreaks);
        if (ok)
            return text;
    }
    return searchableTextFromHtml(document, blockBreaks);
}

// The text keeps the reader page's offsets, so nothing is put between two
// blocks in it; where they meet is told apart, for the search to read a
// space there.
QString searchableTextFromXhtml(const QByteArray &chapter, bool &ok, QList<int> *blockBreaks)
{
    if (blockBreaks)
        blockBreaks->clear();
    // The reader shows a notice in place of a chapter nested past its
    // bound: nothing of it is found (the HTML path's parser reads no such
    // document either).
    if (nestingDepth(chapter, DocumentSyntax::Xml) > MaxNestingDepth) {
        ok = true;
        return {};
    }
    QXmlStreamReader xml(chapter);
    HtmlEntityResolver resolver;
    xml.setEntityResolver(&resolver);
    int bodyDepth = 0;
    int maskDepth = 0;
    QString result;
    bool done = false;
    while (!done && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (bodyDepth == 0) {
                if (xml.name().compare(QLatin1String("body"), Qt::CaseInsensitive) == 0)
                    bodyDepth = 1;
            } else {
                ++bodyDepth;
                if (separatesText(xml.name()))
                    addBreak(blockBreaks, result.size());
                if (maskDepth > 0)
                    ++maskDepth;
                else if (xml.name().compare(QLatin1String("script"), Qt::CaseInsensitive) == 0
                         || xml.name().compare(QLatin1String("style"), Qt::CaseInsensitive) == 0)
                    maskDepth = 1;
            }
            break;
        case QXmlStreamReader::EndElement:
            if (bodyDepth > 0) {
                maskDepth = qMax(0, maskDepth - 1);
                if (--bodyDepth == 0)
                    done = true;
                else if (separatesText(xml.name()))
                    addBreak(blockBreaks, result.size());
            }
            break;
        case QXmlStreamReader::Characters:
            if (bodyDepth > 0) {
                if (maskDepth > 0)
                    result += QString(xml.text().size(), QChar(0));
                else
                    result += xml.text();
            }
            break;
        default:
            break;
        }
    }
    ok = !xml.hasError();
    xml.setEntityResolver(nullptr);
    if (!ok) {
        qCWarning(lcEpub) << "Chapter is not well-formed XHTML, reading it as HTML:" << xml.errorString();
        if (blockBreaks)
            blockBreaks->clear();
        return {};
    }
    result = withLineFeeds(result, blockBreaks);
    keepUnspacedBreaks(result, blockBreaks);
    return result;
}

QString searchableTextFromHtml(const QByteArray &chapter, QList<int> *blockBreaks)
{
    if (blockBreaks)
        blockBreaks->clear();
    static const QRegularExpression selfClosed(
        QStringLiteral("<(script|style|title|textarea|iframe|noscript|xmp|noembed|noframes)(\\b[^>]*?)/>"),
        QRegularExpression::CaseInsensitiveOption);
    QString source = QString::fromUtf8(chapter);
    source.replace(selfClosed, QStringLiteral("<\\1\\2></\\1>"));
    GumboDocument document(source.toUtf8());
    GumboNode *root = document.root();
    if (!root)
        return {};
    GumboNode *body = findBodyNode(root);
    QString text;
    // Each entry carries whether it lies under a script or style element,
    // and whether it stands for the end of an element that parts the text
    // (popped once its children are done).
    struct Entry
    {
        const GumboNode *node;
        bool masked;
        bool end;
    };
    QList<Entry> stack{{body ? body : root, false, false}};
    const GumboNode *top = stack.constFirst().node;
    while (!stack.isEmpty()) {
        const Entry entry = stack.takeLast();
        const GumboNode *node = entry.node;
        if (!node)
            continue;
        if (entry.end) {
            addBreak(blockBreaks, text.size());
        } else if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA
                   || node->type == GUMBO_NODE_WHITESPACE) {
            const QString part = QString::fromUtf8(node->v.text.text);
            text += entry.masked ? QString(part.size(), QChar(0)) : part;
        } else if (isElement(node)) {
            const bool childMasked = entry.masked || isScriptOrStyleTag(node);
            if (node != top && separatesText(tagName(node))) {
                addBreak(blockBreaks, text.size());
                stack.append({node, childMasked, true});
            }
            const GumboVector &children = node->v.element.children;
            for (unsigned i = children.length; i > 0; --i)
                stack.append({static_cast<const GumboNode *>(children.data[i - 1]), childMasked, false});
        }
    }
    keepUnspacedBreaks(text, blockBreaks);
    return text;
}

} // namespace EpubUtils
