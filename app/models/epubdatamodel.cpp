/*
 * Presents the chapters of an EPUB as a flat list model and reads chapters and resources in the
 * background. rebuild parses the package on a pool thread, and applyPackage installs the result on
 * the model's thread and starts a statistics worker. Each read request gets a number and waits in
 * one of two lanes; pool threads store the answers, and deliverReadChapters emits them in the
 * order of their numbers. m_requestsMutex guards the queues, the reader counts and the finished
 * answers. Readers work from the options copied into a request, not from the model's package
 * fields.
 */
#include "epubdatamodel.h"

#include "AppStorage/epub/statisticsworker.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFutureWatcher>
#include <QtCore/QPointer>
#include <QtCore/QThread>

#include <limits>
#include <QtCore/QRandomGenerator>

namespace {

constexpr qsizetype kChaptersPerExtraReader = 16;

QString newScriptNonce()
{
    QByteArray bytes(16, Qt::Uninitialized);
    // fillRange counts in 32-bit words, so 16 bytes are 4 words. The byte count must stay a
    // multiple of 4, or the last bytes would be left uninitialized.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

EpubDataModel::EpubDataModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_scriptNonce(newScriptNonce())
{
    // A single thread finishes package parses in the order rebuild started them. applyPackage
    // depends on that when it takes the front entry off m_packageReads.
    m_threadPool.setMaxThreadCount(1);
    // Chapter reads are independent of each other; a few at once keep the
    // pages ahead of the reader ready without taking every core from the
    // view and the web engine.
    m_documentLane.maxReaders = qBound(1, QThread::idealThreadCount() / 2, 4);
    // 8 logical cores give 4 readers and 6 give 3; with 1 core the half is 0 and is raised to 1.
    m_documentLane.pool.setMaxThreadCount(m_documentLane.maxReaders);
    m_resourceLane.maxReaders = 1;
    m_resourceLane.pool.setMaxThreadCount(1);
    qRegisterMetaType<EpubChapterParseNode>("EpubChapterParseNode");
    qRegisterMetaType<QSharedPointer<PdfBookmarkNode>>("QSharedPointer<PdfBookmarkNode>");
    qRegisterMetaType<EpubUtils::BookStatisticsData>("EpubUtils::BookStatisticsData");
}

EpubDataModel::~EpubDataModel()
{
    // Workers are children: stop and wait for them before anything of the
    // model goes, so that none reports into a destroyed model.
    const auto workers = findChildren<StatisticsWorker *>(Qt::FindDirectChildrenOnly);
    // All workers are told to stop before any is waited for, so they wind down side by side.
    for (StatisticsWorker *worker : workers) {
        worker->disconnect(this);
        worker->requestInterruption();
    }
    for (StatisticsWorker *worker : workers)
        worker->wait();
    {
        // Chapters nobody will receive are not read.
        QMutexLocker lock(&m_requestsMutex);
        // A reader checks this flag under the same lock before it takes another chapter, so at
        // most the chapters already being read are finished.
        m_closing = true;
        m_documentLane.waiting.clear();
        m_resourceLane.waiting.clear();
    }
    // The lock must be released by now: a reader needs it to leave its loop, and waiting while
    // holding it would never end.
    m_documentLane.pool.waitForDone();
    m_resourceLane.pool.waitForDone();
    m_threadPool.waitForDone();
}

QModelIndex EpubDataModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid())
        return {};
    if (row < 0 || row >= rowCount()) {
        qWarning() << "Invalid row index:" << row;
        return {};
    }
    if (column < 0 || column >= columnCount()) {
        qWarning() << "Invalid column index:" << column;
        return {};
    }
    return createIndex(row, column);
}

QModelIndex EpubDataModel::parent(const QModelIndex &) const
{
    return {};
}

int EpubDataModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so any valid parent has 0 rows, as a flat list must report.
    return parent.isValid() ? 0 : int(m_chapterPaths.size());
}

int EpubDataModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant EpubDataModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || role != ChapterPathRole)
        return {};
    return m_chapterPaths.at(index.row());
}

QHash<int, QByteArray> EpubDataModel::roleNames() const
{
    static const QHash<int, QByteArray> names = [this] {
        QHash<int, QByteArray> base = QAbstractItemModel::roleNames();
        base.insert(ChapterPathRole, "chapterPath");
        return base;
    }();
    return names;
}

