import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import PaperloomStyle as Style
import Themes

// A short text as a tinted pill: the text colour at 10 % fills it. It can be
// made clickable (pointer, keyboard and assistive technology emit clicked())
// and removable (a small cross after the text emits removed()).
Rectangle {
    id: root

    property alias text: label.text
    property color textColor: ThemeScope.color.textMuted
    property bool clickable: false
    property bool removable: false
    property int horizontalPadding: Theme.spacing.s
    readonly property real _removeWidth: removable
                                         ? Theme.spacing.xxs + Theme.size.tagRemove + Theme.spacing.xs
                                         : 0

    signal clicked()
    signal removed()

    implicitWidth: label.implicitWidth + 2 * horizontalPadding + _removeWidth
    implicitHeight: Theme.typography.tag.lineHeight
    radius: Theme.radius.pill
    color: Qt.alpha(textColor, 0.1)
    // Kept while focused: a tag that stops being clickable keeps the focus
    // until it moves on, and only then leaves the Tab chain.
    activeFocusOnTab: clickable || activeFocus

    Accessible.role: clickable ? Accessible.Button : Accessible.StaticText
    Accessible.name: text
    Accessible.onPressAction: {
        if (root.clickable)
            root.clicked()
    }

    // Whoever has the focus asked for it: these do not test `clickable`.
    Keys.onReturnPressed: event => { event.accepted = true; root.clicked() }
    Keys.onEnterPressed: event => { event.accepted = true; root.clicked() }
    Keys.onSpacePressed: event => { event.accepted = true; root.clicked() }

    Style.Label {
        id: label
        x: root.horizontalPadding
        y: 0
        width: root.width - 2 * root.horizontalPadding - root._removeWidth
        textStyle: Theme.typography.tag
        color: root.textColor
        font.underline: root.activeFocus
        elide: Text.ElideRight
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        // Tags are names of books, authors and tags: shown as typed.
        textFormat: Text.PlainText
    }

    TapHandler {
        enabled: root.clickable
        onTapped: root.clicked()
    }

    HoverHandler {
        enabled: root.clickable
        cursorShape: Qt.PointingHandCursor
    }

    T.AbstractButton {
        id: removeButton
        objectName: "tagRemoveButton"
        x: label.x + label.width + Theme.spacing.xxs
        y: 0
        width: Theme.size.tagRemove + 2 * Theme.spacing.xs
        height: root.height
        visible: root.removable
        focusPolicy: Qt.TabFocus
        text: qsTr("Remove")
        Accessible.name: qsTr("Remove %1").arg(root.text)
        onClicked: root.removed()

        contentItem: Item {
            ColorImage {
                anchors.centerIn: parent
                source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-close.svg"
                sourceSize.width: Theme.size.tagRemove
                sourceSize.height: Theme.size.tagRemove
                color: root.textColor
            }
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }
}
