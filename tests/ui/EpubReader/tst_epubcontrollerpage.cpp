// The controller against the real reader page: root.html through the book
// scheme with the real book model (the reader page's test host), the
// controller's jobs reaching the page through a view item that offers
// runJavaScript(script, world, callback) as the web view item does, and the
// controller's QML layer going to places and working out positions.

#include "../../samplebooks.h"
#include "bookschemehandler.h"
#include "epubcontroller.h"
#include "readerchromiumflags.h"
#include "pageviewitem.h"
#include "readerpagehost.h"

#include "models/bookhighlightsmodel.h"
#include "models/remotettsvoicesmodel.h"
#include "models/tableofcontentsmodel.h"
#include "mediastore.h"

#include <QtQml/QJSEngine>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExpression>
#include <QtQml/QQmlContext>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineQuick/QtWebEngineQuick>
#include <QtWebEngineWidgets/QWebEngineView>

// Runs EpubController, bare in one test and through its QML type in the others, against a reader
// page in a real web engine, and checks the outcome by asking the page itself with scripts. The
// five tests share one engine, while open() replaces the host and the view item for a book and a
// layout. open() has to come before makeController(), which takes the model, layout, direction and
// view item from what open() left behind. Scripts reach the page as queued jobs, so a test waits
// with settle(), or on a count of open answers, before it trusts what the page shows.
Q_IMPORT_QML_PLUGIN(PaperloomDesktopPlugin)
Q_IMPORT_QML_PLUGIN(EpubReaderPlugin)

namespace {

// The sample books' EPUB folder.
QString sampleEpubDir()
{
    return SampleBooks::path(QStringLiteral("epub"));
}

} // namespace

// Qt Test runs the private slots as test functions, with initTestCase() before them and
// cleanupTestCase() after. Because the class stands in a source file, its meta-object code comes
// in through the .moc include at the end of the file.
class TestEpubControllerPage : public QObject
{
    Q_OBJECT

private:
    ReaderPageHost *m_host = nullptr;
    QQmlEngine *m_engine = nullptr;
    // Made anew by open() over the current host. Controllers get it as a plain pointer, so none
    // may be used past the next open(); the tests keep their controllers as locals, which are gone
    // by then.
    PageViewItem *m_viewItem = nullptr;
    // Parsed chapters by path, filled by the chapterReady signal as chapters load. Looking up a
    // chapter that has not been loaded gives a default node, whose clip list is empty.
    QHash<QString, EpubChapterParseNode> m_nodes;

    // Answers false when the book does not open, the page does not load, or the character counts
    // are still empty after 20 seconds. Callers can therefore take the counts as non-empty, which
    // the search for the longest chapter and the division by the total rely on.
    bool open(const QString &file, ReaderPageHost::Layout layout, bool rtl = false)
    {
        delete m_host;
        m_host = new ReaderPageHost(1, this);
        m_nodes.clear();
        if (!m_host->openBook(sampleEpubDir() + QLatin1Char('/') + file))
            return false;
        // Connected before the tests load any chapter, so that the nodes of those chapters are
        // caught.
        connect(m_host->model(), &EpubDataModel::chapterReady, this,
                [this](const QString &path, const EpubChapterParseNode &node) { m_nodes.insert(path, node); });
        // Layout and direction, and for right-to-left books the width and the style properties,
        // are set before loadPage(), so the load finds them in place.
        m_host->layout = layout;
        m_host->rtl = rtl;
        if (rtl) {
            m_host->viewWidth = 600;
            m_host->extraProperties.insert("--PLM__direction", "paperloom-direction-rtl");
            m_host->extraProperties.insert("--PLM__pageDirection", "paperloom-pages-rtl");
        }
        if (!m_host->loadPage())
            return false;
        delete m_viewItem;
        m_viewItem = new PageViewItem(m_host, m_engine);
        // The order matters: newQObject() hands an object to the JavaScript garbage collector
        // unless its ownership was set explicitly before. This class deletes the item itself, so a
        // collected one would be deleted twice.
        QJSEngine::setObjectOwnership(m_viewItem, QJSEngine::CppOwnership);
        m_engine->newQObject(m_viewItem);
        // Statistics (characters per chapter) are in before positions are worked out.
        QDeadlineTimer deadline(20000);
        // qWait() keeps the event loop turning, which lets the counts arrive while the loop polls;
        // a plain sleep would hold up the very events it waits for.
        while (m_host->model()->characterCountsPerChapter().isEmpty() && !deadline.hasExpired())
            QTest::qWait(20);
        return !m_host->model()->characterCountsPerChapter().isEmpty();
    }

