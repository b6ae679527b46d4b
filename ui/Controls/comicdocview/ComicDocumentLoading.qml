import QtQuick
import Controls
import Core
import PaperloomDesktop

// The comic's document: the archive of `source` read for its pages, their
// sizes and spreads, and its contents, and the contents model filled from
// it (the message that it cannot be opened is shown with the pages).
//
// Interface:
// - `book` (out): the comic archive read (`ready`, `pageCount`, the pages'
//   sizes and addresses, `error`);
// - `toc` (out): the contents the panels show;
// - `opened()`: the archive has been read and has pages.
Item {
    id: loading

    required property url source

    readonly property alias book: comicBook
    readonly property alias toc: bookToc

    signal opened()

    ComicBook {
        id: comicBook
        source: loading.source
        onLoaded: {
            if (ready)
                loading.opened()
        }
        onTocReady: toc => bookToc.setData(toc)
    }

    // Not named like the panels' own tocModel property: a panel made by a
    // Loader would find its own property first and bind to itself.
    TableOfContentsModel {
        id: bookToc
    }
}
