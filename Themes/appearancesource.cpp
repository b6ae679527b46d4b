/*
 * Answers whether the desktop prefers dark applications, through one source shared by the whole
 * process and built on the first call to shared(). An environment value pins the answer; otherwise
 * the portal source reads the setting in its constructor and then follows the change signal. The
 * first reading and later notices go through the same conversion, so they judge a value alike.
 */
#include "appearancesource.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>

#include <desktopsettings.h>

Q_LOGGING_CATEGORY(lcAppearance, "paperloom.theme.appearance")

namespace {

const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

QPointer<AppearanceSource> &sharedSource()
{
    // The QPointer turns null when the source is destroyed along with its parent, the application
    // object, so shared() would then build a new source rather than return a dangling pointer.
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
    DesktopSettings *desktop = DesktopSettings::instance();
    connect(desktop, &DesktopSettings::settingChanged, this, &PortalAppearanceSource::handleSettingChanged);
    const auto value = desktop->read(appearanceNamespace, colorSchemeKey);
    if (!value) {
        qCDebug(lcAppearance) << "portal colour scheme not readable; the desktop's appearance reads as light";
        return;
    }
    m_dark = darkFromPortalValue(*value);
}

bool PortalAppearanceSource::darkFromPortalValue(const QVariant &value)
{
    const QVariant v = DesktopSettings::unwrap(value);
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    // A value that is no number, such as the text "abc", leaves ok false and so counts as light.
    return ok && scheme == 1;
}

void PortalAppearanceSource::handleSettingChanged(const QString &nameSpace, const QString &key,
                                                  const QVariant &value)
{
    if (nameSpace != appearanceNamespace || key != colorSchemeKey)
        return;
    m_dark = darkFromPortalValue(value);
    // Sent for every matching notice, even from 2 to 0, which are both light;
    // SystemAppearance::setDark drops such repeats.
    emit changed();
}
