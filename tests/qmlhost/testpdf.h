#pragma once

#include <QtCore/QObject>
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

    static void registerType();
};
