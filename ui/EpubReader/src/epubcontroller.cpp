/*
 * Runs scripts in the web page that shows a book, one at a time, and works out which narration
 * clip to play. Scripts wait in m_jobQueue; tryRunningNextCommand hands the first to the runner,
 * and finishJob calls it back and starts the one behind it. A serial number ties an answer to its
 * job, and m_pageGone holds the queue while the page is dead. Clips and their text offsets are
 * kept in two tables keyed by chapter index, and the clip chosen is announced by signal, not
 * played here.
 */
#include "epubcontroller.h"

#include "epubscriptrunner.h"
#include "ttscontroller.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMetaMethod>
#include <QtCore/QRegularExpression>
#include <QtQml/QJSEngine>
#include <QtQml/QQmlEngine>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcEpubController, "paperloom.epubcontroller")

namespace {

// The pattern in isValidFrameName spells this prefix out again, so the two have to change
// together.
const QString framePrefix = QStringLiteral("chapter-frame-");

// What the dispatch script answers when the chapter frame exists but its
// document has not loaded yet; no chapter script answers this text.
const QString notLoadedMarker = QStringLiteral("\u0001paperloom-frame-not-loaded\u0001");

// A script value converted to plain data, so that it serialises as JSON.
QVariant plainData(const QVariant &value)
{
    // The unwrapped value can be a list or a map with more script values inside, so it goes
    // through the whole function again.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return plainData(value.value<QJSValue>().toVariant());
    if (value.metaType().id() == QMetaType::QVariantList) {
        QVariantList list = value.toList();
        for (QVariant &item : list)
            item = plainData(item);
        return list;
    }
    if (value.metaType().id() == QMetaType::QVariantMap) {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = plainData(it.value());
        return map;
    }
    if (value.metaType().id() == QMetaType::QStringList) {
        QVariantList list;
        for (const QString &item : value.toStringList())
            list.append(item);
        return list;
    }
    return value;
}

QString simplifiedHead(const QString &script)
{
    // Collapsing the white space keeps a script of many lines on one line of the log.
    return script.simplified().left(80);
}

// Clips written in script (plain objects with the clip's fields) convert to
// the clip type, so the QML layer can hand them to the clip tables.
void registerClipConversion()
{
    // The static initialiser runs once per process, however many controllers are made.
    static const bool registered = [] {
        if (!QMetaType::hasRegisteredConverterFunction<QVariantMap, SmilChapterEntry>())
            QMetaType::registerConverter<QVariantMap, SmilChapterEntry>([](const QVariantMap &map) {
                SmilChapterEntry entry;
                entry.fragmentId = map.value(QStringLiteral("fragmentId")).toString();
                entry.audioSrc = map.value(QStringLiteral("audioSrc")).toString();
                // Fields absent from the map get 0 for the begin, -1 for the end and -1 for the
                // chapter; playable() refuses an entry with a negative chapter.
                entry.clipBegin = map.value(QStringLiteral("clipBegin"), 0).toLongLong();
                entry.clipEnd = map.value(QStringLiteral("clipEnd"), -1).toLongLong();
                entry.chapterIndex = map.value(QStringLiteral("chapterIndex"), -1).toInt();
                return entry;
            });
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace

EpubController::EpubController(QObject *parent)
    : QObject(parent)
    , m_ttsController(new TtsController(this))
    , m_runner(std::make_unique<WebViewScriptRunner>())
{
    registerClipConversion();
}

EpubController::~EpubController() = default;

void EpubController::setScriptRunner(std::unique_ptr<EpubScriptRunner> runner)
{
    // A null runner brings the default one back, so m_runner is always set and
    // tryRunningNextCommand uses it without a check.
    m_runner = runner ? std::move(runner) : std::make_unique<WebViewScriptRunner>();
}

// Disabling only keeps further jobs from starting: the one already running still finishes and is
// called back, and the queue is kept until the next enabling.
void EpubController::setJobQueueEnabled(bool enabled)
{
    if (m_jobQueueEnabled == enabled)
        return;
    m_jobQueueEnabled = enabled;
    emit jobQueueEnabledChanged();
    if (enabled) {
        // Enabling again is the view telling that its page is ready.
        m_pageGone = false;
        if (!m_jobQueue.isEmpty())
            tryRunningNextCommand();
    }
}

void EpubController::setMainWebView(QObject *view)
{
    if (m_mainWebView.data() == view)
        return;
    // A view with a job still running in it stays connected after it is replaced. Its end has to
    // reach abandonRunningJob, or the job would stay marked as running and block the queue for the
    // new view.
    if (m_mainWebView && m_mainWebView != m_runningView)
        disconnect(m_mainWebView, nullptr, this, nullptr);
    m_mainWebView = view;
    m_pageGone = false;
    if (view)
        connectView(view);
    emit webViewChanged();
    // Jobs posted while there was no view were left in the queue; this is where they get going.
    if (!m_jobQueue.isEmpty())
        tryRunningNextCommand();
}

// The view is known only as a QObject. Its signals are looked up by name, and a view that lacks
// one of them is simply not connected for it. The unique connections matter when a view that kept
// its old connections is set again: without them its slots would run twice.
void EpubController::connectView(QObject *view)
{
    connect(view, &QObject::destroyed, this, &EpubController::onViewDestroyed, Qt::UniqueConnection);
    const QMetaObject *meta = view->metaObject();
    // The slots are found by their text signature, so renaming one or giving it parameters
    // compiles but breaks the connection at run time.
    const QMetaMethod terminated = metaObject()->method(metaObject()->indexOfSlot("onViewRenderProcessTerminated()"));
    const QMetaMethod loading = metaObject()->method(metaObject()->indexOfSlot("onViewLoadingChanged()"));
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Signal)
            continue;
        if (method.name() == "renderProcessTerminated")
            connect(view, method, this, terminated, Qt::UniqueConnection);
        else if (method.name() == "loadingChanged")
            connect(view, method, this, loading, Qt::UniqueConnection);
    }
}

void EpubController::setIsVerticalScrollingEnabled(bool enabled)
{
    if (m_isVerticalScrollingEnabled == enabled)
        return;
    m_isVerticalScrollingEnabled = enabled;
    emit isVerticalScrollingEnabledChanged();
}

// The tolerance is relative, about one part in 10^12. 1000 and 1000.0000000001 count as equal (100
// <= 1000), but next to 0 the right side is 0, so only an exact 0 equals it. NaN equals nothing,
// so setting it always emits a change.
static bool scrollPositionsEqual(double a, double b)
{
    return std::abs(a - b) * 1000000000000.0 <= std::min(std::abs(a), std::abs(b));
}

void EpubController::setScrollPositionX(double value)
{
    if (scrollPositionsEqual(m_scrollPositionX, value))
        return;
    m_scrollPositionX = value;
    emit scrollPositionXChanged();
}

void EpubController::setScrollPositionY(double value)
{
    if (scrollPositionsEqual(m_scrollPositionY, value))
        return;
    m_scrollPositionY = value;
    emit scrollPositionYChanged();
}

// Jobs run in the order they were posted. If the queue is idle and the page is ready, the script
// is handed to the runner before this returns.
void EpubController::postJsJob(const QString &frameName, const QString &script, const QJSValue &callback)
{
    m_jobQueue.append({frameName, script, callback, {}});
    tryRunningNextCommand();
}

void EpubController::postJsJob(const QString &frameName, const QString &script)
{
    // An undefined value is not callable, so callBack() does nothing when this job ends.
    postJsJob(frameName, script, QJSValue());
}

void EpubController::postJsJob(const QString &frameName, const QString &script,
                               std::function<void(const QVariant &)> callback)
{
    m_jobQueue.append({frameName, script, QJSValue(), std::move(callback)});
    tryRunningNextCommand();
}

QString EpubController::frameNameFromIndex(int index) const
{
    return framePrefix + QString::number(index);
}

int EpubController::indexForFrameName(const QString &frameName) const
{
    // Drops as many characters as the prefix has without comparing them; isValidFrameName is what
    // checks the prefix. "chapter-frame-12" leaves "12" and gives 12.
    const QString rest = frameName.mid(framePrefix.size());
    bool ok = false;
    // With nothing after the prefix ok stays false, so the 0 is not returned: the name takes the
    // warning path and gives -1.
    const int index = rest.isEmpty() ? 0 : rest.toInt(&ok, 10);
    if (!ok) {
        qCWarning(lcEpubController) << "indexForFrameName: failed to parse index from frameName:" << frameName;
        return -1;
    }
    return index;
}

bool EpubController::isValidFrameName(const QString &frameName)
{
    // An empty name stands for the main frame.
    if (frameName.isEmpty())
        return true;
    static const QRegularExpression pattern(QStringLiteral("^chapter-frame-(-?[0-9]{1,10})$"));
    const QRegularExpressionMatch match = pattern.match(frameName);
    if (!match.hasMatch())
        return false;
    bool ok = false;
    // Ten digits can still exceed an int: "chapter-frame-9999999999" matches the pattern but fails
    // here and is refused.
    match.captured(1).toInt(&ok, 10);
    return ok;
}

QString EpubController::jsonText(const QVariant &value)
{
    const QJsonValue json = QJsonValue::fromVariant(plainData(value));
    if (json.isObject())
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    if (json.isArray())
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    // JSON has no word for undefined, so it is written as null.
    if (json.isUndefined())
        return QStringLiteral("null");
    // A lone value: written inside an array and taken out again.
    const QByteArray text = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    // Cuts off the brackets of the one-element array: the number 5 is written as [5] and returned
    // as 5.
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

// Writes the call as script text, each argument as JSON, so quotes and line breaks in a string
// stay inside its literal. The name A.b with the arguments 3 and "x" gives A.b(3,"x"); while a
// name that is not a dotted chain of identifiers gives an empty string.
QString EpubController::buildScriptCall(const QString &functionName, const QVariantList &arguments)
{
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*(\\.[A-Za-z_$][A-Za-z0-9_$]*)*$"));
    if (!name.match(functionName).hasMatch()) {
        qCWarning(lcEpubController) << "scriptCall: refusing a function name that is not an identifier:"
                                    << functionName;
        return {};
    }
    QStringList texts;
    texts.reserve(arguments.size());
    for (const QVariant &argument : arguments)
        texts.append(jsonText(argument));
    return functionName + QLatin1Char('(') + texts.join(QLatin1Char(',')) + QStringLiteral(");");
}

QString EpubController::scriptCall(const QString &functionName, const QVariantList &arguments) const
{
    return buildScriptCall(functionName, arguments);
}

QString EpubController::guardedScript(const QString &script)
{
    static const QRegularExpression member(QStringLiteral("\\bPaperloom\\.([A-Za-z]+)"));
    // This test has to stay first: the ones after it read members of Paperloom and would throw if
    // it were not defined.
    QStringList conditions{QStringLiteral("typeof Paperloom === 'undefined'")};
    QRegularExpressionMatchIterator it = member.globalMatch(script);
    while (it.hasNext()) {
        const QString condition = QStringLiteral("!Paperloom.") + it.next().captured(1);
        if (!conditions.contains(condition))
            conditions.append(condition);
    }
    // The script is appended after arg() has run, so a percent sign in it is not taken for a
    // placeholder. The line break before the closing brace keeps a script that ends in a line
    // comment from swallowing the brace.
    return QStringLiteral("if (%1) { undefined; } else {\n").arg(conditions.join(QStringLiteral(" || "))) + script
           + QStringLiteral("\n}");
}

// The script travels twice, plain for the main frame and guarded for the chapter's window. Both go
// in as JSON strings and are evaluated there, so the value of the last statement becomes the
// answer. All four texts are filled in by a single arg() call, which does not look for
// placeholders inside the texts it inserts.
QString EpubController::chapterDispatchScript(const QString &frameName, const QString &script)
{
    // The frame is looked up by name from the main frame. No frame: the
    // script runs in the main frame as it is. A frame whose chapter document
    // has not committed yet: the marker, and nothing runs. Else the guarded
    // script runs in the chapter's window.
    return QStringLiteral(
               "(function (name, script, guarded, marker) {"
               "var frames = document.getElementsByTagName('iframe'); var frame = null;"
               "for (var i = 0; i < frames.length; ++i) { if (frames[i].name === name) { frame = frames[i]; break; } }"
               "if (!frame) { return (0, eval)(script); }"
               "var win = frame.contentWindow; var href = '';"
               "try { href = win ? String(win.location.href) : ''; } catch (e) { href = ''; }"
               "if (!win || !href || href === 'about:blank') { return marker; }"
               "return win.eval(guarded);"
               "})(%1, %2, %3, %4)")
        .arg(jsonText(frameName), jsonText(script), jsonText(guardedScript(script)), jsonText(notLoadedMarker));
}

void EpubController::tryRunningNextCommand()
{
    // One job at a time: finishJob comes back here when the running one ends, so a refused start
    // loses nothing.
    if (m_jobRunning || m_jobQueue.isEmpty() || !m_jobQueueEnabled)
        return;
    if (!m_mainWebView) {
        qCWarning(lcEpubController) << "EpubController::tryRunningTheNextCommand: webView is not set.";
        return;
    }
    // The queue waits until the view reports loading again, another view is set, or the queue is
    // enabled anew.
    if (m_pageGone)
        return;

    // All the running state is set before the runner is called, because finishJob drops an answer
    // that finds no running job or another serial, even one given from within run().
    m_jobRunning = true;
    m_runningJob = m_jobQueue.takeFirst();
    const quint64 serial = m_nextSerial++;
    m_runningSerial = serial;
    m_runningView = m_mainWebView;

    if (!isValidFrameName(m_runningJob.frameName)) {
        qCWarning(lcEpubController) << "postJsJob: refusing to run a script in a frame of that name:"
                                    << m_runningJob.frameName;
        // Finishing on a later turn lets postJsJob return before its callback runs, and keeps a
        // row of refused jobs from nesting one call inside another.
        QMetaObject::invokeMethod(this, [this, serial] { finishJob(serial, {}, true); }, Qt::QueuedConnection);
        return;
    }

    const bool mainFrame = m_runningJob.frameName.isEmpty();
    const QString text = mainFrame ? m_runningJob.script
                                   : chapterDispatchScript(m_runningJob.frameName, m_runningJob.script);
    // The runner may answer after the controller is deleted; the guarded pointer then reads null
    // and the answer is ignored.
    QPointer<EpubController> self(this);
    m_runner->run(m_mainWebView, text, [self, serial, mainFrame](const QVariant &result) {
        if (!self)
            return;
        // The marker means that the script did not run. The job is not tried again: it is called
        // back without a result and the queue moves on.
        if (!mainFrame && result.metaType().id() == QMetaType::QString && result.toString() == notLoadedMarker) {
            qCDebug(lcEpubController).noquote()
                << "tryRunningNextCommand:" << self->m_runningJob.frameName
                << "hasn't loaded yet, skipping:" << simplifiedHead(self->m_runningJob.script);
            self->finishJob(serial, {}, true);
            return;
        }
        self->finishJob(serial, result, false);
    });
}

void EpubController::finishJob(quint64 serial, const QVariant &result, bool skipped)
{
    // A late answer for a job already given up on (its page ended) is dropped.
    if (!m_jobRunning || serial != m_runningSerial)
        return;
    // The job is moved out and the state cleared before the callback, which may itself post a job.
    // That post can then start the next job at once, and the call at the end of this function
    // finds it running and returns.
    const ScriptJob job = std::move(m_runningJob);
    m_runningJob = {};
    m_runningSerial = 0;
    m_runningView.clear();
    m_jobRunning = false;
    // A skipped job and one whose answer is an invalid value look the same to the caller: called
    // back without a result.
    callBack(job, result, !skipped && result.isValid());
    tryRunningNextCommand();
}

void EpubController::callBack(const ScriptJob &job, const QVariant &result, bool hasResult)
{
    // A native callback takes precedence over a script one. It is called for a job without a
    // result too, with an invalid QVariant, so the caller learns that the job ended.
    if (job.nativeCallback) {
        job.nativeCallback(hasResult ? result : QVariant());
        return;
    }
    if (!job.callback.isCallable())
        return;
    QJSValue callback = job.callback;
    // Without an engine the result cannot be converted, and the callback is still called, with no
    // argument.
    QJSEngine *engine = qjsEngine(this);
    if (hasResult && engine)
        callback.call({engine->toScriptValue(result)});
    else
        callback.call();
}

void EpubController::abandonRunningJob(const char *why)
{
    if (!m_jobRunning)
        return;
    qCWarning(lcEpubController) << "EpubController: the page went away while a job ran (" << why
                                << "), calling it back without a result:" << simplifiedHead(m_runningJob.script);
    // Finishing clears the serial, so if job 7 is given up here and its real answer comes later, 7
    // no longer matches and the callback does not run twice.
    finishJob(m_runningSerial, {}, true);
}

// Dropped jobs are not called back, and a job already running is left alone.
void EpubController::dropQueuedJobs()
{
    if (m_jobQueue.isEmpty())
        return;
    qCDebug(lcEpubController) << "Dropping" << m_jobQueue.size() << "scripts queued for a page that went";
    m_jobQueue.clear();
}

void EpubController::onViewRenderProcessTerminated()
{
    QObject *view = sender();
    // The flag has to be set before the job is abandoned, because finishJob tries the next job
    // straight away and would send it to the dead page. If the view that ended is a replaced one,
    // the flag stays as it is and the next job goes to the current view.
    if (view == m_mainWebView)
        m_pageGone = true;
    if (m_jobRunning && view == m_runningView)
        abandonRunningJob("render process ended");
}

void EpubController::onViewLoadingChanged()
{
    // Ordinary loading changes are ignored; only the first one after the render process ended sets
    // the queue going again.
    if (sender() == m_mainWebView && m_pageGone) {
        m_pageGone = false;
        tryRunningNextCommand();
    }
}

void EpubController::onViewDestroyed(QObject *view)
{
    // QPointer already reads null; the job that ran in it will never answer.
    if (m_jobRunning && (m_runningView.isNull() || m_runningView == view))
        abandonRunningJob("web view destroyed");
    // A view that dies by itself does not pass through setMainWebView, so its loss is announced
    // here.
    if (m_mainWebView.isNull())
        emit webViewChanged();
}

QVariantList EpubController::numberList(const QVariant &list) const
{
    QVariantList numbers;
    // Script numbers are doubles, so integers come through exactly up to 2^53; larger ones may be
    // rounded.
    if (list.metaType() == QMetaType::fromType<QList<quint64>>()) {
        for (quint64 n : list.value<QList<quint64>>())
            numbers.append(double(n));
        return numbers;
    }
    // Items that are not numbers become 0, and a value that does not convert to a list gives an
    // empty one.
    const QVariant plain = plainData(list);
    if (plain.canConvert<QVariantList>()) {
        for (const QVariant &item : plain.value<QVariantList>())
            numbers.append(item.toDouble());
    }
    return numbers;
}

// ---- Media overlays ----------------------------------------------------------

void EpubController::setSmilEntriesForChapterIndex(int chapterIndex, const QList<SmilChapterEntry> &entries)
{
    // Replaces the chapter's clips instead of adding to them. An empty list leaves a known chapter
    // with no clips, which hasMediaOverlayForChapter reports the same way as an unknown chapter.
    auto it = m_smilEntriesByChapter.find(chapterIndex);
    if (it != m_smilEntriesByChapter.end())
        it->clear();
    for (SmilChapterEntry entry : entries) {
        // The chapter the clips are filed under overrides the one they came with, because the next
        // and previous searches look the list up by the entry's own index.
        entry.chapterIndex = chapterIndex;
        m_smilEntriesByChapter[chapterIndex].append(entry);
    }
}

bool EpubController::hasMediaOverlayForChapter(int chapterIndex) const
{
    return !m_smilEntriesByChapter.value(chapterIndex).isEmpty();
}

void EpubController::setSmilFragmentOffsets(int chapterIndex, const QVariantMap &offsetsByFragmentId)
{
    // The table is created even for an empty map, so hasSmilFragmentOffsets then answers true: it
    // tells that offsets were set, not that there are some.
    QHash<QString, int> &table = m_smilFragmentOffsetsByChapter[chapterIndex];
    table.clear();
    for (auto it = offsetsByFragmentId.cbegin(); it != offsetsByFragmentId.cend(); ++it) {
        bool ok = false;
        const double number = plainData(it.value()).toDouble(&ok);
        // A value that is not a number, not finite or outside the int range is stored as 0, and a
        // fraction is cut: 12.7 gives 12, 3e9 gives 0. The range is tested first because
        // converting a double that does not fit is undefined behaviour.
        int offset = 0;
        if (ok && std::isfinite(number) && number >= std::numeric_limits<int>::min()
            && number <= std::numeric_limits<int>::max())
            offset = int(number);
        table.insert(it.key(), offset);
    }
}

bool EpubController::hasSmilFragmentOffsets(int chapterIndex) const
{
    return m_smilFragmentOffsetsByChapter.contains(chapterIndex);
}

// Keeps the order of the clips and any repeated ids, so position i here is clip i of the chapter.
QStringList EpubController::smilFragmentIds(int chapterIndex) const
{
    QStringList ids;
    for (const SmilChapterEntry &entry : m_smilEntriesByChapter.value(chapterIndex))
        ids.append(entry.fragmentId);
    return ids;
}

// Gives -1 both when the chapter has no offsets and when this fragment is not among them.
int EpubController::smilEntryOffset(const SmilChapterEntry &entry) const
{
    const auto table = m_smilFragmentOffsetsByChapter.constFind(entry.chapterIndex);
    if (table == m_smilFragmentOffsetsByChapter.cend())
        return -1;
    return table->value(entry.fragmentId, -1);
}

// Finds the last clip that starts at or before the offset. With clips at 0, 40 and 90, offset 50
// passes the first two and stops at 90, giving the second. The stop at the first later clip relies
// on offsets rising in clip order.
SmilChapterEntry EpubController::smilEntryAtOffset(int chapterIndex, int offset) const
{
    const QList<SmilChapterEntry> entries = m_smilEntriesByChapter.value(chapterIndex);
    if (entries.isEmpty())
        return {};
    // The first clip is the answer when the offset lies before every clip or the chapter has no
    // offsets.
    qsizetype answer = 0;
    const auto table = m_smilFragmentOffsetsByChapter.constFind(chapterIndex);
    if (table != m_smilFragmentOffsetsByChapter.cend()) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const auto found = table->constFind(entries.at(i).fragmentId);
            // A clip without a known place in the text is passed over and does not end the search.
            if (found == table->cend() || found.value() < 0)
                continue;
            if (offset < found.value())
                break;
            answer = i;
        }
    }
    return entries.at(answer);
}