    // The QML controller over the host's book and page.
    QObject *makeController()
    {
        // The caller owns the controller that comes back and gets null, with the component's
        // errors logged, when it cannot be created. The three models made here belong to the test
        // object instead, so they outlive the controller that refers to them.
        QQmlComponent component(m_engine);
        component.setData("import EpubReader\nEpubController {}", QUrl(QStringLiteral("qrc:/test/Controller.qml")));
        auto *toc = new TableOfContentsModel(this);
        auto *highlights = new BookHighlightsModel(this);
        auto *voices = new RemoteTtsVoicesModel(this);
        // Initial properties are in place before creation completes, so the component's start-up
        // code already finds the models.
        QObject *controller = component.createWithInitialProperties(
            {{"epubDataModel", QVariant::fromValue<QObject *>(m_host->model())},
             {"tocModel", QVariant::fromValue<QObject *>(toc)},
             {"highlightsModel", QVariant::fromValue<QObject *>(highlights)},
             {"remoteVoicesModel", QVariant::fromValue<QObject *>(voices)},
             {"languageCode", "en"}});
        if (!controller) {
            qWarning() << component.errors();
            return nullptr;
        }
        // Layout, direction and view item are set first and the job queue is switched on last, so
        // a job that starts at once meets a controller that is fully set up.
        controller->setProperty("isVerticalScrollingEnabled", m_host->layout == ReaderPageHost::Layout::Scrolled);
        controller->setProperty("isRtl", m_host->rtl);
        controller->setProperty("mainWebView", QVariant::fromValue<QObject *>(m_viewItem));
        controller->setProperty("jobQueueEnabled", true);
        return controller;
    }

    // The chapter's entry as the document view keeps it, from the page's sizes.
    QVariantMap entryFor(int index)
    {
        // The chapter must be loaded already, since the script reads the size of its frame
        // element. The sizes are those of the moment: an entry taken before the frame changes size
        // no longer fits it.
        const QString name = ReaderPageHost::frameName(index);
        const QVariantMap size = m_host->run(QStringLiteral("(function(){var f=document.getElementById('%1');"
                                                            "return {width: f.offsetWidth, height: f.offsetHeight};})()")
                                                 .arg(name)).toMap();
        return {{"index", index}, {"name", name}, {"width", size.value("width")}, {"height", size.value("height")},
                {"ready", true}, {"isVerticalScrollingEnabled", m_host->layout == ReaderPageHost::Layout::Scrolled},
                {"isRtl", m_host->rtl}, {"isOffscreen", false},
                {"visibleRange", QVariantMap{{"startOffset", -1}, {"endOffset", -1}}}};
    }

    // Untyped QML functions take and return QVariant, so the arguments are passed as QVariant
    // whatever they hold. The result stays an invalid QVariant if no method of that name and
    // argument count exists.
    static QVariant call(QObject *object, const char *method, QVariantList args = {})
    {
        QVariant result;
        QGenericArgument a[6];
        // Q_ARG keeps only a pointer to the value; args, held by value, keeps those values alive
        // through the call. Slots left unset end the argument list, and arguments past the sixth
        // are dropped.
        for (int i = 0; i < args.size() && i < 6; ++i)
            a[i] = Q_ARG(QVariant, args[i]);
        QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVariant, result), a[0], a[1], a[2], a[3], a[4], a[5]);
        return result;
    }

    // Waits for the queue to be idle.
    static bool settle(EpubController *controller, int ms = 10000)
    {
        QDeadlineTimer deadline(ms);
        while ((controller->isJobRunning() || controller->queuedJobCount() > 0) && !deadline.hasExpired())
            QTest::qWait(10);
        // A finished job can lead to another one being posted. The extra 50 ms gives that a chance
        // to happen, and the state is then read afresh, so false means that work is still going on
        // and not just that the deadline passed.
        QTest::qWait(50);
        return !controller->isJobRunning() && controller->queuedJobCount() == 0;
    }

