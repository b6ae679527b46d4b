/*
 * Drives the reading controller with two scripted engines, one registered as the remote voice and
 * one as the local voice, and with a recorder in place of the speaker. An engine notes its
 * requests and cancellations; a test answers them by hand, or lets them be answered at once, and
 * moves playback on through the recorder. This makes the order of synthesis, playback, pause and
 * failure a matter of the test's own steps. The engines, the model controller and the media store
 * are shared by the tests, so the engines' records are reset before each one.
 */
#include "localttsmodelscontroller.h"
#include "mediastore.h"
#include "recordingaudiooutput.h"
#include "scriptedengine.h"
#include "ttscontroller.h"
#include "ttsplayer.h"

#include <QtCore/qregularexpression.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

namespace {

// Sentences start after each ". "; the last one has no closing stop.
ParagraphData paragraphs(const QString &text)
{
    // The text "One. Two" has its stop at 3, so the starts are 0 and 5. The two characters skipped
    // are the stop and the space. A text ending in a stop gets no empty last sentence, as no space
    // follows it.
    QList<int> starts{0};
    for (qsizetype i = text.indexOf(". "); i >= 0; i = text.indexOf(". ", i + 1))
        starts.append(int(i + 2));
    return ParagraphData(text, starts);
}

// Eleven sentences, starting at 0, 10, 20, 30, 41, 51, 61, 71, 83, 94 and 104. Tests below use
// several of these offsets as plain numbers, so a change of wording here moves them.
const QString fishText = QStringLiteral(
    "One fish. Two fish. Red fish. Blue fish. Old fish. New fish. Big fish. Small fish. Thin fish. Fat fish. The end");

// The defaults describe a remote voice at normal speed. The provider name selects the engine, so
// it has to match a name registered in initTestCase.
VoiceMetaData voice(const QString &provider = QStringLiteral("remote"), double speed = 1.0,
                    const QString &name = QStringLiteral("v1"))
{
    VoiceMetaData v;
    v.voice = name;
    v.languageCode = QStringLiteral("en");
    v.providerName = provider;
    v.speed = speed;
    return v;
}

QStringList texts(const ScriptedEngine &engine)
{
    QStringList out;
    for (const TtsRequestParams &p : engine.requests)
        out << p.voiceMetadata.text;
    return out;
}

// Takes the second and third arguments as the range, in signal order. Clearings, sent as -1 and
// -1, are kept, since tests check for them.
QList<std::pair<int, int>> ranges(const QSignalSpy &spy)
{
    QList<std::pair<int, int>> out;
    for (const auto &args : spy)
        out.append({args.at(1).toInt(), args.at(2).toInt()});
    return out;
}

} // namespace

class TestTtsController : public QObject
{
    Q_OBJECT

private:
    ScriptedEngine *m_remote = nullptr;
    ScriptedEngine *m_local = nullptr;

    // Looks the player up anew on every call. The result is null when the store has no player for
    // the handle or has one of another type, so the caller checks it first.
    TtsVoicePlayer *voicePlayer(const TtsController &c)
    {
        return qobject_cast<TtsVoicePlayer *>(MediaStore::instance()->playerForId(c.playerId()));
    }

    // Reads the fish from the start with a voice that answers at once: the
    // first five sentences made, the first of them reaching the speaker.
    void readFishAnsweredAtOnce(TtsController &c, const AudioRecorder &recorder, int localBookId)
    {
        // The checks with a time limit return from this helper only, not from the test that called
        // it. Callers therefore ask currentTestFailed() right afterwards.
        m_remote->answerAtOnce = true;
        c.setLocalBookId(localBookId);
        c.setParagraphsForChapter(0, paragraphs(fishText));
        c.startPlaying(0, 0, voice());
        // Five is the sentence being read plus four made ahead.
        QTRY_COMPARE(c.cachedStreamIds().size(), 5);
        QTRY_COMPARE(recorder.allBytes(), ScriptedEngine::pcmFor(m_remote->requests.at(0)));
    }

private slots:
    void initTestCase()
    {
        // The engines are children of the test object and stay registered for the whole run, so
        // tests find them already in place.
        m_remote = new ScriptedEngine(QStringLiteral("remote"), this);
        m_local = new ScriptedEngine(QStringLiteral("supertonic"), this);
        LocalTtsModelsController::instance()->registerTtsEngine(m_remote);
        LocalTtsModelsController::instance()->registerTtsEngine(m_local);
        QCOMPARE(LocalTtsModelsController::instance()->ttsEngineForProvider("remote"), m_remote);
    }
    void init()
    {
        // Clearing both lists lets a test treat the first request it finds as its own first one. A
        // test that needs another chapter text or immediate answers sets that itself after this
        // point.
        for (ScriptedEngine *e : {m_remote, m_local}) {
            e->requests.clear();
            e->cancelled.clear();
            e->answerAtOnce = false;
            e->chapterText = fishText;
        }
    }

