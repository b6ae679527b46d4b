import QtQuick
import Controls

// The reader's choice of font for a reflowable book, each name shown in its
// own face once that face has loaded. "Default" (the book's own fonts) shows
// in the settings' label font, Montserrat in the application's own font; a
// face that fails to load leaves its name in the label font.
SettingsPicker {
    id: root

    readonly property var fonts: [
        { name: "Default", file: "" },
        { name: "Audrey", file: "Audrey-Normal.otf" },
        { name: "Bookerly", file: "Bookerly-Regular.ttf" },
        { name: "OpenDyslexic", file: "OpenDyslexic-Regular.otf" },
        { name: "Open Sans", file: "OpenSans-Regular.ttf" },
        { name: "PT Sans", file: "PT_Sans-Web-Regular.ttf" },
        { name: "PT Serif", file: "PTF55F.ttf" },
        { name: "Source Sans Pro", file: "SourceSansPro-Regular.otf" },
        { name: "Volkhov", file: "Volkhov-Regular.ttf" },
        { name: "Liberation Mono", file: "LiberationMono-Regular.ttf" },
        { name: "Lora", file: "Lora-Regular.ttf" },
        { name: "Noticia Text", file: "NoticiaText-Regular.ttf" },
        { name: "Noto Serif", file: "NotoSerif-Regular.ttf" },
        { name: "Montserrat", file: "" }
    ]
    readonly property string fontFolder: "qrc:/qt/qml/EpubReader/resources/fonts/"

    objectName: "fontPicker"
    Accessible.name: qsTr("Font: %1").arg(root.text)

    options: d.options

    QtObject {
        id: d

        property var options: []

        function refresh() {
            const result = []
            for (let i = 0; i < root.fonts.length; ++i) {
                const font = root.fonts[i]
                let family = ""
                if (font.file !== "") {
                    const loader = loaders.objectAt(i)
                    if (loader && loader.status === FontLoader.Ready)
                        family = loader.name
                } else if (font.name === "Montserrat") {
                    family = "Montserrat"
                }
                result.push({ text: font.name, value: font.name, family: family })
            }
            d.options = result
        }
    }

    Instantiator {
        id: loaders
        model: root.fonts

        delegate: FontLoader {
            required property var modelData
            source: modelData.file !== "" ? root.fontFolder + modelData.file : ""
            onNameChanged: d.refresh()
            onStatusChanged: d.refresh()
        }

        onObjectAdded: d.refresh()
        onObjectRemoved: d.refresh()
    }

    Component.onCompleted: d.refresh()
}
