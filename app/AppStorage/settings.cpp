// Settings: the object, the global settings hash the database stores whole,
// and what it keeps of the account and the program: the session (token,
// guest, user), the update channel, the appearance, the avatar, the
// language, the voice's speed and voices, the reader's panels. The rest of
// Settings is in settings*.cpp by concern: the bookshelf and smart queries
// (settingsshelf.cpp), a book's own choices (settingsbooks.cpp), the
// readers' settings (settingsreaders.cpp) and the reader presets
// (settingspresets.cpp).
// Takes: the hash from the database (setGlobalSettings). Gives: the
// properties above, globalSettingsUpdated for every change, and
// setGlobalValue() to the other parts.

#include "settings.h"
#include "settings_p.h"

#include <QtCore/QMetaMethod>
#include <QtCore/QMetaProperty>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcSettings, "paperloom.settings")

namespace {

// global keys
const QString KeyToken = QStringLiteral("token");
// These texts are the keys inside the stored hash itself. If one is changed, a value kept under
// the old text is no longer found and its getter falls back to the default.
const QString KeyGuestSession = QStringLiteral("guest_session");
const QString KeyLanguage = QStringLiteral("ui_language");
const QString KeyUpdateChannel = QStringLiteral("update_channel");
const QString KeyUpdateCanaryKey = QStringLiteral("update_canary_key");
const QString KeyAppearance = QStringLiteral("appearance");
const QString KeyAvatarUrls = QStringLiteral("avatar_urls");
const QString KeyTtsSpeed = QStringLiteral("tts_speed");
const QString KeyTtsVoices = QStringLiteral("tts_voice_per_language");
const QString KeyReaderPanels = QStringLiteral("reader_panels");

} // namespace

Settings::Settings(QObject *parent)
    : QObject(parent)
{
    // The names must match the spelling used in signal and invokable signatures, because Qt looks
    // up argument types by that text when a call is queued or made by name.
    qRegisterMetaType<Settings::ZoomType>("Settings::ZoomType");
    qRegisterMetaType<Utils::ReaderType>("Utils::ReaderType");
    qRegisterMetaType<QHash<QString, QVariant>>("QHash<QString,QVariant>");
}

// ---- global settings ----

void Settings::setGlobalValue(const QString &key, const QVariant &value)
{
    // The hash and the count are both up to date before the signal goes out, so a directly
    // connected listener already reads the new state. Nothing is compared here: a setter that
    // skipped its own check would announce and count a write that changed nothing.
    m_globalSettings.insert(key, value);
    ++m_globalChanges;
    emit globalSettingsUpdated(m_globalSettings);
}

// Replaces the whole hash without raising the change count or emitting globalSettingsUpdated, so
// that taking in stored values does not send them out again.
void Settings::setGlobalSettings(const QHash<QString, QVariant> &settings)
{
    // The old values are read through the getters, defaults included, and must be read before the
    // hash is replaced. A hash without a channel followed by one that says "release" gives
    // "release" both times, and no signal.
    const QString channel = updateChannel();
    const QString canaryKey = updateCanaryKey();
    const QString appearanceBefore = appearance();
    const QString avatar = avatarUrl();
    const bool guestBefore = guest();

    m_globalSettings = settings;
    updateFriendLists();
    emit smartQueryLibraryChanged();

    if (channel != updateChannel())
        emit updateChannelChanged();
    if (canaryKey != updateCanaryKey())
        emit updateCanaryKeyChanged();
    if (appearanceBefore != appearance())
        emit appearanceChanged();
    if (avatar != avatarUrl())
        emit avatarUrlChanged();
    if (guestBefore != guest())
        emit guestChanged();
}

