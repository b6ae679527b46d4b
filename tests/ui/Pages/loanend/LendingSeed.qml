import QtQml

// The lending records the library pages' tests start from: libraries of the
// four kinds of access, two lists of the public library, and its books, one
// of them lent to the user.
QtObject {
    readonly property var town: ({ id: 1, slug: "town", name: "Town Library", type: "public", joined: false,
                                   can_join: true, book_count: 5, logo_url: "",
                                   description: "Open to all.\nSee https://town.example/hours.",
                                   disclaimer: "Loans last two weeks." })
    readonly property var club: ({ id: 2, slug: "club", name: "Reading Club", type: "invitation", joined: false,
                                   invited: true, can_join: true, book_count: 1, logo_url: "" })
    readonly property var press: ({ id: 3, slug: "press & co/x", name: "Press Shelf", type: "subscription",
                                    joined: false, can_join: false, book_count: 12, logo_url: "" })
    readonly property var guild: ({ id: 4, slug: "guild", name: "Guild Archive", type: "private", joined: false,
                                    can_join: false, book_count: 0, logo_url: "" })
    readonly property var staffPicks: ({ id: 11, name: "Staff Picks", library: "town" })
    readonly property var newIn: ({ id: 12, name: "New In", library: "town" })

    function book(id, title, extra) {
        return Object.assign({
            id: id,
            title: title,
            authors: [{ name: "Ann Author" }],
            categories: [{ id: 7, name: "Poetry" }],
            cover: { url: "", blurhash: "" },
            summary: "<p>A book about " + title + ".</p>",
            format: "epub",
            publisher_name: "Harbour Press",
            language: "fr",
            published_at: "2021-03-05T10:00:00Z",
            tags: ["sea"],
            created_at: "2024-01-" + String(10 + id % 20).padStart(2, "0"),
            library: town,
            book_list_ids: []
        }, extra || {})
    }

    function books() {
        return [
            book(101, "Tides", { book_list_ids: [11] }),
            book(102, "Harbour Lights", { book_list_ids: [11, 12] }),
            book(103, "Salt", { book_list_ids: [12] }),
            book(104, "Gulls"),
            book(105, "Lent Already", { bookshelf_book_id: 9001 })
        ]
    }

    function seed(fake, joinedTown) {
        const libraries = [Object.assign({}, town, { joined: !!joinedTown }), club, press, guild]
        fake.setCollection("lending/libraries", libraries)
        fake.setCollection("lending/book-lists", [staffPicks, newIn])
        fake.setCollection("lending/books", books())
        fake.setCollection("lending/libraries/town/categories", [{ id: 7, name: "Poetry" }, { id: 8, name: "Travel" }])
        fake.setCollection("lending/libraries/town/authors", ["Ann Author", "Bo Writer"])
        fake.setCollection("lending/libraries/town/tags", ["sea", "salt"])
        fake.setCollection("lending/books/101/related", [book(102, "Harbour Lights"), book(103, "Salt")])
    }
}
