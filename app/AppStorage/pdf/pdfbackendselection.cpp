// Text selection and geometry on the PDF worker: a selection between two
// points, a word, a row or a highlight's, snapped to the paragraph rows;
// the offset at a point; the rectangles of plain text offsets.
// Takes: the queue (pdfbackend.cpp) and the worker's state. Gives: the
// selection requests, alignSelectionToParagraphs(),
// selectionExtensionRects() and their jobs.

#include "pdfbackend_p.h"

#include <QtCore/QRegularExpression>

#include <cmath>

using namespace PdfJobs;

namespace {

// The tolerance is relative: the gap may be one part in 10^12 of the smaller top, which absorbs
// rounding but no real shift. Tops of 100 and 100.00000000001 are equal (10 <= 100). Beside a top
// of 0 only another exact 0 is equal, since the right side is then 0.
bool topsEqual(qreal a, qreal b)
{
    return std::abs(a - b) * 1000000000000.0 <= std::min(std::abs(a), std::abs(b));
}

// The order alignSelectionToParagraphs() keeps its result in: from the top down, and from left to
// right where two tops count as equal.
bool sortsBefore(const QRectF &a, const QRectF &b)
{
    if (topsEqual(a.top(), b.top()))
        return a.left() < b.left();
    return a.top() < b.top();
}

} // namespace

void PdfBackend::requestTextSelection(const QUrl &url, int pageIndex, QPointF start, QPointF end,
                                      const QList<QRectF> &paragraphRects, int selectionType)
{
    auto job = std::make_shared<JobRequestTextSelection>();
    job->url = url;
    job->pageIndex = pageIndex;
    job->start = start;
    job->end = end;
    job->paragraphRects = paragraphRects;
    job->selectionType = selectionType;
    // A true from the lambda says that the last waiting job now carries the new points and type.
    // Only the back of the queue is looked at, so a request is never moved ahead of another job
    // queued in between. The points replaced get no answer of their own.
    appendUnlessTakenUp(std::move(job), [&](const std::deque<std::shared_ptr<Job>> &jobs) {
        if (jobs.empty() || jobs.back()->type != RequestTextSelection)
            return false;
        auto &last = static_cast<JobRequestTextSelection &>(*jobs.back());
        // A waiting highlight job must keep its own points, or its
        // highlight would never be answered.
        if (last.url != url || last.pageIndex != pageIndex || last.selectionType == Highlight
            || selectionType == Highlight)
            return false;
        last.start = start;
        last.end = end;
        last.selectionType = selectionType;
        return true;
    });
}

// Spreads the press into a small box, two units each way: (100, 200) becomes start (98, 202) and
// end (102, 198). textSelection() adds the 2 back to the start's x to find the pressed row, so the
// two offsets must change together.
void PdfBackend::requestWordSelection(const QUrl &url, int pageIndex, QPointF point,
                                      const QList<QRectF> &paragraphRects)
{
    requestTextSelection(url, pageIndex, QPointF(point.x() - 2, point.y() + 2), QPointF(point.x() + 2, point.y() - 2),
                         paragraphRects, Word);
}

void PdfBackend::requestRowSelection(const QUrl &url, int pageIndex, QPointF point,
                                     const QList<QRectF> &paragraphRects)
{
    requestTextSelection(url, pageIndex, QPointF(point.x() - 2, point.y() + 2), QPointF(point.x() + 2, point.y() - 2),
                         paragraphRects, Row);
}

// Goes straight to the queue, never merged with a waiting job, because the answer is matched to
// its highlight by highlightId.
void PdfBackend::requestHighlightSelection(const QUrl &url, int pageIndex, int highlightId, QPointF start,
                                           QPointF end, const QList<QRectF> &paragraphRects)
{
    auto job = std::make_shared<JobRequestTextSelection>();
    job->url = url;
    job->pageIndex = pageIndex;
    job->start = start;
    job->end = end;
    job->highlightId = highlightId;
    job->paragraphRects = paragraphRects;
    job->selectionType = Highlight;
    pushJob(std::move(job));
}

void PdfBackend::requestOffsetForLocation(const QUrl &url, int pageIndex, QPointF location)
{
    auto job = std::make_shared<JobRequestOffsetForLocation>();
    job->url = url;
    job->pageIndex = pageIndex;
    job->location = location;
    pushJob(std::move(job));
}

