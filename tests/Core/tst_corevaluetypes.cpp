/*
 * Pins down how the small records of the reading and speech code behave: sentence lookup in
 * ParagraphData, validity, defaults, equality, order, hash and debug text. It also checks what
 * Qt's meta-object system knows of them, since QML, QVariant and queued signals rely on that. Each
 * test builds its own values, so none depends on another having run. A minimal engine gives access
 * to the behaviour ITtsEngine has by default.
 */
#include <epubchapterparsenode.h>
#include <ittsengine.h>
#include <paragraphdata.h>
#include <remotettsdataentry.h>
#include <smilchapterentry.h>
#include <streamid.h>
#include <ttsrequestparams.h>
#include <voicemetadata.h>

#include <QtCore/qset.h>
#include <QtTest/qtest.h>

using Range = ParagraphData::Range;
// The test tables have Range columns, and addColumn() and QFETCH look the type up as a metatype.
Q_DECLARE_METATYPE(Range)

class TstCoreValueTypes : public QObject
{
    Q_OBJECT

private slots:
    void finders_data();
    void finders();
    void findersOnTheEdges_data();
    void findersOnTheEdges();
    void smilEntry();
    void chapterNode();
    void streamIdOrderAndHash();
    void voiceMetaData();
    void remoteEntryAndRequestDefaults();
    void debugForms();
    void engineDefaults();
    void metaTypes();
};

// Ranges include both ends. "at" is the sentence holding the offset, "next" the first that starts
// after it, and "previous" the last that starts before it. From inside a sentence, "previous" is
// therefore that sentence's own range, and the one before it only from its first character.
void TstCoreValueTypes::finders_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<Range>("at");
    QTest::addColumn<Range>("next");
    QTest::addColumn<Range>("previous");
    const Range none{-1, -1};
    // Text of 30 characters, sentences starting at 0, 10 and 20.
    QTest::newRow("before the text") << -5 << none << Range{0, 9} << none;
    QTest::newRow("first start") << 0 << Range{0, 9} << Range{10, 19} << none;
    QTest::newRow("inside first") << 5 << Range{0, 9} << Range{10, 19} << Range{0, 9};
    // Offset 9 still belongs to the first sentence and 10 to the second: a sentence ends one
    // before the next start.
    QTest::newRow("last of first") << 9 << Range{0, 9} << Range{10, 19} << Range{0, 9};
    QTest::newRow("second start") << 10 << Range{10, 19} << Range{20, 29} << Range{0, 9};
    QTest::newRow("inside second") << 15 << Range{10, 19} << Range{20, 29} << Range{10, 19};
    QTest::newRow("last start") << 20 << Range{20, 29} << none << Range{10, 19};
    QTest::newRow("inside last") << 25 << Range{20, 29} << none << Range{20, 29};
    QTest::newRow("last character") << 29 << Range{20, 29} << none << Range{20, 29};
    // An offset past the end counts as inside the last sentence, while one before the text is in
    // none.
    QTest::newRow("past the end") << 40 << Range{20, 29} << none << Range{20, 29};
}

void TstCoreValueTypes::finders()
{
    QFETCH(int, offset);
    QFETCH(Range, at);
    QFETCH(Range, next);
    QFETCH(Range, previous);
    // The letters don't matter; the length of 30 sets the end of the last sentence, 29.
    const ParagraphData data(QString(30, QLatin1Char('x')), {0, 10, 20});
    QCOMPARE(data.findSentenceStartEndOffsetForOffset(offset), at);
    QCOMPARE(data.findNextSentenceStartEndOffsetForOffset(offset), next);
    QCOMPARE(data.findPreviousSentenceStartEndOffsetForOffset(offset), previous);
}

