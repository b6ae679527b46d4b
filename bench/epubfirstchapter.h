#pragma once

// What the EPUB benchmarks give a browser to show beside our reader: the
// book's files extracted into a folder of their own, and the path of the
// first chapter of the spine among them.

#include "models/epubdatamodel.h"
#include "qzip/qzip.h"

#include <QtCore/QDir>
#include <QtCore/QUrl>

#include "peerbenchmark.h"

// The first chapter's path, or empty when the book cannot be read or
// extracted into `folder`.
inline QString extractFirstChapter(const QString &book, const QString &folder)
{
    EpubDataModel model;
    bool ready = false;
    QObject::connect(&model, &EpubDataModel::dataReady, [&ready] { ready = true; });
    model.setSource(QUrl::fromLocalFile(book));
    runUntil([&ready] { return ready; });
    const QString path = model.chapterPathForSpineIndex(0);
    if (path.isEmpty())
        return {};
    Helpers::QZipReader zip(book);
    if (!zip.extractAll(folder))
        return {};
    return folder + QLatin1Char('/') + path;
}
