/*
 * Puts typed properties over one hash of named values and keeps four reader-settings objects
 * beside it. A getter reads the hash and fills in a default; a setter such as setAppearance()
 * compares with the getter, writes through setGlobalValue(), which sends the whole hash out, and
 * then emits the property's own signal. Values coming from the library take the other way, through
 * setGlobalSettings() or takeBackGlobalSettings(), which replace the hash without sending it out.
 * Some values belong to a user, so setUserId() announces them again. Preset requests leave as
 * signals, and their outcomes come back through invokable methods that carry the user id.
 */
#pragma once

#include "utils/utils.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QVariant>
#include <QtQml/qqml.h>

#include <functional>

// The user's and the application's settings while the program runs: the
// global settings hash (stored whole by the database), the reader settings of
// each reader type and the reader presets kept in step with the service.
class Settings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Settings are created by the program's own logic only")

    Q_PROPERTY(int userId READ userId WRITE setUserId NOTIFY userIdChanged FINAL)
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY tokenChanged FINAL)
    Q_PROPERTY(bool guest READ guest NOTIFY guestChanged FINAL)
    Q_PROPERTY(bool smartShelvesAllowed READ smartShelvesAllowed NOTIFY smartQueryLibraryChanged FINAL)
    Q_PROPERTY(QJsonArray friendLists READ friendLists NOTIFY smartQueryLibraryChanged FINAL)
    Q_PROPERTY(QJsonObject pdfSettings READ pdfSettings WRITE setPdfSettings NOTIFY pdfSettingsChanged FINAL)
    Q_PROPERTY(QJsonObject defaultPdfSettings READ defaultPdfSettings CONSTANT FINAL)
    Q_PROPERTY(QJsonObject epubReflowableSettings READ epubReflowableSettings WRITE setEpubReflowableSettings
                   NOTIFY epubReflowableSettingsChanged FINAL)
    Q_PROPERTY(QJsonObject defaultEpubReflowableSettings READ defaultEpubReflowableSettings CONSTANT FINAL)
    Q_PROPERTY(QJsonObject epubFixedLayoutSettings READ epubFixedLayoutSettings WRITE setEpubFixedLayoutSettings
                   NOTIFY epubFixedLayoutSettingsChanged FINAL)
    Q_PROPERTY(QJsonObject defaultEpubFixedLayoutSettings READ defaultEpubFixedLayoutSettings CONSTANT FINAL)
    Q_PROPERTY(QJsonObject comicSettings READ comicSettings WRITE setComicSettings NOTIFY comicSettingsChanged FINAL)
    Q_PROPERTY(QJsonObject defaultComicSettings READ defaultComicSettings CONSTANT FINAL)
    Q_PROPERTY(QString updateChannel READ updateChannel WRITE setUpdateChannel NOTIFY updateChannelChanged FINAL)
    Q_PROPERTY(QString updateCanaryKey READ updateCanaryKey WRITE setUpdateCanaryKey NOTIFY updateCanaryKeyChanged FINAL)
    Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged FINAL)
    Q_PROPERTY(QString avatarUrl READ avatarUrl WRITE setAvatarUrl NOTIFY avatarUrlChanged FINAL)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged FINAL)
    Q_PROPERTY(double ttsSpeed READ ttsSpeed WRITE setTtsSpeed NOTIFY ttsSpeedChanged FINAL)
    Q_PROPERTY(QVariantMap readerPanels READ readerPanels WRITE setReaderPanels NOTIFY readerPanelsChanged FINAL)
    Q_PROPERTY(QVariantMap audioSources READ audioSources NOTIFY audioSourcesChanged FINAL)
    Q_PROPERTY(QVariantMap readingDirections READ readingDirections NOTIFY readingDirectionsChanged FINAL)
    Q_PROPERTY(QJsonArray readerPresets READ readerPresets NOTIFY readerPresetsChanged FINAL)

