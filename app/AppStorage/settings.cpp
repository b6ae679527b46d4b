#include "settings.h"

#include <QtCore/QCollator>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaEnum>
#include <QtCore/QMutex>
#include <QtCore/QUuid>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcSettings, "paperloom.settings")

namespace {

// global keys
const QString KeyToken = QStringLiteral("token");
const QString KeyGuestSession = QStringLiteral("guest_session");
const QString KeyLanguage = QStringLiteral("ui_language");
const QString KeyUpdateChannel = QStringLiteral("update_channel");
const QString KeyUpdateCanaryKey = QStringLiteral("update_canary_key");
const QString KeyAppearance = QStringLiteral("appearance");
const QString KeyAvatarUrls = QStringLiteral("avatar_urls");
const QString KeyTtsSpeed = QStringLiteral("tts_speed");
const QString KeyTtsVoices = QStringLiteral("tts_voice_per_language");
const QString KeyBookshelfSorts = QStringLiteral("bookshelf_sorts");
const QString KeySmartQueryLibraries = QStringLiteral("smart_query_libraries");
const QString KeyBookshelfContentType = QStringLiteral("bookshelf_content_type");
const QString KeyReaderPanels = QStringLiteral("reader_panels");
const QString KeyAudioSources = QStringLiteral("audio_sources");
const QString KeyReadingDirections = QStringLiteral("reading_directions");
const QString KeyScrollingModes = QStringLiteral("scrolling_modes");
const QString KeyReaderPresets = QStringLiteral("reader_presets");

// reader-settings keys
const QString Scale = QStringLiteral("scale");
const QString ScaleMode = QStringLiteral("scale_mode");
const QString ScrollingView = QStringLiteral("scrolling_view");
const QString Spreads = QStringLiteral("spreads");
const QString TwoColumns = QStringLiteral("two_columns");
const QString ColorScheme = QStringLiteral("color_scheme");
const QString CustomColors = QStringLiteral("custom_colors");
const QString AutoTurnPages = QStringLiteral("auto_turn_pages");
const QString PageAnimation = QStringLiteral("page_animation");
const QString FontFamily = QStringLiteral("font_family");
const QString LineHeight = QStringLiteral("line_height");
const QString TextAlignment = QStringLiteral("text_alignment");
const QString HorizontalMargin = QStringLiteral("horizontal_margin");
const QString ParagraphSpacing = QStringLiteral("paragraph_spacing");
const QString Hyphenation = QStringLiteral("hyphenation");
const QString DisableStyles = QStringLiteral("disable_styles");
const QString Preset = QStringLiteral("preset");

// preset fields
const QString PresetId = QStringLiteral("id");
const QString CreationToken = QStringLiteral("creation_token");
const QString Name = QStringLiteral("name");
const QString UpdatedAt = QStringLiteral("updated_at");
const QString Pending = QStringLiteral("pending");
const QString PendingCreate = QStringLiteral("create");
const QString PendingUpdate = QStringLiteral("update");
const QString PendingDelete = QStringLiteral("delete");
const QString TextColor = QStringLiteral("text_color");
const QString BackgroundColor = QStringLiteral("background_color");
const QString LinkColor = QStringLiteral("link_color");

// Preset fields and reader-settings keys share their names, in this order.
const QStringList PresetMapping = {ColorScheme, ScrollingView, TwoColumns, TextAlignment, FontFamily,
                                   HorizontalMargin, LineHeight, Scale, AutoTurnPages, PageAnimation,
                                   Hyphenation, ParagraphSpacing, DisableStyles};

// settings colour scheme <-> preset colour scheme
const QList<QPair<QString, QString>> SchemeNames = {
    {QStringLiteral("night"), QStringLiteral("dark")},
    {QStringLiteral("sepia"), QStringLiteral("sepia")},
    {QStringLiteral("darkGrey"), QStringLiteral("dark_gray")},
    {QStringLiteral("lightGrey"), QStringLiteral("light_gray")},
    {QStringLiteral("system"), QStringLiteral("system")},
};

QJsonValue schemeToPreset(const QJsonValue &v)
{
    for (const auto &[setting, preset] : SchemeNames)
        if (v.isString() && v.toString() == setting)
            return preset;
    return QJsonValue::Null;
}

QJsonValue schemeFromPreset(const QJsonValue &v)
{
    for (const auto &[setting, preset] : SchemeNames)
        if (v.isString() && v.toString() == preset)
            return setting;
    return QJsonValue::Null;
}

QJsonValue toPresetValue(const QString &key, const QJsonValue &v)
{
    if (key == ColorScheme)
        return schemeToPreset(v);
    if (key == TextAlignment && v.isNull())
        return QStringLiteral("default");
    return v;
}

QJsonValue fromPresetValue(const QString &key, const QJsonValue &v)
{
    if (v.isUndefined())
        return v;
    if (key == ColorScheme)
        return schemeFromPreset(v);
    if (key == TextAlignment && v.isString() && v.toString() == QLatin1String("default"))
        return QJsonValue::Null;
    return v;
}

QJsonObject readerPresetPayload(QJsonObject preset)
{
    preset.remove(PresetId);
    preset.remove(UpdatedAt);
    preset.remove(Pending);
    return preset;
}

bool readerSettingValuesEqual(const QJsonValue &a, const QJsonValue &b)
{
    if (a.isDouble() && b.isDouble())
        return std::abs(a.toDouble() - b.toDouble()) < 1e-6;
    return a == b;
}

bool hasServiceId(const QJsonObject &preset)
{
    const QJsonValue id = preset.value(PresetId);
    if (!id.isDouble())
        return false;
    const double v = id.toDouble();
    return v > 0 && std::floor(v) == v;
}

QString newCreationToken()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Cuts a scale to two decimals toward zero. The small tolerance keeps values
// that already have two decimals (0.29, 1.14, 2.3) from dropping a hundredth
// to binary rounding, so a stored scale never drifts on a read and a write.
double cutScale(double value)
{
    if (!std::isfinite(value))
        return value;
    const double cut = std::floor(std::abs(value) * 100.0 + 1e-9) / 100.0;
    return value < 0 ? -cut : cut;
}

QMutex sinkMutex;
Settings::FriendListSink &friendListSink()
{
    static Settings::FriendListSink sink;
    return sink;
}

} // namespace

