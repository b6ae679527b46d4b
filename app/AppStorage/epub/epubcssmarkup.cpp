// A document's text and tags as its parser gives them, for the filter of a
// document's styles (epubcssdocument.cpp). Takes a document's bytes and a
// place in them; gives the text of a stretch with its character references
// decoded as HTML or XML decodes them (each piece of it knowing where in the
// document it came from, so that what the filter leaves out of the text is
// left out of the document), and a tag read as HTML's tokenizer reads one,
// its local name and its attributes' places.

#include "epubcsssurfaces_p.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>

namespace EpubUtils::Surfaces {

void Decoded::literal(qsizetype raw, qsizetype size, const QByteArray &d)
{
    if (size <= 0)
        return;
    if (!pieces.isEmpty()) {
        Piece &last = pieces.last();
        if (last.textSize == last.rawSize && last.raw + last.rawSize == raw
            && last.text + last.textSize == text.size()) {
            last.textSize += size;
            last.rawSize += size;
            text += QByteArrayView(d).sliced(raw, size);
            return;
        }
    }
    pieces.append({text.size(), size, raw, size});
    text += QByteArrayView(d).sliced(raw, size);
}

void Decoded::reference(qsizetype raw, qsizetype rawSize, const QByteArray &value)
{
    pieces.append({text.size(), value.size(), raw, rawSize});
    text += value;
}

// What the text's ranges came from, in the document.
QList<Range> Decoded::rawRanges(const QList<Range> &ranges) const
{
    QList<Range> result;
    for (const auto &[begin, end] : ranges) {
        auto it = std::upper_bound(pieces.cbegin(), pieces.cend(), begin,
                                   [](qsizetype at, const Piece &p) { return at < p.text; });
        if (it != pieces.cbegin())
            --it;
        for (; it != pieces.cend() && it->text < end; ++it) {
            if (it->text + it->textSize <= begin)
                continue;
            if (it->textSize == it->rawSize) {
                const qsizetype from = qMax(begin, it->text) - it->text;
                const qsizetype to = qMin(end, it->text + it->textSize) - it->text;
                result.append({it->raw + from, it->raw + to});
            } else {
                result.append({it->raw, it->raw + it->rawSize});
            }
        }
    }
    return result;
}

namespace {

// Named references whose text is ASCII (the rest give characters that no
// property name and no CSS delimiter is made of).
const QHash<QByteArray, QByteArray> &asciiReferences()
{
    static const QHash<QByteArray, QByteArray> names{
        {"Tab", "\t"},        {"NewLine", "\n"},   {"excl", "!"},     {"quot", "\""},      {"QUOT", "\""},
        {"num", "#"},         {"dollar", "$"},     {"percnt", "%"},   {"amp", "&"},        {"AMP", "&"},
        {"apos", "'"},        {"lpar", "("},       {"rpar", ")"},     {"ast", "*"},        {"midast", "*"},
        {"plus", "+"},        {"comma", ","},      {"period", "."},   {"sol", "/"},        {"colon", ":"},
        {"semi", ";"},        {"lt", "<"},         {"LT", "<"},       {"equals", "="},     {"gt", ">"},
        {"GT", ">"},          {"quest", "?"},      {"commat", "@"},   {"lsqb", "["},       {"lbrack", "["},
        {"bsol", "\\"},       {"rsqb", "]"},       {"rbrack", "]"},   {"Hat", "^"},        {"lowbar", "_"},
        {"UnderBar", "_"},    {"grave", "`"},      {"DiacriticalGrave", "`"},             {"lcub", "{"},
        {"lbrace", "{"},      {"verbar", "|"},     {"vert", "|"},     {"VerticalLine", "|"}, {"rcub", "}"},
        {"rbrace", "}"},      {"fjlig", "fj"},
    };
    return names;
}

// The reference at `at` ("&"): its text and its length, or a length of 0
// when it is text.
std::pair<QByteArray, qsizetype> reference(const QByteArray &d, qsizetype at, qsizetype end, ReferenceRules rules)
{
    qsizetype k = at + 1;
    if (k < end && d.at(k) == '#') {
        ++k;
        const bool hex = k < end && (d.at(k) == 'x' || d.at(k) == 'X');
        if (hex)
            ++k;
        const qsizetype digits = k;
        quint64 value = 0;
        while (k < end && (hex ? isHexDigit(d.at(k)) : isDigit(d.at(k)))) {
            value = qMin<quint64>(value * (hex ? 16 : 10) + quint64(hexValue(d.at(k))), 0x110000);
            ++k;
        }
        if (k == digits)
            return {{}, 0};
        if (k < end && d.at(k) == ';')
            ++k;
        else if (!rules.html)
            return {{}, 0};
        QByteArray text;
        appendUtf8(text, char32_t(value));
        return {text, k - at};
    }
    while (k < end && (isDigit(d.at(k)) || (d.at(k) >= 'a' && d.at(k) <= 'z') || (d.at(k) >= 'A' && d.at(k) <= 'Z')))
        ++k;
    const QByteArray name = d.mid(at + 1, k - at - 1);
    if (name.isEmpty())
        return {{}, 0};
    const bool terminated = k < end && d.at(k) == ';';
    if (terminated) {
        const auto found = asciiReferences().constFind(name);
        if (found != asciiReferences().constEnd())
            return {*found, k + 1 - at};
        if (!rules.html) {
            static const QSet<QByteArray> predefined{"amp", "lt", "gt", "quot", "apos"};
            if (rules.dropUnknown && !predefined.contains(name))
                return {QByteArray(), k + 1 - at};
        }
    }
    if (rules.html) {
        // HTML's legacy references, also without their ";".
        for (const char *legacy : {"AMP", "amp", "QUOT", "quot", "LT", "lt", "GT", "gt"}) {
            const QByteArray prefix(legacy);
            if (!name.startsWith(prefix) || (terminated && name != prefix))
                continue;
            const qsizetype after = at + 1 + prefix.size();
            if (rules.attribute && !terminated && after < end
                && (d.at(after) == '=' || isNameChar(d.at(after)) || isDigit(d.at(after))))
                return {{}, 0};
            return {asciiReferences().value(prefix), after - at + (terminated && name == prefix ? 1 : 0)};
        }
    }
    return {{}, 0};
}

} // namespace

void decodeText(Decoded &out, const QByteArray &d, qsizetype from, qsizetype to, ReferenceRules rules)
{
    qsizetype k = from;
    while (k < to) {
        // Looked for in the text alone, not on to the document's end.
        const qsizetype found = QByteArrayView(d).sliced(k, to - k).indexOf('&');
        const qsizetype amp = found < 0 ? -1 : k + found;
        if (amp < 0) {
            out.literal(k, to - k, d);
            return;
        }
        out.literal(k, amp - k, d);
        const auto [text, length] = reference(d, amp, to, rules);
        if (length == 0) {
            out.literal(amp, 1, d);
            k = amp + 1;
        } else {
            out.reference(amp, length, text);
            k = amp + length;
        }
    }
}

namespace {

MarkupName localName(const QByteArray &d, qsizetype from, qsizetype to)
{
    MarkupName name;
    const qsizetype colon = QByteArrayView(d).sliced(from, to - from).lastIndexOf(':');
    if (colon >= 0)
        from += colon + 1;
    name.size = to - from;
    const qsizetype kept = qMin(name.size, MarkupName::Kept);
    for (qsizetype k = 0; k < kept; ++k) {
        const char c = d.at(from + k);
        name.text[k] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    }
    return name;
}

} // namespace

// A tag at `at` ("<" and a letter, or "</"), read as HTML's tokenizer reads
// one (XML's tags read alike).
StartTag readTag(const QByteArray &d, qsizetype at)
{
    StartTag tag;
    const qsizetype n = d.size();
    qsizetype j = at + 1;
    if (j < n && d.at(j) == '/')
        ++j;
    const qsizetype nameStart = j;
    while (j < n && !isMarkupSpace(d.at(j)) && d.at(j) != '>' && d.at(j) != '/')
        ++j;
    tag.name = localName(d, nameStart, j);
    while (j < n) {
        const char c = d.at(j);
        if (c == '>') {
            tag.end = j + 1;
            return tag;
        }
        if (isMarkupSpace(c)) {
            ++j;
            continue;
        }
        if (c == '/') {
            tag.selfClosing = j + 1 < n && d.at(j + 1) == '>';
            ++j;
            continue;
        }
        tag.selfClosing = false;
        Attribute attribute;
        attribute.begin = j;
        ++j; // the first character of a name may be anything but a blank, "/" or ">"
        while (j < n && !isMarkupSpace(d.at(j)) && d.at(j) != '/' && d.at(j) != '>' && d.at(j) != '=')
            ++j;
        attribute.name = localName(d, attribute.begin, j);
        qsizetype k = j;
        while (k < n && isMarkupSpace(d.at(k)))
            ++k;
        if (k < n && d.at(k) == '=') {
            ++k;
            while (k < n && isMarkupSpace(d.at(k)))
                ++k;
            if (k < n && (d.at(k) == '"' || d.at(k) == '\'')) {
                const qsizetype close = d.indexOf(d.at(k), k + 1);
                if (close < 0)
                    return tag; // the document ends in the tag: the parser drops it
                attribute.valueBegin = k + 1;
                attribute.valueEnd = close;
                j = close + 1;
            } else if (k < n && d.at(k) != '>') {
                attribute.valueBegin = k;
                while (k < n && !isMarkupSpace(d.at(k)) && d.at(k) != '>')
                    ++k;
                attribute.valueEnd = k;
                j = k;
            } else {
                j = k;
            }
        }
        attribute.end = j;
        tag.attributes.append(attribute);
    }
    return tag;
}

} // namespace EpubUtils::Surfaces
