#include "passwordfieldaccessible.h"

#include <QtCore/qcoreapplication.h>

namespace {

// QQuickTextInput::EchoMode's Normal: the text drawn as it is.
constexpr int echoNormal = 0;

} // namespace

PasswordFieldAccessible::PasswordFieldAccessible(QQuickItem *item)
    : QAccessibleQuickItem(item)
{
}

bool PasswordFieldAccessible::hidesItsText(const QObject *input)
{
    const QVariant echo = input ? input->property("echoMode") : QVariant();
    // Unreadable counts as hidden: nothing is handed out that might be a
    // password.
    return !echo.isValid() || echo.toInt() != echoNormal;
}

QString PasswordFieldAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Name) {
        const QVariant name = object()->property("accessibleName");
        if (name.isValid() && name.metaType().id() == QMetaType::QString)
            return name.toString();
    }
    if (type == QAccessible::Value && hidesItsText(object()))
        return QString();
    return QAccessibleQuickItem::text(type);
}

QString PasswordFieldAccessible::text(int startOffset, int endOffset) const
{
    if (hidesItsText(object()))
        return QString();
    return QAccessibleQuickItem::text(startOffset, endOffset);
}

QString PasswordFieldAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                  int *startOffset, int *endOffset) const
{
    if (hidesItsText(object())) {
        *startOffset = *endOffset = -1;
        return QString();
    }
    return QAccessibleQuickItem::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
}

QString PasswordFieldAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                 int *startOffset, int *endOffset) const
{
    if (hidesItsText(object())) {
        *startOffset = *endOffset = -1;
        return QString();
    }
    return QAccessibleQuickItem::textAfterOffset(offset, boundaryType, startOffset, endOffset);
}

QString PasswordFieldAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                              int *startOffset, int *endOffset) const
{
    if (hidesItsText(object())) {
        *startOffset = *endOffset = -1;
        return QString();
    }
    return QAccessibleQuickItem::textAtOffset(offset, boundaryType, startOffset, endOffset);
}

int PasswordFieldAccessible::characterCount() const
{
    // As many as the field draws: a bullet for each character, or none
    // without an echo.
    if (hidesItsText(object()))
        return int(object()->property("displayText").toString().size());
    return QAccessibleQuickItem::characterCount();
}

QAccessibleInterface *PasswordFieldAccessible::create(const QString &className, QObject *object)
{
    Q_UNUSED(className);
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || !object->inherits("QQuickTextInput"))
        return nullptr;
    return new PasswordFieldAccessible(item);
}

namespace {
void installPasswordFieldAccessible()
{
    QAccessible::installFactory(PasswordFieldAccessible::create);
}
} // namespace

// Later factories are asked first: this one comes before Qt Quick's own,
// which the module's import has installed by the time this library loads.
Q_COREAPP_STARTUP_FUNCTION(installPasswordFieldAccessible)
