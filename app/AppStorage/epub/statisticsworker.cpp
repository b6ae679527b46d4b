/*
 * Gathers a book's statistics on a separate thread and delivers them by signal, stamped with the
 * generation, which must be set before the thread starts.
 */
#include "statisticsworker.h"

StatisticsWorker::StatisticsWorker(QUrl source, QMap<QString, EpubUtils::ManifestContents> manifest,
                                   QList<QString> chapterPaths, QObject *parent)
    : QThread(parent)
    , m_source(std::move(source))
    , m_manifest(std::move(manifest))
    , m_chapterPaths(std::move(chapterPaths))
{
    // A queued delivery to another thread needs the type known at run time.
    qRegisterMetaType<EpubUtils::BookStatisticsData>("EpubUtils::BookStatisticsData");
}

StatisticsWorker::~StatisticsWorker()
{
    // A running thread must never be destroyed: stop the pass and wait.
    requestInterruption();
    wait();
}

void StatisticsWorker::run()
{
    // Polled from this thread, so the destructor's interruption request can reach the pass.
    EpubUtils::BookStatisticsData data = EpubUtils::getBookStatistics(m_source, m_manifest, m_chapterPaths,
                                                                      [this] { return isInterruptionRequested(); });
    data.generation = m_generation;
    emit statisticsReady(data);
}
