#pragma once

#include <QtQuick/private/qaccessiblequickitem_p.h>

// What a screen reader is told of a text field, and above all of one whose
// echo hides what is typed (bullets, or nothing at all).
//
// Qt Quick hides the accessible name of any text input in a password mode
// (a name made from its text would give the password away), so the field
// is announced without a name. A field that declares `accessibleName`
// (PasswordField) is named by that property, never by its text.
//
// Qt Quick's own interface hands a client the field's text through the text
// interface whatever its echo: a client's "say line" read the password out
// while the screen showed bullets. While the echo hides the text, this one
// answers no text (no characters, no words or lines around an offset, no
// value), as Qt's password echo does for line edits; the length and the
// caret stay, as the bullets show them. Once the echo shows the text (the
// field's "Show password"), the text is the field's again. Every text input
// gets this interface, so a field that masks its text by its own echo mode
// is covered as well as PasswordField.
class PasswordFieldAccessible : public QAccessibleQuickItem
{
public:
    explicit PasswordFieldAccessible(QQuickItem *item);

    QString text(QAccessible::Text type) const override;

    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;

    // Whether the input's echo hides what it holds (any mode but Normal).
    static bool hidesItsText(const QObject *input);

    // Installed once with the module: answers for text inputs only.
    static QAccessibleInterface *create(const QString &className, QObject *object);
};