// An unknown path gives default contents rather than a failure, so callers look at a field such as
// mediaOverlay to see whether there is anything.
EpubUtils::ManifestContents EpubDataModel::manifestItemForPath(const QString &chapterPath) const
{
    auto id = m_manifestIdsByHref.constFind(chapterPath);
    // The page may ask in another Unicode form than the manifest wrote.
    if (id == m_manifestIdsByHref.constEnd())
        id = m_manifestIdsByHref.constFind(EpubUtils::canonicalEntryName(chapterPath));
    return id == m_manifestIdsByHref.constEnd() ? EpubUtils::ManifestContents() : m_manifest.value(*id);
}

QList<int> EpubDataModel::mediaOverlayChapters() const
{
    QList<int> chapters;
    for (int i = 0; i < m_chapterPaths.size(); ++i) {
        if (!manifestItemForPath(m_chapterPaths.at(i)).mediaOverlay.isEmpty())
            chapters.append(i);
    }
    return chapters;
}

void EpubDataModel::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    // Only starts the parse. When sourceChanged goes out, the rows are still those of the earlier
    // package; they change in applyPackage.
    rebuild();
    emit sourceChanged(source);
}

void EpubDataModel::setBookLanguage(const QString &language)
{
    if (language == m_bookLanguage)
        return;
    // Requests carry their own copy of the language, so the change reaches only those made from
    // now on.
    m_bookLanguage = language;
    emit bookLanguageChanged();
}

void EpubDataModel::setPagesWithParagraphs(bool with)
{
    if (with == m_pagesWithParagraphs)
        return;
    m_pagesWithParagraphs = with;
    emit pagesWithParagraphsChanged();
}

void EpubDataModel::setLocalId(int localId)
{
    if (localId == m_localId)
        return;
    m_localId = localId;
    emit localIdChanged();
}

void EpubDataModel::rebuild()
{
    // Chapter reads of this book share one open archive; reads still under
    // way for an earlier book keep theirs.
    m_archive = std::make_shared<EpubUtils::EpubArchive>(m_source);
    // Remembers the number the next request will get. If that is 5, answers up to 4 may still
    // leave, while 5 and later ones are held until applyPackage removes this entry.
    m_packageReads.push_back(m_nextRequest);
    auto *watcher = new QFutureWatcher<EpubUtils::OpfMetadata>(this);
    // Connected before setFuture, so that a parse that ends at once is not missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        applyPackage(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(&m_threadPool, &EpubUtils::parseEpubArchive, m_source));
}

void EpubDataModel::applyPackage(const EpubUtils::OpfMetadata &result)
{
    if (!result.metadata.isEmpty())
        m_metadata = result.metadata;
    m_manifest = result.manifest;
    m_manifestIdsByHref = result.manifestIdsByHref;
    beginResetModel();
    m_chapterPaths = result.chapterPaths;
    m_spineIndexes.clear();
    m_spineIndexes.reserve(m_chapterPaths.size());
    for (int i = 0; i < m_chapterPaths.size(); ++i) {
        // A path listed twice keeps its first position: for a, b, a the index of a is 0.
        if (!m_spineIndexes.contains(m_chapterPaths.at(i)))
            m_spineIndexes.insert(m_chapterPaths.at(i), i);
    }
    m_spreadPolicy = result.spreadPolicy;
    m_pageSpreads = result.pageSpreads;
    m_itemLayouts = result.itemLayouts;
    m_itemSpreads = result.itemSpreads;
    m_itemsCentred = result.itemsCentred;
    m_obfuscatedFonts = result.obfuscatedFonts;
    m_uniqueIdentifier = result.uniqueIdentifier;
    m_identifiers = result.identifiers;
    m_viewportSize = result.viewportSize;
    m_pageProgressionDirection = result.pageProgressionDirection;
    m_flow = result.flow;
    m_mediaActiveClass = result.mediaActiveClass;
    m_mediaPlaybackActiveClass = result.mediaPlaybackActiveClass;
    m_isFixedLayout = result.isFixedLayout;
    m_hasMediaOverlays = result.hasMediaOverlays;
    m_narrationSoundMissing = result.narrationSoundMissing;
    m_spineCfiStep = result.spineCfiStep;
    m_spineIdRefs = result.spineIdRefs;
    endResetModel();
    // Marks the statistics that belong to this package. The worker below is given the number, and
    // applyStatistics drops figures that carry another one.
    ++m_generation;
    emit metadataChanged();
    emit tocReady(result.toc);
    // metadataChanged and tocReady go out even for a package with an error, and only after the
    // reset has ended, so receivers see the new fields complete.
    if (result.error.isEmpty())
        emit dataReady();
    else
        emit error(result.error);

    // Being a child of the model is what lets the destructor find the worker and wait for it.
    auto *worker = new StatisticsWorker(m_source, m_manifest, m_chapterPaths, this);
    worker->setGeneration(m_generation);
    connect(worker, &StatisticsWorker::statisticsReady, this, &EpubDataModel::applyStatistics);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();

    // Answers held for this package go out now, after it.
    if (!m_packageReads.empty())
        m_packageReads.pop_front();
    // Readers that finished during the parse have already posted their delivery and found the
    // answers held, so without this call those answers could stay put. It is queued so that they
    // leave after this function has returned.
    QMetaObject::invokeMethod(this, &EpubDataModel::deliverReadChapters, Qt::QueuedConnection);
}

