// Which declarations give the web engine what makes it draw a box into a
// surface of its own, and which addresses name what does not come through
// the book scheme. Takes a declaration's name and its value's tokens (from
// epubcsstokenizer.cpp), or an address; gives whether the filter
// (epubcsssurfaces.cpp, epubcssdocument.cpp) leaves it out.

#include "epubcsssurfaces_p.h"

#include <QtCore/QSet>

namespace EpubUtils::Surfaces {

QByteArray lowerAscii(const QByteArray &name)
{
    QByteArray out = name;
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    }
    return out;
}

// A property's name without a vendor's prefix (-webkit-filter is filter).
QByteArray unprefixed(const QByteArray &lowerName)
{
    if (lowerName.size() > 2 && lowerName.at(0) == '-' && lowerName.at(1) != '-') {
        const qsizetype dash = lowerName.indexOf('-', 1);
        if (dash > 1)
            return lowerName.mid(dash + 1);
    }
    return lowerName;
}

static bool isSurfaceName(const QByteArray &name)
{
    static const QSet<QByteArray> names{
        "filter", "backdrop-filter", "mix-blend-mode", "isolation", "will-change", "transform-style", "perspective",
        "perspective-origin", "backface-visibility", "box-reflect", "clip-path",
    };
    return names.contains(name) || name.startsWith("mask");
}

// Animations and transitions, which a style attribute's importance would
// otherwise run on the compositor.
bool isMotionName(const QByteArray &name)
{
    return name.startsWith("animation") || name.startsWith("transition");
}

static bool isThreeDFunction(const QByteArray &lowerName)
{
    static const QSet<QByteArray> names{"translate3d", "translatez", "scale3d", "scalez", "rotate3d",
                                        "rotatex",     "rotatey",    "matrix3d", "perspective"};
    return names.contains(lowerName);
}

// Whether a declaration `name: value` (tokens [from, to)) gives the engine
// what makes a surface of its own.
bool isSurfaceDeclaration(const QByteArray &lowerName, const QList<Token> &t, qsizetype from, qsizetype to,
                          const std::function<QByteArray(qsizetype)> &valueOf)
{
    const QByteArray name = unprefixed(lowerName);
    if (isSurfaceName(name))
        return true;
    const bool transform = name == "transform";
    const bool individual = name == "translate" || name == "scale" || name == "rotate";
    if (!transform && !individual)
        return false;
    int depth = 0;
    int components = 0;
    for (qsizetype k = from; k < to; ++k) {
        const Token &token = t.at(k);
        if (token.type == Tok::Function) {
            const QByteArray function = lowerAscii(valueOf(k));
            // A custom property's value may be a 3D transform: not known here.
            if (function == "var" || function == "env" || function == "attr" || isThreeDFunction(function))
                return true;
        }
        if (token.type == Tok::Function || token.type == Tok::OpenParen || token.type == Tok::OpenSquare
            || token.type == Tok::OpenCurly) {
            if (depth == 0)
                ++components;
            ++depth;
        } else if (token.type == Tok::CloseParen || token.type == Tok::CloseSquare
                   || token.type == Tok::CloseCurly) {
            depth = qMax(0, depth - 1);
        } else if (depth == 0 && token.type != Tok::Whitespace && token.type != Tok::Comment) {
            ++components;
            if (individual && token.type == Tok::Ident) {
                const QByteArray axis = lowerAscii(valueOf(k));
                if (axis == "x" || axis == "y" || axis == "z")
                    return true;
            }
        }
    }
    // translate: x y z, scale: x y z, rotate: x y z angle.
    return individual && components >= 3;
}

bool namesOutsideBook(const QByteArray &address)
{
    QByteArray url;
    for (const char c : address) {
        if (c != '\t' && c != '\n' && c != '\r')
            url += c;
    }
    qsizetype k = 0;
    while (k < url.size() && static_cast<unsigned char>(url.at(k)) <= 0x20)
        ++k;
    const QByteArray scheme = lowerAscii(url.mid(k, 5));
    return scheme == "data:" || scheme == "blob:";
}

} // namespace EpubUtils::Surfaces