void Settings::takeBackGlobalSettings(const QHash<QString, QVariant> &kept)
{
    // Every property with a change signal, read before and after: one left
    // out of a list would stay on the screen as if it were kept.
    const QMetaObject *meta = metaObject();
    // Starting at propertyOffset() leaves out what QObject itself declares, such as objectName.
    // Properties marked CONSTANT have no notify signal and are passed over as well.
    QList<std::pair<QMetaProperty, QVariant>> before;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.hasNotifySignal())
            before.append({property, property.read(this)});
    }
    m_globalSettings = kept;
    updateFriendLists();
    // Properties that share a change signal have it emitted once.
    QSet<int> announced;
    for (const auto &[property, value] : std::as_const(before)) {
        const QMetaMethod notify = property.notifySignal();
        // A signal is marked as announced only once a difference is found. smartShelvesAllowed and
        // friendLists share one signal: if the first is unchanged and the second differs, the
        // second still gets it emitted.
        if (announced.contains(notify.methodIndex()) || property.read(this) == value)
            continue;
        announced.insert(notify.methodIndex());
        // invoke() passes no arguments here, so only a signal without parameters can be called
        // this way.
        if (notify.parameterCount() == 0)
            notify.invoke(this, Qt::DirectConnection);
    }
}

bool Settings::guestSession() const
{
    return globalValue(KeyGuestSession).toBool();
}

void Settings::setGuestSession(bool guestSession)
{
    // An absent key reads as false, so setting false on a fresh hash writes nothing.
    if (guestSession == this->guestSession())
        return;
    // The flag can change while guest() does not: with a token present guest() is false before and
    // after, and only globalSettingsUpdated goes out.
    const bool before = guest();
    setGlobalValue(KeyGuestSession, guestSession);
    if (before != guest())
        emit guestChanged();
}

void Settings::setUserId(int userId)
{
    if (userId == m_userId)
        return;
    // The id is set first because avatarUrl() and the other values kept by user are looked up with
    // it when the signals below make listeners read again. The id is not part of the hash, so
    // globalSettingsUpdated is not emitted.
    m_userId = userId;
    updateFriendLists();
    emit userIdChanged();
    emit smartQueryLibraryChanged();
    emit readerPresetsChanged();
    emit avatarUrlChanged();
}

QString Settings::token() const
{
    return globalValue(KeyToken).toString();
}

void Settings::setToken(const QString &token)
{
    // An absent key differs from every text, the empty one included.
    if (globalValue(KeyToken) == QVariant(token))
        return;
    const bool before = guest();
    setGlobalValue(KeyToken, token);
    emit tokenChanged();
    if (before != guest())
        emit guestChanged();
}

// A token outweighs the guest flag but does not clear it. With the flag set, storing a token turns
// guest() false, and storing an empty token turns it true again.
bool Settings::guest() const
{
    return guestSession() && token().isEmpty();
}

// The stored text is checked on reading, so an absent or unknown value from the database also
// comes out as "release".
QString Settings::updateChannel() const
{
    const QString stored = globalValue(KeyUpdateChannel).toString();
    if (stored == QLatin1String("beta") || stored == QLatin1String("canary"))
        return stored;
    return QStringLiteral("release");
}

void Settings::setUpdateChannel(const QString &channel)
{
    if (channel == updateChannel())
        return;
    setGlobalValue(KeyUpdateChannel, channel);
    emit updateChannelChanged();
}

QString Settings::updateCanaryKey() const
{
    return globalValue(KeyUpdateCanaryKey).toString();
}

void Settings::setUpdateCanaryKey(const QString &key)
{
    if (key == updateCanaryKey())
        return;
    setGlobalValue(KeyUpdateCanaryKey, key);
    emit updateCanaryKeyChanged();
}

// Like the update channel, any text but the two named ones reads as a default, here "auto".
QString Settings::appearance() const
{
    const QString stored = globalValue(KeyAppearance).toString();
    if (stored == QLatin1String("light") || stored == QLatin1String("dark"))
        return stored;
    return QStringLiteral("auto");
}

