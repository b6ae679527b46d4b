import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Controls
import Themes

// Asks the reader before an address that the book gives leaves the program
// (a web page for the browser, an email or a call for the system): nothing
// the page draws can show that the reader saw the link clicked, so the
// reader says so here. The address is named as it will be opened: its host
// on a line of its own, in bold and in a face that tells look-alike letters
// apart, in ASCII (a host in letters of other alphabets in its ASCII form,
// with the letters the book wrote named below it), then the whole address.
// The keyboard starts on Cancel; Escape, the close cross and a press beside
// the dialog cancel too. Open takes a click only once the dialog has been
// up a moment, so that a second click of a quick double click on the link
// does not land on it. A web host may be allowed for the rest of the
// session; the gate keeps that.
//
// Interface:
// - `gate`: the user-action gate whose questions this answers (its
//   `consentRequested(link)`, `openConsented(allowHost)`, `refuseConsent()`).
Modal {
    id: consent

    objectName: "linkConsent"

    required property var gate
    // The address asked about, as the gate describes it.
    property var link: ({})
    // How long Open waits before it takes a click.
    property int armDelay: 500

    property bool _answered: false
    property bool _armed: false

    readonly property string _kind: link.kind || "web"

    function ask(description) {
        link = description
        allowHost.checked = false
        _answered = false
        _armed = false
        open()
    }

    function _open() {
        if (!_armed || _answered)
            return
        _answered = true
        gate.openConsented(allowHost.visible && allowHost.checked)
        close()
    }

    Connections {
        target: consent.gate
        function onConsentRequested(description) { consent.ask(description) }
    }

    Timer {
        id: armTimer
        interval: consent.armDelay
        onTriggered: consent._armed = true
    }

    // The keyboard's place is shown: Return or Space cancels.
    onOpened: {
        armTimer.restart()
        cancelButton.forceActiveFocus(Qt.TabFocusReason)
    }
    // Whichever way it closed without Open, nothing opens.
    onClosed: {
        armTimer.stop()
        if (!_answered) {
            _answered = true
            gate.refuseConsent()
        }
    }

    Label {
        Layout.fillWidth: true
        Layout.rightMargin: Theme.size.icon + Theme.spacing.m
        Layout.bottomMargin: Theme.spacing.m
        textStyle: Theme.typography.title
        color: consent.ThemeScope.color.text
        wrapMode: Text.WordWrap
        text: consent._kind === "mail" ? qsTr("Write an email?")
            : consent._kind === "phone" ? qsTr("Call this number?")
            : qsTr("Open a link outside the book?")
        Accessible.role: Accessible.Heading
    }

    Label {
        Layout.fillWidth: true
        textStyle: Theme.typography.modalText
        color: consent.ThemeScope.color.text
        wrapMode: Text.WordWrap
        text: consent._kind === "mail" ? qsTr("The book links to an email address. It opens in your email program:")
            : consent._kind === "phone" ? qsTr("The book links to a telephone number. It opens in your program for calls:")
            : qsTr("The book links to a page on the web. It opens in your browser:")
    }

    Label {
        objectName: "linkConsentHost"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.m
        text: consent.link.host || ""
        textFormat: Text.PlainText
        font.family: "monospace"
        font.pixelSize: 18
        font.weight: Font.Bold
        color: consent.ThemeScope.color.text
        wrapMode: Text.WrapAnywhere
        maximumLineCount: 3
        elide: Text.ElideRight
    }

    Label {
        objectName: "linkConsentWrittenHost"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.xs
        visible: (consent.link.writtenHost || "") !== ""
        text: qsTr("The book writes it as “%1”, in letters that can pass for others.").arg(consent.link.writtenHost || "")
        textFormat: Text.PlainText
        textStyle: Theme.typography.modalText
        color: consent.ThemeScope.color.text
        wrapMode: Text.Wrap
        maximumLineCount: 4
        elide: Text.ElideRight
    }

    Label {
        objectName: "linkConsentAddress"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.xs
        text: consent.link.address || ""
        textFormat: Text.PlainText
        font.family: "monospace"
        font.pixelSize: 13
        color: consent.ThemeScope.color.textMuted
        wrapMode: Text.WrapAnywhere
        maximumLineCount: 4
        elide: Text.ElideRight
    }

    CheckBox {
        id: allowHost
        objectName: "linkConsentAllowHost"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.l
        visible: consent.link.canAllowHost === true
        text: qsTr("Allow %1 for this session").arg(consent.link.host || "")
        Accessible.name: text
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.xl
        spacing: Theme.spacing.xs

        Button {
            id: openButton
            objectName: "linkConsentOpen"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            variant: "outline"
            text: qsTr("Open")
            enabled: consent._armed
            Accessible.name: text
            onClicked: consent._open()
        }
        Button {
            id: cancelButton
            objectName: "linkConsentCancel"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: qsTr("Cancel")
            Accessible.name: text
            onClicked: consent.close()
            Keys.onReturnPressed: consent.close()
            Keys.onEnterPressed: consent.close()
        }
    }
}
