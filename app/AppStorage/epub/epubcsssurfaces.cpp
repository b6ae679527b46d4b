// A book's styles never give the web engine what makes it draw a box into a
// surface of its own: filters on and behind boxes, blending and isolation,
// will-change, 3D transforms and perspective, masks and clip paths, and so
// animations and transitions of any of them (a keyframe's declarations are
// filtered like any other). Where OpenGL is drawn by the processor, the
// engine's display compositor holds those surfaces in this program's own
// process, each as large as its box, and keeps the last frame's for as long
// as the program runs: a thousand page-sized boxes take gigabytes while the
// renderer holds a hundred megabytes. Counting such boxes on a chapter's
// elements was beaten by every way CSS has of making a box or a value later
// (pseudo-elements, shadow roots, animations), so the declarations are left
// out of the bytes served instead, wherever they are written.
//
// The CSS is read as the engine reads it, by CSS Syntax's tokenizer
// (escapes, strings, comments, URLs, blocks): a declaration is a property
// name, as its escapes spell it, followed by a colon at the top of a block
// (or of a style attribute), and it runs to the next semicolon at that
// level. Every block is searched, whatever its prelude says, so an at-rule
// the engine knows and this file does not is searched too. A declaration of
// one of those properties is cut out, from its name to its semicolon; nothing
// else of a style changes, and a book that uses none of them is served as it
// is, byte for byte.
//
// This file takes a style sheet's bytes, or a style attribute's
// declarations, and gives them without those declarations (and a sheet
// without its imports of data: addresses): what it leaves out is read by
// CSS Syntax's tokens (epubcsstokenizer.cpp) and chosen by which
// declarations make a surface (epubcsssurfaceforms.cpp). A document's style
// elements and style attributes are found by epubcssdocument.cpp and cut
// here; what the files share is epubcsssurfaces_p.h.

#include "epubutils.h"

#include "epubcsssurfaces_p.h"

#include <QtCore/QSet>

#include <algorithm>
#include <tuple>

namespace EpubUtils::Surfaces {

namespace {

Block blockOfAtRule(const QByteArray &lowerName)
{
    static const QSet<QByteArray> ruleLists{"media",    "supports", "layer",     "container", "document",
                                            "scope",    "keyframes", "starting-style"};
    return ruleLists.contains(unprefixed(lowerName)) ? Block::Rules : Block::Declarations;
}

class DeclarationFilter
{
public:
    // `attribute`: the declarations of a style attribute, whose important
    // ones come before the reader's own guard in the engine's cascade: its
    // animations and transitions are left out too.
    DeclarationFilter(QByteArrayView css, bool attribute = false)
        : t(Tokenizer(css).tokens()), values(css), m_attribute(attribute)
    {
        // Each block's end: the token that closes it (or the end).
        ends.resize(t.size());
        QList<qsizetype> open;
        for (qsizetype k = 0; k < t.size(); ++k) {
            const Tok type = t.at(k).type;
            if (type == Tok::OpenParen || type == Tok::OpenSquare || type == Tok::OpenCurly || type == Tok::Function) {
                open.append(k);
            } else if (!open.isEmpty() && closes(t.at(open.last()).type, type)) {
                ends[open.takeLast()] = k;
            }
        }
        for (const qsizetype k : std::as_const(open))
            ends[k] = t.size();
    }

