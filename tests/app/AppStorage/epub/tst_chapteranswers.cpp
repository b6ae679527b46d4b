// What the chapter reader answers, held against answers recorded once in
// tests/data/epub/chapter-answers.txt: for every entry of a set of books, the
// served bytes, the chapter's plain text and its sentence starts; and for the
// chapters' text as one long text, the sentence starts in many languages.
// The chapter reader and the sentence splitter are tuned for speed; this is
// what keeps every answer the same while they are.
//
// PAPERLOOM_WRITE_CHAPTER_ANSWERS=<file> writes the answers of this build
// into <file> instead of comparing (done once, on the code the answers are
// meant to hold).

#include "coreutils.h"
#include "epubtestbooks.h"
#include "epubutils.h"
#include "qzip/qzip.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtTest>

using namespace EpubUtils;

namespace {

const QString kNonce = QStringLiteral("0123456789abcdef0123456789abcdef");

// The languages the long texts are split in: every rule set of its own, and
// codes that reach one through the fallback table or not at all.
const QStringList kLanguages = {"am", "ar", "bg", "bn", "ca", "da", "de", "el", "en", "es", "fi",
                                "fr", "gu", "hi", "hy", "it", "ja", "kk", "kn", "ml", "mr", "my",
                                "nl", "pa", "pl", "pt", "ru", "sk", "ta", "te", "uk", "zh", "pt-BR", ""};

QString dataDir()
{
    return QStringLiteral(PAPERLOOM_TEST_DATA_DIR);
}

QByteArray shortHash(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16);
}

QByteArray offsetsText(const QList<int> &offsets)
{
    QByteArray text;
    text.reserve(offsets.size() * 6);
    for (const int o : offsets) {
        text += QByteArray::number(o);
        text += ',';
    }
    return text;
}

// The book of 2000 short chapters that the serving benchmark reads.
QString writeSerial(const QTemporaryDir &dir)
{
    return EpubTest::writeEpub(dir, "2000-chapters.epub", EpubTest::manyChaptersEntries());
}

QString languageOf(const QString &book)
{
    if (book.contains("arabic"))
        return QStringLiteral("ar");
    if (book.contains("page-blanche"))
        return QStringLiteral("fr");
    return QStringLiteral("en");
}

// The answer lines of one book: one per entry of the archive, then one per
// language for the text of its spine chapters split as one long text.
QByteArrayList answersOf(const QString &label, const QString &file)
{
    QByteArrayList lines;
    const QUrl url = QUrl::fromLocalFile(file);
    const OpfMetadata opf = parseEpubArchive(url);
    QStringList entries;
    {
        const Helpers::QZipReader zip(file);
        for (const auto &info : zip.fileInfoList())
            if (info.isFile)
                entries << info.path;
    }
    entries.sort();
    auto archive = std::make_shared<EpubArchive>(url);
    QString bookText;
    for (const QString &path : std::as_const(entries)) {
        ReadEpubArchiveOptions options;
        options.bookUrl = url;
        options.chapterPath = path;
        options.manifestContents = opf.manifest.value(opf.manifestIdsByHref.value(path));
        options.manifest = opf.manifest;
        if (!options.manifestContents.mediaOverlay.isEmpty())
            options.smilPath = opf.manifest.value(options.manifestContents.mediaOverlay).href;
        options.languageCode = languageOf(label);
        options.isFixedLayout = opf.isFixedLayout;
        options.isSpineItem = opf.chapterPaths.contains(path);
        options.scriptNonce = kNonce;
        options.archive = archive;
        const EpubChapterParseNode node = readEpubArchive(options);
        const QString plain = node.paragraphData.plainText();
        lines << label.toUtf8() + '\t' + path.toUtf8() + '\t' + QByteArray::number(node.statusCode) + '\t'
                     + node.mimeType.toUtf8() + '\t' + shortHash(node.content) + '\t' + shortHash(plain.toUtf8())
                     + '\t' + shortHash(offsetsText(node.paragraphData.sentenceOffsets())) + '\t'
                     + QByteArray::number(node.paragraphData.sentenceOffsets().size()) + '\t'
                     + QByteArray::number(node.smilEntries.size());
        if (options.isSpineItem) {
            // Paragraphs apart, as the reader keeps them, and sometimes run
            // together on one line.
            const QMap<int, QString> paragraphs = extractParagraphsFromXhtml(archive->fileData(path));
            int n = 0;
            for (const QString &p : paragraphs)
                bookText += p + ((++n % 5) == 0 ? QStringLiteral(" ") : QStringLiteral("\n\n"));
        }
    }
    // The serial's own text is one sentence pattern over and over: one
    // language is enough for it.
    const QStringList languages = label == QLatin1String("2000-chapters") ? QStringList{"en"} : kLanguages;
    for (const QString &language : languages) {
        const QList<int> offsets = CoreUtils::sentencesFromChapter(bookText, language, 0);
        lines << "split\t" + label.toUtf8() + '\t' + language.toUtf8() + '\t' + shortHash(offsetsText(offsets)) + '\t'
                     + QByteArray::number(offsets.size()) + '\t' + QByteArray::number(bookText.size());
    }
    return lines;
}

} // namespace

class TestChapterAnswers : public QObject
{
    Q_OBJECT

private slots:
    void answersAreAsRecorded_data();
    void answersAreAsRecorded();

private:
    QTemporaryDir m_dir;
};

void TestChapterAnswers::answersAreAsRecorded_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("file");
    QTest::newRow("2000-chapters") << "2000-chapters" << writeSerial(m_dir);
    QTest::newRow("childrens-literature") << "childrens-literature" << dataDir() + "/zip/childrens-literature.epub";
    QTest::newRow("regime-anticancer-arabic")
        << "regime-anticancer-arabic" << dataDir() + "/zip/regime-anticancer-arabic.epub";
    // The larger sample books.
    for (const char *name :
         {"moby-dick", "page-blanche", "georgia-cfi", "internallinks", "wasteland-otf-obf", "moby-dick-mo"})
        QTest::newRow(name) << QString::fromLatin1(name) << SampleBooks::path(QStringLiteral("epub/%1.epub").arg(name));
}

void TestChapterAnswers::answersAreAsRecorded()
{
    QFETCH(QString, label);
    QFETCH(QString, file);
    QVERIFY(QFileInfo::exists(file));
    const QByteArrayList ours = answersOf(label, file);

    const QString writeTo = qEnvironmentVariable("PAPERLOOM_WRITE_CHAPTER_ANSWERS");
    if (!writeTo.isEmpty()) {
        QFile out(writeTo);
        QVERIFY(out.open(QIODevice::Append));
        out.write(ours.join('\n') + '\n');
        return;
    }

    QFile recorded(dataDir() + "/epub/chapter-answers.txt");
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QByteArrayList expected;
    const QByteArray prefix = label.toUtf8() + '\t';
    const QByteArray splitPrefix = "split\t" + prefix;
    for (const QByteArray &line : recorded.readAll().split('\n'))
        if (line.startsWith(prefix) || line.startsWith(splitPrefix))
            expected << line;
    QVERIFY2(!expected.isEmpty(), qPrintable("no recorded answers for " + label));
    QCOMPARE(ours.size(), expected.size());
    for (qsizetype i = 0; i < ours.size(); ++i)
        QCOMPARE(ours.at(i), expected.at(i));
}

QTEST_GUILESS_MAIN(TestChapterAnswers)
#include "tst_chapteranswers.moc"