void EpubDataModel::applyStatistics(const EpubUtils::BookStatisticsData &data)
{
    // Figures of a book this model no longer holds are dropped.
    if (data.generation != m_generation)
        return;
    m_statistics = data;
    emit statisticsReady();
}

QByteArray EpubDataModel::tooLargeChapterPage() const
{
    return EpubUtils::injectScriptsIntoHead(
        EpubUtils::noticePage(EpubUtils::tooLargeChapterNotice(), m_isFixedLayout ? m_viewportSize : QSizeF()),
        m_isFixedLayout, m_scriptNonce);
}

void EpubDataModel::requestData(const QString &chapterPath, bool asResource, const QVariant &admission)
{
    // A variant that holds no ReadAdmission gives a default one.
    requestRead(chapterPath, asResource ? ReadAs::Resource : ReadAs::Entry, false,
                admission.value<EpubUtils::ReadAdmission>());
}

void EpubDataModel::requestStyleSheet(const QString &chapterPath, const QVariant &admission)
{
    requestRead(chapterPath, ReadAs::StyleSheet, false, admission.value<EpubUtils::ReadAdmission>());
}

// Goes through the same queue as chapters but is answered by paragraphsReady instead of
// chapterReady.
void EpubDataModel::requestParagraphs(const QString &chapterPath)
{
    requestRead(chapterPath, ReadAs::Entry, true);
}

// Copies all a reader needs into the options, so that the package fields can change while the
// request waits. Then it queues the request and starts a reader if the lane calls for one.
void EpubDataModel::requestRead(const QString &chapterPath, ReadAs as, bool textOnly,
                                const EpubUtils::ReadAdmission &admission)
{
    // Answered on the spot, without a number or a place in the queue, so the caller gets its
    // signal before this call returns.
    if (m_source.isEmpty()) {
        const QString text = tr("Source EPUB file is not set.");
        emit error(text);
        if (textOnly) {
            emit paragraphsReady(chapterPath, ParagraphData());
            return;
        }
        EpubChapterParseNode record;
        record.error = text;
        emit chapterReady(chapterPath, record);
        return;
    }
    EpubUtils::ReadEpubArchiveOptions options;
    options.bookUrl = m_source;
    options.chapterPath = chapterPath;
    options.manifestContents = manifestItemForPath(chapterPath);
    // mediaOverlay is the id of another manifest item; that item's href is the path of the
    // narration file.
    if (!options.manifestContents.mediaOverlay.isEmpty())
        options.smilPath = m_manifest.value(options.manifestContents.mediaOverlay).href;
    options.languageCode = m_bookLanguage;
    options.isFixedLayout = m_isFixedLayout;
    const bool asResource = as != ReadAs::Entry;
    options.asStyleSheet = as == ReadAs::StyleSheet;
    // A path asked for as a resource is not treated as a spine item even if the spine lists it. It
    // gets no item layout and goes to the resource lane, where it doesn't wait behind chapters.
    const int spineIndex = asResource ? -1 : spineIndexForChapterPath(chapterPath);
    options.isSpineItem = spineIndex != -1;
    if (spineIndex != -1 && spineIndex < m_itemLayouts.size())
        options.itemLayout = m_itemLayouts.at(spineIndex);
    options.itemCentred = spineIndex != -1 && m_itemsCentred.value(spineIndex, false);
    options.manifest = m_manifest;
    options.obfuscatedFonts = m_obfuscatedFonts;
    options.uniqueIdentifier = m_uniqueIdentifier;
    options.identifiers = m_identifiers;
    options.viewportSize = m_viewportSize;
    options.scriptNonce = m_scriptNonce;
    options.archive = m_archive;
    options.textOnly = textOnly;
    options.withParagraphs = m_pagesWithParagraphs;
    options.admission = admission;
    ReaderLane *lane = options.isSpineItem ? &m_documentLane : &m_resourceLane;
    bool startReader = false;
    {
        QMutexLocker lock(&m_requestsMutex);
        // The query added to the path tells the receiver which kind of read is being answered when
        // one path is asked for in several ways. The read itself still uses the plain chapterPath.
        const QString answerPath = as == ReadAs::StyleSheet ? chapterPath + QLatin1Char('?') + EpubUtils::styleSheetQuery()
                                   : asResource ? chapterPath + QLatin1Char('?') + EpubUtils::pictureQuery()
                                                : chapterPath;
        // The number and the place in the queue are taken under one lock. The options are moved
        // from here, so the lane had to be picked before.
        lane->waiting.push_back({m_nextRequest++, std::move(options), answerPath});
        // One reader per lane until a long queue builds up: a few chapters
        // cost less read in turn than handed between threads.
        const qsizetype waiting = qsizetype(lane->waiting.size());
        // The count includes the request just added. An idle lane starts a reader at once; with
        // one reader active, a second starts at 17 waiting, and with two, a third at 33, up to
        // maxReaders.
        if (lane->activeReaders == 0
            || (lane->activeReaders < lane->maxReaders && waiting > kChaptersPerExtraReader * lane->activeReaders)) {
            // Counted here and not when the thread starts, so that a request made in between
            // doesn't start one reader too many.
            ++lane->activeReaders;
            startReader = true;
        }
    }
    if (startReader)
        lane->pool.start([this, lane] { readWaitingChapters(lane); });
}

