/*
 * Pins down what Settings stores, what its getters return and which signals it emits in which
 * order, all without a network. The first tests cover global settings and their fallbacks, the
 * next the settings of the individual readers, and the last the presets. For presets the tests
 * play the service themselves: they catch a request signal with a spy, build an answer from its
 * payload and pass it to the matching slot. Each test makes its own Settings, but the friend list
 * sink is static and has to be uninstalled by the test that sets it.
 */
#include "AppStorage/settings.h"

#include <QtTest/QtTest>

#include <cmath>

using Hash = QHash<QString, QVariant>;

namespace {

// Names of Settings' signals in the order they arrived.
class Recorder : public QObject
{
public:
    // Connects a lambda to each listed signal. A signal missing from this list is invisible to the
    // order checks, so new ones belong here as well.
    explicit Recorder(Settings *s)
    {
// The lambda takes no arguments, so it fits signals with any parameters; #sig turns the signal's
// name into the logged text.
#define PAPERLOOM_RECORD(sig) QObject::connect(s, &Settings::sig, this, [this] { log << QStringLiteral(#sig); })
        PAPERLOOM_RECORD(smartQueryLibraryChanged);
        PAPERLOOM_RECORD(tokenChanged);
        PAPERLOOM_RECORD(guestChanged);
        PAPERLOOM_RECORD(globalSettingsUpdated);
        PAPERLOOM_RECORD(pdfSettingsChanged);
        PAPERLOOM_RECORD(epubReflowableSettingsChanged);
        PAPERLOOM_RECORD(epubFixedLayoutSettingsChanged);
        PAPERLOOM_RECORD(comicSettingsChanged);
        PAPERLOOM_RECORD(readerSettingsChanged);
        PAPERLOOM_RECORD(userIdChanged);
        PAPERLOOM_RECORD(languageChanged);
        PAPERLOOM_RECORD(updateChannelChanged);
        PAPERLOOM_RECORD(updateCanaryKeyChanged);
        PAPERLOOM_RECORD(appearanceChanged);
        PAPERLOOM_RECORD(avatarUrlChanged);
        PAPERLOOM_RECORD(ttsSpeedChanged);
        PAPERLOOM_RECORD(readerPanelsChanged);
        PAPERLOOM_RECORD(audioSourcesChanged);
        PAPERLOOM_RECORD(readingDirectionsChanged);
        PAPERLOOM_RECORD(readerPresetsChanged);
        PAPERLOOM_RECORD(readerPresetsRefreshRequested);
        PAPERLOOM_RECORD(readerPresetCreateRequested);
        PAPERLOOM_RECORD(readerPresetUpdateRequested);
        PAPERLOOM_RECORD(readerPresetDeleteRequested);
        PAPERLOOM_RECORD(ttsVoiceIdentifierChanged);
#undef PAPERLOOM_RECORD
    }
    // Empties the log as it returns it, so each check sees just the signals since the previous
    // one.
    QStringList take()
    {
        QStringList r = log;
        log.clear();
        return r;
    }
    QStringList log;
};

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void freshDefaults()
    {
        Settings s;
        // -1 stands until setUserId() is called and differs from 0, the id the guest preset test
        // uses.
        QCOMPARE(s.userId(), -1);
        QCOMPARE(s.token(), QString());
        QCOMPARE(s.updateCanaryKey(), QString());
        QCOMPARE(s.avatarUrl(), QString());
        QCOMPARE(s.guest(), false);
        QCOMPARE(s.language(), QStringLiteral("en"));
        QCOMPARE(s.updateChannel(), QStringLiteral("release"));
        QCOMPARE(s.appearance(), QStringLiteral("auto"));
        QCOMPARE(s.ttsSpeed(), 1.0);
        QCOMPARE(s.smartShelvesAllowed(), true);
        QCOMPARE(s.friendLists(), QJsonArray());
        QVERIFY(s.readerPanels().isEmpty());
        QVERIFY(s.audioSources().isEmpty());
        QVERIFY(s.readingDirections().isEmpty());
        QCOMPARE(s.bookshelfSort(""), QString());
        QCOMPARE(s.bookshelfContentType(), QString());
        // A book without an entry reads as "narration", whereas a missing reading direction reads
        // as an empty string.
        QCOMPARE(s.audioSource(5), QStringLiteral("narration"));
        QCOMPARE(s.readingDirection(5), QString());
        QCOMPARE(s.ttsVoiceIdentifierForLanguage("en"), QString());
        QCOMPARE(s.readerPresets(), QJsonArray());
    }