// Besides answering, this tells the user why a clip cannot play, so callers need no error signal
// of their own.
bool EpubController::playable(const SmilChapterEntry &entry)
{
    if (entry.chapterIndex < 0) {
        qCWarning(lcEpubController) << "requestMediaPlay: no smil entry";
        emit playMediaErrorOccurred(tr("No media overlays available for this chapter."));
        return false;
    }
    if (entry.audioSrc.isEmpty()) {
        qCWarning(lcEpubController) << "requestMediaPlay: smil entry has empty audioSrc";
        emit playMediaErrorOccurred(tr("No source for %1").arg(entry.fragmentId));
        return false;
    }
    return true;
}

void EpubController::requestMediaPlay(const SmilChapterEntry &entry)
{
    qCDebug(lcEpubController) << "requestMediaPlay:" << entry.chapterIndex << entry.fragmentId;
    if (playable(entry))
        emit mediaPlayWithParamsRequested(entry, true);
}

// Differs from requestMediaPlay only in the flag, which is false here: the player is not asked to
// go back to the start of the clip.
void EpubController::continueMediaPlay(const SmilChapterEntry &entry)
{
    qCDebug(lcEpubController) << "continueMediaPlay:" << entry.chapterIndex << entry.fragmentId;
    if (playable(entry))
        emit mediaPlayWithParamsRequested(entry, false);
}

