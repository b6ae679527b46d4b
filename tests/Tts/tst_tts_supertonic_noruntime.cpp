// The local voice without its runtime library: every job ends with an error
// that names the local voice as unavailable, and the program goes on.

#include "localttsmodelscontroller.h"
#include "supertonicfixture.h"
#include "supertonichelper.h"
#include "supertonictts.h"

#include <QtCore/qregularexpression.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

class TestSupertonicNoRuntime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Test mode moves the standard paths away from the user's own data. It has to be on, and
        // the application name set, before ttsRootDir() is asked for, because the next step
        // deletes that whole directory.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setApplicationName("tst_tts_supertonic_noruntime");
        QDir(LocalTtsModelsController::ttsRootDir()).removeRecursively();
    }

    void cleanupTestCase() { QDir(LocalTtsModelsController::ttsRootDir()).removeRecursively(); }

    void missingLibrary_data()
    {
        QTest::addColumn<QString>("library");
        QTest::newRow("no such file") << "/nonexistent/libonnxruntime.so.1";
    }

    // Queues request 11, a preview and request 12 on one engine, so the later jobs show that a
    // failed load does not stop the ones behind it.
    void missingLibrary()
    {
        QFETCH(QString, library);
        // The model is there: only the runtime is missing.
        QTemporaryDir generated;
        const QString error = SupertonicFixture::generate(generated.filePath("m"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(SupertonicFixture::copyTree(generated.filePath("m"), SupertonicPaths::mainDirPath()));

        // The path is set before the engine exists and before anything asks for the runtime, so
        // the first load attempt already uses it.
        OnnxRuntime::setLibraryPath(library);
        SupertonicTts engine;
        QSignalSpy data(&engine, &ITtsEngine::ttsDataReceived);
        QSignalSpy errors(&engine, &ITtsEngine::ttsError);
        QSignalSpy previews(&engine, &ITtsEngine::previewDataReceived);
        // Said once in the log, the first time the runtime is wanted.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ONNX Runtime could not be loaded"));
        // Each ignoreMessage() swallows one matching warning and fails the test if it never comes.
        // Three jobs run, but one warning of each kind is expected.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("The local voice is unavailable"));
        TtsRequestParams params;
        params.localBookId = 1;
        params.chapterIndex = 0;
        params.startOffsetInChapter = 5;
        params.requestId = 11;
        params.voiceMetadata.voice = "F1";
        params.voiceMetadata.text = "Hello.";
        engine.synthesizeAsync(params);
        engine.synthesizePreviewAsync("F1", "en", "Hello.", "p");
        params.requestId = 12;
        engine.synthesizeAsync(params);
        // Only the two errors are waited for. The preview was queued between the two requests, so
        // its single result must have arrived by the time the second error does.
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 2, 30000);
        QCOMPARE(previews.size(), 1);
        // A failed preview still answers, with no audio bytes and a sample rate of 0.
        QCOMPARE(previews.at(0).at(1).toByteArray(), QByteArray());
        QCOMPARE(previews.at(0).at(2).toInt(), 0);
        QCOMPARE(data.size(), 2);
        // Each failed request gives both a data record and an error. The record is first and
        // finished at once, and the errors keep the request order: 11 + 0, then 11 + 1.
        for (int i = 0; i < 2; ++i) {
            const auto record = data.at(i).at(0).value<RemoteTtsDataEntry>();
            QVERIFY(record.hasError && record.isFinished && record.isFirstChunk);
            QCOMPARE(record.sampleRate, 0);
            QCOMPARE(errors.at(i).at(1).toInt(), 11 + i);
            QVERIFY2(errors.at(i).at(2).toString().startsWith("The local voice is unavailable: ONNX Runtime could not be loaded"),
                     qPrintable(errors.at(i).at(2).toString()));
        }
        // Asking again after the failure still returns an error text; an empty string would mean
        // the runtime is loaded.
        QCOMPARE(OnnxRuntime::ensureLoaded().isEmpty(), false);
    }
};

QTEST_GUILESS_MAIN(TestSupertonicNoRuntime)
#include "tst_tts_supertonic_noruntime.moc"
