/*
 * Keeps three caches by page index and one user selection, and answers questions about geometry
 * and text from them. Setters store their data first and emit afterwards, so a handler that reads
 * back finds it. Two numberings of characters meet here: the PDFium indices that the selection
 * carries and offsets into a page's plain text; fromPdfium of the page's sentence data turns the
 * first into the second. Asking about an unknown page adds no entry to a cache.
 */
#include "pdftextselectionmodel.h"

#include <QtCore/QDebug>

PdfTextSelectionModel::PdfTextSelectionModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

void PdfTextSelectionModel::setPageRectsForPage(int pageIndex, const PdfSelection &selectionData)
{
    m_pageRects.insert(pageIndex, selectionData);
    Q_EMIT pageTextRectsReady(pageIndex, selectionData);
}

bool PdfTextSelectionModel::areRectsReadyForPage(int pageIndex)
{
    return m_pageRects.contains(pageIndex);
}

PdfSelection PdfTextSelectionModel::pageRectsForPage(int pageIndex) const
{
    return m_pageRects.value(pageIndex);
}

void PdfTextSelectionModel::setPageSentencesForPage(int pageIndex, const PdfHelpers::PdfPageData &sentencesSelectionData)
{
    // The first data of a page stays until the page is cleared: offsets that
    // read-aloud already holds keep meaning the same text.
    if (m_pageSentences.contains(pageIndex))
        return;
    m_pageSentences.insert(pageIndex, sentencesSelectionData);
    Q_EMIT pageSentencesDataReady(pageIndex, sentencesSelectionData);
}

bool PdfTextSelectionModel::areSentencesReadyForPage(int pageIndex)
{
    return m_pageSentences.contains(pageIndex);
}

QList<QRectF> PdfTextSelectionModel::sentenceRectsForOffset(int pageIndex, int offset) const
{
    const auto page = m_pageSentences.constFind(pageIndex);
    if (page == m_pageSentences.cend())
        return {};
    const QMap<int, QList<QRectF>> &rects = page->sentenceRects;
    // The sentence is the one with the greatest key not above the offset. With keys 0, 40 and 90,
    // offset 55 makes upperBound point at 90, and one step back gives 40. An offset below the
    // first key has nothing to step back to.
    auto it = rects.upperBound(offset);
    if (it == rects.cbegin())
        return {};
    --it;
    return it.value();
}

bool PdfTextSelectionModel::hasWordRectsForOffsets(int pageIndex, int startOffset, int endOffset) const
{
    const auto page = m_plainTextOffsetRects.constFind(pageIndex);
    // Both offsets must equal a stored pair exactly; a pair stored with no rectangles still counts
    // as known.
    return page != m_plainTextOffsetRects.cend() && page->contains({startOffset, endOffset});
}

QList<std::pair<int, int>> PdfTextSelectionModel::missingWordOffsetsForPage(
    int pageIndex, const QList<std::pair<int, int>> &startEndOffsetsInPlainText) const
{
    const auto page = m_plainTextOffsetRects.constFind(pageIndex);
    if (page == m_plainTextOffsetRects.cend())
        return startEndOffsetsInPlainText;
    QList<std::pair<int, int>> missing;
    for (const auto &pair : startEndOffsetsInPlainText) {
        if (!page->contains(pair))
            missing.append(pair);
    }
    return missing;
}

QList<QRectF> PdfTextSelectionModel::wordRectsForOffset(int pageIndex, int startOffset, int endOffset)
{
    if (!m_plainTextOffsetRects.contains(pageIndex)) {
        qWarning() << "Missing word offsets for page: " << pageIndex;
        return {};
    }
    const std::pair<int, int> key(startOffset, endOffset);
    {
        // The reference ends with this block, before the signal: a handler may change the hash,
        // which could leave it dangling.
        const auto &map = m_plainTextOffsetRects[pageIndex];
        if (map.contains(key))
            return map.value(key);
    }
    // If the answer comes later, this call returns an empty list and rectsForPlainTextOffsetsReady
    // tells of the rectangles.
    Q_EMIT requestRectsForPlainTextOffsets(pageIndex, {key}, pageDataForPage(pageIndex));
    // A handler may have answered at once; look again.
    const auto page = m_plainTextOffsetRects.constFind(pageIndex);
    if (page == m_plainTextOffsetRects.cend())
        return {};
    return page->value(key);
}