void TstCoreValueTypes::findersOnTheEdges_data()
{
    QTest::addColumn<int>("textLength");
    QTest::addColumn<QList<int>>("offsets");
    QTest::addColumn<int>("offset");
    QTest::addColumn<Range>("at");
    QTest::addColumn<Range>("next");
    QTest::addColumn<Range>("previous");
    const Range none{-1, -1};
    // Without starts there is no sentence at all, even though there is text.
    QTest::newRow("no starts, 0") << 30 << QList<int>{} << 0 << none << none << none;
    QTest::newRow("no starts, 15") << 30 << QList<int>{} << 15 << none << none << none;
    QTest::newRow("no starts, -1") << 30 << QList<int>{} << -1 << none << none << none;
    QTest::newRow("single start, 5") << 30 << QList<int>{0} << 5 << Range{0, 29} << none << Range{0, 29};
    QTest::newRow("single start, -1") << 30 << QList<int>{0} << -1 << none << Range{0, 29} << none;
    QTest::newRow("single start, 0") << 30 << QList<int>{0} << 0 << Range{0, 29} << none << none;
    // The end is the text length less one, so an empty text gives {0, -1}. Its end equals that of
    // "none"; the start tells the two apart.
    QTest::newRow("empty text") << 0 << QList<int>{0} << 0 << Range{0, -1} << none << none;
    // Text ahead of the first start belongs to no sentence, but "next" still finds the one at 12.
    QTest::newRow("text before first start") << 30 << QList<int>{12} << 3 << none << Range{12, 29} << none;
    // A sentence of one character starts and ends at the same offset.
    QTest::newRow("adjacent starts") << 3 << QList<int>{0, 1, 2} << 1 << Range{1, 1} << Range{2, 2} << Range{0, 0};
}

void TstCoreValueTypes::findersOnTheEdges()
{
    QFETCH(int, textLength);
    QFETCH(QList<int>, offsets);
    QFETCH(int, offset);
    QFETCH(Range, at);
    QFETCH(Range, next);
    QFETCH(Range, previous);
    const ParagraphData data(QString(textLength, QLatin1Char('x')), offsets);
    QCOMPARE(data.findSentenceStartEndOffsetForOffset(offset), at);
    QCOMPARE(data.findNextSentenceStartEndOffsetForOffset(offset), next);
    QCOMPARE(data.findPreviousSentenceStartEndOffsetForOffset(offset), previous);
}

void TstCoreValueTypes::smilEntry()
{
    SmilChapterEntry entry;
    // A fresh entry is invalid; its clip end of -1 lies before its begin of 0.
    QVERIFY(!entry.isValid());
    QCOMPARE(entry.clipBegin, 0);
    QCOMPARE(entry.clipEnd, -1);
    QCOMPARE(entry.chapterIndex, -1);

    entry.fragmentId = QStringLiteral("p1");
    entry.audioSrc = QStringLiteral("audio/1.mp3");
    // A negative begin is accepted: the clip from -50 to 0 doesn't end before it begins.
    entry.clipBegin = -50;
    entry.clipEnd = 0;
    QVERIFY(entry.isValid());
    entry.clipBegin = 100;
    entry.clipEnd = 99;
    QVERIFY(!entry.isValid());
    // Begin and end may be equal, so a clip of no length is valid; 99 after a begin of 100 was
    // not.
    entry.clipEnd = 100;
    QVERIFY(entry.isValid());

    SmilChapterEntry other = entry;
    QVERIFY(other == entry);
    // The chapter takes part in equality, so setting it makes an entry differ from its source.
    other.chapterIndex = 3;
    QVERIFY(other != entry);
    other = entry;
    // Fragment ids are compared with regard to case.
    other.fragmentId = QStringLiteral("P1");
    QVERIFY(other != entry);

    // Variant comparison goes through the registered equality.
    QCOMPARE(QVariant::fromValue(entry), QVariant::fromValue(SmilChapterEntry(entry)));
    QVERIFY(QVariant::fromValue(entry) != QVariant::fromValue(other));
    QCOMPARE(QVariant::fromValue(QList<SmilChapterEntry>{entry}),
             QVariant::fromValue(QList<SmilChapterEntry>{entry}));

    // QML may set the chapter and nothing else.
    const QMetaObject &mo = SmilChapterEntry::staticMetaObject;
    QVERIFY(mo.property(mo.indexOfProperty("chapterIndex")).isWritable());
    // A misspelt property name would also read as not writable; the isConstant() check that
    // follows proves the property exists.
    QVERIFY(!mo.property(mo.indexOfProperty("clipEnd")).isWritable());
    QVERIFY(mo.property(mo.indexOfProperty("clipEnd")).isConstant());
}

void TstCoreValueTypes::chapterNode()
{
    EpubChapterParseNode node;
    QCOMPARE(node.statusCode, 0);
    QVERIFY(node.content.isEmpty() && node.mimeType.isEmpty() && node.error.isEmpty());
    node.mimeType = QStringLiteral("application/xhtml+xml");
    node.statusCode = 404;
    node.content = "<html/>";
    node.paragraphData = ParagraphData(QStringLiteral("One. Two."), {0, 5});
    // The copy is checked field by field, so a field left out of copying shows by name.
    const EpubChapterParseNode copy = node;
    QCOMPARE(copy.mimeType, node.mimeType);
    QCOMPARE(copy.statusCode, 404);
    QCOMPARE(copy.getContent(), QByteArray("<html/>"));
    QCOMPARE(copy.paragraphData.sentenceOffsets(), (QList<int>{0, 5}));

    // QML sees content, error, smilEntries and paragraphData only.
    const QMetaObject &mo = EpubChapterParseNode::staticMetaObject;
    // The count is exact, so exposing another property to QML fails here until the number is
    // changed on purpose.
    QCOMPARE(mo.propertyCount(), 4);
    QCOMPARE(mo.indexOfProperty("mimeType"), -1);
    QCOMPARE(mo.indexOfProperty("statusCode"), -1);
}

