#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

// Whether the desktop animates; the readers slide pages when it does and
// switch them at once when it does not (unless the reader says otherwise).
class SystemAnimations : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)

public:
    explicit SystemAnimations(QObject *parent = nullptr);

    bool enabled() const { return m_enabled; }

signals:
    void enabledChanged();

private:
    void refresh();
    void setEnabled(bool enabled);

    bool m_enabled = true;
};
