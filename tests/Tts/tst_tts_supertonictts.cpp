/*
 * Tests the Supertonic speech engine from its file layout and metadata handling up to real
 * synthesis on a generated model. The model is generated once into a temporary folder, and tests
 * that speak copy it into the provider's folder, which is wiped around every test row. Requests go
 * through SupertonicTts or directly to its job thread. Answers arrive as signals caught by spies
 * or by the Collector, so tests must keep events running while they wait. The last test joins a
 * fake file service, the models controller, its list model and the engine in one download, speak
 * and remove cycle.
 */
#include "fakeservice.h"
#include "localttsmodelscontroller.h"
#include "supertonicfixture.h"
#include "supertonicmetadata.h"
#include "supertonictts.h"

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qdiriterator.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qsettings.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qabstractitemmodeltester.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

namespace {

// Creates the missing parent folders first, so tests can place a file anywhere in an empty tree.
// Old content is replaced, and a short write counts as failure.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// A file that cannot be opened reads as empty, the same result as for a file with no content.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Book 7, chapter 2 and the offset together form the stream: the default request belongs to
// StreamId{7, 2, 10}, which the error and cancel tests name literally. A test that needs a second
// stream changes the offset, and the requestId tells requests of one stream apart.
TtsRequestParams request(int requestId, const QString &voice, const QString &text, int offset = 10,
                         const QString &lang = QStringLiteral("en"))
{
    TtsRequestParams p;
    p.localBookId = 7;
    p.chapterIndex = 2;
    p.startOffsetInChapter = offset;
    p.requestId = requestId;
    p.isFullSentence = true;
    p.voiceMetadata.voice = voice;
    p.voiceMetadata.languageCode = lang;
    p.voiceMetadata.providerName = QStringLiteral("supertonic");
    p.voiceMetadata.text = text;
    return p;
}

// Collects a job thread's signals on the test's thread.
class Collector : public QObject
{
public:
    explicit Collector(SupertonicBackendThread *thread)
    {
        connect(thread, &SupertonicBackendThread::ttsDataReceived, this,
                [this](const RemoteTtsDataEntry &e) { records << e; }, Qt::QueuedConnection);
        // The entry of an error goes into records too, so an empty records list means that neither
        // data nor errors arrived.
        connect(thread, &SupertonicBackendThread::ttsError, this,
                [this](const QString &message, const RemoteTtsDataEntry &e) {
                    errors << message;
                    records << e;
                },
                Qt::QueuedConnection);
        connect(thread, &SupertonicBackendThread::previewDataReceived, this,
                [this](const QString &id, const QByteArray &pcm, int rate) { previews << Preview{id, pcm, rate}; },
                Qt::QueuedConnection);
    }
    struct Preview
    {
        QString id;
        QByteArray pcm;
        int rate;
    };
    QList<RemoteTtsDataEntry> records;
    QStringList errors;
    QList<Preview> previews;
};

// The size is a QJsonValue rather than a number so that tests can also pass it as text, such as
// "3" or "x".
QJsonObject fileEntry(const QString &url, const QJsonValue &size)
{
    return QJsonObject{{"url", url}, {"size", size}};
}

// The order matters to metadataCompletion, which numbers the sizes along it: configuration gets 1,
// duration_predictor_model 3 and vocoder_model 6.
const char *const sectionKeys[] = {"configuration",          "unicode_indexer",        "duration_predictor_model",
                                   "text_encoder_model",     "vector_estimator_model", "vocoder_model"};

} // namespace

class TestSupertonicTts : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object. Tests work on copies of the model in it, so one may break
    // its own copy without affecting the next.
    QTemporaryDir m_generated;
    QString m_model;

    QString mainDir() const { return SupertonicPaths::mainDirPath(); }
    // QVERIFY returns from this helper alone: after a failed copy the calling test is marked as
    // failed but still runs on.
    void installModel() { QVERIFY(SupertonicFixture::copyTree(m_model, mainDir())); }

