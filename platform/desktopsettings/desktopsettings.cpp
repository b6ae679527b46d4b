#include "desktopsettings.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

namespace {

constexpr const char *Service = "org.freedesktop.portal.Desktop";
constexpr const char *Path = "/org/freedesktop/portal/desktop";
constexpr const char *Interface = "org.freedesktop.portal.Settings";
constexpr int TimeoutMs = 500;

QString overrideKey(const QString &nameSpace, const QString &key) { return nameSpace + u'\n' + key; }

QVariant unwrap(QVariant v)
{
    // The portal wraps the value in one or two variants.
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

} // namespace

DesktopSettings *DesktopSettings::instance()
{
    static DesktopSettings *settings = new DesktopSettings;
    return settings;
}

DesktopSettings::DesktopSettings(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_useBus = bus.isConnected();
    if (m_useBus) {
        bus.connect(QLatin1String(Service), QLatin1String(Path), QLatin1String(Interface),
                    QStringLiteral("SettingChanged"), this,
                    SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    }
}

std::optional<QVariant> DesktopSettings::read(const QString &nameSpace, const QString &key)
{
    const auto it = m_overrides.constFind(overrideKey(nameSpace, key));
    if (it != m_overrides.cend())
        return it->isValid() ? std::optional<QVariant>(*it) : std::nullopt;
    if (!m_useBus)
        return std::nullopt;

    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(Service), QLatin1String(Path),
                                                       QLatin1String(Interface), QStringLiteral("Read"));
    call << nameSpace << key;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, TimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return unwrap(reply.arguments().constFirst());
}

std::optional<DesktopSettings::ColorScheme> DesktopSettings::colorScheme()
{
    const auto value = read(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"));
    if (!value)
        return std::nullopt;
    switch (value->toUInt()) {
    case 1: return ColorScheme::Dark;
    case 2: return ColorScheme::Light;
    default: return ColorScheme::NoPreference;
    }
}

std::optional<bool> DesktopSettings::animationsEnabled()
{
    const auto value = read(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"));
    if (!value)
        return std::nullopt;
    return value->toBool();
}

void DesktopSettings::setValueForTesting(const QString &nameSpace, const QString &key, const QVariant &value)
{
    m_overrides.insert(overrideKey(nameSpace, key), value);
    emit settingChanged(nameSpace, key, value);
}

void DesktopSettings::portalSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    if (m_overrides.contains(overrideKey(nameSpace, key)))
        return;
    emit settingChanged(nameSpace, key, unwrap(value.variant()));
}
