// Motion the web engine makes by itself, stopped where a document is
// prepared. A <marquee> moves its content by an animation of the engine's
// own inside the element, which no style reaches (no `animation: none`
// stops it and no computed style shows it); a few hundred of them under
// page-sized translucent boxes keep the compositor drawing layers in this
// program's own process. So no document the book scheme serves holds one:
// every tag that names the element is written as an `applet`, a name the
// HTML parser builds the same tree for (one rule for both, in and out of
// scope and as a marker of formatting elements, in the engine's parser, the
// chapter-text parser and the depth scan alike) and the engine makes a
// plain element of, holding its content still, where the book wrote it.
//
// It is done on the bytes, wherever they spell such a tag: in markup,
// comments, raw text and attribute values alike (a name is renamed in text
// that only looks like a tag too, which loses nothing but letters of that
// text), under any prefix and in any case, so that no reading of the
// document's syntax can leave one. An XML document's internal entities
// whose literal holds references (which could spell the tag) are left out,
// as the surface-style filter leaves them out.
// Takes: a document's bytes and how it is parsed. Gives:
// withStillMarquees(), to the chapter's preparation (epubchapterprep.cpp)
// and to the placing of the policy (epubdocumentpolicy.cpp).

#include "epubutils.h"

#include "readerlayers.h"

namespace EpubUtils {

namespace {

bool endsName(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/' || c == '>';
}

// Whether the name [begin, end) is "marquee", under a prefix or not, in any
// case.
bool namesMarquee(const QByteArray &d, qsizetype begin, qsizetype end)
{
    static const QByteArrayView local("marquee");
    if (end - begin < local.size())
        return false;
    const qsizetype at = end - local.size();
    if (QByteArrayView(d).sliced(at, local.size()).compare(local, Qt::CaseInsensitive) != 0)
        return false;
    return at == begin || d.at(at - 1) == ':';
}

// The entity declarations of an XML document whose literal holds a
// reference: where each begins and ends.
QList<std::pair<qsizetype, qsizetype>> entitiesWithReferences(const QByteArray &d)
{
    QList<std::pair<qsizetype, qsizetype>> found;
    const qsizetype n = d.size();
    for (qsizetype at = d.indexOf("<!ENTITY"); at >= 0; at = d.indexOf("<!ENTITY", at + 1)) {
        qsizetype j = at + 8;
        bool references = false;
        while (j < n && d.at(j) != '>') {
            const char c = d.at(j);
            if (c == '"' || c == '\'') {
                const qsizetype close = d.indexOf(c, j + 1);
                const qsizetype end = close < 0 ? n : close;
                const QByteArrayView literal = QByteArrayView(d).sliced(j + 1, end - j - 1);
                references = references || literal.contains('&') || literal.contains('%');
                j = close < 0 ? n : close + 1;
            } else {
                references = references || c == '%';
                ++j;
            }
        }
        const qsizetype end = j < n ? j + 1 : n;
        if (references)
            found.append({at, end});
        at = end - 1;
    }
    return found;
}

} // namespace

QByteArray withStillMarquees(const QByteArray &document, DocumentSyntax syntax)
{
    if (syntax == DocumentSyntax::None || !ReaderLayers::holds(ReaderLayers::EngineMotion))
        return document;
    QByteArray d = document;
    if (syntax == DocumentSyntax::Xml && d.contains("<!ENTITY")) {
        const auto entities = entitiesWithReferences(d);
        for (auto it = entities.crbegin(); it != entities.crend(); ++it)
            d.remove(it->first, it->second - it->first);
    }
    QByteArray out;
    out.reserve(d.size());
    const qsizetype n = d.size();
    qsizetype from = 0;
    for (qsizetype lt = d.indexOf('<'); lt >= 0; lt = d.indexOf('<', lt + 1)) {
        qsizetype begin = lt + 1;
        if (begin < n && d.at(begin) == '/')
            ++begin;
        qsizetype end = begin;
        while (end < n && !endsName(d.at(end)) && d.at(end) != '<')
            ++end;
        if (!namesMarquee(d, begin, end))
            continue;
        const qsizetype local = end - 7;
        out += QByteArrayView(d).sliced(from, local - from);
        out += "applet";
        from = end;
        lt = end - 1;
    }
    if (from == 0)
        return d;
    out += QByteArrayView(d).sliced(from);
    return out;
}

} // namespace EpubUtils