void PdfBackend::requestRectsForPlainTextOffsets(const QUrl &url, int pageIndex,
                                                 const QList<std::pair<int, int>> &plainTextOffsets,
                                                 const PdfHelpers::PdfPageData &pageData)
{
    auto job = std::make_shared<JobRequestRectsForPlainTextOffsets>();
    job->url = url;
    job->pageIndex = pageIndex;
    job->plainTextOffsets = plainTextOffsets;
    job->pageData = pageData;
    pushJob(std::move(job));
}

// Gives each box of the selection the top and bottom of the paragraph row that contains it, and
// keeps its left and right. With a row from 100 to 120, a box from 104 to 116 becomes 100 to 120;
// a box no row contains stays as it is. Text, bounding rectangle and indexes are carried over
// unchanged.
PdfSelection PdfBackend::alignSelectionToParagraphs(const PdfSelection &selection, const QList<QRectF> &paragraphRects)
{
    QList<QRectF> result;
    const QList<QRectF> bounds = selection.bounds();
    for (QRectF r : bounds) {
        // The place is looked up with the box's own top, before the snapping below changes it.
        const auto position = std::lower_bound(result.begin(), result.end(), r, sortsBefore) - result.begin();
        for (const QRectF &q : paragraphRects) {
            if (q.contains(r)) {
                r.setTop(q.top());
                r.setBottom(q.bottom());
            }
            // Relies on paragraphRects being sorted by top: once a row starts below the box, no
            // later one can contain it.
            if (q.top() > r.top())
                break;
        }
        result.insert(position, r);
    }
    return PdfSelection(selection.text(), result, selection.boundingRectangle(), selection.startIndex(),
                        selection.endIndex(), false);
}

// Picks the rows a drag from start to end covers, with y growing downwards. Rows must come sorted
// by top, both for the early break and for textSelection(), which walks the result in order.
QList<QRectF> PdfBackend::selectionExtensionRects(QPointF start, QPointF end, const QList<QRectF> &rects)
{
    QList<QRectF> found;
    const qreal sy = start.y();
    const qreal ey = end.y();
    const qreal ex = end.x();
    const qreal limit = std::max(sy, ey);
    for (const QRectF &r : rects) {
        if (ey >= sy) {
            const bool above = sy > r.top() && sy > r.bottom();
            const bool below = r.top() > ey && r.bottom() > ey;
            // A row touching the span counts when it ends above the end point, or when the end
            // point is at or past its right edge. For a drag from y 50 to (300, 100), a row from
            // 90 to 110 is taken if its right edge is 280, but not if it is 400.
            if (!above && !below && (r.bottom() <= ey || ex >= r.right()))
                found.append(r);
        } else {
            const bool below = r.top() > sy && r.bottom() > sy;
            const bool above = ey > r.top() && ey > r.bottom();
            // The mirror case for an upward drag: the row starts below the end point, or the end
            // point is at or left of its left edge.
            if (!above && !below && (r.top() >= ey || r.left() >= ex))
                found.append(r);
        }
        if (r.top() > limit)
            break;
    }
    return found;
}

