// EPUB 3 defines its own prefixed CSS properties for vertical text and
// East Asian typography (-epub-writing-mode and the like). The web engine
// knows them only under their standard or -webkit- names, so a book's style
// sheets, style elements and style attributes are served with those names.
// Only declarations are renamed: selectors (.-epub-media-overlay-active)
// and a document's text stay as they are, so the text offsets that
// highlights and positions rely on do not move.

#include "epubutils.h"

#include <QtCore/QHash>

namespace EpubUtils {

namespace {

struct EngineName
{
    QByteArray name;
    // Values EPUB spells differently: from, to.
    QList<std::pair<QByteArray, QByteArray>> values;
};

const QHash<QByteArray, EngineName> &engineNames()
{
    static const QHash<QByteArray, EngineName> names{
        {"writing-mode", {"writing-mode", {}}},
        {"text-orientation",
         {"text-orientation", {{"vertical-right", "mixed"}, {"rotate-right", "sideways"}, {"rotate-normal", "sideways"},
                               {"sideways-right", "sideways"}}}},
        {"text-combine", {"-webkit-text-combine", {}}},
        {"text-combine-horizontal", {"text-combine-upright", {}}},
        {"text-emphasis", {"-webkit-text-emphasis", {}}},
        {"text-emphasis-style", {"-webkit-text-emphasis-style", {}}},
        {"text-emphasis-color", {"-webkit-text-emphasis-color", {}}},
        {"text-emphasis-position", {"-webkit-text-emphasis-position", {}}},
        {"text-align-last", {"text-align-last", {}}},
        {"hyphens", {"-webkit-hyphens", {}}},
        {"line-break", {"line-break", {}}},
        {"word-break", {"word-break", {}}},
        {"text-transform", {"text-transform", {{"-epub-fullwidth", "full-width"}}}},
        {"text-underline-position", {"text-underline-position", {}}},
    };
    return names;
}

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

QByteArray engineValue(const EngineName &name, const QByteArray &value)
{
    QByteArray result = value;
    const QByteArray trimmed = value.trimmed();
    for (const auto &[from, to] : name.values) {
        if (!trimmed.isEmpty() && trimmed.compare(from, Qt::CaseInsensitive) == 0) {
            const qsizetype at = value.indexOf(trimmed);
            return value.left(at) + to + value.mid(at + trimmed.size());
        }
    }
    // "horizontal 2": the engine combines whole runs only.
    if (name.name == "-webkit-text-combine" && trimmed.startsWith("horizontal") && trimmed.size() > 10) {
        const qsizetype at = value.indexOf(trimmed);
        return value.left(at) + "horizontal" + value.mid(at + trimmed.size());
    }
    return result;
}

// Declarations in CSS text (a style sheet, a style element's text, a style
// attribute's value).
QByteArray renamed(const QByteArray &css)
{
    if (!css.contains("-epub-"))
        return css;
    QByteArray out;
    out.reserve(css.size() + 64);
    qsizetype from = 0;
    qsizetype at = css.indexOf("-epub-");
    while (at >= 0) {
        qsizetype nameEnd = at + 6;
        while (nameEnd < css.size() && isNameChar(css.at(nameEnd)))
            ++nameEnd;
        // A property begins a declaration: after "{", ";", blanks, or the
        // start of the text; not in a selector such as .-epub-x.
        qsizetype before = at - 1;
        while (before >= 0 && isBlank(css.at(before)))
            --before;
        const bool declarationStart = before < 0 || css.at(before) == '{' || css.at(before) == ';';
        qsizetype colon = nameEnd;
        while (colon < css.size() && isBlank(css.at(colon)))
            ++colon;
        const auto found = engineNames().constFind(css.mid(at + 6, nameEnd - at - 6).toLower());
        if (declarationStart && colon < css.size() && css.at(colon) == ':' && found != engineNames().constEnd()) {
            qsizetype valueEnd = colon + 1;
            while (valueEnd < css.size() && css.at(valueEnd) != ';' && css.at(valueEnd) != '}'
                   && css.at(valueEnd) != '!')
                ++valueEnd;
            out += css.mid(from, at - from);
            out += found->name;
            out += css.mid(nameEnd, colon + 1 - nameEnd);
            out += engineValue(*found, css.mid(colon + 1, valueEnd - colon - 1));
            from = valueEnd;
            at = css.indexOf("-epub-", valueEnd);
        } else {
            at = css.indexOf("-epub-", nameEnd);
        }
    }
    out += css.mid(from);
    return out;
}

bool startsWithAt(const QByteArray &d, qsizetype pos, const char *what)
{
    return QByteArrayView(d).sliced(pos).startsWith(QByteArrayView(what));
}

} // namespace

QByteArray withEngineCssNames(const QByteArray &css)
{
    return renamed(css);
}

QByteArray withEngineCssNamesInDocument(const QByteArray &d)
{
    if (!d.contains("-epub-"))
        return d;
    QByteArray out;
    qsizetype from = 0;
    const qsizetype n = d.size();
    qsizetype i = 0;
    auto rewrite = [&](qsizetype start, qsizetype end) {
        out += d.mid(from, start - from);
        out += renamed(d.mid(start, end - start));
        from = end;
    };
    while (i < n) {
        if (d.at(i) != '<') {
            ++i;
            continue;
        }
        if (startsWithAt(d, i, "<!--")) {
            const qsizetype end = d.indexOf("-->", i + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        if (startsWithAt(d, i, "<![CDATA[")) {
            const qsizetype end = d.indexOf("]]>", i + 9);
            i = end < 0 ? n : end + 3;
            continue;
        }
        if (i + 1 >= n || !((d.at(i + 1) >= 'a' && d.at(i + 1) <= 'z') || (d.at(i + 1) >= 'A' && d.at(i + 1) <= 'Z'))) {
            ++i;
            continue;
        }
        // A start tag: its name, then its attributes to its ">".
        qsizetype j = i + 1;
        while (j < n && !isBlank(d.at(j)) && d.at(j) != '>' && d.at(j) != '/')
            ++j;
        QByteArray tag = d.mid(i + 1, j - i - 1).toLower();
        if (const qsizetype colon = tag.lastIndexOf(':'); colon >= 0)
            tag = tag.mid(colon + 1);
        bool selfClosing = false;
        while (j < n && d.at(j) != '>') {
            if (isBlank(d.at(j))) {
                ++j;
                continue;
            }
            if (d.at(j) == '/') {
                selfClosing = true;
                ++j;
                continue;
            }
            selfClosing = false;
            const qsizetype nameStart = j;
            while (j < n && !isBlank(d.at(j)) && d.at(j) != '=' && d.at(j) != '>' && d.at(j) != '/')
                ++j;
            const QByteArray name = d.mid(nameStart, j - nameStart).toLower();
            while (j < n && isBlank(d.at(j)))
                ++j;
            if (j >= n || d.at(j) != '=')
                continue;
            ++j;
            while (j < n && isBlank(d.at(j)))
                ++j;
            if (j < n && (d.at(j) == '"' || d.at(j) == '\'')) {
                const qsizetype close = d.indexOf(d.at(j), j + 1);
                if (close < 0) {
                    j = n;
                    break;
                }
                if (name == "style")
                    rewrite(j + 1, close);
                j = close + 1;
            } else {
                while (j < n && !isBlank(d.at(j)) && d.at(j) != '>')
                    ++j;
            }
        }
        i = j < n ? j + 1 : n;
        if (selfClosing || (tag != "style" && tag != "script"))
            continue;
        // The element's text runs to its own end tag.
        const QByteArray close = "</" + tag;
        qsizetype end = d.indexOf(close, i);
        if (end < 0)
            end = d.toLower().indexOf(close, i); // written in capitals
        if (end < 0)
            end = n;
        if (tag == "style")
            rewrite(i, end);
        i = end;
    }
    out += d.mid(from);
    return out;
}

} // namespace EpubUtils