void Settings::setFriendListSink(FriendListSink sink)
{
    QMutexLocker lock(&sinkMutex);
    friendListSink() = std::move(sink);
}

Settings::Settings(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<Settings::ZoomType>("Settings::ZoomType");
    qRegisterMetaType<Utils::ReaderType>("Utils::ReaderType");
    qRegisterMetaType<QHash<QString, QVariant>>("QHash<QString,QVariant>");
}

// ---- global settings ----

void Settings::setGlobalValue(const QString &key, const QVariant &value)
{
    m_globalSettings.insert(key, value);
    emit globalSettingsUpdated(m_globalSettings);
}

void Settings::setGlobalSettings(const QHash<QString, QVariant> &settings)
{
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

bool Settings::guestSession() const
{
    return globalValue(KeyGuestSession).toBool();
}

void Settings::setGuestSession(bool guestSession)
{
    if (guestSession == this->guestSession())
        return;
    const bool before = guest();
    setGlobalValue(KeyGuestSession, guestSession);
    if (before != guest())
        emit guestChanged();
}

void Settings::setUserId(int userId)
{
    if (userId == m_userId)
        return;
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

bool Settings::guest() const
{
    return guestSession() && token().isEmpty();
}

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
    QVariantMap urls = globalValue(KeyAvatarUrls).toMap();
    urls.insert(QString::number(m_userId), url);
    setGlobalValue(KeyAvatarUrls, urls);
    emit avatarUrlChanged();
}

QString Settings::language() const
{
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
    if (!m_globalSettings.contains(KeyTtsSpeed))
        return 1.0;
    return globalValue(KeyTtsSpeed).toDouble();
}

void Settings::setTtsSpeed(double speed)
{
    const double current = ttsSpeed();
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
    if (panels == readerPanels())
        return;
    setGlobalValue(KeyReaderPanels, panels);
    emit readerPanelsChanged();
}

QVariantMap Settings::audioSources() const
{
    return globalValue(KeyAudioSources).toMap();
}

QVariantMap Settings::readingDirections() const
{
    return globalValue(KeyReadingDirections).toMap();
}

void Settings::setTtsVoiceIdentifierForLanguage(const QString &newTtsVoiceIdentifier, const QString &language,
                                                const QString &providerName)
{
    QVariantMap voices = globalValue(KeyTtsVoices).toMap();
    const QVariantMap entry{{QStringLiteral("id"), newTtsVoiceIdentifier},
                            {QStringLiteral("provider_name"), providerName}};
    if (voices.value(language).toMap() == entry)
        return;
    voices.insert(language, entry);
    setGlobalValue(KeyTtsVoices, voices);
    emit ttsVoiceIdentifierChanged(newTtsVoiceIdentifier, language, providerName);
}

QString Settings::ttsVoiceIdentifierForLanguage(const QString &language) const
{
    return globalValue(KeyTtsVoices).toMap().value(language).toMap().value(QStringLiteral("id")).toString();
}

QString Settings::ttsProviderNameForLanguage(const QString &language) const
{
    return globalValue(KeyTtsVoices).toMap().value(language).toMap().value(QStringLiteral("provider_name")).toString();
}

QString Settings::bookshelfSort(const QString &list) const
{
    return globalValue(KeyBookshelfSorts).toMap().value(list).toString();
}

void Settings::setBookshelfSort(const QString &list, const QString &sort)
{
    QVariantMap sorts = globalValue(KeyBookshelfSorts).toMap();
    if (sorts.value(list).toString() == sort)
        return;
    sorts.insert(list, sort);
    setGlobalValue(KeyBookshelfSorts, sorts);
}

QVariantMap Settings::smartQueryEntry(int userId) const
{
    return globalValue(KeySmartQueryLibraries).toMap().value(QString::number(userId)).toMap();
}

bool Settings::smartShelvesAllowed() const
{
    const QVariantMap entry = smartQueryEntry(m_userId);
    const auto it = entry.constFind(QStringLiteral("smart_shelves"));
    return it == entry.constEnd() ? true : it->toBool();
}

QJsonArray Settings::friendLists() const
{
    return QJsonArray::fromVariantList(smartQueryEntry(m_userId).value(QStringLiteral("friend_lists")).toList());
}

void Settings::setSmartShelvesAllowed(int userId, bool allowed)
{
    QVariantMap entry = smartQueryEntry(userId);
    entry.insert(QStringLiteral("smart_shelves"), allowed);
    writeSmartQueryEntry(userId, entry);
}

void Settings::setFriendLists(int userId, const QJsonArray &lists)
{
    QVariantMap entry = smartQueryEntry(userId);
    entry.remove(QStringLiteral("family_list_id"));
    entry.insert(QStringLiteral("friend_lists"), lists.toVariantList());
    writeSmartQueryEntry(userId, entry);
}

void Settings::writeSmartQueryEntry(int userId, const QVariantMap &entry)
{
    QVariantMap libraries = globalValue(KeySmartQueryLibraries).toMap();
    const QString key = QString::number(userId);
    if (libraries.value(key).toMap() == entry)
        return;
    libraries.insert(key, entry);
    setGlobalValue(KeySmartQueryLibraries, libraries);
    if (userId == m_userId) {
        updateFriendLists();
        emit smartQueryLibraryChanged();
    }
}

void Settings::updateFriendLists()
{
    QList<FriendList> table;
    const QVariantList lists = smartQueryEntry(m_userId).value(QStringLiteral("friend_lists")).toList();
    for (const QVariant &list : lists) {
        const QVariantMap map = list.toMap();
        table.append({map.value(QStringLiteral("id")).toInt(), map.value(QStringLiteral("name")).toString()});
    }
    FriendListSink sink;
    {
        QMutexLocker lock(&sinkMutex);
        sink = friendListSink();
    }
    if (sink)
        sink(table);
}

QString Settings::bookshelfContentType() const
{
    const QString stored = globalValue(KeyBookshelfContentType).toString();
    if (stored == QLatin1String("book") || stored == QLatin1String("article"))
        return stored;
    return QString();
}

void Settings::setBookshelfContentType(const QString &type)
{
    if (type == bookshelfContentType())
        return;
    setGlobalValue(KeyBookshelfContentType, type);
}

QString Settings::audioSource(int bookId) const
{
    return audioSources().value(QString::number(bookId), QStringLiteral("narration")).toString();
}

void Settings::setAudioSource(int bookId, const QString &audioSource)
{
    if (audioSource != QLatin1String("narration") && audioSource != QLatin1String("mixed")
        && audioSource != QLatin1String("tts")) {
        qCWarning(lcSettings).noquote() << "Unknown audio source:" << audioSource;
        return;
    }
    if (audioSource == this->audioSource(bookId))
        return;
    QVariantMap sources = audioSources();
    if (audioSource == QLatin1String("narration"))
        sources.remove(QString::number(bookId));
    else
        sources.insert(QString::number(bookId), audioSource);
    setGlobalValue(KeyAudioSources, sources);
    emit audioSourcesChanged();
}

QString Settings::readingDirection(int bookId) const
{
    return readingDirections().value(QString::number(bookId)).toString();
}

void Settings::setReadingDirection(int bookId, const QString &direction)
{
    if (!direction.isEmpty() && direction != QLatin1String("ltr") && direction != QLatin1String("rtl")) {
        qCWarning(lcSettings).noquote() << "Unknown reading direction:" << direction;
        return;
    }
    if (direction == readingDirection(bookId))
        return;
    QVariantMap directions = readingDirections();
    if (direction.isEmpty())
        directions.remove(QString::number(bookId));
    else
        directions.insert(QString::number(bookId), direction);
    setGlobalValue(KeyReadingDirections, directions);
    emit readingDirectionsChanged();
}

QString Settings::scrollingMode(int bookId) const
{
    return globalValue(KeyScrollingModes).toMap().value(QString::number(bookId)).toString();
}

void Settings::setScrollingMode(int bookId, const QString &mode)
{
    if (!mode.isEmpty() && mode != QLatin1String("scrolled") && mode != QLatin1String("paged")) {
        qCWarning(lcSettings).noquote() << "Unknown scrolling mode:" << mode;
        return;
    }
    if (mode == scrollingMode(bookId))
        return;
    QVariantMap modes = globalValue(KeyScrollingModes).toMap();
    if (mode.isEmpty())
        modes.remove(QString::number(bookId));
    else
        modes.insert(QString::number(bookId), mode);
    setGlobalValue(KeyScrollingModes, modes);
}

// ---- reader settings ----

QJsonObject Settings::defaultPdfSettings() const
{
    return QJsonObject{{Scale, 1.0},          {ScaleMode, QStringLiteral("auto")},
                       {ScrollingView, true}, {Spreads, QStringLiteral("odd")},
                       {TwoColumns, false},   {ColorScheme, QStringLiteral("white")},
                       {AutoTurnPages, true}, {PageAnimation, QJsonValue::Null}};
}

QJsonObject Settings::defaultEpubReflowableSettings() const
{
    return QJsonObject{{Scale, 1.0},
                       {ScrollingView, false},
                       {TwoColumns, QJsonValue::Null},
                       {ColorScheme, QStringLiteral("white")},
                       {CustomColors, QJsonObject()},
                       {AutoTurnPages, true},
                       {PageAnimation, QJsonValue::Null},
                       {FontFamily, QStringLiteral("Default")},
                       {LineHeight, 1.2},
                       {TextAlignment, QJsonValue::Null},
                       {HorizontalMargin, 4},
                       {ParagraphSpacing, QJsonValue::Null},
                       {Hyphenation, false},
                       {DisableStyles, false}};
}

QJsonObject Settings::defaultEpubFixedLayoutSettings() const
{
    return QJsonObject{{Scale, 1.0},
                       {ScaleMode, QStringLiteral("page_fit")},
                       {ScrollingView, false},
                       {TwoColumns, QJsonValue::Null},
                       {ColorScheme, QStringLiteral("white")},
                       {AutoTurnPages, false},
                       {PageAnimation, QJsonValue::Null}};
}

QJsonObject Settings::defaultComicSettings() const
{
    return QJsonObject{{Scale, 1.0},
                       {ScaleMode, QStringLiteral("page_fit")},
                       {ScrollingView, false},
                       {Spreads, QStringLiteral("even")},
                       {TwoColumns, QJsonValue::Null},
                       {ColorScheme, QStringLiteral("white")},
                       {PageAnimation, QJsonValue::Null}};
}

QJsonObject Settings::mergeReaderSettings(const QJsonObject &base, const QJsonObject &overrides)
{
    QJsonObject result = base;
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        if (it.key() == Scale && it.value().isDouble())
            result.insert(Scale, cutScale(it.value().toDouble()));
        else
            result.insert(it.key(), it.value());
    }
    return result;
}

