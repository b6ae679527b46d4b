import QtQuick
import QtQuick.Templates as T
import Themes

// A page on the surface of its colour scope, as large as its content with its
// header and footer stacked on it.
T.Page {
    id: control

    // This Qt's page announces no change of its header's or footer's implicit
    // size when the header or footer itself is replaced, so the sizes also
    // test `header` and `footer` (the terms are 0 without them anyway).
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding,
                            header ? implicitHeaderWidth : 0,
                            footer ? implicitFooterWidth : 0)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding
                             + (header && implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (footer && implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))

    background: Rectangle {
        color: ThemeScope.color.surface
    }
}