void EpubDataModel::readWaitingChapters(ReaderLane *lane)
{
    // Runs on the chapter pool. The destructor waits for it, so the model
    // outlives it.
    for (;;) {
        ChapterRequest request;
        {
            QMutexLocker lock(&m_requestsMutex);
            // Seeing the empty queue and lowering the count happen under one lock. A request added
            // afterwards therefore finds the lower count and can start a reader, instead of being
            // left to one that is about to quit.
            if (lane->waiting.empty() || m_closing) {
                --lane->activeReaders;
                return;
            }
            request = std::move(lane->waiting.front());
            lane->waiting.pop_front();
        }
        // Read without the lock, so other readers and new requests go on meanwhile.
        ReadChapter read{request.answerPath, EpubUtils::readEpubArchive(request.options), request.options.textOnly};
        bool post = false;
        {
            QMutexLocker lock(&m_requestsMutex);
            m_readChapters.emplace(request.sequence, std::move(read));
            // One posted delivery is enough for all answers stored before it runs. It clears the
            // flag under the lock, so an answer stored later posts a new one.
            if (!m_deliveryPosted && !m_closing) {
                m_deliveryPosted = true;
                post = true;
            }
        }
        if (post)
            QMetaObject::invokeMethod(this, &EpubDataModel::deliverReadChapters, Qt::QueuedConnection);
    }
}

void EpubDataModel::deliverReadChapters()
{
    // Answers leave in the order they were asked for: a chapter read ahead
    // of an earlier one still being read waits for it (its reader posts
    // again when it is done).
    QList<ReadChapter> chapters;
    {
        QMutexLocker lock(&m_requestsMutex);
        // Cleared before the answers are collected and under the same lock, so that none slips in
        // between without a delivery to come.
        m_deliveryPosted = false;
        const quint64 heldFrom = m_packageReads.empty() ? std::numeric_limits<quint64>::max() : m_packageReads.front();
        // With 3 due next and 3, 4 and 6 read, 3 and 4 leave, 5 becomes the next due and 6 stays.
        // If a package parse holds answers from 4 on, only 3 leaves.
        for (auto it = m_readChapters.begin();
             it != m_readChapters.end() && it->first == m_nextDelivery && it->first < heldFrom;) {
            chapters.append(std::move(it->second));
            it = m_readChapters.erase(it);
            ++m_nextDelivery;
        }
    }
    // A receiver may delete the model (closing the book on an answer): stop
    // at once then.
    const QPointer<EpubDataModel> alive(this);
    // Signals go out after the lock is released, because a receiver may ask for another chapter at
    // once and that takes the same mutex. The list is local, so it outlives a deleted model.
    for (const ReadChapter &chapter : std::as_const(chapters)) {
        if (!alive)
            return;
        // A failed read emits error first and then its usual answer, so each request still gets
        // one.
        if (!chapter.record.error.isEmpty()) {
            qWarning() << (chapter.textOnly ? "Error in requestParagraphs:" : "Error in requestData:")
                       << chapter.record.error;
            emit error(chapter.record.error);
        }
        // Checked again because a receiver of error may have deleted the model as well.
        if (!alive)
            return;
        if (chapter.textOnly)
            emit paragraphsReady(chapter.chapterPath, chapter.record.paragraphData);
        else
            emit chapterReady(chapter.chapterPath, chapter.record);
    }
}

