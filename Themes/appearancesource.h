#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariant>

// Where the desktop's light/dark preference comes from. One instance serves
// the process; tests install a fake with setShared() before QML first reads
// SystemAppearance.
class AppearanceSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the desktop currently prefers dark applications.
    virtual bool isDark() const = 0;

    // The source in use: the one installed by setShared(), else a fixed
    // answer when PAPERLOOM_DESKTOP_APPEARANCE is "light" or "dark", else the
    // desktop portal's; made on first use.
    static AppearanceSource *shared();
    static void setShared(AppearanceSource *source);

signals:
    // The desktop announced a change of its colour-scheme setting.
    void changed();
};

// The XDG desktop portal's "org.freedesktop.appearance" "color-scheme"
// setting, read and followed through DesktopSettings: 1 prefers dark, 0 (no
// preference) and 2 (prefers light) count as light. Without a session bus or
// a portal the answer is light, and no change ever arrives.
class PortalAppearanceSource : public AppearanceSource
{
    Q_OBJECT
public:
    explicit PortalAppearanceSource(QObject *parent = nullptr);

    bool isDark() const override { return m_dark; }

    // Dark exactly for the portal value 1. The portal's Read answers a
    // variant wrapped in a variant (older portals) or the value itself.
    static bool darkFromPortalValue(const QVariant &value);

    // The handling of the portal's SettingChanged signal: only the exact
    // namespace and key count, anything else is passed over.
    void handleSettingChanged(const QString &nameSpace, const QString &key, const QVariant &value);

private:
    bool m_dark = false;
};