void Settings::setAppearance(const QString &appearance)
{
    if (appearance == this->appearance())
        return;
    setGlobalValue(KeyAppearance, appearance);
    emit appearanceChanged();
}

// Addresses are kept in one map under the user id written as text, for instance "7" for user 7.
// Without a signed-in user (an id of 0 or less) the result is empty.
QString Settings::avatarUrl() const
{
    if (m_userId <= 0)
        return QString();
    return globalValue(KeyAvatarUrls).toMap().value(QString::number(m_userId)).toString();
}

void Settings::setAvatarUrl(const QString &url)
{
    if (m_userId <= 0 || url == avatarUrl())
        return;
    // The map is a copy: one entry is changed and the whole map is put back, which keeps the
    // addresses of other users.
    QVariantMap urls = globalValue(KeyAvatarUrls).toMap();
    urls.insert(QString::number(m_userId), url);
    setGlobalValue(KeyAvatarUrls, urls);
    emit avatarUrlChanged();
}

QString Settings::language() const
{
    // Only an absent key gives "en"; a stored text is returned as it is, even an empty one.
    if (!m_globalSettings.contains(KeyLanguage))
        return QStringLiteral("en");
    return globalValue(KeyLanguage).toString();
}

void Settings::setLanguage(const QString &language)
{
    if (language == this->language())
        return;
    setGlobalValue(KeyLanguage, language);
    emit languageChanged();
}

double Settings::ttsSpeed() const
{
    // Without this check an absent key would convert to a speed of 0.
    if (!m_globalSettings.contains(KeyTtsSpeed))
        return 1.0;
    return globalValue(KeyTtsSpeed).toDouble();
}

void Settings::setTtsSpeed(double speed)
{
    const double current = ttsSpeed();
    // Speeds that differ by no more than about one part in 10^12 count as equal, so rounding noise
    // is not stored. From 1.0 to 1.05 the left side is about 5e10 against 1.0, and the new speed
    // is kept; 0 against 0 gives 0 <= 0 and returns.
    if (std::abs(speed - current) * 1000000000000. <= std::min(std::abs(speed), std::abs(current)))
        return;
    setGlobalValue(KeyTtsSpeed, speed);
    emit ttsSpeedChanged();
}

QVariantMap Settings::readerPanels() const
{
    return globalValue(KeyReaderPanels).toMap();
}

void Settings::setReaderPanels(const QVariantMap &panels)
{
    // An absent entry reads as an empty map, so setting an empty map on a fresh hash stores
    // nothing.
    if (panels == readerPanels())
        return;
    setGlobalValue(KeyReaderPanels, panels);
    emit readerPanelsChanged();
}

void Settings::setTtsVoiceIdentifierForLanguage(const QString &newTtsVoiceIdentifier, const QString &language,
                                                const QString &providerName)
{
    QVariantMap voices = globalValue(KeyTtsVoices).toMap();
    const QVariantMap entry{{QStringLiteral("id"), newTtsVoiceIdentifier},
                            {QStringLiteral("provider_name"), providerName}};
    // Voice and provider are compared together, so the same voice id from another provider counts
    // as a change. A language with no entry yet gives an empty map, which never equals the two-key
    // entry.
    if (voices.value(language).toMap() == entry)
        return;
    voices.insert(language, entry);
    setGlobalValue(KeyTtsVoices, voices);
    emit ttsVoiceIdentifierChanged(newTtsVoiceIdentifier, language, providerName);
}

QString Settings::ttsVoiceIdentifierForLanguage(const QString &language) const
{
    // A missing step in the chain yields an empty map, so an unknown language ends in an empty
    // string.
    return globalValue(KeyTtsVoices).toMap().value(language).toMap().value(QStringLiteral("id")).toString();
}

QString Settings::ttsProviderNameForLanguage(const QString &language) const
{
    return globalValue(KeyTtsVoices).toMap().value(language).toMap().value(QStringLiteral("provider_name")).toString();
}
