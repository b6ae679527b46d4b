#pragma once

#include <QtCore/QObject>
#include <QtGui/QAccessible>
#include <QtQml/qqmlregistration.h>

// Whether a screen reader (or another assistive technology) reads the
// program now: Qt's accessibility is active, as the desktop's accessibility
// bus says, and follows it when it changes. The web engine builds a page's
// accessibility tree exactly then (see letAssistiveTechnologyReadPages), and
// the EPUB reader tells its page only then what is not shown, and the PDF
// pages build what a screen reader reads of their text only then, so that
// nothing of the books' pages changes or costs anything for anyone else.
class AssistiveTechnology : public QObject, public QAccessible::ActivationObserver
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool active READ active NOTIFY activeChanged FINAL)

public:
    explicit AssistiveTechnology(QObject *parent = nullptr);
    ~AssistiveTechnology() override;

    bool active() const { return m_active; }

    void accessibilityActiveChanged(bool active) override;

signals:
    void activeChanged();

private:
    bool m_active = false;
};
