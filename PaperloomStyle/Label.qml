import QtQuick
import QtQuick.Templates as T
import Themes
import PaperloomStyle

// The style's text label. Without a text style: the muted text colour at
// 14 px in the inherited family and weight. With one (`textStyle`, usually
// one of Theme.typography's): the style's family, size and weight and a fixed
// line height, corrected so that the label is exactly as tall as its lines
// and the glyphs sit in the middle of each line.
//
// Plain text by default: most labels show outside text (titles, names,
// notes), and rich or styled text would render its markup and fetch its
// images. A caller that needs markup sets textFormat and escapes what it
// inserts.
T.Label {
    id: control

    property TextStyle textStyle: null

    textFormat: Text.PlainText
    // Read null-safely: while the program quits the singleton can be gone
    // (null, or an emptied object) before the last labels are made.
    color: {
        const muted = Theme?.secondary ?? "#85889f"
        return enabled ? muted : Qt.lighter(muted, 1.5)
    }
    font.pixelSize: Theme?.baseFontSize ?? 14
    renderTypeQuality: Text.HighRenderTypeQuality

    Accessible.role: Accessible.StaticText
    // A label that renders markup is read by its words, not its source.
    Accessible.name: textFormat === Text.PlainText ? text : LabelText.readable(text, textFormat)

    // The fixed-height layout makes the last line as tall as the font height
    // rounded up whenever that exceeds the line height; take the excess back.
    bottomPadding: textStyle ? Math.min(0, textStyle.lineHeight - Math.ceil(metrics.height)) : 0

    // Lines are laid out with the glyphs at the top of their fixed height;
    // draw them centred, half the leading above. A transform, so layouts see
    // the label where it is.
    transform: Translate {
        y: control.textStyle ? Math.max(0, Math.floor((control.textStyle.lineHeight - metrics.height) / 2)) : 0
    }

    FontMetrics {
        id: metrics
        font: control.font
    }

    // While a style is set these win over whatever the caller declared; when
    // it is cleared each puts back the caller's binding or value. The weight
    // is the style's own: the fonts ship as static weights, so a variable
    // font's axis cannot carry it on this Qt.
    Binding { target: control; when: control.textStyle !== null; property: "font.family"; value: control.textStyle ? control.textStyle.family : "" }
    Binding { target: control; when: control.textStyle !== null; property: "font.pixelSize"; value: control.textStyle ? control.textStyle.size : 0 }
    Binding { target: control; when: control.textStyle !== null; property: "font.weight"; value: control.textStyle ? control.textStyle.weight : Font.Normal }
    Binding { target: control; when: control.textStyle !== null; property: "lineHeightMode"; value: Text.FixedHeight }
    Binding { target: control; when: control.textStyle !== null; property: "lineHeight"; value: control.textStyle ? control.textStyle.lineHeight : 1 }
}
