/*
 * A two-level model, providers on top and their voices below, is filled from small made-up
 * metadata and checked through its roles and its signals. Spies record which rows were inserted or
 * removed and which roles changed, since attached views rely on exactly these. A model tester set
 * to fatal also watches the model's consistency through each change.
 */
#include "localttsmodel.h"

#include <QtCore/qjsonarray.h>
#include <QtTest/qabstractitemmodeltester.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

namespace {

// The sizes are chosen to be told apart: voice i has 1000 + i, the provider the size passed in.
QJsonObject metadata(int voices, qint64 size, bool downloaded)
{
    QJsonArray list;
    for (int i = 0; i < voices; ++i)
        list.append(QJsonObject{{"identifier", QStringLiteral("V%1").arg(i)},
                                {"name", QStringLiteral("Voice %1").arg(i)},
                                {"size", 1000 + i},
                                {"previews", QJsonObject{{"en", QStringLiteral("p%1").arg(i)}}}});
    QJsonObject m{{"voices", list}, {"size", size}, {"languages", QJsonArray{"en", "ko"}}};
    // A local path in the configuration entry is the only thing that sets a downloaded model apart
    // from one still to be fetched.
    if (downloaded)
        m.insert("configuration", QJsonObject{{"local_path", "/x/tts.json"}, {"url", "u"}});
    return m;
}

// The third argument of dataChanged is the list of changed roles, after the first and last index.
QList<int> roles(const QList<QVariant> &args)
{
    return args.at(2).value<QList<int>>();
}

} // namespace

