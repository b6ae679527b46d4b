/*
 * Drives an EpubDataModel from outside with small books written at test time and with sample books
 * on disk, and checks what it announces, in which order, and what it returns. Loading finishes on
 * the event loop, so a test that loads a book sets a spy or connects to the signals first, then
 * calls setSource, and usually waits with a timeout before it looks at results. Answers are
 * gathered in local logs and hashes, so that whole sequences can be compared and not just single
 * values. The written books share one temporary directory, so their file names must differ.
 */
#include "epubtestbooks.h"
#include "models/epubdatamodel.h"
#include "AppStorage/epub/epubutils.h"

#include <QtCore/QDirIterator>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QtTest>

// QtTest calls the private slots in the order declared here and gives each its own pass or fail. A
// slot whose name ends in _data is not a test: it fills the table of rows for the slot named
// without the suffix.
class TestEpubDataModel : public QObject
{
    Q_OBJECT

private slots:
    // When initTestCase fails, QtTest runs none of the other slots, so a missing temporary
    // directory is reported once here and not as a string of unrelated load failures.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void emptyModel();
    void loadSignalOrder();
    void failedLoadKeepsMetadata();
    void lookups();
    void requestsWithoutSource();
    void requestsInOrder();
    void paragraphsAlone();
    void pagesWithoutParagraphs_data();
    void pagesWithoutParagraphs();
    void corpusBooks();
    void everyEntryOfALargeBook();
    void destroyWhileWorking();

private:
    static QStringList record(EpubDataModel &model, QStringList &log);
    // Lives as long as the test object and takes its files along when it goes. Two tests that
    // write the same name would overwrite each other's book, so each picks a name of its own.
    QTemporaryDir m_dir;
};

// Each connection keeps a reference to the caller's list, so signals go on being logged after the
// return and the caller can clear the list to start a new recording. The model is the context
// object of the connections, which ends them with the model. The returned list is a copy made
// before anything was logged.
QStringList TestEpubDataModel::record(EpubDataModel &model, QStringList &log)
{
    connect(&model, &EpubDataModel::sourceChanged, &model, [&log] { log << "sourceChanged"; });
    connect(&model, &QAbstractItemModel::modelReset, &model, [&log] { log << "reset"; });
    connect(&model, &EpubDataModel::metadataChanged, &model, [&log] { log << "metadataChanged"; });
    connect(&model, &EpubDataModel::tocReady, &model, [&log] { log << "tocReady"; });
    connect(&model, &EpubDataModel::dataReady, &model, [&log] { log << "dataReady"; });
    connect(&model, &EpubDataModel::error, &model, [&log](const QString &e) { log << "error:" + e; });
    connect(&model, &EpubDataModel::statisticsReady, &model, [&log] { log << "statisticsReady"; });
    return log;
}

void TestEpubDataModel::emptyModel()
{
    EpubDataModel model;
    // The tester attaches to the model and checks the rules of QAbstractItemModel whenever rows or
    // resets are signalled, so it has to be created before anything changes.
    QAbstractItemModelTester tester(&model);
    QCOMPARE(model.chaptersCount(), 0);
    QCOMPARE(model.spreadPolicy(), QString("auto"));
    QCOMPARE(model.pageProgressionDirection(), QString("ltr"));
    QVERIFY(!model.ready());
    // QtTest needs the expected message announced before the call that logs it, and fails the test
    // when the message does not come. That makes the warning itself part of what is checked.
    QTest::ignoreMessage(QtWarningMsg, "Row index out of range! check if it exists in a book: 0");
    QVERIFY(model.chapterPathForSpineIndex(0).isEmpty());
    QSignalSpy spy(&model, &EpubDataModel::sourceChanged);
    // A URL made from no file name counts as the source a new model already has, so nothing is
    // announced and no load begins.
    model.setSource(QUrl::fromLocalFile(QString()));
    QCOMPARE(spy.count(), 0);
    QSignalSpy local(&model, &EpubDataModel::localIdChanged);
    // Two calls, one signal: -1 is taken as no change on a fresh model, and only the step to 4 is
    // announced.
    model.setLocalId(-1);
    model.setLocalId(4);
    QCOMPARE(local.count(), 1);
}

