#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;
class SystemAppearance;

// The colour scheme the application asks of the platform, and the one the
// platform reports back. While a scheme is requested it is what is reported;
// while nothing is (Unknown) the desktop's own scheme is. A change reaches the
// reported value later, through the event loop, and is announced by
// colorSchemeChanged. The values are those of Qt's colour scheme. On this
// desktop the window manager draws the title bars, so a request changes
// nothing on screen; it keeps the appearance logic the same on every platform.
class ColorSchemeHints : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ColorScheme requestedColorScheme READ requestedColorScheme WRITE setRequestedColorScheme
                   NOTIFY requestedColorSchemeChanged FINAL)
    Q_PROPERTY(ColorScheme colorScheme READ colorScheme NOTIFY colorSchemeChanged FINAL)

public:
    enum ColorScheme { Unknown = 0, Light = 1, Dark = 2 };
    Q_ENUM(ColorScheme)

    explicit ColorSchemeHints(SystemAppearance *desktop, QObject *parent = nullptr);
    static ColorSchemeHints *create(QQmlEngine *engine, QJSEngine *);

    ColorScheme requestedColorScheme() const { return m_requested; }
    void setRequestedColorScheme(ColorScheme scheme);
    ColorScheme colorScheme() const { return m_reported; }

signals:
    void requestedColorSchemeChanged();
    void colorSchemeChanged();

private:
    ColorScheme effective() const;
    void scheduleUpdate();
    void update();

    QPointer<SystemAppearance> m_desktop;
    ColorScheme m_requested = Unknown;
    ColorScheme m_reported = Light;
    bool m_updateQueued = false;
};