QString EpubDataModel::chapterPathForSpineIndex(int row)
{
    if (row < 0) {
        qWarning() << "Invalid row index:" << row;
        return {};
    }
    if (row >= m_chapterPaths.size()) {
        qWarning() << "Row index out of range! check if it exists in a book:" << row;
        return {};
    }
    return m_chapterPaths.at(row);
}

// Gives -1 for a path outside the spine, which requestRead and getChapterIndexAndFragmentFromHref
// test for.
int EpubDataModel::spineIndexForChapterPath(const QString &chapterPath) const
{
    return m_spineIndexes.value(chapterPath, -1);
}

QString EpubDataModel::cfiPathForChapterIndex(int chapterIndex)
{
    if (chapterIndex < 0 || chapterIndex >= m_spineIdRefs.size()) {
        qWarning() << "Chapter index out of range for CFI path:" << chapterIndex;
        return {};
    }
    // A CFI gives child elements even numbers, so chapter 0 is step 2 and chapter 2 is step 6.
    // With a spine step of 6 and the id "ch1", chapter 0 gives /6/2[ch1]!
    return QStringLiteral("/%1/%2[%3]!").arg(m_spineCfiStep).arg(2 * (chapterIndex + 1)).arg(m_spineIdRefs.at(chapterIndex));
}

// "a.xhtml#p4" gives the spine index of a.xhtml and the fragment p4. A path outside the spine
// comes back with the index -1 and no fragment.
EpubChapterIndexAndFragment EpubDataModel::getChapterIndexAndFragmentFromHref(const QString &href)
{
    const QStringList parts = href.split(QLatin1Char('#'));
    EpubChapterIndexAndFragment answer;
    answer.setChapterIndex(spineIndexForChapterPath(parts.first()));
    if (answer.chapterIndex() < 0) {
        qWarning() << "Chapter index is not valid:" << answer.chapterIndex();
        return answer;
    }
    if (parts.size() >= 2)
        answer.setFragmentId(parts.last());
    return answer;
}

QString EpubDataModel::spreadPolicy() const
{
    switch (m_spreadPolicy) {
    case EpubUtils::None:
        return QStringLiteral("none");
    case EpubUtils::Landscape:
        return QStringLiteral("landscape");
    case EpubUtils::Portrait:
        return QStringLiteral("portrait");
    case EpubUtils::Both:
        return QStringLiteral("both");
    default:
        return QStringLiteral("auto");
    }
}

QString EpubDataModel::pageProgressionDirection() const
{
    // Any value but "rtl", an empty one included, counts as left to right.
    return m_pageProgressionDirection == QLatin1String("rtl") ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

bool EpubDataModel::asksForScrolling() const
{
    return m_flow == QLatin1String("scrolled-continuous") || m_flow == QLatin1String("scrolled-doc");
}

// Positions match the spine, so a page without a size gets an empty QVariant instead of being
// skipped. The sizes come from the statistics and are there once applyStatistics has stored them.
QVariantList EpubDataModel::declaredPageSizes() const
{
    QVariantList sizes;
    for (qsizetype i = 0; i < m_statistics.declaredSizes.size(); ++i) {
        // A page that declares no size of its own has the package's, where
        // the package gives one; a flowing part of a book of pages has none.
        const bool flowing = i < m_itemLayouts.size() && m_itemLayouts.at(i) == QLatin1String("reflowable");
        QSizeF size = m_statistics.declaredSizes.at(i);
        // With a package size of 1200 by 1600, a page that declares nothing gets 1200 by 1600,
        // while a reflowable one stays empty.
        if (size.isEmpty() && !flowing)
            size = m_viewportSize;
        if (size.width() > 0 && size.height() > 0 && !flowing)
            sizes.append(QVariantMap{{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}});
        else
            sizes.append(QVariant());
    }
    return sizes;
}

// Pairs each chapter path with its media type in reading order; the type is the default one when
// the manifest has no such item.
QList<QPair<QString, QString>> EpubDataModel::spineEntries() const
{
    QList<QPair<QString, QString>> entries;
    for (const QString &path : m_chapterPaths)
        entries.append({path, manifestItemForPath(path).mediaType});
    return entries;
}