void TstCoreValueTypes::streamIdOrderAndHash()
{
    const StreamId a{1, 2, 3};
    // Fields are compared from left to right: the second decides here, 2 against 3, although the
    // third is larger on the left.
    QVERIFY(a < (StreamId{1, 3, 0}));
    QVERIFY(a > (StreamId{1, 2, -1}));
    QVERIFY(a <= a && a >= a && !(a < a));
    QVERIFY((StreamId{0, 0, 0}).isValid());
    // A single negative field is enough to make an id invalid. Zeros are valid, and since a
    // default StreamId is all zeros, it counts as valid too.
    QVERIFY(!(StreamId{5, 0, -1}).isValid());
    QVERIFY(!(StreamId{-1, -1, -1}).isValid());
    QCOMPARE(StreamId{}, (StreamId{0, 0, 0}));

    const int raw[3] = {1, 2, 3};
    // The hash must equal that of the three ints laid out in a row with the same seed. Adding a
    // field, reordering them or changing their width alters it.
    QCOMPARE(qHash(a, 7), qHashBits(raw, sizeof raw, 7));
    // The two equal ids collapse into one, while the same numbers in another order stay separate.
    QSet<StreamId> set{a, StreamId{1, 2, 3}, StreamId{3, 2, 1}};
    QCOMPARE(set.size(), 2);

    // Ordered variant comparison uses the registered less-than.
    QCOMPARE(QVariant::compare(QVariant::fromValue(a), QVariant::fromValue(StreamId{1, 3, 0})),
             QPartialOrdering::Less);
}

void TstCoreValueTypes::voiceMetaData()
{
    VoiceMetaData a;
    QCOMPARE(a.speed, std::optional<double>(1.0));
    const QJsonObject json = a.toJson();
    // QJsonObject returns its keys sorted, so this list is alphabetical. The keys "lang" and
    // "provider" are not the member names.
    QCOMPARE(json.keys(), (QStringList{"lang", "provider", "speed", "text", "voice"}));
    QCOMPARE(json.value("speed").toDouble(), 1.0);
    QCOMPARE(json.value("voice").toString(), QString());

    a.voice = QStringLiteral("v1");
    a.languageCode = QStringLiteral("en");
    a.providerName = QStringLiteral("supertonic");
    VoiceMetaData b = a;
    b.text = QStringLiteral("Hello.");
    // The text counts for equality but not for areVoiceParametersEqual(), so the same voice
    // matches whatever it is to say.
    QVERIFY(a != b);
    QVERIFY(a.areVoiceParametersEqual(b));

    // Speeds are compared only when the record asked carries one.
    VoiceMetaData noSpeed = a;
    noSpeed.speed.reset();
    VoiceMetaData faster = a;
    faster.speed = 1.5;
    // The relation has a direction: a record without a speed accepts 1.5, but the one with 1.5
    // refuses a record that has none.
    QVERIFY(noSpeed.areVoiceParametersEqual(faster));
    QVERIFY(!faster.areVoiceParametersEqual(noSpeed));
    QVERIFY(!a.areVoiceParametersEqual(faster));

    QCOMPARE(a.customSpeedIfAllowed(), std::optional<double>(1.0));
    QCOMPARE(faster.customSpeedIfAllowed(), std::optional<double>(1.5));
    VoiceMetaData other = a;
    other.providerName = QStringLiteral("remote");
    // The custom speed depends on the provider name, matched exactly; even a capital first letter,
    // as below, yields no value.
    QVERIFY(!other.customSpeedIfAllowed().has_value());
    other.providerName = QStringLiteral("Supertonic");
    QVERIFY(!other.customSpeedIfAllowed().has_value());
}

