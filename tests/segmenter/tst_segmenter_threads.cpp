// The rule sets build their tables on first use; sixteen threads that all ask
// for every rule set at once must get the answers one thread gets. The test
// runs in its own process so that the threads meet every table unbuilt.
#include "segmenter_threads.h"

#include <QtTest>

class TestSegmenterThreads : public QObject
{
    Q_OBJECT

private slots:
    void firstUseFromManyThreads()
    {
        QCOMPARE(QString::fromStdString(segmenter_threads::first_mismatch(16)), QString());
    }
};

QTEST_GUILESS_MAIN(TestSegmenterThreads)
#include "tst_segmenter_threads.moc"
