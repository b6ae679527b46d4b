/*
 * Runs a LocalTtsModelsController against a FakeService on the same machine and checks how voice
 * lists are cached, how model files are downloaded, refused, cancelled and removed, and how engine
 * signals are passed on. A test usually puts a metadata document and files on the service,
 * registers a TestEngine, waits until the voices show up in the model, and then calls the
 * controller. The engine turns the metadata into a map from URL to destination file, which is what
 * a download works from. Tests share the folder tree under ttsRootDir(), so init() and cleanup()
 * wipe it and rebuild the service and the controller around every test.
 */
#include "fakeservice.h"
#include "filedownloadmanager.h"
#include "localttsmodelscontroller.h"
#include "remotetts.h"
#include "transactionaldownloader.h"
#include "utils/utils.h"

#include <QtCore/qcryptographichash.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qmutex.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qstandardpaths.h>
#include <QtTest/qabstractitemmodeltester.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

namespace {

// A small local engine registered as "supertonic": its metadata names a
// configuration file and one file per voice, each to a file of the
// provider's main folder.
class TestEngine : public ITtsEngine
{
public:
    // The URL is handed in because the fake service's address is only known once it has started.
    explicit TestEngine(const QString &metadataUrl, QObject *parent = nullptr)
        : ITtsEngine(parent), m_url(metadataUrl)
    {
    }

    QString name() const override { return QStringLiteral("supertonic"); }
    void synthesizeAsync(const TtsRequestParams &) override {}
    void cancelSynthesis(const StreamId &) override {}
    // Records the call instead of making audio. Tests read the entries by position: 0 is the
    // voice, 1 the language, 2 the text and 3 the preview id.
    void synthesizePreviewAsync(const QString &voice, const QString &languageCode, const QString &text,
                                const QString &previewId) override
    {
        previews.append({voice, languageCode, text, previewId});
    }
    // Must stay the same path as cachePath() in the test class, since tests write a cache there
    // before registering the engine and read it back afterwards.
    QString localMetadataPath() const override
    {
        return LocalTtsModelsController::providerMetadataDir(name()) + QStringLiteral("/metadata.json");
    }
    QString remoteMetadataUrl() const override { return m_url; }

    // Adds a local path to the configuration and to every voice, and on the way fills m_files,
    // which filesForDownloading() hands out later. A document whose "voices" is not an array gives
    // an empty object and leaves m_files as it was.
    QJsonObject augmentedMetadata(const QJsonObject &metadata) const override
    {
        if (!metadata.value("voices").isArray())
            return {};
        const QString main = LocalTtsModelsController::providerMainDir(name());
        QJsonObject out = metadata;
        // The method is const yet writes m_files, and filesForDownloading() may read it from
        // another thread, so both take this mutex.
        QMutexLocker lock(&m_mutex);
        // The local path is filled only if the file is on disk at this moment. It is a snapshot:
        // after a download or a removal the metadata has to be augmented again before the change
        // can be seen. The file map is keyed by URL, so augmenting twice replaces entries and
        // doesn't double them.
        auto place = [&](QJsonObject entry, const QString &fileName) {
            const QString path = main + QLatin1Char('/') + fileName;
            entry.insert("local_path", QFile::exists(path) ? path : QString());
            m_files.insert(entry.value("url").toString(), overrideDestination.value(fileName, path));
            return entry;
        };
        out.insert("configuration", place(metadata.value("configuration").toObject(), "tts.json"));
        QJsonArray voices;
        for (const QJsonValue &v : metadata.value("voices").toArray()) {
            const QJsonObject voice = v.toObject();
            // The file name comes from the identifier, not from the URL: voice "A" goes to A.json
            // in the main folder.
            voices.append(place(voice, voice.value("identifier").toString() + ".json"));
        }
        out.insert("voices", voices);
        return out;
    }