    // The byte ranges to leave out.
    QList<Range> removals(Block top)
    {
        QList<std::tuple<qsizetype, qsizetype, Block>> work{{0, t.size(), top}};
        while (!work.isEmpty()) {
            const auto [from, to, block] = work.takeLast();
            if (block == Block::Rules)
                rules(from, to, work);
            else
                declarations(from, to, work);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    QList<Token> t;
    Tokenizer values;
    QList<qsizetype> ends;
    bool m_attribute = false;

    QByteArray value(qsizetype k) { return values.valueAt(t.at(k).begin); }
    QList<Range> out;
    using Work = QList<std::tuple<qsizetype, qsizetype, Block>>;

    static bool closes(Tok open, Tok close)
    {
        return ((open == Tok::OpenParen || open == Tok::Function) && close == Tok::CloseParen)
               || (open == Tok::OpenSquare && close == Tok::CloseSquare)
               || (open == Tok::OpenCurly && close == Tok::CloseCurly);
    }
    bool opens(qsizetype k) const
    {
        const Tok type = t.at(k).type;
        return type == Tok::OpenParen || type == Tok::OpenSquare || type == Tok::OpenCurly || type == Tok::Function;
    }
    bool blank(qsizetype k) const
    {
        const Tok type = t.at(k).type;
        return type == Tok::Whitespace || type == Tok::Comment;
    }
    // Past a block opened at k (its closing token included).
    qsizetype past(qsizetype k) const { return ends.at(k) < t.size() ? ends.at(k) + 1 : t.size(); }
    qsizetype byteEnd(qsizetype k, qsizetype to) const { return k < to ? t.at(k).end : t.at(to - 1).end; }
    void block(qsizetype open, qsizetype to, Block kind, Work &work)
    {
        work.append({open + 1, qMin(ends.at(open), to), kind});
    }

    // A list of rules: the top of a style sheet, @media and the like,
    // @keyframes. Nothing here is a declaration; every block is searched.
    void rules(qsizetype from, qsizetype to, Work &work)
    {
        qsizetype k = from;
        while (k < to) {
            if (blank(k) || t.at(k).type == Tok::Cdo || t.at(k).type == Tok::Cdc) {
                ++k;
                continue;
            }
            const qsizetype start = k;
            const bool atRule = t.at(k).type == Tok::AtKeyword;
            const QByteArray name = atRule ? lowerAscii(value(k)) : QByteArray();
            if (atRule)
                ++k;
            bool outside = false;
            while (k < to) {
                if (atRule && t.at(k).type == Tok::Semicolon)
                    break;
                if (t.at(k).type == Tok::OpenCurly)
                    break;
                if (name == "import" && (t.at(k).type == Tok::Url || t.at(k).type == Tok::BadUrl || t.at(k).type == Tok::String))
                    outside = outside || namesOutsideBook(value(k));
                if (opens(k)) {
                    if (name == "import" && t.at(k).type == Tok::Function) {
                        for (qsizetype m = k + 1; m < qMin(ends.at(k), to); ++m) {
                            if (t.at(m).type == Tok::String)
                                outside = outside || namesOutsideBook(value(m));
                        }
                    }
                    k = past(k);
                } else {
                    ++k;
                }
            }
            if (k < to && t.at(k).type == Tok::OpenCurly) {
                block(k, to, atRule ? blockOfAtRule(name) : Block::Declarations, work);
                k = past(k);
            } else if (k < to) {
                ++k; // the semicolon
            }
            if (outside)
                out.append({t.at(start).begin, byteEnd(k - 1, to)});
        }
    }

    // A list of declarations: a rule's block, a style attribute. Also what
    // would be a rule nested in it, or an at-rule: their blocks are searched.
    void declarations(qsizetype from, qsizetype to, Work &work)
    {
        qsizetype k = from;
        while (k < to) {
            if (blank(k) || t.at(k).type == Tok::Semicolon) {
                ++k;
                continue;
            }
            const qsizetype start = k;
            bool declaration = false;
            QByteArray name;
            if (t.at(k).type == Tok::Ident) {
                qsizetype colon = k + 1;
                while (colon < to && blank(colon))
                    ++colon;
                if (colon < to && t.at(colon).type == Tok::Colon) {
                    declaration = true;
                    name = lowerAscii(value(k));
                    k = colon + 1;
                }
            }
            if (declaration) {
                // To the semicolon at this level, blocks and all.
                const qsizetype valueFrom = k;
                QList<qsizetype> blocks;
                while (k < to && t.at(k).type != Tok::Semicolon) {
                    if (opens(k)) {
                        if (t.at(k).type == Tok::OpenCurly)
                            blocks.append(k);
                        k = past(k);
                    } else {
                        ++k;
                    }
                }
                const qsizetype valueTo = qMin(k, to);
                if (!name.startsWith("--")
                    && ((m_attribute && isMotionName(unprefixed(name)))
                        || isSurfaceDeclaration(name, t, valueFrom, valueTo,
                                                [this](qsizetype at) { return value(at); }))) {
                    // With its semicolon and the blank after it.
                    qsizetype last = k < to ? k : to - 1;
                    if (k < to && last + 1 < to && t.at(last + 1).type == Tok::Whitespace)
                        ++last;
                    out.append({t.at(start).begin, t.at(last).end});
                } else {
                    for (const qsizetype open : std::as_const(blocks))
                        block(open, to, Block::Declarations, work);
                }
                if (k < to)
                    ++k;
                continue;
            }
            // Anything else runs to the semicolon, or to the end of the first
            // block in it (a rule or an at-rule), whose contents are searched.
            const bool atRule = t.at(k).type == Tok::AtKeyword;
            const QByteArray atName = atRule ? lowerAscii(value(k)) : QByteArray();
            while (k < to && t.at(k).type != Tok::Semicolon) {
                if (t.at(k).type == Tok::OpenCurly) {
                    block(k, to, atRule ? blockOfAtRule(atName) : Block::Declarations, work);
                    k = past(k);
                    break;
                }
                k = opens(k) ? past(k) : k + 1;
            }
            if (k < to && t.at(k).type == Tok::Semicolon)
                ++k;
            Q_UNUSED(start)
        }
    }
};

// Whether CSS text may name one of those properties at all: with no
// escape in it, only by its letters (most style sheets; the megabytes of
// one are then not read token by token).
bool mayNameSurfaces(QByteArrayView css, bool attribute)
{
    if (css.contains('\\') || css.contains('\0'))
        return true;
    const QByteArray lower = css.toByteArray().toLower();
    if (attribute && (lower.contains("animation") || lower.contains("transition")))
        return true;
    for (const char *word : {"filter", "blend", "isolation", "will-change", "transform", "perspective", "backface",
                             "reflect", "clip", "mask", "translate", "scale", "rotate", "import"}) {
        if (lower.contains(word))
            return true;
    }
    return false;
}

} // namespace

QList<Range> cssRemovals(QByteArrayView css, Block top, bool attribute)
{
    if (!mayNameSurfaces(css, attribute))
        return {};
    return DeclarationFilter(css, attribute).removals(top);
}

QByteArray withRangesOut(const QByteArray &bytes, QList<Range> ranges)
{
    if (ranges.isEmpty())
        return bytes;
    std::sort(ranges.begin(), ranges.end());
    QByteArray result;
    result.reserve(bytes.size());
    qsizetype from = 0;
    for (const auto &[begin, end] : std::as_const(ranges)) {
        if (end <= from)
            continue;
        if (begin > from)
            result += QByteArrayView(bytes).sliced(from, begin - from);
        from = qMax(from, end);
    }
    result += QByteArrayView(bytes).sliced(qMin(from, bytes.size()));
    return result;
}

} // namespace EpubUtils::Surfaces

namespace EpubUtils {

using namespace Surfaces;

QByteArray withoutSurfaceStyles(const QByteArray &css)
{
    return withRangesOut(css, cssRemovals(css, Block::Rules));
}

QByteArray withoutSurfaceStylesInDeclarations(const QByteArray &declarations)
{
    return withRangesOut(declarations, cssRemovals(declarations, Block::Declarations, true));
}

} // namespace EpubUtils
