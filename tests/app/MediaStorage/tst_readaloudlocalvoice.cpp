/*
 * Runs a whole local-voice reading, from the download of a generated voice model to the samples
 * that arrive at a recording audio output. Model files are served by a fake service and fetched by
 * the model controller, whose data signal is tapped to learn what the engine makes. A reading
 * controller then plays a three-part chapter while the test advances the recorder in small steps.
 * The bytes made are compared with the bytes recorded, part by part, and the highlight signals are
 * checked last. Order matters: the address setting and the engine registration come before the
 * download, and the tap comes before reading starts.
 */
#include "fakeservice.h"
#include "localttsmodel.h"
#include "localttsmodelscontroller.h"
#include "mediastore.h"
#include "recordingaudiooutput.h"
#include "supertonicfixture.h"
#include "supertonicmetadata.h"
#include "supertonictts.h"
#include "ttscontroller.h"

#include <QtCore/qdiriterator.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qsettings.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

#include <algorithm>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int rowOfProvider(const LocalTtsModel *model, const QString &name)
{
    // Walks the top-level rows and accepts a match in either the name role or the provider name
    // role. No match gives -1, which the caller tests before it builds an index.
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex i = model->index(r, 0);
        if (i.data(LocalTtsModel::NameRole).toString() == name
            || i.data(LocalTtsModel::ProviderNameRole).toString() == name)
            return r;
    }
    return -1;
}

} // namespace

