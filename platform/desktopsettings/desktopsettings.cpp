/*
 * Answers desktop preferences such as the colour scheme by asking the desktop portal over the
 * session bus, and passes on the portal's change signals. A read looks in the override table first
 * and only then makes a blocking call; the typed getters turn the result of that same read into an
 * enum or a bool. An overridden key hides the portal both ways: reads take the table's value, and
 * portal signals for that key are dropped.
 */
#include "desktopsettings.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

namespace {

constexpr const char *Service = "org.freedesktop.portal.Desktop";
constexpr const char *Path = "/org/freedesktop/portal/desktop";
constexpr const char *Interface = "org.freedesktop.portal.Settings";
constexpr int TimeoutMs = 500;

// The separator keeps pairs apart that would otherwise join alike: "a" with "bc" and "ab" with
// "c".
QString overrideKey(const QString &nameSpace, const QString &key) { return nameSpace + u'\n' + key; }

} // namespace

QVariant DesktopSettings::unwrap(QVariant value)
{
    // Bounded: a well-formed answer has at most two levels.
    for (int i = 0; i < 4 && value.canConvert<QDBusVariant>(); ++i)
        value = qvariant_cast<QDBusVariant>(value).variant();
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument arg = qvariant_cast<QDBusArgument>(value);
        // Only a marshalled variant is opened further; a marshalled array or structure is returned
        // still as a QDBusArgument.
        if (arg.currentType() == QDBusArgument::VariantType)
            return unwrap(qdbus_cast<QDBusVariant>(arg).variant());
    }
    return value;
}

DesktopSettings *DesktopSettings::instance()
{
    static DesktopSettings *settings = new DesktopSettings;
    return settings;
}

DesktopSettings::DesktopSettings(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Decided once, at construction: without a session bus then, later reads answer from the
    // overrides or not at all.
    m_useBus = bus.isConnected();
    if (m_useBus) {
        bus.connect(QLatin1String(Service), QLatin1String(Path), QLatin1String(Interface),
                    QStringLiteral("SettingChanged"), this,
                    SLOT(portalSettingChanged(QDBusMessage)));
    }
}

std::optional<QVariant> DesktopSettings::read(const QString &nameSpace, const QString &key)
{
    const auto it = m_overrides.constFind(overrideKey(nameSpace, key));
    // An invalid override answers nullopt here and does not fall through to the portal.
    if (it != m_overrides.cend())
        return it->isValid() ? std::optional<QVariant>(*it) : std::nullopt;
    if (!m_useBus)
        return std::nullopt;

    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(Service), QLatin1String(Path),
                                                       QLatin1String(Interface), QStringLiteral("Read"));
    call << nameSpace << key;
    // Holds up the calling thread for at most TimeoutMs; a timeout arrives as an error message,
    // which the type check below turns into nullopt.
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
    // A value that does not convert gives 0 and so NoPreference, while nullopt means that no value
    // was had.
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

void DesktopSettings::portalSettingChanged(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    if (args.size() != 3)
        return;
    const QString nameSpace = args.at(0).toString();
    const QString key = args.at(1).toString();
    if (m_overrides.contains(overrideKey(nameSpace, key)))
        return;
    emit settingChanged(nameSpace, key, unwrap(args.at(2)));
}