public:
    // Q_ENUM makes the names usable from QML and the meta-object system. For text, zoomTypeName()
    // takes a value to a string and scaleModeFromString() takes a string to a value.
    enum ZoomType { Off = 0, Auto = 1, Page_Fit = 2, Fill_Width = 3 };
    Q_ENUM(ZoomType)

    // One friend list of the signed-in user, as the smart-query filter keeps it.
    struct FriendList
    {
        // An id of 0 is only the initial value of an entry not yet filled in.
        int id = 0;
        QString name;
    };
    // Where the friend-list table goes: the smart-query filter's process-wide
    // table. Called on the GUI thread with the whole new table.
    using FriendListSink = std::function<void(const QList<FriendList> &)>;
    // Static, so the sink is set for the class and not for one Settings object, and can be set
    // before an object exists.
    static void setFriendListSink(FriendListSink sink);

    explicit Settings(QObject *parent = nullptr);

    // global settings
    void setGlobalSettings(const QHash<QString, QVariant> &settings);
    // The global settings the library kept, put back after a refused write:
    // every property that reads them and differs now is announced, so that
    // the screen shows what is kept whichever setting it was. Nothing is
    // written back.
    void takeBackGlobalSettings(const QHash<QString, QVariant> &kept);
    // Returns a copy that shares its data until one side is changed, so a caller may keep it:
    // later settings do not alter it.
    QHash<QString, QVariant> globalSettingsHash() const { return m_globalSettings; }
    // How many times the global settings were changed here: a reading of
    // the library asked for before a change is older than what is shown.
    quint64 globalChanges() const { return m_globalChanges; }
    // The stored flag alone. Whether the program is really in guest use is guest(), which also
    // needs the token to be empty.
    bool guestSession() const;
    void setGuestSession(bool guest);

    // -1 until a user is set. The avatar code treats every id of 0 or less as no user.
    int userId() const { return m_userId; }
    void setUserId(int userId);
    QString token() const;
    void setToken(const QString &token);
    // Derived from the guest flag and the token, so there is no setter. Whatever changes one of
    // the two has to compare guest() before and after and emit guestChanged() if it differs, as
    // setToken() and setGuestSession() do.
    bool guest() const;
    bool smartShelvesAllowed() const;
    QJsonArray friendLists() const;
    // One of "beta", "canary" or "release", whatever text is stored.
    QString updateChannel() const;
    void setUpdateChannel(const QString &channel);
    QString updateCanaryKey() const;
    void setUpdateCanaryKey(const QString &key);
    // One of "light", "dark" or "auto", whatever text is stored.
    QString appearance() const;
    void setAppearance(const QString &appearance);
    QString avatarUrl() const;
    // Does nothing while no user is set, since the address is filed under the user id.
    void setAvatarUrl(const QString &url);
    QString language() const;
    void setLanguage(const QString &language);
    double ttsSpeed() const;
    // A speed equal to the current one but for rounding is not stored and not announced.
    void setTtsSpeed(double speed);
    QVariantMap readerPanels() const;
    void setReaderPanels(const QVariantMap &panels);
    QVariantMap audioSources() const;
    QVariantMap readingDirections() const;
    QJsonArray readerPresets() const;

    // reader settings
    QJsonObject pdfSettings() const { return m_pdfSettings; }
    // Reader settings are separate members, not entries of the global hash, so setGlobalSettings()
    // does not replace them. The getter returns a copy: changing that copy has no effect until it
    // is handed back through the setter.
    void setPdfSettings(const QJsonObject &settings);
    QJsonObject epubReflowableSettings() const { return m_epubReflowableSettings; }
    void setEpubReflowableSettings(const QJsonObject &settings);
    QJsonObject epubFixedLayoutSettings() const { return m_epubFixedLayoutSettings; }
    void setEpubFixedLayoutSettings(const QJsonObject &settings);
    QJsonObject comicSettings() const { return m_comicSettings; }
    void setComicSettings(const QJsonObject &settings);
    // The four default objects are exposed as CONSTANT properties, so QML does not read them again
    // after a change. They have to stay the same for the life of the object, and
    // takeBackGlobalSettings() skips them.
    QJsonObject defaultPdfSettings() const;
    QJsonObject defaultEpubReflowableSettings() const;
    QJsonObject defaultEpubFixedLayoutSettings() const;
    QJsonObject defaultComicSettings() const;

    // Static, so it works on its two arguments without a Settings object.
    static QJsonObject mergeReaderSettings(const QJsonObject &base, const QJsonObject &overrides);
    static QString zoomTypeName(ZoomType zoomType);

    // reader presets
    void moveReaderPresets(int fromUserId, int toUserId);

    Q_INVOKABLE void updatePdfSettingsWithEntries(const QJsonObject &entries);
    Q_INVOKABLE QJsonObject combinedEpubFixedSettings() const;
    Q_INVOKABLE QJsonObject combinedEpubReflowableSettings() const;
    Q_INVOKABLE QJsonObject combinedPdfSettings() const;
    Q_INVOKABLE QJsonObject combinedComicSettings() const;
    Q_INVOKABLE void updateComicSettingsWithEntries(const QJsonObject &entries);
    // The enum is written with its class name because moc takes parameter types as text: a bare
    // ZoomType would not match the name registered in the constructor.
    Q_INVOKABLE void updateComicZoomMode(Settings::ZoomType zoomType);
    Q_INVOKABLE void updateEpubZoomSetting(double scaleFactor, bool isFixedLayout);
    Q_INVOKABLE void updateEpubReflowableSettingsWithEntries(const QJsonObject &entries);
    // A QJsonValue can carry null besides true and false, which a bool parameter could not.
    Q_INVOKABLE void updateEpubColumnMode(const QJsonValue &twoColumns, bool isFixedLayout);
    Q_INVOKABLE void updateScrollingModeEpub(bool isVerticalScrollingEnabled, bool isFixedLayout);
    Q_INVOKABLE void updateScrollingModePdf(bool isVerticalScrollingEnabled);
    Q_INVOKABLE void updateEpubTurnPagesAutomatically(bool turnPagesAutomatically, bool isFixedLayout);
    Q_INVOKABLE void updatePdfZoomMode(Settings::ZoomType zoomType);
    Q_INVOKABLE void updateEpubFixedLayoutZoomMode(Settings::ZoomType zoomType);
    Q_INVOKABLE void updateEpubColorScheme(const QString &colorScheme, bool isFixedLayout);
    Q_INVOKABLE void updatePdfColorScheme(const QString &colorScheme);
    Q_INVOKABLE void updateEpubCustomColor(const QString &name, const QString &value);
    Q_INVOKABLE Settings::ZoomType scaleModeFromString(const QString &modeStr) const;

    // A call with two arguments stores an empty provider name, replacing one saved earlier for
    // that language. The entry is kept per language, so choosing a voice for "en" leaves the one
    // for "de" alone.
    Q_INVOKABLE void setTtsVoiceIdentifierForLanguage(const QString &newTtsVoiceIdentifier, const QString &language,
                                                      const QString &providerName = QString());
    // Empty when no voice was chosen for the language.
    Q_INVOKABLE QString ttsVoiceIdentifierForLanguage(const QString &language) const;
    Q_INVOKABLE QString ttsProviderNameForLanguage(const QString &language) const;
    Q_INVOKABLE QString bookshelfSort(const QString &list) const;
    Q_INVOKABLE void setBookshelfSort(const QString &list, const QString &sort);
    // The user is named by the caller and need not be the one in userId(). The same holds for
    // setFriendLists() and for the preset methods that take a user id.
    Q_INVOKABLE void setSmartShelvesAllowed(int userId, bool allowed);
    Q_INVOKABLE void setFriendLists(int userId, const QJsonArray &lists);
    Q_INVOKABLE QString bookshelfContentType() const;
    Q_INVOKABLE void setBookshelfContentType(const QString &type);
    Q_INVOKABLE QString audioSource(int bookId) const;
    Q_INVOKABLE void setAudioSource(int bookId, const QString &audioSource);
    Q_INVOKABLE QString readingDirection(int bookId) const;
    Q_INVOKABLE void setReadingDirection(int bookId, const QString &direction);
    // The way through the pages chosen for a book that asks for one of its
    // own: "scrolled", "paged", or empty where the reader chose nothing.
    Q_INVOKABLE QString scrollingMode(int bookId) const;
    Q_INVOKABLE void setScrollingMode(int bookId, const QString &mode);

    Q_INVOKABLE void updateEpubSettingsWithEntries(const QJsonObject &entries, bool isFixedLayout);

    Q_INVOKABLE void refreshReaderPresets();
    // Takes a whole list of presets for one user, the counterpart of
    // readerPresetsRefreshRequested, which names only the user.
    Q_INVOKABLE void setReaderPresets(int userId, const QJsonArray &presets);
    Q_INVOKABLE QString readerPresetKey(const QJsonObject &preset) const;
    Q_INVOKABLE QString saveReaderPreset(const QString &name, const QString &selectedKey, const QJsonObject &settings);
    Q_INVOKABLE void deleteReaderPreset(const QString &key);
    // A creation is matched by its text key: readerPresetCreateRequested gives out user and key,
    // and this method or readerPresetNotCreated() takes the same two back.
    Q_INVOKABLE void readerPresetCreated(int userId, const QString &key, const QJsonObject &preset);
    Q_INVOKABLE void readerPresetNotCreated(int userId, const QString &key);
    Q_INVOKABLE void readerPresetUpdated(int userId, const QJsonObject &preset);
    // Updates and deletions are matched by the numeric id instead of the text key. The flag gone
    // tells one kind of failed update from the others.
    Q_INVOKABLE void readerPresetNotUpdated(int userId, int id, bool gone);
    Q_INVOKABLE void readerPresetDeleted(int userId, int id);
    Q_INVOKABLE void readerPresetNotDeleted(int userId, int id);
    Q_INVOKABLE QJsonObject readerPresetEntries(const QJsonObject &defaults, const QJsonObject &preset) const;
    Q_INVOKABLE QJsonObject readerPresetFields(const QJsonObject &settings) const;
    Q_INVOKABLE bool readerPresetModified(const QJsonObject &preset, const QJsonObject &settings,
                                          const QJsonObject &defaults) const;