    // Returns a copy, so the caller can go through it without the lock. Entries of extraFiles are
    // laid over those from the metadata and win when the URL is the same. Before any metadata was
    // augmented, only extraFiles can contribute.
    QHash<QString, QString> filesForDownloading() const override
    {
        QMutexLocker lock(&m_mutex);
        QHash<QString, QString> files = m_files;
        for (auto it = extraFiles.cbegin(); it != extraFiles.cend(); ++it)
            files.insert(it.key(), it.value());
        return files;
    }

    // Clears the main folder only. The metadata folder is its sibling and stays, which is why
    // downloadAndRemove() still finds two voices after the removal.
    void removeLocalFiles() override
    {
        Utils::removeDirIfExists(LocalTtsModelsController::providerMainDir(name()));
    }

    QList<QStringList> previews;
    // Lets a test add a download after the metadata has been read, as
    // refusedDownloadsStartNothing() does.
    QHash<QString, QString> extraFiles;
    QHash<QString, QString> overrideDestination;

private:
    QString m_url;
    mutable QMutex m_mutex;
    mutable QHash<QString, QString> m_files;
};

QByteArray sha256Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// A file that is missing or can't be opened reads as empty. Comparing the result with non-empty
// content therefore proves that the file exists as well.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first, so tests can write into a tree that init() has just wiped.
// Returns true only if the file opened and took all the bytes.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

} // namespace

class TestLocalTtsModelsController : public QObject
{
    Q_OBJECT

private:
    // Declared before the controller, so that even without cleanup() the controller would be
    // destroyed first, while the service it talks to still exists.
    std::unique_ptr<FakeService> m_fake;
    std::unique_ptr<LocalTtsModelsController> m_controller;
    QByteArray m_config = "{\"model\": \"test\"}";
    // The two voices differ in content and length, so a file stored under the wrong name fails the
    // comparison.
    QByteArray m_voiceA = QByteArray(3000, 'a');
    QByteArray m_voiceB = QByteArray(70000, 'b');

    // The name is appended as it is, so url() has to end with a slash for the address to match the
    // paths set in serveFiles().
    QString fileUrl(const QString &name) const { return m_fake->url("files/supertonic").toString() + name; }
    QString metadataUrl() const { return m_fake->url("files/supertonic").toString() + "meta.json"; }
    QString mainDir() const { return LocalTtsModelsController::providerMainDir("supertonic"); }
    QString cachePath() const
    {
        return LocalTtsModelsController::providerMetadataDir("supertonic") + "/metadata.json";
    }

    // Builds the voice list, by default one that agrees with the served files. A sizeA of 0 or
    // more replaces the true size of voice A, and a non-empty digestB replaces the true digest of
    // voice B; that is how the failure tests get a list that contradicts its files.
    QByteArray metadataDocument(bool withDigests = true, qint64 sizeA = -1, const QByteArray &digestB = {}) const
    {
        QJsonObject config{{"url", fileUrl("tts.json")}, {"size", m_config.size()}};
        QJsonObject a{{"identifier", "A"}, {"name", "Voice A"}, {"url", fileUrl("A.json")},
                      {"size", sizeA >= 0 ? sizeA : m_voiceA.size()}};
        QJsonObject b{{"identifier", "B"}, {"name", "Voice B"}, {"url", fileUrl("B.json")}, {"size", m_voiceB.size()}};
        if (withDigests) {
            a.insert("sha256", QString::fromLatin1(sha256Hex(m_voiceA)));
            b.insert("sha256", QString::fromLatin1(digestB.isEmpty() ? sha256Hex(m_voiceB) : digestB));
        }
        // The total is the sum of the true sizes, 17 + 3000 + 70000 = 73017 bytes, and does not
        // follow a changed sizeA.
        const QJsonObject doc{{"configuration", config},
                              {"voices", QJsonArray{a, b}},
                              {"size", m_config.size() + m_voiceA.size() + m_voiceB.size()}};
        // The indented form matters to unusableCacheIsFetched(): a cache that was parsed and
        // written again in compact form would no longer match byte for byte.
        return QJsonDocument(doc).toJson(QJsonDocument::Indented);
    }