PdfHelpers::PdfPageData PdfTextSelectionModel::pageDataForPage(int pageIndex) const
{
    const auto page = m_pageSentences.constFind(pageIndex);
    if (page == m_pageSentences.cend()) {
        qWarning() << "Page sentences data not found for page: " << pageIndex;
        return {};
    }
    return *page;
}

void PdfTextSelectionModel::setRectsForPlainTextOffsets(int pageIndex,
                                                        const QMap<std::pair<int, int>, QList<QRectF>> &rectsMap)
{
    // The page gets an entry even if rectsMap is empty. Pairs learnt earlier stay, and a repeated
    // pair takes the new rectangles.
    auto &map = m_plainTextOffsetRects[pageIndex];
    for (auto it = rectsMap.cbegin(); it != rectsMap.cend(); ++it)
        map.insert(it.key(), it.value());
    Q_EMIT rectsForPlainTextOffsetsReady(pageIndex, rectsMap);
}

// Forgets what was cached for the page, which lets setPageSentencesForPage accept new data for it.
// The user's selection is kept, even if it is on this page, and no signal is sent.
void PdfTextSelectionModel::clearSelectionForPageIndex(int pageIndex)
{
    m_pageRects.remove(pageIndex);
    m_pageSentences.remove(pageIndex);
    m_plainTextOffsetRects.remove(pageIndex);
}

PdfSelection PdfTextSelectionModel::firstVisibleTextSelectionForPage(int pageIndex, QPointF point) const
{
    const auto page = m_pageSentences.constFind(pageIndex);
    if (page == m_pageSentences.cend()) {
        qWarning() << "Page sentences data not found for page: " << pageIndex;
        return {};
    }
    // Takes the first sentence with a rectangle whose bottom is not less than the point's y; x
    // plays no part. For sentences with bottoms at 20, 45 and 70 and a point at y 30, the second
    // is returned.
    for (auto it = page->sentenceSelections.cbegin(); it != page->sentenceSelections.cend(); ++it) {
        const QList<QRectF> bounds = it.value().bounds();
        for (const QRectF &rect : bounds) {
            if (rect.bottom() >= point.y())
                return it.value();
        }
    }
    qDebug() << "Could not find any rect for point: " << point << " on page: " << pageIndex;
    return {};
}

PdfSelection PdfTextSelectionModel::lastVisibleTextSelectionForPage(int pageIndex, QPointF point) const
{
    const auto page = m_pageSentences.constFind(pageIndex);
    if (page == m_pageSentences.cend()) {
        qWarning() << "Page sentences data not found for page: " << pageIndex;
        return {};
    }
    const auto &sentences = page->sentenceSelections;
    // Searches from the end, stepping back before each read because cend() refers to no element.
    // With tops at 10, 30 and 60 and a point at y 40, 60 is passed over and the sentence at 30 is
    // returned.
    for (auto it = sentences.cend(); it != sentences.cbegin();) {
        --it;
        const QList<QRectF> bounds = it.value().bounds();
        for (auto rect = bounds.crbegin(); rect != bounds.crend(); ++rect) {
            if (rect->top() <= point.y())
                return it.value();
        }
    }
    qDebug() << "Could not find any rect for point: " << point << " on page: " << pageIndex;
    return {};
}

QList<QRectF> PdfTextSelectionModel::allSentencesBoundsForPage(int pageIndex) const
{
    const auto page = m_pageSentences.constFind(pageIndex);
    if (page == m_pageSentences.cend())
        return {};
    QList<QRectF> all;
    for (const QList<QRectF> &rects : page->sentenceRects)
        all.append(rects);
    return all;
}