    void handlesAndProperties()
    {
        TtsController a;
        TtsController b;
        // A later controller gets a higher player number, so two controllers never share a handle
        // here.
        QVERIFY(b.playerId().playerId > a.playerId().playerId);
        QCOMPARE(a.property("playerId").value<PlayerIdType>(), a.playerId());
        QSignalSpy book(&a, &TtsController::localBookIdChanged);
        a.setLocalBookId(-1);
        // A fresh controller already has the book id -1, so setting it changes nothing and sends
        // nothing. Of the two calls with 5 the first alone is a change.
        QCOMPARE(book.size(), 0);
        a.setLocalBookId(5);
        a.setLocalBookId(5);
        QCOMPARE(book.size(), 1);
        QSignalSpy narrated(&a, &TtsController::narratedChaptersChanged);
        a.setNarratedChapters({1, 2});
        a.setNarratedChapters({1, 2});
        a.setNarratedChapters({2, 1});
        // The repeated list is no change, but the same chapters in another order are, which makes
        // two signals out of three calls.
        QCOMPARE(narrated.size(), 2);
        QCOMPARE(a.currentChapterIndex(), -1);
        // Nothing is being read yet and the current chapter is -1; the range question is answered
        // with yes in that state, whatever chapter is asked about.
        QVERIFY(a.isCurrentTtsPlaybackInRange(3, 0, 1));
        QVERIFY(!a.isPausedOrPlaying());

        QSignalSpy ready(&a, &TtsController::paragraphsForChapterReady);
        a.setParagraphsForChapter(0, paragraphs("First text."));
        a.setParagraphsForChapter(0, paragraphs("Second text."));
        // A second text for the same chapter replaces the first and is announced again.
        QCOMPARE(ready.size(), 2);
        QVERIFY(a.hasParagraphDataForChapter(0));
        a.clearParagraphsForChapterIndex(0);
        QVERIFY(!a.hasParagraphDataForChapter(0));
    }