    // Call this before registering an engine, because registration can request the metadata
    // straight away. The document is a parameter, so it may be broken or disagree with the files
    // beside it.
    void serveFiles(const QByteArray &metadata)
    {
        m_fake->setFile("files/supertonic/meta.json", metadata, "application/json");
        m_fake->setFile("files/supertonic/tts.json", m_config, "application/json");
        m_fake->setFile("files/supertonic/A.json", m_voiceA, "application/json");
        m_fake->setFile("files/supertonic/B.json", m_voiceB, "application/json");
    }

    LocalTtsModel *model() const { return m_controller->metaDataModel(); }
    // Counts the children of the first provider. While the model is empty the index is invalid and
    // the count is that of the top level, which is 0 as well, so polling for 2 can start early.
    int voiceRows() const { return model()->rowCount(model()->index(0, 0)); }
    int metadataRequests() const { return m_fake->requestCount("GET", "files/supertonic/meta.json"); }
    // Finds the downloaders that are still children of the controller. An empty list means that
    // they have been deleted, which can come later than the end of the transfer.
    QList<TransactionalDownloader *> downloaders() const
    {
        return m_controller->findChildren<TransactionalDownloader *>();
    }

    // Registers the engine and waits until its voices reach the list.
    TestEngine *registerEngine()
    {
        // Returns right after the registration, so a test that needs the voices polls voiceRows()
        // itself. The controller is the parent and deletes the engine along with itself.
        auto *engine = new TestEngine(metadataUrl(), m_controller.get());
        m_controller->registerTtsEngine(engine);
        return engine;
    }

private slots:
    void initTestCase()
    {
        // Both calls decide where AppLocalDataLocation points, so they have to run before any path
        // is asked for. init() deletes the whole tts tree there, and test mode keeps that away
        // from the user's own data.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setApplicationName("tst_tts_localttsmodelscontroller");
    }

    // Also wipes what an aborted earlier run may have left. A leftover metadata cache would change
    // which tests send a request.
    void init()
    {
        QDir(LocalTtsModelsController::ttsRootDir()).removeRecursively();
        m_fake = std::make_unique<FakeService>();
        QVERIFY(m_fake->start());
        m_fake->setRequireToken(false);
        m_controller.reset(new LocalTtsModelsController);
    }

    void cleanup()
    {
        // The controller goes first, so that it can neither call a destroyed service nor write
        // into the tree while it is being removed.
        m_controller.reset();
        m_fake.reset();
        QDir(LocalTtsModelsController::ttsRootDir()).removeRecursively();
    }

    void paths()
    {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QCOMPARE(LocalTtsModelsController::ttsRootDir(), data + "/tts");
        QCOMPARE(LocalTtsModelsController::providerMainDir("supertonic"), data + "/tts/supertonic/main");
        QCOMPARE(LocalTtsModelsController::providerMetadataDir("supertonic"), data + "/tts/supertonic/metadata");
        // The staging folder lies beside the provider's folder, not in it, so it isn't removed
        // with the main folder. Its ".temp-" prefix is what init() of the controller goes by.
        QCOMPARE(LocalTtsModelsController::providerTempDir("supertonic"), data + "/tts/.temp-supertonic");
    }

    // Start-up cleaning takes folders with the ".temp-" prefix and nothing else: a plain file with
    // that prefix stays, and so does the provider's own folder.
    void initRemovesStagingFolders()
    {
        m_controller->init(); // no tts folder yet: nothing to do
        const QString root = LocalTtsModelsController::ttsRootDir();
        QVERIFY(writeFile(root + "/.temp-supertonic/x/file.onnx", "x"));
        QVERIFY(writeFile(root + "/.temp-file", "keep"));
        QVERIFY(writeFile(root + "/supertonic/main/tts.json", "keep"));
        // A second controller is needed because init() works once per object, and the first one
        // has already used its turn on the missing folder.
        std::unique_ptr<LocalTtsModelsController> fresh(new LocalTtsModelsController);
        fresh->init();
        QVERIFY(!QFileInfo::exists(root + "/.temp-supertonic"));
        QVERIFY(QFileInfo::exists(root + "/.temp-file"));
        QVERIFY(QFileInfo::exists(root + "/supertonic/main/tts.json"));
        // A staging folder that appears after the first init() could belong to a running download,
        // so a second call has to leave it alone.
        QVERIFY(writeFile(root + "/.temp-piper/y", "y"));
        fresh->init(); // once only
        QVERIFY(QFileInfo::exists(root + "/.temp-piper/y"));
    }