void TestEpubDataModel::loadSignalOrder()
{
    const QString file = EpubTest::writeEpub(m_dir, "order.epub", EpubTest::sampleBook());
    EpubDataModel model;
    QAbstractItemModelTester tester(&model);
    QStringList log;
    record(model, log);
    model.setSource(QUrl::fromLocalFile(file));
    // Compared before the event loop has run: sourceChanged is sent from inside setSource, while
    // the reset and everything after it arrive later.
    QCOMPARE(log, QStringList{"sourceChanged"});
    // The same URL again must not start a second load. If it did, the log would hold a second
    // sourceChanged here and a second run of the later signals below.
    model.setSource(QUrl::fromLocalFile(file));
    QCOMPARE(log, QStringList{"sourceChanged"});
    // statisticsReady is the last signal of a load, so once it is in the log the whole sequence
    // can be compared exactly, including that nothing came twice.
    QTRY_VERIFY(log.contains("statisticsReady"));
    QCOMPARE(log, QStringList({"sourceChanged", "reset", "metadataChanged", "tocReady", "dataReady", "statisticsReady"}));
    QVERIFY(model.ready());
    QCOMPARE(model.chaptersCount(), 3);
    QCOMPARE(model.pageProgressionDirection(), QString("rtl"));
    QCOMPARE(model.spreadPolicy(), QString("landscape"));
    // Lists kept per chapter have one element for each spine entry, with "auto" where no side is
    // given. The page sizes below follow the same rule: three chapters that declare none give
    // three invalid variants, not an empty list.
    QCOMPARE(model.pageSpreads(), QStringList({"auto", "left", "auto"}));
    QVERIFY(model.hasMediaOverlays());
    QCOMPARE(model.mediaOverlayChapters(), QList<int>{0});
    QCOMPARE(model.characterCountsPerChapter().size(), 3);
    QCOMPARE(model.totalCharacterCount(), qulonglong(45));
    QCOMPARE(model.declaredPageSizes(), QVariantList({QVariant(), QVariant(), QVariant()}));
    // Paths are handed out in percent-encoded form, so the space in the file name reads %20. Code
    // that compares chapter paths has to use the same form.
    QCOMPARE(model.data(model.index(1, 0), EpubDataModel::ChapterPathRole).toString(),
             QString("OEBPS/Text/My%20Chapter.xhtml"));
    QVERIFY(!model.data(model.index(1, 0), Qt::DisplayRole).isValid());
    // 256 is Qt::UserRole, the first number Qt leaves to applications. The role name is what QML
    // delegates bind to, so a change of either the number or the name breaks them.
    QCOMPARE(model.roleNames().value(256), QByteArray("chapterPath"));
    QCOMPARE(model.spineEntries().value(2), qMakePair(QString("OEBPS/Text/ch3.html"), QString("text/html")));
}

void TestEpubDataModel::failedLoadKeepsMetadata()
{
    auto broken = EpubTest::sampleBook();
    // The item and the spine entry come before the element that is never closed, so the parser has
    // already taken in one chapter when the XML error stops it. That is why one chapter is
    // expected further down, and not zero or the three of the good book.
    broken["OEBPS/content.opf"] = "<package><manifest><item id=\"a\" href=\"a.xhtml\"/></manifest>"
                                  "<spine><itemref idref=\"a\"/></spine><oops></package>";
    const QString good = EpubTest::writeEpub(m_dir, "good.epub", EpubTest::sampleBook());
    const QString bad = EpubTest::writeEpub(m_dir, "bad.epub", broken);
    EpubDataModel model;
    QStringList log;
    record(model, log);
    model.setSource(QUrl::fromLocalFile(good));
    QTRY_VERIFY(log.contains("statisticsReady"));
    // Clearing is enough to begin a new recording, since the connections hold a reference to this
    // list. Without it the wait below would succeed at once on the first book's statisticsReady.
    log.clear();
    model.setSource(QUrl::fromLocalFile(bad));
    QTRY_VERIFY(log.contains("statisticsReady"));
    // Six entries again, as with a good book: the error takes the place of dataReady at position
    // 4, and statisticsReady still closes the sequence, so anyone waiting for the end is not left
    // hanging.
    QCOMPARE(log.size(), 6);
    QCOMPARE(log.mid(0, 4), QStringList({"sourceChanged", "reset", "metadataChanged", "tocReady"}));
    QVERIFY(log.at(4).startsWith("error:Error parsing OPF file: "));
    QVERIFY(model.ready());
    // The broken package has no title of its own, so "Sample" can only be left from the book
    // loaded before. The chapter list, in contrast, is the broken book's.
    QCOMPARE(model.metadata().value("title").toString(), QString("Sample"));
    QCOMPARE(model.chaptersCount(), 1);
    // The list of counts stays as long as the spine after a failed load: one chapter, one count,
    // and that count is 0.
    QCOMPARE(model.characterCountsPerChapter(), QList<quint64>{0});
}