class TestLocalTtsModel : public QObject
{
    Q_OBJECT

private slots:
    void providersAtStart()
    {
        LocalTtsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 1);
        const QModelIndex s = model.index(0, 0);
        const QModelIndex p = model.index(1, 0);
        // Top-level rows carry the largest possible id, which keeps them apart from voices, whose
        // id is their provider's row.
        QCOMPARE(s.internalId(), quintptr(-1));
        QCOMPARE(s.data(LocalTtsModel::ProviderNameRole).toString(), QStringLiteral("supertonic"));
        QCOMPARE(s.data(Qt::DisplayRole).toString(), QStringLiteral("Supertonic"));
        QCOMPARE(p.data(LocalTtsModel::NameRole).toString(), QStringLiteral("Piper"));
        QCOMPARE(p.data(LocalTtsModel::IdentifierRole).toString(), QStringLiteral("piper"));
        QVERIFY(s.data(LocalTtsModel::IsProviderRole).toBool());
        QCOMPARE(p.data(LocalTtsModel::HasVoicesRole).toBool(), false);
        QCOMPARE(p.data(LocalTtsModel::DownloadProgressRole).toDouble(), 0.0);
        // Language belongs to a voice; a provider answers with an invalid value rather than an
        // empty text.
        QVERIFY(!p.data(LocalTtsModel::LanguageRole).isValid());
        QCOMPARE(model.rowCount(p), 0);
        QVERIFY(!model.isProviderDownloaded("supertonic"));
        // An unknown name is simply not downloaded.
        QVERIFY(!model.isProviderDownloaded("nobody"));
        const auto names = model.roleNames();
        QCOMPARE(names.value(LocalTtsModel::NameRole), QByteArray("name"));
        QCOMPARE(names.value(LocalTtsModel::HasVoicesRole), QByteArray("hasVoices"));
        QCOMPARE(names.value(LocalTtsModel::UserFriendlyLanguageAndTerritoryRole),
                 QByteArray("userFriendlyLanguageAndTerritory"));
        QCOMPARE(names.value(Qt::DisplayRole), QByteArray("display"));
        // The numbers themselves are pinned: the first role is Qt::UserRole + 1, and a role added
        // before NRoles moves the end and fails here.
        QCOMPARE(int(LocalTtsModel::NameRole), 257);
        QCOMPARE(int(LocalTtsModel::NRoles), 271);
    }

    void voicesComeAndGo()
    {
        LocalTtsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const QModelIndex s = model.index(0, 0);

        model.setSupertonicVoices(metadata(3, 300000000, true));
        QCOMPARE(model.rowCount(s), 3);
        QCOMPARE(inserted.size(), 1);
        // Arguments 1 and 2 are the first and last row, so 0 and 2 stand for three voices inserted
        // in one go.
        QCOMPARE(inserted.at(0).at(1).toInt(), 0);
        QCOMPARE(inserted.at(0).at(2).toInt(), 2);
        QCOMPARE(roles(changed.last()),
                 (QList<int>{LocalTtsModel::SizeRole, LocalTtsModel::HasVoicesRole, LocalTtsModel::IsDownloadedRole}));
        QVERIFY(model.isProviderDownloaded("supertonic"));
        QCOMPARE(s.data(LocalTtsModel::SizeRole).toLongLong(), 300000000);
        // A downloaded provider counts as complete without any progress having been reported.
        QCOMPARE(s.data(LocalTtsModel::DownloadProgressRole).toDouble(), 1.0);
        QVERIFY(!s.data(LocalTtsModel::UserFriendlySizeRole).toString().isEmpty());
        QCOMPARE(s.data(LocalTtsModel::LanguagesRole).toStringList(), (QStringList{"en", "ko"}));

        const QModelIndex v = model.index(1, 0, s);
        // The id is 0 for the provider's row, although the voice itself is in row 1; parent() has
        // to lead back to that provider.
        QCOMPARE(v.internalId(), quintptr(0));
        QCOMPARE(model.parent(v), s);
        QCOMPARE(v.data().toString(), QStringLiteral("Voice 1"));
        QCOMPARE(v.data(LocalTtsModel::IdentifierRole).toString(), QStringLiteral("V1"));
        QCOMPARE(v.data(LocalTtsModel::ProviderNameRole).toString(), QStringLiteral("supertonic"));
        QCOMPARE(v.data(LocalTtsModel::IsProviderRole).toBool(), false);
        // The voice's metadata says nothing of a download; the state comes from its provider.
        QCOMPARE(v.data(LocalTtsModel::IsDownloadedRole).toBool(), true);
        QCOMPARE(v.data(LocalTtsModel::SizeRole).toLongLong(), 1001);
        QCOMPARE(v.data(LocalTtsModel::LanguageRole).toString(), QStringLiteral("Multilingual"));
        QCOMPARE(v.data(LocalTtsModel::PreviewsRole).toMap().value("en").toString(), QStringLiteral("p1"));
        // Downloads are tracked per provider, so a voice has no value here, not even false.
        QVERIFY(!v.data(LocalTtsModel::IsBeingDownloadedRole).isValid());
        QCOMPARE(model.rowCount(v), 0);

        // Four over three: the old rows go, the new ones come.
        model.setSupertonicVoices(metadata(4, 400, false));
        // The voices are replaced as a whole, rows 0 to 2 out and 0 to 3 in, even where
        // identifiers stay the same. Indexes of voices taken earlier must not be used after this,
        // while the provider's index stays good.
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.at(0).at(2).toInt(), 2);
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(inserted.at(1).at(2).toInt(), 3);
        QCOMPARE(model.rowCount(s), 4);
        QVERIFY(!model.isProviderDownloaded("supertonic"));
        QCOMPARE(s.data(LocalTtsModel::DownloadProgressRole).toDouble(), 0.0);

        // No voices: a warning, the size stays.
        changed.clear();
        QTest::ignoreMessage(QtWarningMsg, "LocalTtsModel: no voices found in supertonic metadata");
        model.setSupertonicVoices(metadata(0, 999, false));
        QCOMPARE(model.rowCount(s), 0);
        QCOMPARE(removed.size(), 2);
        // Still two insertions: with no voices the old rows go and no empty insertion is
        // announced.
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(roles(changed.at(0)), QList<int>{LocalTtsModel::HasVoicesRole});
        // The 999 that came with the empty list is ignored, and the 400 from the call before
        // stays.
        QCOMPARE(s.data(LocalTtsModel::SizeRole).toLongLong(), 400);
        QCOMPARE(s.data(LocalTtsModel::HasVoicesRole).toBool(), false);

        // An emptied provider can be filled again.
        model.setSupertonicVoices(metadata(2, 10, false));
        QCOMPARE(model.rowCount(s), 2);
    }

    void downloadState()
    {
        LocalTtsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setSupertonicVoices(metadata(1, 100, false));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const QModelIndex s = model.index(0, 0);
        model.setDownloadProgressForProvider("supertonic", 10);
        model.setDownloadProgressForProvider("supertonic", 20);
        model.setDownloadProgressForProvider("supertonic", 30);
        // Three calls give four signals: the first call also reports that a download has begun,
        // and the later ones report progress only.
        QCOMPARE(changed.size(), 4);
        QCOMPARE(roles(changed.at(0)), QList<int>{LocalTtsModel::IsBeingDownloadedRole});
        for (int i = 1; i < 4; ++i) {
            QCOMPARE(roles(changed.at(i)), QList<int>{LocalTtsModel::DownloadProgressRole});
            QCOMPARE(changed.at(i).at(0).value<QModelIndex>(), s);
            QCOMPARE(changed.at(i).at(1).value<QModelIndex>(), s);
        }
        QVERIFY(s.data(LocalTtsModel::IsBeingDownloadedRole).toBool());
        // The amount is the total so far, not a step: 30 of 100 is 0.3, where adding up 10, 20 and
        // 30 would give 0.6.
        QCOMPARE(s.data(LocalTtsModel::DownloadProgressRole).toDouble(), 0.3);

        model.setProviderStoppedDownloading("supertonic");
        QCOMPARE(changed.size(), 5);
        QCOMPARE(roles(changed.at(4)), QList<int>{LocalTtsModel::IsBeingDownloadedRole});
        model.setProviderStoppedDownloading("supertonic");
        // Stopping twice is silent the second time, as nothing changes.
        QCOMPARE(changed.size(), 5);
        // Stopping leaves the progress where it was.
        QCOMPARE(s.data(LocalTtsModel::DownloadProgressRole).toDouble(), 0.3);

        // Providers are found by their lower-case identifier; the display name with its capital is
        // unknown and brings a warning but no signal.
        QTest::ignoreMessage(QtWarningMsg, "LocalTtsModel: unknown provider: \"Supertonic\"");
        model.setDownloadProgressForProvider("Supertonic", 5);
        QTest::ignoreMessage(QtWarningMsg, "LocalTtsModel: unknown provider: \"other\"");
        model.setProviderStoppedDownloading("other");
        QCOMPARE(changed.size(), 5);

        // The piper row has no size: no progress whatever it is told.
        model.setDownloadProgressForProvider("piper", 50);
        QCOMPARE(model.index(1, 0).data(LocalTtsModel::DownloadProgressRole).toDouble(), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestLocalTtsModel)
#include "tst_tts_localttsmodel.moc"