    // Engines are looked up by exact name, with upper and lower case told apart, and the latest
    // one registered under a name answers for it. The engines here live on the stack, so the
    // controller must not delete them.
    void registryAndRelays()
    {
        QVERIFY(m_controller->ttsEngineForProvider("remote") == nullptr);
        QVERIFY(m_controller->ttsEngineForProvider("") == nullptr);
        RemoteTts remote;
        m_controller->registerTtsEngine(&remote);
        QCOMPARE(m_controller->ttsEngineForProvider("remote"), &remote);
        QVERIFY(m_controller->ttsEngineForProvider("Remote") == nullptr);
        RemoteTts newer;
        m_controller->registerTtsEngine(&newer);
        QCOMPARE(m_controller->ttsEngineForProvider("remote"), &newer);

        QSignalSpy data(m_controller.get(), &LocalTtsModelsController::ttsDataReceived);
        QSignalSpy errors(m_controller.get(), &LocalTtsModelsController::ttsError);
        QSignalSpy general(m_controller.get(), &LocalTtsModelsController::generalError);
        QSignalSpy pcm(m_controller.get(), &LocalTtsModelsController::previewDataReceived);
        QSignalSpy stream(m_controller.get(), &LocalTtsModelsController::previewDataStreamReceived);
        RemoteTtsDataEntry entry;
        entry.requestId = 5;
        // Emitting the engine's signals by hand shows that the controller repeats them with their
        // arguments, without any synthesis taking place.
        emit newer.ttsDataReceived(entry);
        emit newer.ttsError(StreamId{1, 2, 3}, 4, "e");
        emit newer.generalError("g");
        emit newer.previewDataReceived("p", "x", 22050);
        emit newer.previewDataStreamReceived("p", "y", true);
        QCOMPARE(data.size(), 1);
        QCOMPARE(data.at(0).at(0).value<RemoteTtsDataEntry>().requestId, 5);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(general.size(), 1);
        QCOMPARE(pcm.at(0).at(2).toInt(), 22050);
        QCOMPARE(stream.at(0).at(1).toByteArray(), QByteArray("y"));
        // The remote engine has no local metadata: nothing was checked or fetched.
        QTest::qWait(100);
        QCOMPARE(m_fake->requests().size(), 0);
        m_controller->downloadProvider("remote"); // lists no files
        QVERIFY(downloaders().isEmpty());

        // An engine that goes away is no longer answered.
        {
            auto *gone = new RemoteTts;
            m_controller->registerTtsEngine(gone);
            QCOMPARE(m_controller->ttsEngineForProvider("remote"), gone);
            // Once this engine is deleted the lookup gives null. It does not fall back to the one
            // registered before it, although that object is still alive.
            delete gone;
        }
        QVERIFY(m_controller->ttsEngineForProvider("remote") == nullptr);
        m_controller->removeProviderLocalFiles("remote"); // registered, gone: nothing to do
    }