QString Settings::zoomTypeName(ZoomType zoomType)
{
    const char *name = QMetaEnum::fromType<ZoomType>().valueToKey(zoomType);
    return name ? QString::fromLatin1(name).toLower() : QString();
}

Settings::ZoomType Settings::scaleModeFromString(const QString &modeStr) const
{
    const QMetaEnum meta = QMetaEnum::fromType<ZoomType>();
    for (int i = 0; i < meta.keyCount(); ++i) {
        if (modeStr.compare(QLatin1String(meta.key(i)), Qt::CaseInsensitive) == 0)
            return ZoomType(meta.value(i));
    }
    return Auto;
}

QJsonObject &Settings::storedReaderSettings(Utils::ReaderType type)
{
    switch (type) {
    case Utils::Pdf: return m_pdfSettings;
    case Utils::EpubReflowable: return m_epubReflowableSettings;
    case Utils::EpubFixedLayout: return m_epubFixedLayoutSettings;
    case Utils::Comic: break;
    }
    return m_comicSettings;
}

void Settings::setReaderSettings(Utils::ReaderType type, const QJsonObject &settings)
{
    QJsonObject &stored = storedReaderSettings(type);
    if (stored == settings)
        return;
    static const char *const logTexts[] = {"PDF settings changed:", "EPUB Reflowable settings changed:",
                                           "EPUB Fixed Layout settings changed:", "Comic settings changed:"};
    qCDebug(lcSettings) << logTexts[type] << settings;
    stored = settings;
    switch (type) {
    case Utils::Pdf: emit pdfSettingsChanged(); break;
    case Utils::EpubReflowable: emit epubReflowableSettingsChanged(); break;
    case Utils::EpubFixedLayout: emit epubFixedLayoutSettingsChanged(); break;
    case Utils::Comic: emit comicSettingsChanged(); break;
    }
    emit readerSettingsChanged(type, m_userId, settings);
}

