import QtQuick
import QtQuick.Templates as T

// The row of a dialog's buttons. A lone button takes the right half of the
// row; two or more share it. The button that accepts is marked highlighted
// for whatever reads it; it looks like the others.
//
// Not a bound component file: the template makes its buttons from the
// delegate in a context of its own, which this Qt refuses for bound
// components (no button would be made at all).
T.DialogButtonBox {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            (count === 1 ? implicitContentWidth * 2 : implicitContentWidth) + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    // Another kind of content item has no contentWidth of its own: the
    // template's value then stands.
    contentWidth: contentItem instanceof ListView ? contentItem.contentWidth : undefined

    spacing: 16
    padding: 32
    alignment: count === 1 ? Qt.AlignRight : undefined

    delegate: Button {
        highlighted: T.DialogButtonBox.buttonRole === T.DialogButtonBox.AcceptRole
                     || T.DialogButtonBox.buttonRole === T.DialogButtonBox.YesRole
        width: control.count === 1 ? control.availableWidth / 2 : undefined
        Accessible.role: Accessible.Button
        Accessible.name: text
    }

    contentItem: ListView {
        implicitWidth: contentWidth
        model: control.contentModel
        spacing: control.spacing
        orientation: ListView.Horizontal
        boundsBehavior: Flickable.StopAtBounds
        snapMode: ListView.SnapToItem
    }

    background: null
}