void TestEpubDataModel::lookups()
{
    const QString file = EpubTest::writeEpub(m_dir, "lookups.epub", EpubTest::sampleBook());
    EpubDataModel model;
    QSignalSpy ready(&model, &EpubDataModel::dataReady);
    model.setSource(QUrl::fromLocalFile(file));
    QVERIFY(ready.wait());
    // In an EPUB CFI child elements take even numbers, so the chapter at index 1 is step (1 + 1) *
    // 2 = 4. The leading 6 is the third child of the package, the spine, and the exclamation mark
    // steps into the chapter's document.
    QCOMPARE(model.cfiPathForChapterIndex(1), QString("/6/4[c2]!"));
    // The sample book has three chapters, so 3 is the first index past the end. It gives a warning
    // and an empty path.
    QTest::ignoreMessage(QtWarningMsg, "Chapter index out of range for CFI path: 3");
    QVERIFY(model.cfiPathForChapterIndex(3).isEmpty());
    auto link = model.getChapterIndexAndFragmentFromHref("OEBPS/Text/ch3.html#s2");
    QCOMPARE(link.chapterIndex(), 2);
    QCOMPARE(link.fragmentId(), QString("s2"));
    // With two hash signs the part after the last one is the fragment, so "x#y" gives "y".
    link = model.getChapterIndexAndFragmentFromHref("OEBPS/Text/ch3.html#x#y");
    QCOMPARE(link.fragmentId(), QString("y"));
    QTest::ignoreMessage(QtWarningMsg, "Chapter index is not valid: -1");
    // The href must be the full path inside the archive. A bare file name is not matched against
    // the end of a path, and when the chapter is not found the fragment is dropped as well.
    link = model.getChapterIndexAndFragmentFromHref("ch3.html#s2");
    QCOMPARE(link.chapterIndex(), -1);
    QVERIFY(link.fragmentId().isEmpty());
    // The lookup is sensitive to case: the same path in lower case is a different path and gives
    // -1.
    QCOMPARE(model.spineIndexForChapterPath("oebps/text/ch3.html"), -1);
    QTest::ignoreMessage(QtWarningMsg, "Invalid row index: -1");
    QVERIFY(model.chapterPathForSpineIndex(-1).isEmpty());
    QTest::ignoreMessage(QtWarningMsg, "Invalid column index: 1");
    QVERIFY(!model.index(0, 1).isValid());
}

void TestEpubDataModel::requestsWithoutSource()
{
    EpubDataModel model;
    QStringList log;
    connect(&model, &EpubDataModel::error, &model, [&log](const QString &e) { log << "error:" + e; });
    connect(&model, &EpubDataModel::chapterReady, &model,
            [&log](const QString &path, const EpubChapterParseNode &node) { log << path + ":" + node.error; });
    // Both answers are compared without running the event loop, so they come from inside the call.
    // The chapter is answered as well as the error, with the same text in its node, which lets a
    // caller waiting for that path finish.
    model.requestData("a.xhtml");
    QCOMPARE(log, QStringList({"error:Source EPUB file is not set.", "a.xhtml:Source EPUB file is not set."}));
    QSignalSpy text(&model, &EpubDataModel::paragraphsReady);
    model.requestParagraphs("a.xhtml");
    // Without a source the paragraphs request is still answered, once and under the path that was
    // asked for.
    QCOMPARE(text.count(), 1);
    QCOMPARE(text.at(0).at(0).toString(), QString("a.xhtml"));
}