void Settings::setPdfSettings(const QJsonObject &settings) { setReaderSettings(Utils::Pdf, settings); }
void Settings::setEpubReflowableSettings(const QJsonObject &settings) { setReaderSettings(Utils::EpubReflowable, settings); }
void Settings::setEpubFixedLayoutSettings(const QJsonObject &settings) { setReaderSettings(Utils::EpubFixedLayout, settings); }
void Settings::setComicSettings(const QJsonObject &settings) { setReaderSettings(Utils::Comic, settings); }

void Settings::mergeIntoReaderSettings(Utils::ReaderType type, const QJsonObject &entries)
{
    setReaderSettings(type, mergeReaderSettings(storedReaderSettings(type), entries));
}

QJsonObject Settings::combinedPdfSettings() const { return mergeReaderSettings(defaultPdfSettings(), m_pdfSettings); }
QJsonObject Settings::combinedEpubReflowableSettings() const
{
    return mergeReaderSettings(defaultEpubReflowableSettings(), m_epubReflowableSettings);
}
QJsonObject Settings::combinedEpubFixedSettings() const
{
    return mergeReaderSettings(defaultEpubFixedLayoutSettings(), m_epubFixedLayoutSettings);
}
QJsonObject Settings::combinedComicSettings() const { return mergeReaderSettings(defaultComicSettings(), m_comicSettings); }

