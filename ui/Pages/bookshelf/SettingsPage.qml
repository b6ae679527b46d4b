import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import PaperloomStyle as Style
import PaperloomDesktop
import Network
import Controls
import Core
import Themes
import "../bookshelfviews.js" as Views

// The settings: the user's profile (asked for as it shows, saved from its
// form), the appearance, and the version with the update channel and the
// look for updates. A guest has no profile, only the appearance and About.
// The profile also gives the header its picture: `loadProfile()` is the
// page's to call as it opens.
Flickable {
    id: settingsPage
    objectName: "settingsPage"

    property bool guest: false
    property UserProfile userProfile: null
    property bool canaryUpdatesUnavailable: false

    signal checkForUpdatesRequested()
    signal updateChannelChosen()

    readonly property real columnWidth: Views.settingsColumnWidth(width, Theme.spacing.l)

    // Asks for the profile, unless there is no account or no profile object,
    // or the form holds changes that an answer would overwrite.
    function loadProfile() {
        if (guest || !userProfile || personalInformation.changed)
            return
        personalInformationCard.failed = false
        userProfile.request()
    }

    function _showProfile(profile) {
        const url = profile && typeof profile.avatar_url === "string" ? profile.avatar_url : ""
        DataStore.settings.avatarUrl = url
        personalInformation.avatarGenerated = userProfile.generatedAvatar(url)
        personalInformation.profile = profile
    }

    clip: true
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    contentWidth: width
    contentHeight: settingsContent.implicitHeight
    ScrollBar.vertical: Style.ScrollBar {}

    onVisibleChanged: {
        if (visible)
            loadProfile()
    }

    Connections {
        target: settingsPage.userProfile

        function onReady(profile) {
            personalInformationCard.failed = false
            settingsPage._showProfile(profile)
        }
        function onRequestFailed(offline) {
            if (personalInformation.profile !== null)
                return
            personalInformationCard.offline = offline
            personalInformationCard.failed = true
        }
        function onSaved(profile) {
            personalInformation.saving = false
            settingsPage._showProfile(profile)
            personalInformation.message = qsTr("Your profile is updated.")
        }
        function onSaveFailed(errors) {
            personalInformation.saving = false
            personalInformation.errors = errors
        }
    }

    Connections {
        target: DataStore.settings

        function onUserIdChanged() {
            settingsPage.loadProfile()
        }
    }

    Column {
        id: settingsContent
        objectName: "settingsContent"

        x: Theme.spacing.l
        width: settingsPage.width - 2 * Theme.spacing.l
        topPadding: Theme.spacing.xl
        bottomPadding: Theme.spacing.xl
        spacing: Theme.spacing.l

        Style.Label {
            objectName: "settingsTitle"
            textStyle: Theme.typography.heading
            color: ThemeScope.color.text
            text: qsTr("Settings")
        }

        Row {
            spacing: Theme.spacing.l

            Column {
                objectName: "settingsFirstColumn"
                width: settingsPage.columnWidth
                spacing: Theme.spacing.l

                SettingsCard {
                    id: personalInformationCard
                    objectName: "personalInformationCard"

                    property bool failed: false
                    property bool offline: false

                    title: qsTr("Personal Information")
                    visible: !settingsPage.guest

                    PersonalInformation {
                        id: personalInformation
                        objectName: "personalInformation"
                        Layout.fillWidth: true
                        visible: profile !== null
                        onSaveRequested: changes => {
                            saving = true
                            settingsPage.userProfile.save(changes)
                        }
                    }

                    LoadingDots {
                        objectName: "profileLoading"
                        Layout.alignment: Qt.AlignHCenter
                        visible: personalInformation.profile === null && !personalInformationCard.failed
                    }

                    ConnectionProblem {
                        objectName: "profileProblem"
                        Layout.fillWidth: true
                        visible: personalInformation.profile === null && personalInformationCard.failed
                        offline: personalInformationCard.offline
                        detail: qsTr("Your profile needs an internet connection.")
                        onRetryRequested: settingsPage.loadProfile()
                    }
                }

                AppearanceCard {
                    objectName: "guestAppearanceCard"
                    visible: settingsPage.guest
                    stacked: settingsPage.width < Theme.size.breakpointLg
                }
            }

            Column {
                objectName: "settingsSecondColumn"
                width: settingsPage.columnWidth
                spacing: Theme.spacing.l

                AppearanceCard {
                    objectName: "appearanceCard"
                    visible: !settingsPage.guest
                    stacked: settingsPage.width < Theme.size.breakpointLg
                }

                SettingsCard {
                    id: aboutCard
                    objectName: "aboutCard"
                    title: qsTr("About")

                    Style.Label {
                        objectName: "appVersion"
                        Layout.fillWidth: true
                        textStyle: Theme.typography.value
                        color: ThemeScope.color.text
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        textFormat: Text.PlainText
                        visible: text !== ""
                        // The program's name and version, facts of the build
                        // (with the build's id once the start-up has told
                        // it), read once as the line is made: what the
                        // program does later, its end included, never turns
                        // it into words that are not there.
                        Component.onCompleted: {
                            const line = AppCapabilities ? AppCapabilities.aboutLine : undefined
                            text = typeof line === "string" ? line : ""
                        }
                    }

                    RowLayout {
                        spacing: Theme.spacing.s

                        Style.Label {
                            textStyle: Theme.typography.value
                            color: ThemeScope.color.text
                            text: qsTr("Updates:")
                        }

                        MenuSelect {
                            objectName: "updateChannelSelect"
                            options: Views.channelOptions(DataStore.settings.updateCanaryKey)
                            currentValue: DataStore.settings.updateChannel
                            onChosen: value => {
                                DataStore.settings.updateChannel = value
                                settingsPage.updateChannelChosen()
                            }
                        }
                    }

                    Style.Label {
                        objectName: "updateChannelNote"
                        Layout.fillWidth: true
                        visible: text !== ""
                        textStyle: Theme.typography.caption
                        color: ThemeScope.color.textMuted
                        wrapMode: Text.WordWrap
                        text: Views.channelNote(DataStore.settings.updateChannel,
                                                settingsPage.canaryUpdatesUnavailable)
                    }

                    Style.Button {
                        objectName: "checkForUpdatesButton"
                        variant: "outline"
                        text: qsTr("Check for updates")
                        Accessible.name: qsTr("Check for updates button")
                        onClicked: settingsPage.checkForUpdatesRequested()
                    }
                }
            }
        }
    }
}