class TestReadAloudLocalVoice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Test mode moves the QStandardPaths locations to a test area, and the organization and
        // application names decide where a default QSettings keeps its values. All three are set
        // before a model path is asked for or a setting is written.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName("paperloom-tests");
        QCoreApplication::setApplicationName("tst_readaloudlocalvoice");
        QDir(LocalTtsModelsController::ttsRootDir()).removeRecursively();
    }

    void cleanupTestCase()
    {
        QDir(LocalTtsModelsController::ttsRootDir()).removeRecursively();
        // The settings store outlives the process, so the address of the fake service, which is
        // gone by now, is taken out again.
        QSettings().remove("tts/modelsUrl");
    }

    // The generated voice model is downloaded from the fake service by the
    // model controller; a chapter read with its voice then reaches the
    // speaker as exactly the samples the local engine produced, at the
    // model's rate, one output per sentence, with the sentences highlighted
    // in reading order.
    void chapterThroughTheLocalVoice()
    {
        FakeService fake;
        QVERIFY(fake.start());
        fake.setRequireToken(false);
        const QString base = fake.url("files").toString();
        QTemporaryDir served;
        // The generator hands over every served file through the callback with a relative name,
        // which is put under files/supertonic/, below the base address that goes into the
        // settings. It also leaves the files in the temporary directory, where the test reads one
        // back for comparison. An empty result means success.
        const QString error = SupertonicFixture::generateServed(
            served.filePath("m"), base, [&fake](const QString &relative, const QByteArray &bytes) {
                fake.setFile("files/supertonic/" + relative, bytes, "application/octet-stream");
            });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QSettings().setValue("tts/modelsUrl", base);

        LocalTtsModelsController *models = LocalTtsModelsController::instance();
        LocalTtsModel *list = models->metaDataModel();
        auto *engine = new SupertonicTts(models);
        models->registerTtsEngine(engine);
        const int row = rowOfProvider(list, QStringLiteral("supertonic"));
        QVERIFY(row >= 0);
        const QModelIndex provider = list->index(row, 0);
        // The provider has to show its two child rows before the download is requested, and is
        // checked for them again afterwards, since the voices are read from those rows.
        QTRY_COMPARE_WITH_TIMEOUT(list->rowCount(provider), 2, 30000);
        models->downloadProvider("supertonic");
        QTRY_VERIFY_WITH_TIMEOUT(list->isProviderDownloaded("supertonic"), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(list->rowCount(provider), 2, 30000);
        QStringList voices;
        for (int r = 0; r < list->rowCount(provider); ++r)
            voices << list->index(r, 0, provider).data(LocalTtsModel::IdentifierRole).toString();
        QVERIFY2(voices.contains("M1"), qPrintable(voices.join(',')));
        // Compares an installed file with the served one byte for byte, so the download is checked
        // for content and not just for being reported as done.
        QCOMPARE(readFile(SupertonicPaths::voiceStylePath("M1")), readFile(served.filePath("m/voice_styles/M1.json")));

        // The first reading unit holds several sentences, more than the
        // engine synthesises at once, so its audio comes in several chunks
        // while it is already playing; the others are one chunk each.
        const QString opening = QStringLiteral(
            "Call me Ishmael. Some years ago, never mind how long precisely, having little or no money in my purse, "
            "and nothing particular to interest me on shore, I thought I would sail about a little and see the "
            "watery part of the world. It is a way I have of driving off the spleen, and regulating the circulation. "
            "Whenever I find myself growing grim about the mouth, whenever it is a damp, drizzly November in my "
            "soul, then I account it high time to get to sea as soon as I can. ");
        const QString chapter = opening
                                + QStringLiteral("This is my substitute for pistol and ball. "
                                                 "There is nothing surprising in this");
        // Three starts: 0, the length of the opening, which ends in a space so that the next
        // sentence begins right there, and the first capitalised "There". The search is
        // case-sensitive, and the word does not occur earlier with a capital.
        const QList<int> starts{0, int(opening.size()), int(chapter.indexOf(QStringLiteral("There")))};

        // What the engine hands over, per sentence, in the order it comes.
        QMap<int, QByteArray> produced;
        QMap<int, int> producedRate;
        QMap<int, int> chunks;
        QList<int> finished;
        int errorRecords = 0;
        // Entries are grouped by the start offset of their sentence, so chunks of one sentence are
        // joined in arrival order. An entry that brings no audio, such as a bare end marker, is
        // not counted as a chunk but can still finish the sentence. Failed entries are counted and
        // add nothing else.
        const auto collect = [&](const RemoteTtsDataEntry &e) {
            if (e.hasError) {
                ++errorRecords;
                return;
            }
            produced[e.startOffset] += e.audioData;
            if (!e.audioData.isEmpty())
                ++chunks[e.startOffset];
            producedRate[e.startOffset] = e.sampleRate;
            if (e.isFinished)
                finished << e.startOffset;
        };
        const QMetaObject::Connection collecting =
            connect(models, &LocalTtsModelsController::ttsDataReceived, this, collect);

        // The lambda refers to locals by reference and the signal's sender outlives this function.
        // A failed check returns early, so the disconnect hangs on a guard, which runs before the
        // maps declared above it are destroyed.
        const auto stopCollecting = qScopeGuard([&collecting] { QObject::disconnect(collecting); });

        // Declared before the controller, so it is destroyed after it.
        AudioRecorder recorder;
        TtsController controller;
        controller.setLocalBookId(1);
        controller.setParagraphsForChapter(0, ParagraphData(chapter, starts));
        QSignalSpy sentenceMarks(&controller, &TtsController::sentenceHighlightRequested);
        QSignalSpy wordMarks(&controller, &TtsController::wordHighlightRequested);
        QSignalSpy next(&controller, &TtsController::newChapterIndexRequested);
        QSignalSpy errors(&controller, &TtsController::errorOccurred);
        VoiceMetaData voice;
        voice.voice = QStringLiteral("M1");
        voice.languageCode = QStringLiteral("en");
        voice.providerName = QStringLiteral("supertonic");
        controller.startPlaying(0, 0, voice);

        QElapsedTimer guard;
        guard.start();
        // Every step moves the recorder on by 20 ms and then handles events for about 25 ms, which
        // gives synthesis time to keep up. An error ends the loop at once, so a failure shows up
        // in the checks below and not as a long timeout.
        while (next.isEmpty() && errors.isEmpty() && guard.elapsed() < 60000) {
            recorder.tick(20);
            QTest::qWait(25);
        }
        QCOMPARE(errors.size(), 0);
        QCOMPARE(errorRecords, 0);
        QCOMPARE(next.size(), 1);
        QCOMPARE(next.at(0).at(0).toInt(), 1);

        // Every sentence synthesised once, to its end, at the model's rate.
        QCOMPARE(finished, starts);
        QVERIFY2(chunks.value(0) >= 2, qPrintable(QString::number(chunks.value(0))));
        QCOMPARE(chunks.value(starts.at(1)), 1);
        for (int start : std::as_const(starts)) {
            QCOMPARE(producedRate.value(start), SupertonicFixture::sampleRate);
            // Samples are 4-byte floats, so this asks for at least 100 of them, and the size must
            // be a whole number of samples.
            QVERIFY(produced.value(start).size() >= 4 * 100);
            QCOMPARE(produced.value(start).size() % 4, 0);
            // The model's samples, not a buffer of silence.
            const QByteArray pcm = produced.value(start);
            const auto *samples = reinterpret_cast<const float *>(pcm.constData());
            QVERIFY(std::any_of(samples, samples + pcm.size() / 4, [](float v) { return v != 0.0f; }));
        }

        // One output per sentence, each at 16000 Hz, holding the engine's
        // samples for that sentence byte for byte.
        const QList<AudioRecorder::Recording> recordings = recorder.recordings();
        QCOMPARE(recordings.size(), starts.size());
        for (int k = 0; k < starts.size(); ++k) {
            QCOMPARE(recordings.at(k).sampleRate, SupertonicFixture::sampleRate);
            // Sizes are compared first because a mismatch then prints both numbers; the comparison
            // of contents prints just the sentence's index.
            QCOMPARE(recordings.at(k).bytes.size(), produced.value(starts.at(k)).size());
            QVERIFY2(recordings.at(k).bytes == produced.value(starts.at(k)), qPrintable(QString::number(k)));
        }

        // Sentences highlighted in reading order, each with its own end.
        QList<std::pair<int, int>> sentenceOrder;
        for (const auto &args : sentenceMarks) {
            QCOMPARE(args.at(0).toInt(), 0);
            const std::pair<int, int> r{args.at(1).toInt(), args.at(2).toInt()};
            // Ranges starting below zero are clearings and are skipped, and a range equal to the
            // last one kept is dropped. A sentence painted, cleared and painted again therefore
            // counts once.
            if (r.first >= 0 && (sentenceOrder.isEmpty() || sentenceOrder.last() != r))
                sentenceOrder.append(r);
        }
        QCOMPARE(sentenceOrder.size(), starts.size());
        for (int k = 0; k < starts.size(); ++k) {
            QCOMPARE(sentenceOrder.at(k).first, starts.at(k));
            QVERIFY(sentenceOrder.at(k).second > starts.at(k));
            if (k + 1 < starts.size())
                QVERIFY(sentenceOrder.at(k).second < starts.at(k + 1));
        }
        // The local engine gives no word timings: no word is ever marked,
        // only cleared.
        for (const auto &args : wordMarks) {
            QCOMPARE(args.at(1).toInt(), -1);
            QCOMPARE(args.at(2).toInt(), -1);
        }

        // The controller is shut down while the engine registered with it still exists; the engine
        // goes afterwards.
        models->shutdown();
        delete engine;
    }
};

QTEST_MAIN(TestReadAloudLocalVoice)
#include "tst_readaloudlocalvoice.moc"
