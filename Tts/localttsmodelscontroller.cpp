/*
 * Keeps the list of local voices up to date and downloads the providers' model files. A registered
 * engine's cached metadata is checked on a worker thread; a usable document fills the model, while
 * any other result leads to a remote fetch, a cache write and a second check that ends the cycle.
 * Downloads run in one TransactionalDownloader per provider, and m_activeDownloads decides whose
 * signals still count. Results come back to the controller's thread through signals, and
 * shutdown() must stop all of this before the object goes.
 */
#include "localttsmodelscontroller.h"

#include "appcapabilities.h"
#include "filedownloadmanager.h"
#include "transactionaldownloader.h"
#include "urlpolicy.h"
#include "utils/utils.h"

#include <QtConcurrent/qtconcurrentrun.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qdebug.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qfuturewatcher.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qstandardpaths.h>
#include <QtNetwork/qnetworkrequest.h>
#include <QtQml/qjsengine.h>

namespace {

const QLatin1String supertonicName("supertonic");

// Every object of the document (at any depth) that names a file by "url",
// with the size and digest it declares for it.
void collectFileChecks(const QJsonValue &value, QHash<QString, TransactionalDownloader::FileCheck> &checks)
{
    if (value.isArray()) {
        for (const QJsonValue &v : value.toArray())
            collectFileChecks(v, checks);
        // An array has no "url" of its own; only its elements matter.
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    const QString url = object.value(QLatin1String("url")).toString();
    if (!url.isEmpty()) {
        TransactionalDownloader::FileCheck check;
        const QJsonValue size = object.value(QLatin1String(LocalTtsModelsController::sizeKey));
        // A size given as text is passed over, and a number that is not whole, such as 12.5,
        // becomes -1.
        if (size.isDouble())
            check.size = size.toInteger(-1);
        check.sha256 = object.value(QLatin1String(LocalTtsModelsController::sha256Key)).toString().toLatin1();
        // When an address occurs more than once, the entry visited last wins; an object is entered
        // before the objects nested in it.
        checks.insert(url, check);
    }
    for (const QJsonValue &v : object)
        collectFileChecks(v, checks);
}

} // namespace

LocalTtsModelsController::LocalTtsModelsController(QObject *parent)
    : QObject(parent)
    , m_metaDataModel(new LocalTtsModel(this))
    , m_fileDownloadManager(new FileDownloadManager(this))
{
    m_fileDownloadManager->startThread();
    // With a single thread the metadata jobs run one after another, so a check never reads the
    // cache file while writeMetadataCache() is writing it.
    m_metadataThreadPool.setMaxThreadCount(1);
    connect(m_fileDownloadManager, &FileDownloadManager::downloadToMemoryFinished, this,
            &LocalTtsModelsController::onMetadataDownloaded);
}

LocalTtsModelsController::~LocalTtsModelsController()
{
    shutdown();
}

LocalTtsModelsController *LocalTtsModelsController::instance()
{
    // Built on the first call and destroyed when the process ends; the destructor's shutdown()
    // does nothing if it was already called by then.
    static LocalTtsModelsController controller;
    return &controller;
}

LocalTtsModelsController *LocalTtsModelsController::create(QQmlEngine *, QJSEngine *)
{
    LocalTtsModelsController *controller = instance();
    // QML and native code share the one controller; no engine may delete it.
    QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
    return controller;
}

void LocalTtsModelsController::init()
{
    if (m_initialized)
        return;
    // The clean-up runs once, and belongs before the first download: it removes every temporary
    // folder, including one a running download would be using.
    m_initialized = true;
    const QDir root(ttsRootDir());
    // The pattern matches the folders named by providerTempDir(), such as .temp-supertonic. Their
    // leading dot makes them hidden on Unix, so QDir::Hidden is needed to list them.
    const QStringList leftovers =
        root.entryList({QStringLiteral(".temp-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : leftovers)
        Utils::removeDirIfExists(root.filePath(name));
}

void LocalTtsModelsController::shutdown()
{
    if (m_shutDown)
        return;
    // Set first, so that handlers which still run afterwards start no new check or download.
    m_shutDown = true;
    m_fileDownloadManager->stopThread();
    // Emptied before the downloaders are deleted, so that their destroyed handlers find themselves
    // no longer listed and leave the model alone.
    m_activeDownloads.clear();
    // Running downloads and cancelled ones whose thread has not ended yet.
    const QList<TransactionalDownloader *> downloaders = findChildren<TransactionalDownloader *>();
    for (TransactionalDownloader *downloader : downloaders) {
        downloader->cancelDownload();
        // A QThread must not be destroyed while it runs, so each one is waited for before the
        // delete.
        downloader->wait();
        delete downloader;
    }
    // The jobs use the engines, and the cache write uses this object too, so none may outlive this
    // call.
    m_metadataThreadPool.waitForDone();
}

QString LocalTtsModelsController::ttsRootDir()
{
    return QStringLiteral("%1/tts").arg(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

QString LocalTtsModelsController::providerMainDir(const QString &providerName)
{
    // The two-argument form of arg() fills both places in one pass, so a "%2" that happens to
    // occur in the root path is not taken for a placeholder.
    return QStringLiteral("%1/%2/main").arg(ttsRootDir(), providerName);
}

QString LocalTtsModelsController::providerMetadataDir(const QString &providerName)
{
    return QStringLiteral("%1/%2/metadata").arg(ttsRootDir(), providerName);
}

QString LocalTtsModelsController::providerTempDir(const QString &providerName)
{
    // Lies beside the provider folders and not inside them: for supertonic the root holds both
    // supertonic/main and .temp-supertonic.
    return ttsRootDir() + QStringLiteral("/.temp-%1").arg(providerName);
}

void LocalTtsModelsController::registerTtsEngine(ITtsEngine *engine)
{
    if (!engine)
        return;
    // The engine is not owned. The map holds a QPointer, so a destroyed engine reads as null; a
    // second engine of the same name takes the first one's place.
    m_engines.insert(engine->name(), engine);
    connect(engine, &ITtsEngine::ttsDataReceived, this, &LocalTtsModelsController::ttsDataReceived);
    connect(engine, &ITtsEngine::ttsError, this, &LocalTtsModelsController::ttsError);
    connect(engine, &ITtsEngine::generalError, this, &LocalTtsModelsController::generalError);
    connect(engine, &ITtsEngine::previewDataReceived, this, &LocalTtsModelsController::previewDataReceived);
    connect(engine, &ITtsEngine::previewDataStreamReceived, this,
            &LocalTtsModelsController::previewDataStreamReceived);
    // An engine without a metadata path has no voice list to check.
    if (!engine->localMetadataPath().isEmpty())
        checkLocalMetadataAsync(engine);
}

ITtsEngine *LocalTtsModelsController::ttsEngineForProvider(const QString &providerName) const
{
    return m_engines.value(providerName).data();
}

// Runs on the metadata thread and touches no member of the controller; what it finds travels back
// in the result. Only a document that passes every test is marked Fresh.
LocalTtsModelsController::MetadataCheckResult LocalTtsModelsController::checkMetadata(ITtsEngine *engine,
                                                                                      const QString &path,
                                                                                      const QString &name,
                                                                                      const QString &url)
{
    MetadataCheckResult result;
    result.providerName = name;
    result.metadataUrl = url;
    const QFileInfo info(path);
    if (!info.exists()) {
        qDebug() << "LocalTtsModelsController: metadata not found for provider:" << name;
        return result;
    }
    // The age is counted from the file's modification time, so rewriting the cache makes it young
    // again. A stale file is not even opened, and its contents stay out of the result.
    if (info.lastModified().msecsTo(QDateTime::currentDateTime()) > metadataMaxAgeMs) {
        qDebug() << "LocalTtsModelsController: metadata stale for provider:" << name;
        result.status = Stale;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "LocalTtsModelsController: cannot open metadata for provider:" << name;
        return result;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "LocalTtsModelsController: failed to parse metadata for provider:" << name << "-"
                   << error.errorString();
        return result;
    }
    // A document that cannot hold voices is of no use: it is fetched again.
    if (!doc.isObject() || !doc.object().value(QLatin1String("voices")).isArray()) {
        qWarning() << "LocalTtsModelsController: metadata without voices for provider:" << name;
        return result;
    }
    result.status = Fresh;
    // The engine completes the raw document on this thread, so the model and m_lastMetadata
    // receive the completed form, not the file's text.
    result.metadata = engine->augmentedMetadata(doc.object());
    return result;
}

void LocalTtsModelsController::checkLocalMetadataAsync(ITtsEngine *engine)
{
    checkLocalMetadataAsync(engine, false);
}

// afterCacheWrite tells that the file was written a moment ago from a fetched document. It allows
// the check to settle the fetch state, and forbids another fetch if the document turns out
// unusable.
void LocalTtsModelsController::checkLocalMetadataAsync(ITtsEngine *engine, bool afterCacheWrite)
{
    if (!engine || m_shutDown)
        return;
    // The strings are taken here, on the controller's thread, and handed to the job as copies.
    const QString path = engine->localMetadataPath();
    const QString name = engine->name();
    const QString url = engine->remoteMetadataUrl();
    auto *watcher = new QFutureWatcher<MetadataCheckResult>(this);
    // Connected before setFuture(), so that the end of a very short job cannot be missed.
    connect(watcher, &QFutureWatcher<MetadataCheckResult>::finished, this, [this, watcher, afterCacheWrite] {
        const MetadataCheckResult result = watcher->result();
        watcher->deleteLater();
        if (result.status == Fresh) {
            // Kept for downloadProvider(), which looks up the declared sizes and digests in it.
            m_lastMetadata.insert(result.providerName, result.metadata);
            m_metaDataModel->setSupertonicVoices(result.metadata);
            // An ordinary check that succeeds while a fetch is under way leaves the state alone;
            // the outcome of that fetch will settle it.
            if (afterCacheWrite || !m_voiceListFetching)
                setVoiceListState(false, false);
            return;
        }
        if (afterCacheWrite) {
            // The document just fetched is not usable either: fetching it
            // again would only repeat this, so the cycle ends here.
            qWarning() << "LocalTtsModelsController: downloaded metadata is not usable for provider:"
                       << result.providerName;
            setVoiceListState(false, true);
            return;
        }
        qDebug() << "LocalTtsModelsController: refreshing stale metadata for provider:" << result.providerName;
        requestRemoteMetadata(result.providerName, result.metadataUrl);
    });
    watcher->setFuture(QtConcurrent::run(&m_metadataThreadPool, [engine, path, name, url] {
        return checkMetadata(engine, path, name, url);
    }));
}

void LocalTtsModelsController::requestRemoteMetadata(const QString &providerName, const QString &metadataUrl)
{
    // Fetched metadata is stored under the one download id and written for supertonic, so no other
    // provider may start a fetch.
    if (providerName != supertonicName) {
        qWarning() << "LocalTtsModelsController: unknown provider:" << providerName;
        return;
    }
    // All fetches share one id; an earlier one is dropped before the next begins.
    m_fileDownloadManager->cancelDownload(metadataDownloadId);
    // A previous failure stays visible during the retry and is cleared only when a check succeeds.
    setVoiceListState(true, m_voiceListFailed);
    m_fileDownloadManager->startInMemoryDownload(metadataDownloadId,
                                                 QNetworkRequest(QUrl(metadataUrl, QUrl::TolerantMode)), 0);
}

void LocalTtsModelsController::refreshVoiceLists()
{
    for (const QPointer<ITtsEngine> &engine : std::as_const(m_engines)) {
        // An engine destroyed since its registration reads as null here and is passed over.
        if (engine && !engine->localMetadataPath().isEmpty())
            checkLocalMetadataAsync(engine);
    }
}

void LocalTtsModelsController::setVoiceListState(bool fetching, bool failed)
{
    // Listeners hear only real changes, so callers may set the same state repeatedly.
    if (fetching == m_voiceListFetching && failed == m_voiceListFailed)
        return;
    m_voiceListFetching = fetching;
    m_voiceListFailed = failed;
    emit voiceListStateChanged();
}

// Does not hand the document to the model itself. It is written to the cache and then read back by
// the usual check, so a fetched document meets the same tests as a cached one.
void LocalTtsModelsController::onMetadataDownloaded(int id, const QByteArray &data)
{
    if (id != metadataDownloadId)
        return;
    // Empty data is how a failed download shows itself here.
    if (data.isEmpty()) {
        qWarning() << "LocalTtsModelsController: remote supertonic metadata download failed";
        setVoiceListState(false, true);
        return;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "LocalTtsModelsController: failed to parse remote metadata:" << error.errorString();
        setVoiceListState(false, true);
        return;
    }
    qDebug() << "LocalTtsModelsController: remote supertonic metadata loaded, keys:" << doc.object().keys();
    // No job may enter the pool after shutdown() has waited for it to empty.
    if (m_shutDown)
        return;
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher] {
        const bool written = watcher->result();
        watcher->deleteLater();
        if (!written) {
            setVoiceListState(false, true);
            return; // logged; checking again would only fetch and fail again
        }
        ITtsEngine *engine = ttsEngineForProvider(supertonicName);
        if (!engine) {
            qWarning() << "Could not find supertonic tts engine";
            setVoiceListState(false, true);
            return;
        }
        if (QFileInfo::exists(engine->localMetadataPath())) {
            checkLocalMetadataAsync(engine, true);
        } else {
            qWarning() << "File with meta data was not saved";
            setVoiceListState(false, true);
        }
    });
    watcher->setFuture(QtConcurrent::run(&m_metadataThreadPool, [this, data] { return writeMetadataCache(data); }));
}

bool LocalTtsModelsController::writeMetadataCache(const QByteArray &data) const
{
    ITtsEngine *engine = m_engines.value(supertonicName).data();
    if (!engine) {
        qWarning() << "Could not find supertonic tts engine";
        return false;
    }
    const QString path = engine->localMetadataPath();
    // On the first run the metadata folder does not exist yet, and opening a file for writing does
    // not create it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning() << "LocalTtsModelsController: failed to open file for writing metadata cache:" << path;
        return false;
    }
    const bool ok = file.write(data) == data.size();
    file.close();
    if (!ok)
        qWarning() << "LocalTtsModelsController: failed to write metadata cache:" << path;
    // The error is read after close(), which flushes the buffered data; the comparison above
    // covers a short write.
    return ok && file.error() == QFileDevice::NoError;
}

// Maps each download address to a destination relative to the provider's main folder. One refused
// entry empties the whole result and sets refusal, as a part of a model is of no use. An empty
// result with an empty refusal means there was nothing to download.
QHash<QString, QString> LocalTtsModelsController::acceptedFiles(const QString &providerName, ITtsEngine *engine,
                                                                QString &refusal) const
{
    const QHash<QString, QString> files = engine->filesForDownloading();
    const QUrl metadataUrl(engine->remoteMetadataUrl(), QUrl::TolerantMode);
    const QString mainDir = providerMainDir(providerName);
    QHash<QString, QString> accepted;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        // Strict parsing makes a malformed address invalid instead of repairing it, unlike the
        // tolerant mode used for the metadata address.
        const QUrl url(it.key(), QUrl::StrictMode);
        // Model files come from where the metadata came from, over https
        // (plain http to this computer alone, for tests).
        const bool schemeOk = url.scheme() == QLatin1String("https")
                              || (url.scheme() == QLatin1String("http") && UrlPolicy::isLoopbackHost(url.host()));
        // Host names are compared without regard to case. Ports are compared with the scheme's
        // default filled in, so under https an address without a port matches one that says 443,
        // but not one that says 8443.
        if (!url.isValid() || !schemeOk || !UrlPolicy::isAllowedUrl(url) || metadataUrl.host().isEmpty()
            || url.host().compare(metadataUrl.host(), Qt::CaseInsensitive) != 0
            || url.port(url.scheme() == QLatin1String("https") ? 443 : 80)
                   != metadataUrl.port(metadataUrl.scheme() == QLatin1String("https") ? 443 : 80)) {
            // The query and user info are left out of the log, since they can carry credentials.
            qWarning() << "LocalTtsModelsController: refused model file address for provider:" << providerName
                       << url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
            refusal = tr("The voice's files can't be downloaded: the voice list names a file that is not on its "
                         "own server over https.");
            return {};
        }
        // The engine names absolute destinations; the downloader takes them
        // relative to the provider's main folder, and nothing outside it.
        const QString absolute = TransactionalDownloader::destinationPath(it.value(), mainDir);
        // A file at main/a/b.bin becomes a/b.bin. The empty string stands for a destination that
        // destinationPath() did not resolve, and is refused below.
        const QString relative = absolute.isEmpty() ? QString() : QDir(mainDir).relativeFilePath(absolute);
        if (relative.isEmpty() || !UrlPolicy::isSafeRelativePath(relative)) {
            qWarning() << "LocalTtsModelsController: refused model file destination for provider:" << providerName
                       << it.value();
            refusal = tr("The voice's files can't be downloaded: the voice list would keep a file outside the "
                         "voices folder.");
            return {};
        }
        accepted.insert(it.key(), relative);
    }
    return accepted;
}

void LocalTtsModelsController::downloadProvider(const QString &providerName)
{
    // One download per provider: a second click while one runs changes nothing.
    if (m_activeDownloads.contains(providerName)) {
        qDebug() << "LocalTtsModelsController: download already in progress for provider:" << providerName;
        return;
    }
    ITtsEngine *engine = ttsEngineForProvider(providerName);
    if (!engine) {
        qWarning() << "LocalTtsModelsController: no registered TTS engine for provider:" << providerName;
        return;
    }
    if (engine->filesForDownloading().isEmpty()) {
        qDebug() << "LocalTtsModelsController: no files to download for provider:" << providerName;
        return;
    }
    QString refusal;
    const QHash<QString, QString> files = acceptedFiles(providerName, engine, refusal);
    // A thread started after shutdown() would be stopped by nobody, because a second call to
    // shutdown() returns at once.
    if (m_shutDown)
        return;
    if (files.isEmpty()) {
        // Download was clicked: the reader hears why nothing happens.
        if (!refusal.isEmpty())
            emit generalError(refusal);
        return;
    }

    QHash<QString, TransactionalDownloader::FileCheck> checks;
    // The addresses in the metadata must equal the engine's exactly, as text, for a check to find
    // its file. Checks for files that are not being downloaded are dropped below.
    collectFileChecks(m_lastMetadata.value(providerName), checks);
    for (auto it = checks.begin(); it != checks.end();) {
        if (files.contains(it.key()))
            ++it;
        else
            it = checks.erase(it);
    }

    // Being a child of the controller is what lets shutdown() find the downloader even after a
    // cancel has taken it off the list.
    auto *downloader =
        new TransactionalDownloader(files, providerTempDir(providerName), providerMainDir(providerName), this);
    downloader->setFileChecks(checks);
    m_activeDownloads.insert(providerName, downloader);

    connect(downloader, &TransactionalDownloader::progress, this, [this, providerName](int, int, qint64 bytes) {
        if (m_metaDataModel)
            m_metaDataModel->setDownloadProgressForProvider(providerName, bytes);
    });
    connect(downloader, &TransactionalDownloader::downloadFinished, this, [this, providerName, engine, downloader] {
        // After a cancel and a new start, the same provider name may belong to another downloader;
        // its entry must not be removed by the old one.
        if (m_activeDownloads.value(providerName) == downloader)
            m_activeDownloads.remove(providerName);
        qDebug() << "LocalTtsModelsController: download complete for provider:" << providerName;
        // Reads the metadata again so that setSupertonicVoices() works out anew whether the
        // provider is downloaded.
        checkLocalMetadataAsync(engine);
        if (m_metaDataModel)
            m_metaDataModel->setProviderStoppedDownloading(providerName);
        downloader->deleteLater();
    });
    connect(downloader, &TransactionalDownloader::downloadFailed, this,
            [this, providerName, downloader](const QString &error) {
                qWarning() << "LocalTtsModelsController: download failed for provider:" << providerName << "-"
                           << error;
                if (m_activeDownloads.value(providerName) == downloader)
                    m_activeDownloads.remove(providerName);
                if (m_metaDataModel)
                    m_metaDataModel->setProviderStoppedDownloading(providerName);
                downloader->deleteLater();
            });
    connect(downloader, &QObject::destroyed, this, [this, providerName, downloader] {
        // The downloader is already being destroyed here, so its pointer may be compared but not
        // used. The finished and failed handlers take their entry off the list first, so they do
        // not report the stop again from here.
        if (m_activeDownloads.value(providerName) != downloader)
            return;
        m_activeDownloads.remove(providerName);
        if (m_metaDataModel)
            m_metaDataModel->setProviderStoppedDownloading(providerName);
        qDebug() << "LocalTtsModelsController: download cancelled for provider:" << providerName;
    });
    // A cancelled download says nothing more; it goes once its thread has ended.
    connect(downloader, &QThread::finished, downloader, [this, downloader] {
        // A downloader still on the list is left to the finished or failed handler, which deletes
        // it; only one that was taken off is deleted from here.
        if (!m_activeDownloads.values().contains(downloader))
            downloader->deleteLater();
    });
    // Comes last, after the checks and connections are in place, so that no early signal is lost.
    downloader->startDownloads();
}

void LocalTtsModelsController::cancelDownloadProvider(const QString &providerName)
{
    // Taken off the list before it is cancelled, which frees the provider for a new download at
    // once and marks this downloader as one whose thread end should delete it.
    TransactionalDownloader *downloader = m_activeDownloads.take(providerName);
    if (!downloader) {
        qDebug() << "LocalTtsModelsController: no active download to cancel for provider:" << providerName;
        return;
    }
    downloader->cancelDownload();
    // Reported here because no finished or failed signal is expected from a cancelled download.
    if (m_metaDataModel)
        m_metaDataModel->setProviderStoppedDownloading(providerName);
    // A thread that is not running will send no further finished signal to trigger the deletion,
    // so it is done here. For a running one, the handler set up in downloadProvider() does it.
    if (!downloader->isRunning())
        downloader->deleteLater();
}

void LocalTtsModelsController::removeProviderLocalFiles(const QString &providerName)
{
    const auto it = m_engines.constFind(providerName);
    // Separates a provider that was never registered, which is logged, from one whose engine has
    // since been destroyed, which is passed over quietly.
    if (it == m_engines.cend()) {
        qWarning() << "No registered TTS engine found for provider:" << providerName;
        return;
    }
    ITtsEngine *engine = it.value().data();
    if (!engine)
        return;
    engine->removeLocalFiles();
    // The model still shows the provider as it was before the removal; a new check brings its
    // metadata and download state in line.
    checkLocalMetadataAsync(engine);
    qDebug() << "Removed local files for provider:" << providerName;
}

QString LocalTtsModelsController::previewId(const QString &voiceIdentifier, const QString &providerName,
                                            const QString &bookLang) const
{
    // Built from the voice, the book's language code and the provider, so the same three inputs
    // can be used to ask for the id without starting a preview.
    return AppCapabilities::uniqueIdForTtsVoicePreview(voiceIdentifier, Utils::languageCodeFromLocaleNameCpp(bookLang),
                                                       providerName);
}

// Returns the preview's id at once, while the audio follows through the preview signals forwarded
// from the engine. An empty id means that no engine was found and nothing will follow.
QString LocalTtsModelsController::generatePreviewAsync(const QString &voiceIdentifier, const QString &providerName,
                                                       const QString &bookLang)
{
    ITtsEngine *engine = ttsEngineForProvider(providerName);
    if (!engine) {
        qWarning() << "LocalTtsModelsController: no registered TTS engine for provider:" << providerName;
        emit generalError(QStringLiteral("No registered TTS engine for provider: %1").arg(providerName));
        return {};
    }
    const QString languageCode = Utils::languageCodeFromLocaleNameCpp(bookLang);
    // An unusable language is only logged; the preview is still requested with the empty code.
    if (languageCode.isEmpty())
        qWarning() << "LocalTtsModelsController: invalid language code:" << bookLang;
    const QString text = AppCapabilities::previewTextForLang(languageCode);
    qDebug() << "Preview text: " << text << " for lang: " << languageCode;
    // The engine and the caller get the same id, which lets the caller match the audio to its
    // request.
    const QString id = previewId(voiceIdentifier, providerName, bookLang);
    engine->synthesizePreviewAsync(voiceIdentifier, languageCode, text, id);
    return id;
}
