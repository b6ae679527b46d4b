#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

class AppearanceSource;

// Whether the desktop currently asks applications to be dark, and a notice
// when the user changes that. Read by the reading theme Auto ("system").
// On this platform the preference is the desktop portal's colour scheme
// (AppearanceSource); it is read at construction and on each change notice.
class SystemAppearance : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged FINAL)

public:
    explicit SystemAppearance(QObject *parent = nullptr);
    // For tests: follow this source instead of the shared one.
    explicit SystemAppearance(AppearanceSource *source, QObject *parent = nullptr);

    bool dark() const { return m_dark; }
    // A value written from QML holds until the next change notice.
    void setDark(bool dark);

signals:
    void darkChanged();

private:
    void refreshDark();

    QPointer<AppearanceSource> m_source;
    bool m_dark = false;
};