signals:
    // The notify signal of both smartShelvesAllowed and friendLists. setGlobalSettings() and
    // setUserId() emit it without comparing, so a listener can be called when neither has changed.
    void smartQueryLibraryChanged();
    void tokenChanged();
    void guestChanged();
    // Carries the whole hash, not the changed key, and comes before the property's own signal. It
    // is not emitted when the hash is replaced from outside, so a listener that stores it does not
    // write back what was just read.
    void globalSettingsUpdated(QHash<QString, QVariant> settings);
    void pdfSettingsChanged();
    void epubReflowableSettingsChanged();
    void epubFixedLayoutSettingsChanged();
    void comicSettingsChanged();
    // Carries reader type, user and settings together, so a receiver need not ask this object,
    // whose user may have changed by the time a queued call arrives.
    void readerSettingsChanged(Utils::ReaderType readerType, int userId, QJsonObject settings);
    void userIdChanged();
    void languageChanged();
    void updateChannelChanged();
    void updateCanaryKeyChanged();
    void appearanceChanged();
    void avatarUrlChanged();
    void ttsSpeedChanged();
    void readerPanelsChanged();
    void audioSourcesChanged();
    void readingDirectionsChanged();
    void readerPresetsChanged();
    // The four request signals name the user they are meant for, so that an outcome can be filed
    // under that user after another one has signed in.
    void readerPresetsRefreshRequested(int userId);
    void readerPresetCreateRequested(int userId, QString key, QJsonObject preset);
    void readerPresetUpdateRequested(int userId, int id, QJsonObject preset);
    void readerPresetDeleteRequested(int userId, int id);
    // Not the notify signal of a property, so it carries the language concerned along with the
    // voice and provider; a listener for one language can ignore the rest.
    void ttsVoiceIdentifierChanged(QString newTtsVoiceIdentifier, QString language, QString providerName);

