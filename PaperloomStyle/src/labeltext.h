#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

// What a screen reader reads of a label: its words, as they are shown. A
// label that renders markup (styled or rich text, Markdown, or automatic
// text that looks like markup) would otherwise be read by its source, its
// tags and character references included.
class LabelText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // `format` is the label's textFormat (Text.PlainText, Text.RichText,
    // Text.StyledText, Text.AutoText, Text.MarkdownText). Pictures the
    // markup names are left out and never loaded.
    Q_INVOKABLE static QString readable(const QString &text, int format);
};