void EpubController::findAndRequestNextMediaPlay(const SmilChapterEntry &currentEntry, bool resetPlayerToClipStart)
{
    const int chapter = currentEntry.chapterIndex;
    if (chapter == -1) {
        qCWarning(lcEpubController) << "findAndRequestNextMediaPlay: currentEntry has invalid chapterIndex";
        return;
    }
    const auto entries = m_smilEntriesByChapter.constFind(chapter);
    if (entries == m_smilEntriesByChapter.cend()) {
        qCWarning(lcEpubController) << "findAndRequestNextMediaPlay: no smil entries for chapter index:" << chapter;
        return;
    }
    // The current clip is found by comparing whole entries, and the first equal one wins, so the
    // step relies on the clips of a chapter differing from one another.
    const qsizetype at = entries->indexOf(currentEntry);
    if (at < 0) {
        qCWarning(lcEpubController)
            << "findAndRequestNextMediaPlay: currentEntry not found in smil entries for chapter index:" << chapter;
        return;
    }
    if (at + 1 < entries->size()) {
        const SmilChapterEntry &next = entries->at(at + 1);
        // A clip without audio ends the step with an error; the search does not go on to the clip
        // after it.
        if (next.audioSrc.isEmpty()) {
            qCWarning(lcEpubController) << "findAndRequestNextMediaPlay: next smil entry has empty audioSrc";
            emit playMediaErrorOccurred(tr("No source for %1").arg(next.fragmentId));
        } else {
            emit mediaPlayWithParamsRequested(next, resetPlayerToClipStart);
        }
        return;
    }
    // After the last clip only the chapter directly behind is tried. From chapter 3, if chapter 4
    // has no clips, the narration ends even when chapter 5 has some.
    const QList<SmilChapterEntry> following = m_smilEntriesByChapter.value(chapter + 1);
    if (!following.isEmpty()) {
        const SmilChapterEntry &first = following.first();
        if (first.audioSrc.isEmpty()) {
            qCWarning(lcEpubController)
                << "findAndRequestNextMediaPlay: first smil entry in next chapter has empty audioSrc";
            emit playMediaErrorOccurred(tr("No source for %1").arg(first.fragmentId));
        } else {
            emit mediaPlayWithParamsRequested(first, resetPlayerToClipStart);
        }
        return;
    }
    qCDebug(lcEpubController) << "findAndRequestNextMediaPlay: no smil entries for next chapter index:" << chapter + 1;
    emit narrationEndReached(currentEntry);
}

