/*
 * One thread hands an engine two metadata documents in turn while two others, the main thread
 * among them, keep asking for its download list. The documents differ in the version part of their
 * addresses and in how many files they name, so a list mixed from both shows in its keys or its
 * size. An atomic flag ends both reading loops, and the counters are judged after the joins.
 */
#include "supertonictts.h"

#include <QtCore/qjsonarray.h>
#include <QtCore/qstandardpaths.h>
#include <QtTest/qtest.h>

#include <atomic>
#include <thread>

// The voice-model controller completes the local voice's metadata on its
// worker thread while the interface thread takes the file list for a
// download: the engine's file map must be read and rebuilt without a race,
// and every reader sees one whole map, never a mix of two documents.
class TestSupertonicFilesTsan : public QObject
{
    Q_OBJECT

    static QJsonObject document(const QString &version, int voices)
    {
        // Six fixed entries plus the voices make the file count: 3 voices give 9 files, 5 voices
        // give 11.
        QJsonObject metadata;
        for (const char *key : {"configuration", "unicode_indexer", "duration_predictor_model", "text_encoder_model",
                                "vector_estimator_model", "vocoder_model"})
            metadata.insert(key, QJsonObject{{"url", QStringLiteral("https://h/%1/%2").arg(version, key)}, {"size", 1}});
        QJsonArray list;
        for (int i = 0; i < voices; ++i)
            list.append(QJsonObject{{"identifier", QStringLiteral("V%1").arg(i)},
                                    {"url", QStringLiteral("https://h/%1/V%2").arg(version).arg(i)},
                                    {"size", 2}});
        metadata.insert("voices", list);
        return metadata;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setApplicationName("tst_supertonicfiles_tsan");
    }

    void completeWhileReading()
    {
        SupertonicTts engine;
        const QJsonObject a = document("a", 3);
        const QJsonObject b = document("b", 5);
        std::atomic<bool> done{false};
        std::atomic<int> torn{0};
        std::atomic<int> reads{0};
        std::thread worker([&] {
            // The last pass has i = 399, which is odd, so the engine is left holding document a.
            for (int i = 0; i < 400; ++i)
                engine.augmentedMetadata(i % 2 ? a : b);
            done = true;
        });
        std::thread reader([&] {
            while (!done) {
                const QHash<QString, QString> files = engine.filesForDownloading();
                ++reads;
                // Until the first document is in, the list is empty and has no first key to take a
                // version from.
                if (files.isEmpty())
                    continue;
                const QString version = files.cbegin().key().section('/', 3, 3);
                const int expected = version == "a" ? 9 : 11;
                if (files.size() != expected)
                    ++torn;
                for (auto it = files.cbegin(); it != files.cend(); ++it)
                    if (it.key().section('/', 3, 3) != version)
                        ++torn;
            }
        });
        while (!done) {
            engine.filesForDownloading();
            QThread::yieldCurrentThread();
        }
        worker.join();
        reader.join();
        QCOMPARE(torn.load(), 0);
        QVERIFY(reads.load() > 0);
        QCOMPARE(engine.filesForDownloading().size(), 9); // the last document, a
    }
};

QTEST_GUILESS_MAIN(TestSupertonicFilesTsan)
#include "tst_supertonicfiles_tsan.moc"
