import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Controls
import Network
import Themes
import "bookshelf.js" as Shelf

// The libraries section: the service's lending libraries, a library's page
// or one of its lists' pages, and a library book's page, stacked over each
// other and closed by Back. It owns what those pages share: the memberships
// changed here (the overlay that `joined()` answers from), the one join that
// is followed at a time, and the dialogs that ask before joining, leaving or
// signing in. The bookshelf page holds it and shows its notices.
//
// `shelfBookDelegate` is the bookshelf's delegate for one of the user's own
// books (a component whose root takes the roles of a BookshelfModel row and
// must sit in a ListView over such a model); book pages show a lent book's
// copy through it, so that Read and Download are the bookshelf's own.
Item {
    id: root
    objectName: "librariesPage"

    required property LendingLibraries lendingLibraries
    required property LendingBooks lendingBooks
    required property BooksSearch booksSearch
    property bool guest: false
    property bool active: false
    property real pageTop: Theme.spacing.xl
    property bool narrow: false
    property Component shelfBookDelegate: null

    // Library slug -> whether the user is a member now, for every library
    // joined or left here. Replaced whole on each change so that everything
    // computed from joined() is computed again.
    property var joinedNow: ({})
    readonly property int depth: stack.depth
    // The join being followed: { library, then, owner }. `owner` is the page
    // that gave the continuation; it is dropped once that page is gone.
    property var _joining: null

    signal signInRequested()
    signal loansChanged()
    signal notify(string text)
    signal membershipsChanged()

    readonly property string _offlineText: qsTr("You're offline. Check your connection and try again.")

    function joined(library) {
        if (!library)
            return false
        const overlay = root.joinedNow
        const slug = library.slug
        if (slug !== undefined && slug !== null && Object.prototype.hasOwnProperty.call(overlay, String(slug)))
            return overlay[String(slug)] === true
        return library.joined === true
    }

    function showList() {
        _popTo(1)
    }

    function back() {
        if (stack.depth > 1)
            _popTo(stack.depth - 1)
    }

    function openLibrary(library) {
        _push(libraryPageComponent, { library: library, bookList: null })
    }

    function openBookList(library, list) {
        _push(libraryPageComponent, { library: library, bookList: list })
    }

    function openBook(book, library) {
        _push(bookPageComponent, { bookId: book ? book.id : 0, book: book, library: library ?? null })
    }

    function openBookById(id) {
        _popTo(1)
        _push(bookPageComponent, { bookId: id, book: null, library: null })
    }

    function refresh() {
        const top = stack.currentItem
        if (top && typeof top.refresh === "function")
            top.refresh()
    }

    // `owner`: the page the continuation belongs to; the continuation is
    // never called once that page has been closed.
    function join(library, then, owner) {
        if (root.guest) {
            signInDialog.open()
            return
        }
        joinDialog.openFor(library, null, then ?? null, owner ?? null)
    }

    function joinToBorrow(library, book, then, owner) {
        if (root.guest) {
            signInDialog.open()
            return
        }
        joinDialog.openFor(library, book, then ?? null, owner ?? null)
    }

    function leave(library) {
        leaveDialog.library = library
        leaveDialog.open()
    }

    function askToSignIn() {
        signInDialog.open()
    }

    function _setJoined(slug, value) {
        const next = Object.assign({}, root.joinedNow)
        next[String(slug)] = value
        root.joinedNow = next
    }

    function _name(library) {
        return library && library.name ? String(library.name) : ""
    }

    function _push(component, properties) {
        // Made with a parent so that the page lives until it is popped.
        const page = component.createObject(stack, properties)
        if (!page)
            return
        stack.push(page, {}, StackView.Immediate)
    }

    // Pages over the list are made here and so are destroyed here as they go.
    function _popTo(depth) {
        while (stack.depth > Math.max(1, depth)) {
            const page = stack.pop(StackView.Immediate)
            if (page && page !== librariesList)
                page.destroy()
        }
    }

    function _isOnStack(page) {
        for (let i = 0; i < stack.depth; ++i) {
            if (stack.get(i, StackView.DontLoad) === page)
                return true
        }
        return false
    }

    function _acceptJoin(library, then, owner) {
        root._joining = { library: library, then: then, owner: owner, owned: owner !== null }
        joinOwner.page = owner
        root.lendingLibraries.join(library ? library.slug : "")
    }

    // Follows the owner of the pending continuation: a guarded reference
    // turns null as soon as the page is destroyed.
    QtObject {
        id: joinOwner
        property QtObject page: null
    }

    Connections {
        target: root.lendingLibraries

        function onJoined(slug) {
            root._setJoined(slug, true)
            root.membershipsChanged()
            const pending = root._joining
            if (!pending || !pending.library || String(pending.library.slug) !== String(slug))
                return
            root._joining = null
            const owner = joinOwner.page
            joinOwner.page = null
            if (typeof pending.then === "function") {
                // The page that asked may have been closed meanwhile: the
                // join still counts, but nothing reaches the closed page.
                if (pending.owned && (!owner || !root._isOnStack(owner)))
                    return
                pending.then()
            } else {
                root.notify(qsTr("You joined %1.").arg(root._name(pending.library)))
            }
        }

        function onNotJoined(slug, offline) {
            const pending = root._joining
            if (!pending || !pending.library || String(pending.library.slug) !== String(slug))
                return
            root._joining = null
            joinOwner.page = null
            root.notify(offline ? root._offlineText
                                : qsTr("You couldn't join %1. Ask the library's administrator for access.")
                                      .arg(root._name(pending.library)))
        }

        function onLeft(slug) {
            root._setJoined(slug, false)
            root.membershipsChanged()
            root.loansChanged()
            const library = leaveDialog.library
            if (library && String(library.slug) === String(slug))
                root.notify(qsTr("You left %1.").arg(root._name(library)))
        }

        function onNotLeft(slug, offline) {
            const library = leaveDialog.library
            if (!library || String(library.slug) !== String(slug))
                return
            root.notify(offline ? root._offlineText
                                : qsTr("You couldn't leave %1. Try again in a moment.").arg(root._name(library)))
        }
    }

    StackView {
        id: stack
        objectName: "librariesStack"
        anchors.fill: parent

        pushEnter: null
        pushExit: null
        popEnter: null
        popExit: null
        replaceEnter: null
        replaceExit: null

        initialItem: librariesList
    }

    LibrariesList {
        id: librariesList
        section: root
        lendingLibraries: root.lendingLibraries
        guest: root.guest
        active: root.active && librariesList.StackView.status === StackView.Active
        pageTop: root.pageTop
    }

    Component {
        id: libraryPageComponent

        LibraryPage {
            section: root
            lendingLibraries: root.lendingLibraries
            lendingBooks: root.lendingBooks
            guest: root.guest
            pageTop: root.pageTop
            narrow: root.narrow
        }
    }

    Component {
        id: bookPageComponent

        LendingBookPage {
            section: root
            lendingLibraries: root.lendingLibraries
            lendingBooks: root.lendingBooks
            booksSearch: root.booksSearch
            guest: root.guest
            pageTop: root.pageTop
            narrow: root.narrow
            shelfBookDelegate: root.shelfBookDelegate
        }
    }

    Modal {
        id: joinDialog
        objectName: "joinLibraryDialog"
        size: "narrow"

        property var library: null
        property var book: null
        property var then: null
        property QtObject owner: null

        function openFor(library, book, then, owner) {
            joinDialog.library = library
            joinDialog.book = book
            joinDialog.then = then
            joinDialog.owner = owner
            open()
        }

        Label {
            Layout.fillWidth: true
            Layout.rightMargin: Theme.size.icon + Theme.spacing.m
            Layout.bottomMargin: Theme.spacing.l
            textStyle: Theme.typography.title
            color: ThemeScope.color.text
            wrapMode: Text.Wrap
            text: qsTr("Join Library")
        }
        Label {
            objectName: "joinLibraryText"
            Layout.fillWidth: true
            textStyle: Theme.typography.modalText
            color: ThemeScope.color.text
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: joinDialog.book
                  ? Shelf.fill(qsTr("Do you want to join %1 and borrow “%2”?"),
                               [root._name(joinDialog.library), joinDialog.book.title ? String(joinDialog.book.title) : ""])
                  : qsTr("Do you want to join %1?").arg(root._name(joinDialog.library))
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.xl
            spacing: Theme.spacing.xs
            Button {
                objectName: "joinLibraryAccept"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: joinDialog.book ? qsTr("Join and Borrow") : qsTr("Join Library")
                onClicked: {
                    root._acceptJoin(joinDialog.library, joinDialog.then, joinDialog.owner)
                    joinDialog.close()
                }
            }
            Button {
                objectName: "joinLibraryCancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                variant: "outline"
                text: qsTr("Cancel")
                onClicked: joinDialog.close()
            }
        }
    }

    ConfirmationDialog {
        id: leaveDialog
        objectName: "leaveLibraryDialog"

        property var library: null

        title: qsTr("Leave Library")
        mainText: qsTr("Are you sure you want to leave %1? The books you borrowed from it are given back.")
                      .arg(escaped(root._name(library)))
        acceptButtonText: qsTr("Leave Library")
        onAccepted: root.lendingLibraries.leave(library ? library.slug : "")
    }

    Modal {
        id: signInDialog
        objectName: "signInRequiredDialog"
        size: "narrow"

        Label {
            Layout.fillWidth: true
            Layout.rightMargin: Theme.size.icon + Theme.spacing.m
            Layout.bottomMargin: Theme.spacing.l
            textStyle: Theme.typography.title
            color: ThemeScope.color.text
            wrapMode: Text.Wrap
            text: qsTr("Sign In to Borrow")
        }
        Label {
            Layout.fillWidth: true
            textStyle: Theme.typography.modalText
            color: ThemeScope.color.text
            wrapMode: Text.Wrap
            text: qsTr("Joining libraries and borrowing their books need a Paperloom account.")
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.xl
            spacing: Theme.spacing.xs
            Button {
                objectName: "signInToBorrow"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("Sign In")
                onClicked: {
                    signInDialog.close()
                    root.signInRequested()
                }
            }
            Button {
                objectName: "signInNotNow"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                variant: "outline"
                text: qsTr("Not Now")
                onClicked: signInDialog.close()
            }
        }
    }
}