    void previews()
    {
        auto *engine = new TestEngine(metadataUrl(), m_controller.get());
        serveFiles(metadataDocument());
        m_controller->registerTtsEngine(engine);
        // The id is voice, language and provider joined by colons, and the language loses its
        // region: "en-US" becomes "en". The engine is given the shortened language too.
        QCOMPARE(m_controller->previewId("voiceA", "supertonic", "en-US"), QStringLiteral("voiceA:en:supertonic"));
        QCOMPARE(m_controller->generatePreviewAsync("voiceA", "supertonic", "en-US"),
                 QStringLiteral("voiceA:en:supertonic"));
        QCOMPARE(engine->previews.size(), 1);
        QCOMPARE(engine->previews.at(0).at(0), QStringLiteral("voiceA"));
        QCOMPARE(engine->previews.at(0).at(1), QStringLiteral("en"));
        // The caller passes no text, so the sample sentence has to come from the controller.
        QVERIFY(!engine->previews.at(0).at(2).isEmpty());
        QCOMPARE(engine->previews.at(0).at(3), QStringLiteral("voiceA:en:supertonic"));

        QSignalSpy general(m_controller.get(), &LocalTtsModelsController::generalError);
        // ignoreMessage() has to come before the call that logs. It also acts as a check, since
        // QtTest fails the test if the message never arrives.
        QTest::ignoreMessage(QtWarningMsg,
                             "LocalTtsModelsController: no registered TTS engine for provider: \"piper\"");
        // For an unknown provider the caller gets an empty id, and the reason arrives through
        // generalError.
        QCOMPARE(m_controller->generatePreviewAsync("v", "piper", "en"), QString());
        QCOMPARE(general.size(), 1);
        QCOMPARE(general.at(0).at(0).toString(), QStringLiteral("No registered TTS engine for provider: piper"));
    }

    void freshCacheIsUsedWithoutRequest()
    {
        // The tester follows the model's signals and aborts the run as soon as rows, parents or
        // indexes contradict each other.
        QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        QVERIFY(writeFile(cachePath(), metadataDocument()));
        serveFiles(metadataDocument());
        registerEngine();
        QTRY_COMPARE(voiceRows(), 2);
        // A request that must not happen can't be polled for, so the test gives it time to show up
        // before counting.
        QTest::qWait(100);
        QCOMPARE(metadataRequests(), 0);
        QVERIFY(!model()->isProviderDownloaded("supertonic"));
    }

    void unusableCacheIsFetched_data()
    {
        QTest::addColumn<QByteArray>("cache");
        QTest::addColumn<int>("ageDays");
        QTest::addColumn<QString>("warning");
        QTest::newRow("missing") << QByteArray() << 0 << QString();
        // This cache is valid but lists no voices and is two days old. If it were used in spite of
        // its age, the list would stay empty and the test would fail.
        QTest::newRow("stale") << QByteArray("{\"voices\": []}") << 2 << QString();
        QTest::newRow("not json") << QByteArray("{voices") << 0 << "failed to parse metadata for provider";
        QTest::newRow("array") << QByteArray("[1, 2]") << 0 << "metadata without voices";
        QTest::newRow("no voices") << QByteArray("{\"size\": 3}") << 0 << "metadata without voices";
    }

