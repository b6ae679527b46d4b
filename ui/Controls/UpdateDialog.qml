import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import PaperloomStyle as Style
import Controls
import Core
import Themes
import "updatestages.js" as Stages
import "texts.js" as Texts

// Tells the user about an update of the application: one to get, its
// download, the update ready to install, the application up to date, or a
// check, download or install that failed. It only shows what it is given and
// reports the user's choices as signals; the application starts checks,
// downloads and installs. A required update cannot be put off: "Quit
// Paperloom" takes the place of closing.
//
// One dialog follows an update from stage to stage: the title, the message
// and the notes keep their places, and what a stage adds (the download's
// progress) comes under them.
Modal {
    id: root

    property string stage: "available"
    property bool required: false
    property string version
    property string currentVersion
    // The update's channel when it is not a stable release: a tag by the title.
    property string releaseChannel
    // The channel the application follows, named when it is up to date.
    property string channel: "release"
    // HTML from the update feed.
    property string releaseNotes
    property real downloadedBytes: 0
    property real downloadSize: 0

    signal updateRequested()
    signal cancelRequested()
    signal restartRequested()
    signal retryRequested()
    signal quitRequested()

    size: Stages.frameSize(stage)
    closeButtonVisible: !required
    closePolicy: required ? T.Popup.NoAutoClose : (T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside)

    QtObject {
        id: d

        readonly property bool showsRelease: Stages.showsRelease(root.stage)

        function channelName(channel) {
            switch (Stages.channelKey(channel)) {
            case "beta": return qsTr("Beta")
            case "canary": return qsTr("Canary")
            default: return qsTr("Stable")
            }
        }

        readonly property string title: {
            switch (Stages.titleKey(root.stage, root.required)) {
            case "downloading": return qsTr("Downloading the update")
            case "ready": return qsTr("Ready to update")
            case "upToDate": return qsTr("You're up to date")
            case "checkFailed": return qsTr("Couldn't check for updates")
            case "downloadFailed": return qsTr("Couldn't download the update")
            case "installFailed": return qsTr("Couldn't install the update")
            case "updateRequired": return qsTr("Update required")
            default: return qsTr("Update available")
            }
        }

        readonly property string message: {
            switch (Stages.messageKey(root.stage, root.required, root.version, root.currentVersion)) {
            case "available":
                return Texts.fill(qsTr("Paperloom %1 is available. You have %2."), [root.version, root.currentVersion])
            case "availableRequired":
                return Texts.fill(qsTr("This version of Paperloom (%1) is no longer supported. Update to %2 to keep reading."),
                                  [root.currentVersion, root.version])
            case "downloading":
                return qsTr("Downloading Paperloom %1.").arg(root.version)
            case "ready":
                return qsTr("Paperloom %1 is ready to install.").arg(root.version)
            case "newest":
                return Texts.fill(qsTr("Paperloom %1 is the newest %2 version."), [root.currentVersion, channelName(root.channel)])
            case "newer":
                return Texts.fill(qsTr("Paperloom %1 is newer than any %2 version."),
                                  [root.currentVersion, channelName(root.channel)])
            case "checkFailed":
                return qsTr("Paperloom couldn't reach its update server. Check your internet connection and try again.")
            case "downloadFailed":
                return qsTr("The download didn't finish. Check your internet connection and try again.")
            case "installFailed":
                return qsTr("Paperloom couldn't start the installer. Try again.")
            default:
                return qsTr("This version of Paperloom (%1) is no longer supported, and its update couldn't be found. Check your internet connection and try again.")
                    .arg(root.currentVersion)
            }
        }

        readonly property string primaryText: {
            switch (Stages.primaryKey(root.stage)) {
            case "update": return qsTr("Update")
            case "restart": return qsTr("Restart and update")
            case "ok": return qsTr("OK")
            case "tryAgain": return qsTr("Try again")
            default: return ""
            }
        }

        readonly property string secondaryText: {
            switch (Stages.secondaryKey(root.stage, root.required)) {
            case "cancelDownload": return qsTr("Cancel download")
            case "quit": return qsTr("Quit Paperloom")
            case "notNow": return qsTr("Not now")
            case "later": return qsTr("Later")
            case "close": return qsTr("Close")
            default: return ""
            }
        }

        function primaryAction() {
            _run(Stages.primaryAction(root.stage))
        }

        function secondaryAction() {
            _run(Stages.secondaryAction(root.stage, root.required))
        }

        function _run(action) {
            switch (action) {
            case "update": root.updateRequested(); break
            case "restart": root.restartRequested(); break
            case "retry": root.retryRequested(); break
            case "cancel": root.cancelRequested(); break
            case "quit": root.quitRequested(); break
            default: root.close(); break
            }
        }

        readonly property real progress: Stages.progress(root.downloadedBytes, root.downloadSize)

        function megabytes(bytes) {
            return Stages.megabytes(bytes, Qt.locale())
        }

        readonly property string notesStyle: Stages.notesStyle({
            headingFamily: Theme.typography.headingFamily,
            headingSize: Theme.typography.strongLabel.size,
            xxs: Theme.spacing.xxs,
            xs: Theme.spacing.xs,
            s: Theme.spacing.s,
            m: Theme.spacing.m
        })

        // The notes come from the update feed: rebuilt so that nothing in
        // them is fetched and only links to the web remain. Compared only in
        // the stages that show them.
        readonly property string notes: showsRelease ? HtmlSanitizer.sanitizeWithHeadings(root.releaseNotes) : ""
    }

    // The title row keeps the close icon's corner clear, shown or not.
    RowLayout {
        Layout.fillWidth: true
        Layout.rightMargin: Theme.size.icon + Theme.spacing.m
        spacing: Theme.spacing.s

        Style.Label {
            objectName: "updateTitle"
            Layout.fillWidth: true
            // Rounded up: the row starts the tag at a whole pixel, which
            // would otherwise take the fraction off the title and wrap it.
            Layout.maximumWidth: Math.ceil(implicitWidth)
            textStyle: Theme.typography.title
            color: root.ThemeScope.color.text
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: d.title
        }

        TextTag {
            objectName: "releaseChannel"
            visible: Stages.tagVisible(root.stage, root.releaseChannel)
            text: d.channelName(root.releaseChannel)
            textColor: root.ThemeScope.color.tags[Stages.tagColorIndex(root.releaseChannel)]
        }

        Item {
            Layout.fillWidth: true
        }
    }

    Style.Label {
        objectName: "updateMessage"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.xl
        textStyle: Theme.typography.modalText
        color: root.ThemeScope.color.text
        wrapMode: Text.WordWrap
        // Versions come from the feed: never read as markup.
        textFormat: Text.PlainText
        text: d.message
    }

    Rectangle {
        id: notesBox
        objectName: "releaseNotes"
        visible: d.showsRelease && root.releaseNotes !== ""
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.m
        Layout.preferredHeight: Math.min(notesText.implicitHeight + 2 * Theme.spacing.m, Theme.size.releaseNotes)
        radius: Theme.radius.card
        color: root.ThemeScope.color.tint

        Flickable {
            id: notesFlickable
            objectName: "releaseNotesFlickable"
            anchors.fill: parent
            anchors.leftMargin: Theme.spacing.m
            anchors.rightMargin: Theme.spacing.m
            // The box's inner margin above and below scrolls with the notes.
            topMargin: Theme.spacing.m
            bottomMargin: Theme.spacing.m
            contentWidth: width
            contentHeight: notesText.implicitHeight
            clip: contentHeight + topMargin + bottomMargin > height
            boundsBehavior: Flickable.StopAtBounds

            Style.Label {
                id: notesText
                objectName: "releaseNotesText"
                width: notesFlickable.width
                textStyle: Theme.typography.body
                color: root.ThemeScope.color.text
                linkColor: root.ThemeScope.color.link
                wrapMode: Text.WordWrap
                textFormat: Text.RichText
                // Rich text ignores the item's link colour: the notes' links
                // take it from a rule of their own.
                text: d.notesStyle + "<style>a { color: " + root.ThemeScope.color.link + "; }</style>" + d.notes
                // Only the web leaves the program; the dialog stays open.
                onLinkActivated: link => Utils.openUrlInBrowser(link)

                HoverHandler {
                    cursorShape: notesText.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }

            // Hung from the box, so that it stays still in the box's right
            // inner margin while the notes scroll.
            T.ScrollBar.vertical: Style.ScrollBar {
                parent: notesBox
                x: notesBox.width - width - Theme.spacing.xxs
                y: Theme.spacing.xxs
                height: notesBox.height - 2 * Theme.spacing.xxs
            }
        }
    }

    ColumnLayout {
        objectName: "downloadProgress"
        visible: root.stage === "downloading"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.xl
        spacing: Theme.spacing.xs

        Rectangle {
            id: track
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.size.progressLine
            radius: height / 2
            color: root.ThemeScope.color.progressTrack
            Accessible.role: Accessible.ProgressBar
            Accessible.name: qsTr("Download")

            Rectangle {
                objectName: "downloadBar"
                x: 0
                width: track.width * d.progress
                height: track.height
                radius: height / 2
                color: root.ThemeScope.color.accent
            }
        }

        RowLayout {
            Layout.fillWidth: true

            Style.Label {
                objectName: "downloadedSize"
                Layout.fillWidth: true
                textStyle: Theme.typography.caption
                color: root.ThemeScope.color.textMuted
                textFormat: Text.PlainText
                text: root.downloadSize > 0
                      ? qsTr("%1 of %2 MB").arg(d.megabytes(root.downloadedBytes)).arg(d.megabytes(root.downloadSize))
                      : ""
            }

            Style.Label {
                objectName: "downloadedPercent"
                textStyle: Theme.typography.caption
                color: root.ThemeScope.color.textMuted
                textFormat: Text.PlainText
                text: root.downloadSize > 0 ? qsTr("%1%").arg(Stages.percent(d.progress)) : ""
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: root.stage === "downloading" ? Theme.spacing.l : Theme.spacing.xl
        spacing: Theme.spacing.xs

        Style.Button {
            objectName: "updatePrimary"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            visible: d.primaryText !== ""
            text: d.primaryText
            onClicked: d.primaryAction()
        }

        Style.Button {
            objectName: "updateSecondary"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            variant: "outline"
            visible: d.secondaryText !== ""
            text: d.secondaryText
            onClicked: d.secondaryAction()
        }
    }
}