void PdfBackend::textSelection(WorkerState &state, const JobRequestTextSelection &job)
{
    const QList<QRectF> paragraphRects = job.paragraphRects;
    if (lcPdfBackend().isDebugEnabled())
        qCDebug(lcPdfBackend) << "Getting text selection for start / end pos: " << job.start << job.end
                              << "    page: " << job.pageIndex;
    const QSharedPointer<PdfDocument> document = readyOrReport(state, job.url, "No document available for text selection");
    if (!document)
        return;

    // The selection for the bare points, snapped to the rows, is the answer whenever no case below
    // finds a better one.
    const PdfSelection raw = document->getSelection(job.pageIndex, job.start, job.end);
    PdfSelection result = alignSelectionToParagraphs(raw, paragraphRects);

    switch (job.selectionType) {
    case Word:
    case Row: {
        // Undoes the horizontal shift of requestWordSelection() and requestRowSelection(), so the
        // probe has the pressed x, two units below the pressed point.
        const QPointF probe(job.start.x() + 2, job.start.y());
        QRectF row;
        for (const QRectF &rect : paragraphRects) {
            if (rect.contains(probe)) {
                row = rect;
                break;
            }
        }
        if (!row.isNull()) {
            // Selecting from corner to corner gives the whole row's text and its start index,
            // which the word search needs as its base.
            const PdfSelection rowSelection = alignSelectionToParagraphs(
                document->getSelection(job.pageIndex, row.topLeft(), row.bottomRight()), paragraphRects);
            if (job.selectionType == Row) {
                result = rowSelection;
            } else {
                const QString text = rowSelection.text();
                // Indexes count along the page, while the search runs in the row's text: a press
                // at index 45 in a row starting at 40 is position 5.
                const int pos = result.startIndex() - rowSelection.startIndex();
                // A press outside the row's text answers what was under the
                // pointer rather than a word cut at a made-up position.
                if (pos >= 0 && pos < text.size()) {
                    static const QRegularExpression whitespace(QStringLiteral("\\s"));
                    // In "one two three" with position 5, the last blank before it is at 3, so the
                    // word starts at 4; the next blank is at 7, giving length 3, "two". Without a
                    // blank before it, lastIndexOf() returns -1 and the word starts at 0.
                    const int wordStart = 1 + int(text.lastIndexOf(whitespace, pos));
                    int wordEnd = int(text.indexOf(whitespace, pos));
                    // The last word of a row has no blank after it and runs to the end of the
                    // text.
                    if (wordEnd < 0)
                        wordEnd = int(text.size());
                    result = alignSelectionToParagraphs(
                        document->getSelectionAtIndex(job.pageIndex, rowSelection.startIndex() + wordStart,
                                                      wordEnd - wordStart),
                        paragraphRects);
                }
            }
        }
        Q_EMIT textSelectionRectsReady(job.url, job.pageIndex, job.start, job.end, result);
        return;
    }
    case Text:
    case Highlight: {
        QList<QRectF> extension;
        // The start point hit no character but the end did, as the indexes show. The rows between
        // the points then supply a new end point for a second selection.
        if (result.startIndex() == -1 && result.endIndex() != -1) {
            extension = selectionExtensionRects(job.start, job.end, paragraphRects);
            if (!extension.isEmpty()) {
                QPointF p = job.start;
                const bool forward =
                    job.end.y() > job.start.y() || (job.end.y() == job.start.y() && job.end.x() > job.start.x());
                if (forward) {
                    // Moves p to the far corner of the covered rows. Rows ending at (200, 80) and
                    // (150, 100) leave p at (150, 100); a second box on the same row, no lower but
                    // further right, only moves x.
                    for (const QRectF &r : std::as_const(extension)) {
                        if (r.bottom() > p.y())
                            p = r.bottomRight();
                        else if (r.right() > p.x())
                            p.setX(r.right());
                    }
                } else {
                    // Upwards the rows are walked from the last to the first, and p ends at the
                    // top left of the highest one.
                    for (auto it = extension.crbegin(); it != extension.crend(); ++it) {
                        if (p.y() > it->top())
                            p = it->topLeft();
                        else if (p.x() > it->left())
                            p.setX(it->left());
                    }
                }
                result = alignSelectionToParagraphs(document->getSelection(job.pageIndex, job.start, p),
                                                    paragraphRects);
            }
        }
        // Sent for each text or highlight selection, with an empty list when no extension was
        // needed.
        Q_EMIT textSelectionExtentionsReadyForDebug(job.url, job.pageIndex, extension);
        if (job.selectionType == Highlight)
            Q_EMIT textSelectionHighlightReady(job.url, job.pageIndex, job.highlightId, job.start, job.end, result);
        else
            Q_EMIT textSelectionRectsReady(job.url, job.pageIndex, job.start, job.end, result);
        return;
    }
    default:
        qWarning() << "Invalid text selection type";
        // An unknown type is still answered with the plain snapped selection, so the requester is
        // not left waiting.
        Q_EMIT textSelectionRectsReady(job.url, job.pageIndex, job.start, job.end, result);
        return;
    }
}

void PdfBackend::offsetForLocation(WorkerState &state, const JobRequestOffsetForLocation &job)
{
    const QSharedPointer<PdfDocument> document = readyOrReport(state, job.url, "No document available for offset for location request");
    if (!document)
        return;
    const int offset = document->getOffsetForLocation(job.pageIndex, job.location);
    Q_EMIT offsetForLocationReady(job.url, job.pageIndex, job.location, offset);
}

void PdfBackend::rectsForPlainTextOffsets(WorkerState &state, const JobRequestRectsForPlainTextOffsets &job)
{
    const QSharedPointer<PdfDocument> document = readyOrReport(state, job.url, "No document available for rects for plain text offsets request");
    if (!document)
        return;
    // The answer is keyed by the offset pairs asked for, so the caller can match rectangles to its
    // ranges.
    const auto map = document->getRectsForPlainTextOffsets(job.pageIndex, job.plainTextOffsets, job.pageData);
    Q_EMIT rectsForPlainTextOffsetsReady(job.url, job.pageIndex, map);
}