private:
    // A missing key gives an invalid QVariant, which converts to false, an empty string or an
    // empty map. Getters whose default is something else, such as language() and ttsSpeed(), must
    // test for the key first.
    QVariant globalValue(const QString &key) const { return m_globalSettings.value(key); }
    // Callers compare with the current value first and emit the property's own signal afterwards;
    // this method does neither.
    void setGlobalValue(const QString &key, const QVariant &value);
    QVariantMap smartQueryEntry(int userId) const;
    void writeSmartQueryEntry(int userId, const QVariantMap &entry);
    // Called after the hash or the user id has been replaced and before the signals that follow,
    // so it works on the new state.
    void updateFriendLists();

    void setReaderSettings(Utils::ReaderType type, const QJsonObject &settings);
    // Returns a reference to the stored object, so writing through it changes the settings at
    // once, and the assignment itself emits no signal.
    QJsonObject &storedReaderSettings(Utils::ReaderType type);
    void mergeIntoReaderSettings(Utils::ReaderType type, const QJsonObject &entries);

    QJsonArray readerPresetsOfUser(int userId) const;
    // The array is taken by value, so it can be altered here without touching the caller's.
    void storeReaderPresets(int userId, QJsonArray presets);
    int indexOfReaderPreset(const QJsonArray &presets, const QString &key) const;
    void sendPendingReaderPresets();
    void replaceReaderPresetReference(const QString &key, const QJsonValue &value);
    void replaceReaderPresetReferenceOfUser(int userId, const QString &key, const QJsonValue &value);
    bool sameReaderPresetValues(const QJsonObject &preset, const QJsonObject &other) const;

    // Values that belong to a user or a language are nested one level down, as in avatar_urls,
    // where the key "7" holds the address of user 7.
    QHash<QString, QVariant> m_globalSettings;
    // setGlobalValue() adds one per write; setGlobalSettings() and takeBackGlobalSettings() leave
    // it alone. A reader that noted 4 when it asked the library and finds 5 when the answer comes
    // knows that the answer is out of date.
    quint64 m_globalChanges = 0;
    QJsonObject m_pdfSettings;
    QJsonObject m_epubReflowableSettings;
    QJsonObject m_epubFixedLayoutSettings;
    QJsonObject m_comicSettings;
    QSet<QString> m_readerPresetsInFlight;
    // Held in memory apart from the hash, so replacing the global settings does not change the
    // user.
    int m_userId = -1;
};
