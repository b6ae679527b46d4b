#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QVariant>

#include <optional>

#if defined(PAPERLOOM_DESKTOPSETTINGS_LIBRARY)
#  define DESKTOPSETTINGS_EXPORT Q_DECL_EXPORT
#else
#  define DESKTOPSETTINGS_EXPORT Q_DECL_IMPORT
#endif

class QDBusMessage;

class DESKTOPSETTINGS_EXPORT DesktopSettings : public QObject
{
    Q_OBJECT

public:
    enum class ColorScheme { NoPreference, Dark, Light };

    static DesktopSettings *instance();

    // A portal value as a plain variant (it may come wrapped once or twice).
    static QVariant unwrap(QVariant value);

    std::optional<QVariant> read(const QString &nameSpace, const QString &key);
    std::optional<ColorScheme> colorScheme();
    std::optional<bool> animationsEnabled();

    // Replaces what the desktop says for one key (an invalid value: says
    // nothing) and announces the change.
    void setValueForTesting(const QString &nameSpace, const QString &key, const QVariant &value);

signals:
    void settingChanged(const QString &nameSpace, const QString &key, const QVariant &value);

private slots:
    // SettingChanged(s namespace, s key, v value). Taken as the whole message:
    // a slot typed with QDBusVariant is never connected by QtDBus.
    void portalSettingChanged(const QDBusMessage &message);

private:
    explicit DesktopSettings(QObject *parent = nullptr);

    QHash<QString, QVariant> m_overrides;
    bool m_useBus = true;
};
