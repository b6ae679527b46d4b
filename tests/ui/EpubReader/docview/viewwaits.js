.pragma library

// Waits until the document view is quiet, and still quiet a moment later: a
// chapter loaded beside the one shown starts only once the first is in, so a
// view quiet for an instant may be busy again at the next frame. A turn
// asked for while the chapter it goes to was still coming in waits for that
// chapter and is made after it: the view is not quiet while one waits.
// `more` adds to what quiet means (e.g. a layout timer that must have run).
function settle(test, view, controller, more) {
    const turner = test.findChild(view, "pageTurner")
    const noTurnWaiting = () => !turner || (turner.turnAfterLoad === 0 && turner.heldTurns === 0
                                            && !turner.turnLater.running)
    const settling = () => typeof view.settling === "function" ? view.settling() : view.navigationInProgress
    const idle = () => !settling() && !controller.scrollingInProgress
                       && !controller.hasNotReadyChapters() && noTurnWaiting() && (!more || more())
    for (let round = 0; round < 10; ++round) {
        test.tryVerify(idle, 30000, "view settled")
        test.wait(300)
        if (idle())
            return
    }
    test.verify(idle(), "view settled")
}
