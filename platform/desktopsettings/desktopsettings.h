#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtDBus/QDBusVariant>

#include <optional>

#if defined(PAPERLOOM_DESKTOPSETTINGS_LIBRARY)
#  define DESKTOPSETTINGS_EXPORT Q_DECL_EXPORT
#else
#  define DESKTOPSETTINGS_EXPORT Q_DECL_IMPORT
#endif

class DESKTOPSETTINGS_EXPORT DesktopSettings : public QObject
{
    Q_OBJECT

public:
    enum class ColorScheme { NoPreference, Dark, Light };

    static DesktopSettings *instance();

    std::optional<QVariant> read(const QString &nameSpace, const QString &key);
    std::optional<ColorScheme> colorScheme();
    std::optional<bool> animationsEnabled();

    // Replaces what the desktop says for one key (an invalid value: says
    // nothing) and announces the change.
    void setValueForTesting(const QString &nameSpace, const QString &key, const QVariant &value);

signals:
    void settingChanged(const QString &nameSpace, const QString &key, const QVariant &value);

private slots:
    void portalSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    explicit DesktopSettings(QObject *parent = nullptr);

    QHash<QString, QVariant> m_overrides;
    bool m_useBus = true;
};