private slots:
    void initTestCase()
    {
        m_engine = new QQmlEngine(this);
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_engine->addImportPath(QStringLiteral(PAPERLOOM_QML_IMPORT_DIR));
    }

    void cleanupTestCase()
    {
        delete m_viewItem;
        delete m_host;
    }

    void jobsReachChapterFrames()
    {
        QVERIFY(open("moby-dick.epub", ReaderPageHost::Layout::Scrolled));
        QVERIFY(m_host->loadChapter(2));
        QVERIFY(m_host->loadChapter(3));
        EpubController controller;
        // The controller lives on the stack, so the garbage collector must never get to delete it;
        // C++ ownership is set before newQObject() for that reason.
        QJSEngine::setObjectOwnership(&controller, QJSEngine::CppOwnership);
        m_engine->newQObject(&controller);
        controller.setMainWebView(m_viewItem);
        controller.setJobQueueEnabled(true);

        QMap<QString, QVariant> answers;
        int pending = 0;
        auto post = [&](const QString &tag, const QString &frame, const QString &script) {
            ++pending;
            controller.postJsJob(frame, script, [&, tag](const QVariant &v) {
                answers.insert(tag, v.isValid() ? v : QVariant(QStringLiteral("<none>")));
                --pending;
            });
        };
        const QString path2 = m_host->model()->chapterPathForSpineIndex(2);
        const QString path3 = m_host->model()->chapterPathForSpineIndex(3);
        // Two jobs with the same script and different frame names: the answers can differ only by
        // the document that ran them, which shows that each went to its own chapter.
        post("two", controller.frameNameFromIndex(2), "Paperloom.Common && String(document.location.href)");
        post("three", controller.frameNameFromIndex(3), "Paperloom.Common && String(document.location.href)");
        // A member the chapter scripts lack: the guard answers nothing.
        post("guarded", controller.frameNameFromIndex(2), "Paperloom.NoSuchPart.call()");
        // No frame of that name: the main frame runs it.
        post("fallback", controller.frameNameFromIndex(40), "typeof removeFrame");
        // Values with quotes as data, into a chapter.
        post("data", controller.frameNameFromIndex(3),
             controller.scriptCall("Paperloom.Common.getElementByLinkName", {QStringLiteral("x\"');</script>")})
                 + QStringLiteral("'survived'"));
        QTRY_COMPARE_WITH_TIMEOUT(pending, 0, 20000);
        // The address holds the path percent-encoded with its slashes kept, so the expected ending
        // is encoded alike: "a b/c.xhtml" becomes "a%20b/c.xhtml".
        QVERIFY2(answers.value("two").toString().endsWith(QString(QUrl::toPercentEncoding(path2, "/"))),
                 qPrintable(answers.value("two").toString()));
        QVERIFY(answers.value("three").toString().endsWith(QString(QUrl::toPercentEncoding(path3, "/"))));
        QCOMPARE(answers.value("guarded").toString(), QStringLiteral("<none>"));
        QCOMPARE(answers.value("fallback").toString(), QStringLiteral("function"));
        QCOMPARE(answers.value("data").toString(), QStringLiteral("survived"));

        // A chapter whose frame exists but whose document has not loaded: skipped.
        const QString name = ReaderPageHost::frameName(5);
        // Held before the frame is added, so that the frame exists while its document is still
        // waiting.
        m_host->holdChapter(5);
        m_host->run(QStringLiteral("loadChapterIndexAtBottomAndReturnHeight(%1);")
                        .arg(jsonText(QVariantMap{{"frameName", name}, {"chapterUrl", m_host->chapterUrl(5)}})));
        // Has to stand before the job is posted. Qt Test also fails the test if the message never
        // comes, so this line checks that the skip is reported.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("hasn't loaded yet, skipping: Paperloom.Common && 'loaded'"));
        post("loading", name, "Paperloom.Common && 'loaded'");
        QTRY_COMPARE_WITH_TIMEOUT(pending, 0, 20000);
        QCOMPARE(answers.value("loading").toString(), QStringLiteral("<none>"));
        m_host->release();
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            post("loaded", name, "Paperloom.Common && 'loaded'");
            QTRY_COMPARE_WITH_TIMEOUT(pending, 0, 20000);
            if (answers.value("loaded").toString() == QStringLiteral("loaded"))
                break;
            QTest::qWait(50);
        }
        QCOMPARE(answers.value("loaded").toString(), QStringLiteral("loaded"));
        QCOMPARE(m_host->bridge()->count("error"), 0);
    }

    void navigationCfiComesIntoView()
    {
        QVERIFY(open("georgia-cfi.epub", ReaderPageHost::Layout::Scrolled));
        const int index = m_host->model()->spineIndexForChapterPath("EPUB/georgia.xhtml");
        QVERIFY(index >= 0);
        QVERIFY(m_host->loadChapter(index));
        std::unique_ptr<QObject> controller(makeController());
        QVERIFY(controller);
        // There is no document view in this test to keep the list of loaded chapters, so it is
        // handed over by hand; the entry needs the chapter's frame, which is why it follows
        // loadChapter().
        controller->setProperty("loadedChaptersMetaInfo", QVariantList{entryFor(index)});
        // The steps before "!" lead through the package document to the chapter, those after it to
        // a text node, and 2180 is the character offset there. The brackets at the end assert the
        // text on both sides of that point: "for" before it and " taxation" after it.
        const QString cfi = "epubcfi(/6/4[ct]!/4/2[d10e42]/24[d10e209]/4[d10e214]/3:2180[for,%20taxation])";
        // The page starts at the top, so the scrolling found later comes from the controller's
        // jump.
        QVERIFY(m_host->run("window.scrollY").toDouble() < 1);
        call(controller.get(), "ensureChapterVisible", {index, 0, cfi, QString(), -1, false});
        QVERIFY(settle(qobject_cast<EpubController *>(controller.get())));
        // The text the CFI asserts lies on the screen now.
        const QVariantMap place = m_host->run(QStringLiteral(
            "(function(){var f=document.getElementById('%1');var w=f.contentWindow;"
            "var r=w.Paperloom.CFI.getCFI(%2).toRange();var b=r.getBoundingClientRect();"
            "var top=f.getBoundingClientRect().top+b.top;"
            "var n=r.startContainer;return {top: top, height: window.innerHeight, scrolled: window.scrollY,"
            "text: n.data.substring(r.startOffset, r.startOffset + 12)};})()")
                                              .arg(ReaderPageHost::frameName(index), jsonText(cfi)))
                                     .toMap();
        QVERIFY2(place.value("scrolled").toDouble() > 100, qPrintable(jsonText(place)));
        // The range's top is measured inside the chapter's frame and the frame's top in the
        // window, so their sum is the place in the window: a frame at -5000 with the text at 5200
        // puts it at 200. The -1 leaves room for fractions of a pixel.
        QVERIFY2(place.value("top").toDouble() >= -1 && place.value("top").toDouble() < place.value("height").toDouble(),
                 qPrintable(jsonText(place)));
        QVERIFY(place.value("text").toString().startsWith(QStringLiteral(" taxation")));
    }

    void readingPositionAfterPaging()
    {
        QVERIFY(open("moby-dick.epub", ReaderPageHost::Layout::Paged));
        // The longest chapter, so that there are pages to turn.
        const QList<quint64> counts = m_host->model()->characterCountsPerChapter();
        // The strict comparison keeps the first of several equally long chapters.
        int index = 0;
        for (int i = 0; i < counts.size(); ++i)
            if (counts.at(i) > counts.at(index))
                index = i;
        m_host->readingChapter = index;
        QVERIFY(m_host->loadChapter(index));
        std::unique_ptr<QObject> owner(makeController());
        QVERIFY(owner);
        auto *controller = qobject_cast<EpubController *>(owner.get());
        const QVariantMap entry = entryFor(index);
        const double width = entry.value("width").toDouble();
        // Two page turns need three pages: with a view 800 wide, the positions are 0, 800 and
        // 1600, and a chapter 2400 wide just holds the last one.
        QVERIFY2(width >= 3 * m_host->viewWidth, qPrintable(jsonText(entry)));
        owner->setProperty("loadedChaptersMetaInfo", QVariantList{entry});
        owner->setProperty("epubReady", true);
        QObject *position = owner->property("readingPosition").value<QObject *>();
        QVERIFY(position);
        // The QML layer reads the 64-bit counts as an array with a length.
        QCOMPARE(controller->numberList(QVariant::fromValue(counts)).size(), counts.size());
        QQmlExpression direct(m_engine->contextForObject(owner.get()), owner.get(),
                              QStringLiteral("String(epubDataModel.characterCountsPerChapter().length)"));
        QQmlExpression throughList(m_engine->contextForObject(owner.get()), owner.get(),
                                   QStringLiteral("numberList(epubDataModel.characterCountsPerChapter()).length"));
        // The length read directly is only logged, as it depends on how the engine converts the
        // list; the one through numberList() is what the test requires.
        qInfo() << "characterCountsPerChapter() length as QML reads it:" << direct.evaluate()
                << "through numberList:" << throughList.evaluate();
        QCOMPARE(throughList.evaluate().toInt(), counts.size());
        QCOMPARE(call(position, "chapterWeights").toMap().value("counts").toList().size(), counts.size());

        // Page on twice, as the page buttons do.
        for (int i = 0; i < 2; ++i) {
            call(owner.get(), "calculateAndScrollToNewViewPageInReflowablePaginatedMode",
                 {controller->scrollPositionX() + m_host->viewWidth});
            QVERIFY(settle(controller));
            // Nothing else here reports the page's scrolling back to the controller. Without this
            // line the second turn would start from the old position and ask for the same page
            // again.
            controller->setScrollPositionX(m_host->run("readingScrollLeft()").toDouble());
        }
        const double x = controller->scrollPositionX();
        QCOMPARE(x, 2.0 * m_host->viewWidth);
        call(position, "calculateAndUpdateReadingPosition", {x, 0, QVariant()});
        QVERIFY(settle(controller));
        QTRY_VERIFY(!position->property("cfi").toString().isEmpty());
        const QString cfi = position->property("cfi").toString();
        QCOMPARE(position->property("chapterIndex").toInt(), index);
        const double ratio = x / width;
        double before = 0, total = 0;
        for (int i = 0; i < counts.size(); ++i) {
            total += counts.at(i);
            if (i < index)
                before += counts.at(i);
        }
        // Chapters weigh by their characters. With counts 1000, 3000 and 1000, halfway through the
        // second chapter gives (1000 + 3000 * 0.5) / 5000 * 100 = 50 percent, and currentPage,
        // counted in tenths of a percent, is then 500.
        const double percent = (before + counts.at(index) * ratio) / total * 100;
        QVERIFY(qAbs(position->property("readingProgressInPercent").toDouble() - percent) < 1e-6);
        QCOMPARE(position->property("currentPage").toInt(), qRound(percent * 10));
        // Here chapters count alike whatever their length: halfway through the second of three
        // gives (1 + 0.5) / 3 = 0.5.
        QVERIFY(qAbs(position->property("pagePositionInBook").toDouble() - (index + ratio) / counts.size()) < 1e-9);

        // Back to the start of the chapter, then to the CFI: the same page.
        call(owner.get(), "calculateAndScrollToNewViewPageInReflowablePaginatedMode", {0});
        QVERIFY(settle(controller));
        controller->setScrollPositionX(m_host->run("readingScrollLeft()").toDouble());
        QCOMPARE(controller->scrollPositionX(), 0.0);
        position->setProperty("currentPage", -1);
        call(owner.get(), "ensureChapterVisible", {index, 0, cfi, QString(), -1, false});
        QVERIFY(settle(controller));
        // The round trip is exact: the CFI taken on the third page leads back to that page's left
        // edge, not merely to somewhere near it.
        QCOMPARE(m_host->run("readingScrollLeft()").toDouble(), x);
    }

    void rightToLeftPositionsGrowLeftward()
    {
        QVERIFY(open("regime-anticancer-arabic.epub", ReaderPageHost::Layout::Paged, true));
        const QList<quint64> counts = m_host->model()->characterCountsPerChapter();
        int index = 0;
        for (int i = 0; i < counts.size(); ++i)
            if (counts.at(i) > counts.at(index))
                index = i;
        m_host->readingChapter = index;
        QVERIFY(m_host->loadChapter(index));
        std::unique_ptr<QObject> owner(makeController());
        QVERIFY(owner);
        auto *controller = qobject_cast<EpubController *>(owner.get());
        const QVariantMap entry = entryFor(index);
        owner->setProperty("loadedChaptersMetaInfo", QVariantList{entry});
        QObject *position = owner->property("readingPosition").value<QObject *>();
        QVERIFY(entry.value("width").toDouble() >= 2 * m_host->viewWidth);
        double last = -1;
        double lastLeft = 1e9;
        for (int page = 0; page < 3; ++page) {
            // Positions are asked for as positive numbers in a right-to-left book too: 0, 600 and
            // 1200 with the width of 600 that open() sets.
            call(owner.get(), "calculateAndScrollToNewViewPageInReflowablePaginatedMode", {page * m_host->viewWidth});
            QVERIFY(settle(controller));
            const double x = m_host->run("readingScrollLeft()").toDouble();
            controller->setScrollPositionX(x);
            const QVariantMap r = call(position, "calculateReadingPosition", {x, 0, QVariant()}).toMap();
            QCOMPARE(r.value("chapterIndex").toInt(), index);
            QVERIFY(r.value("pagePositionInBook").toDouble() > last);
            last = r.value("pagePositionInBook").toDouble();
            // The page shown lies further left as positions grow.
            const double left = m_host->run(QStringLiteral("document.getElementById('%1').getBoundingClientRect().left")
                                                .arg(ReaderPageHost::frameName(index))).toDouble();
            // The frame slides to the right as reading goes on, so its left edge grows: a frame
            // 2400 wide in a view of 600 would go from -1800 to -1200 to -600. The first page has
            // nothing to be compared with.
            QVERIFY2(page == 0 || left > lastLeft, qPrintable(QStringLiteral("%1 %2").arg(left).arg(lastLeft)));
            lastLeft = left;
        }
    }

    void mediaOverlayClipsInThePage()
    {
        QVERIFY(open("moby-dick-mo.epub", ReaderPageHost::Layout::Scrolled));
        std::unique_ptr<QObject> owner(makeController());
        QVERIFY(owner);
        auto *controller = qobject_cast<EpubController *>(owner.get());
        int index = -1;
        QList<SmilChapterEntry> clips;
        // Clips are known only once a chapter has been loaded and parsed, so chapters are loaded
        // in turn until one has at least three. Those passed over are removed again, which leaves
        // the chosen chapter as the one loaded.
        for (int i = 0; i < m_host->model()->chaptersCount() && index < 0; ++i) {
            QVERIFY(m_host->loadChapter(i));
            clips = m_nodes.value(m_host->model()->chapterPathForSpineIndex(i)).smilEntries;
            if (clips.size() >= 3)
                index = i;
            else
                m_host->removeChapter(i);
        }
        QVERIFY(index >= 0);
        // The clips are given to the controller before placeChapter() is called, as the offsets
        // waited for below belong to these entries.
        controller->setSmilEntriesForChapterIndex(index, clips);
        owner->setProperty("loadedChaptersMetaInfo", QVariantList{entryFor(index)});
        QObject *narration = owner->property("narration").value<QObject *>();
        QVERIFY(narration);
        QMetaObject::invokeMethod(narration, "placeChapter", Q_ARG(QVariant, index),
                                  Q_ARG(QVariant, ReaderPageHost::frameName(index)));
        QTRY_VERIFY_WITH_TIMEOUT(controller->hasSmilFragmentOffsets(index), 10000);
        // The clip found at an offset is the one whose element holds it.
        for (int k = 0; k < clips.size(); ++k) {
            SmilChapterEntry clip = clips.at(k);
            clip.chapterIndex = index;
            const int offset = controller->smilEntryOffset(clip);
            QVERIFY(offset >= 0);
            // One character past the clip's start, so that the lookup is not made on the border
            // with the clip before it.
            const int inside = offset + 1;
            const SmilChapterEntry found = controller->smilEntryAtOffset(index, inside);
            // The page gives the expected answer independently: from the text at that offset it
            // climbs through the parents to the nearest element whose id is one of the chapter's
            // clip ids. An empty string means that no such element was found.
            const QString holder = m_host->runInChapter(index, QStringLiteral(
                "(function(){var r=Paperloom.RangeOffsetUtils.createRangeByOffsets(%1,%2);var n=r.startContainer;"
                "var ids=%3;while(n&&!(n.id&&ids.indexOf(n.id)>=0))n=n.parentNode;return n?n.id:'';})()")
                .arg(inside).arg(inside + 1).arg(jsonText(controller->smilFragmentIds(index)))).toString();
            QCOMPARE(found.fragmentId, holder);
        }
        // A clip reported playing (the book's audio is not here: the player's
        // signal is given as the store would) marks its element and stays in view.
        const PlayerIdType player = owner->property("playerId").value<PlayerIdType>();
        QVERIFY(player.playerId >= 0);
        SmilChapterEntry late = clips.at(clips.size() - 1);
        late.chapterIndex = index;
        emit MediaStore::instance()->playerPlaying(player, late);
        QVERIFY(owner->property("isMediaPlaying").toBool());
        QVERIFY(settle(controller));
        // The ids of all marked elements are joined, so equality also shows that no other element
        // carries the mark.
        QTRY_COMPARE(m_host->runInChapter(index, "Array.prototype.map.call(document.getElementsByClassName("
                                                 "'-epub-media-overlay-active'),function(e){return e.id}).join()")
                         .toString(),
                     late.fragmentId);
        QMetaObject::invokeMethod(narration, "keepInView", Q_ARG(QVariant, QVariant::fromValue(late)), Q_ARG(QVariant, true));
        QVERIFY(settle(controller));
        // The first settle() may return before later effects of the scrolling have posted their
        // jobs; after the pause the second one waits for those too.
        QTest::qWait(200);
        QVERIFY(settle(controller));
        const QVariantMap where = m_host->run(QStringLiteral(
            "(function(){var f=document.getElementById('%1');var e=f.contentDocument.getElementById(%2);"
            "var top=f.getBoundingClientRect().top+e.getBoundingClientRect().top;return {top: top, h: window.innerHeight};})()")
            .arg(ReaderPageHost::frameName(index), jsonText(late.fragmentId))).toMap();
        QVERIFY2(where.value("top").toDouble() >= -1 && where.value("top").toDouble() < where.value("h").toDouble(),
                 qPrintable(jsonText(where)));
    }
};

int main(int argc, char **argv)
{
    return runReaderPageTest<TestEpubControllerPage>(argc, argv);
}

#include "tst_epubcontrollerpage.moc"
