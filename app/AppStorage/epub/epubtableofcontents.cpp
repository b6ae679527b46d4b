// A book's table of contents, from its navigation document (EPUB 3) or its
// NCX file (EPUB 2): takes the file's path in the book and its bytes; gives
// the tree of entries, each with its title (white space collapsed as the
// book's page shows it) and its href resolved in the book, bounded in depth
// and in number (a contents past its bound is left out whole).

#include "epubutils.h"

#include "epubutils_p.h"
#include "epubxml_p.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QXmlStreamReader>

namespace EpubUtils {

namespace {

using Private::attribute;
using Private::localName;

// A title as the book's page shows it: the markup's line breaks and
// indentation are white space that collapses to single spaces, and none is
// kept at either end. Only the markup's own white space collapses (a
// no-break space stays, as a browser keeps it).
QString collapsedTitle(const QString &text)
{
    QString title;
    title.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f') {
            pendingSpace = !title.isEmpty();
            continue;
        }
        if (pendingSpace)
            title += QLatin1Char(' ');
        pendingSpace = false;
        title += c;
    }
    return title;
}

// The node a new entry hangs under: its list's owner, or that owner's parent
// once the tree is as deep as it may grow.
QSharedPointer<PdfBookmarkNode> boundedParent(const QSharedPointer<PdfBookmarkNode> &parent)
{
    if (parent->level < MaxTocDepth)
        return parent;
    QSharedPointer<PdfBookmarkNode> up = parent->parent.toStrongRef();
    return up ? up : parent;
}

// A contents entry's title: its link's text, or where the link holds only
// a picture, the picture's alternative text.
QString linkTitle(QXmlStreamReader &xml)
{
    QString alt;
    const QString text = Private::readTextIncludingChildren(xml, &alt);
    const QString title = collapsedTitle(text);
    return title.isEmpty() ? collapsedTitle(alt) : title;
}

// A contents past its bound is left out whole: a cut-off one would look
// complete.
QSharedPointer<PdfBookmarkNode> tooManyEntries(const QString &tocPath)
{
    qCWarning(lcEpub).noquote() << "The book's table of contents has more than" << MaxContentsEntries
                                << "entries, the book is read without it:" << tocPath;
    return QSharedPointer<PdfBookmarkNode>::create(QWeakPointer<PdfBookmarkNode>());
}

QSharedPointer<PdfBookmarkNode> newEntry(const QSharedPointer<PdfBookmarkNode> &owner)
{
    auto node = QSharedPointer<PdfBookmarkNode>::create(owner.toWeakRef());
    node->level = owner->level + 1;
    node->pageIndex = -1;
    return node;
}

} // namespace

QSharedPointer<PdfBookmarkNode> parseEpub3TableOfContents(const QString &tocPath, const QByteArray &contents)
{
    auto root = QSharedPointer<PdfBookmarkNode>::create(QWeakPointer<PdfBookmarkNode>());
    if (contents.isEmpty()) {
        qCWarning(lcEpub) << "toc file is empty";
        return root;
    }
    enum Kind { Nav, List, Entry };
    struct Frame
    {
        Kind kind;
        QSharedPointer<PdfBookmarkNode> node;   // the list's owner, or the entry
        QSharedPointer<PdfBookmarkNode> parent; // for an entry: where it goes
    };
    QXmlStreamReader xml(contents);
    QList<Frame> frames;
    int entries = 0;
    while (!xml.atEnd() && !xml.hasError()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (frames.isEmpty())
                continue;
            const Frame frame = frames.takeLast();
            if (frame.kind == Entry)
                frame.parent->children.append(frame.node);
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString name = localName(xml);
        if (frames.isEmpty()) {
            if (name == QLatin1String("nav")
                && xml.attributes().value(QLatin1String("epub:type")) == QLatin1String("toc"))
                frames.append({Nav, root, {}});
            continue;
        }
        const Frame &top = frames.last();
        if (top.kind == Nav) {
            if (name == QLatin1String("ol"))
                frames.append({List, root, {}});
            else
                xml.skipCurrentElement();
        } else if (top.kind == List) {
            if (name == QLatin1String("li")) {
                if (++entries > MaxContentsEntries)
                    return tooManyEntries(tocPath);
                const auto parent = boundedParent(top.node);
                frames.append({Entry, newEntry(parent), parent});
            } else {
                xml.skipCurrentElement();
            }
        } else if (name == QLatin1String("a")) {
            const QString href = attribute(xml, QLatin1String("href"));
            if (!href.isEmpty())
                top.node->href = resolveHref(tocPath, href);
            top.node->title = linkTitle(xml);
        } else if (name == QLatin1String("ol")) {
            frames.append({List, top.node, {}});
        } else {
            xml.skipCurrentElement();
        }
    }
    return root;
}

QSharedPointer<PdfBookmarkNode> parseNcxFile(const QString &tocPath, const QByteArray &contents)
{
    auto root = QSharedPointer<PdfBookmarkNode>::create(QWeakPointer<PdfBookmarkNode>());
    if (contents.isEmpty()) {
        qCWarning(lcEpub) << "toc file is empty";
        return root;
    }
    enum Kind { Map, Point, Label };
    struct Frame
    {
        Kind kind;
        QSharedPointer<PdfBookmarkNode> node;
    };
    QXmlStreamReader xml(contents);
    QList<Frame> frames;
    int entries = 0;
    while (!xml.atEnd() && !xml.hasError()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (!frames.isEmpty())
                frames.removeLast();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString name = localName(xml);
        if (frames.isEmpty()) {
            if (name == QLatin1String("navMap"))
                frames.append({Map, root});
            continue;
        }
        const Frame top = frames.last();
        if (top.kind == Label) {
            if (name == QLatin1String("text"))
                top.node->title = collapsedTitle(xml.readElementText());
            else
                xml.skipCurrentElement();
        } else if (name == QLatin1String("navPoint")) {
            if (++entries > MaxContentsEntries)
                return tooManyEntries(tocPath);
            const auto parent = boundedParent(top.node);
            auto node = newEntry(parent);
            parent->children.append(node);
            frames.append({Point, node});
        } else if (top.kind == Point && name == QLatin1String("navLabel")) {
            frames.append({Label, top.node});
        } else if (top.kind == Point && name == QLatin1String("content")) {
            const QString src = attribute(xml, QLatin1String("src"));
            if (!src.isEmpty())
                top.node->href = resolveHref(tocPath, src);
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError())
        qCWarning(lcEpub) << "XML Error:" << xml.errorString();
    return root;
}

} // namespace EpubUtils
