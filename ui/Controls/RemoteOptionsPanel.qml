import QtQuick
import Controls

// An options panel whose names the holder hands in a page at a time: it
// asks with `namesRequested(name, page)` and takes the answers with
// `addPage`, keeping only the page it waits for, so answers to an older
// search, late or repeated ones change nothing. Checked names come first
// (those that the search finds), then the loaded ones not checked.
OptionsPanel {
    id: panel

    property string loadedName: ""
    property var loaded: []
    property int total: 0
    property int pages: 0
    // key -> text of every key met in any page (or put here by the holder);
    // kept across searches, so a checked name keeps its text.
    property var labels: ({})

    signal namesRequested(string name, int page)

    function reset() {
        loadedName = searchText
        loaded = []
        total = 0
        pages = 0
        namesRequested(searchText, 1)
    }

    function addPage(name, page, items, count) {
        if (name !== loadedName || page !== pages + 1)
            return
        const records = []
        const list = items || []
        for (let i = 0; i < list.length; ++i) {
            const item = list[i]
            records.push(typeof item === "string" ? { key: item, text: item } : item)
        }
        const newLabels = Object.assign({}, labels)
        for (const r of records)
            newLabels[r.key] = r.text
        labels = newLabels
        loaded = loaded.concat(records)
        total = count
        pages = page
    }

    function textOf(key) {
        const label = labels[key]
        if (label !== undefined && label !== null)
            return String(label)
        const found = loaded.find(r => r.key === key)
        if (found && found.text !== undefined && found.text !== null)
            return String(found.text)
        return String(key)
    }

    options: {
        const needle = searchText.trim().toLowerCase()
        const chosen = selected || []
        const out = []
        for (const key of chosen) {
            const text = textOf(key)
            if (text.toLowerCase().includes(needle))
                out.push({ key: key, text: text })
        }
        for (const r of loaded) {
            if (!chosen.includes(r.key))
                out.push(r)
        }
        return out
    }

    onSearched: reset()
    onEndReached: {
        if (loaded.length < total)
            namesRequested(loadedName, pages + 1)
    }
}