static Utils::ReaderType epubType(bool isFixedLayout)
{
    return isFixedLayout ? Utils::EpubFixedLayout : Utils::EpubReflowable;
}

void Settings::updatePdfSettingsWithEntries(const QJsonObject &entries) { mergeIntoReaderSettings(Utils::Pdf, entries); }
void Settings::updateEpubReflowableSettingsWithEntries(const QJsonObject &entries)
{
    mergeIntoReaderSettings(Utils::EpubReflowable, entries);
}
void Settings::updateEpubSettingsWithEntries(const QJsonObject &entries, bool isFixedLayout)
{
    mergeIntoReaderSettings(epubType(isFixedLayout), entries);
}
void Settings::updateComicSettingsWithEntries(const QJsonObject &entries) { mergeIntoReaderSettings(Utils::Comic, entries); }
void Settings::updatePdfZoomMode(ZoomType zoomType)
{
    mergeIntoReaderSettings(Utils::Pdf, {{ScaleMode, zoomTypeName(zoomType)}});
}
void Settings::updateEpubFixedLayoutZoomMode(ZoomType zoomType)
{
    mergeIntoReaderSettings(Utils::EpubFixedLayout, {{ScaleMode, zoomTypeName(zoomType)}});
}
void Settings::updateComicZoomMode(ZoomType zoomType)
{
    mergeIntoReaderSettings(Utils::Comic, {{ScaleMode, zoomTypeName(zoomType)}});
}
void Settings::updateEpubZoomSetting(double scaleFactor, bool isFixedLayout)
{
    mergeIntoReaderSettings(epubType(isFixedLayout), {{Scale, scaleFactor}});
}
void Settings::updateEpubColumnMode(const QJsonValue &twoColumns, bool isFixedLayout)
{
    mergeIntoReaderSettings(epubType(isFixedLayout),
                            {{TwoColumns, twoColumns.isBool() ? twoColumns : QJsonValue(QJsonValue::Null)}});
}
void Settings::updateScrollingModeEpub(bool isVerticalScrollingEnabled, bool isFixedLayout)
{
    mergeIntoReaderSettings(epubType(isFixedLayout), {{ScrollingView, isVerticalScrollingEnabled}});
}
void Settings::updateScrollingModePdf(bool isVerticalScrollingEnabled)
{
    mergeIntoReaderSettings(Utils::Pdf, {{ScrollingView, isVerticalScrollingEnabled}});
}
void Settings::updateEpubTurnPagesAutomatically(bool turnPagesAutomatically, bool isFixedLayout)
{
    mergeIntoReaderSettings(epubType(isFixedLayout), {{AutoTurnPages, turnPagesAutomatically}});
}
void Settings::updateEpubColorScheme(const QString &colorScheme, bool isFixedLayout)
{
    if (isFixedLayout)
        mergeIntoReaderSettings(Utils::EpubFixedLayout, {{ColorScheme, colorScheme}});
    else
        mergeIntoReaderSettings(Utils::EpubReflowable, {{ColorScheme, colorScheme}, {CustomColors, QJsonObject()}});
}
void Settings::updatePdfColorScheme(const QString &colorScheme)
{
    mergeIntoReaderSettings(Utils::Pdf, {{ColorScheme, colorScheme}});
}
void Settings::updateEpubCustomColor(const QString &name, const QString &value)
{
    QJsonObject colors = m_epubReflowableSettings.value(CustomColors).toObject();
    colors.insert(name, value);
    mergeIntoReaderSettings(Utils::EpubReflowable, {{CustomColors, colors}});
}

