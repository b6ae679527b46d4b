// The controller's script queue and media-overlay tables against a stand-in
// page, and the wheel-event interceptor in an offscreen window.

#include "epubcontroller.h"
#include "eventinterceptor.h"
#include "fakepagerunner.h"

#include <QtGui/QWheelEvent>
#include <QtQml/QJSEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

namespace {

// The end is fixed at begin + 1000, so two calls with the same arguments give entries that are
// equal in each field set here. The lookups in nextAndPrevious() depend on that: a clip stored
// with begin 100 has to be asked for with begin 100 again.
SmilChapterEntry clip(const QString &id, int chapter, qint64 begin = 0, const QString &audio = QStringLiteral("a.mp3"))
{
    SmilChapterEntry e;
    e.fragmentId = id;
    e.audioSrc = audio;
    e.clipBegin = begin;
    e.clipEnd = begin + 1000;
    e.chapterIndex = chapter;
    return e;
}

// Counts events in event() itself. QCoreApplication::sendEvent() runs event filters before
// event(), so a filter that consumes an event leaves the counter unchanged, and that is how
// eventInterceptor() tells a diverted event from a delivered one.
class CountingItem : public QQuickItem
{
public:
    int wheels = 0;
    int presses = 0;
    int keys = 0;
    int hovers = 0;

protected:
    bool event(QEvent *e) override
    {
        // Counted input is answered here and never reaches the QQuickItem handlers. Everything
        // else must still go to the base class, which needs its own events to work as an item.
        switch (e->type()) {
        case QEvent::Wheel: ++wheels; e->accept(); return true;
        case QEvent::MouseButtonPress: ++presses; e->accept(); return true;
        case QEvent::KeyPress: ++keys; e->accept(); return true;
        case QEvent::HoverEnter: ++hovers; return true;
        default: return QQuickItem::event(e);
        }
    }
};

} // namespace

// QtTest runs each private slot as a test, and a slot with a _data partner once for each row. The
// tests build their own controllers, so no queue or table carries over. A plain QCOMPARE right
// after a call asserts what happened synchronously; QTRY_COMPARE spins the event loop and is used
// where answers arrive on a later turn.
class TestEpubController : public QObject
{
    Q_OBJECT

private:
    // Ties a controller to a fake page through a runner, and records callback results in a script
    // array. A test chooses when to set the view and enable the queue, since both are needed
    // before a job starts.
    struct Fixture
    {
        Fixture()
        {
            controller = new EpubController;
            auto owned = std::make_unique<FakePageRunner>(&page);
            // The raw pointer has to be taken before the move, which leaves the unique_ptr empty.
            // The controller owns the runner from then on, so this pointer is valid only as long
            // as the controller is.
            runner = owned.get();
            controller->setScriptRunner(std::move(owned));
            // Callbacks written in script get their results through this engine.
            QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
            // The C++ ownership set just before matters because the controller has no parent: the
            // engine could otherwise treat the wrapped object as its own and delete it during
            // garbage collection, ahead of the destructor below.
            engine.globalObject().setProperty(QStringLiteral("controller"), engine.newQObject(controller));
            // The recorder looks at arguments.length, so a callback called without an argument
            // gives "a:none", which differs from one called with a value. Results are written as
            // JSON: the number 1 gives a:1, while the string x gives a:"x" with its quotes.
            engine.evaluate(QStringLiteral("var calls = [];"
                                           "function recorder(tag) { return function () {"
                                           "  calls.push(tag + ':' + (arguments.length === 0 ? 'none' : JSON.stringify(arguments[0])));"
                                           "}; }"));
        }
        // Runs before the members are destroyed, so the page, the engine and the view all outlive
        // the controller and the script callbacks it may still hold.
        ~Fixture() { delete controller; }

        void post(const QString &frame, const QString &script, const QString &tag)
        {
            // recorder(...) is evaluated here and returns a function, which becomes the job's
            // callback. jsonText() turns the tag into a quoted script literal.
            controller->postJsJob(frame, script,
                                  engine.evaluate(QStringLiteral("recorder(%1)").arg(EpubController::jsonText(tag))));
        }
        QStringList calls() { return engine.evaluate(QStringLiteral("calls")).toVariant().toStringList(); }

