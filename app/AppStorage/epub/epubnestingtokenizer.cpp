#include "epubnesting_p.h"

#include <QtCore/QHash>

#include <gumbo.h>

#include <algorithm>
#include <vector>

// HTML's tokenizer as the depth scan reads it: tags with their names and
// what the tree building reads of their attributes, comments, markup
// declarations, the doctype, text and the raw text of the elements that
// hold only text, each handed to the tree building as it comes.

namespace EpubUtils::Nesting {

namespace {

const char *const tagNames[] = {
    "",
#define PAPERLOOM_TAG_NAME(name) #name,
    PAPERLOOM_HTML_TAGS(PAPERLOOM_TAG_NAME)
#undef PAPERLOOM_TAG_NAME
        "annotation-xml",
};

Tag tagOf(QByteArrayView lowerName)
{
    static const QHash<QByteArray, Tag> tags = [] {
        QHash<QByteArray, Tag> t;
        for (int i = 1; i < TagCount; ++i)
            t.insert(QByteArray(tagNames[i]), Tag(i));
        return t;
    }();
    if (lowerName.size() > 14)
        return Other;
    return tags.value(QByteArray::fromRawData(lowerName.data(), lowerName.size()), Other);
}

// The end of the tag whose attributes start at `at`, as HTML's tokenizer
// finds it: a quote opens a value only after an attribute's "=" (one in a
// name is part of the name), and an unquoted value ends at a blank. The
// position of its ">", or -1 when the document ends first. What the tree
// building reads of its attributes goes into `token`.
qsizetype readAttributes(QByteArrayView d, qsizetype at, Token &token)
{
    const qsizetype n = d.size();
    // The attributes, as their names and values hash, in the order that
    // does not matter to the parser: each pair's hash summed.
    std::vector<quint64> seen;
    quint64 sum = 0;
    for (;;) {
        while (at < n && isSpace(d[at]))
            ++at;
        if (at >= n)
            return -1;
        if (d[at] == '>') {
            token.attributes = sum;
            return at;
        }
        if (d[at] == '/') {
            if (at + 1 < n && d[at + 1] == '>') {
                token.selfClosing = true;
                token.attributes = sum;
                return at + 1;
            }
            ++at;
            continue;
        }
        // The attribute's name: its first character may be anything, "="
        // and quotes included.
        const qsizetype nameStart = at;
        ++at;
        while (at < n && !isSpace(d[at]) && d[at] != '/' && d[at] != '>' && d[at] != '=')
            ++at;
        const QByteArrayView name = d.sliced(nameStart, at - nameStart);
        while (at < n && isSpace(d[at]))
            ++at;
        if (at >= n)
            return -1;
        QByteArrayView value;
        if (d[at] == '=') {
            ++at;
            while (at < n && isSpace(d[at]))
                ++at;
            if (at >= n)
                return -1;
            if (d[at] == '"' || d[at] == '\'') {
                const qsizetype close = d.indexOf(d[at], at + 1);
                if (close < 0)
                    return -1;
                value = d.sliced(at + 1, close - at - 1);
                at = close + 1;
            } else {
                const qsizetype start = at;
                while (at < n && !isSpace(d[at]) && d[at] != '>')
                    ++at;
                value = d.sliced(start, at - start);
            }
        }
        quint64 nameHash = FnvStart;
        for (char c : name)
            nameHash = hashStep(nameHash, lowered(c));
        // A name given twice keeps its first value.
        if (std::find(seen.begin(), seen.end(), nameHash) != seen.end())
            continue;
        seen.push_back(nameHash);
        quint64 pair = hashStep(nameHash, '=');
        for (char c : value)
            pair = hashStep(pair, c);
        sum += pair * 0x9e3779b97f4a7c15ull + nameHash;
        const auto nameIs = [&name](QByteArrayView what) {
            return name.size() == what.size() && startsIgnoringCase(name, 0, what);
        };
        const auto valueIs = [&value](QByteArrayView what) {
            return value.size() == what.size() && startsIgnoringCase(value, 0, what);
        };
        if (nameIs("color") || nameIs("face") || nameIs("size"))
            token.fontBreaksOut = true;
        if (nameIs("type") && valueIs("hidden"))
            token.hiddenInput = true;
        if (nameIs("encoding") && (valueIs("text/html") || valueIs("application/xhtml+xml")))
            token.holdsHtml = true;
    }
}

// Where the text of a script ends: its end tag, read past the comments and
// the nested script tags HTML's tokenizer reads script text through.
qsizetype scriptEnd(QByteArrayView d, qsizetype i)
{
    enum { Data, Escaped, EscapedDash, EscapedDashDash, Double, DoubleDash, DoubleDashDash } state = Data;
    const qsizetype n = d.size();
    const auto delimited = [&d, n](qsizetype at) {
        return at >= n || isSpace(d[at]) || d[at] == '/' || d[at] == '>';
    };
    while (i < n) {
        const char c = d[i];
        switch (state) {
        case Data:
            if (c == '<') {
                if (startsIgnoringCase(d, i, "</script") && delimited(i + 8))
                    return i;
                if (d.sliced(i).startsWith("<!--")) {
                    state = EscapedDashDash;
                    i += 4;
                    continue;
                }
            }
            break;
        case Escaped:
        case EscapedDash:
        case EscapedDashDash:
            if (c == '-') {
                state = state == Escaped ? EscapedDash : EscapedDashDash;
            } else if (c == '<') {
                if (startsIgnoringCase(d, i, "</script") && delimited(i + 8))
                    return i;
                if (startsIgnoringCase(d, i, "<script") && delimited(i + 7)) {
                    state = Double;
                    i += 7;
                    continue;
                }
                state = Escaped;
            } else if (c == '>' && state == EscapedDashDash) {
                state = Data;
            } else {
                state = Escaped;
            }
            break;
        case Double:
        case DoubleDash:
        case DoubleDashDash:
            if (c == '-') {
                state = state == Double ? DoubleDash : DoubleDashDash;
            } else if (c == '<') {
                if (startsIgnoringCase(d, i, "</script") && delimited(i + 8)) {
                    state = Escaped;
                    i += 8;
                    continue;
                }
                state = Double;
            } else if (c == '>' && state == DoubleDashDash) {
                state = Data;
            } else {
                state = Double;
            }
            break;
        }
        ++i;
    }
    return -1;
}

} // namespace

int HtmlDepthScan::run()
{
    const QByteArrayView d = m_d;
    const qsizetype n = d.size();
    // HTML makes the html, head and body elements whatever the document
    // writes.
    Element root;
    root.tag = T_html;
    push(root);
    Element headElement;
    headElement.tag = T_head;
    push(headElement);
    bool first = true; // no element or text met yet: a doctype may come
    // What comes before any doctype puts the document in quirks mode.
    const auto noDoctype = [&] {
        if (!first)
            return;
        first = false;
        if (!m_quirksKnown) {
            m_quirksKnown = true;
            m_variant |= Quirks;
        }
    };
    const auto textBetween = [&](qsizetype from, qsizetype to) {
        if (from >= to)
            return;
        bool blank = true;
        bool any = false;
        for (qsizetype k = from; k < to; ++k) {
            const char c = d[k];
            if (c == '\0')
                continue; // dropped by the tree building
            any = true;
            if (!isSpace(c)) {
                blank = false;
                break;
            }
        }
        if (!any || (first && blank))
            return;
        noDoctype();
        text(blank);
    };
    qsizetype i = 0;
    // Where the "</>" dropped since the last token begin, which the older
    // parser takes for the beginning of the next tag's text (-1: none).
    qsizetype dropped = -1;
    while (i < n && !past()) {
        if (m_rawText != RawText::None) {
            if (m_rawText == RawText::Plaintext) {
                textBetween(i, n); // the rest of the document is text
                break;
            }
            qsizetype end;
            if (m_rawText == RawText::Script) {
                end = scriptEnd(d, i);
            } else {
                const QByteArray close = "</" + m_rawTextName;
                end = i;
                for (;;) {
                    end = d.indexOf("</", end);
                    if (end < 0 || (startsIgnoringCase(d, end, close)
                                    && (end + close.size() >= n || isSpace(d[end + close.size()])
                                        || d[end + close.size()] == '/' || d[end + close.size()] == '>')))
                        break;
                    end += 2;
                }
            }
            m_rawText = RawText::None;
            if (end < 0)
                break;
            // Its end tag, with whatever attributes it was written with.
            Token ignored;
            const qsizetype close = readAttributes(d, end + 2 + m_rawTextName.size(), ignored);
            if (close < 0)
                break;
            i = close + 1;
            continue;
        }
        const qsizetype lt = d.indexOf('<', i);
        if (lt < 0 || lt + 1 >= n) {
            textBetween(i, n);
            break;
        }
        const QByteArrayView rest = d.sliced(lt);
        const char next = d[lt + 1];
        qsizetype end = -1;
        if (rest.startsWith("<!--")) {
            textBetween(i, lt);
            if (rest.startsWith("<!-->")) {
                end = lt + 5; // HTML closes "<!-->" and "<!--->" at once
            } else if (rest.startsWith("<!--->")) {
                end = lt + 6;
            } else {
                // ...and any other comment at "-->" or "--!>".
                const qsizetype plain = d.indexOf("-->", lt + 4);
                const qsizetype bang = d.indexOf("--!>", lt + 4);
                if (plain < 0 && bang < 0)
                    break; // the rest of the document is the comment
                end = bang < 0 || (plain >= 0 && plain < bang) ? plain + 3 : bang + 4;
            }
            dropped = -1;
            i = end;
            continue;
        }
        if (next == '!' || next == '?') {
            textBetween(i, lt);
            if (rest.startsWith("<![CDATA[") && top().ns != Html) {
                // In a drawing or a formula (the current node not HTML's),
                // a CDATA section runs to "]]>" whatever it holds: what
                // looks like tags inside is text. Read to its first ">"
                // instead, "<svg><![CDATA[><p>]]>" closed the drawing at
                // the "<p>" here, where the parsers nest one drawing in
                // the last again and again (300,000 levels in 16 KB).
                end = d.indexOf("]]>", lt + 9);
                if (end < 0)
                    break; // the rest of the document is the section
                dropped = -1;
                i = end + 3;
                continue;
            }
            // A doctype, a processing instruction or any other bogus
            // comment ("<!" or "<?" that no comment or CDATA section of a
            // drawing begins, CDATA in HTML's own content too), each to its
            // first ">", which a doctype's quotes do not hold either.
            end = d.indexOf('>', lt + 2);
            if (end < 0)
                break;
            if (first && startsIgnoringCase(d, lt, "<!doctype")) {
                // "<!DOCTYPE html>" alone is a document of no quirks; any
                // other is read both ways.
                const QByteArrayView inside = d.sliced(lt + 9, end - lt - 9).trimmed();
                m_quirksKnown = inside.size() == 4 && startsIgnoringCase(inside, 0, "html");
                if (m_quirksKnown)
                    m_variant &= ~unsigned(Quirks);
                first = false;
            }
            dropped = -1;
            i = end + 1;
            continue;
        }
        const bool endTag = next == '/';
        qsizetype at = lt + (endTag ? 2 : 1);
        if (at >= n) {
            textBetween(i, n);
            break;
        }
        if (!isAsciiLetter(d[at])) {
            if (endTag) {
                // "</>" is dropped, "</ ..." a bogus comment to its ">".
                textBetween(i, lt);
                if (i < lt || d[at] != '>')
                    dropped = -1;
                if (d[at] == '>' && dropped < 0)
                    dropped = lt;
                end = d[at] == '>' ? at : d.indexOf('>', at);
                if (end < 0)
                    break;
                i = end + 1;
            } else {
                // A "<" of text.
                textBetween(i, lt + 1);
                dropped = -1;
                i = lt + 1;
            }
            continue;
        }
        // Where the tag's text begins for the older parser.
        const qsizetype from = dropped >= 0 && i == lt ? dropped : lt;
        dropped = -1;
        textBetween(i, lt);
        const bool atStart = first;
        noDoctype();
        Token t;
        t.end = endTag;
        char lower[16];
        qsizetype length = 0;
        t.name = FnvStart;
        const qsizetype nameStart = at;
        qsizetype verticalTab = -1;
        while (at < n && isNameByte(d[at])) {
            if (d[at] == '\v' && verticalTab < 0)
                verticalTab = at;
            const char c = lowered(d[at]);
            t.name = hashStep(t.name, c);
            if (length < qsizetype(sizeof lower))
                lower[length] = c;
            ++length;
            ++at;
        }
        t.tag = length < qsizetype(sizeof lower) ? tagOf(QByteArrayView(lower, length)) : Other;
        // The older parser knows fewer names ("dialog" is none of its),
        // and reads one it does not know as no element of its own.
        t.unknownToOlder = length >= qsizetype(sizeof lower)
                           || gumbo_tagn_enum(lower, unsigned(length)) == GUMBO_TAG_UNKNOWN;
        if (t.unknownToOlder && t.tag != Other) {
            m_met |= OlderRules;
            if (older())
                t.tag = Other;
        }
        end = readAttributes(d, at, t);
        if (end < 0)
            break; // a tag the document never ends is dropped
        i = end + 1;
        // The tag's text as the older parser matches it (see Token): its
        // name, unless that text holds more.
        t.written = t.name;
        qsizetype writtenFrom = nameStart;
        qsizetype writtenTo = at;
        if (from < lt) {
            writtenFrom = from + 2;
            writtenTo = end;
        } else if (endTag)
            writtenTo = end;
        else if (verticalTab >= 0)
            writtenTo = verticalTab;
        if (writtenFrom != nameStart || writtenTo != at) {
            t.written = FnvStart;
            for (qsizetype k = writtenFrom; k < writtenTo; ++k)
                t.written = hashStep(t.written, lowered(d[k]));
        }
        if (endTag)
            t.selfClosing = false;
        // Where a table gathers its text, an end tag parts two runs of it,
        // which HTML may then place apart: those stay.
        const bool tableText = m_mode == Mode::Table || m_mode == Mode::TableBody || m_mode == Mode::Row
                               || m_mode == Mode::ColumnGroup;
        if (m_stripped && !m_keepAll && t.unknownToOlder) {
            if (!endTag) {
                m_keepAll = true; // such an element opens: nothing is left out
            } else if (!atStart && !tableText && t.tag == Other && m_otherCount.value(t.name) == 0
                       && m_writtenCount.value(t.written) == 0 && (from == 0 || d[from - 1] != '<')) {
                // With the "</>" dropped before it, which the next tag's text
                // would begin with instead; and never where the text before
                // it and the tag after would join into a tag ("<</x>p>").
                m_stripped->append(d.sliced(m_copied, from - m_copied));
                m_copied = i;
                continue;
            }
        }
        token(t);
        // What HTML reads as text up to its end tag.
        if (m_rawText != RawText::None)
            m_rawTextName = QByteArray(tagNames[t.tag]);
    }
    if (m_stripped) {
        if (m_copied == 0 || m_keepAll || past())
            *m_stripped = QByteArray(); // nothing left out: the document as it is
        else
            m_stripped->append(d.sliced(m_copied));
    }
    return m_deepest;
}

} // namespace EpubUtils::Nesting