    // A stored value of another type reads as the conversion; normalised keys
    // fall back to their default.
    void storedValuesOverDefaults_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("channel beta") << "update_channel" << QVariant("beta") << "updateChannel" << QVariant("beta");
        // An unknown channel falls back to the default instead of being returned as stored.
        QTest::newRow("channel unknown") << "update_channel" << QVariant("nightly") << "updateChannel" << QVariant("release");
        QTest::newRow("channel number") << "update_channel" << QVariant(3.0) << "updateChannel" << QVariant("release");
        QTest::newRow("appearance dark") << "appearance" << QVariant("dark") << "appearance" << QVariant("dark");
        // The comparison is case-sensitive: "Dark" isn't a known value and reads as "auto".
        QTest::newRow("appearance Dark") << "appearance" << QVariant("Dark") << "appearance" << QVariant("auto");
        QTest::newRow("language empty") << "ui_language" << QVariant("") << "language" << QVariant("");
        // A stored null counts as present. It converts to an empty string and doesn't bring back
        // the default "en".
        QTest::newRow("language null") << "ui_language" << QVariant() << "language" << QVariant("");
        // Text that isn't a number converts to 0.0, not to the default speed of 1.0, so a caller
        // can meet a zero speed.
        QTest::newRow("speed text") << "tts_speed" << QVariant("fast") << "ttsSpeed" << QVariant(0.0);
        QTest::newRow("speed null") << "tts_speed" << QVariant() << "ttsSpeed" << QVariant(0.0);
        QTest::newRow("speed") << "tts_speed" << QVariant(1.75) << "ttsSpeed" << QVariant(1.75);
        QTest::newRow("panels not a map") << "reader_panels" << QVariant("x") << "readerPanels" << QVariant(QVariantMap());
        QTest::newRow("token number") << "token" << QVariant(12.0) << "token" << QVariant("12");
        QTest::newRow("unknown key") << "no_such_key" << QVariant("x") << "language" << QVariant("en");
        QTest::newRow("content type") << "bookshelf_content_type" << QVariant("article") << "bookshelfContentType" << QVariant("article");
        QTest::newRow("content type other") << "bookshelf_content_type" << QVariant("video") << "bookshelfContentType" << QVariant("");
    }

    void storedValuesOverDefaults()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, getter);
        QFETCH(QVariant, expected);
        Settings s;
        s.setGlobalSettings({{key, stored}});
        const QVariant actual = s.property(getter.toLatin1());
        QVariant value = actual.isValid() ? actual : QVariant();
        // property() yields an invalid value for a getter that is a method and not a property.
        // Such getters are invoked by name, which works just for those returning QString.
        if (!value.isValid()) {
            QString text;
            QMetaObject::invokeMethod(&s, getter.toLatin1(), Q_RETURN_ARG(QString, text));
            value = text;
        }
        QCOMPARE(value, expected);
    }

    // smartQueryLibraryChanged follows each call, even with identical settings. The other signals
    // here depend on whether the value read has changed.
    void setGlobalSettingsSignals()
    {
        Settings s;
        Recorder r(&s);
        s.setGlobalSettings({{"update_channel", "beta"}});
        QCOMPARE(r.take(), (QStringList{"smartQueryLibraryChanged", "updateChannelChanged"}));
        s.setGlobalSettings({{"update_channel", "beta"}});
        QCOMPARE(r.take(), QStringList{"smartQueryLibraryChanged"});
        s.setGlobalSettings({{"update_channel", "beta"}, {"guest_session", true}});
        QCOMPARE(r.take(), (QStringList{"smartQueryLibraryChanged", "guestChanged"}));
        // guest_session is still true, but a token makes guest() false, hence guestChanged. The
        // new token and language are stored without tokenChanged or languageChanged in this path.
        s.setGlobalSettings({{"update_channel", "beta"}, {"guest_session", true}, {"token", "t"}, {"ui_language", "de"}});
        QCOMPARE(r.take(), (QStringList{"smartQueryLibraryChanged", "guestChanged"}));
    }

    // A setting the library refused: the kept settings put back, the
    // property reads what is kept again and says so once, and nothing is
    // written back.
    void takenBackSettingsAnnounced_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("refused");
        QTest::addColumn<QString>("signal");
        QTest::newRow("appearance") << QByteArray("appearance") << QVariant("dark") << "appearanceChanged";
        QTest::newRow("language") << QByteArray("language") << QVariant("de") << "languageChanged";
        QTest::newRow("speech speed") << QByteArray("ttsSpeed") << QVariant(1.5) << "ttsSpeedChanged";
        QTest::newRow("update channel") << QByteArray("updateChannel") << QVariant("beta") << "updateChannelChanged";
        QTest::newRow("reader panels") << QByteArray("readerPanels")
                                       << QVariant(QVariantMap{{"contents", QVariantMap{{"width", 333}}}})
                                       << "readerPanelsChanged";
    }

    void takenBackSettingsAnnounced()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, refused);
        QFETCH(QString, signal);
        Settings s;
        // Speech speed and reader panels are absent here on purpose: for these rows the property
        // has to return to its default, and the key written by the setter has to vanish again.
        const Hash kept{{"update_channel", "stable"}, {"appearance", "light"}, {"ui_language", "en"}};
        s.setGlobalSettings(kept);
        const QVariant before = s.property(property.constData());
        QVERIFY(s.setProperty(property.constData(), refused));
        // Makes sure that the refused value really took effect first; otherwise taking it back
        // would prove nothing.
        QVERIFY(s.property(property.constData()) != before);
        // Attached after the change, so the signal counted below comes from the taking back alone.
        Recorder r(&s);
        s.takeBackGlobalSettings(kept);
        QCOMPARE(s.property(property.constData()), before);
        const QStringList told = r.take();
        QCOMPARE(told.count(signal), 1);
        QVERIFY2(!told.contains("globalSettingsUpdated"), qPrintable(told.join(',')));
        QCOMPARE(s.globalSettingsHash(), kept);
    }

    void setUserIdSignals()
    {
        Settings s;
        Recorder r(&s);
        s.setUserId(-1);
        QCOMPARE(r.take(), QStringList());
        // The order is part of the check, and readerPresetsChanged is announced on a user change
        // even though no preset was stored.
        s.setUserId(4);
        QCOMPARE(r.take(), (QStringList{"userIdChanged", "smartQueryLibraryChanged", "readerPresetsChanged", "avatarUrlChanged"}));
    }

    void tokenAndGuest()
    {
        Settings s;
        Recorder r(&s);
        // The token already reads as empty, but nothing is stored yet, so this first call writes
        // and signals. The second finds the same value stored and stays silent.
        s.setToken(QString());
        QCOMPARE(r.take(), (QStringList{"globalSettingsUpdated", "tokenChanged"}));
        s.setToken(QString());
        QCOMPARE(r.take(), QStringList());

        s.setGuestSession(true);
        QCOMPARE(r.take(), (QStringList{"globalSettingsUpdated", "guestChanged"}));
        QVERIFY(s.guest());
        // Signing in ends the guest state: guest() turns false as soon as a token exists, so both
        // signals are due.
        s.setToken("abc");
        QCOMPARE(r.take(), (QStringList{"globalSettingsUpdated", "tokenChanged", "guestChanged"}));
        QVERIFY(!s.guest());

        Settings t;
        Recorder rt(&t);
        t.setToken("abc");
        rt.take();
        // The flag is stored, but guest() stays false because of the token, so guestChanged would
        // be wrong here.
        t.setGuestSession(true);
        QCOMPARE(rt.take(), QStringList{"globalSettingsUpdated"});
    }

    void normalisedSetters()
    {
        Settings s;
        QSignalSpy stored(&s, &Settings::globalSettingsUpdated);
        QSignalSpy channel(&s, &Settings::updateChannelChanged);
        // These values equal what the getters return already, so nothing is written, not even the
        // defaults themselves. setToken() differs: it stores an empty token the first time.
        s.setLanguage("en");
        s.setUpdateChannel("release");
        s.setAppearance("auto");
        s.setTtsSpeed(1.0);
        QCOMPARE(stored.count(), 0);
        // The raw text is stored and announced although the getter goes on returning "release".
        s.setUpdateChannel("nightly");
        QCOMPARE(channel.count(), 1);
        QCOMPARE(s.updateChannel(), QStringLiteral("release"));
        // The setter compares with the normalised reading, "release", and sees no change. The
        // stored "nightly" therefore stays in place, as checked below.
        s.setUpdateChannel("release");
        QCOMPARE(channel.count(), 1);
        QCOMPARE(s.globalSettingsHash().value("update_channel").toString(), QStringLiteral("nightly"));
        s.setTtsSpeed(1.25);
        QCOMPARE(s.ttsSpeed(), 1.25);
        // Two writes in all: "nightly" and the speed 1.25. The calls that matched the current
        // reading added none.
        QCOMPARE(stored.count(), 2);
    }

    void avatar()
    {
        Settings s;
        QSignalSpy changed(&s, &Settings::avatarUrlChanged);
        s.setAvatarUrl("http://a/x.png");
        // User 0 has no avatar: the URL set before reads as empty, and setting it again gives no
        // signal.
        s.setUserId(0);
        changed.clear();
        s.setAvatarUrl("http://a/x.png");
        QCOMPARE(changed.count(), 0);
        QCOMPARE(s.avatarUrl(), QString());
        s.setUserId(7);
        changed.clear();
        s.setAvatarUrl("http://a/x.png");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(s.avatarUrl(), QStringLiteral("http://a/x.png"));
        // Going back to user 0 hides the URL that was set for user 7.
        s.setUserId(0);
        QCOMPARE(s.avatarUrl(), QString());
    }

    void voices()
    {
        Settings s;
        QSignalSpy changed(&s, &Settings::ttsVoiceIdentifierChanged);
        s.setTtsVoiceIdentifierForLanguage("v1", "de", "Local");
        s.setTtsVoiceIdentifierForLanguage("v1", "de", "Local");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(s.ttsProviderNameForLanguage("de"), QStringLiteral("Local"));
        // Called by name with two arguments to cover the form without a provider. The voice is the
        // same, but the provider "Local" is cleared, and that counts as a change.
        QVERIFY(QMetaObject::invokeMethod(&s, "setTtsVoiceIdentifierForLanguage", Q_ARG(QString, "v1"), Q_ARG(QString, "de")));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(s.ttsProviderNameForLanguage("de"), QString());
        QCOMPARE(s.ttsVoiceIdentifierForLanguage("de"), QStringLiteral("v1"));
    }

    void audioSourcesAndDirections()
    {
        Settings s;
        QSignalSpy sources(&s, &Settings::audioSourcesChanged);
        // The known values are case-sensitive, so "Narration" is refused with a warning and
        // nothing is stored.
        QTest::ignoreMessage(QtWarningMsg, "Unknown audio source: Narration");
        s.setAudioSource(3, "Narration");
        QVERIFY(s.globalSettingsHash().isEmpty());
        s.setAudioSource(3, "tts");
        QCOMPARE(s.audioSources().value("3").toString(), QStringLiteral("tts"));
        // Choosing the default removes the entry rather than storing it, so the map holds just the
        // books that differ from it.
        s.setAudioSource(3, "narration");
        QVERIFY(!s.audioSources().contains("3"));
        QCOMPARE(s.audioSource(3), QStringLiteral("narration"));
        QCOMPARE(sources.count(), 2);

        QSignalSpy directions(&s, &Settings::readingDirectionsChanged);
        // There is no entry for book 3 yet, so clearing it changes nothing and gives no signal.
        s.setReadingDirection(3, "");
        QCOMPARE(directions.count(), 0);
        s.setReadingDirection(3, "rtl");
        QCOMPARE(s.readingDirection(3), QStringLiteral("rtl"));
        s.setReadingDirection(3, "");
        QVERIFY(s.readingDirections().isEmpty());
        QCOMPARE(directions.count(), 2);
        QTest::ignoreMessage(QtWarningMsg, "Unknown reading direction: up");
        s.setReadingDirection(3, "up");
    }

    void smartQueriesAndFriendLists()
    {
        QList<Settings::FriendList> table;
        int tableWrites = 0;
        // The sink is static and captures two local variables by reference. It must be removed
        // before this function returns, or a later Settings would write to dead variables.
        Settings::setFriendListSink([&](const QList<Settings::FriendList> &t) { table = t; ++tableWrites; });
        Settings s;
        s.setUserId(5);
        QSignalSpy library(&s, &Settings::smartQueryLibraryChanged);
        // Setting the user may already have written the table; the count starts afresh so that it
        // covers the calls below alone.
        tableWrites = 0;
        // User 6 isn't the current user, so neither the signal nor the table may react.
        s.setFriendLists(6, QJsonArray{QJsonObject{{"id", 1}, {"name", "Other"}}});
        QCOMPARE(library.count(), 0);
        QCOMPARE(tableWrites, 0);
        // The empty object isn't skipped: it becomes a row with id 0 and an empty name, which
        // keeps the table in step with the JSON array.
        s.setFriendLists(5, QJsonArray{QJsonObject{{"id", 2}, {"name", "Mine"}, {"extra", true}}, QJsonObject{}});
        QCOMPARE(library.count(), 1);
        QCOMPARE(table.size(), 2);
        QCOMPARE(table.at(0).id, 2);
        QCOMPARE(table.at(0).name, QStringLiteral("Mine"));
        QCOMPARE(table.at(1).id, 0);
        QCOMPARE(table.at(1).name, QString());
        // The table carries id and name, while friendLists() returns the full JSON with fields it
        // doesn't know.
        QCOMPARE(s.friendLists().at(0).toObject().value("extra").toBool(), true);

        QSignalSpy stored(&s, &Settings::globalSettingsUpdated);
        // True is what the getter returns by default, yet the first call for user 9 is stored.
        // Just the repeat is dropped as unchanged.
        s.setSmartShelvesAllowed(9, true);
        QCOMPARE(stored.count(), 1);
        s.setSmartShelvesAllowed(9, true);
        QCOMPARE(stored.count(), 1);
        s.setSmartShelvesAllowed(5, false);
        QVERIFY(!s.smartShelvesAllowed());
        Settings::setFriendListSink({});
    }

    // ---- reader settings ----

    void defaults_data()
    {
        // Rows compare whole objects, so a key that is missing and a key that is null are
        // different results. Comics, for instance, have no auto_turn_pages at all.
        QTest::addColumn<QString>("property");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("pdf") << "defaultPdfSettings"
            << QJsonObject{{"scale", 1}, {"scale_mode", "auto"}, {"scrolling_view", true}, {"spreads", "odd"},
                           {"two_columns", false}, {"color_scheme", "white"}, {"auto_turn_pages", true},
                           {"page_animation", QJsonValue::Null}};
        QTest::newRow("reflowable") << "defaultEpubReflowableSettings"
            << QJsonObject{{"scale", 1}, {"scrolling_view", false}, {"two_columns", QJsonValue::Null},
                           {"color_scheme", "white"}, {"custom_colors", QJsonObject()}, {"auto_turn_pages", true},
                           {"page_animation", QJsonValue::Null}, {"font_family", "Default"}, {"line_height", 1.2},
                           {"text_alignment", QJsonValue::Null}, {"horizontal_margin", 4},
                           {"paragraph_spacing", QJsonValue::Null}, {"hyphenation", false}, {"disable_styles", false}};
        QTest::newRow("fixed") << "defaultEpubFixedLayoutSettings"
            << QJsonObject{{"scale", 1}, {"scale_mode", "page_fit"}, {"scrolling_view", false},
                           {"two_columns", QJsonValue::Null}, {"color_scheme", "white"}, {"auto_turn_pages", false},
                           {"page_animation", QJsonValue::Null}};
        QTest::newRow("comic") << "defaultComicSettings"
            << QJsonObject{{"scale", 1}, {"scale_mode", "page_fit"}, {"scrolling_view", false}, {"spreads", "even"},
                           {"two_columns", QJsonValue::Null}, {"color_scheme", "white"},
                           {"page_animation", QJsonValue::Null}};
    }

    void defaults()
    {
        QFETCH(QString, property);
        QFETCH(QJsonObject, expected);
        Settings s;
        const QJsonObject a = s.property(property.toLatin1()).toJsonObject();
        QCOMPARE(a, expected);
        // A second read has to give the same object, so the first must not alter what is handed
        // out.
        QCOMPARE(s.property(property.toLatin1()).toJsonObject(), a);
    }

    void mergeOverDefaults_data()
    {
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<QJsonObject>("expectedChanges");
        QTest::newRow("empty") << QJsonObject() << QJsonObject();
        QTest::newRow("unknown key kept") << QJsonObject{{"preset", "12"}} << QJsonObject{{"preset", "12"}};
        QTest::newRow("null kept as null") << QJsonObject{{"scale_mode", QJsonValue::Null}}
                                           << QJsonObject{{"scale_mode", QJsonValue::Null}};
        // A scale given as text is neither converted nor cut; just numbers go through the
        // two-decimal cut.
        QTest::newRow("wrong type kept") << QJsonObject{{"scrolling_view", "yes"}, {"scale", "2"}}
                                         << QJsonObject{{"scrolling_view", "yes"}, {"scale", "2"}};
        // Cut, not rounded: 1.239 becomes 1.23, where rounding would give 1.24.
        QTest::newRow("scale cut") << QJsonObject{{"scale", 1.239}} << QJsonObject{{"scale", 1.23}};
        // The cut goes toward zero: -0.255 becomes -0.25, where rounding down would give -0.26.
        QTest::newRow("negative scale toward zero") << QJsonObject{{"scale", -0.255}} << QJsonObject{{"scale", -0.25}};
    }

    void mergeOverDefaults()
    {
        QFETCH(QJsonObject, stored);
        QFETCH(QJsonObject, expectedChanges);
        Settings s;
        s.setPdfSettings(stored);
        QJsonObject expected = s.defaultPdfSettings();
        // Builds the expectation from the defaults with the row's entries laid over them, so the
        // rows need to name just what differs.
        for (auto it = expectedChanges.begin(); it != expectedChanges.end(); ++it)
            expected.insert(it.key(), it.value());
        QCOMPARE(s.combinedPdfSettings(), expected);
    }

    // Two-decimal scales survive the cut exactly, also after many round trips.
    void scaleRoundTrips()
    {
        int checked = 0;
        // Covers 0.10 to 8.00 in steps of 0.01, that is 800 - 10 + 1 = 791 values.
        for (int h = 10; h <= 800; ++h) {
            const double v = h / 100.0;
            double x = v;
            // Three passes, because a cut that loses a hundredth per pass would drift further each
            // time the settings are stored and read.
            for (int i = 0; i < 3; ++i)
                x = Settings::mergeReaderSettings({}, {{"scale", x}}).value("scale").toDouble();
            // Exact comparison of doubles is intended: the value must come back bit for bit, with
            // no tolerance.
            QVERIFY2(x == v, qPrintable(QString::number(v, 'g', 17)));
            ++checked;
        }
        QCOMPARE(checked, 791);
        // Binary fractions make a plain cut go wrong here: 0.29 × 100 gives 28.999999999999996,
        // which would be cut to 28 and read as 0.28.
        for (double v : {0.29, 1.14, 2.3, 0.57, 1.13, 4.35})
            QCOMPARE(Settings::mergeReaderSettings({}, {{"scale", v}}).value("scale").toDouble(), v);
    }

    void updateSignalsAndStore()
    {
        Settings s;
        s.setUserId(3);
        Recorder r(&s);
        QSignalSpy changed(&s, &Settings::readerSettingsChanged);
        s.updateEpubZoomSetting(1.239, false);
        QCOMPARE(r.take(), (QStringList{"epubReflowableSettingsChanged", "readerSettingsChanged"}));
        // Just the changed entry is kept, without the defaults, and already cut to 1.23.
        QCOMPARE(s.epubReflowableSettings(), (QJsonObject{{"scale", 1.23}}));
        QCOMPARE(changed.at(0).at(0).value<Utils::ReaderType>(), Utils::EpubReflowable);
        QCOMPARE(changed.at(0).at(1).toInt(), 3);
        QCOMPARE(changed.at(0).at(2).toJsonObject(), (QJsonObject{{"scale", 1.23}}));
        // The comparison happens after the cut: 1.239 becomes 1.23 again, equal to what is stored,
        // so no signal follows.
        s.updateEpubZoomSetting(1.239, false);
        QCOMPARE(r.take(), QStringList());
        // Reader settings are kept apart from the global settings; their owner learns of them
        // through readerSettingsChanged, with reader type, user id and entries.
        QVERIFY(s.globalSettingsHash().isEmpty());
    }

    void updateOperations()
    {
        Settings s;
        s.updatePdfZoomMode(Settings::Fill_Width);
        QCOMPARE(s.pdfSettings().value("scale_mode").toString(), QStringLiteral("fill_width"));
        // Unlike the update channel and the appearance, mode names are matched without regard to
        // case. Unknown or empty names give Auto.
        QCOMPARE(s.scaleModeFromString("FiLL_wIdth"), Settings::Fill_Width);
        QCOMPARE(s.scaleModeFromString(""), Settings::Auto);
        QCOMPARE(s.scaleModeFromString("zoom"), Settings::Auto);
        // A value outside the enum has no name and ends up as an empty string.
        s.updateComicZoomMode(Settings::ZoomType(9));
        QCOMPARE(s.comicSettings().value("scale_mode").toString(), QString());

        s.updateEpubColumnMode(QJsonValue::Null, false);
        QVERIFY(s.epubReflowableSettings().value("two_columns").isNull());
        // The number 1 isn't taken as true: the entry remains null.
        s.updateEpubColumnMode(1, false);
        QVERIFY(s.epubReflowableSettings().value("two_columns").isNull());
        // The last argument picks the reader: true for fixed layout, false for reflowable.
        s.updateEpubColumnMode(true, true);
        QCOMPARE(s.epubFixedLayoutSettings().value("two_columns").toBool(), true);

        s.updateEpubCustomColor("text", "#111111");
        QCOMPARE(s.epubReflowableSettings().value("custom_colors").toObject(), (QJsonObject{{"text", "#111111"}}));
        // Fixed-layout books have no custom colours, so no such key may appear there.
        s.updateEpubColorScheme("sepia", true);
        QCOMPARE(s.epubFixedLayoutSettings().value("color_scheme").toString(), QStringLiteral("sepia"));
        QVERIFY(!s.epubFixedLayoutSettings().contains("custom_colors"));
        // Choosing a scheme for reflowable books discards the custom text colour set above,
        // leaving an empty object.
        s.updateEpubColorScheme("sepia", false);
        QCOMPARE(s.epubReflowableSettings().value("custom_colors").toObject(), QJsonObject());

        s.updateEpubReflowableSettingsWithEntries({{"text_alignment", QJsonValue::Null}});
        QVERIFY(s.epubReflowableSettings().contains("text_alignment"));
        s.updateScrollingModePdf(false);
        s.updateEpubTurnPagesAutomatically(false, true);
        QCOMPARE(s.pdfSettings().value("scrolling_view").toBool(), false);
        QCOMPARE(s.epubFixedLayoutSettings().value("auto_turn_pages").toBool(), false);
    }

    // ---- presets: conversions ----

    void presetKey_data()
    {
        // A numeric id above zero wins and is given as text. With id 0, or an id that is itself
        // text, the key falls back to the creation token, and with neither it is empty.
        QTest::addColumn<QJsonObject>("preset");
        QTest::addColumn<QString>("key");
        QTest::newRow("id") << QJsonObject{{"id", 12}, {"creation_token", "tok"}} << "12";
        QTest::newRow("id 0") << QJsonObject{{"id", 0}, {"creation_token", "tok"}} << "tok";
        QTest::newRow("id text") << QJsonObject{{"id", "12"}, {"creation_token", "tok"}} << "tok";
        QTest::newRow("none") << QJsonObject{{"name", "x"}} << "";
    }

    void presetKey()
    {
        QFETCH(QJsonObject, preset);
        QFETCH(QString, key);
        Settings s;
        QCOMPARE(s.readerPresetKey(preset), key);
    }

    void presetFields()
    {
        Settings s;
        // Translates reader entries into the service's fields, where two nulls swap roles: the
        // default scheme "white" is sent as null, while an unset alignment is sent as "default".
        QCOMPARE(s.readerPresetFields({{"color_scheme", "white"}, {"text_alignment", QJsonValue::Null}}),
                 (QJsonObject{{"color_scheme", QJsonValue::Null}, {"text_alignment", "default"}}));
        // The nested colours become three flat fields, with "paper" as background_color. A colour
        // that isn't text, like 3, and one that is absent, like the link colour, are both sent as
        // null.
        QCOMPARE(s.readerPresetFields({{"color_scheme", "night"}, {"custom_colors", QJsonObject{{"text", "#000000"}, {"paper", 3}}}}),
                 (QJsonObject{{"color_scheme", "dark"}, {"text_color", "#000000"}, {"background_color", QJsonValue::Null},
                              {"link_color", QJsonValue::Null}}));
    }

    void presetEntries()
    {
        Settings s;
        // An empty preset gives the plain defaults plus a null "preset", so applying it also
        // clears the reference to an earlier preset.
        QJsonObject expected = s.defaultEpubReflowableSettings();
        expected.insert("preset", QJsonValue::Null);
        QCOMPARE(s.readerPresetEntries(s.defaultEpubReflowableSettings(), {}), expected);

        const QJsonObject preset{{"id", 4}, {"color_scheme", "dark_gray"}, {"font_family", "Lora"}, {"scale", 1.5},
                                 {"paragraph_spacing", QJsonValue::Null}, {"text_alignment", "default"},
                                 {"text_color", "#222222"}};
        const QJsonObject fixed = s.readerPresetEntries(s.defaultEpubFixedLayoutSettings(), preset);
        const QStringList fixedKeys = fixed.keys();
        // The reader's defaults decide which preset fields apply, so fonts and spacing drop out
        // for fixed layout. scale_mode is left out as well although those defaults have it, so
        // applying a preset doesn't touch it.
        QCOMPARE(QSet<QString>(fixedKeys.begin(), fixedKeys.end()),
                 (QSet<QString>{"scale", "scrolling_view", "two_columns", "color_scheme", "auto_turn_pages",
                                "page_animation", "preset"}));
        // The opposite direction of readerPresetFields(): dark_gray in the service's form is
        // darkGrey in the reader's.
        QCOMPARE(fixed.value("color_scheme").toString(), QStringLiteral("darkGrey"));
        QCOMPARE(fixed.value("preset").toString(), QStringLiteral("4"));

        const QJsonObject reflow = s.readerPresetEntries(s.defaultEpubReflowableSettings(), preset);
        QVERIFY(reflow.value("paragraph_spacing").isNull());
        // The service's "default" turns back into null, the reader's form of an unset alignment.
        QVERIFY(reflow.value("text_alignment").isNull());
        QCOMPARE(reflow.value("font_family").toString(), QStringLiteral("Lora"));
        QCOMPARE(reflow.value("custom_colors").toObject(), (QJsonObject{{"text", "#222222"}}));
    }

    void presetModified()
    {
        Settings s;
        const QJsonObject defaults = s.defaultEpubReflowableSettings();
        const QJsonObject preset{{"id", 1}, {"scale", 1.0}, {"color_scheme", "sepia"}};
        // A tiny difference in scale, 1.0000001 against 1.0, doesn't count as a change, and
        // neither does an entry that the preset doesn't contain.
        QVERIFY(!s.readerPresetModified(preset, {{"scale", 1.0000001}, {"color_scheme", "sepia"}, {"other", 5}}, defaults));
        QVERIFY(s.readerPresetModified(preset, {{"scale", 1.2}, {"color_scheme", "sepia"}}, defaults));
        // Missing settings are read from the defaults. The default scheme is white and the preset
        // says sepia, so empty settings count as modified.
        QVERIFY(s.readerPresetModified(preset, {}, defaults));
    }

    // ---- presets: local changes and the service's answers ----

    void presetSaveAndCreate()
    {
        Settings s;
        s.setUserId(5);
        QSignalSpy create(&s, &Settings::readerPresetCreateRequested);
        QTest::ignoreMessage(QtWarningMsg, "A new preset needs a name");
        // The name is trimmed before it is tested, so blanks alone are refused. The empty return
        // value tells the caller that no preset was made.
        QCOMPARE(s.saveReaderPreset("   ", "", {{"color_scheme", "night"}}), QString());

        // The returned token is the preset's key until the service assigns an id. Name and values
        // are stored in normalised form: trimmed, and with "night" as "dark".
        const QString token = s.saveReaderPreset("  Night  ", "", {{"color_scheme", "night"}, {"scale", 1.5}});
        QVERIFY(!token.isEmpty());
        QCOMPARE(s.readerPresets().size(), 1);
        const QJsonObject stored = s.readerPresets().at(0).toObject();
        QCOMPARE(stored.value("name").toString(), QStringLiteral("Night"));
        QCOMPARE(stored.value("pending").toString(), QStringLiteral("create"));
        QCOMPARE(stored.value("creation_token").toString(), token);
        QCOMPARE(stored.value("color_scheme").toString(), QStringLiteral("dark"));
        QCOMPARE(create.count(), 1);
        QCOMPARE(create.at(0).at(0).toInt(), 5);
        QCOMPARE(create.at(0).at(1).toString(), token);
        // "pending" is local bookkeeping and must not reach the service.
        QVERIFY(!create.at(0).at(2).toJsonObject().contains("pending"));

        // saved again before the answer: still "create", nothing more is sent
        QCOMPARE(s.saveReaderPreset("", token, {{"scale", 2.0}}), token);
        QCOMPARE(s.readerPresets().at(0).toObject().value("pending").toString(), QStringLiteral("create"));
        QCOMPARE(create.count(), 1);

        // the settings of the open book name the preset by its token until the id comes
        s.updateEpubReflowableSettingsWithEntries({{"preset", token}});
        // The answer is built from the current local state, so it includes the scale 2.0 saved
        // meanwhile. With nothing left to send, the mark can go.
        QJsonObject answer = s.readerPresets().at(0).toObject();
        answer.remove("pending");
        answer.insert("id", 31);
        // A field that just the service sets must not count as a local change and trigger an
        // update.
        answer.insert("updated_at", "2026-01-01T00:00:00.000Z");
        s.readerPresetCreated(5, token, answer);
        const QJsonObject synced = s.readerPresets().at(0).toObject();
        QCOMPARE(synced.value("id").toInt(), 31);
        QVERIFY(!synced.contains("pending"));
        // The reference moves from the token to the id; otherwise the open book would point to a
        // key that no longer finds the preset.
        QCOMPARE(s.epubReflowableSettings().value("preset").toString(), QStringLiteral("31"));
        QCOMPARE(create.count(), 1);
    }

    void presetChangedWhileCreating()
    {
        Settings s;
        s.setUserId(5);
        QSignalSpy update(&s, &Settings::readerPresetUpdateRequested);
        const QString token = s.saveReaderPreset("Day", "", {{"scale", 1.0}});
        // Taken before the next save, so it stands for what the service received: scale 1.0.
        QJsonObject sent = s.readerPresets().at(0).toObject();
        sent.remove("pending");
        s.saveReaderPreset("", token, {{"scale", 1.4}}); // changed while in flight
        sent.insert("id", 40);
        // The answer says 1.0 and the local preset 1.4. The id is adopted, the local value wins,
        // and an update is sent at once because it now has an id to go to.
        s.readerPresetCreated(5, token, sent);
        const QJsonObject local = s.readerPresets().at(0).toObject();
        QCOMPARE(local.value("id").toInt(), 40);
        QCOMPARE(local.value("pending").toString(), QStringLiteral("update"));
        QCOMPARE(local.value("scale").toDouble(), 1.4);
        QCOMPARE(update.count(), 1);
        QCOMPARE(update.at(0).at(1).toInt(), 40);

        // the update comes back as sent: in step
        QJsonObject answer = update.at(0).at(2).toJsonObject();
        // The update payload carries no id, so it is added to make the answer recognisable.
        answer.insert("id", 40);
        s.readerPresetUpdated(5, answer);
        QVERIFY(!s.readerPresets().at(0).toObject().contains("pending"));
    }

    void presetDeletedWhileCreating()
    {
        Settings s;
        s.setUserId(5);
        QSignalSpy remove(&s, &Settings::readerPresetDeleteRequested);
        const QString token = s.saveReaderPreset("Gone", "", {{"scale", 1.0}});
        // Copied before the deletion, since the list is empty afterwards.
        QJsonObject sent = s.readerPresets().at(0).toObject();
        s.deleteReaderPreset(token); // no id yet: removed at once
        QVERIFY(s.readerPresets().isEmpty());
        QCOMPARE(remove.count(), 0);
        sent.remove("pending");
        sent.insert("id", 50);
        // The service now has a preset that was deleted here. The answer's id is used to request
        // its deletion; ignoring the answer would let the preset return with the next list.
        s.readerPresetCreated(5, token, sent);
        QVERIFY(s.readerPresets().isEmpty()); // kept as "delete", not shown
        QCOMPARE(remove.count(), 1);
        QCOMPARE(remove.at(0).at(1).toInt(), 50);
        s.readerPresetDeleted(5, 50);
        // Looks at the stored list, not the visible one: the entry marked for deletion may go just
        // after the service has confirmed it.
        QVERIFY(s.globalSettingsHash().value("reader_presets").toMap().value("5").toList().isEmpty());
    }

    void presetRefusalsAndResends()
    {
        Settings s;
        s.setUserId(5);
        QSignalSpy create(&s, &Settings::readerPresetCreateRequested);
        QSignalSpy update(&s, &Settings::readerPresetUpdateRequested);
        QSignalSpy refresh(&s, &Settings::readerPresetsRefreshRequested);
        const QString token = s.saveReaderPreset("A", "", {{"scale", 1.0}});
        // The preset survives the refusal and keeps its mark, and its key is no longer in flight,
        // so the next list may trigger another attempt.
        s.readerPresetNotCreated(5, token);
        QCOMPARE(s.readerPresets().at(0).toObject().value("pending").toString(), QStringLiteral("create"));
        s.refreshReaderPresets();
        QCOMPARE(refresh.count(), 1);
        s.setReaderPresets(5, QJsonArray()); // the service has nothing yet: kept and sent again
        QCOMPARE(s.readerPresets().size(), 1);
        QCOMPARE(create.count(), 2);

        // the service created it after all and lists it under its token
        QJsonObject listed = create.at(1).at(2).toJsonObject();
        listed.insert("id", 60);
        // Matched by its creation token, so the listed preset and the waiting one merge instead of
        // appearing twice. It takes id 60 but is marked "update" and sent once more, even though
        // the fields agree.
        s.setReaderPresets(5, QJsonArray{listed});
        QCOMPARE(s.readerPresets().size(), 1);
        QCOMPARE(s.readerPresets().at(0).toObject().value("id").toInt(), 60);
        QCOMPARE(s.readerPresets().at(0).toObject().value("pending").toString(), QStringLiteral("update"));
        QCOMPARE(update.count(), 1);

        // the update is refused: not gone stays "update"; gone becomes "create" again
        s.updateEpubReflowableSettingsWithEntries({{"preset", "60"}});
        s.readerPresetNotUpdated(5, 60, false);
        QCOMPARE(s.readerPresets().at(0).toObject().value("pending").toString(), QStringLiteral("update"));
        // When the preset is gone from the service its id is worthless: it is dropped, and the
        // settings that named "60" go back to naming the token.
        s.readerPresetNotUpdated(5, 60, true);
        const QJsonObject recreated = s.readerPresets().at(0).toObject();
        QVERIFY(!recreated.contains("id"));
        QCOMPARE(recreated.value("pending").toString(), QStringLiteral("create"));
        QCOMPARE(s.epubReflowableSettings().value("preset").toString(), recreated.value("creation_token").toString());
        // the second create request was never answered: its key stays in flight
        QCOMPARE(create.count(), 2);
        // Answering the open create request frees the key. The following list, which lacks the
        // preset, can then send the third create.
        s.readerPresetNotCreated(5, token);
        s.setReaderPresets(5, QJsonArray());
        QCOMPARE(create.count(), 3);
    }

    void presetsFromTheService()
    {
        Settings s;
        s.setUserId(5);
        const QJsonObject kept{{"id", 1}, {"name", "kept"}, {"scale", 1.0}};
        const QJsonObject dropped{{"id", 2}, {"name", "Dropped"}, {"scale", 1.0}};
        s.setReaderPresets(5, QJsonArray{dropped, kept});
        QCOMPARE(s.readerPresets().size(), 2);
        QCOMPARE(s.readerPresets().at(0).toObject().value("name").toString(), QStringLiteral("Dropped")); // case-blind order

        // Two readers refer to different presets, so the test can tell whether losing one preset
        // clears just the reference to it.
        s.updateEpubReflowableSettingsWithEntries({{"preset", "2"}});
        s.updatePdfSettingsWithEntries({{"preset", "1"}});
        QSignalSpy remove(&s, &Settings::readerPresetDeleteRequested);
        s.deleteReaderPreset("1");
        QCOMPARE(s.readerPresets().size(), 1);
        QVERIFY(s.pdfSettings().value("preset").isNull());
        QCOMPARE(remove.count(), 1);
        // A refused deletion isn't undone: the preset stays hidden and waiting, and the next list
        // that still contains it causes a second delete request.
        s.readerPresetNotDeleted(5, 1);

        // the service no longer lists preset 2: gone here too
        s.setReaderPresets(5, QJsonArray{kept});
        QVERIFY(s.readerPresets().isEmpty()); // 1 still waits for its deletion
        QVERIFY(s.epubReflowableSettings().value("preset").isNull());
        QCOMPARE(remove.count(), 2);
    }

    void guestPresetsMove()
    {
        Settings s;
        // User 0's presets stay local: neither saving nor refreshing may send a request.
        s.setUserId(0);
        QSignalSpy create(&s, &Settings::readerPresetCreateRequested);
        QSignalSpy refresh(&s, &Settings::readerPresetsRefreshRequested);
        s.saveReaderPreset("Mine", "", {{"scale", 1.0}});
        s.refreshReaderPresets();
        QCOMPARE(create.count(), 0);
        QCOMPARE(refresh.count(), 0);

        QSignalSpy changed(&s, &Settings::readerPresetsChanged);
        // The entry moves from key "0" to key "8" in the stored map, mark included. That is what
        // lets user 8 send it later.
        s.moveReaderPresets(0, 8);
        QCOMPARE(changed.count(), 1);
        const QVariantMap all = s.globalSettingsHash().value("reader_presets").toMap();
        QVERIFY(!all.contains("0"));
        QCOMPARE(all.value("8").toList().size(), 1);
        // Nothing is left under user 0, so a repeated move neither changes user 8's list nor
        // signals.
        s.moveReaderPresets(0, 8);
        QCOMPARE(changed.count(), 1);
        s.setUserId(8);
        s.refreshReaderPresets();
        QCOMPARE(refresh.count(), 1);
        // The empty list shows that the service lacks the moved preset, which triggers its first
        // create request.
        s.setReaderPresets(8, QJsonArray());
        QCOMPARE(create.count(), 1);
    }

    void presetRenameAndOtherUsersAnswers()
    {
        Settings s;
        s.setUserId(5);
        s.setReaderPresets(5, QJsonArray{QJsonObject{{"id", 7}, {"name", "Old"}, {"scale", 1.0}}});
        QSignalSpy update(&s, &Settings::readerPresetUpdateRequested);
        QCOMPARE(s.saveReaderPreset("  New name ", "7", {}), QStringLiteral("7"));
        QCOMPARE(s.readerPresets().at(0).toObject().value("name").toString(), QStringLiteral("New name"));
        QCOMPARE(s.readerPresets().at(0).toObject().value("pending").toString(), QStringLiteral("update"));
        QCOMPARE(update.count(), 1);
        QCOMPARE(update.at(0).at(2).toJsonObject().value("name").toString(), QStringLiteral("New name"));
        // The id travels as an argument of its own and not inside the payload.
        QVERIFY(!update.at(0).at(2).toJsonObject().contains("id"));

        // an answer for another user touches only that user's list and sends nothing
        QSignalSpy create(&s, &Settings::readerPresetCreateRequested);
        QSignalSpy changed(&s, &Settings::readerPresetsChanged);
        // The current reader settings name the very token that the next answer carries, to show
        // that an answer for user 6 can't rewrite user 5's settings.
        s.updateEpubReflowableSettingsWithEntries({{"preset", "tok-6"}});
        s.readerPresetCreated(6, "tok-6", QJsonObject{{"id", 90}, {"name", "Theirs"}});
        QCOMPARE(changed.count(), 0);
        QCOMPARE(create.count(), 0);
        QCOMPARE(s.epubReflowableSettings().value("preset").toString(), QStringLiteral("tok-6"));
        QCOMPARE(s.globalSettingsHash().value("reader_presets").toMap().value("6").toList().size(), 1);
        QCOMPARE(s.readerPresets().size(), 1);

        // an update answer for an id the list lacks changes nothing
        s.readerPresetUpdated(5, QJsonObject{{"id", 999}, {"name", "x"}});
        QCOMPARE(s.readerPresets().size(), 1);
        // the update answer for a preset changed again meanwhile keeps it pending
        s.saveReaderPreset("Newer", "7", {});
        // This is the first update's payload, with "New name", while the preset is now called
        // "Newer". The answer is out of date and must neither overwrite the name nor clear the
        // mark.
        QJsonObject answer = update.at(0).at(2).toJsonObject();
        answer.insert("id", 7);
        s.readerPresetUpdated(5, answer);
        QCOMPARE(s.readerPresets().at(0).toObject().value("name").toString(), QStringLiteral("Newer"));
        QCOMPARE(s.readerPresets().at(0).toObject().value("pending").toString(), QStringLiteral("update"));
        // Two updates in total for the two renames, so the newer name has been sent as well.
        QCOMPARE(update.count(), 2);
    }
};

// The guiless main creates just a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