        FakePage page;
        FakePageRunner *runner = nullptr;
        EpubController *controller = nullptr;
        QJSEngine engine;
        FakeWebView view;
    };

private slots:
    void jobsWaitForQueueAndView()
    {
        Fixture f;
        QSignalSpy enabledSpy(f.controller, &EpubController::jobQueueEnabledChanged);
        f.post("", "record(1); 1", "a");
        f.post("", "record(2); 2", "b");
        QCOMPARE(f.runner->ran.size(), 0);
        f.controller->setJobQueueEnabled(true);
        QCOMPARE(enabledSpy.size(), 1);
        f.controller->setJobQueueEnabled(true);
        QCOMPARE(enabledSpy.size(), 1);
        // ignoreMessage() also demands the message: the test fails if the warning never comes. It
        // must be registered before the call that causes it.
        QTest::ignoreMessage(QtWarningMsg, "EpubController::tryRunningTheNextCommand: webView is not set.");
        f.post("", "record(3); 3", "c");
        QCOMPARE(f.runner->ran.size(), 0);
        QSignalSpy viewSpy(f.controller, &EpubController::webViewChanged);
        f.controller->setMainWebView(&f.view);
        QCOMPARE(viewSpy.size(), 1);
        f.controller->setMainWebView(&f.view);
        QCOMPARE(viewSpy.size(), 1);
        // Setting the view starts one job although three are queued. The other two wait for the
        // answer to the one before, and those answers come only once the event loop runs.
        QCOMPARE(f.runner->ran.size(), 1);
        QTRY_COMPARE(f.calls(), (QStringList{"a:1", "b:2", "c:3"}));
        // Each script logs its number once, so the log shows that waiting jobs were neither lost,
        // repeated nor reordered. The callback list alone would not show a script that ran twice.
        QCOMPARE(f.page.evaluate("mainLog").toList(), (QVariantList{1, 2, 3}));
        QVERIFY(!f.controller->isJobRunning());
    }

    void nextJobStartsOnlyAfterCallback()
    {
        Fixture f;
        // With answers held, a job stays running until answerNext(), which completes the oldest
        // pending one synchronously. That allows exact checks between the steps.
        f.runner->holdAnswers = true;
        f.controller->setMainWebView(&f.view);
        f.controller->setJobQueueEnabled(true);
        QStringList order;
        // Job 1 starts inside this call, because the queue is enabled and idle, but its callback
        // waits for answerNext(). Job 2 is therefore queued before the callback posts job 3,
        // giving the order 1, 2, 3.
        f.controller->postJsJob(QString(), "1", [&](const QVariant &v) {
            order << QStringLiteral("cb1:%1").arg(v.toInt());
            // Still one job started: the second waits for this callback to return.
            order << QStringLiteral("started:%1").arg(f.runner->ran.size());
            // A job posted from inside a callback goes behind those already queued.
            f.controller->postJsJob(QString(), "3", [&](const QVariant &v) { order << QStringLiteral("cb3:%1").arg(v.toInt()); });
        });
        f.controller->postJsJob(QString(), "2", [&](const QVariant &v) { order << QStringLiteral("cb2:%1").arg(v.toInt()); });
        QCOMPARE(f.runner->ran.size(), 1);
        QVERIFY(f.controller->isJobRunning());
        f.runner->answerNext();
        // Job 2 was started by the first answer, after the callback returned: inside the callback
        // the count was still 1, here it is 2.
        QCOMPARE(f.runner->ran.size(), 2);
        f.runner->answerNext();
        f.runner->answerNext();
        QCOMPARE(order, (QStringList{"cb1:1", "started:1", "cb2:2", "cb3:3"}));
        // A two-argument job still holds the queue until its script completes.
        f.controller->postJsJob(QString(), QStringLiteral("4"));
        f.controller->postJsJob(QString(), "5", [&](const QVariant &v) { order << QStringLiteral("cb5:%1").arg(v.toInt()); });
        // One pending answer means only job 4 has started. Without a callback it still occupies
        // the queue, so the first answer below ends job 4 and the second ends job 5.
        QCOMPARE(f.runner->pending.size(), 1);
        f.runner->answerNext();
        f.runner->answerNext();
        QCOMPARE(order.last(), QStringLiteral("cb5:5"));
    }

    void callbacksGetOneArgumentOrNone()
    {
        Fixture f;
        f.controller->setMainWebView(&f.view);
        f.controller->setJobQueueEnabled(true);
        f.post("", "({a: 'x', n: 2})", "object");
        f.post("", "undefined", "undefined");
        // A script that throws ends its job like one that returns undefined: the callback runs
        // without an argument, and the error is not passed on.
        f.post("", "throw new Error('boom')", "error");
        f.controller->postJsJob(QString(), QStringLiteral("record('not a function')"), QJSValue(42));
        f.controller->postJsJob(QString(), QStringLiteral("7"), f.engine.evaluate("(function () { throw new Error('cb'); })"));
        f.post("", "'after'", "after");
        // The jobs with a non-callable callback and with a throwing one leave no entry. The
        // "after" entry proves that neither of them stalled the queue.
        QTRY_COMPARE(f.calls(), (QStringList{"object:{\"a\":\"x\",\"n\":2}", "undefined:none", "error:none", "after:\"after\""}));
    }

