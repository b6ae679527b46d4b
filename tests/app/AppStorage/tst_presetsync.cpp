/*
 * Runs reader presets through the whole round trip between Settings and a fake network service. A
 * local change makes Settings emit a request signal, the Wiring connections pass it to the
 * ReaderPresets object, and the service's answer returns through the same connections to Settings.
 * The tests then compare both ends: the preset list in Settings and the collection held by the
 * fake. Since requests are asynchronous, they wait for a request count or for the "pending" mark
 * to go before they check results.
 */
#include "AppStorage/settings.h"
#include "networktestsupport.h"

#include <QtTest/QtTest>

namespace {

// The two-way wiring between the service's preset object and Settings, as
// the application shell makes it.
const QString Wiring = QStringLiteral(R"(
    id: presets
    property QtObject settings
    property Connections answers: Connections {
        target: presets
        function onPresetsReceived(userId, list) { presets.settings.setReaderPresets(userId, list) }
        function onPresetCreated(userId, key, preset) { presets.settings.readerPresetCreated(userId, key, preset) }
        function onPresetNotCreated(userId, key) { presets.settings.readerPresetNotCreated(userId, key) }
        function onPresetUpdated(userId, preset) { presets.settings.readerPresetUpdated(userId, preset) }
        function onPresetNotUpdated(userId, id, gone) { presets.settings.readerPresetNotUpdated(userId, id, gone) }
        function onPresetDeleted(userId, id) { presets.settings.readerPresetDeleted(userId, id) }
        function onPresetNotDeleted(userId, id) { presets.settings.readerPresetNotDeleted(userId, id) }
    }
    property Connections requests: Connections {
        target: presets.settings
        function onReaderPresetsRefreshRequested(userId) { presets.requestPresets(userId) }
        function onReaderPresetCreateRequested(userId, key, preset) { presets.createPreset(userId, key, preset) }
        function onReaderPresetUpdateRequested(userId, id, preset) { presets.updatePreset(userId, id, preset) }
        function onReaderPresetDeleteRequested(userId, id) { presets.deletePreset(userId, id) }
    }
)");

// Gives an empty string both for a preset without the mark and for an index past the end, so an
// empty result alone doesn't prove that the preset exists.
QString pendingOf(const QJsonArray &presets, int index = 0)
{
    return presets.at(index).toObject().value("pending").toString();
}

} // namespace

class TestPresetSync : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetworkFixture> fx;
    // The QML object in the fixture refers to this object by plain pointer, which dictates the
    // teardown order in cleanup().
    std::unique_ptr<Settings> settings;
    int userId = 0;