// ---- reader presets ----

QString Settings::readerPresetKey(const QJsonObject &preset) const
{
    if (hasServiceId(preset))
        return QString::number(qint64(preset.value(PresetId).toDouble()));
    return preset.value(CreationToken).toString();
}

QJsonArray Settings::readerPresetsOfUser(int userId) const
{
    return QJsonArray::fromVariantList(
        globalValue(KeyReaderPresets).toMap().value(QString::number(userId)).toList());
}

QJsonArray Settings::readerPresets() const
{
    QJsonArray visible;
    for (const QJsonValue &p : readerPresetsOfUser(m_userId))
        if (p.toObject().value(Pending).toString() != PendingDelete)
            visible.append(p);
    return visible;
}

void Settings::storeReaderPresets(int userId, QJsonArray presets)
{
    QList<QJsonValue> sorted(presets.begin(), presets.end());
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(sorted.begin(), sorted.end(), [&collator](const QJsonValue &a, const QJsonValue &b) {
        return collator.compare(a.toObject().value(Name).toString(), b.toObject().value(Name).toString()) < 0;
    });
    presets = QJsonArray();
    for (const QJsonValue &v : sorted)
        presets.append(v);
    if (presets == readerPresetsOfUser(userId))
        return;
    QVariantMap all = globalValue(KeyReaderPresets).toMap();
    all.insert(QString::number(userId), presets.toVariantList());
    setGlobalValue(KeyReaderPresets, all);
    if (userId == m_userId)
        emit readerPresetsChanged();
}

int Settings::indexOfReaderPreset(const QJsonArray &presets, const QString &key) const
{
    if (key.isEmpty())
        return -1;
    for (int i = 0; i < presets.size(); ++i)
        if (readerPresetKey(presets.at(i).toObject()) == key)
            return i;
    return -1;
}

void Settings::sendPendingReaderPresets()
{
    if (m_userId <= 0)
        return;
    const int userId = m_userId;
    for (const QJsonValue &value : readerPresetsOfUser(userId)) {
        const QJsonObject preset = value.toObject();
        const QString pending = preset.value(Pending).toString();
        const QString key = readerPresetKey(preset);
        if (pending.isEmpty() || m_readerPresetsInFlight.contains(key))
            continue;
        m_readerPresetsInFlight.insert(key);
        const int id = preset.contains(PresetId) ? preset.value(PresetId).toInt() : -1;
        if (pending == PendingCreate)
            emit readerPresetCreateRequested(userId, key, readerPresetPayload(preset));
        else if (pending == PendingUpdate)
            emit readerPresetUpdateRequested(userId, id, readerPresetPayload(preset));
        else
            emit readerPresetDeleteRequested(userId, id);
    }
}

void Settings::replaceReaderPresetReference(const QString &key, const QJsonValue &value)
{
    // A preset without a key is named by no settings.
    if (key.isEmpty())
        return;
    for (Utils::ReaderType type : {Utils::Pdf, Utils::EpubReflowable, Utils::EpubFixedLayout, Utils::Comic}) {
        if (storedReaderSettings(type).value(Preset).toString() == key)
            mergeIntoReaderSettings(type, {{Preset, value}});
    }
}

void Settings::replaceReaderPresetReferenceOfUser(int userId, const QString &key, const QJsonValue &value)
{
    if (userId == m_userId)
        replaceReaderPresetReference(key, value);
}

bool Settings::sameReaderPresetValues(const QJsonObject &preset, const QJsonObject &other) const
{
    const QJsonObject payload = readerPresetPayload(preset);
    for (auto it = payload.begin(); it != payload.end(); ++it)
        if (!readerSettingValuesEqual(it.value(), other.value(it.key())))
            return false;
    return true;
}

void Settings::refreshReaderPresets()
{
    if (m_userId > 0)
        emit readerPresetsRefreshRequested(m_userId);
}