void TestEpubDataModel::requestsInOrder()
{
    const QString file = EpubTest::writeEpub(m_dir, "requests.epub", EpubTest::sampleBook());
    EpubDataModel model;
    model.setBookLanguage("en");
    QStringList log;
    QList<EpubChapterParseNode> nodes;
    connect(&model, &EpubDataModel::dataReady, &model, [&log] { log << "dataReady"; });
    connect(&model, &EpubDataModel::error, &model, [&log](const QString &e) { log << "error:" + e; });
    connect(&model, &EpubDataModel::chapterReady, &model,
            [&](const QString &path, const EpubChapterParseNode &node) {
                log << path;
                nodes << node;
            });
    model.setSource(QUrl::fromLocalFile(file));
    // Asked while the package is still being read: answered after it.
    model.requestData("OEBPS/Text/ch1.xhtml");
    // Two entries are dataReady and the first chapter. Waiting here separates the early request
    // from the next three, which are made when the package is known.
    QTRY_COMPARE(log.size(), 2);
    model.requestData("OEBPS/Text/ch1.xhtml");
    model.requestData("Images/a.png");
    // The missing file logs a warning besides its signals. A pattern is used because only the
    // start of the text and the path at its end matter.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error in requestData: .*Missing.xhtml"));
    model.requestData("Missing.xhtml");
    // The two entries from before, one for the chapter, one for the image, and two for the missing
    // file, whose error goes out just ahead of its chapterReady: 2 + 1 + 1 + 2 = 6.
    QTRY_COMPARE(log.size(), 6);
    QCOMPARE(log.mid(0, 4), QStringList({"dataReady", "OEBPS/Text/ch1.xhtml", "OEBPS/Text/ch1.xhtml", "Images/a.png"}));
    QCOMPARE(log.at(4), QString("error:Chapter path not found in EPUB file: Missing.xhtml"));
    QCOMPARE(log.at(5), QString("Missing.xhtml"));
    // The first was read before the package was known: no clips, no markup.
    QVERIFY(nodes.at(0).smilEntries.isEmpty());
    QVERIFY(!nodes.at(0).content.contains("Paperloom-common.css"));
    // The nodes list holds chapterReady answers alone, so its indexes are not those of the log: 0
    // and 1 are the same chapter asked for twice, 2 the image and 3 the missing file. The second
    // answer differs from the first, so an early answer is not kept and served again.
    QCOMPARE(nodes.at(1).smilEntries.size(), 1);
    QVERIFY(nodes.at(1).content.contains("Paperloom-common.css"));
    QCOMPARE(nodes.at(2).mimeType, QString("image/png"));
    QCOMPARE(nodes.at(3).statusCode, 404);
}

// The paragraphs of a chapter asked for alone, as read-aloud asks for a
// chapter not shown, are those its page comes with, for every kind of spine
// entry; nothing is made into a page, and answers keep their turn.
void TestEpubDataModel::paragraphsAlone()
{
    QStringList books;
    QDirIterator it(SampleBooks::path("epub"), {"*.epub"});
    while (it.hasNext())
        books << it.next();
    QVERIFY(!books.isEmpty());
    // Besides the sample books: a spine of every kind the reader shows.
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("OEBPS/content.opf");
    entries["OEBPS/content.opf"] =
        "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata/><manifest>"
        "<item id=\"x\" href=\"x.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"h\" href=\"h.html\" media-type=\"text/html\"/>"
        "<item id=\"s\" href=\"s.svg\" media-type=\"image/svg+xml\"/>"
        "<item id=\"p\" href=\"p.png\" media-type=\"image/png\"/>"
        "<item id=\"u\" href=\"u.bin\" media-type=\"application/x-thing\" fallback=\"x\"/>"
        "<item id=\"m\" href=\"missing.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "</manifest><spine><itemref idref=\"x\"/><itemref idref=\"h\"/><itemref idref=\"s\"/><itemref idref=\"p\"/>"
        "<itemref idref=\"u\"/><itemref idref=\"m\"/></spine></package>";
    entries["OEBPS/x.xhtml"] = EpubTest::chapter("X", "<p>First of all. Then more.</p><p>A second one.</p>");
    // The byte E9 is the accented letter in Latin-1 and is not valid UTF-8 at this place, so the
    // expected text comes out only if the charset declared in the head is followed.
    entries["OEBPS/h.html"] = "<html><head><meta charset=\"iso-8859-1\"><title>h</title></head><body><p>Caf\xE9 au lait. "
                              "Noir.</p></body></html>";
    entries["OEBPS/s.svg"] = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><text>Drawn words.</text></svg>";
    entries["OEBPS/p.png"] = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
    entries["OEBPS/u.bin"] = "not shown";
    books << EpubTest::writeEpub(m_dir, "kinds.epub", entries);

    for (const QString &file : std::as_const(books)) {
        EpubDataModel model;
        model.setBookLanguage("en");
        QSignalSpy ready(&model, &EpubDataModel::dataReady);
        model.setSource(QUrl::fromLocalFile(file));
        // wait() looks for a signal sent after it is called. The count covers one that came
        // earlier, which would otherwise be reported as a timeout.
        QVERIFY(ready.wait(20000) || ready.count() > 0);
        QStringList answers;
        QHash<QString, ParagraphData> pages, alone;
        connect(&model, &EpubDataModel::chapterReady, &model, [&](const QString &path, const EpubChapterParseNode &node) {
            answers << "page " + path;
            pages.insert(path, node.paragraphData);
        });
        connect(&model, &EpubDataModel::paragraphsReady, &model, [&](const QString &path, const ParagraphData &data) {
            answers << "text " + path;
            alone.insert(path, data);
        });
        QStringList asked;
        for (int i = 0; i < model.chaptersCount(); ++i) {
            const QString path = model.chapterPathForSpineIndex(i);
            // The order of the two requests changes with every chapter, so paragraphs are asked
            // both before and after their page. Chapters 0 and 1 give: text 0, page 0, page 1,
            // text 1. Had the model a separate queue for each kind, this mix would show it.
            if (i % 2 == 0) {
                model.requestParagraphs(path);
                model.requestData(path);
                asked << "text " + path << "page " + path;
            } else {
                model.requestData(path);
                model.requestParagraphs(path);
                asked << "page " + path << "text " + path;
            }
        }
        // All requests are made before the event loop runs, so they pile up in the model. The
        // sizes are awaited first and the order is compared after that, including both answers for
        // the chapter whose file is not in the archive.
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), asked.size(), 60000);
        QCOMPARE(answers, asked);
        for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
            QVERIFY2(alone.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(alone.value(it.key()).plainText(), it.value().plainText());
            QCOMPARE(alone.value(it.key()).sentenceOffsets(), it.value().sentenceOffsets());
        }
        if (file.endsWith("kinds.epub")) {
            // "First of all. " is 14 characters, so the second sentence starts at 14. "Then more."
            // adds 10, and the next paragraph starts at 24 with no separator counted between the
            // two. Offsets run through the whole chapter and do not restart at a paragraph.
            QCOMPARE(alone.value("OEBPS/x.xhtml").sentenceOffsets(), QList<int>({0, 14, 24}));
            QCOMPARE(alone.value("OEBPS/h.html").plainText(), QString::fromUtf8("Caf\u00e9 au lait. Noir."));
            QVERIFY(alone.value("OEBPS/s.svg").plainText().contains("Drawn words."));
            QVERIFY(alone.value("OEBPS/p.png").plainText().isEmpty());
            // The entry has a type that cannot be shown and names the XHTML item as its fallback,
            // so its paragraphs are those of the fallback and not the bytes of the file itself.
            QVERIFY(alone.value("OEBPS/u.bin").plainText().contains("First of all."));
        }
    }
    // A path that is no chapter has no paragraphs, and nothing is read.
    EpubDataModel model;
    QSignalSpy ready(&model, &EpubDataModel::dataReady);
    // The last book is the one written above. Its package file is in the archive but not in the
    // spine, which makes it a real path that is no chapter.
    model.setSource(QUrl::fromLocalFile(books.last()));
    QVERIFY(ready.wait(20000) || ready.count() > 0);
    QSignalSpy text(&model, &EpubDataModel::paragraphsReady);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error in requestParagraphs: .*OEBPS/content.opf"));
    model.requestParagraphs("OEBPS/content.opf");
    QVERIFY(text.wait(20000) || text.count() > 0);
    QCOMPARE(text.at(0).at(0).toString(), QString("OEBPS/content.opf"));
    QVERIFY(text.at(0).at(1).value<ParagraphData>().plainText().isEmpty());
}

