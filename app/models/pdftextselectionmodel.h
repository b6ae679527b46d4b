/*
 * Declares a store that QML drives from both sides: setters put in data by page index and announce
 * with a signal what they stored, and getters read it back. Positions are offsets into a page's
 * plain text, except where PDFium is named. Order matters for spoken words: a page's sentence data
 * goes in first, since wordRectsForOffset attaches it to its request for missing rectangles.
 */
#pragma once

#include "AppStorage/pdf/pdfstoretypes.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtQml/qqml.h>

#include <utility>

// What a PDF view has learnt about the text of its pages (text rectangles,
// sentence data, rectangles of spoken words) and the user's one text
// selection. QML feeds it with PdfStore's answers and reads it back while
// drawing, hit-testing and reading aloud. It has no rows.
class PdfTextSelectionModel : public QAbstractItemModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int pageWithTextSelection READ pageWithTextSelection NOTIFY textSelectionChanged FINAL)

public:
    explicit PdfTextSelectionModel(QObject *parent = nullptr);

    int pageWithTextSelection() const { return m_pageWithTextSelection; }

    Q_INVOKABLE void setPageRectsForPage(int pageIndex, const PdfSelection &selectionData);
    Q_INVOKABLE bool areRectsReadyForPage(int pageIndex);
    Q_INVOKABLE PdfSelection pageRectsForPage(int pageIndex) const;
    // Ignored, without a signal, if the page already has sentence data.
    Q_INVOKABLE void setPageSentencesForPage(int pageIndex, const PdfHelpers::PdfPageData &sentencesSelectionData);
    Q_INVOKABLE bool areSentencesReadyForPage(int pageIndex);
    Q_INVOKABLE QList<QRectF> sentenceRectsForOffset(int pageIndex, int offset) const;
    Q_INVOKABLE bool hasWordRectsForOffsets(int pageIndex, int startOffset, int endOffset) const;
    Q_INVOKABLE QList<std::pair<int, int>> missingWordOffsetsForPage(
        int pageIndex, const QList<std::pair<int, int>> &startEndOffsetsInPlainText) const;
    // Not const, since it may emit requestRectsForPlainTextOffsets, and a handler may fill the
    // cache during the call.
    Q_INVOKABLE QList<QRectF> wordRectsForOffset(int pageIndex, int startOffset, int endOffset);
    Q_INVOKABLE PdfHelpers::PdfPageData pageDataForPage(int pageIndex) const;
    Q_INVOKABLE void setRectsForPlainTextOffsets(int pageIndex,
                                                 const QMap<std::pair<int, int>, QList<QRectF>> &rectsMap);
    Q_INVOKABLE void clearSelectionForPageIndex(int pageIndex);
    Q_INVOKABLE PdfSelection firstVisibleTextSelectionForPage(int pageIndex, QPointF point) const;
    Q_INVOKABLE PdfSelection lastVisibleTextSelectionForPage(int pageIndex, QPointF point) const;
    Q_INVOKABLE QList<QRectF> allSentencesBoundsForPage(int pageIndex) const;
    Q_INVOKABLE int plainTextOffsetForPdfiumOffset(int pageIndex, int pdfiumOffset) const;
    Q_INVOKABLE PdfSelection textSelection() const { return m_selection; }
    Q_INVOKABLE QString userSelectedText() const;
    // Empty, with a warning, for a page other than the selected one.
    Q_INVOKABLE QList<QRectF> textSelectionBounds(int pageIndex) const;
    Q_INVOKABLE bool hasAnyTextSelection() const;
    Q_INVOKABLE void setTextSelection(int pageIndex, const PdfSelection &selectionData);
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE bool isInsideTextSelection(int pageIndex, QPointF point) const;
    Q_INVOKABLE QPointF topLeftOfTextSelection(int pageIndex, QPointF point) const;

    Q_INVOKABLE QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    Q_INVOKABLE QModelIndex parent(const QModelIndex &index) const override;
    Q_INVOKABLE int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    Q_INVOKABLE int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    Q_INVOKABLE QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Q_INVOKABLE Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void pageTextRectsReady(int pageIndex, PdfSelection selectionData);
    void textSelectionChanged(int pageIndex, PdfSelection selectionData);
    // Sent by wordRectsForOffset for one start and end pair at a time; setRectsForPlainTextOffsets
    // takes the answer, stores it and announces it.
    void requestRectsForPlainTextOffsets(int pageIndex, QList<std::pair<int, int>> plainTextOffsets,
                                         PdfHelpers::PdfPageData pageData);
    void pageSentencesDataReady(int pageIndex, PdfHelpers::PdfPageData sentencesSelectionData);
    void rectsForPlainTextOffsetsReady(int pageIndex, QMap<std::pair<int, int>, QList<QRectF>> rectsMap);

private:
    // The first data set for a page stays until clearSelectionForPageIndex.
    QHash<int, PdfHelpers::PdfPageData> m_pageSentences;
    // Page index, then the exact start and end pair in plain text offsets; a pair that lies inside
    // a longer stored one is not found.
    QHash<int, QMap<std::pair<int, int>, QList<QRectF>>> m_plainTextOffsetRects;
    // Also what isInsideTextSelection and topLeftOfTextSelection test points against.
    QHash<int, PdfSelection> m_pageRects;
    // -1 while nothing is selected, otherwise the page m_selection belongs to, so a change to one
    // needs a change to the other.
    int m_pageWithTextSelection = -1;
    // Outlives clearSelectionForPageIndex, which drops only the cached page data.
    PdfSelection m_selection;
};
