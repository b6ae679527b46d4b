.pragma library

// Waits until the document view is quiet, and still quiet a moment later: a
// chapter loaded beside the one shown starts only once the first is in, so a
// view quiet for an instant may be busy again at the next frame. `more` adds
// to what quiet means (e.g. a layout timer that must have run).
function settle(test, view, controller, more) {
    const idle = () => !view.navigationInProgress && !controller.scrollingInProgress
                       && !controller.hasNotReadyChapters() && (!more || more())
    for (let round = 0; round < 10; ++round) {
        test.tryVerify(idle, 30000, "view settled")
        test.wait(300)
        if (idle())
            return
    }
    test.verify(idle(), "view settled")
}
