#pragma once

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
// the first page as cover (null when there is none). PdfStore names it
// PdfStore::FileInfo; the worker fills it, so it lives apart from both.
struct PdfFileInfo
{
    QString title;
    QString author;
    QImage cover;
};

// The PDF values that cross from the worker thread to the GUI thread and to
// QML. Leafwork's selection and page data are gadgets and the lists, maps and
// pairs are known to Qt's container support; they are spelled out here so one
// place says what travels.
Q_DECLARE_METATYPE(PdfSelection)
Q_DECLARE_METATYPE(PdfHelpers::PdfPageData)