    void chapterJobsAreGuardedSkippedOrFallBack()
    {
        Fixture f;
        // The first flag says whether the frame has loaded, the second whether its scripts are
        // there. The three frames cover ready, not loaded, and loaded without scripts.
        f.page.addFrame("chapter-frame-3", true, true);
        f.page.addFrame("chapter-frame-4", false, false);
        f.page.addFrame("chapter-frame-5", true, false);
        f.controller->setMainWebView(&f.view);
        f.controller->setJobQueueEnabled(true);
        f.post("chapter-frame-3", "Paperloom.Common.ping()", "loaded");
        // Not loaded yet: skipped, callback without argument on a later turn.
        f.post("chapter-frame-4", "Paperloom.Common.ping()", "loading");
        QVERIFY(f.calls().isEmpty());
        // Loaded but its scripts not there yet: the guard answers undefined.
        f.post("chapter-frame-5", "Paperloom.Common.ping()", "noscripts");
        // A member the page does not have: the guard again.
        f.post("chapter-frame-3", "Paperloom.Missing.call()", "nomember");
        // No such frame: the script runs in the main frame, unwrapped.
        f.post("chapter-frame-9", "record('fallback'); 'main'", "fallback");
        QTRY_COMPARE(f.calls(), (QStringList{"loaded:\"pong:chapter-frame-3\"", "loading:none", "noscripts:none",
                                             "nomember:none", "fallback:\"main\""}));
        // Only the fallback job wrote to the main frame. Had a skipped or guarded job been
        // redirected there as well, its script would have run in the wrong document.
        QCOMPARE(f.page.evaluate("mainLog").toList(), QVariantList{"fallback"});
        // The not-loaded frame was never evaluated in.
        const QString frameLog = EpubController::jsonText(f.page.evaluate("frameLog"));
        QVERIFY(!frameLog.contains("chapter-frame-4"));
        QVERIFY(frameLog.contains("chapter-frame-5"));
    }

    // These names are refused outright, unlike chapter-frame-9 in the test above, which is well
    // formed but absent and so falls back to the main frame. The number 99999999999 is all digits
    // but exceeds the int limit of 2147483647.
    void frameNamesOutsideTheFormsRunNothing_data()
    {
        QTest::addColumn<QString>("frameName");
        QTest::newRow("other word") << "sidebar";
        QTest::newRow("letters") << "chapter-frame-x";
        QTest::newRow("script in name") << "chapter-frame-1');record('x";
        QTest::newRow("trailing") << "chapter-frame-1 ";
        QTest::newRow("too large") << "chapter-frame-99999999999";
        QTest::newRow("prefix only") << "chapter-frame-";
    }
    void frameNamesOutsideTheFormsRunNothing()
    {
        QFETCH(QString, frameName);
        Fixture f;
        f.controller->setMainWebView(&f.view);
        f.controller->setJobQueueEnabled(true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing to run a script in a frame of that name"));
        f.post(frameName, "record('ran'); 1", "bad");
        f.post("", "2", "next");
        QVERIFY(f.calls().isEmpty());
        // A refused job still completes, without an argument and in its place in the queue. A
        // caller waiting for its callback would otherwise hang, and so would the jobs behind it.
        QTRY_COMPARE(f.calls(), (QStringList{"bad:none", "next:2"}));
        // Just the "next" script reached the runner, so the refused one was run neither in a frame
        // nor in the main page.
        QCOMPARE(f.runner->ran.size(), 1);
        QVERIFY(f.page.evaluate("mainLog").toList().isEmpty());
    }

    void valuesReachScriptsAsData_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("quotes") << QVariant(QStringLiteral("it's \"quoted\" `tick`"));
        QTest::newRow("closing call") << QVariant(QStringLiteral("x'); record('injected'); ('"));
        // U+2028 and U+2029 may stand raw in JSON, but older script engines treat them as line
        // ends inside a string literal, which would break the call. Backslashes and newlines need
        // escaping for the same reason.
        QTest::newRow("backslashes and lines") << QVariant(QStringLiteral("a\\b\nc\u2028d\u2029e</script>"));
        QTest::newRow("object") << QVariant(QVariantMap{{"k\"ey", "v'al"}, {"n", 3}});
        QTest::newRow("list") << QVariant(QVariantList{"a\"", 1, true});
    }
    void valuesReachScriptsAsData()
    {
        QFETCH(QVariant, value);
        Fixture f;
        f.controller->setMainWebView(&f.view);
        f.controller->setJobQueueEnabled(true);
        const QString script = f.controller->scriptCall(QStringLiteral("record"), {value});
        bool done = false;
        f.controller->postJsJob(QString(), script, [&](const QVariant &) { done = true; });
        QTRY_VERIFY(done);
        const QVariantList log = f.page.evaluate("mainLog").toList();
        // One entry means the value stayed a single argument. If "x'); record('injected'); ('" had
        // closed the literal, a second record() call would have added another entry.
        QCOMPARE(log.size(), 1);
        // Both sides are compared as JSON text, since a value that went through a script engine
        // may come back with another variant type, such as a double for an int.
        QCOMPARE(EpubController::jsonText(log.first()), EpubController::jsonText(value));
        // And into a chapter's frame, through the dispatch script.
        f.page.addFrame("chapter-frame-0", true, true);
        // Must be reset before the second job, or QTRY_VERIFY would pass at once on the first
        // job's result and the answer would be read too early.
        done = false;
        QVariant answer;
        // The chapter route embeds the script in another script, so the value passes a second
        // layer of quoting. It has to come back unchanged from there too.
        f.controller->postJsJob(QStringLiteral("chapter-frame-0"),
                                f.controller->scriptCall(QStringLiteral("Paperloom.CFI.answer"), {value}),
                                [&](const QVariant &v) { answer = v; done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(EpubController::jsonText(answer), EpubController::jsonText(value));
    }

    void scriptCallRefusesFunctionNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "scrollToAnotherPage" << true;
        QTest::newRow("dotted") << "Paperloom.Highlights.setHighlightStyle" << true;
        QTest::newRow("call inside") << "alert(1);f" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("trailing dot") << "Paperloom." << false;
    }
    void scriptCallRefusesFunctionNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        if (!accepted)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing a function name"));
        // A refused name yields an empty script rather than a partial one. An accepted name is
        // followed by the arguments as JSON: scrollToAnotherPage becomes
        // scrollToAnotherPage(1,"a"); with no space after the comma.
        const QString script = EpubController::buildScriptCall(name, {1, "a"});
        QCOMPARE(!script.isEmpty(), accepted);
        if (accepted)
            QCOMPARE(script, name + QStringLiteral("(1,\"a\");"));
    }

