#pragma once

#include "epubutils.h"

#include <QtCore/QThread>

// Counts the characters of every chapter of a book and reads the page size
// each declares, on a thread of its own, once per load of the book.
class StatisticsWorker : public QThread
{
    Q_OBJECT

public:
    StatisticsWorker(QUrl source, QMap<QString, EpubUtils::ManifestContents> manifest, QList<QString> chapterPaths,
                     QObject *parent = nullptr);
    ~StatisticsWorker() override;

    // Which load of the model the result belongs to; it travels with it.
    void setGeneration(quint64 generation) { m_generation = generation; }

signals:
    void statisticsReady(EpubUtils::BookStatisticsData data);

protected:
    void run() override;

private:
    QUrl m_source;
    QMap<QString, EpubUtils::ManifestContents> m_manifest;
    QList<QString> m_chapterPaths;
    quint64 m_generation = 0;
};
