#pragma once

// Stands in for the PDF service in the book-file target: reading a PDF's
// details answers at once with nothing known. The PDF layer has a target of
// its own; this one fuzzes what the book file reads itself.

#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>

struct PdfFileInfo
{
    QString title;
    QString author;
    QImage cover;
    bool unopenable = false;
    bool locked = false;
    bool tooComplex = false;
};

class PdfStore
{
public:
    static PdfStore *instance()
    {
        static PdfStore store;
        return &store;
    }
    QFuture<PdfFileInfo> readFileInfo(const QString &, const QSize &)
    {
        QPromise<PdfFileInfo> promise;
        promise.start();
        promise.addResult(PdfFileInfo{});
        promise.finish();
        return promise.future();
    }
};