void TestEpubDataModel::pagesWithoutParagraphs_data()
{
    QTest::addColumn<QString>("book");
    // The table carries only the path of each book. The files are written while the table is built
    // and must still be there when the rows run, which the directory shared by the whole class
    // provides.
    QTest::newRow("sample") << EpubTest::writeEpub(m_dir, "pages-sample.epub", EpubTest::sampleBook());
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("OEBPS/content.opf");
    entries["OEBPS/content.opf"] =
        "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata/><manifest>"
        "<item id=\"x\" href=\"x.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"s\" href=\"s.svg\" media-type=\"image/svg+xml\"/>"
        "<item id=\"h\" href=\"h.html\" media-type=\"text/html\"/>"
        "</manifest><spine><itemref idref=\"x\"/><itemref idref=\"s\"/><itemref idref=\"h\"/></spine></package>";
    entries["OEBPS/x.xhtml"] = EpubTest::chapter("X", "<p>First of all. Then more.</p><p>A second one.</p>");
    entries["OEBPS/s.svg"] = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><text>Drawn words. Two."
                             "</text></svg>";
    entries["OEBPS/h.html"] = "<html><body><p>Caf\xC3\xA9 au lait. Noir.</p></body></html>";
    QTest::newRow("document, drawing, HTML") << EpubTest::writeEpub(m_dir, "pages-kinds.epub", entries);
}