    void viewSwappedWhileJobRuns()
    {
        Fixture f;
        f.runner->holdAnswers = true;
        f.controller->setMainWebView(&f.view);
        f.controller->setJobQueueEnabled(true);
        f.post("", "1", "first");
        f.post("", "2", "second");
        FakeWebView other;
        f.controller->setMainWebView(&other);
        // The swap neither restarts the running job nor starts the next one. The count stays at 1
        // until the first job is answered, and that answer is still accepted although the view has
        // changed.
        QCOMPARE(f.runner->ran.size(), 1);
        f.runner->answerNext();
        QCOMPARE(f.runner->ran.size(), 2);
        // The view is picked when a job starts, not when it is posted: this job was queued under
        // the first view but runs in the second.
        QCOMPARE(f.runner->ran.at(1).view.data(), &other);
        f.runner->answerNext();
        QCOMPARE(f.calls(), (QStringList{"first:1", "second:2"}));
    }

    void viewDestroyedWhileJobRuns()
    {
        Fixture f;
        f.runner->holdAnswers = true;
        auto *view = new FakeWebView;
        // Created before the view is set, so the two signals counted below are the one for setting
        // it and the one for its destruction.
        QSignalSpy viewSpy(f.controller, &EpubController::webViewChanged);
        f.controller->setMainWebView(view);
        f.controller->setJobQueueEnabled(true);
        f.post("", "1", "first");
        f.post("", "2", "second");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the page went away while a job ran"));
        QTest::ignoreMessage(QtWarningMsg, "EpubController::tryRunningTheNextCommand: webView is not set.");
        delete view;
        QCOMPARE(f.controller->mainWebView(), nullptr);
        QCOMPARE(viewSpy.size(), 2);
        // The running job is ended without a result as soon as the view dies. Its script may
        // already have taken effect, so it is not put back; only the job that never started stays
        // queued.
        QCOMPARE(f.calls(), QStringList{"first:none"});
        QCOMPARE(f.controller->queuedJobCount(), 1);
        // The answer that the dead view's page might still give is dropped.
        f.runner->answerNext();
        // The held answer belonged to the ended job. If it were accepted, the first callback would
        // run twice, or the answer could be credited to a later job.
        QCOMPARE(f.calls(), QStringList{"first:none"});
        f.controller->setMainWebView(&f.view);
        f.runner->answerNext();
        QCOMPARE(f.calls(), (QStringList{"first:none", "second:2"}));
    }

