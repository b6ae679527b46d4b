#pragma once

#include "leafwork_global.h"
#include "pdfdocumentrenderoptions.h"
#include "pdfhelpers.h"
#include "pdfselection.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QSizeF>
#include <QtCore/QVariant>
#include <QtGui/QImage>

#include <functional>
#include <memory>
#include <utility>

class QPdfDocument;
namespace Leafwork {
struct DocumentStructure;
}
class PdfBookmarkModel;

// One PDF file: pages, metadata, rendering and text. Not thread-safe: a
// document is used on one thread, the one that loads it; signals are emitted
// on that thread, inside the call that causes them.
class LEAFWORK_EXPORT PdfDocument : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageCountChanged)

public:
    enum class Status { Null = 0, Loading = 1, Ready = 2, Unloading = 3, Error = 4 };
    Q_ENUM(Status)

    enum class Error {
        None = 0,
        Unknown = 1,
        DataNotYetAvailable = 2,
        FileNotFound = 3,
        InvalidFileFormat = 4,
        IncorrectPassword = 5,
        UnsupportedSecurityScheme = 6,
        // Not one of PDFium's: the check of the file's structure ran past
        // the bounds it is held to, so the file is too large or too complex
        // to open here (which says nothing of damage).
        TooComplex = 7,
    };
    Q_ENUM(Error)

    enum MetaDataField {
        Title = 0,
        Subject = 1,
        Author = 2,
        Keywords = 3,
        Producer = 4,
        Creator = 5,
        CreationDate = 6,
        ModificationDate = 7,
    };
    Q_ENUM(MetaDataField)

    explicit PdfDocument(QObject *parent = nullptr);
    ~PdfDocument() override;

    // Opens a local file. A file whose structure would make PDFium loop
    // (a page tree that holds itself) is refused as InvalidFileFormat before
    // PDFium sees it, and one whose check runs past its bounds as
    // TooComplex. Synchronous: statusChanged(Loading) and then
    // statusChanged(Ready) or statusChanged(Error) are emitted before it
    // returns. Answers Error::None on success.
    Error load(const QString &fileName);
    void close();

    Status status() const { return m_status; }
    Error error() const { return m_error; }
    int pageCount() const;
    QSizeF pagePointSize(int page) const;
    QVariant metaData(MetaDataField field) const;
    QVariant metaData(int field) const { return metaData(MetaDataField(field)); }

    // The whole page drawn at imageSize pixels; null on failure.
    QImage render(int page, QSize imageSize,
                  PdfDocumentRenderOptions options = PdfDocumentRenderOptions());
    // The `tile` part (in pixels) of the page drawn at pageSize pixels, as an
    // image of tile.size(); null on failure.
    QImage renderTile(int page, QSize pageSize, QRect tile,
                      PdfDocumentRenderOptions options = PdfDocumentRenderOptions());
    // Tiles of one page drawn at pageSize, an image per tile in the order
    // given (null for one that renderTile would refuse). Tiles are cut from
    // a rendering of the band of rows they lie in, across the page's width,
    // and the last few bands are kept for the next tiles of the page and
    // size: tiles asked for together cost one rendering.
    QList<QImage> renderTiles(int page, QSize pageSize, const QList<QRect> &tiles,
                              PdfDocumentRenderOptions options = PdfDocumentRenderOptions());

    // The text between two points (page points, y down). A point on no
    // character leaves startIndex -1 while endIndex tells the other end.
    PdfSelection getSelection(int page, QPointF start, QPointF end);
    // `length` characters from `start`; an empty selection for a length of 0
    // or less or a start outside the page's text.
    PdfSelection getSelectionAtIndex(int page, int start, int length);
    PdfSelection getAllText(int page);
    QString pageText(int page);
    // One rectangle list per (first, last) pair of PDFium indices, both
    // inclusive, in the order given; an empty list for a pair that lies
    // outside the page's text.
    QList<QList<QRectF>> textBounds(int page, const QList<std::pair<int, int>> &ranges);
    // The page's plain text, its sentences and their selections.
    PdfHelpers::PdfPageData getSentencesSelectionsByOffset(int page, const QString &localeName);
    // The same in steps: the plain text and sentence starts first (one text
    // load at most), then the sentences' selections, one QtPdf text call each.
    // addSentenceSelections() adds those `data` lacks; it asks `interrupted`
    // between sentences and, when that answers true, stops and answers false,
    // so that a caller can do something more urgent and call it again.
    PdfHelpers::PdfPageData pageSentences(int page, const QString &localeName);
    bool addSentenceSelections(int page, PdfHelpers::PdfPageData &data,
                               const std::function<bool()> &interrupted = {});
    // The PDFium index of the character at a point or, off the text, of the
    // first character after it in reading order; -1 when there is none.
    int getOffsetForLocation(int page, QPointF location);
    // Rectangles per (first, last) pair of plain-text offsets, both inclusive.
    QMap<std::pair<int, int>, QList<QRectF>> getRectsForPlainTextOffsets(
        int page, const QList<std::pair<int, int>> &plainTextOffsets,
        const PdfHelpers::PdfPageData &pageData);

Q_SIGNALS:
    void statusChanged(PdfDocument::Status status);
    void pageCountChanged(int pageCount);

private:
    friend class PdfBookmarkModel;

    // What we know of a page's text: PDFium's text, its whole-page selection
    // whose rectangles are the page's text runs in character order, and the
    // first character of each run once it has been asked for.
    struct PageText
    {
        QString text;
        PdfSelection all;
        QList<int> runStart;  // -2: not looked up yet
        // Rectangles answered for (first, last) ranges of the page.
        QHash<std::pair<int, int>, QList<QRectF>> bounds;
    };

    void setStatus(Status status);
    bool validPage(int page) const;
    PageText &pageTextEntry(int page);
    int runFirstCharacter(int page, PageText &entry, int run);
    int characterAt(int page, PageText &entry, int run, QPointF point);
    PdfSelection wrap(const class QPdfSelection &selection) const;
    QList<QRectF> selectionBounds(int page, int start, int length);
    void findBounds(int page, PageText &entry, const QString &text, const QList<std::pair<int, int>> &ranges);
    void dropFinder();
    void dropCopy();

    QPdfDocument *m_doc = nullptr;
    Status m_status = Status::Null;
    Error m_error = Error::None;
    QHash<int, PageText> m_pageTexts;
    // A rendering of part of a page that tiles are cut from: `area` (in
    // pixels of the page drawn at pageSize) is the part that matches the
    // page drawn whole; the image, with a margin about it, starts at `origin`.
    struct TileSource
    {
        int page = -1;
        QSize pageSize;
        PdfDocumentRenderOptions options;
        QRect area;
        QPoint origin;
        QImage image;
    };
    const TileSource *tileSource(int page, QSize pageSize, const PdfDocumentRenderOptions &options,
                                 const QRect &tile);
    void keepTileSource(TileSource source);
    // The region of the page drawn at pageSize, with a margin about it unless
    // it is the whole page; `origin` tells where the image starts.
    QImage drawRegion(int page, QSize pageSize, const QRect &region, const PdfDocumentRenderOptions &options,
                      QPoint *origin);

    QList<TileSource> m_tileSources;  // oldest first
    class PdfPageFinder *m_finder = nullptr;  // made on the first find, gone on close
    // The structure read at load: the outline, with its references checked.
    std::shared_ptr<const Leafwork::DocumentStructure> m_structure;
    // What PDFium reads in place of a file whose page tree had to be laid
    // out anew (the structure's copy); PDFium reads it for as long as the
    // document is open.
    class QBuffer *m_copy = nullptr;
};