private slots:
    void initTestCase()
    {
        // Test mode has to be on before a path is asked for, since init and cleanup delete whole
        // folders and must not reach the user's real data. The two names below decide where a
        // default QSettings stores its values, which keeps the tests' setting apart as well.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName("paperloom-tests");
        QCoreApplication::setApplicationName("tst_tts_supertonictts");
        m_model = m_generated.filePath("model");
        const QString error = SupertonicFixture::generate(m_model);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Only the model's own layout goes into the provider's folder.
        QDir(m_model + "/variants").removeRecursively();
        QFile::remove(m_model + "/meta.json");
    }

    // Qt Test runs this before every data row, not just once per function. Cleaning here as well
    // as in cleanup means that files or a setting left by an aborted run cannot change a result.
    void init()
    {
        QDir(LocalTtsModelsController::ttsRootDir()).removeRecursively();
        QSettings().remove("tts/modelsUrl");
    }

    void cleanup()
    {
        QDir(LocalTtsModelsController::ttsRootDir()).removeRecursively();
        QSettings().remove("tts/modelsUrl");
    }

    // Pins the layout on disk. The metadata file lies beside the main folder and not inside it,
    // which is what lets removeLocalFiles drop the model and keep the metadata.
    void paths()
    {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        const QString main = data + "/tts/supertonic/main";
        QCOMPARE(SupertonicPaths::mainDirPath(), main);
        QCOMPARE(SupertonicPaths::oldMainDirPath(), main + ".old");
        QCOMPARE(SupertonicPaths::onnxDirPath(), main + "/onnx");
        QCOMPARE(SupertonicPaths::ttsConfigPath(), main + "/onnx/tts.json");
        QCOMPARE(SupertonicPaths::unicodeIndexerPath(), main + "/onnx/unicode_indexer.json");
        QCOMPARE(SupertonicPaths::durationPredictorPath(), main + "/onnx/duration_predictor.onnx");
        QCOMPARE(SupertonicPaths::textEncoderPath(), main + "/onnx/text_encoder.onnx");
        QCOMPARE(SupertonicPaths::vectorEstimatorPath(), main + "/onnx/vector_estimator.onnx");
        QCOMPARE(SupertonicPaths::vocoderPath(), main + "/onnx/vocoder.onnx");
        QCOMPARE(SupertonicPaths::voiceStylesDirPath(), main + "/voice_styles");
        QCOMPARE(SupertonicPaths::voiceStylePath("Voice-F1"), main + "/voice_styles/Voice-F1.json");
        QCOMPARE(SupertonicPaths::localMetadataPath(), data + "/tts/supertonic/metadata/metadata.json");
        SupertonicTts engine;
        QCOMPARE(engine.name(), QStringLiteral("supertonic"));
        // Read through the property system as well, which would give an empty string if "name"
        // were not a declared property.
        QCOMPARE(engine.property("name").toString(), QStringLiteral("supertonic"));
        QCOMPARE(engine.localMetadataPath(), SupertonicPaths::localMetadataPath());
    }

    void plainFileNames_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<bool>("plain");
        QTest::newRow("name") << "F1" << true;
        // Dots are refused only when they make up the whole name: "a.b..c" stays an ordinary file
        // name, while "." and ".." are folders.
        QTest::newRow("dots inside") << "a.b..c" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("slash") << "../F1" << false;
        QTest::newRow("backslash") << "..\\F1" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        // Joined from pieces because a C string literal would end at the nul and leave just "a".
        QTest::newRow("nul") << QString("a") + QChar(0) + "b" << false;
    }

    void plainFileNames()
    {
        QFETCH(QString, identifier);
        QFETCH(bool, plain);
        QCOMPARE(SupertonicPaths::isPlainFileName(identifier), plain);
    }

    // An accepted setting is a base to which "supertonic/meta.json" is added with exactly one
    // slash between, whether the setting ends in one or not. Plain http passes for the loopback
    // host alone. A refused setting falls back to the built-in address with a warning.
    void metadataUrl_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("refused");
        QTest::newRow("built-in") << "" << "https://files.paperloom.app/supertonic/meta.json" << false;
        QTest::newRow("https setting") << "https://cdn.example.org/models/" << "https://cdn.example.org/models/supertonic/meta.json"
                                       << false;
        QTest::newRow("loopback http") << "http://127.0.0.1:8123/files" << "http://127.0.0.1:8123/files/supertonic/meta.json"
                                       << false;
        QTest::newRow("remote http") << "http://example.org/files" << "https://files.paperloom.app/supertonic/meta.json"
                                     << true;
        QTest::newRow("file scheme") << "file:///tmp" << "https://files.paperloom.app/supertonic/meta.json" << true;
        QTest::newRow("with query") << "https://cdn.example.org/?x=1" << "https://files.paperloom.app/supertonic/meta.json"
                                    << true;
    }

    void metadataUrl()
    {
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        QFETCH(bool, refused);
        // For the built-in row the key stays absent, as init left it, so the default is tested
        // without a stored value.
        if (!setting.isEmpty())
            QSettings().setValue("tts/modelsUrl", setting);
        if (refused)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ignoring the voice-model address"));
        QCOMPARE(SupertonicTts::metadataUrl(), expected);
    }

    // An undefined QJsonValue stands for a key that is not there at all, as opposed to one holding
    // the wrong type.
    void metadataWithoutVoices_data()
    {
        QTest::addColumn<QJsonValue>("voices");
        QTest::newRow("object") << QJsonValue(QJsonObject{{"a", 1}});
        QTest::newRow("string") << QJsonValue("F1");
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
    }

    void metadataWithoutVoices()
    {
        QFETCH(QJsonValue, voices);
        SupertonicTts engine;
        // The configuration entry is well formed and has an address, yet it must not be queued for
        // download: without a voices array the metadata is rejected as a whole.
        QJsonObject metadata{{"configuration", fileEntry("https://x/tts.json", 1)}};
        if (!voices.isUndefined())
            metadata.insert("voices", voices);
        // An expected message that never comes fails the test, so this also checks that the
        // warning is given. It has to be announced before the call that logs it.
        QTest::ignoreMessage(QtWarningMsg, "Supertonic metadata does not contain 'voices' array");
        QCOMPARE(engine.augmentedMetadata(metadata), QJsonObject());
        QVERIFY(engine.filesForDownloading().isEmpty());
    }

    // augmentedMetadata does two jobs: it returns the metadata with a total size and a local_path
    // per file, and it sets the address-to-file table that filesForDownloading returns. The test
    // checks both, then repeats the call with changed metadata.
    void metadataCompletion()
    {
        SupertonicTts engine;
        // Of the files named in the metadata, just the configuration and voice F2 exist on disk,
        // so these two get a local_path and the others an empty one.
        QVERIFY(writeFile(SupertonicPaths::ttsConfigPath(), "{}"));
        QVERIFY(writeFile(SupertonicPaths::voiceStylePath("F2"), "{}"));
        QVERIFY(writeFile(mainDir() + "/escape.json", "{}")); // where "../escape" would lead
        QJsonObject metadata{{"extra", "kept"}};
        int size = 1;
        for (const char *key : sectionKeys) {
            // The third size is given as text to show that numeric strings count towards the
            // total.
            metadata.insert(key, fileEntry(QStringLiteral("https://h/%1").arg(key), size == 3 ? QJsonValue("3") : QJsonValue(size)));
            ++size;
        }
        metadata.insert("voices", QJsonArray{QJsonObject{{"identifier", "F1"}, {"url", "https://h/F1"}, {"size", 7}},
                                             QJsonObject{{"identifier", "F2"}, {"url", "https://h/F2"}, {"size", 8}},
                                             QJsonObject{{"identifier", "../escape"}, {"url", "https://h/e"}, {"size", "x"}}});
        const QJsonObject result = engine.augmentedMetadata(metadata);
        // The sections give 1+2+3+4+5+6 = 21, with the "3" read as a number, and the voices add
        // 7+8 = 15, which makes 36. The size "x" adds nothing.
        QCOMPARE(result.value("size").toInteger(), 36);
        QCOMPARE(result.value("extra").toString(), QStringLiteral("kept"));
        QCOMPARE(result.value("configuration")["local_path"].toString(), SupertonicPaths::ttsConfigPath());
        QCOMPARE(result.value("vocoder_model")["local_path"].toString(), QString());
        // The line above would also pass if the key were missing, because toString() then gives an
        // empty string. This one demands that the key is present.
        QVERIFY(result.value("vocoder_model").toObject().contains("local_path"));
        const QJsonArray voices = result.value("voices").toArray();
        QCOMPARE(voices.size(), 3);
        QCOMPARE(voices[0]["local_path"].toString(), QString());
        QCOMPARE(voices[1]["local_path"].toString(), SupertonicPaths::voiceStylePath("F2"));
        QCOMPARE(voices[2]["local_path"].toString(), QString()); // exists, but outside the styles folder
        // The refused voice stays in the returned list unchanged; it merely gets no local path and
        // no download.
        QCOMPARE(voices[2]["identifier"].toString(), QStringLiteral("../escape"));

        const QHash<QString, QString> files = engine.filesForDownloading();
        // Six sections plus F1 and F2. F2 is listed although its file already exists, so presence
        // on disk does not take a file out of the table.
        QCOMPARE(files.size(), 8);
        QCOMPARE(files.value("https://h/configuration"), SupertonicPaths::ttsConfigPath());
        QCOMPARE(files.value("https://h/vocoder_model"), SupertonicPaths::vocoderPath());
        QCOMPARE(files.value("https://h/F1"), SupertonicPaths::voiceStylePath("F1"));
        QVERIFY(!files.contains("https://h/e"));
        for (const QString &destination : files)
            QVERIFY(destination.startsWith(mainDir() + "/"));

        // An update moves a file to a new address: only the new one is left.
        QJsonObject updated = metadata;
        updated.insert("vocoder_model", fileEntry("https://h/vocoder-v2", 6));
        // Both entries lead to F1.json. The later one wins, so v3 replaces v2, and F2 drops out
        // because the new metadata no longer names it. Six sections and one voice leave 7 files.
        updated.insert("voices", QJsonArray{QJsonObject{{"identifier", "F1"}, {"url", "https://h/F1-v2"}},
                                            QJsonObject{{"identifier", "F1"}, {"url", "https://h/F1-v3"}}});
        engine.augmentedMetadata(updated);
        const QHash<QString, QString> after = engine.filesForDownloading();
        QCOMPARE(after.size(), 7);
        QVERIFY(!after.contains("https://h/vocoder_model"));
        QCOMPARE(after.value("https://h/vocoder-v2"), SupertonicPaths::vocoderPath());
        QVERIFY(!after.contains("https://h/F1") && !after.contains("https://h/F1-v2"));
        QCOMPARE(after.value("https://h/F1-v3"), SupertonicPaths::voiceStylePath("F1"));
        QSet<QString> destinations;
        for (const QString &d : after)
            destinations.insert(d);
        // Two addresses for one destination would make the set of destinations smaller than the
        // table.
        QCOMPARE(destinations.size(), after.size()); // one URL per file
    }

    // The value selects what is prepared: "none" leaves the main folder out, "dir" and "file" put
    // something at the path of the old folder, and the plain row has just a main folder.
    void removeLocalFiles_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("no main folder") << "none";
        QTest::newRow("plain") << "";
        QTest::newRow("leftover old folder") << "dir";
        QTest::newRow("file in the way") << "file";
    }

    void removeLocalFiles()
    {
        QFETCH(QString, obstacle);
        // Built before the obstacles are laid out, since the constructor itself clears a leftover
        // old folder and would take the "dir" case away.
        SupertonicTts engine;
        QSignalSpy general(&engine, &ITtsEngine::generalError);
        if (obstacle != "none")
            QVERIFY(writeFile(SupertonicPaths::ttsConfigPath(), "{}"));
        QVERIFY(writeFile(SupertonicPaths::localMetadataPath(), "{}"));
        const QString old = SupertonicPaths::oldMainDirPath();
        if (obstacle == "dir")
            QVERIFY(writeFile(old + "/stale.onnx", "x"));
        if (obstacle == "file") {
            QVERIFY(writeFile(old, "a file where the old folder would go"));
            // With a file at the target path the move cannot succeed, so removal has to take its
            // fallback, which this warning announces.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Utils::moveDir failed, falling back"));
        }
        engine.removeLocalFiles();
        QVERIFY(!QFileInfo::exists(mainDir()));
        QCOMPARE(QFileInfo(old).isDir(), false);
        // A stale old folder is gone afterwards, but a plain file at that path is left where it
        // was.
        QCOMPARE(QFileInfo::exists(old), obstacle == "file");
        QVERIFY(QFileInfo::exists(SupertonicPaths::localMetadataPath())); // kept
        // A missing main folder, a stale folder and a blocked move are all handled without
        // reporting an error to the user of the engine.
        QCOMPARE(general.size(), 0);
    }

    // A removal that was cut short can leave the old folder behind; constructing an engine is
    // enough to clear it, before a request is made.
    void leftoverOldFolderGoesAtStart()
    {
        QVERIFY(writeFile(SupertonicPaths::oldMainDirPath() + "/onnx/vocoder.onnx", "x"));
        SupertonicTts engine;
        QVERIFY(!QFileInfo::exists(SupertonicPaths::oldMainDirPath()));
    }

    // --- the job thread on the generated model ------------------------------

    void synthesisRecords()
    {
        installModel();
        SupertonicTts engine;
        QSignalSpy data(&engine, &ITtsEngine::ttsDataReceived);
        QSignalSpy errors(&engine, &ITtsEngine::ttsError);
        // The blank lines split the text into three parts, which are spoken separately with a
        // pause between them.
        engine.synthesizeAsync(request(1, "F1", "First part.\n\nSecond part.\n\nThird part."));
        // The job runs on another thread, so the test waits for the closing record. The 30000 ms
        // are an upper limit: the macro goes on as soon as the condition holds.
        QTRY_VERIFY_WITH_TIMEOUT(!data.isEmpty() && data.last().at(0).value<RemoteTtsDataEntry>().isFinished, 30000);
        QCOMPARE(errors.size(), 0);
        QCOMPARE(data.size(), 5); // speech, silence, speech, silence, speech
        for (int i = 0; i < data.size(); ++i) {
            const auto e = data.at(i).at(0).value<RemoteTtsDataEntry>();
            QCOMPARE(e.localBookId, 7);
            QCOMPARE(e.chapterIndex, 2);
            QCOMPARE(e.startOffset, 10);
            QCOMPARE(e.requestId, 1);
            QCOMPARE(e.isFullSentence, true);
            // Exactly one record opens the answer and one closes it: of the indexes 0 to 4, the
            // first flag is set at 0 and the finished flag at 4.
            QCOMPARE(e.isFirstChunk, i == 0);
            QCOMPARE(e.isFinished, i == 4);
            QCOMPARE(e.hasError, false);
            QCOMPARE(e.sampleRate, 16000);
            QVERIFY(e.wordStartEndOffsetsInChapterCoords.isEmpty());
            // Samples take four bytes, and a record must not end in the middle of one.
            QCOMPARE(e.audioData.size() % 4, 0);
            // Odd indexes are the pauses: 4800 zero samples, or 0.3 seconds at 16000 samples a
            // second. Even ones must hold more than 1000 samples that are not all zero.
            if (i % 2)
                QCOMPARE(e.audioData, QByteArray(4800 * 4, '\0'));
            else
                QVERIFY(e.audioData.size() > 1000 * 4 && e.audioData != QByteArray(e.audioData.size(), '\0'));
        }

        // An empty text: one closing record at the model's rate; an empty
        // language is English.
        data.clear();
        engine.synthesizeAsync(request(2, "F1", " \n\t ", 10, ""));
        QTRY_COMPARE_WITH_TIMEOUT(data.size(), 1, 30000);
        const auto empty = data.at(0).at(0).value<RemoteTtsDataEntry>();
        QVERIFY(empty.isFirstChunk && empty.isFinished && !empty.hasError);
        QVERIFY(empty.audioData.isEmpty());
        QCOMPARE(empty.sampleRate, 16000);
        QCOMPARE(empty.requestId, 2);

        QSignalSpy previews(&engine, &ITtsEngine::previewDataReceived);
        // The last argument comes back unchanged as the first value of the signal, which lets a
        // caller match the answer to its request.
        engine.synthesizePreviewAsync("F1", "", "Hello there. How are you?", "F1:en:supertonic");
        QTRY_COMPARE_WITH_TIMEOUT(previews.size(), 1, 30000);
        QCOMPARE(previews.at(0).at(0).toString(), QStringLiteral("F1:en:supertonic"));
        QVERIFY(previews.at(0).at(1).toByteArray().size() > 1000 * 4);
        QCOMPARE(previews.at(0).at(2).toInt(), 16000);
    }

    void missingConfigThenPresent()
    {
        installModel();
        const QString config = SupertonicPaths::ttsConfigPath();
        const QString kept = m_generated.filePath("tts.json.kept");
        // m_generated outlives the single test and QFile::rename does not overwrite, so an earlier
        // copy has to go first.
        QFile::remove(kept);
        QVERIFY(QFile::rename(config, kept));
        SupertonicTts engine;
        QSignalSpy data(&engine, &ITtsEngine::ttsDataReceived);
        QSignalSpy errors(&engine, &ITtsEngine::ttsError);
        QSignalSpy previews(&engine, &ITtsEngine::previewDataReceived);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("tts.json not found for provider: \"supertonic\""));
        engine.synthesizeAsync(request(3, "F1", "Hello."));
        // Waiting for the error is enough for both checks: the record is sent before it, so data
        // can be read without a wait of its own.
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 30000);
        // The closing record comes first, then the error for its stream.
        QCOMPARE(data.size(), 1);
        const auto record = data.at(0).at(0).value<RemoteTtsDataEntry>();
        QVERIFY(record.isFirstChunk && record.hasError && record.isFinished);
        QVERIFY(record.audioData.isEmpty());
        // No model was loaded, so there is no rate to report and the field stays 0, unlike the
        // empty text above, which closes at 16000.
        QCOMPARE(record.sampleRate, 0);
        QCOMPARE(errors.at(0).at(0).value<StreamId>(), (StreamId{7, 2, 10}));
        QCOMPARE(errors.at(0).at(1).toInt(), 3);
        QCOMPARE(errors.at(0).at(2).toString(), QStringLiteral("TTS model config not found for provider: supertonic"));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("tts.json not found for provider"));
        engine.synthesizePreviewAsync("F1", "en", "Hi.", "p1");
        QTRY_COMPARE_WITH_TIMEOUT(previews.size(), 1, 30000);
        // A failed preview still answers, with no bytes and rate 0, so a caller waiting for it is
        // not left hanging. It raises no ttsError: the error count is still 1 at the end of the
        // test.
        QCOMPARE(previews.at(0).at(1).toByteArray(), QByteArray());
        QCOMPARE(previews.at(0).at(2).toInt(), 0);

        // Once the file is there, the same thread synthesises.
        QVERIFY(QFile::rename(kept, config));
        data.clear();
        engine.synthesizeAsync(request(4, "F1", "Hello."));
        QTRY_VERIFY_WITH_TIMEOUT(!data.isEmpty() && data.last().at(0).value<RemoteTtsDataEntry>().isFinished, 30000);
        QCOMPARE(errors.size(), 1);
        QVERIFY(!data.last().at(0).value<RemoteTtsDataEntry>().hasError);
        QCOMPARE(data.last().at(0).value<RemoteTtsDataEntry>().sampleRate, 16000);
    }

    void voiceIdentifiers_data()
    {
        QTest::addColumn<QString>("voice");
        QTest::newRow("missing") << "Nobody";
        QTest::newRow("parent folder") << "../escape";
        QTest::newRow("absolute") << QString(); // filled in: a style file elsewhere
        QTest::newRow("empty") << "";
        QTest::newRow("dot dot") << "..";
    }

    void voiceIdentifiers()
    {
        QFETCH(QString, voice);
        installModel();
        // Real style files where the refused identifiers would lead.
        QVERIFY(QFile::copy(m_model + "/voice_styles/F1.json", mainDir() + "/escape.json"));
        QVERIFY(QFile::copy(m_model + "/voice_styles/F1.json", mainDir() + "/voice_styles/..json"));
        if (QByteArray(QTest::currentDataTag()) == "absolute")
            voice = m_model + "/voice_styles/F1";
        SupertonicTts engine;
        QSignalSpy data(&engine, &ITtsEngine::ttsDataReceived);
        QSignalSpy errors(&engine, &ITtsEngine::ttsError);
        QSignalSpy previews(&engine, &ITtsEngine::previewDataReceived);
        // One expectation covers one message, and both the synthesis and the preview below warn,
        // hence two.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Voice style file not found for voice:"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Voice style file not found for voice:"));
        engine.synthesizeAsync(request(5, voice, "Hello."));
        engine.synthesizePreviewAsync(voice, "en", "Hello.", "p");
        // A valid request queued last serves as a marker: jobs run in order, so once its closing
        // record is in, the two refused jobs have been answered and their counts can be checked
        // without waiting.
        engine.synthesizeAsync(request(6, "F1", "Hello."));
        QTRY_VERIFY_WITH_TIMEOUT(!data.isEmpty() && data.last().at(0).value<RemoteTtsDataEntry>().requestId == 6
                                     && data.last().at(0).value<RemoteTtsDataEntry>().isFinished,
                                 30000);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(2).toString(), "Voice style file not found for voice: " + voice);
        QCOMPARE(data.at(0).at(0).value<RemoteTtsDataEntry>().hasError, true);
        QCOMPARE(data.at(0).at(0).value<RemoteTtsDataEntry>().sampleRate, 0);
        QCOMPARE(previews.size(), 1);
        QCOMPARE(previews.at(0).at(1).toByteArray(), QByteArray());
        QCOMPARE(previews.at(0).at(2).toInt(), 0);
        // The thread went on: the next request was spoken.
        QVERIFY(!data.last().at(0).value<RemoteTtsDataEntry>().hasError);
    }

    void faultyStyleIsNotCached()
    {
        installModel();
        // Valid JSON whose dims list has just two entries, so the file is found and parsed but the
        // style is refused.
        QVERIFY(writeFile(mainDir() + "/voice_styles/Bad.json", "{\"style_ttl\": {\"dims\": [1, 2]}}"));
        SupertonicTts engine;
        QSignalSpy errors(&engine, &ITtsEngine::ttsError);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to load voice style for voice: \"Bad\""));
        engine.synthesizeAsync(request(1, "Bad", "Hello."));
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 30000);
        QVERIFY(errors.at(0).at(2).toString().startsWith("Failed to load voice style: Invalid voice style dims"));
        // Mended on disk, the next request loads it.
        QVERIFY(QFile::remove(mainDir() + "/voice_styles/Bad.json"));
        QVERIFY(QFile::copy(m_model + "/voice_styles/M1.json", mainDir() + "/voice_styles/Bad.json"));
        // Created after the failure on purpose: the closing record of the failed request has
        // already passed and cannot be taken for the answer to the next one.
        QSignalSpy data(&engine, &ITtsEngine::ttsDataReceived);
        engine.synthesizeAsync(request(2, "Bad", "Hello."));
        QTRY_VERIFY_WITH_TIMEOUT(!data.isEmpty() && data.last().at(0).value<RemoteTtsDataEntry>().isFinished, 30000);
        QCOMPARE(errors.size(), 1);
    }

    // A failed load must not stop the thread or leave it silent for later work: both jobs get
    // their own warning and their own error.
    void brokenModelFailsEachJob()
    {
        installModel();
        QVERIFY(writeFile(SupertonicPaths::vocoderPath(), "not a model"));
        SupertonicTts engine;
        QSignalSpy errors(&engine, &ITtsEngine::ttsError);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to load TTS for provider:"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to load TTS for provider:"));
        engine.synthesizeAsync(request(1, "F1", "Hello."));
        engine.synthesizeAsync(request(2, "F1", "Hello."));
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 2, 30000);
        QVERIFY(errors.at(1).at(2).toString().startsWith("Failed to load TTS: "));
    }

    // A cancel drops the jobs of its stream queued before it; the sentence
    // asked again after it, and other streams, are spoken.
    void cancelDropsQueuedJobs()
    {
        installModel();
        SupertonicBackendThread thread(QStringLiteral("supertonic"));
        Collector collector(&thread);
        // The worker is not started until everything is queued, so the order of jobs and cancels
        // is fixed and the result does not depend on timing. Jobs 1 and 3 share offset 10 and
        // stand before the cancel, job 2 belongs to offset 99, and job 4 comes after the cancel.
        thread.synthesize(request(1, "F1", "One.", 10));
        thread.synthesize(request(2, "F1", "Other stream.", 99));
        thread.synthesize(request(3, "F1", "Two.", 10));
        thread.cancelSynthesis(StreamId{7, 2, 10});
        thread.synthesize(request(4, "F1", "Asked again.", 10));
        thread.cancelSynthesis(StreamId{7, 2, 55}); // nothing of it is queued
        thread.startWorker();
        QTRY_VERIFY_WITH_TIMEOUT(!collector.records.isEmpty() && collector.records.last().requestId == 4
                                     && collector.records.last().isFinished,
                                 30000);
        // Gives records of the dropped jobs time to show up, if there were any, before the list is
        // checked.
        QTest::qWait(100);
        // A request may send several records, so each id is noted once, in order of first
        // appearance. Jobs 1 and 3 are dropped, which leaves 2 and 4.
        QList<int> requests;
        for (const RemoteTtsDataEntry &e : std::as_const(collector.records))
            if (!requests.contains(e.requestId))
                requests << e.requestId;
        QCOMPARE(requests, (QList<int>{2, 4}));
        QVERIFY(collector.errors.isEmpty());

        // A later cancel of the stream does not reach back to what ran.
        collector.records.clear();
        // Nothing of this stream is waiting now, and the cancel must not linger either: request 5
        // has the same stream but is queued later, so it is spoken.
        thread.cancelSynthesis(StreamId{7, 2, 10});
        thread.synthesize(request(5, "F1", "Once more.", 10));
        QTRY_VERIFY_WITH_TIMEOUT(!collector.records.isEmpty() && collector.records.last().isFinished, 30000);
        QCOMPARE(collector.records.last().requestId, 5);
        thread.stopWorker();
    }

    void queuedJobsAtStopAreNotRun()
    {
        installModel();
        auto *thread = new SupertonicBackendThread(QStringLiteral("supertonic"));
        Collector collector(thread);
        thread->synthesize(request(1, "F1", "One."));
        thread->stopWorker(); // never started: nothing runs
        delete thread;
        // The connections are queued, so a record that had been sent would reach the collector
        // during this wait; without it the list would be empty in any case.
        QTest::qWait(50);
        QVERIFY(collector.records.isEmpty());
    }

    // --- end to end ---------------------------------------------------------

    // The controller fetches the metadata from the service, downloads the
    // model and the list shows it; the engine then speaks with its voice.
    void downloadAndSpeak()
    {
        FakeService fake;
        QVERIFY(fake.start());
        fake.setRequireToken(false);
        const QString base = fake.url("files").toString();
        QTemporaryDir served;
        // The callback receives the generated files by relative path and publishes them in the
        // service, while the copies on disk remain for comparison with the downloads.
        const QString error = SupertonicFixture::generateServed(
            served.filePath("m"), base, [&fake](const QString &relative, const QByteArray &bytes) {
                fake.setFile("files/supertonic/" + relative, bytes, "application/octet-stream");
            });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Set before the engine is registered, so that the metadata request goes to the fake
        // service and not to the built-in address.
        QSettings().setValue("tts/modelsUrl", base);

        LocalTtsModelsController *controller = LocalTtsModelsController::instance();
        LocalTtsModel *model = controller->metaDataModel();
        // Checks the model's consistency as it changes during the test and aborts at the first
        // breach.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        auto *engine = new SupertonicTts(controller);
        QCOMPARE(engine->remoteMetadataUrl(), base + "supertonic/meta.json");
        controller->registerTtsEngine(engine);
        QCOMPARE(controller->ttsEngineForProvider("supertonic"), engine);
        // Looks the provider up by name or provider name rather than assuming its row; -1 means it
        // was not listed.
        const int row = [model] {
            for (int r = 0; r < model->rowCount(); ++r)
                if (model->index(r, 0).data(LocalTtsModel::NameRole).toString() == "supertonic"
                    || model->index(r, 0).data(LocalTtsModel::ProviderNameRole).toString() == "supertonic")
                    return r;
            return -1;
        }();
        QVERIFY(row >= 0);
        const QModelIndex provider = model->index(row, 0);
        // Both voices are listed as soon as the metadata has arrived, before a model file is
        // downloaded, which the next check confirms.
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(provider), 2, 30000);
        QVERIFY(!model->isProviderDownloaded("supertonic"));
        QCOMPARE(fake.requestCount("GET", "files/supertonic/meta.json"), 1);

        controller->downloadProvider("supertonic");
        QTRY_VERIFY_WITH_TIMEOUT(model->isProviderDownloaded("supertonic"), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(provider), 2, 30000);
        QCOMPARE(provider.data(LocalTtsModel::IsDownloadedRole).toBool(), true);
        QCOMPARE(model->index(0, 0, provider).data(LocalTtsModel::IdentifierRole).toString(), QStringLiteral("F1"));
        // Compared byte by byte with the served originals, one model file and one voice style
        // standing for the rest.
        QCOMPARE(readFile(SupertonicPaths::vocoderPath()), readFile(served.filePath("m/onnx/vocoder.onnx")));
        QCOMPARE(readFile(SupertonicPaths::voiceStylePath("M1")), readFile(served.filePath("m/voice_styles/M1.json")));

        // The spy sits on the controller while the request goes to the engine, so this also checks
        // that a registered engine's data is passed on.
        QSignalSpy data(controller, &LocalTtsModelsController::ttsDataReceived);
        engine->synthesizeAsync(request(9, "M1", "Read this chapter aloud."));
        QTRY_VERIFY_WITH_TIMEOUT(!data.isEmpty() && data.last().at(0).value<RemoteTtsDataEntry>().isFinished, 30000);
        const auto first = data.at(0).at(0).value<RemoteTtsDataEntry>();
        QVERIFY(!first.hasError);
        QCOMPARE(first.sampleRate, 16000);
        QVERIFY(first.audioData.size() > 1000 * 4);

        // Removal goes through the engine; the list follows.
        controller->removeProviderLocalFiles("supertonic");
        QTRY_VERIFY_WITH_TIMEOUT(!model->isProviderDownloaded("supertonic"), 30000);
        QVERIFY(!QFileInfo::exists(mainDir()));
        // The controller is a shared instance that outlives this function, so it is shut down
        // before its engine goes. Deleting the engine by hand also takes it off its parent's list
        // of children, so it is not deleted twice.
        controller->shutdown();
        delete engine;
    }
};

// Runs on a QCoreApplication without a GUI, which still supplies the event processing that queued
// signals need.
QTEST_GUILESS_MAIN(TestSupertonicTts)
#include "tst_tts_supertonictts.moc"