    // The real runner over a view that cannot run scripts: every job still
    // ends, without a result, and the next one runs.
    void viewWithoutScriptsEndsEveryJob_data()
    {
        QTest::addColumn<bool>("withEngine");
        QTest::addColumn<QString>("warning");
        QTest::newRow("no script engine") << false << "the web view has no script engine";
        QTest::newRow("no runJavaScript") << true << "the web view has no runJavaScript";
    }
    void viewWithoutScriptsEndsEveryJob()
    {
        QFETCH(bool, withEngine);
        QFETCH(QString, warning);

        // No runner is injected here, so the controller works with the one it has by default. The
        // view is a plain fake, which lets each row stop that runner at a different check.
        EpubController controller;
        FakeWebView view;
        // Wrapping the view with newQObject() associates it with this engine, so the second row
        // gets past the engine check and fails on the missing runJavaScript instead.
        QJSEngine engine;
        if (withEngine)
            engine.newQObject(&view);
        // The view lives on the stack, so the engine must never delete it.
        QJSEngine::setObjectOwnership(&view, QJSEngine::CppOwnership);
        controller.setMainWebView(&view);
        controller.setJobQueueEnabled(true);
        QStringList calls;
        // Registered twice because each expectation absorbs one message, and both jobs have to
        // produce the warning.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        controller.postJsJob(QString(), QStringLiteral("1"),
                             [&](const QVariant &result) { calls << (result.isValid() ? "first:some" : "first:none"); });
        controller.postJsJob(QString(), QStringLiteral("2"),
                             [&](const QVariant &result) { calls << (result.isValid() ? "second:some" : "second:none"); });
        // Answered later, as a page would, not from inside the post.
        QVERIFY(calls.isEmpty());
        QTRY_COMPARE(calls, (QStringList{"first:none", "second:none"}));
        QVERIFY(!controller.isJobRunning());
        QCOMPARE(controller.queuedJobCount(), 0);
    }

    void renderProcessEndsWhileJobRuns()
    {
        Fixture f;
        f.runner->holdAnswers = true;
        f.controller->setMainWebView(&f.view);
        f.controller->setJobQueueEnabled(true);
        f.post("", "1", "first");
        f.post("", "2", "second");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the page went away while a job ran"));
        // The view object survives this, unlike in the test above, so it stays set. What has to
        // stop the queue here is the page being gone, not a missing view.
        emit f.view.renderProcessTerminated(2, 9);
        QCOMPARE(f.calls(), QStringList{"first:none"});
        // Queued jobs wait for the page to come back.
        QCOMPARE(f.runner->ran.size(), 1);
        f.runner->answerNext(); // a late answer of the ended page: dropped
        QCOMPARE(f.calls(), QStringList{"first:none"});
        // The view's next loading signal is what releases the queue. Starting the second job
        // earlier would have sent it to a page that no longer runs.
        emit f.view.loadingChanged();
        QCOMPARE(f.runner->ran.size(), 2);
        f.runner->answerNext();
        QCOMPARE(f.calls(), (QStringList{"first:none", "second:2"}));
    }

    void completionAfterControllerIsGone()
    {
        FakePage page;
        FakeWebView view;
        auto *controller = new EpubController;
        auto owned = std::make_unique<FakePageRunner>(&page);
        FakePageRunner *runner = owned.get();
        runner->holdAnswers = true;
        controller->setScriptRunner(std::move(owned));
        controller->setMainWebView(&view);
        controller->setJobQueueEnabled(true);
        int called = 0;
        controller->postJsJob(QString(), QStringLiteral("1"), [&](const QVariant &) { ++called; });
        controller->postJsJob(QString(), QStringLiteral("2"), [&](const QVariant &) { ++called; });
        // The runner goes with the controller; keep the completion it was given.
        FakePageRunner::Completion completion = runner->pending.first().completion;
        delete controller;
        completion(QVariant(1));
        // Neither the running job nor the queued one is called back. Callbacks often capture
        // objects that die along with the controller, as these capture a local by reference.
        QCOMPARE(called, 0);
        // A skip completion still waiting in the event queue goes with its controller too.
        auto *second = new EpubController;
        second->setScriptRunner(std::make_unique<FakePageRunner>(&page));
        second->setMainWebView(&view);
        second->setJobQueueEnabled(true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing to run a script"));
        second->postJsJob(QStringLiteral("nope"), QStringLiteral("1"), [&](const QVariant &) { ++called; });
        // The refused job's callback was due on a later event loop turn, so it is still
        // outstanding at this point. The short wait below gives it the chance to fire if deletion
        // had not cancelled it.
        delete second;
        QTest::qWait(10);
        QCOMPARE(called, 0);
    }

    void disablingLetsTheRunningJobFinish()
    {
        Fixture f;
        f.runner->holdAnswers = true;
        f.controller->setMainWebView(&f.view);
        f.controller->setJobQueueEnabled(true);
        f.post("", "1", "first");
        f.post("", "2", "second");
        f.controller->setJobQueueEnabled(false);
        // The answer reaches its callback although the queue is off, but does not start the second
        // job. Enabling the queue again starts it without a new post.
        f.runner->answerNext();
        QCOMPARE(f.calls(), QStringList{"first:1"});
        QCOMPARE(f.runner->ran.size(), 1);
        f.controller->setJobQueueEnabled(true);
        f.runner->answerNext();
        QCOMPARE(f.calls(), (QStringList{"first:1", "second:2"}));
    }

    void guardedScript_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("condition");
        // Even a script that names no member gets the check for the Paperloom object. The typeof
        // form is needed because reading an undeclared global directly would throw.
        QTest::newRow("no member") << "1 + 1" << "typeof Paperloom === 'undefined'";
        // CFI appears twice in the script but once in the condition, at the place of its first
        // use.
        QTest::newRow("order of first use")
            << "Paperloom.CFI.x(); Paperloom.Common.y(); Paperloom.CFI.z()"
            << "typeof Paperloom === 'undefined' || !Paperloom.CFI || !Paperloom.Common";
        QTest::newRow("case differs") << "Paperloom.cfi; Paperloom.CFI"
                                      << "typeof Paperloom === 'undefined' || !Paperloom.cfi || !Paperloom.CFI";
        // The member name is read as letters only, so Abc2d is checked as Abc. The next row shows
        // that Paperloom has to start a word: after x or _ it does not count.
        QTest::newRow("digit cuts") << "Paperloom.Abc2d()" << "typeof Paperloom === 'undefined' || !Paperloom.Abc";
        QTest::newRow("word before") << "xPaperloom.Abc; _Paperloom.Def" << "typeof Paperloom === 'undefined'";
    }
    void guardedScript()
    {
        QFETCH(QString, script);
        QFETCH(QString, condition);
        // The closing brace sits on its own line, so a script ending in a // comment cannot
        // swallow it. The bare undefined is the completion value of the guarded branch, which is
        // how the caller comes to see no result.
        QCOMPARE(EpubController::guardedScript(script),
                 QStringLiteral("if (%1) { undefined; } else {\n%2\n}").arg(condition, script));
    }

    void frameNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("warns");
        QTest::newRow("12") << "chapter-frame-12" << 12 << false;
        QTest::newRow("empty") << "" << -1 << true;
        QTest::newRow("letter") << "chapter-frame-1a" << -1 << true;
        // The text before the number is not compared: fourteen characters, the length of
        // "chapter-frame-", are enough. A caller that needs a genuine frame name has to check that
        // itself.
        QTest::newRow("any prefix") << "xxxxxxxxxxxxxx7" << 7 << false;
        QTest::newRow("out of range") << "chapter-frame-3000000000" << -1 << true;
        // The part after the prefix parses as the valid number -1, so there is no warning. The
        // result equals the failure value, so a caller cannot tell the two apart by it.
        QTest::newRow("negative") << "chapter-frame--1" << -1 << false;
    }
    void frameNames()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        QFETCH(bool, warns);
        EpubController controller;
        if (warns)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("indexForFrameName: failed to parse index"));
        QCOMPARE(controller.indexForFrameName(name), index);
        QCOMPARE(controller.frameNameFromIndex(3), QStringLiteral("chapter-frame-3"));
        QCOMPARE(controller.frameNameFromIndex(-1), QStringLiteral("chapter-frame--1"));
    }

    void scrollEquality_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("emits");
        QTest::newRow("0 over 0") << 0.0 << 0.0 << false;
        // The rows fit the relative rule of qFuzzyCompare: a difference is ignored if, times
        // 10^12, it is no larger than the smaller magnitude. Next to 0 that bound is 0, so even
        // 1e-20 counts as a change. Near 100, a difference of 1e-13 gives 0.1 and is ignored,
        // while 1e-6 gives 1000000 and is not.
        QTest::newRow("tiny over 0") << 0.0 << 1e-20 << true;
        QTest::newRow("to 0") << 5.0 << 0.0 << true;
        QTest::newRow("within relative bound") << 100.0 << 100.0000000000001 << false;
        QTest::newRow("beyond relative bound") << 100.0 << 100.000001 << true;
        QTest::newRow("negative") << -3.0 << -3.0 << false;
    }
    void scrollEquality()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(bool, emits);
        EpubController controller;
        controller.setScrollPositionX(from);
        controller.setScrollPositionY(from);
        // The spies are created after the starting values are set, so only the second pair of
        // calls is counted.
        QSignalSpy x(&controller, &EpubController::scrollPositionXChanged);
        QSignalSpy y(&controller, &EpubController::scrollPositionYChanged);
        controller.setScrollPositionX(to);
        controller.setScrollPositionY(to);
        QCOMPARE(x.size(), emits ? 1 : 0);
        QCOMPARE(y.size(), emits ? 1 : 0);
        // Without a signal the old value is kept, not quietly replaced: after 100 and then
        // 100.0000000000001 the position is still exactly 100.
        QCOMPARE(controller.scrollPositionX() == to, emits || from == to);
    }

    void smilEntryAtOffset_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("expected");
        QTest::newRow("-1 gives first") << -1 << "p1";
        QTest::newRow("0") << 0 << "p1";
        QTest::newRow("just before second") << 9 << "p1";
        QTest::newRow("at second") << 10 << "p2";
        // Offset 25 lies past p3 in clip order, but p3 has the offset -5, which counts as unknown,
        // and p4 starts only at 30. The last clip with a known offset not above 25 is p2.
        QTest::newRow("unknown ids passed over") << 25 << "p2";
        QTest::newRow("at fourth") << 30 << "p4";
        QTest::newRow("int max") << std::numeric_limits<int>::max() << "p4";
    }
    void smilEntryAtOffset()
    {
        QFETCH(int, offset);
        QFETCH(QString, expected);
        EpubController c;
        // The clips claim chapter 7 but are stored under 2, and the check at the end expects 2:
        // the key of the call replaces the index in the entry. p5 gets no offset below, so it is
        // never picked, even for the largest int.
        c.setSmilEntriesForChapterIndex(2, {clip("p1", 7), clip("p2", 7, 1000), clip("p3", 7, 2000), clip("p4", 7, 3000), clip("p5", 7, 4000)});
        c.setSmilFragmentOffsets(2, {{"p1", 0}, {"p2", 10}, {"p3", -5}, {"p4", 30}});
        const SmilChapterEntry found = c.smilEntryAtOffset(2, offset);
        QCOMPARE(found.fragmentId, expected);
        QCOMPARE(found.chapterIndex, 2);
    }

    void smilTables()
    {
        EpubController c;
        QVERIFY(!c.hasMediaOverlayForChapter(1));
        // A chapterIndex of -1 marks the empty entry that is returned when a chapter has no clips.
        QCOMPARE(c.smilEntryAtOffset(1, 5).chapterIndex, -1);
        c.setSmilEntriesForChapterIndex(1, {});
        QVERIFY(!c.hasMediaOverlayForChapter(1));
        c.setSmilEntriesForChapterIndex(1, {clip("a", 9), clip("b", 9), clip("a", 9, 50)});
        // The same fragment may be narrated by several clips, so repeated ids are kept and the
        // clip order is preserved.
        QCOMPARE(c.smilFragmentIds(1), (QStringList{"a", "b", "a"}));
        // Without a table the first clip answers, and offsets read -1.
        QCOMPARE(c.smilEntryAtOffset(1, 100).fragmentId, QStringLiteral("a"));
        QCOMPARE(c.smilEntryOffset(clip("b", 1)), -1);
        c.setSmilFragmentOffsets(1, {});
        // An empty table counts as given, which separates "no offsets found" from "not asked yet".
        // A fragment missing from it still reads -1.
        QVERIFY(c.hasSmilFragmentOffsets(1));
        QCOMPARE(c.smilEntryOffset(clip("b", 1)), -1);
        c.setSmilFragmentOffsets(1, {{"b", 12}, {"a", QStringLiteral("not a number")}});
        QCOMPARE(c.smilEntryOffset(clip("b", 1)), 12);
        // An entry that is present but not a number reads as 0, the chapter start, and not as -1.
        // Only a missing entry gives -1.
        QCOMPARE(c.smilEntryOffset(clip("a", 1)), 0);
        // New clips leave the offsets; an empty list leaves the key with no clips.
        c.setSmilEntriesForChapterIndex(1, {});
        QVERIFY(!c.hasMediaOverlayForChapter(1));
        QVERIFY(c.hasSmilFragmentOffsets(1));
    }

    void nextAndPrevious()
    {
        EpubController c;
        QSignalSpy play(&c, &EpubController::mediaPlayWithParamsRequested);
        QSignalSpy end(&c, &EpubController::narrationEndReached);
        QSignalSpy error(&c, &EpubController::playMediaErrorOccurred);
        // Chapters 3 and 4 adjoin, 5 is left out, and d has no audio. That covers stepping within
        // a chapter, crossing into the next one, a gap, and a clip that cannot be played.
        c.setSmilEntriesForChapterIndex(3, {clip("a", 3), clip("b", 3, 100)});
        c.setSmilEntriesForChapterIndex(4, {clip("c", 4), clip("d", 4, 100, QString())});
        c.setSmilEntriesForChapterIndex(6, {clip("e", 6)});

        c.findAndRequestNextMediaPlay(clip("a", 3), true);
        QCOMPARE(play.size(), 1);
        QCOMPARE(play.last().at(0).value<SmilChapterEntry>().fragmentId, QStringLiteral("b"));
        QCOMPARE(play.last().at(1).toBool(), true);
        // b is the last clip of chapter 3, so the search moves on to the first clip of chapter 4.
        // The flag is handed through unchanged in both directions of its value.
        c.findAndRequestNextMediaPlay(clip("b", 3, 100), false);
        QCOMPARE(play.last().at(0).value<SmilChapterEntry>().fragmentId, QStringLiteral("c"));
        QCOMPARE(play.last().at(1).toBool(), false);
        // An empty audio source stops the search with an error.
        c.findAndRequestNextMediaPlay(clip("c", 4), true);
        QCOMPARE(error.size(), 1);
        QCOMPARE(error.last().at(0).toString(), QStringLiteral("No source for d"));
        // Chapter 5 not given: the end, although chapter 6 has clips.
        c.findAndRequestNextMediaPlay(clip("e", 6), true);
        QCOMPARE(end.size(), 1);
        SmilChapterEntry lastOf4 = clip("d", 4, 100, QString());
        c.findAndRequestNextMediaPlay(lastOf4, true);
        QCOMPARE(end.size(), 2);
        QCOMPARE(end.last().at(0).value<SmilChapterEntry>(), lastOf4);
        // Backward from the first narrated clip: nothing at all.
        const int plays = play.size();
        // There is no chapter 2, and unlike the forward case this emits no play request. The call
        // after it steps back from c to the last clip of chapter 3, not the first.
        c.findAndRequestPreviousMediaPlay(clip("a", 3), true);
        QCOMPARE(play.size(), plays);
        c.findAndRequestPreviousMediaPlay(clip("c", 4), true);
        QCOMPARE(play.last().at(0).value<SmilChapterEntry>().fragmentId, QStringLiteral("b"));
        // A clip differing in one field is not found.
        SmilChapterEntry changed = clip("a", 3);
        changed.clipEnd = 5;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("currentEntry not found"));
        c.findAndRequestNextMediaPlay(changed, true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("invalid chapterIndex"));
        c.findAndRequestNextMediaPlay(SmilChapterEntry(), true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no smil entries for chapter index: 9"));
        c.findAndRequestNextMediaPlay(clip("x", 9), true);
        // Only the step from c back to b has added a request. The three failed lookups in between
        // warn but play nothing.
        QCOMPARE(play.size(), plays + 1);

        QTest::ignoreMessage(QtWarningMsg, "requestMediaPlay: no smil entry");
        // Chapter 8 has no clips, so the lookup hands over the empty entry. requestMediaPlay()
        // turns that into an error signal for the user interface instead of a play request.
        c.requestMediaPlay(c.smilEntryAtOffset(8, 0));
        QCOMPARE(error.last().at(0).toString(), QStringLiteral("No media overlays available for this chapter."));
        c.continueMediaPlay(clip("a", 3));
        // Continuing sends false and a direct request sends true, for the same clip. The flag is
        // the only difference between the two signals.
        QCOMPARE(play.last().at(1).toBool(), false);
        c.requestMediaPlay(clip("a", 3));
        QCOMPARE(play.last().at(1).toBool(), true);
    }

    void eventInterceptor()
    {
        QQuickWindow window;
        window.resize(200, 200);
        auto *source = new CountingItem;
        auto *target = new CountingItem;
        source->setParentItem(window.contentItem());
        // setParentItem() sets only the visual parent. The QObject parent set here lets the
        // content item delete the source, while target and other have none and are deleted by the
        // test itself.
        source->setParent(window.contentItem());
        target->setParentItem(window.contentItem());
        source->setSize({100, 100});
        target->setSize({100, 100});
        window.show();

        // Sending straight to the item skips the window's hit testing, so the overlapping items do
        // not matter. Delivery is synchronous, and the counters can be read right after the call.
        auto wheel = [&](QQuickItem *item) {
            QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(item, &event);
        };
        auto press = [&](QQuickItem *item) {
            QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(item, &event);
            QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
            QCoreApplication::sendEvent(item, &key);
        };

        EventInterceptor interceptor;
        QSignalSpy sourceSpy(&interceptor, &EventInterceptor::sourceItemChanged);
        interceptor.setSourceItem(source);
        interceptor.setSourceItem(source);
        QCOMPARE(sourceSpy.size(), 1);
        // No target: the source gets its wheel events.
        wheel(source);
        QCOMPARE(source->wheels, 1);
        interceptor.setTargetItem(target);
        wheel(source);
        wheel(source);
        press(source);
        QCOMPARE(source->wheels, 1);
        // Both wheel events went to the target and neither reached the source, whose count stays
        // at 1. The press and the key stay with the source, as only wheel events are redirected.
        QCOMPARE(target->wheels, 2);
        QCOMPARE(source->presses, 1);
        QCOMPARE(source->keys, 1);
        QCOMPARE(target->presses, 0);
        // Moved to another source: the first one is left alone.
        auto *other = new CountingItem;
        other->setParentItem(window.contentItem());
        interceptor.setSourceItem(other);
        wheel(source);
        // The interceptor must let go of the old source when it gets a new one, or this event
        // would have gone to the target instead.
        QCOMPARE(source->wheels, 2);
        wheel(other);
        QCOMPARE(other->wheels, 0);
        QCOMPARE(target->wheels, 3);
        // A destroyed target reads as unset; a destroyed source too.
        delete target;
        QCOMPARE(interceptor.targetItem(), nullptr);
        wheel(other);
        // With the target gone, the source gets its own wheel events again; they are not
        // swallowed.
        QCOMPARE(other->wheels, 1);
        delete other;
        QCOMPARE(interceptor.sourceItem(), nullptr);
        // The former source is now the target while no source is set. Its wheel event arrives once
        // and directly, taking the count from 2 to 3, so being the target alone diverts nothing.
        interceptor.setTargetItem(source);
        wheel(source);
        QCOMPARE(source->wheels, 3);
    }
};

// Expands to main() with the application object that the window and the event loop waits need. The
// .moc include after it is required because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestEpubController)
#include "tst_epubcontroller.moc"
