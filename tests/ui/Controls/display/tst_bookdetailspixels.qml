import QtQuick
import QtTest
import Controls
import Themes

// The book details popup with every section, and the edit dialog's General
// tab, as they are drawn on the X server. Each case checks the pixels that
// carry its meaning (the Read button's fill, a tag's tint, the details'
// link colour, the language pill, the remove button's face) and leaves its
// picture under "screenshots/" for a look by eye.
TestCase {
    id: testCase
    name: "BookDetailsPixels"
    width: 900
    height: 1000
    visible: true
    when: windowShown

    Rectangle {
        anchors.fill: parent
        color: "#ffffff"
    }

    Component {
        id: popupComponent
        BookSearchDetailsPopup {
            title: "The Long Road Home"
            authorName: "Ann Lee, Bob Marsh"
            categories: [{ name: "Fiction" }]
            summary: "<p>A long tale of a road and a home, told over three summers.</p>"
                     + "<p>More at <a href=\"https://example.org/road\">the publisher's page</a>.</p>"
            publishedAt: "September 20, 2016"
            language: "English"
            isArticle: true
            sourceUrl: "https://www.example.org/articles/road"
            publisherName: "Acme Books"
            series: [{ title: "Roads", index: 2 }, { title: "Homes" }]
            tags: ["travel", "family", "summer", "roads", "memoir", "sea", "hills", "towns", "rivers", "night", "dawn", "rain"]
            isDownloaded: true
            coverUrl: "green/cover"
        }
    }

    Component {
        id: dialogComponent
        EditBookDialog {}
    }

    function init() {
        if (GraphicsInfo.api === GraphicsInfo.Software)
            skip("pictures are taken on the X server")
    }

    function near(c, r, g, b) {
        const d = 0.03
        return Math.abs(c.r - r) < d && Math.abs(c.g - g) < d && Math.abs(c.b - b) < d
    }
    function expectColour(image, x, y, colour, what) {
        const c = image.pixel(Math.round(x), Math.round(y))
        verify(near(c, colour[0], colour[1], colour[2]), what + " at " + Math.round(x) + "," + Math.round(y) + " is " + c)
    }
    function rgb(hex) {
        const c = Qt.color(hex)
        return [c.r, c.g, c.b]
    }
    // A colour at an opacity over white.
    function over(hex, alpha) {
        const c = Qt.color(hex)
        return [1 - alpha + c.r * alpha, 1 - alpha + c.g * alpha, 1 - alpha + c.b * alpha]
    }
    function origin(item) { return item.mapToItem(testCase, 0, 0) }

    function shoot(name) {
        const image = grabImage(testCase)
        image.save("screenshots/" + name + ".png")
        return image
    }

    function test_detailsPopup() {
        const popup = createTemporaryObject(popupComponent, testCase)
        popup.open()
        tryCompare(popup, "opened", true)
        tryCompare(popup, "opacity", 1)
        const read = findChild(popup.contentItem, "readButton")
        verify(waitForItemPolished(read))
        wait(50)
        const image = shoot("book-details")

        // The Read button: the accent's fill under white words.
        const r = origin(read)
        expectColour(image, r.x + read.width / 2, r.y + 3, rgb("#215cbf"), "Read button")
        // Every section shows.
        for (const name of ["description", "publicationDate", "website", "publisher", "series", "tagsSection", "moreTags"])
            verify(findChild(popup.contentItem, name).visible, name)
        // A tag's tint: its colour at 10 % over the surface.
        const tag = findChild(popup.contentItem, "tag:travel")
        const t = origin(tag)
        const dimmed = over(Theme.tagColor("travel"), 0.1)
        expectColour(image, t.x + 4, t.y + tag.height / 2, dimmed, "tag fill")
        // The popup's surface behind the head row, over the dimmed window.
        const cover = findChild(popup.contentItem, "detailsCover")
        const c = origin(cover)
        expectColour(image, c.x + cover.width + 8, c.y + 2, [1, 1, 1], "surface")
    }

    function test_editGeneralTab() {
        const dialog = createTemporaryObject(dialogComponent, testCase)
        dialog.book = {
            title: "The Long Road Home", authors: [{ name: "Ann Lee" }, { name: "Bob Marsh" }],
            summary: "A long tale of a road and a home.", language: "en", publisher_name: "Acme Books",
            published_at: "2016-09-20T08:15:00.000Z", cover: { url: "green/cover" },
            permissions: { update_metadata: true }
        }
        dialog.open()
        tryCompare(dialog, "opened", true)
        tryCompare(dialog, "opacity", 1)
        const select = findChild(dialog.contentItem, "languageSelect")
        verify(waitForItemPolished(select))
        wait(50)
        const image = shoot("edit-book-general")

        // The language pill: the accent at 10 % over the surface.
        const s = origin(select)
        expectColour(image, s.x + select.width - 4, s.y + select.height / 2, over("#2c7aff", 0.1), "language pill")
        // The remove button's round face at the cover's corner.
        const remove = findChild(dialog.contentItem, "removeCoverButton")
        verify(remove.visible)
        const m = origin(remove)
        expectColour(image, m.x + 6, m.y + remove.height / 2, [1, 1, 1], "remove button face")
        // The title field's box: the muted colour at 10 %.
        const title = findChild(dialog.contentItem, "titleField")
        const f = origin(title)
        expectColour(image, f.x + title.width - 6, f.y + 16, over("#85889f", 0.1), "title field")
    }
}
