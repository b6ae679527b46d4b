import QtQuick
import QtQuick.Templates as T
import Themes

// A page on the surface of its colour scope, as large as its content with its
// header and footer stacked on it.
T.Page {
    id: control

    // This Qt's page announces no change of its header's or footer's implicit
    // size when the header or footer itself is replaced, so both sizes also
    // follow `header` and `footer`.
    implicitWidth: {
        void header
        void footer
        return Math.max(implicitBackgroundWidth + leftInset + rightInset,
                        implicitContentWidth + leftPadding + rightPadding,
                        implicitHeaderWidth,
                        implicitFooterWidth)
    }
    implicitHeight: {
        void header
        void footer
        return Math.max(implicitBackgroundHeight + topInset + bottomInset,
                        implicitContentHeight + topPadding + bottomPadding
                        + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                        + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))
    }

    background: Rectangle {
        color: ThemeScope.color.surface
    }
}
