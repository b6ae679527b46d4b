import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import PaperloomStyle as Style
import Controls
import Core
import Themes
import Tts

// The row of one speech model in the voice picker's Local tab: its name, its
// size and a round button that downloads it or, once it is here, deletes its
// files after a confirmation. While it downloads a progress ring lies over the
// button; a click on it cancels. Only the model downloaded as a whole has the
// button. The outcome of every request comes back through the model's roles.
TreeViewDelegate {
    id: delegateRoot

    property string selectedIdentifier
    property string selectedLang
    property string bookLang
    required property bool isProvider
    required property string name
    required property string language
    required property var languages
    required property string identifier
    required property bool isDownloaded
    required property string userFriendlySize
    required property bool isBeingDownloaded
    required property real downloadProgress

    signal voiceSelected(string identifier, string lang)

    checked: identifier === selectedIdentifier
    checkable: true
    implicitWidth: TableView.view ? TableView.view.width : 0
    implicitHeight: Theme.size.control
    padding: 0
    leftPadding: Theme.spacing.xxs
    rightPadding: 0
    topPadding: 0
    bottomPadding: 0
    background: null
    indicator: null

    onClicked: voiceSelected(identifier, language)

    contentItem: RowLayout {
        spacing: Theme.spacing.xs

        Style.Label {
            objectName: "modelName"
            text: delegateRoot.name
            textFormat: Text.PlainText
            textStyle: Theme.typography.voiceModel
            color: delegateRoot.ThemeScope.color.text
        }

        Style.Label {
            objectName: "modelSize"
            Layout.fillWidth: true
            text: delegateRoot.userFriendlySize
            textFormat: Text.PlainText
            textStyle: Theme.typography.modalText
            color: delegateRoot.ThemeScope.color.textMuted
            elide: Text.ElideRight
        }

        IconButton {
            id: removeOrDownloadTtsModelButton
            objectName: "modelButton"
            visible: delegateRoot.identifier === "supertonic"
            flat: true
            text: delegateRoot.isDownloaded ? qsTr("Delete the model") : qsTr("Download the model")
            icon.source: delegateRoot.isDownloaded
                         ? "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-trash-alt-solid.svg"
                         : "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-download.svg"
            icon.color: (hovered || visualFocus)
                        ? (delegateRoot.isDownloaded ? delegateRoot.ThemeScope.color.danger
                                                     : delegateRoot.ThemeScope.color.accent)
                        : delegateRoot.ThemeScope.color.textMuted

            onClicked: {
                if (!delegateRoot.isDownloaded) {
                    LocalTtsModelsController.downloadProvider(delegateRoot.identifier)
                } else {
                    deleteTtsModelDialogLoader.active = true
                    deleteTtsModelDialogLoader.item.open()
                }
            }

            Loader {
                id: downloadProgressLoader
                objectName: "downloadProgressLoader"
                anchors.fill: parent
                active: delegateRoot.isBeingDownloaded

                sourceComponent: DownloadProgressButton {
                    objectName: "downloadProgressButton"
                    progress: delegateRoot.downloadProgress
                    anchors.centerIn: parent
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("Progress indicator for downloading local TTS model. Progress: %1%")
                                         .arg(Math.round(delegateRoot.downloadProgress * 100))
                    leftPadding: 0
                    rightPadding: 0
                    topPadding: 0
                    bottomPadding: 0
                    spacing: 0
                    borderWidth: 0
                    radius: width / 2
                    backgroundColor: delegateRoot.ThemeScope.color.surface
                    loadingAnimationWidth: Theme.size.previewIcon
                    loadingAnimationHeight: Theme.size.previewIcon
                    implicitWidth: loadingAnimationWidth
                    implicitHeight: loadingAnimationWidth
                    textColor: delegateRoot.ThemeScope.color.accent
                    text: ""

                    onClicked: {
                        if (delegateRoot.isBeingDownloaded)
                            LocalTtsModelsController.cancelDownloadProvider(delegateRoot.identifier)
                    }
                }
            }
        }
    }

    Loader {
        id: deleteTtsModelDialogLoader
        objectName: "deleteTtsModelDialogLoader"
        active: false

        sourceComponent: ConfirmationDialog {
            objectName: "deleteTtsModelDialog"
            title: qsTr("Delete Local TTS Model")
            mainText: qsTr("Are you sure you want to delete local TTS model?")
            acceptButtonText: qsTr("Delete")
            rejectButtonText: qsTr("Cancel")
            implicitWidth: 400

            onClosed: deleteTtsModelDialogLoader.active = false
            onAccepted: {
                LocalTtsModelsController.removeProviderLocalFiles(delegateRoot.identifier)
                close()
            }
        }
    }
}