int PdfTextSelectionModel::plainTextOffsetForPdfiumOffset(int pageIndex, int pdfiumOffset) const
{
    const auto page = m_pageSentences.constFind(pageIndex);
    if (page == m_pageSentences.cend())
        return -1;
    // An offset that cannot be mapped gives 0, like the start of the text; -1 is kept for a page
    // without sentence data.
    return page->fromPdfium(pdfiumOffset).value_or(0);
}

QString PdfTextSelectionModel::userSelectedText() const
{
    const auto page = m_pageSentences.constFind(m_pageWithTextSelection);
    if (page == m_pageSentences.cend())
        return m_selection.effectiveText();
    const auto start = page->fromPdfium(m_selection.startIndex());
    const auto end = page->fromPdfium(m_selection.endIndex());
    if (!start || !end) {
        qWarning() << "Could not map selection to stream positions. startIdx: " << m_selection.startIndex()
                   << " endIdx: " << m_selection.endIndex();
        return m_selection.effectiveText();
    }
    const QString text = page->paragraphData().plainText();
    const int s = *start;
    const int e = *end;
    // The end is exclusive: 5 and 9 give the four characters 5 to 8, and e may equal the text's
    // size while s may not. Ends that map outside the text give an empty string, not the
    // selection's own text as above.
    if (s >= 0 && e >= 0 && s < text.size() && e <= text.size() && s <= e)
        return text.mid(s, e - s);
    return {};
}

QList<QRectF> PdfTextSelectionModel::textSelectionBounds(int pageIndex) const
{
    if (pageIndex == m_pageWithTextSelection)
        return m_selection.bounds();
    qWarning() << "No selection data for page: " << pageIndex;
    return {};
}

bool PdfTextSelectionModel::hasAnyTextSelection() const
{
    return !m_selection.text().isEmpty();
}

void PdfTextSelectionModel::setTextSelection(int pageIndex, const PdfSelection &selectionData)
{
    // An invalid selection acts as a clear: page and data are reset together, and the signal still
    // carries what the caller passed.
    if (selectionData.isValid()) {
        m_pageWithTextSelection = pageIndex;
        m_selection = selectionData;
    } else {
        m_pageWithTextSelection = -1;
        m_selection = PdfSelection();
    }
    Q_EMIT textSelectionChanged(pageIndex, selectionData);
}

void PdfTextSelectionModel::clearSelection()
{
    // Returning early keeps a repeated clear from emitting a signal for page -1.
    if (m_pageWithTextSelection == -1)
        return;
    m_selection = PdfSelection();
    Q_EMIT textSelectionChanged(m_pageWithTextSelection, m_selection);
    m_pageWithTextSelection = -1;
}

bool PdfTextSelectionModel::isInsideTextSelection(int pageIndex, QPointF point) const
{
    // Tests the text rectangles cached for the page, not m_selection.
    const auto page = m_pageRects.constFind(pageIndex);
    if (page == m_pageRects.cend())
        return false;
    const QList<QRectF> bounds = page->bounds();
    return std::any_of(bounds.cbegin(), bounds.cend(), [&point](const QRectF &rect) { return rect.contains(point); });
}

QPointF PdfTextSelectionModel::topLeftOfTextSelection(int pageIndex, QPointF point) const
{
    const auto page = m_pageRects.constFind(pageIndex);
    if (page != m_pageRects.cend()) {
        const QList<QRectF> bounds = page->bounds();
        for (const QRectF &rect : bounds) {
            if (rect.contains(point))
                return rect.topLeft();
        }
    }
    // Means that no cached rectangle of the page holds the point, or that the page has none.
    return QPointF(-1.0, -1.0);
}

QModelIndex PdfTextSelectionModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex checks against rowCount and columnCount, both 0 here, so the result is an invalid
    // index.
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
}

QModelIndex PdfTextSelectionModel::parent(const QModelIndex &) const
{
    return {};
}

int PdfTextSelectionModel::rowCount(const QModelIndex &) const
{
    return 0;
}

int PdfTextSelectionModel::columnCount(const QModelIndex &) const
{
    return 0;
}

QVariant PdfTextSelectionModel::data(const QModelIndex &, int) const
{
    return QVariant(0);
}

Qt::ItemFlags PdfTextSelectionModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
