#pragma once

#include <QtCore/QObject>
#include <QtGui/QAccessible>
#include <QtQml/qqmlregistration.h>

// Whether a screen reader (or another assistive technology) reads the
// program now, for the views of this module: Qt's accessibility is active,
// as the desktop's accessibility bus says, and this follows it when it
// changes. The PDF pages build what a screen reader reads of their text only
// then, so that nobody else pays for it.
class ScreenReaderPresence : public QObject, public QAccessible::ActivationObserver
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool active READ active NOTIFY activeChanged FINAL)

public:
    explicit ScreenReaderPresence(QObject *parent = nullptr);
    ~ScreenReaderPresence() override;

    bool active() const { return m_active; }

    void accessibilityActiveChanged(bool active) override;

signals:
    void activeChanged();

private:
    bool m_active = false;
};