    // The request runs through the sentence's last character.
    void requestedTextKeepsTheLastCharacter_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("streamOffset");
        QTest::addColumn<bool>("full");
        QTest::newRow("first sentence") << 0 << "One fish." << 0 << true;
        // "Two fish." starts at 10, so 14 is the f of "fish". The request takes the rest of that
        // sentence, keeps 14 as its stream offset and is marked as not a full sentence.
        QTest::newRow("inside a sentence") << 14 << "fish." << 14 << false;
        // The last sentence starts at 104 and ends with the text itself, with no stop or space
        // after it. An end computed one too low would lose its final letter.
        QTest::newRow("last, no stop") << int(fishText.indexOf("The end")) << "The end"
                                       << int(fishText.indexOf("The end")) << true;
    }
    void requestedTextKeepsTheLastCharacter()
    {
        QFETCH(int, offset);
        QFETCH(QString, text);
        QFETCH(int, streamOffset);
        QFETCH(bool, full);
        TtsController c;
        c.setLocalBookId(7);
        c.setParagraphsForChapter(3, paragraphs(fishText));
        c.startPlaying(3, offset, voice());
        // The request is made inside startPlaying, and as nothing answers it, no sentence is made
        // ahead: there is exactly one.
        QCOMPARE(m_remote->requests.size(), 1);
        const TtsRequestParams p = m_remote->requests.first();
        QCOMPARE(p.voiceMetadata.text, text);
        QCOMPARE(p.startOffsetInChapter, streamOffset);
        QCOMPARE(p.localBookId, 7);
        QCOMPARE(p.chapterIndex, 3);
        QCOMPARE(p.isFullSentence, full);
        QVERIFY(c.synthInProgress());
        // A stream is named by book, chapter and start offset, which is also how the caches and
        // the cancellations below refer to it.
        QCOMPARE(c.waitingForStreamId(), (StreamId{7, 3, streamOffset}));
    }

    void sentencesWithoutLettersAreSkipped()
    {
        TtsController c;
        c.setLocalBookId(1);
        // The starts are the stars at 0, the dots at 5 and the first words at 9. The first two
        // hold no letter, so reading begins at 9 with a single request, and skipping them is not
        // an error.
        c.setParagraphsForChapter(0, ParagraphData("***  ... Real words here.", {0, 5, 9}));
        QSignalSpy errors(&c, &TtsController::errorOccurred);
        c.startPlaying(0, 0, voice());
        QCOMPARE(texts(*m_remote), QStringList{"Real words here."});
        QCOMPARE(m_remote->requests.first().startOffsetInChapter, 9);
        QVERIFY(m_remote->requests.first().isFullSentence);
        QCOMPARE(errors.size(), 0);
    }

    void startErrors()
    {
        TtsController c;
        QSignalSpy errors(&c, &TtsController::errorOccurred);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Chapter index not found"));
        // Chapter 4 was never supplied, which is a different case from a chapter that was supplied
        // with empty text.
        c.startPlaying(4, 0, voice());
        QCOMPARE(errors.last().at(0).toString(), QStringLiteral("Chapter text not ready for tts playback: 4"));
        c.setParagraphsForChapter(0, ParagraphData("", {}));
        c.setParagraphsForChapter(1, ParagraphData("", {}));
        c.setParagraphsForChapter(2, paragraphs("Later text."));
        // With chapter 2 marked as narrated, the search from the empty chapter 0 over the empty
        // chapter 1 finds nothing it may read aloud, and the user is told so.
        c.setNarratedChapters({2});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^No text to read in chapter index: 0"));
        c.startPlaying(0, 0, voice());
        QCOMPARE(errors.last().at(0).toString(), QStringLiteral("There's no text to read aloud here."));
        // Without the mark the same start passes over both empty chapters and reads chapter 2.
        c.setNarratedChapters({});
        c.startPlaying(0, 0, voice());
        QCOMPARE(texts(*m_remote), QStringList{"Later text."});
        // No engine for the provider.
        QTest::ignoreMessage(QtWarningMsg, "Voice metadata does not contain provider field");
        // An unknown provider leads to a warning and no request, so the count stays at the one
        // made just before.
        c.startPlaying(2, 0, voice(QStringLiteral("nobody")));
        QCOMPARE(m_remote->requests.size(), 1);
    }

    // Synthesis faster than playback: four sentences ahead, then nothing until
    // the last cached one ends.
    void preloadChain()
    {
        AudioRecorder recorder;
        m_remote->answerAtOnce = true;
        TtsController c;
        c.setLocalBookId(2);
        c.setParagraphsForChapter(0, paragraphs(fishText));
        c.startPlaying(0, 0, voice());
        QTRY_COMPARE(m_remote->requests.size(), 5);
        // The count has already reached five, so this pause gives a sixth request time to appear
        // if the chain did not stop there.
        QTest::qWait(50);
        QCOMPARE(texts(*m_remote),
                 (QStringList{"One fish.", "Two fish.", "Red fish.", "Blue fish.", "Old fish."}));
        QCOMPARE(c.cachedStreamIds().size(), 5);
        QCOMPARE(c.currentStreamId(), (StreamId{2, 0, 0}));
        QVERIFY(!c.synthInProgress());
        // The first sentence reached the speaker as the engine made it.
        QTRY_COMPARE(recorder.allBytes(), ScriptedEngine::pcmFor(m_remote->requests.at(0)));

        // Each end moves on; S5 is asked for when S4, the last cached, ends.
        for (int played = 1; played <= 4; ++played) {
            // Plays out the sentence at hand, upon which the next cached one becomes current. The
            // request count must not move during these four ends, since the chain is not refilled
            // while cached sentences are left.
            recorder.playAll();
            QTRY_COMPARE(c.currentStreamId().startOffsetInChapter, m_remote->requests.at(played).startOffsetInChapter);
            QCOMPARE(m_remote->requests.size(), 5);
        }
        // The fifth sentence ends with nothing left in the cache after it, so the sixth is
        // requested and becomes current when its answer arrives.
        recorder.playAll();
        QTRY_VERIFY(m_remote->requests.size() > 5);
        QCOMPARE(m_remote->requests.at(5).voiceMetadata.text, QStringLiteral("New fish."));
        QTRY_COMPARE(c.currentStreamId().startOffsetInChapter, m_remote->requests.at(5).startOffsetInChapter);
        // The chain fills up again and the oldest stream goes.
        QTRY_COMPARE(m_remote->requests.size(), 10);
        // Five more requests bring the total to ten, and the cache gives up the stream of the
        // first sentence, which has long been played.
        QTRY_VERIFY(!c.cachedStreamIds().contains(StreamId{2, 0, 0}));
        // Every sentence sounded in order, each exactly as made.
        QByteArray expected;
        // Runs to 5 inclusive because the sixth sentence has started. The recorder counts audio
        // when it is written, not when it has sounded, so the sixth is there in full without
        // another step.
        for (int i = 0; i <= 5; ++i)
            expected += ScriptedEngine::pcmFor(m_remote->requests.at(i));
        QTRY_COMPARE(recorder.allBytes(), expected);
    }

    void staleChunksDropped()
    {
        AudioRecorder recorder;
        TtsController c;
        c.setLocalBookId(1);
        c.setParagraphsForChapter(0, paragraphs(fishText));
        c.startPlaying(0, 0, voice());
        // Copied before the stop, so that the answer can be sent after the controller has dropped
        // the request.
        const TtsRequestParams old = m_remote->requests.first();
        c.stopPlayerAndClearCachesAndRequests();
        // The request was still unanswered, so the stop has to cancel it at the engine too.
        QCOMPARE(m_remote->cancelled, QList<StreamId>{(StreamId{1, 0, 0})});
        m_remote->answer(old);
        QCOMPARE(c.cachedStreamIds().size(), 0);
        QVERIFY(!c.synthInProgress());
        QTest::qWait(30);
        // The late answer filled no cache and opened no output, even after events were handled.
        QCOMPARE(recorder.outputsOpened(), 0);
        // Another controller's chunks do not reach this one.
        TtsController other;
        other.setLocalBookId(1);
        other.setParagraphsForChapter(0, paragraphs(fishText));
        other.startPlaying(0, 0, voice());
        // Both controllers use book 1, chapter 0 and offset 0, so the stream id is the same for
        // both and cannot decide whose chunk this is. The chunk has to reach the second one alone.
        m_remote->answer(m_remote->requests.last());
        QCOMPARE(c.cachedStreamIds().size(), 0);
        QCOMPARE(other.cachedStreamIds().size(), 1);
    }

    // Pause pressed between two sentences, while the voice waits for the
    // next one: it is kept as it comes, not played, until reading goes on;
    // reading started anew lets it go.
    void pauseBetweenSentencesHolds()
    {
        AudioRecorder recorder;
        TtsController c;
        // With nothing being read there is no next sentence to hold, and the call says so by
        // returning false.
        QVERIFY(!c.holdNextSentence());
        readFishAnsweredAtOnce(c, recorder, 3);
        QVERIFY(!QTest::currentTestFailed());
        // The five made at once play; the sixth is slow to come.
        for (int played = 1; played <= 4; ++played) {
            recorder.playAll();
            QTRY_COMPARE(c.currentStreamId().startOffsetInChapter, m_remote->requests.at(played).startOffsetInChapter);
        }
        // Switched off before the fifth sentence ends. The sixth is then requested but stays
        // unanswered, which is the gap between two sentences that this test needs.
        m_remote->answerAtOnce = false;
        recorder.playAll();
        QTRY_VERIFY(c.synthInProgress());
        const StreamId sixth = c.waitingForStreamId();
        const QByteArray before = recorder.allBytes();

        // True means that the controller itself has taken the pause. The awaited stream changes
        // from waiting to held, so synthesis no longer counts as in progress although the engine
        // has yet to answer.
        QVERIFY(c.holdNextSentence());
        QVERIFY(!c.synthInProgress());
        QCOMPARE(c.heldStreamId(), sixth);
        int asked = -1;
        // The held sentence is found by its start offset, because further requests may have been
        // made after it and its place in the list is not fixed.
        for (int i = 0; i < m_remote->requests.size(); ++i)
            if (m_remote->requests.at(i).startOffsetInChapter == sixth.startOffsetInChapter)
                asked = i;
        QVERIFY(asked >= 0);
        // The answer arrives during the hold. It goes into the cache, the recorder's bytes stay as
        // they were, and the sentence stays held.
        m_remote->answer(m_remote->requests.at(asked));
        QTest::qWait(50);
        QCOMPARE(recorder.allBytes(), before);
        QVERIFY(c.cachedStreamIds().contains(sixth));
        QVERIFY(c.holdsSentence());

        // Releasing the hold plays the sentence from the cache, with no new request needed. The
        // second call below finds nothing held and returns false.
        QVERIFY(c.playHeldSentence());
        QVERIFY(!c.holdsSentence());
        QCOMPARE(c.currentStreamId(), sixth);
        QTRY_COMPARE(recorder.allBytes(), before + ScriptedEngine::pcmFor(m_remote->requests.at(asked)));
        QVERIFY(!c.playHeldSentence());

        // Held, then read from elsewhere: nothing held is played later.
        recorder.playAll();
        QTRY_VERIFY(c.synthInProgress());
        QVERIFY(c.holdNextSentence());
        // A new start replaces the held position. If the hold survived it, a later play would jump
        // to a sentence the reader has left.
        c.startPlaying(0, 0, voice());
        QVERIFY(!c.holdsSentence());
        QVERIFY(!c.playHeldSentence());
    }

    // Pause pressed as a sentence ends: the player has nothing left to
    // pause, and the next sentence waits for play. A pause the player took
    // and a play after it leave reading to go on as before.
    void pauseAsASentenceEndsHolds()
    {
        AudioRecorder recorder;
        TtsController c;
        readFishAnsweredAtOnce(c, recorder, 4);
        QVERIFY(!QTest::currentTestFailed());
        MediaStore *store = MediaStore::instance();

        // Paused and played again by the player: the end goes on.
        QVERIFY(!c.holdNextSentence());
        store->pause(c.playerId());
        QTRY_VERIFY(store->isPaused(c.playerId()));
        store->resume(c.playerId());
        QTRY_VERIFY(store->isPlaying(c.playerId()));
        recorder.playAll();
        QTRY_COMPARE(c.currentStreamId().startOffsetInChapter, m_remote->requests.at(1).startOffsetInChapter);
        QVERIFY(!c.holdsSentence());

        // The pause asked for as the second sentence ends.
        QTRY_VERIFY(recorder.allBytes().size() > ScriptedEngine::pcmFor(m_remote->requests.at(0)).size());
        // Also false, but this time the player is not paused. The sentence simply plays out, and
        // the wish remembered from this call holds the third sentence in place of starting it.
        QVERIFY(!c.holdNextSentence());
        recorder.playAll();
        QTRY_VERIFY(c.holdsSentence());
        QCOMPARE(c.heldStreamId().startOffsetInChapter, m_remote->requests.at(2).startOffsetInChapter);
        // The third sentence was made ahead and could start at once, so bytes that stay unchanged
        // over 50 ms show the hold and not a slow engine.
        const QByteArray before = recorder.allBytes();
        QTest::qWait(50);
        QCOMPARE(recorder.allBytes(), before);
        QVERIFY(c.playHeldSentence());
        QTRY_COMPARE(c.currentStreamId().startOffsetInChapter, m_remote->requests.at(2).startOffsetInChapter);
        QTRY_COMPARE(recorder.allBytes(), before + ScriptedEngine::pcmFor(m_remote->requests.at(2)));
    }

    void highlightsFollowPlayback()
    {
        AudioRecorder recorder;
        TtsController c;
        c.setLocalBookId(1);
        c.setParagraphsForChapter(0, paragraphs(fishText));
        QSignalSpy sentences(&c, &TtsController::sentenceHighlightRequested);
        QSignalSpy words(&c, &TtsController::wordHighlightRequested);
        QSignalSpy offsets(&c, &TtsController::wordOffsetsChunkReady);
        c.startPlaying(0, 10, voice());
        m_remote->answer(m_remote->requests.first()); // "Two fish." 90 ms, words end at 30 and 80
        QCOMPARE(offsets.size(), 1);
        using Ranges = QList<std::pair<int, int>>;
        // Word ranges are chapter offsets with the end included. Counted from 10, "Two" covers 10
        // to 12 and "fish" 14 to 17; the stop at 18 belongs to no word.
        QCOMPARE(offsets.at(0).at(1).value<Ranges>(), (Ranges{{10, 12}, {14, 17}}));
        QTRY_COMPARE(sentences.size(), 1);
        // The sentence range runs to 19, the space before the next start at 20, so neighbouring
        // sentences leave no gap.
        QCOMPARE(ranges(sentences).last(), (std::pair<int, int>{10, 19}));
        // At 10 ms the first word, which ends at 30, is current. The 40 ms added next make 50,
        // past that end and before 80, which selects the second.
        recorder.tick(10);
        QTRY_VERIFY(!words.isEmpty());
        QCOMPARE(ranges(words).last(), (std::pair<int, int>{10, 12}));
        recorder.tick(40);
        QTRY_COMPARE(ranges(words).last(), (std::pair<int, int>{14, 17}));
        // Pausing removes both highlights, resuming paints the sentence again.
        MediaStore::instance()->pause(c.playerId());
        // A range of -1 and -1 is the request to clear a highlight. The controller still counts as
        // paused or playing, which separates a pause from a stop.
        QTRY_COMPARE(ranges(words).last(), (std::pair<int, int>{-1, -1}));
        QCOMPARE(ranges(sentences).last(), (std::pair<int, int>{-1, -1}));
        QVERIFY(c.isPausedOrPlaying());
        c.resumePlayer();
        QTRY_COMPARE(ranges(sentences).last(), (std::pair<int, int>{10, 19}));
        // Past the last word every mark removes the word highlight.
        recorder.playAll();
        // No answer was given for the sentence at 20, so the controller waits there with both
        // highlights removed.
        QTRY_COMPARE(c.waitingForStreamId(), (StreamId{1, 0, 20})); // the next one is not made yet
        QCOMPARE(ranges(words).last(), (std::pair<int, int>{-1, -1}));
        QCOMPARE(ranges(sentences).last(), (std::pair<int, int>{-1, -1}));
    }

    // Marks drive the word highlights; catching up spreads the words over the gap.
    void wordMarks()
    {
        AudioRecorder recorder;
        TtsController c;
        c.setLocalBookId(1);
        const QString text = QStringLiteral("Aa bb cc dd ee ff gg.");
        m_remote->chapterText = text;
        // One sentence of seven two-letter words, starting at 0, 3, 6 and so on up to 18. Word
        // number n thus has the range 3n to 3n + 1.
        c.setParagraphsForChapter(0, ParagraphData(text, {0}));
        c.startPlaying(0, 0, voice());
        m_remote->answer(m_remote->requests.first()); // words end at 20, 50, 80, 110, 140, 170, 200
        QTRY_VERIFY(MediaStore::instance()->isPlaying(c.playerId()));
        // Created once playback runs, so the counts below start from zero. From here the marks are
        // sent by hand through the store's signal, which gives exact times without moving the
        // recorder.
        QSignalSpy words(&c, &TtsController::wordHighlightRequested);
        MediaStore *store = MediaStore::instance();
        emit store->playerTtsTimeMarkReached(c.playerId(), 50); // word 2 (ends at 80)
        // The word chosen is the first one that ends after the mark. The second word ends at
        // exactly 50 and is over, so the third, at 6 to 7, is highlighted.
        QCOMPARE(ranges(words), (QList<std::pair<int, int>>{{6, 7}}));
        QCOMPARE(c.lastHighlightedWordIndex(), 2);
        emit store->playerTtsTimeMarkReached(c.playerId(), 50);
        // The same mark again repeats the highlight and leaves nothing to catch up on, so the
        // timer stays off.
        QCOMPARE(words.size(), 2);
        QVERIFY(!c.wordHighlightTimerActive());
        emit store->playerTtsTimeMarkReached(c.playerId(), 140); // word 5 (ends at 170)
        QCOMPARE(ranges(words).last(), (std::pair<int, int>{6, 7}));
        // The mark at 140 jumps from word 2 to word 5. The last word shown is sent once more and
        // words 3, 4 and 5 are queued. The queue is read before events are handled, so the timer
        // has not taken from it yet.
        QCOMPARE(c.queuedWordHighlights(), (QList<std::pair<int, int>>{{9, 10}, {12, 13}, {15, 16}}));
        // Word 5 ends at 170, so 30 ms are left for three words, 10 ms for each.
        QCOMPARE(c.wordHighlightInterval(), 10);
        // Two highlights from the marks at 50, one from the mark at 140 and three from the timer
        // make six.
        QTRY_COMPARE(words.size(), 6);
        QCOMPARE(ranges(words).mid(3), (QList<std::pair<int, int>>{{9, 10}, {12, 13}, {15, 16}}));
        // Going back highlights nothing and restarts the timer with an empty queue.
        emit store->playerTtsTimeMarkReached(c.playerId(), 0);
        QCOMPARE(words.size(), 6);
        // The index goes back to the first word without sending it, so later marks count forward
        // from there.
        QCOMPARE(c.lastHighlightedWordIndex(), 0);
        QVERIFY(c.queuedWordHighlights().isEmpty());
        // A tight catch-up never sets a 0 ms interval.
        emit store->playerTtsTimeMarkReached(c.playerId(), 198); // word 6, two ms left for six words
        // The last word ends at 200, so 2 ms are left for words 1 to 6. Whole division gives 0,
        // which would make the timer fire on every pass of the event loop, so 1 is the lowest
        // interval.
        QCOMPARE(c.wordHighlightInterval(), 1);
        QVERIFY(c.wordHighlightTimerActive());
        // At 200 no word ends after the mark any more. The controller logs this and clears the
        // highlight in place of keeping the last word.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^No timestamp found for ttsEndTimeOffset:"));
        emit store->playerTtsTimeMarkReached(c.playerId(), 200);
        QCOMPARE(ranges(words).last(), (std::pair<int, int>{-1, -1}));
        // Marks of another handle are not ours.
        const qsizetype before = words.size();
        // The store sends its signals for all players, so a controller has to compare the handle
        // before it acts on a mark.
        emit store->playerTtsTimeMarkReached(PlayerIdType(c.playerId().playerId + 1000), 50);
        QCOMPARE(words.size(), before);
    }

    void voiceChanges()
    {
        AudioRecorder recorder;
        TtsController c;
        c.setLocalBookId(1);
        c.setParagraphsForChapter(0, paragraphs(fishText));
        c.startPlaying(0, 0, voice());
        m_remote->answer(m_remote->requests.first());
        QCOMPARE(c.currentStreamId(), (StreamId{1, 0, 0}));
        QTRY_COMPARE(m_remote->requests.size(), 2); // the next one, preloaded
        // A remote voice's speed counts as a change: all is asked for anew.
        c.handleVoiceParametersChanges(voice(QStringLiteral("remote"), 1.5));
        // The first sentence was already answered, so the preload at 10 is the one request left to
        // cancel.
        QCOMPARE(m_remote->cancelled, QList<StreamId>{(StreamId{1, 0, 10})});
        QCOMPARE(m_remote->requests.size(), 3);
        QCOMPARE(m_remote->requests.last().startOffsetInChapter, 10);
        QCOMPARE(m_remote->requests.last().voiceMetadata.speed, 1.5);
        // The cached audio has the old speed and is dropped, and the sentence already sounding
        // goes on without it. The third request covers the same offset 10 at the new speed.
        QCOMPARE(c.cachedStreamIds(), QList<StreamId>{});
        QCOMPARE(c.currentStreamId(), (StreamId{1, 0, 0})); // still playing
        // An old chunk of the cancelled request is dropped.
        m_remote->answer(m_remote->requests.at(1));
        // This answer has the same stream id as the newer request, so it can be told apart only by
        // belonging to the older one. Cached, it would play at the old speed.
        QCOMPARE(c.cachedStreamIds(), QList<StreamId>{});

        // The local voice: a speed change asks for nothing and goes to the player.
        c.stopPlayerAndClearCachesAndRequests();
        c.startPlaying(0, 0, voice(QStringLiteral("supertonic"), 1.0));
        m_local->answer(m_local->requests.first());
        QTRY_VERIFY(voicePlayer(c));
        QCOMPARE(voicePlayer(c)->playbackRate(), 1.0);
        // By now the sentence after the first has been requested as well. Its answer is given
        // after the speed change and is still used.
        const qsizetype asked = m_local->requests.size();
        c.handleVoiceParametersChanges(voice(QStringLiteral("supertonic"), 2.0));
        QCOMPARE(m_local->requests.size(), asked);
        QVERIFY(m_local->cancelled.isEmpty());
        m_local->answer(m_local->requests.last());
        recorder.playAll();
        QTRY_COMPARE(c.currentStreamId().startOffsetInChapter, 10);
        // The local voice's audio does not depend on the speed; the player applies it. It has to
        // hold for the next sentence too, which was requested at speed 1.0.
        QCOMPARE(voicePlayer(c)->playbackRate(), 2.0);
    }

    void chapters()
    {
        AudioRecorder recorder;
        TtsController c;
        c.setLocalBookId(1);
        c.setParagraphsForChapter(0, paragraphs("Only one. Two here."));
        QSignalSpy requested(&c, &TtsController::newChapterIndexRequested);
        QSignalSpy narrated(&c, &TtsController::narratedChapterReached);
        // Offset 10 is the second and last sentence of this chapter, so one step forward leaves
        // the chapter.
        c.startPlaying(0, 10, voice());
        m_remote->answer(m_remote->requests.first());
        QCOMPARE(c.currentStreamId(), (StreamId{1, 0, 10}));
        // Chapter 1 has not been supplied, so the controller asks for it and passes true for the
        // forward direction. Reading waits until goOnToChapter is called with the text in place.
        c.playNextSentence();
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.at(0).at(0).toInt(), 1);
        QVERIFY(requested.at(0).at(1).toBool());
        // The reader supplies it and calls again.
        c.setParagraphsForChapter(1, ParagraphData("", {}));
        c.setParagraphsForChapter(2, paragraphs("Chapter two. Second."));
        // Chapter 1 turns out to be empty, and the search goes on in the given direction to
        // chapter 2.
        c.goOnToChapter(1, true);
        QCOMPARE(m_remote->requests.last().chapterIndex, 2);
        QCOMPARE(m_remote->requests.last().voiceMetadata.text, QStringLiteral("Chapter two."));
        // Backwards: from the first sentence to the second-to-last of the chapter before.
        m_remote->answer(m_remote->requests.last());
        QCOMPARE(c.currentStreamId(), (StreamId{1, 2, 0}));
        // Going back passes the empty chapter 1 again and arrives in chapter 0. That chapter has
        // two sentences, so its second-to-last is the one at 0.
        c.playPreviousSentence();
        QCOMPARE(m_remote->requests.last().chapterIndex, 0);
        QCOMPARE(m_remote->requests.last().startOffsetInChapter, 0);
        // Narrated chapters hand over.
        c.setNarratedChapters({3});
        // A narrated chapter is announced for another player to take over, and no speech is
        // requested for it.
        c.goOnToChapter(3, true);
        QCOMPARE(narrated.size(), 1);
        QCOMPARE(narrated.at(0).at(0).toInt(), 3);
        const qsizetype asked = m_remote->requests.size();
        // There is no chapter before the first, so going back to -1 does nothing.
        c.goOnToChapter(-1, false);
        QCOMPARE(m_remote->requests.size(), asked);
        // A hundred empty chapters end the search quietly.
        for (int i = 10; i < 120; ++i)
            c.setParagraphsForChapter(i, ParagraphData("", {}));
        // Chapters 10 to 119 are empty, 110 in a row. The search gives up within them, so it
        // neither asks for chapter 120 nor requests speech, and the earlier counts stand.
        c.goOnToChapter(10, true);
        QCOMPARE(requested.size(), 1);
        QCOMPARE(m_remote->requests.size(), asked);
    }

    // A failed stream that the controller waits for does not stall reading.
    void failedAwaitedStreamReadsOn()
    {
        AudioRecorder recorder;
        TtsController c;
        c.setLocalBookId(1);
        c.setParagraphsForChapter(0, paragraphs(fishText));
        QSignalSpy errors(&c, &TtsController::errorOccurred);
        c.startPlaying(0, 0, voice(QStringLiteral("supertonic")));
        // The local voice reports a failure without a rate.
        RemoteTtsDataEntry failed = ScriptedEngine::chunkFor(m_local->requests.first());
        failed.hasError = true;
        failed.isFinished = true;
        // The failure must be recognised before the rate is looked at, as an entry with rate 0
        // cannot be played.
        failed.sampleRate = 0;
        emit m_local->ttsDataReceived(failed);
        // The failed sentence is skipped inside the signal: the next one is requested, becomes the
        // awaited stream, and the failed one leaves the pending list.
        QCOMPARE(m_local->requests.size(), 2);
        QCOMPARE(m_local->requests.last().voiceMetadata.text, QStringLiteral("Two fish."));
        QCOMPARE(c.waitingForStreamId(), (StreamId{1, 0, 10}));
        QVERIFY(!c.pendingRequests().contains(StreamId{1, 0, 0}));
        // A late error of the failed request still stops reading with its message.
        emit m_local->ttsError(StreamId{1, 0, 0}, m_local->requests.first().requestId, QStringLiteral("model broke"));
        // The error names a request that is no longer pending, but it belongs to this reading, so
        // it is reported and ends the wait for the second sentence.
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("model broke"));
        QVERIFY(!c.synthInProgress());
    }

    // Broken answers one after another stop reading and say so; an answer
    // that brings speech starts the count again.
    void runOfFailedSentencesStops()
    {
        AudioRecorder recorder;
        TtsController c;
        c.setLocalBookId(1);
        c.setParagraphsForChapter(0, paragraphs(fishText));
        QSignalSpy errors(&c, &TtsController::errorOccurred);
        c.startPlaying(0, 0, voice());
        // Fails whichever request is newest when it is called. The controller requests the next
        // sentence within the same signal, so repeated calls fail one sentence after another.
        auto failLast = [&] {
            RemoteTtsDataEntry failed = ScriptedEngine::chunkFor(m_remote->requests.last());
            failed.hasError = true;
            failed.isFinished = true;
            emit m_remote->ttsDataReceived(failed);
        };
        // Two failures stay below the limit of three, so reading has moved on to the third
        // sentence without a message.
        failLast();
        failLast();
        QCOMPARE(errors.size(), 0);
        QCOMPARE(m_remote->requests.last().voiceMetadata.text, QStringLiteral("Red fish."));
        // Speech for the awaited sentence: the run is over.
        RemoteTtsDataEntry spoken = ScriptedEngine::chunkFor(m_remote->requests.last());
        spoken.isFirstChunk = true;
        // 480 float samples of silence. Any audio for the awaited sentence counts as an answer,
        // whatever it sounds like.
        spoken.audioData = QByteArray(4 * 480, '\0');
        emit m_remote->ttsDataReceived(spoken);
        QVERIFY(!c.synthInProgress());
        c.playNextSentence();
        failLast();
        // Four sentences have failed by now, but no more than two in a row. Had the spoken answer
        // not reset the count, the first of this pair would have stopped reading.
        failLast();
        QCOMPARE(errors.size(), 0);
        QVERIFY(c.synthInProgress());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("speech failed for 3 sentences in a row"));
        // The third failure in a row ends the wait, empties the pending list and gives a single
        // message. Without such a limit a broken voice would run silently through the whole book.
        failLast();
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).toString(),
                 QStringLiteral("Reading aloud stopped: the voice failed to read several sentences in a row."));
        QVERIFY(!c.synthInProgress());
        QVERIFY(c.pendingRequests().streamIds.isEmpty());
        // Nothing more is asked for.
        const qsizetype asked = m_remote->requests.size();
        QTest::qWait(20);
        // Checked after events were handled, so a request put off to the event loop would be seen
        // too.
        QCOMPARE(m_remote->requests.size(), asked);
    }

    void errorsOfOtherRequestsIgnored()
    {
        TtsController c;
        c.setLocalBookId(1);
        c.setParagraphsForChapter(0, paragraphs(fishText));
        QSignalSpy errors(&c, &TtsController::errorOccurred);
        c.startPlaying(0, 0, voice());
        // Request numbers tell apart requests for the same text, so the test keeps this one to
        // send a late error with it.
        const int first = m_remote->requests.first().requestId;
        // Someone else's request.
        emit m_remote->ttsError(StreamId{9, 9, 9}, first + 1000, QStringLiteral("not ours"));
        QCOMPARE(errors.size(), 0);
        QVERIFY(c.synthInProgress());
        // A request cancelled by a stop.
        c.stopPlayerAndClearCachesAndRequests();
        c.startPlaying(0, 10, voice());
        // This request was dropped by the stop, so its error must not end the new reading. A
        // request that failed during the current reading is treated differently, as the test of
        // the failed awaited stream shows.
        emit m_remote->ttsError(StreamId{1, 0, 0}, first, QStringLiteral("late"));
        QCOMPARE(errors.size(), 0);
        QVERIFY(c.synthInProgress());
        // The request being waited for.
        emit m_remote->ttsError(StreamId{1, 0, 10}, m_remote->requests.last().requestId, QStringLiteral("boom"));
        QCOMPARE(errors.size(), 1);
        QVERIFY(!c.synthInProgress());
        // A stream id of three times -1 stands for no current stream.
        QCOMPARE(c.currentStreamId(), (StreamId{-1, -1, -1}));
    }

    void slowSynthesis()
    {
        TtsController c;
        c.setLocalBookId(1);
        c.setParagraphsForChapter(0, paragraphs(fishText));
        QSignalSpy slow(&c, &TtsController::synthSlowdownDetected);
        QSignalSpy progress(&c, &TtsController::synthInProgressChanged);
        // The request is never answered. The busy state is announced at once, the slowdown after a
        // delay, for which the wait below allows up to seven seconds.
        c.startPlaying(0, 0, voice());
        QCOMPARE(progress.size(), 1);
        QVERIFY(slow.wait(7000));
        QCOMPARE(slow.at(0).at(0).value<StreamId>(), (StreamId{1, 0, 0}));
    }

    void destructionReleasesAndCancels()
    {
        auto *c = new TtsController;
        c->setLocalBookId(1);
        c->setParagraphsForChapter(0, paragraphs(fishText));
        c->startPlaying(0, 0, voice());
        const PlayerIdType id = c->playerId();
        QSignalSpy ids(c, &TtsController::playerIdChanged);
        int seenId = 0;
        // Reads the handle while the signal is being sent from the destructor. It has to be -1
        // already, so that a listener bound to the property lets go of the player before it is
        // released.
        connect(c, &TtsController::playerIdChanged, this, [&] { seenId = c->playerId().playerId; });
        delete c;
        QCOMPARE(ids.size(), 1);
        QCOMPARE(seenId, -1);
        // The unanswered request is cancelled along with the controller, so the engine does not go
        // on working for a reader that is gone.
        QCOMPARE(m_remote->cancelled, QList<StreamId>{(StreamId{1, 0, 0})});
        // The store may drop its records for the handle a little later than the destructor, so
        // this is waited for. The late answer that follows must find no receiver.
        QTRY_VERIFY(!MediaStore::instance()->hasRecordsFor(id));
        m_remote->answer(m_remote->requests.first()); // reaches no controller
    }
};

QTEST_MAIN(TestTtsController)
#include "tst_ttscontroller.moc"
