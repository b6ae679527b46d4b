#include "appearancesource.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusError>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

Q_LOGGING_CATEGORY(lcAppearance, "paperloom.theme.appearance")

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// A start-up read must not hang the first frame on a stuck bus.
constexpr int readTimeoutMs = 500;

QPointer<AppearanceSource> &sharedSource()
{
    static QPointer<AppearanceSource> source;
    return source;
}

// A desktop preference given in the environment (PAPERLOOM_DESKTOP_APPEARANCE
// "light" or "dark"): test runs pin it so that the machine's desktop cannot
// change their outcome, and it never talks to the bus.
class FixedAppearanceSource : public AppearanceSource
{
public:
    FixedAppearanceSource(bool dark, QObject *parent) : AppearanceSource(parent), m_dark(dark) {}
    bool isDark() const override { return m_dark; }

private:
    bool m_dark;
};

QVariant unwrap(QVariant value)
{
    // Bounded: a well-formed answer has at most two levels.
    for (int i = 0; i < 4 && value.canConvert<QDBusVariant>(); ++i)
        value = qvariant_cast<QDBusVariant>(value).variant();
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument arg = qvariant_cast<QDBusArgument>(value);
        if (arg.currentType() == QDBusArgument::VariantType)
            return unwrap(qdbus_cast<QDBusVariant>(arg).variant());
    }
    return value;
}

} // namespace

AppearanceSource *AppearanceSource::shared()
{
    auto &source = sharedSource();
    if (!source) {
        const QString fixed = qEnvironmentVariable("PAPERLOOM_DESKTOP_APPEARANCE");
        if (fixed == u"light" || fixed == u"dark")
            source = new FixedAppearanceSource(fixed == u"dark", QCoreApplication::instance());
        else
            source = new PortalAppearanceSource(QCoreApplication::instance());
    }
    return source;
}

void AppearanceSource::setShared(AppearanceSource *source)
{
    sharedSource() = source;
}

PortalAppearanceSource::PortalAppearanceSource(QObject *parent)
    : AppearanceSource(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCDebug(lcAppearance) << "no session bus; the desktop's appearance reads as light";
        return;
    }
    if (!bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(onSettingChanged(QDBusMessage))))
        qCWarning(lcAppearance) << "cannot follow the portal's settings:" << bus.lastError().message();

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << appearanceNamespace << colorSchemeKey;
    const QDBusMessage reply = bus.call(call, QDBus::Block, readTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCDebug(lcAppearance) << "portal colour scheme not readable:" << reply.errorMessage();
        return;
    }
    m_dark = darkFromPortalValue(reply.arguments().constFirst());
}

bool PortalAppearanceSource::darkFromPortalValue(const QVariant &value)
{
    const QVariant v = unwrap(value);
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    return ok && scheme == 1;
}

void PortalAppearanceSource::handleSettingChanged(const QString &nameSpace, const QString &key,
                                                  const QVariant &value)
{
    if (nameSpace != appearanceNamespace || key != colorSchemeKey)
        return;
    m_dark = darkFromPortalValue(value);
    emit changed();
}

void PortalAppearanceSource::onSettingChanged(const QDBusMessage &message)
{
    // SettingChanged(s namespace, s key, v value)
    const QVariantList args = message.arguments();
    if (args.size() != 3)
        return;
    handleSettingChanged(args.at(0).toString(), args.at(1).toString(), args.at(2));
}
