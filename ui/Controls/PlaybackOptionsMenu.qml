import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import QtQuick.Templates as T
import PaperloomStyle
import Controls
import Themes

// The menu that the read-aloud bar opens above its playback options button:
// automatic page turning, the voice picker, the audio source of a book with
// narration and the playback speed. It holds none of what it shows: the host
// binds the four properties and carries out what the signals ask; the new
// state comes back through the same bindings, so an open menu shows it at
// once. Rows that act in place keep the menu open; rows that open a section
// open it in place by the pointer and by the keys, and Tab reaches what the
// section holds.
//
// Not bound component behaviour: the speed section is made by a loader
// inside a menu item's content, which the controls create later and apart
// from this document, and a bound component refuses to be made there.
Menu {
    id: root

    property bool turnPagesAutomatically: false
    property real playbackSpeed: 1
    property bool hasNarration: false
    property string audioSource: "narration"

    signal selectVoiceTriggered()
    signal turnPagesAutomaticallyToggled()
    signal playbackSpeedChangeRequested(real speed)
    signal audioSourceSelected(string audioSource)
    signal startNextMedia()
    signal startPreviousMedia()

    // The bottom edge stays 8 px above the opener as the menu grows upward.
    y: -height - 8
    implicitWidth: 288

    // A row acted on in place. A clicked menu item closes its menu, so the
    // row's content is a mouse area that takes the pointer's click first;
    // keys still click the item itself, which acts and closes the menu.
    component InPlaceMenuItem: MenuItem {
        id: inPlaceItem

        property string value: ""

        signal activated()

        highlighted: contentMouseArea.containsMouse
        leftPadding: 0
        rightPadding: 0
        spacing: Theme.spacing.xs

        onClicked: activated()

        contentItem: MouseArea {
            id: contentMouseArea
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            implicitWidth: rowLayout.implicitWidth
            implicitHeight: rowLayout.implicitHeight
            onClicked: inPlaceItem.activated()

            RowLayout {
                id: rowLayout
                anchors.fill: parent
                spacing: inPlaceItem.spacing

                IconLabel {
                    Layout.fillWidth: true
                    spacing: inPlaceItem.spacing
                    mirrored: inPlaceItem.mirrored
                    alignment: Qt.AlignLeft | Qt.AlignVCenter
                    icon.source: inPlaceItem.icon.source
                    icon.width: inPlaceItem.icon.width
                    icon.height: inPlaceItem.icon.height
                    icon.color: inPlaceItem.icon.color
                    text: inPlaceItem.text
                    font: inPlaceItem.font
                    color: inPlaceItem.highlighted ? inPlaceItem.ThemeScope.color.accent
                                                   : inPlaceItem.ThemeScope.color.text
                }

                Label {
                    objectName: "inPlaceValue"
                    visible: inPlaceItem.value !== ""
                    text: inPlaceItem.value
                    font: inPlaceItem.font
                    color: inPlaceItem.ThemeScope.color.text
                }
            }
        }
    }

    // A row that opens a section of its own below it (the audio source,
    // the speed). Return, Enter and Space open and close the section in
    // place, as a click on the row does: left to the item, they would click
    // it, and a clicked menu item closes the whole menu, so the section's
    // controls were reached by the pointer alone.
    component SectionMenuItem: MenuItem {
        id: sectionItem

        Keys.onPressed: event => {
            if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter && event.key !== Qt.Key_Space)
                return
            if (!event.isAutoRepeat)
                sectionItem.checked = !sectionItem.checked
            event.accepted = true
        }
        Keys.onReleased: event => {
            event.accepted = event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space
        }
    }

    // A preset speed of the speed section's strip: a button that Tab
    // reaches, named by the speed it gives.
    component PresetLabel: T.AbstractButton {
        id: presetLabel

        property real speed: 1

        signal chosen(real speed)

        Layout.preferredWidth: 60
        Layout.minimumWidth: 60
        Layout.maximumWidth: 60
        Layout.fillHeight: true
        Layout.alignment: Qt.AlignCenter
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Speed %1").arg(presetLabel.text)

        contentItem: Label {
            text: presetLabel.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: "transparent"
            radius: Theme.radius.small
            border.width: Theme.size.focusRing
            border.color: presetLabel.ThemeScope.color.focusRing
            visible: presetLabel.visualFocus
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
        onClicked: presetLabel.chosen(presetLabel.speed)
    }

    component PresetSeparator: Rectangle {
        color: Theme.borderAccentColor
        implicitWidth: 1
        Layout.minimumWidth: implicitWidth
        Layout.maximumWidth: implicitWidth
        Layout.minimumHeight: 20
        Layout.maximumHeight: 20
        Layout.alignment: Qt.AlignVCenter
    }

    InPlaceMenuItem {
        objectName: "turnPagesAutomatically"
        text: qsTr("Turn Pages Automatically")
        icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-return.svg"
        value: root.turnPagesAutomatically ? qsTr("On") : qsTr("Off")
        Accessible.role: Accessible.MenuItem
        Accessible.name: qsTr("Turn Pages Automatically")
        onActivated: root.turnPagesAutomaticallyToggled()
    }

    MenuItem {
        objectName: "selectVoice"
        text: qsTr("Select Voice")
        icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-sound-wave.svg"
        // Not from `visible`: a closed menu's rows all read as hidden.
        readonly property bool shown: !root.hasNarration || root.audioSource !== "narration"
        visible: shown
        height: shown ? implicitHeight : 0
        leftPadding: 0
        rightPadding: 0
        spacing: 8
        Accessible.role: Accessible.MenuItem
        Accessible.name: qsTr("Select Voice")
        onClicked: root.selectVoiceTriggered()
    }

    SectionMenuItem {
        id: audioSourceMenuItem
        objectName: "audioSource"
        text: qsTr("Audio Source")
        visible: root.hasNarration
        height: root.hasNarration ? implicitHeight : 0
        icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-headphones.svg"
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        checked: false
        highlighted: audioSourceMouseArea.containsMouse
        leftPadding: 0
        rightPadding: 0
        spacing: Theme.spacing.xs
        Accessible.role: Accessible.MenuItem
        Accessible.name: text

        onClicked: checked = !checked

        contentItem: MouseArea {
            id: audioSourceMouseArea
            objectName: "audioSourceMouseArea"
            hoverEnabled: true
            implicitHeight: audioSourceLayout.implicitHeight
            onClicked: audioSourceMenuItem.checked = !audioSourceMenuItem.checked

            ColumnLayout {
                id: audioSourceLayout
                anchors.fill: parent
                spacing: Theme.spacing.m

                IconLabel {
                    objectName: "audioSourceHeader"
                    Layout.alignment: Qt.AlignLeft | Qt.AlignTop
                    spacing: audioSourceMenuItem.spacing
                    mirrored: audioSourceMenuItem.mirrored
                    alignment: Qt.AlignLeft
                    icon.source: audioSourceMenuItem.icon.source
                    icon.width: audioSourceMenuItem.icon.width
                    icon.height: audioSourceMenuItem.icon.height
                    icon.color: audioSourceMenuItem.icon.color
                    text: audioSourceMenuItem.text
                    font: audioSourceMenuItem.font
                    color: audioSourceMenuItem.highlighted ? audioSourceMenuItem.ThemeScope.color.accent
                                                           : audioSourceMenuItem.ThemeScope.color.text

                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }
                }

                SettingsSwitch {
                    objectName: "audioSourceSwitch"
                    visible: audioSourceMenuItem.checked
                    Layout.fillWidth: true
                    label: qsTr("Audio source")
                    value: root.audioSource
                    options: [
                        { "text": qsTr("Narration"), "value": "narration" },
                        { "text": qsTr("Mixed"), "value": "mixed" },
                        { "text": qsTr("TTS"), "value": "tts" }
                    ]
                    onSelected: value => root.audioSourceSelected(String(value))
                }
            }
        }

        indicator: IconLabel {
            objectName: "audioSourceChevron"
            x: audioSourceMenuItem.width - width - audioSourceMenuItem.rightPadding
            y: audioSourceMenuItem.topPadding
            rotation: audioSourceMenuItem.checked ? 90 : 0
            icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/chevron-right-regular.svg"
            icon.width: 8
            icon.height: 16
            icon.color: audioSourceMenuItem.icon.color
        }
    }

    SectionMenuItem {
        id: playbackSpeedMenuItem
        objectName: "playbackSpeed"

        text: qsTr("Playback Speed")
        icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-info.svg"
        icon.color: highlighted ? Theme.primary : Theme.secondary
        implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                implicitContentWidth + leftPadding + rightPadding
                                + (indicator && indicator.visible ? indicator.implicitWidth + spacing : 0))
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        checked: false
        highlighted: playbackMouseArea.containsMouse
        leftPadding: 0
        rightPadding: 0
        spacing: 8
        Accessible.role: Accessible.MenuItem
        Accessible.name: text

        onClicked: checked = !checked

        contentItem: MouseArea {
            id: playbackMouseArea
            objectName: "playbackMouseArea"
            hoverEnabled: true
            implicitHeight: mainLayout.implicitHeight
            onClicked: playbackSpeedMenuItem.checked = !playbackSpeedMenuItem.checked

            ColumnLayout {
                id: mainLayout
                anchors.fill: parent

                IconLabel {
                    id: iconLabel
                    objectName: "playbackSpeedHeader"
                    spacing: playbackSpeedMenuItem.spacing
                    mirrored: playbackSpeedMenuItem.mirrored
                    display: playbackSpeedMenuItem.display
                    alignment: Qt.AlignLeft
                    icon.source: playbackSpeedMenuItem.icon.source
                    icon.width: playbackSpeedMenuItem.icon.width
                    icon.height: playbackSpeedMenuItem.icon.height
                    icon.color: playbackSpeedMenuItem.icon.color
                    text: playbackSpeedMenuItem.text
                    font.family: playbackSpeedMenuItem.font.family
                    font.pixelSize: playbackSpeedMenuItem.font.pixelSize
                    font.weight: playbackSpeedMenuItem.font.weight
                    color: playbackSpeedMenuItem.highlighted ? Theme.primary : Theme.secondary
                    Accessible.role: Accessible.MenuItem
                    Accessible.name: playbackSpeedMenuItem.text

                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }
                }

                Loader {
                    id: playbackSpeedLoader
                    objectName: "playbackSpeedLoader"
                    Layout.fillWidth: true
                    active: playbackSpeedMenuItem.checked
                    Layout.preferredHeight: active ? 110 : 0
                    sourceComponent: Component {
                        // Transparent: a white slab would show in dark popovers.
                        Rectangle {
                            objectName: "playbackSpeedSection"
                            color: "transparent"
                            implicitHeight: playbackSpeedLoader.height

                            ColumnLayout {
                                anchors.fill: parent
                                spacing: 4

                                Slider {
                                    id: playbackSpeedSlider
                                    objectName: "playbackSpeedSlider"
                                    Layout.fillWidth: true
                                    Accessible.name: qsTr("Playback speed")
                                    valueText: qsTr("%1×").arg(shownValue)
                                    readonly property string shownValue: value.toFixed(2).replace(/\.?0+$/, "")
                                    from: 0.5
                                    to: 3.0
                                    stepSize: 0.05
                                    // Shown within the slider's range for display only: a
                                    // stored speed outside it is not rewritten.
                                    value: Math.min(to, Math.max(from, root.playbackSpeed))
                                    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                                             60 + topPadding + bottomPadding)

                                    // Requests go out on user input alone: the pointer or
                                    // the keys move the handle, or a preset is clicked.
                                    onMoved: playbackSpeedSlider.request()

                                    function request() {
                                        console.debug("playbackSpeedSlider.valueChanged: ", value)
                                        root.playbackSpeedChangeRequested(value)
                                    }

                                    function applyPreset(speed) {
                                        if (Math.abs(value - speed) < 1e-9)
                                            return
                                        value = speed
                                        request()
                                    }

                                    Rectangle {
                                        id: textIndicator
                                        objectName: "playbackSpeedText"
                                        parent: playbackSpeedSlider.handle
                                        color: "transparent"
                                        implicitWidth: 50
                                        implicitHeight: 20
                                        x: 0.5 * (parent.width - width)
                                        y: -parent.y

                                        TextEdit {
                                            objectName: "playbackSpeedValue"
                                            anchors.centerIn: parent
                                            readOnly: true
                                            font.bold: true
                                            font.pixelSize: Theme.baseFontSize
                                            color: Theme.primary
                                            text: qsTr("%1x").arg(playbackSpeedSlider.shownValue)
                                        }
                                    }
                                }

                                Rectangle {
                                    objectName: "playbackSpeedPresets"
                                    color: "transparent"
                                    radius: 6
                                    border.width: 1
                                    border.color: Theme.borderAccentColor
                                    Layout.fillWidth: true
                                    Layout.preferredHeight: 30
                                    Layout.leftMargin: Layout.rightMargin

                                    RowLayout {
                                        anchors.fill: parent
                                        spacing: 0

                                        PresetLabel {
                                            objectName: "preset0.8"
                                            speed: 0.8
                                            text: qsTr("0.8x")
                                            onChosen: speed => playbackSpeedSlider.applyPreset(speed)
                                        }
                                        PresetSeparator {}
                                        PresetLabel {
                                            objectName: "preset1"
                                            speed: 1.0
                                            text: qsTr("1x")
                                            onChosen: speed => playbackSpeedSlider.applyPreset(speed)
                                        }
                                        PresetSeparator {}
                                        PresetLabel {
                                            objectName: "preset1.2"
                                            speed: 1.2
                                            text: qsTr("1.2x")
                                            onChosen: speed => playbackSpeedSlider.applyPreset(speed)
                                        }
                                        PresetSeparator {}
                                        PresetLabel {
                                            objectName: "preset1.5"
                                            speed: 1.5
                                            text: qsTr("1.5x")
                                            onChosen: speed => playbackSpeedSlider.applyPreset(speed)
                                        }
                                    }
                                }

                                Item {
                                    Layout.fillHeight: true
                                }
                            }
                        }
                    }
                }
            }
        }

        indicator: IconLabel {
            objectName: "playbackSpeedChevron"
            x: playbackSpeedMenuItem.width - width - playbackSpeedMenuItem.rightPadding
            y: playbackSpeedMenuItem.topPadding
            rotation: playbackSpeedMenuItem.checked ? 90 : 0
            icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/chevron-right-regular.svg"
            icon.width: 8
            icon.height: 16
            icon.color: playbackSpeedMenuItem.icon.color
        }
    }
}
