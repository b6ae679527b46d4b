// The reader's style sheets in what a book serves, and the book's styles
// it serves without: the links to the reader's guard over what the
// compositor would draw apart and to its other style sheets, first and last
// in a chapter's head, the guard's instruction ahead of an XML document's
// prolog, and a book's styles without what makes the engine draw boxes into
// surfaces of their own.
// Takes: the reader's layers (readerlayers.h), the surface-style filter
// (epubcsssurfaces.cpp, epubcssdocument.cpp), the placing of the policy
// (epubdocument*.cpp). Gives: injectScriptsIntoHead(), and the style
// blocks of ChapterPrep (epubchapterprep_p.h) to the chapter's preparation
// (epubchapterprep.cpp).

#include "epubchapterprep_p.h"
#include "epubutils.h"
#include "epubutils_p.h"
#include "readerlayers.h"

namespace EpubUtils {

namespace ChapterPrep {

// Whether the engine may read an entry served under `mediaType` as a style
// sheet: a document in quirks mode takes a style sheet of its own origin
// whatever its type says, so every entry but pictures, sounds, films and
// fonts (whose bytes are no CSS to filter) is.
bool isStyleSheetAsServed(const QString &mediaType)
{
    const QString type = bareMediaType(mediaType);
    for (const char *binary : {"image/", "audio/", "video/", "font/"}) {
        if (type.startsWith(QLatin1String(binary)))
            return false;
    }
    return !type.contains(QLatin1String("font")) && !type.contains(QLatin1String("opentype"))
           && !type.contains(QLatin1String("woff"));
}

// A book's styles as they are served: without what makes the engine's
// compositor draw boxes into surfaces of their own. Empty when a document
// is made of nothing else.
QByteArray servedStyles(const QByteArray &bytes, DocumentSyntax syntax)
{
    if (!ReaderLayers::holds(ReaderLayers::SurfaceStyles))
        return bytes;
    return syntax == DocumentSyntax::None ? withoutSurfaceStyles(bytes) : withoutSurfaceStylesInDocument(bytes, syntax);
}

namespace {

const QString resourcePrefix = QStringLiteral("qrc:/qt/qml/EpubReader/resources/");

QByteArray styleLink(const QString &file)
{
    return QStringLiteral("\n<link xmlns=\"http://www.w3.org/1999/xhtml\" rel=\"stylesheet\" type=\"text/css\" "
                          "href=\"%1%2\"/>")
        .arg(resourcePrefix, file)
        .toUtf8();
}

} // namespace

// The reader's guard over what the compositor would draw apart, first of
// the document's styles: its layer is then the document's first.
QByteArray guardLink()
{
    return ReaderLayers::holds(ReaderLayers::StyleGuard) ? styleLink(QStringLiteral("Paperloom-guard.css"))
                                                         : QByteArray();
}

// The same guard ahead of everything an XML document holds before its root:
// the engine takes the style sheets of the prolog's instructions (and of a
// doctype's subset) before those of the head, so a book's instruction there
// would otherwise bring the document's first layer.
QByteArray guardInstruction()
{
    return ReaderLayers::holds(ReaderLayers::StyleGuard)
               ? QStringLiteral("<?xml-stylesheet type=\"text/css\" href=\"%1Paperloom-guard.css\"?>\n")
                     .arg(resourcePrefix)
                     .toUtf8()
               : QByteArray();
}

QByteArray styleBlock(bool isFixedLayout)
{
    QByteArray block;
    if (!isFixedLayout)
        block += styleLink(QStringLiteral("Paperloom-before.css"));
    block += styleLink(QStringLiteral("Paperloom-common.css"));
    return block;
}

// What goes last in a chapter's head. The reader's scripts are not in the
// chapter: the engine injects them into the chapter's frame, in a script
// world of their own (ReaderPageScripts). A chapter of the fixed form is
// marked so, for them to add what fixed-layout pages need; a flowing one
// gets the style sheet that comes after the book's own.
QByteArray tailBlock(bool isFixedLayout)
{
    if (isFixedLayout)
        return QByteArrayLiteral("\n<meta xmlns=\"http://www.w3.org/1999/xhtml\" name=\"paperloom-form\" "
                                 "content=\"fixed\"/>\n");
    return styleLink(QStringLiteral("Paperloom-after.css")) + '\n';
}

} // namespace ChapterPrep

using namespace ChapterPrep;

QByteArray injectScriptsIntoHead(const QByteArray &chapter, bool isFixedLayout, const QString &nonce)
{
    return Private::prepareDocument(chapter, guessDocumentSyntax(chapter), nonce, styleBlock(isFixedLayout),
                                    tailBlock(isFixedLayout));
}

} // namespace EpubUtils
