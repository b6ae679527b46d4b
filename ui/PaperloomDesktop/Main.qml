import QtQuick
import QtQuick.Window

Window {
    id: root
    objectName: "root"
    width: 1024
    height: 720
    visible: true
    title: qsTr("Paperloom")

    Text {
        anchors.centerIn: parent
        text: qsTr("Paperloom %1").arg(Qt.application.version)
        font.pixelSize: 24
    }
}