void TstCoreValueTypes::remoteEntryAndRequestDefaults()
{
    const RemoteTtsDataEntry entry;
    // A default entry reads as a finished failure, so one that was never filled in can't pass for
    // audio.
    QVERIFY(entry.hasError && entry.isFinished);
    QVERIFY(!entry.isFirstChunk && !entry.isFullSentence);
    QCOMPARE(entry.sampleRate, 0);
    QCOMPARE(entry.localBookId, -1);
    QCOMPARE(entry.chapterIndex, -1);
    QCOMPARE(entry.startOffset, -1);
    QCOMPARE(entry.requestId, -1);

    const TtsRequestParams params;
    QCOMPARE(params.localBookId, -1);
    QCOMPARE(params.requestId, -1);
    QVERIFY(!params.isFullSentence);
    QCOMPARE(params.voiceMetadata, VoiceMetaData());
}

void TstCoreValueTypes::debugForms()
{
    QString text;
    // The temporary QDebug writes out at the end of the statement, so the text is complete on the
    // next line. The trailing space comes from QDebug's automatic spacing.
    QDebug(&text) << StreamId{1, 2, 3};
    QCOMPARE(text, QStringLiteral("StreamId(localBookId: 1, chapterIndex: 2, startOffsetInChapter: 3) "));

    VoiceMetaData voice;
    voice.voice = QStringLiteral("v");
    voice.text = QStringLiteral("secret sentence");
    text.clear();
    QDebug(&text) << voice;
    // The sentence to be spoken must stay out of the debug output.
    QVERIFY2(!text.contains(QStringLiteral("secret")), qPrintable(text));
    QVERIFY(text.startsWith(QStringLiteral("VoiceMetaData(voice: \"v\", languageCode: \"\"")));

    TtsRequestParams params;
    text.clear();
    QDebug(&text) << params;
    // This form spreads over several lines, and just its beginning is compared.
    QVERIFY(text.startsWith(QStringLiteral("TtsRequestParams(localBookId: -1\n    chapterIndex: -1\n")));

    RemoteTtsDataEntry entry;
    // The debug form gives the size of the audio, 12, instead of its bytes.
    entry.audioData = QByteArray(12, 'a');
    text.clear();
    QDebug(&text) << entry;
    QVERIFY(text.contains(QStringLiteral("hasError: true, audioData size: 12)")));

    // The stream's earlier settings come back afterwards.
    text.clear();
    QDebug(&text) << StreamId{} << 1;
    // The space after 1 shows that automatic spacing is on again after the operator has run.
    QVERIFY(text.endsWith(QStringLiteral(") 1 ")));
}

// Fills in just enough to create an engine. What it doesn't override, such as
// filesForDownloading() and removeLocalFiles(), runs as ITtsEngine has it. It has no Q_OBJECT, so
// the properties and signals tested are those of ITtsEngine.
class MinimalEngine : public ITtsEngine
{
public:
    QString name() const override { return QStringLiteral("minimal"); }
    void synthesizeAsync(const TtsRequestParams &) override { }
    void cancelSynthesis(const StreamId &) override { }
    QString localMetadataPath() const override { return {}; }
    QString remoteMetadataUrl() const override { return {}; }
    QJsonObject augmentedMetadata(const QJsonObject &m) const override { return m; }
};

void TstCoreValueTypes::engineDefaults()
{
    MinimalEngine engine;
    QVERIFY(engine.filesForDownloading().isEmpty());
    // Nothing is compared for these two calls; they just have to return.
    engine.synthesizePreviewAsync("v", "en", "text", "id");
    engine.removeLocalFiles();
    // The property is read through the base class but must reach the overridden name().
    QCOMPARE(engine.property("name").toString(), QStringLiteral("minimal"));
    // Queued signals carry the records.
    QVERIFY(QMetaType::fromType<RemoteTtsDataEntry>().isValid());
    // indexOfSignal() needs the normalized signature, without spaces or argument names, and
    // returns -1 if nothing matches.
    QCOMPARE(engine.metaObject()->indexOfSignal("ttsError(StreamId,int,QString)") >= 0, true);
}

void TstCoreValueTypes::metaTypes()
{
    // Qt finds these operators when the metatype is first instantiated, so they must be declared
    // by then.
    QVERIFY(QMetaType::fromType<StreamId>().hasRegisteredDebugStreamOperator());
    QVERIFY(QMetaType::fromType<VoiceMetaData>().isEqualityComparable());
    // QVariant::compare() needs this; for an unordered type it would return Unordered, not Less.
    QVERIFY(QMetaType::fromType<StreamId>().isOrdered());
    QVERIFY(QMetaType::fromType<SmilChapterEntry>().isEqualityComparable());
}

QTEST_GUILESS_MAIN(TstCoreValueTypes)
#include "tst_corevaluetypes.moc"