    void unusableCacheIsFetched()
    {
        QFETCH(QByteArray, cache);
        QFETCH(int, ageDays);
        QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Empty content stands for having no cache file at all, so nothing is written for the
        // "missing" row.
        if (!cache.isEmpty()) {
            QVERIFY(writeFile(cachePath(), cache));
            if (ageDays) {
                QFile f(cachePath());
                // setFileTime() works only on an open file. The date is changed after the content
                // was written, because writing would set it back to now.
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-ageDays),
                                      QFileDevice::FileModificationTime));
            }
        }
        const QByteArray document = metadataDocument();
        serveFiles(document);
        QFETCH(QString, warning);
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        registerEngine();
        QTRY_COMPARE(voiceRows(), 2);
        QCOMPARE(metadataRequests(), 1);
        // The cache has to hold the server's bytes unchanged, not a version that was parsed and
        // written out again.
        QCOMPARE(readFile(cachePath()), document); // byte for byte
        QCOMPARE(model()->index(0, 0, model()->index(0, 0)).data(LocalTtsModel::IdentifierRole).toString(),
                 QStringLiteral("A"));
    }

    // The server would give the same bad answer every time. If an unusable document led to another
    // request, the controller would go round without end, so exactly one request is allowed.
    void malformedRemoteDocumentEndsTheCycle()
    {
        serveFiles("{\"not\": \"voices\"}");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("metadata without voices"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("downloaded metadata is not usable"));
        registerEngine();
        QTRY_COMPARE(metadataRequests(), 1);
        // Leaves time for a second request, which would raise the count checked next.
        QTest::qWait(300);
        QCOMPARE(metadataRequests(), 1);
        QCOMPARE(voiceRows(), 0);
    }

    // The download succeeds but can't be stored. The cycle of reading, fetching and writing has to
    // stop there, and the list stays empty although the document did arrive.
    void unwritableCacheEndsAfterOneWrite()
    {
        // A folder where the cache file should be: it can be neither read nor written.
        QVERIFY(QDir().mkpath(cachePath()));
        serveFiles(metadataDocument());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot open metadata for provider"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed to open file for writing metadata cache"));
        registerEngine();
        QTRY_COMPARE(metadataRequests(), 1);
        QTest::qWait(400);
        QCOMPARE(metadataRequests(), 1);
        QCOMPARE(voiceRows(), 0);
    }

    void secondRequestCancelsTheFirst()
    {
        serveFiles(metadataDocument());
        QSignalSpy finished(m_controller->m_fileDownloadManager, &FileDownloadManager::downloadToMemoryFinished);
        // The delay keeps the first request open long enough for the second one to overtake it.
        m_fake->delay("GET", "files/supertonic/meta.json", 300);
        m_controller->requestRemoteMetadata("supertonic", metadataUrl());
        // Waits until the first request has reached the service, so that the next call cancels a
        // transfer that is under way and not one that is yet to start.
        QTRY_COMPARE(metadataRequests(), 1);
        m_controller->requestRemoteMetadata("supertonic", metadataUrl());
        QVERIFY(finished.wait(3000));
        // Longer than the 300 ms delay, so a first request that was still alive would have
        // reported by now and made the count 2.
        QTest::qWait(500);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 1);

        QTest::ignoreMessage(QtWarningMsg, "LocalTtsModelsController: unknown provider: \"Supertonic\"");
        m_controller->requestRemoteMetadata("Supertonic", metadataUrl());
    }

    void downloadAndRemove()
    {
        QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        serveFiles(metadataDocument());
        registerEngine();
        QTRY_COMPARE(voiceRows(), 2);
        QSignalSpy changed(model(), &QAbstractItemModel::dataChanged);
        m_controller->downloadProvider("supertonic");
        m_controller->downloadProvider("supertonic"); // already running
        // Checked before the event loop runs again, so the first downloader can't have finished
        // yet: the second call really met a running download.
        QCOMPARE(downloaders().size(), 1);
        QTRY_VERIFY(model()->isProviderDownloaded("supertonic"));
        QCOMPARE(readFile(mainDir() + "/tts.json"), m_config);
        QCOMPARE(readFile(mainDir() + "/A.json"), m_voiceA);
        QCOMPARE(readFile(mainDir() + "/B.json"), m_voiceB);
        bool sawProgress = false;
        // The third argument of dataChanged is the list of changed roles. One signal with the
        // progress role is enough, because how many are sent depends on timing.
        for (const auto &args : changed)
            sawProgress |= args.at(2).value<QList<int>>().contains(LocalTtsModel::DownloadProgressRole);
        QVERIFY(sawProgress);
        const QModelIndex s = model()->index(0, 0);
        QCOMPARE(s.data(LocalTtsModel::IsBeingDownloadedRole).toBool(), false);
        QCOMPARE(s.data(LocalTtsModel::DownloadProgressRole).toDouble(), 1.0);
        // The downloader object may outlive the moment when the model reports success, so its end
        // is polled separately.
        QTRY_VERIFY(downloaders().isEmpty());
        QVERIFY(!QFileInfo::exists(LocalTtsModelsController::providerTempDir("supertonic") + "/A.json"));

        m_controller->removeProviderLocalFiles("supertonic");
        // The model learns of the removal some time after the call, hence the polling. The voices
        // stay listed, since their metadata was not removed.
        QTRY_VERIFY(!model()->isProviderDownloaded("supertonic"));
        QVERIFY(!QFileInfo::exists(mainDir()));
        QCOMPARE(voiceRows(), 2);

        QTest::ignoreMessage(QtWarningMsg, "No registered TTS engine found for provider: \"piper\"");
        m_controller->removeProviderLocalFiles("piper");
    }

    // Each row spoils one file and leaves the others good: voice B can't be fetched, voice A is
    // announced with 3001 bytes but has 3000, or voice B has the digest of other data.
    void failedDownloadsLeaveTheFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("network failure") << "fail";
        QTest::newRow("wrong size") << "size";
        QTest::newRow("wrong digest") << "digest";
    }

    void failedDownloadsLeaveTheFolder()
    {
        QFETCH(QString, kind);
        QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        QByteArray document = metadataDocument();
        if (kind == "size")
            document = metadataDocument(true, m_voiceA.size() + 1);
        else if (kind == "digest")
            document = metadataDocument(true, -1, sha256Hex("something else"));
        serveFiles(document);
        if (kind == "fail")
            m_fake->fail("GET", "files/supertonic/B.json");
        // An older file is already in place. The new tts.json can be downloaded without trouble,
        // so finding the old content afterwards shows that nothing is moved over until all files
        // have passed.
        QVERIFY(writeFile(mainDir() + "/tts.json", "old config"));
        registerEngine();
        QTRY_COMPARE(voiceRows(), 2);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("download failed for provider"));
        m_controller->downloadProvider("supertonic");
        QTRY_VERIFY(downloaders().isEmpty());
        QCOMPARE(readFile(mainDir() + "/tts.json"), QByteArray("old config"));
        QVERIFY(!QFileInfo::exists(mainDir() + "/A.json"));
        QVERIFY(!QFileInfo::exists(mainDir() + "/B.json"));
        QCOMPARE(model()->index(0, 0).data(LocalTtsModel::IsBeingDownloadedRole).toBool(), false);
        // An entry left here would make the provider look busy, and a later download would be
        // ignored as already running.
        QVERIFY(m_controller->m_activeDownloads.isEmpty());
    }

    void refusedDownloadsStartNothing_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("why");
        const QString address = "The voice's files can't be downloaded: the voice list names a file that is not on "
                                "its own server over https.";
        const QString folder = "The voice's files can't be downloaded: the voice list would keep a file outside the "
                               "voices folder.";
        // The rows up to "ftp" vary host, port and scheme. The same host on another port counts as
        // another server.
        QTest::newRow("plain http elsewhere") << "http://example.org/files/x.onnx" << "x.onnx" << address;
        QTest::newRow("https elsewhere") << "https://example.org/files/x.onnx" << "x.onnx" << address;
        QTest::newRow("other port") << "http://127.0.0.1:1/files/x.onnx" << "x.onnx" << address;
        QTest::newRow("ftp") << "ftp://127.0.0.1/x.onnx" << "x.onnx" << address;
        // The word SAME is swapped for the service's own URL in the test, because the service
        // doesn't exist yet when this table is built. The destination resolves from
        // main/../metadata/metadata.json to the cache file, which is inside the provider's folder
        // but outside its main folder.
        QTest::newRow("outside the folder") << "SAME" << "../metadata/metadata.json" << folder;
        QTest::newRow("absolute elsewhere") << "SAME" << QDir::tempPath() + "/x.onnx" << folder;
    }

    void refusedDownloadsStartNothing()
    {
        QFETCH(QString, url);
        QFETCH(QString, destination);
        QFETCH(QString, why);
        serveFiles(metadataDocument());
        auto *engine = registerEngine();
        QTRY_COMPARE(voiceRows(), 2);
        if (url == "SAME")
            url = fileUrl("x.onnx");
        // The file is really served, so a missing file can't be the reason why nothing is
        // downloaded.
        m_fake->setFile("files/supertonic/x.onnx", "x", "application/octet-stream");
        // Added next to the three good files of the voice list. One refused entry has to stop the
        // whole download, not just itself.
        engine->extraFiles.insert(url, destination.startsWith('/') ? destination : mainDir() + "/" + destination);
        // Forgets the metadata request made so far, so the count of 0 further down covers the
        // download alone.
        m_fake->clearRequests();
        QSignalSpy general(m_controller.get(), &LocalTtsModelsController::generalError);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused model file"));
        m_controller->downloadProvider("supertonic");
        // The reader who clicked Download is told why nothing comes.
        QCOMPARE(general.size(), 1);
        QCOMPARE(general.at(0).at(0).toString(), why);
        QVERIFY(downloaders().isEmpty());
        QVERIFY(m_controller->m_activeDownloads.isEmpty());
        QTest::qWait(200);
        QCOMPARE(m_fake->requests().size(), 0);
        QVERIFY(!QFileInfo::exists(mainDir()));
    }

    void cancelledDownload()
    {
        serveFiles(metadataDocument());
        registerEngine();
        QTRY_COMPARE(voiceRows(), 2);
        // Voice B is held back for 800 ms, which leaves a window to see the download running and
        // cancel it.
        m_fake->delay("GET", "files/supertonic/B.json", 800);
        QSignalSpy changed(model(), &QAbstractItemModel::dataChanged);
        m_controller->downloadProvider("supertonic");
        const QModelIndex s = model()->index(0, 0);
        QTRY_VERIFY(s.data(LocalTtsModel::IsBeingDownloadedRole).toBool());
        m_controller->cancelDownloadProvider("supertonic");
        // Told at once, before the downloader has ended.
        QCOMPARE(s.data(LocalTtsModel::IsBeingDownloadedRole).toBool(), false);
        // Taken right after the cancel. When the downloader ends later, it must not report the
        // stop again, so this number may not grow.
        const qsizetype reports = changed.size();
        QTRY_VERIFY_WITH_TIMEOUT(downloaders().isEmpty(), 5000);
        QCOMPARE(changed.size(), reports); // no second stop
        QVERIFY(!QFileInfo::exists(mainDir()));
        QVERIFY(!model()->isProviderDownloaded("supertonic"));

        m_controller->cancelDownloadProvider("supertonic"); // nothing to cancel
        QCOMPARE(changed.size(), reports);
    }

    // Two ways to have nothing to download: an engine whose metadata never arrived, which is
    // passed over quietly, and a provider without an engine, which is logged.
    void downloadWithoutFilesOrEngine()
    {
        auto *engine = new TestEngine(metadataUrl(), m_controller.get());
        // Before its metadata was read the engine lists no files.
        m_fake->refuse("GET", "files/supertonic/meta.json", 404);
        QTest::ignoreMessage(QtWarningMsg, "LocalTtsModelsController: remote supertonic metadata download failed");
        m_controller->registerTtsEngine(engine);
        QTRY_COMPARE(metadataRequests(), 1);
        QTest::qWait(200);
        m_controller->downloadProvider("supertonic");
        QVERIFY(downloaders().isEmpty());
        QTest::ignoreMessage(QtWarningMsg,
                             "LocalTtsModelsController: no registered TTS engine for provider: \"piper\"");
        m_controller->downloadProvider("piper");
        QVERIFY(downloaders().isEmpty());
    }

    void shutdownStopsRunningDownloads()
    {
        serveFiles(metadataDocument());
        registerEngine();
        QTRY_COMPARE(voiceRows(), 2);
        m_fake->delay("GET", "files/supertonic/B.json", 2000);
        m_controller->downloadProvider("supertonic");
        QTRY_VERIFY(model()->index(0, 0).data(LocalTtsModel::IsBeingDownloadedRole).toBool());
        QElapsedTimer timer;
        timer.start();
        // The downloaders must be gone when shutdown() returns, so the check after it doesn't
        // poll. Voice B is still held back at that point, and files fetched before it must not
        // appear in the main folder.
        m_controller->shutdown();
        QVERIFY(downloaders().isEmpty());
        QVERIFY(!QFileInfo::exists(mainDir() + "/A.json"));
        m_controller->shutdown(); // once only
    }
};

// The tests need an event loop for network and timers but no window system, so this main function
// creates a QCoreApplication. The moc file is included below because the Q_OBJECT class is defined
// in this source file.
QTEST_GUILESS_MAIN(TestLocalTtsModelsController)
#include "tst_tts_localttsmodelscontroller.moc"
