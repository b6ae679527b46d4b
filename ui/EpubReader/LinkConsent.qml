import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Controls
import Themes

// Asks the reader before an address that the book gives leaves the program
// (a web page for the browser, an email or a call for the system): nothing
// the page draws can show that the reader saw the link clicked, so the
// reader says so here. The address is named as it will be opened, hiding
// nothing of it: its host on a line of its own, in bold and in a face that
// tells look-alike letters apart, in ASCII (a host in letters of other
// alphabets in its ASCII form, with the letters the book wrote named below
// it), a long run of labels shortened in its middle but the part that says
// who owns the host always whole and named again under it; an email's
// recipients and every other field it carries, each on a line of its own;
// then the whole address. Characters that would reorder or break the text
// come escaped (LinkDescription). An email asking to attach a file is not
// opened: the question says so and offers no Open.
// The keyboard starts on Cancel; Escape, the close cross and a press beside
// the dialog cancel too. Open takes a click only once the dialog has been
// up a moment, so that a second click of a quick double click on the link
// does not land on it. A web address's scheme, host and port may be allowed
// in this book for the rest of the session; the gate keeps that.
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
    readonly property bool _opens: link.opens !== false

    function ask(description) {
        link = description
        allowHost.checked = false
        _answered = false
        _armed = false
        open()
    }

    function _open() {
        if (!_armed || _answered || !_opens)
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

    // Nothing here elides at its end: what is long was shortened in its
    // middle before, the owner of a host kept whole.
    Label {
        objectName: "linkConsentHost"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.m
        visible: text !== ""
        text: consent.link.shownHost || ""
        textFormat: Text.PlainText
        font.family: "monospace"
        font.pixelSize: 18
        font.weight: Font.Bold
        color: consent.ThemeScope.color.text
        wrapMode: Text.WrapAnywhere
    }

    Label {
        objectName: "linkConsentOwner"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.xs
        readonly property string owner: consent.link.owner || ""
        readonly property string shownHost: consent.link.shownHost || ""
        // Said again where the host holds more than its owner.
        visible: consent._kind === "web" && owner !== "" && shownHost !== owner && !shownHost.startsWith(owner + ":")
        text: qsTr("Site: %1").arg(owner)
        textFormat: Text.PlainText
        font.family: "monospace"
        font.pixelSize: 14
        font.weight: Font.Bold
        color: consent.ThemeScope.color.text
        wrapMode: Text.WrapAnywhere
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
    }

    // Every field of an email but its recipients of To, those who also get
    // it first.
    ColumnLayout {
        objectName: "linkConsentFields"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.s
        visible: fieldRows.count > 0
        spacing: Theme.spacing.xs

        Repeater {
            id: fieldRows
            model: consent._kind === "mail" && Array.isArray(consent.link.fields) ? consent.link.fields : []
            Label {
                required property var modelData
                readonly property string fieldName: modelData.field === "cc" ? qsTr("Cc")
                                                  : modelData.field === "bcc" ? qsTr("Bcc")
                                                  : modelData.field === "subject" ? qsTr("Subject")
                                                  : modelData.field === "body" ? qsTr("Body")
                                                  : String(modelData.name)
                Layout.fillWidth: true
                text: qsTr("%1: %2").arg(fieldName).arg(String(modelData.value))
                textFormat: Text.PlainText
                font.pixelSize: Theme.typography.modalText.size
                font.weight: modelData.field === "cc" || modelData.field === "bcc" || modelData.field === "attach"
                             ? Font.Bold : Font.Normal
                color: consent.ThemeScope.color.text
                wrapMode: Text.WrapAnywhere
            }
        }
    }

    Label {
        objectName: "linkConsentRefusal"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.m
        visible: !consent._opens
        text: qsTr("This email asks your email program to attach a file of this computer (%1). It is not opened.")
              .arg((consent.link.attachments || []).map(f => "“" + f + "”").join(", "))
        textFormat: Text.PlainText
        font.pixelSize: Theme.typography.modalText.size
        font.weight: Font.Bold
        color: consent.ThemeScope.color.text
        wrapMode: Text.Wrap
    }

    Label {
        objectName: "linkConsentAddress"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.xs
        text: consent.link.shownAddress || ""
        textFormat: Text.PlainText
        font.family: "monospace"
        font.pixelSize: 13
        color: consent.ThemeScope.color.textMuted
        wrapMode: Text.WrapAnywhere
    }

    CheckBox {
        id: allowHost
        objectName: "linkConsentAllowHost"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.l
        visible: consent.link.canAllowHost === true && consent._opens
        text: qsTr("Allow this host in this book for this session")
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
            visible: consent._opens
            enabled: consent._armed && consent._opens
            Accessible.name: text
            onClicked: consent._open()
        }
        Button {
            id: cancelButton
            objectName: "linkConsentCancel"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: consent._opens ? qsTr("Cancel") : qsTr("Close")
            Accessible.name: text
            onClicked: consent.close()
            Keys.onReturnPressed: consent.close()
            Keys.onEnterPressed: consent.close()
        }
    }
}