QString Settings::saveReaderPreset(const QString &name, const QString &selectedKey, const QJsonObject &settings)
{
    QJsonArray presets = readerPresetsOfUser(m_userId);
    const int index = indexOfReaderPreset(presets, selectedKey);
    const QString trimmed = name.trimmed();
    if (index == -1 && trimmed.isEmpty()) {
        qCWarning(lcSettings) << "A new preset needs a name";
        return QString();
    }
    QJsonObject preset = index == -1 ? QJsonObject() : presets.at(index).toObject();
    const QJsonObject fields = readerPresetFields(settings);
    for (auto it = fields.begin(); it != fields.end(); ++it)
        preset.insert(it.key(), it.value());
    if (!trimmed.isEmpty())
        preset.insert(Name, trimmed);
    if (index == -1) {
        preset.insert(CreationToken, newCreationToken());
        preset.insert(Pending, PendingCreate);
        presets.append(preset);
    } else {
        if (preset.value(Pending).toString() != PendingCreate)
            preset.insert(Pending, PendingUpdate);
        presets.replace(index, preset);
    }
    storeReaderPresets(m_userId, presets);
    sendPendingReaderPresets();
    return readerPresetKey(preset);
}

void Settings::deleteReaderPreset(const QString &key)
{
    QJsonArray presets = readerPresetsOfUser(m_userId);
    const int index = indexOfReaderPreset(presets, key);
    if (index == -1)
        return;
    QJsonObject preset = presets.at(index).toObject();
    if (hasServiceId(preset)) {
        preset.insert(Pending, PendingDelete);
        presets.replace(index, preset);
    } else {
        presets.removeAt(index);
    }
    storeReaderPresets(m_userId, presets);
    replaceReaderPresetReference(key, QJsonValue::Null);
    sendPendingReaderPresets();
}

void Settings::readerPresetCreated(int userId, const QString &key, const QJsonObject &preset)
{
    m_readerPresetsInFlight.remove(key);
    QJsonArray presets = readerPresetsOfUser(userId);
    if (indexOfReaderPreset(presets, readerPresetKey(preset)) != -1)
        return;
    const int local = indexOfReaderPreset(presets, key);
    QJsonObject stored;
    if (local == -1) {
        // Deleted here while the request was under way: delete it there too.
        stored = preset;
        stored.insert(Pending, PendingDelete);
        presets.append(stored);
    } else if (sameReaderPresetValues(presets.at(local).toObject(), preset)) {
        stored = preset;
        presets.replace(local, stored);
    } else {
        stored = presets.at(local).toObject();
        stored.insert(PresetId, preset.value(PresetId));
        stored.insert(Pending, PendingUpdate);
        presets.replace(local, stored);
    }
    storeReaderPresets(userId, presets);
    replaceReaderPresetReferenceOfUser(userId, key, readerPresetKey(stored));
    if (userId == m_userId)
        sendPendingReaderPresets();
}

void Settings::readerPresetNotCreated(int, const QString &key)
{
    m_readerPresetsInFlight.remove(key);
}

void Settings::readerPresetUpdated(int userId, const QJsonObject &preset)
{
    const QString key = readerPresetKey(preset);
    m_readerPresetsInFlight.remove(key);
    QJsonArray presets = readerPresetsOfUser(userId);
    const int index = indexOfReaderPreset(presets, key);
    if (index == -1)
        return;
    const QJsonObject local = presets.at(index).toObject();
    if (local.value(Pending).toString() == PendingUpdate && sameReaderPresetValues(local, preset)) {
        presets.replace(index, preset);
        storeReaderPresets(userId, presets);
    }
    if (userId == m_userId)
        sendPendingReaderPresets();
}

void Settings::readerPresetNotUpdated(int userId, int id, bool gone)
{
    const QString key = QString::number(id);
    m_readerPresetsInFlight.remove(key);
    if (!gone)
        return;
    QJsonArray presets = readerPresetsOfUser(userId);
    const int index = indexOfReaderPreset(presets, key);
    if (index == -1)
        return;
    QJsonObject preset = presets.at(index).toObject();
    preset.remove(PresetId);
    preset.insert(Pending, PendingCreate);
    if (preset.value(CreationToken).toString().isEmpty())
        preset.insert(CreationToken, newCreationToken());
    presets.replace(index, preset);
    storeReaderPresets(userId, presets);
    replaceReaderPresetReferenceOfUser(userId, key, readerPresetKey(preset));
    if (userId == m_userId)
        sendPendingReaderPresets();
}

void Settings::readerPresetDeleted(int userId, int id)
{
    const QString key = QString::number(id);
    m_readerPresetsInFlight.remove(key);
    QJsonArray presets = readerPresetsOfUser(userId);
    const int index = indexOfReaderPreset(presets, key);
    if (index == -1 || presets.at(index).toObject().value(Pending).toString() != PendingDelete)
        return;
    presets.removeAt(index);
    storeReaderPresets(userId, presets);
}

void Settings::readerPresetNotDeleted(int, int id)
{
    m_readerPresetsInFlight.remove(QString::number(id));
}

