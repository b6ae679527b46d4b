/*
 * Feeds a small JSON array of voices to RemoteTtsVoicesModel and reads it back through the
 * item-model interface: counts, signals, roles and invalid queries. The test functions that need a
 * model build their own, so no state passes between them. The expected values depend on the order
 * of the sample array, whose third entry is deliberately not an object.
 */
#include "remotettsvoicesmodel.h"

#include <QtCore/qjsonobject.h>
#include <QtTest/qabstractitemmodeltester.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

namespace {

QJsonArray threeVoices()
{
    return QJsonArray{
        QJsonObject{{"identifier", "v1"}, {"lang", "en"}, {"name", "Ada"}, {"langs", QJsonArray{"en", "de"}}},
        QJsonObject{{"identifier", "v2"}, {"lang", "fr"}, {"name", "Bert"}},
        QJsonValue(42), // not an object: empty values
    };
}

} // namespace

class TestRemoteTtsVoicesModel : public QObject
{
    Q_OBJECT

private slots:
    void freshModel()
    {
        RemoteTtsVoicesModel model;
        // The tester follows the model's signals and turns a broken model contract into a test
        // failure, so it has to be attached before the voices change.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.count(), 0);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.property("count").toInt(), 0);
        // Custom roles start one above Qt::UserRole (256), which gives 257 to 260.
        QCOMPARE(model.roleNames(), (QHash<int, QByteArray>{{257, "identifier"}, {258, "lang"}, {259, "name"},
                                                             {260, "langs"}}));
    }

    void setVoicesResets()
    {
        RemoteTtsVoicesModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy count(&model, &RemoteTtsVoicesModel::countChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setVoices(threeVoices());
        QCOMPARE(model.count(), 3);
        QCOMPARE(count.size(), 1);
        QCOMPARE(resets.size(), 1);
        // Setting equal voices again still resets the model and emits countChanged, so both spies
        // go from 1 to 2.
        model.setVoices(threeVoices());
        QCOMPARE(count.size(), 2);
        QCOMPARE(resets.size(), 2);
        QCOMPARE(model.voices(), threeVoices());
        // The list is flat: a valid parent index has no rows of its own.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    }

    void roles_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("name") << 0 << int(RemoteTtsVoicesModel::Name) << QVariant("Ada");
        QTest::newRow("display is name") << 0 << int(Qt::DisplayRole) << QVariant("Ada");
        QTest::newRow("identifier") << 1 << int(RemoteTtsVoicesModel::Identifier) << QVariant("v2");
        QTest::newRow("lang") << 1 << int(RemoteTtsVoicesModel::Lang) << QVariant("fr");
        QTest::newRow("langs") << 0 << int(RemoteTtsVoicesModel::Langs) << QVariant(QStringList{"en", "de"});
        QTest::newRow("no langs") << 1 << int(RemoteTtsVoicesModel::Langs) << QVariant(QStringList{});
        // A malformed entry keeps its row and yields an empty string, which is a valid QVariant,
        // unlike the invalid ones in badQueries.
        QTest::newRow("not an object") << 2 << int(RemoteTtsVoicesModel::Name) << QVariant(QString());
    }
    void roles()
    {
        QFETCH(int, row);
        QFETCH(int, role);
        QFETCH(QVariant, value);
        RemoteTtsVoicesModel model;
        model.setVoices(threeVoices());
        QCOMPARE(model.data(model.index(row, 0), role), value);
    }

    void badQueries()
    {
        RemoteTtsVoicesModel model;
        model.setVoices(threeVoices());
        // Must be registered before the call that warns. Qt::DecorationRole has the value 1, and
        // the test fails if the message never comes.
        QTest::ignoreMessage(QtWarningMsg, "Unknown role:  1");
        QVERIFY(!model.data(model.index(0, 0), Qt::DecorationRole).isValid());
        // Three voices fill rows 0 to 2, so row 3 is the first one out of range.
        QVERIFY(!model.data(model.index(3, 0), RemoteTtsVoicesModel::Name).isValid());
        QVERIFY(!model.data(QModelIndex(), RemoteTtsVoicesModel::Name).isValid());
    }
};

QTEST_GUILESS_MAIN(TestRemoteTtsVoicesModel)
#include "tst_remotettsvoicesmodel.moc"
