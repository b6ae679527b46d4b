#pragma once

#include "models/textsearch.h"
#include "pdfbookmarknode.h"

#include <pdfhelpers.h>
#include <pdfselection.h>

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMetaType>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <utility>

// What the PDF reader finds in a file for the book import: title, author and
// the first page as cover (null when there is none), or why the file could
// not be opened at all. PdfStore names it PdfStore::FileInfo; the worker
// fills it, so it lives apart from both.
struct PdfFileInfo
{
    QString title;
    QString author;
    QImage cover;
    // The file could not be opened, and then nothing else is known: it is
    // damaged or no PDF at all, or (locked) it needs a password, or
    // (tooComplex) the check of its structure ran past its bounds.
    bool unopenable = false;
    bool locked = false;
    bool tooComplex = false;
};

// The PDF values that cross from the worker thread to the GUI thread and to
// QML. Leafwork's selection and page data are gadgets; a search hit and a
// table-of-contents tree are declared beside their types (textsearch.h,
// pdfbookmarknode.h). The lists, maps and pairs of them (QList<TextSearch::Hit>,
// std::pair<int,int>, QList<std::pair<int,int>>, QList<QRectF>,
// QMap<std::pair<int,int>,QList<QRectF>>, QList<int>, QList<QSizeF>) are known
// to Qt's container support under exactly those names, and register their
// iterable, view and pair converters the first time they are asked for. No
// explicit registration is needed: the first queued signal or QML use does it.
Q_DECLARE_METATYPE(PdfSelection)
Q_DECLARE_METATYPE(PdfHelpers::PdfPageData)