void EpubController::findAndRequestPreviousMediaPlay(const SmilChapterEntry &currentEntry,
                                                     bool resetPlayerToClipStart)
{
    const int chapter = currentEntry.chapterIndex;
    if (chapter == -1) {
        qCWarning(lcEpubController) << "findAndRequestPreviousMediaPlay: currentEntry has invalid chapterIndex";
        return;
    }
    const auto entries = m_smilEntriesByChapter.constFind(chapter);
    if (entries == m_smilEntriesByChapter.cend()) {
        qCWarning(lcEpubController) << "findAndRequestPreviousMediaPlay: no smil entries for chapter index:"
                                    << chapter;
        return;
    }
    const qsizetype at = entries->indexOf(currentEntry);
    if (at < 0) {
        qCWarning(lcEpubController)
            << "findAndRequestPreviousMediaPlay: currentEntry not found in smil entries for chapter index:"
            << chapter;
        return;
    }
    SmilChapterEntry previous;
    if (at > 0) {
        previous = entries->at(at - 1);
    } else {
        // From the first clip the step goes to the last clip of the chapter before. For chapter 0
        // this looks up -1, and an index with no clips gives an empty list.
        const QList<SmilChapterEntry> before = m_smilEntriesByChapter.value(chapter - 1);
        if (before.isEmpty()) {
            qCDebug(lcEpubController) << "findAndRequestPreviousMediaPlay: no smil entries for previous chapter index:"
                                      << chapter - 1;
            // Stepping back past the beginning sends no signal, unlike the forward search, which
            // announces the end of the narration.
            return;
        }
        previous = before.last();
    }
    if (previous.audioSrc.isEmpty()) {
        qCWarning(lcEpubController) << "findAndRequestPreviousMediaPlay: previous smil entry has empty audioSrc";
        emit playMediaErrorOccurred(tr("No source for %1").arg(previous.fragmentId));
        return;
    }
    emit mediaPlayWithParamsRequested(previous, resetPlayerToClipStart);
}
