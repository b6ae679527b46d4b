// Keeps a processor busy for the milliseconds asked, then answers: a test
// spins a few of these while it opens its views, as a loaded machine would
// be.
WorkerScript.onMessage = function (message) {
    const until = Date.now() + message.ms
    let spins = 0
    while (Date.now() < until)
        ++spins
    WorkerScript.sendMessage({ spins: spins })
}