// A model told to serve its pages without their paragraphs serves the same
// pages, clips and types, with no paragraphs; the paragraphs asked for alone
// are those the pages came with before.
void TestEpubDataModel::pagesWithoutParagraphs()
{
    QFETCH(QString, book);
    // Loads the row's book the same way into either model. The spy is local, so it has to exist
    // before setSource and is gone once the book is ready.
    const auto open = [&book](EpubDataModel &model) {
        model.setBookLanguage("en");
        QSignalSpy ready(&model, &EpubDataModel::dataReady);
        model.setSource(QUrl::fromLocalFile(book));
        return ready.wait(20000) || ready.count() > 0;
    };
    EpubDataModel withText;
    QVERIFY(withText.pagesWithParagraphs());
    EpubDataModel withoutText;
    QSignalSpy changed(&withoutText, &EpubDataModel::pagesWithParagraphsChanged);
    // Set before the book is opened. The second call with the same value must stay silent, hence
    // one signal for two calls.
    withoutText.setPagesWithParagraphs(false);
    withoutText.setPagesWithParagraphs(false);
    QCOMPARE(changed.count(), 1);
    QVERIFY(open(withText));
    QVERIFY(open(withoutText));

    QHash<QString, EpubChapterParseNode> pages, bare;
    QHash<QString, ParagraphData> alone;
    connect(&withText, &EpubDataModel::chapterReady, &withText,
            [&](const QString &path, const EpubChapterParseNode &node) { pages.insert(path, node); });
    connect(&withoutText, &EpubDataModel::chapterReady, &withoutText,
            [&](const QString &path, const EpubChapterParseNode &node) { bare.insert(path, node); });
    connect(&withoutText, &EpubDataModel::paragraphsReady, &withoutText,
            [&](const QString &path, const ParagraphData &data) { alone.insert(path, data); });
    const int count = withText.chaptersCount();
    QVERIFY(count >= 3);
    for (int i = 0; i < count; ++i) {
        const QString path = withText.chapterPathForSpineIndex(i);
        withText.requestData(path);
        withoutText.requestData(path);
        withoutText.requestParagraphs(path);
    }
    // The hashes are keyed by path, so they reach the count only when each chapter has been
    // answered. The three are awaited one by one because two models work at the same time.
    QTRY_COMPARE_WITH_TIMEOUT(pages.size(), count, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(bare.size(), count, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(alone.size(), count, 20000);
    // The pages carry each model's own token: compared without it.
    const auto withoutNonce = [](QByteArray content) {
        // The token occurs in two forms, quoted inside the content policy and as an attribute of
        // script elements. Both become the same word, so what still differs after that is a real
        // difference between the pages.
        static const QRegularExpression nonce("'nonce-[0-9a-f]+'|nonce=\"[0-9a-f]+\"");
        return QString::fromUtf8(content).replace(nonce, "NONCE");
    };
    int withSentences = 0;
    for (int i = 0; i < count; ++i) {
        const QString path = withText.chapterPathForSpineIndex(i);
        const EpubChapterParseNode page = pages.value(path);
        const EpubChapterParseNode without = bare.value(path);
        QCOMPARE(without.statusCode, page.statusCode);
        QCOMPARE(without.mimeType, page.mimeType);
        QCOMPARE(without.error, page.error);
        QCOMPARE(without.smilEntries, page.smilEntries);
        QCOMPARE(withoutNonce(without.content), withoutNonce(page.content));
        QVERIFY2(without.paragraphData.plainText().isEmpty(), qPrintable(path));
        QVERIFY(without.paragraphData.sentenceOffsets().isEmpty());
        QCOMPARE(alone.value(path).plainText(), page.paragraphData.plainText());
        QCOMPARE(alone.value(path).sentenceOffsets(), page.paragraphData.sentenceOffsets());
        if (!page.paragraphData.sentenceOffsets().isEmpty())
            ++withSentences;
    }
    // Keeps the comparisons above from passing on empty lists alone: each chapter of each row must
    // have had at least one sentence in its full page.
    QCOMPARE(withSentences, count);
}

void TestEpubDataModel::corpusBooks()
{
    QDirIterator it(SampleBooks::path("epub"), {"*.epub"});
    int books = 0;
    while (it.hasNext()) {
        const QString file = it.next();
        ++books;
        EpubDataModel model;
        QAbstractItemModelTester tester(&model);
        QStringList log;
        record(model, log);
        QSharedPointer<PdfBookmarkNode> toc;
        connect(&model, &EpubDataModel::tocReady, &model, [&toc](QSharedPointer<PdfBookmarkNode> t) { toc = t; });
        model.setSource(QUrl::fromLocalFile(file));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("statisticsReady"), 20000);
        // The same exact sequence as for the small book. An error anywhere in a sample book would
        // show up as an extra or replaced entry, so this also says that the books load without
        // one.
        QCOMPARE(log, QStringList({"sourceChanged", "reset", "metadataChanged", "tocReady", "dataReady", "statisticsReady"}));
        QVERIFY2(model.chaptersCount() > 0, qPrintable(file));
        QVERIFY2(toc && !toc->children.isEmpty(), qPrintable(file));
        QCOMPARE(model.characterCountsPerChapter().size(), model.chaptersCount());
        QVERIFY(model.totalCharacterCount() > 0);
        if (file.endsWith("moby-dick-mo.epub")) {
            QVERIFY(!model.mediaOverlayChapters().isEmpty());
            // The chapter is taken from the model's own list of chapters with overlays, so the
            // test does not depend on where in the book the narration begins.
            const int chapter = model.mediaOverlayChapters().first();
            EpubChapterParseNode node;
            connect(&model, &EpubDataModel::chapterReady, &model,
                    [&node](const QString &, const EpubChapterParseNode &n) { node = n; });
            model.requestData(model.chapterPathForSpineIndex(chapter));
            QTRY_COMPARE(node.statusCode, 200);
            QVERIFY(!node.smilEntries.isEmpty());
            QVERIFY(node.smilEntries.first().isValid());
        }
    }
    // An empty or misplaced sample directory would leave the loop without a single round, and the
    // test would pass with nothing checked.
    QVERIFY(books > 0);
}

namespace {

// A book of 2000 short chapters, as the reader gets from long serials.
QString writeLargeBook(const QTemporaryDir &dir)
{
    QMap<QString, QByteArray> entries;
    entries.insert("META-INF/container.xml", EpubTest::container("OEBPS/content.opf"));
    QByteArray manifest, spine, nav;
    for (int i = 0; i < 2000; ++i) {
        const QByteArray id = "c" + QByteArray::number(i);
        const QByteArray href = "Text/ch" + QByteArray::number(i) + ".xhtml";
        manifest += "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
        nav += "<li><a href=\"" + href + "\">Chapter " + QByteArray::number(i) + "</a></li>";
        QByteArray body;
        // Chapters have 3 to 9 paragraphs in a cycle of seven, and each names its own number and
        // its chapter's. An answer delivered under the wrong path would therefore differ in its
        // text.
        for (int p = 0; p < 3 + i % 7; ++p)
            body += "<p>Paragraph " + QByteArray::number(p) + " of chapter " + QByteArray::number(i)
                    + ". It has two sentences.</p>\n";
        entries.insert("OEBPS/" + href, EpubTest::chapter("Chapter " + QByteArray::number(i), body));
    }
    entries.insert("OEBPS/content.opf",
                   "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata>"
                   "<dc:title xmlns:dc=\"http://purl.org/dc/elements/1.1/\">Serial</dc:title></metadata><manifest>"
                   "<item id=\"nav\" href=\"nav.xhtml\" properties=\"nav\" media-type=\"application/xhtml+xml\"/>"
                       + manifest + "</manifest><spine>" + spine + "</spine></package>");
    entries.insert("OEBPS/nav.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><nav epub:type=\"toc\" "
                                      "xmlns:epub=\"http://www.idpf.org/2007/ops\"><ol>"
                                          + nav + "</ol></nav></body></html>");
    return EpubTest::writeEpub(dir, "large.epub", entries);
}

} // namespace

// Every entry of a long book, as the model serves it from the book's one open
// archive, is what a read that opens the file for itself answers.
void TestEpubDataModel::everyEntryOfALargeBook()
{
    const QString file = writeLargeBook(m_dir);
    const QUrl url = QUrl::fromLocalFile(file);
    EpubDataModel model;
    model.setBookLanguage("en");
    QSignalSpy ready(&model, &EpubDataModel::dataReady);
    model.setSource(url);
    QVERIFY(ready.wait(20000));
    QCOMPARE(model.chaptersCount(), 2000);
    QCOMPARE(model.spineIndexForChapterPath("OEBPS/Text/ch1234.xhtml"), 1234);
    // The navigation document is in the manifest but not in the spine, so it has no chapter index
    // even though it can be requested by path.
    QCOMPARE(model.spineIndexForChapterPath("OEBPS/nav.xhtml"), -1);
    QCOMPARE(model.getChapterIndexAndFragmentFromHref("OEBPS/Text/ch1999.xhtml#end").chapterIndex(), 1999);

    QStringList paths;
    {
        // The path list comes from the archive itself, so entries such as the container and the
        // package are requested too. The braces close this reader before the model is put to work.
        const Helpers::QZipReader zip(file);
        for (const auto &info : zip.fileInfoList())
            paths << info.path;
    }
    paths << "OEBPS/Text/missing.xhtml";
    // Chapters of the spine and the other entries alternate in the archive:
    // the two are read apart, and several chapters at once, yet every answer
    // comes back in the order it was asked for.
    QHash<QString, EpubChapterParseNode> served;
    QStringList answered;
    connect(&model, &EpubDataModel::chapterReady, &model,
            [&served, &answered](const QString &path, const EpubChapterParseNode &node) {
                served.insert(path, node);
                answered << path;
            });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error in requestData: .*missing.xhtml"));
    for (const QString &path : std::as_const(paths))
        model.requestData(path);
    QTRY_COMPARE_WITH_TIMEOUT(served.size(), paths.size(), 60000);
    // The hash above shows that each path was answered, and this list that the answers kept the
    // order of the requests, the missing file at the end included.
    QCOMPARE(answered, paths);

    // The reader's scripts carry the model's own token.
    const QByteArray first = served.value("OEBPS/Text/ch0.xhtml").content;
    const qsizetype at = first.indexOf("'nonce-");
    QVERIFY(at > 0);
    // The opening mark is 7 characters long, so the token starts at at + 7 and its length is the
    // position of the closing quote minus at minus 7. With at = 100 and the quote at 139 that is
    // 32.
    const QString nonce = QString::fromLatin1(first.mid(at + 7, first.indexOf('\'', at + 7) - at - 7));
    QCOMPARE(nonce.size(), 32);

    const EpubUtils::OpfMetadata package = EpubUtils::parseEpubArchive(url);
    const Helpers::QZipReader zip(file);
    for (const QString &path : std::as_const(paths)) {
        EpubUtils::ReadEpubArchiveOptions options;
        options.bookUrl = url;
        options.chapterPath = path;
        // Goes from path to manifest id to manifest item. For the missing path both lookups fall
        // back to a default value, so the direct read gets an empty item and has to come to the
        // same 404 as the model.
        options.manifestContents = package.manifest.value(package.manifestIdsByHref.value(path));
        options.manifest = package.manifest;
        options.languageCode = "en";
        options.isSpineItem = package.chapterPaths.contains(path);
        // The token differs from model to model and is written into the pages. Handing the model's
        // own to the direct read is what makes a byte for byte comparison possible.
        options.scriptNonce = nonce;
        const EpubChapterParseNode expected = EpubUtils::readEpubArchive(options);
        const EpubChapterParseNode node = served.value(path);
        // Compared with == so that a failure prints the path of the entry, which says more here
        // than the start of two long pages.
        QVERIFY2(node.content == expected.content, qPrintable(path));
        QCOMPARE(node.statusCode, expected.statusCode);
        QCOMPARE(node.error, expected.error);
        QCOMPARE(node.mimeType, expected.mimeType);
        QCOMPARE(node.paragraphData.plainText(), expected.paragraphData.plainText());
        QCOMPARE(node.paragraphData.sentenceOffsets(), expected.paragraphData.sentenceOffsets());
        QCOMPARE(node.smilEntries, expected.smilEntries);
        // What is neither a chapter of the spine nor a document that gets the
        // script policy (HTML, XHTML, SVG, other XML) is served as the archive
        // holds it.
        const bool document = node.mimeType.contains("xml") || node.mimeType.contains("html")
                              || node.mimeType.contains("svg");
        if (!options.isSpineItem && !document && expected.statusCode == 200)
            QCOMPARE(node.content, zip.fileData(path));
    }
    QCOMPARE(served.value("OEBPS/Text/missing.xhtml").statusCode, 404);
    // 7 % 7 is 0, so chapter 7 has three paragraphs, numbered 0 to 2, and this is its last one. It
    // guards against pages that agree with each other but are cut short.
    QVERIFY(served.value("OEBPS/Text/ch7.xhtml").content.contains("Paragraph 2 of chapter 7."));
}

void TestEpubDataModel::destroyWhileWorking()
{
    const QString file = EpubTest::writeEpub(m_dir, "destroy.epub", EpubTest::sampleBook());
    for (int i = 0; i < 5; ++i) {
        auto *model = new EpubDataModel;
        QSignalSpy ready(model, &EpubDataModel::dataReady);
        model->setSource(QUrl::fromLocalFile(file));
        model->requestData("OEBPS/Text/ch1.xhtml");
        // Rounds 1 and 3 delete the model after the package is read, when the chapter or the
        // statistics may still be in work. Rounds 0, 2 and 4 delete it straight after the calls,
        // with the package itself possibly still being read.
        if (i % 2)
            QVERIFY(ready.wait());
        delete model; // waits for its pool and its statistics worker
    }
}

// Starts the tests under a QCoreApplication, which gives the event loop that queued signals need
// but no windowing. The moc file is included after it because the class with Q_OBJECT is defined
// in a source file and not in a header.
QTEST_GUILESS_MAIN(TestEpubDataModel)
#include "tst_epubdatamodel.moc"