private slots:
    void init()
    {
        fx = std::make_unique<NetworkFixture>();
        settings = std::make_unique<Settings>();
        QObject *presets = fx->create("ReaderPresets", Wiring);
        QVERIFY2(presets, qPrintable(fx->lastError()));
        // Must happen before setUserId(): the request connections target presets.settings, so
        // until it is set, signals from Settings reach nobody.
        presets->setProperty("settings", QVariant::fromValue<QObject *>(settings.get()));
        userId = fx->signIn();
        settings->setUserId(userId);
    }

    void cleanup()
    {
        // The fixture goes first, so the QML connections are gone before the Settings object they
        // point to.
        fx.reset();
        settings.reset();
    }

    void createRenameDelete()
    {
        const QString token = settings->saveReaderPreset("Evening", "", {{"color_scheme", "sepia"}, {"scale", 1.25}});
        // The list is tested for emptiness first, then for the mark: a preset without "pending" is
        // one the service has confirmed.
        QTRY_VERIFY(!settings->readerPresets().isEmpty() && !settings->readerPresets().at(0).toObject().contains("pending"));
        const QJsonObject created = settings->readerPresets().at(0).toObject();
        const int id = created.value("id").toInt();
        QVERIFY(id > 0);
        QCOMPARE(created.value("creation_token").toString(), token);
        QCOMPARE(fx->fake().collection("reader-presets").size(), 1);
        QCOMPARE(fx->fake().collection("reader-presets").at(0).toObject().value("color_scheme").toString(), QStringLiteral("sepia"));

        // renamed: the update reaches the service and comes back in step
        QCOMPARE(settings->saveReaderPreset("Late evening", QString::number(id), {}), QString::number(id));
        QTRY_COMPARE(fx->fake().requestCount("PATCH", "reader-presets/*"), 1);
        // The PATCH being counted means that the service got it, not that Settings has seen the
        // answer, hence the second wait.
        QTRY_VERIFY(!settings->readerPresets().at(0).toObject().contains("pending"));
        QCOMPARE(fx->fake().collection("reader-presets").at(0).toObject().value("name").toString(), QStringLiteral("Late evening"));

        // deleted: gone on both sides
        settings->deleteReaderPreset(QString::number(id));
        QVERIFY(settings->readerPresets().isEmpty());
        QTRY_VERIFY(fx->fake().collection("reader-presets").isEmpty());
        // The visible list empties at once, but the stored list keeps the preset until the service
        // confirms the deletion, so this has to wait.
        QTRY_VERIFY(settings->globalSettingsHash().value("reader_presets").toMap().value(QString::number(userId)).toList().isEmpty());
    }

    void refusedCreateIsSentAgainOnRefresh()
    {
        fx->fake().refuse("POST", "reader-presets", 422, "invalid");
        settings->saveReaderPreset("Refused", "", {{"scale", 1.0}});
        QTRY_COMPARE(fx->fake().requestCount("POST", "reader-presets"), 1);
        // A refusal leaves no visible change to wait for, so a short pause gives the 422 answer
        // time to reach Settings.
        QTest::qWait(50);
        QCOMPARE(pendingOf(settings->readerPresets()), QStringLiteral("create"));

        fx->fake().clearOverrides();
        // The refresh brings a list without this preset. Settings takes that as the cue to send
        // the waiting create again, giving two POSTs but one stored preset.
        settings->refreshReaderPresets();
        QTRY_COMPARE(fx->fake().requestCount("POST", "reader-presets"), 2);
        QTRY_VERIFY(settings->readerPresets().at(0).toObject().value("id").toInt() > 0);
        QCOMPARE(fx->fake().collection("reader-presets").size(), 1);
    }

    void updateOfAPresetTheServiceLost()
    {
        fx->fake().setCollection("reader-presets", QJsonArray{QJsonObject{{"id", 70}, {"name", "Kept"}, {"scale", 1.0}}});
        settings->refreshReaderPresets();
        QTRY_COMPARE(settings->readerPresets().size(), 1);
        // The reader settings name preset 70, so the test can check that this reference follows
        // the preset to its new id.
        settings->updateEpubReflowableSettingsWithEntries({{"preset", "70"}});

        fx->fake().setCollection("reader-presets", QJsonArray()); // removed elsewhere
        settings->saveReaderPreset("", "70", {{"scale", 2.0}});
        // the update answers 404: made again as a new preset with a new id
        QTRY_COMPARE(fx->fake().requestCount("POST", "reader-presets"), 1);
        QTRY_VERIFY(!settings->readerPresets().at(0).toObject().contains("pending"));
        const QJsonObject recreated = settings->readerPresets().at(0).toObject();
        QVERIFY(recreated.value("id").toInt() != 70);
        QCOMPARE(recreated.value("scale").toDouble(), 2.0);
        QCOMPARE(settings->epubReflowableSettings().value("preset").toString(), QString::number(recreated.value("id").toInt()));
    }

    // An answer is filed under the user it was asked for, whoever is signed
    // in when it arrives.
    void answerForThePreviousUser()
    {
        // The delay leaves time to switch users while the create is still under way.
        fx->fake().delay("POST", "reader-presets", 300);
        settings->saveReaderPreset("Mine", "", {{"scale", 1.0}});
        settings->setUserId(userId + 1);
        QTRY_COMPARE(fx->fake().requestCount("POST", "reader-presets"), 1);
        // Reads the stored map, keyed by user id as text, because readerPresets() shows just the
        // current user's list. Missing levels yield empty values, so the condition is simply false
        // until the answer is filed.
        QTRY_VERIFY(settings->globalSettingsHash().value("reader_presets").toMap().value(QString::number(userId))
                        .toList().value(0).toMap().value("id").toInt() > 0);
        QVERIFY(settings->readerPresets().isEmpty());
    }
};

QTEST_MAIN(TestPresetSync)
#include "tst_presetsync.moc"
