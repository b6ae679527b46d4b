#pragma once

#include <QtCore/QObject>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>

// Writes small PDF documents for QML tests with QPdfWriter: the singleton
// TestPdf of the module PaperloomTest.
class TestPdf : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // One page per entry of `pageSizes` (sizes in points); every page holds
    // a few lines of sentences naming its page. Answers the file's URL, or
    // an empty URL when the file cannot be written.
    Q_INVOKABLE QUrl write(const QString &path, const QVariantList &pageSizes);

    // A festival's timetable on two A4 pages: on each, four columns of rows
    // of names and times, small, in a condensed face, from the top margin
    // to the foot. Answers the file's URL, or an empty URL when the file
    // cannot be written.
    Q_INVOKABLE QUrl writeTimetable(const QString &path);

    // One A4 page of texts each drawn on its own (a table's cells): each
    // entry a map of "text" and "x", "y", the point in points from the
    // page's top left where its baseline starts, in `family` at `pixels`
    // points. Placed finely (each glyph on its own, as the writer places
    // them). Answers the file's URL, or an empty URL when the file cannot
    // be written.
    Q_INVOKABLE QUrl writeTexts(const QString &path, const QString &family, int pixels, const QVariantList &texts);

    // A path for `name` in a folder of this run's own, removed when the
    // runner ends: where a test writes its documents, or names one that is
    // not there.
    Q_INVOKABLE QString temporaryPath(const QString &name) const;

    // Makes the folder at `path` and those above it; true when it is there.
    Q_INVOKABLE bool makeFolder(const QString &path) const;

    static void registerType();

private:
    QTemporaryDir m_folder;
};
