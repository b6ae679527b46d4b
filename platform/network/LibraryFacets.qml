import QtQml
import Network

// The names the bookshelf filters by: the user's shelves, categories,
// authors and tags, each asked for by name and page.
ApiObject {
    signal bookshelvesReady(var bookshelves)
    signal bookshelvesFailed()
    signal categoriesReady(var categories)
    signal categoriesFailed()
    signal allCategoriesReady(var categories)
    signal allCategoriesFailed()
    signal authorsReady(string name, int page, var names, int total)
    signal authorsFailed(string name, int page)
    signal tagsReady(string name, int page, var names, int total)
    signal tagsFailed(string name, int page)

    function requestBookshelves() {
        call("GET", ["shelves"], undefined, undefined, function (r) {
            if (r.ok && r.body && Array.isArray(r.body.items))
                bookshelvesReady(r.body.items.map(s => ({ id: s.id, name: s.name, smart: !!s.smart })))
            else
                bookshelvesFailed()
        })
    }

    function requestCategories() {
        call("GET", ["categories"], undefined, undefined, function (r) {
            if (r.ok && r.body && Array.isArray(r.body.items))
                categoriesReady(r.body.items)
            else
                categoriesFailed()
        })
    }

    function requestAllCategories() {
        call("GET", ["categories"], { all: true }, undefined, function (r) {
            if (r.ok && r.body && Array.isArray(r.body.items))
                allCategoriesReady(r.body.items)
            else
                allCategoriesFailed()
        })
    }

    function requestAuthors(name, page, perPage) {
        call("GET", ["authors"], { name: name, page: page, per_page: perPage }, undefined, function (r) {
            if (r.ok && r.body && Array.isArray(r.body.items))
                authorsReady(name, page, r.body.items, r.body.total)
            else
                authorsFailed(name, page)
        })
    }

    function requestTags(name, page, perPage) {
        call("GET", ["tags"], { name: name, page: page, per_page: perPage }, undefined, function (r) {
            if (r.ok && r.body && Array.isArray(r.body.items))
                tagsReady(name, page, r.body.items, r.body.total)
            else
                tagsFailed(name, page)
        })
    }
}
