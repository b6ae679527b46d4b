.pragma library

// Warnings that name a value are given once per distinct value in an engine,
// not once per instance: a list of a hundred buttons with a misspelt variant
// says so once.
const given = new Set()

function once(message, value) {
    const key = message + "\u0000" + value
    if (given.has(key))
        return
    given.add(key)
    console.warn(message, value)
}