void Settings::setReaderPresets(int userId, const QJsonArray &presets)
{
    const QJsonArray local = readerPresetsOfUser(userId);
    QJsonArray result;
    QStringList seen;
    for (const QJsonValue &value : presets) {
        const QJsonObject service = value.toObject();
        QJsonObject entry = service;
        const int localIndex = indexOfReaderPreset(local, readerPresetKey(service));
        if (localIndex != -1 && local.at(localIndex).toObject().value(Pending).isString())
            entry = local.at(localIndex).toObject(); // a local change waits
        const QString token = entry.value(CreationToken).toString();
        const int created = indexOfReaderPreset(local, token);
        if (!token.isEmpty() && created != -1
            && local.at(created).toObject().value(Pending).toString() == PendingCreate) {
            // Made here and created there, but the answer was lost.
            const QJsonValue id = entry.value(PresetId);
            entry = local.at(created).toObject();
            entry.insert(PresetId, id);
            entry.insert(Pending, PendingUpdate);
            replaceReaderPresetReferenceOfUser(userId, token, readerPresetKey(entry));
            seen.append(token);
        }
        seen.append(readerPresetKey(entry));
        result.append(entry);
    }
    for (const QJsonValue &value : local) {
        QJsonObject preset = value.toObject();
        const QString key = readerPresetKey(preset);
        if (seen.contains(key))
            continue;
        const QString pending = preset.value(Pending).toString();
        if (pending == PendingCreate) {
            result.append(preset);
        } else if (pending == PendingUpdate) {
            preset.remove(PresetId);
            preset.insert(Pending, PendingCreate);
            if (preset.value(CreationToken).toString().isEmpty())
                preset.insert(CreationToken, newCreationToken());
            replaceReaderPresetReferenceOfUser(userId, key, readerPresetKey(preset));
            result.append(preset);
        } else {
            replaceReaderPresetReferenceOfUser(userId, key, QJsonValue::Null);
        }
    }
    storeReaderPresets(userId, result);
    if (userId == m_userId)
        sendPendingReaderPresets();
}

QJsonObject Settings::readerPresetFields(const QJsonObject &settings) const
{
    QJsonObject fields;
    for (const QString &key : PresetMapping) {
        if (settings.contains(key))
            fields.insert(key, toPresetValue(key, settings.value(key)));
    }
    if (settings.contains(CustomColors)) {
        const QJsonObject colors = settings.value(CustomColors).toObject();
        const auto colour = [&colors](const char *name) {
            const QJsonValue v = colors.value(QLatin1String(name));
            return v.isString() ? v : QJsonValue(QJsonValue::Null);
        };
        fields.insert(TextColor, colour("text"));
        fields.insert(BackgroundColor, colour("paper"));
        fields.insert(LinkColor, colour("link"));
    }
    return fields;
}

QJsonObject Settings::readerPresetEntries(const QJsonObject &defaults, const QJsonObject &preset) const
{
    QJsonObject entries;
    for (const QString &key : PresetMapping) {
        if (!defaults.contains(key))
            continue;
        QJsonValue v = fromPresetValue(key, preset.value(key));
        // A null paragraph spacing is the book's own spacing, not the default.
        if (v.isUndefined() || (v.isNull() && key != ParagraphSpacing))
            v = defaults.value(key);
        entries.insert(key, v);
    }
    if (defaults.contains(CustomColors)) {
        QJsonObject colors;
        const QList<QPair<QString, QString>> pairs = {{QStringLiteral("text"), TextColor},
                                                      {QStringLiteral("paper"), BackgroundColor},
                                                      {QStringLiteral("link"), LinkColor}};
        for (const auto &[colour, field] : pairs)
            if (preset.value(field).isString())
                colors.insert(colour, preset.value(field));
        entries.insert(CustomColors, colors);
    }
    entries.insert(Preset, preset.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(readerPresetKey(preset)));
    return entries;
}

bool Settings::readerPresetModified(const QJsonObject &preset, const QJsonObject &settings,
                                    const QJsonObject &defaults) const
{
    const QJsonObject expected = readerPresetFields(mergeReaderSettings(defaults, readerPresetEntries(defaults, preset)));
    const QJsonObject actual = readerPresetFields(mergeReaderSettings(defaults, settings));
    for (auto it = expected.begin(); it != expected.end(); ++it)
        if (!readerSettingValuesEqual(it.value(), actual.value(it.key())))
            return true;
    return false;
}

void Settings::moveReaderPresets(int fromUserId, int toUserId)
{
    QVariantMap all = globalValue(KeyReaderPresets).toMap();
    const QString from = QString::number(fromUserId);
    if (!all.contains(from))
        return;
    const QVariantList moved = all.take(from).toList();
    const QString to = QString::number(toUserId);
    all.insert(to, all.value(to).toList() + moved);
    setGlobalValue(KeyReaderPresets, all);
    if (m_userId == fromUserId || m_userId == toUserId)
        emit readerPresetsChanged();
}
