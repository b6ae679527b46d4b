import QtQuick
import QtTest
import Controls
import Themes
import PaperloomTest

TestCase {
    id: testCase
    name: "BookCoverImage"
    width: 600
    height: 600
    visible: true
    when: windowShown

    Component {
        id: coverComponent
        BookCoverImage { width: 140 }
    }

    function requestsFrom(provider) {
        return ImageRequests.requests().filter(r => r.provider === provider)
    }
    function shownPicture(rounded) {
        if (!rounded.item)
            return null
        const list = rounded.item.children[0].children
        for (let i = 0; i < list.length; ++i) {
            if (list[i].visible)
                return list[i]
        }
        return null
    }

    function test_sizes_data() {
        return [
            { tag: "140", width: 140, height: 201, fold: 35, logoWidth: 42, logoHeight: 60 },
            { tag: "128", width: 128, height: 184, fold: 32, logoWidth: 38, logoHeight: 55 },
            { tag: "88 (126.5 rounds up)", width: 88, height: 127, fold: 22, logoWidth: 26, logoHeight: 38 },
            { tag: "114 (fold 28.5 rounds up)", width: 114, height: 164, fold: 29, logoWidth: 34, logoHeight: 49 },
            { tag: "264", width: 264, height: 380, fold: 66, logoWidth: 79, logoHeight: 114 },
            { tag: "184", width: 184, height: 265, fold: 46, logoWidth: 55, logoHeight: 80 },
            { tag: "0", width: 0, height: 0, fold: 0, logoWidth: 0, logoHeight: 0 },
        ]
    }
    function test_sizes(data) {
        const cover = createTemporaryObject(coverComponent, testCase, { width: data.width })
        compare(cover.implicitHeight, data.height)
        compare(cover.height, data.height)
        compare(cover._fold, data.fold)
        const logo = findChild(cover, "noCoverIcon")
        compare(logo.width, data.logoWidth)
        compare(logo.height, data.logoHeight)
        compare(logo.sourceSize.width, data.logoWidth)
        verify(cover.clip)
        compare(cover.Accessible.role, Accessible.Graphic)
        compare(cover.Accessible.name, "Book Cover Image")
    }

    function test_blurhashUrl_data() {
        return [
            { tag: "140", width: 140, url: "image://blurhash/00%25%3A%3FA/140/201", w: 138, h: 199 },
            { tag: "150.5", width: 150.5, url: "image://blurhash/00%25%3A%3FA/150.5/216", w: 149, h: 214 },
        ]
    }
    function test_blurhashUrl(data) {
        ImageRequests.clear()
        const cover = createTemporaryObject(coverComponent, testCase, { width: data.width, blurhash: "00%:?A" })
        const placeholder = findChild(cover, "coverBlurhash")
        verify(placeholder.visible)
        compare(placeholder.source.toString(), data.url)
        tryVerify(() => requestsFrom("blurhash").length === 1)
        const r = requestsFrom("blurhash")[0]
        compare(r.width, data.w)
        compare(r.height, data.h)
        // No cover URL: nothing asked of the cover cache.
        compare(requestsFrom("cached").length, 0)
        compare(findChild(cover, "coverImage").source.toString(), "")
    }

    function test_cachedUrlUnencoded() {
        ImageRequests.clear()
        const url = "https://covers.example.com/a b/c.jpg?size=L&x=%41"
        const cover = createTemporaryObject(coverComponent, testCase, { coverUrl: url })
        compare(findChild(cover, "coverImage").source.toString().indexOf("image://cached/"), 0)
        tryVerify(() => requestsFrom("cached").length === 1)
        compare(requestsFrom("cached")[0].width, 138)
        compare(requestsFrom("cached")[0].height, 199)
        verify(!findChild(cover, "noCoverIcon").visible)
        verify(!findChild(cover, "coverBlurhash").visible)
        compare(requestsFrom("blurhash").length, 0)
    }

    function test_cachedSourceIsCoverUrl() {
        const cover = createTemporaryObject(coverComponent, testCase, { coverUrl: "https://example.com/c.jpg" })
        compare(findChild(cover, "coverImage").source.toString(), "image://cached/https://example.com/c.jpg")
    }

    function test_resizeRequestsBothAgain() {
        ImageRequests.clear()
        const cover = createTemporaryObject(coverComponent, testCase,
                                            { blurhash: "LEHV6nWB2yk8", coverUrl: "https://example.com/resize.jpg" })
        tryVerify(() => requestsFrom("blurhash").length === 1 && requestsFrom("cached").length === 1)
        tryVerify(() => shownPicture(findChild(cover, "coverImage")) !== null)
        const before = shownPicture(findChild(cover, "coverImage"))
        cover.width = 141
        compare(findChild(cover, "coverBlurhash").source.toString(), "image://blurhash/LEHV6nWB2yk8/141/203")
        // The old picture stays on show until the new one is ready.
        compare(shownPicture(findChild(cover, "coverImage")), before)
        tryVerify(() => requestsFrom("blurhash").length === 2 && requestsFrom("cached").length === 2)
        compare(requestsFrom("cached")[1].width, 139)
        compare(requestsFrom("cached")[1].height, 201)
        compare(requestsFrom("blurhash")[1].height, 201)
    }

    function test_nothingRequestedWithoutUrls() {
        ImageRequests.clear()
        const cover = createTemporaryObject(coverComponent, testCase)
        wait(50)
        compare(ImageRequests.count, 0)
        verify(findChild(cover, "noCoverIcon").visible)
        verify(!findChild(cover, "coverBlurhash").visible)
        compare(findChild(cover, "coverSurface").color, Theme.color.surface)
        compare(findChild(cover, "coverBorder").border.color, Theme.color.coverBorder)
    }

    function test_layers_data() {
        return [
            { tag: "plain", article: false, shaded: false, dimmed: false },
            { tag: "shaded", article: false, shaded: true, dimmed: false },
            { tag: "dimmed", article: false, shaded: false, dimmed: true },
            { tag: "article", article: true, shaded: false, dimmed: false },
            { tag: "shaded article", article: true, shaded: true, dimmed: false },
        ]
    }
    function test_layers(data) {
        const cover = createTemporaryObject(coverComponent, testCase,
                                            { article: data.article, shaded: data.shaded, dimmed: data.dimmed })
        compare(findChild(cover, "articleFold").visible, data.article)
        compare(findChild(cover, "articleCornerShade").visible, data.article && data.shaded)
        compare(findChild(cover, "coverBadgeShade").visible, data.shaded)
        compare(findChild(cover, "coverSurface").color,
                data.article ? Theme.color.articleCover : Theme.color.surface)
        compare(findChild(cover, "noCoverIcon").color,
                data.article ? Theme.color.articleCoverIcon : Theme.color.coverIcon)
        compare(findChild(cover, "coverBorder").border.color,
                data.article ? Theme.color.accent : Theme.color.coverBorder)
        const fold = findChild(cover, "articleFold")
        compare(fold.x, 105)
        compare(fold.width, 35)
    }

    function test_badgeShade_data() {
        return [
            { tag: "tall", width: 140, height: 201, shadeHeight: 55 },
            { tag: "short", width: 140, height: 40, shadeHeight: 39 },
        ]
    }
    function test_badgeShade(data) {
        const cover = createTemporaryObject(coverComponent, testCase,
                                            { width: data.width, height: data.height, shaded: true })
        const shade = findChild(cover, "coverBadgeShade")
        compare(shade.y, 1)
        compare(shade.x, 1)
        compare(shade.width, data.width - 2)
        compare(shade.height, data.shadeHeight)
    }

    // Switching an article on and off asks for no picture again.
    function test_articleRequestsNothingAgain() {
        ImageRequests.clear()
        const cover = createTemporaryObject(coverComponent, testCase,
                                            { blurhash: "LKO2?U%2Tw=w", coverUrl: "https://example.com/article.jpg" })
        tryVerify(() => ImageRequests.count === 2)
        cover.article = true
        wait(50)
        cover.article = false
        wait(50)
        compare(ImageRequests.count, 2)
    }
}
