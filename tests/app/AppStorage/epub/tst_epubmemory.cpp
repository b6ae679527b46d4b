/*
 * Builds small EPUB archives whose entries inflate enormously, then measures what reading them
 * costs and checks how they are answered. The two peak tests write a book to a temporary directory
 * and start this same executable again with one slot's name as its argument. Environment variables
 * carry the book's path and the work to do, and the child slot answers with plain lines on
 * standard output that the parent parses. The names of the variables, the slot names and the line
 * formats are therefore a contract between each parent and its child. The admission test runs in
 * this process instead, on one set of entries that its rows also take their expected sizes from.
 */
#include "AppStorage/epub/epubutils.h"
#include "epubtestbooks.h"
#include "models/epubdatamodel.h"
#include "rawzip.h"

#include <QtCore/QProcess>
#include <QtTest/QtTest>

#include <cstdio>
#include <thread>
#include <vector>

// What one book can make the program hold. Each case writes a book whose
// chapters inflate far beyond their packed size, and a process of its own
// reads its chapters as the reader does (several at once) and counts them
// as the statistics pass does, then tells its peak resident memory (the
// high-water mark the kernel keeps for it).
class TestEpubMemory : public QObject
{
    Q_OBJECT

    static QString chapterPath(int i) { return QStringLiteral("OEBPS/c%1.xhtml").arg(i); }

    // A chapter of about `size` bytes of paragraphs: it packs to a few hundred
    // kilobytes per hundred megabytes.
    static QByteArray bigChapter(qint64 size)
    {
        // One paragraph is 72 bytes, so a chapter of 20 MiB repeats it about 291,000 times; the
        // repetition is what lets it pack so small.
        const QByteArray paragraph = "<p>All work and no play makes a very long chapter. Again and again.</p>\n";
        QByteArray body;
        // The loop below overshoots the size by less than one paragraph, so this one reservation
        // covers the whole body and it never has to grow and be copied.
        body.reserve(size + paragraph.size());
        while (body.size() < size)
            body += paragraph;
        return EpubTest::chapter("big", body);
    }

    // A size of 0 stands for a small ordinary chapter. Chapter i has the id "c" plus i and lies at
    // chapterPath(i); readBookAndTellPeak builds the same ids and paths by itself, so the two must
    // change together.
    static QString writeBook(const QTemporaryDir &dir, const QList<qint64> &chapterSizes)
    {
        QMap<QString, QByteArray> entries;
        entries["META-INF/container.xml"] = EpubTest::container("OEBPS/content.opf");
        QByteArray manifest, spine;
        for (int i = 0; i < chapterSizes.size(); ++i) {
            const QByteArray id = "c" + QByteArray::number(i);
            // The href is relative to the package document in OEBPS, while the archive entry below
            // needs the full path: "c1.xhtml" here is "OEBPS/c1.xhtml" there.
            manifest += "<item id=\"" + id + "\" href=\"c" + QByteArray::number(i)
                        + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
            spine += "<itemref idref=\"" + id + "\"/>";
            entries[chapterPath(i)] = chapterSizes.at(i) > 0
                                          ? bigChapter(chapterSizes.at(i))
                                          : EpubTest::chapter("small", "<p>A chapter of a real size.</p>");
        }
        entries["OEBPS/content.opf"] = "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
                                       "version=\"3.0\"><metadata/><manifest>"
                                       + manifest + "</manifest><spine>" + spine + "</spine></package>";
        return EpubTest::writeEpub(dir, QStringLiteral("book.epub"), entries);
    }

    // ---- books whose other documents and files inflate far beyond their size

    using BookMaker = std::function<QByteArray()>;

    // The item c1 is declared here for every book, but nothing puts it in the spine: the caller's
    // spine text has to hold its itemref. The attributes are pasted directly after "<spine", so
    // they must begin with a space.
    static QByteArray package(const QByteArray &manifest, const QByteArray &spine,
                              const QByteArray &spineAttributes = QByteArray())
    {
        return "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
               "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Big</dc:title></metadata><manifest>"
               "<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
               + manifest + "</manifest><spine" + spineAttributes + ">" + spine + "</spine></package>";
    }

    // A book of one small chapter whose package has the given manifest items
    // and spine besides, with further entries.
    static QByteArray bookOf(const QByteArray &manifest, const QByteArray &spine,
                             const QList<RawZip::RawEntry> &entries, const QByteArray &spineAttributes = QByteArray())
    {
        // The mimetype entry comes first and uncompressed, as the EPUB container format asks. The
        // itemref of c1 goes in front of the caller's spine items, so the book has at least one
        // readable chapter whatever the caller adds.
        QList<RawZip::RawEntry> all{
            RawZip::stored("mimetype", "application/epub+zip"),
            RawZip::stored("META-INF/container.xml", EpubTest::container("OEBPS/content.opf")),
            RawZip::stored("OEBPS/content.opf",
                           package(manifest, "<itemref idref=\"c1\"/>" + spine, spineAttributes)),
            RawZip::stored("OEBPS/c1.xhtml", EpubTest::chapter("One", "<p id=\"p\">A chapter of a real size.</p>"))};
        all += entries;
        return RawZip::zipOf(all);
    }

    // Rounds down, so the repeated part never exceeds the bytes asked for; the head and tail come
    // on top. The unit must not be empty, as its length is the divisor.
    static qint64 countFor(qint64 bytes, const QByteArray &unit) { return bytes / unit.size(); }

    // An entry of `bytes` made of one unit again and again.
    static RawZip::RawEntry repeated(const QByteArray &name, const QByteArray &head, const QByteArray &unit,
                                     qint64 bytes, const QByteArray &tail)
    {
        // The generator refers to the caller's unit rather than copying it, so it may only be
        // called while this function runs.
        return RawZip::deflated(name, head, countFor(bytes, unit), [&unit](qint64) { return unit; }, tail);
    }

    // A package of `bytes` whose manifest or spine holds that much.
    static BookMaker packageOf(qint64 bytes, bool manifestItems)
    {
        // The values are captured by copy because the maker runs long after this function has
        // returned: the data slot only stores makers, and a book is built when its own row runs.
        return [bytes, manifestItems] {
            const QByteArray head = "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
                                    "version=\"3.0\"><metadata/><manifest>"
                                    "<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>";
            // Either the manifest is filled with many items or the spine with one itemref over and
            // over; the other part stays minimal, so that a row runs into one bound and not both.
            RawZip::RawEntry opf =
                manifestItems
                    ? RawZip::deflated("OEBPS/content.opf", head, bytes / 48,
                                       [](qint64 i) {
                                           // Each id is different, so a map keyed by id cannot
                                           // fold the items into one. An item takes 55 bytes and
                                           // the count is bytes / 48: for 3 MiB that makes 65,536
                                           // items and about 3.4 MiB of text.
                                           return "<item id=\"i" + QByteArray::number(i).rightJustified(8, '0')
                                                  + "\" href=\"c1.xhtml\" media-type=\"a/b\"/>";
                                       },
                                       "</manifest><spine><itemref idref=\"c1\"/></spine></package>")
                    : repeated("OEBPS/content.opf", head + "</manifest><spine>", "<itemref idref=\"c1\"/>", bytes,
                               "</spine></package>");
            return RawZip::zipOf(
                {RawZip::stored("mimetype", "application/epub+zip"),
                 RawZip::stored("META-INF/container.xml", EpubTest::container("OEBPS/content.opf")), opf,
                 RawZip::stored("OEBPS/c1.xhtml", EpubTest::chapter("One", "<p>A chapter of a real size.</p>"))});
        };
    }

    static BookMaker navigationOf(qint64 bytes)
    {
        // The nav property on the manifest item is what marks this document as the table of
        // contents. One entry is 33 bytes, so 15 MiB hold 476,625 of them, all leading to the same
        // chapter.
        return [bytes] {
            return bookOf("<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>",
                          QByteArray(),
                          {repeated("OEBPS/nav.xhtml",
                                    "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                                    "xmlns:epub=\"http://www.idpf.org/2007/ops\"><body><nav epub:type=\"toc\"><ol>",
                                    "<li><a href=\"c1.xhtml\">x</a></li>", bytes, "</ol></nav></body></html>")});
        };
    }

    static BookMaker ncxOf(qint64 bytes)
    {
        // An NCX is found through the spine's toc attribute, which has to name the id of its
        // manifest item; hence the extra argument, with its leading space.
        return [bytes] {
            return bookOf("<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>", QByteArray(),
                          {repeated("OEBPS/toc.ncx", "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><navMap>",
                                    "<navPoint><navLabel><text>x</text></navLabel><content src=\"c1.xhtml\"/></navPoint>",
                                    bytes, "</navMap></ncx>")},
                          " toc=\"ncx\"");
        };
    }

    static BookMaker encryptionOf(qint64 bytes)
    {
        // Every element names the same font, and that font is not in the archive: only the length
        // of the list matters here.
        return [bytes] {
            return bookOf(QByteArray(), QByteArray(),
                          {repeated("META-INF/encryption.xml",
                                    "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
                                    "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\">",
                                    "<enc:EncryptedData><enc:EncryptionMethod "
                                    "Algorithm=\"http://www.idpf.org/2008/embedding\"/><enc:CipherData>"
                                    "<enc:CipherReference URI=\"OEBPS/f.ttf\"/></enc:CipherData></enc:EncryptedData>",
                                    bytes, "</encryption>")});
        };
    }

    // The chapter's media overlay, of `bytes`.
    static BookMaker mediaOverlayOf(qint64 bytes)
    {
        // The package is written out here instead of coming from bookOf, because the item of c1
        // needs a media-overlay attribute and package() declares that item without one.
        return [bytes] {
            QList<RawZip::RawEntry> entries{
                repeated("OEBPS/c1.smil", "<smil xmlns=\"http://www.w3.org/ns/SMIL\" version=\"3.0\"><body><seq>",
                         "<par><text src=\"c1.xhtml#p\"/><audio src=\"a.mp3\" clipBegin=\"0s\" clipEnd=\"1s\"/></par>",
                         bytes, "</seq></body></smil>")};
            // Each clip points to the fragment "p" of c1.xhtml, so the chapter must keep a
            // paragraph with that id.
            QList<RawZip::RawEntry> all{
                RawZip::stored("mimetype", "application/epub+zip"),
                RawZip::stored("META-INF/container.xml", EpubTest::container("OEBPS/content.opf")),
                RawZip::stored("OEBPS/content.opf",
                               "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
                               "<metadata/><manifest><item id=\"c1\" href=\"c1.xhtml\" "
                               "media-type=\"application/xhtml+xml\" media-overlay=\"s1\"/>"
                               "<item id=\"s1\" href=\"c1.smil\" media-type=\"application/smil+xml\"/></manifest>"
                               "<spine><itemref idref=\"c1\"/></spine></package>"),
                RawZip::stored("OEBPS/c1.xhtml", EpubTest::chapter("One", "<p id=\"p\">A chapter.</p>"))};
            return RawZip::zipOf(all + entries);
        };
    }

    // Files of the book (pictures, sounds, style sheets) of `bytes` each,
    // outside the spine, or in it when `inSpine`.
    static BookMaker filesOf(const QList<std::pair<QByteArray, QByteArray>> &files, qint64 bytes, bool inSpine = false)
    {
        // The list of files is copied into the maker, as the row's temporary list is gone by the
        // time the book is built.
        return [files, bytes, inSpine] {
            QByteArray manifest, spine;
            QList<RawZip::RawEntry> entries;
            int n = 0;
            for (const auto &[href, mediaType] : files) {
                // Counting starts at 1, so the ids are f1, f2 and so on and cannot collide with
                // c1, which bookOf has already declared.
                const QByteArray id = "f" + QByteArray::number(++n);
                manifest += "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"" + mediaType + "\"/>";
                if (inSpine)
                    spine += "<itemref idref=\"" + id + "\"/>";
                // The entry carries the OEBPS/ prefix that the manifest's href leaves out, since
                // hrefs are resolved against the package's own directory.
                entries << RawZip::zeroBomb("OEBPS/" + href, bytes);
            }
            return bookOf(manifest, spine, entries);
        };
    }

    // The book of admittedBeforeReading, made once.
    static const QList<RawZip::RawEntry> &admissionBook()
    {
        // Built on the first call and kept until the process ends, so the returned reference stays
        // valid. The data slot, through entrySize, and every row of the test then see the very
        // same entries, and the large bitmaps are compressed only once.
        static const QList<RawZip::RawEntry> book = makeAdmissionBook();
        return book;
    }
    static QList<RawZip::RawEntry> makeAdmissionBook()
    {
        // Most significant byte first, as PNG stores its numbers: 13 becomes 00 00 00 0d.
        const auto be = [](quint32 value) {
            const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
            return QByteArray(bytes, 4);
        };
        // Least significant byte first, as bitmaps store theirs, in as many bytes as the field is
        // wide: 54 in four bytes becomes 36 00 00 00.
        const auto le = [](quint32 value, int bytes) {
            QByteArray out;
            for (int i = 0; i < bytes; ++i)
                out += char((value >> (8 * i)) & 0xff);
            return out;
        };
        // The signature followed by an IHDR chunk, 33 bytes in all. The chunk's 13 data bytes are
        // width, height, bit depth and four zero bytes for colour type, compression, filter and
        // interlacing; the checksum field is written as zero, not computed.
        const auto pngHeader = [&be](quint32 width, quint32 height, char depth) {
            return QByteArray("\x89PNG\r\n\x1a\n") + be(13) + "IHDR" + be(width) + be(height) + depth
                   + QByteArray(4, '\0') + be(0);
        };
        // Four bytes a pixel make 4 * 4096 * 3968 = 65,011,712 bytes, exactly 62 MiB. The expected
        // costs in admittedBeforeReading_data repeat these dimensions as numbers, so a change here
        // has to be made there too.
        const qint64 width = 4096, height = 3968;
        // A file header of 14 bytes and an info header of 40 give the 54 bytes that both the total
        // size and the pixel offset count in.
        const QByteArray bitmapHeader = "BM" + le(quint32(54 + 4 * width * height), 4) + le(0, 4) + le(54, 4)
                                        + le(40, 4) + le(width, 4) + le(height, 4) + le(1, 2) + le(32, 2)
                                        + le(0, 4) + le(quint32(4 * width * height), 4) + QByteArray(16, '\0');
        const auto bitmapOf = [&](const QByteArray &name) {
            // One unit is one row of pixels, 4 * 4096 = 16,384 zero bytes, repeated height times.
            // The row length is spelled out, so it has to follow the width above.
            return RawZip::deflated(name, bitmapHeader, height, [](qint64) { return QByteArray(4 * 4096, '\0'); },
                                    QByteArray());
        };
        // Its data cut short: it inflates past its header, then fails.
        const auto broken = [](RawZip::RawEntry entry) {
            // Only the packed bytes are cut. The claimed size stays that of the whole entry, so
            // the picture still declares its full cost although its data can no longer be inflated
            // to the end.
            entry.data.truncate(entry.data.size() / 2);
            return entry;
        };
        // Each of the 20 segments takes 65,537 bytes: two for the marker, two for the length and
        // 65,533 of filler, where the length 0xffff counts itself but not the marker. Together
        // they push the frame header to offset 1,310,742, beyond the first 1,048,576 bytes.
        QByteArray deepJpeg = "\xff\xd8";
        for (int i = 0; i < 20; ++i)
            deepJpeg += QByteArray("\xff\xe1\xff\xff") + QByteArray(0xfffd, 'x');
        // The length 5 is given explicitly because the bytes include a zero, at which a plain C
        // string would end. The next four bytes declare 65,000 by 65,000 pixels (0xfde8 each).
        deepJpeg += QByteArray("\xff\xc0\x00\x11\x08", 5) + QByteArray("\xfd\xe8\xfd\xe8", 4) + QByteArray(12, '\0');
        // The running numbers after the header compress far less well than zeros would, so the
        // half that is left after the cut is long enough to hold the 33 header bytes and still
        // fails later on.
        RawZip::RawEntry spinePicture = broken(RawZip::deflated(
            "OEBPS/spine.png", pngHeader(1000, 800, 8), 1 << 16, [](qint64 i) { return QByteArray::number(i); },
            QByteArray()));
        // Only c1 and spine.png are in the spine; the other files can be asked for as resources
        // alone. huge.png is 1,041 bytes yet declares 400 million pixels, which sets its packed
        // size and its decoded size as far apart as possible. deep.jpg has a repeat count of 0:
        // its whole content is the head.
        return {RawZip::stored("mimetype", "application/epub+zip"),
                RawZip::stored("META-INF/container.xml", EpubTest::container("OEBPS/content.opf")),
                RawZip::stored("OEBPS/content.opf",
                               package("<item id=\"a\" href=\"huge.png\" media-type=\"image/png\"/>"
                                       "<item id=\"b\" href=\"big.bmp\" media-type=\"image/bmp\"/>"
                                       "<item id=\"c\" href=\"broken.bmp\" media-type=\"image/bmp\"/>"
                                       "<item id=\"d\" href=\"s.css\" media-type=\"text/css\"/>"
                                       "<item id=\"e\" href=\"deep.jpg\" media-type=\"image/jpeg\"/>"
                                       "<item id=\"f\" href=\"spine.png\" media-type=\"image/png\"/>",
                                       "<itemref idref=\"c1\"/><itemref idref=\"f\"/>")),
                RawZip::stored("OEBPS/c1.xhtml", EpubTest::chapter("One", "<p id=\"p\">A chapter of a real size.</p>")),
                RawZip::stored("OEBPS/huge.png", pngHeader(20000, 20000, 1) + be(1000) + "IDAT" + QByteArray(1000, 'x')),
                bitmapOf("OEBPS/big.bmp"), broken(bitmapOf("OEBPS/broken.bmp")),
                RawZip::stored("OEBPS/s.css", "p { margin: 0 }\n"),
                RawZip::deflated("OEBPS/deep.jpg", deepJpeg, 0, [](qint64) { return QByteArray(); }, QByteArray()),
                spinePicture};
    }

    // The size the archive declares for an entry, looked up by its full path. An unknown name
    // gives -1, which no entry's cost can equal, so a misspelt path makes its row fail instead of
    // passing unnoticed.
    static qint64 entrySize(const QString &name)
    {
        for (const RawZip::RawEntry &entry : admissionBook()) {
            if (entry.name == name.toUtf8())
                return entry.claimedSize;
        }
        return -1;
    }

private slots:
    // What one document or file of a book may make the program hold, in a
    // process of its own that opens the book as the reader does (the
    // package, its contents and the list of encrypted files) and asks for
    // entries as the reader page does, keeping every answer as the web
    // engine would while it serves them. Each row is a small file that
    // inflates to a hundred megabytes or more, or past one of the counts;
    // it is refused, or read without the part, and never costs the program
    // more than a few hundred megabytes.
    void peakMemoryOfAPart_data()
    {
        // The makers are only stored here and not run, so listing the rows builds none of the
        // large books.
        QTest::addColumn<BookMaker>("make");
        QTest::addColumn<QStringList>("requests"); // paths; "?picture": the entry itself
        QTest::addColumn<QStringList>("expected"); // lines the child prints
        QTest::addColumn<QString>("warning");
        const qint64 mb = qint64(1) << 20;
        // Expected lines are compared with whole lines of the child's output, so this includes the
        // "error " that the child prints in front of the message.
        const QString tooLarge = QStringLiteral("error This book is too large to open");
        QTest::newRow("package of 200 MB") << packageOf(200 * mb, false) << QStringList()
                                           << QStringList{tooLarge} << "The book's package is too large";
        // 15 MiB hold 748,982 itemrefs of 21 bytes. The error shown is the same as for the 200 MB
        // package; only the warning tells that the count was the reason and not the size, so this
        // book has to stay below the size bound.
        QTest::newRow("spine items past the bound") << packageOf(15 * mb, false) << QStringList()
                                                    << QStringList{tooLarge} << "more spine items than a book has";
        QTest::newRow("manifest items past the bound") << packageOf(3 * mb, true) << QStringList()
                                                       << QStringList{tooLarge} << "more manifest items than a book has";
        // A refused table of contents must not cost the reader the book: the chapter is still
        // counted and the contents are merely empty. The same is expected of the NCX and of the
        // list of encrypted files below.
        QTest::newRow("navigation document of 200 MB")
            << navigationOf(200 * mb) << QStringList() << QStringList{"chapters 1", "toc 0"}
            << "table of contents is too large";
        QTest::newRow("contents entries past the bound, navigation document")
            << navigationOf(15 * mb) << QStringList() << QStringList{"chapters 1", "toc 0"} << "entries, the book is read without it";
        QTest::newRow("NCX of 200 MB") << ncxOf(200 * mb) << QStringList() << QStringList{"chapters 1", "toc 0"}
                                       << "table of contents is too large";
        QTest::newRow("contents entries past the bound, NCX")
            << ncxOf(15 * mb) << QStringList() << QStringList{"chapters 1", "toc 0"} << "entries, the book is read without it";
        QTest::newRow("list of encrypted files of 200 MB")
            << encryptionOf(200 * mb) << QStringList() << QStringList{"chapters 1", "fonts 0"}
            << "list of encrypted files is too large";
        QTest::newRow("media overlay past its size")
            << mediaOverlayOf(30 * mb) << QStringList{"OEBPS/c1.xhtml"}
            << QStringList{"status OEBPS/c1.xhtml 200", "clips OEBPS/c1.xhtml 0"} << "media overlay is too large";
        // 15 MiB hold 189,501 clips of 83 bytes: few enough bytes to get past the size check that
        // stops the 30 MB row, but too many clips. In both rows the chapter itself is still
        // served, with status 200.
        QTest::newRow("media overlay clips past the bound")
            << mediaOverlayOf(15 * mb) << QStringList{"OEBPS/c1.xhtml"}
            << QStringList{"status OEBPS/c1.xhtml 200", "clips OEBPS/c1.xhtml 0"} << "clips, the chapter is read without it";
        // Four at once, because the child keeps every answer: served whole, they would add up to
        // 1,000 MB. The size in the warning counts 1,048,576 bytes to the megabyte, so 250 * mb
        // reads as 250.0 MB.
        QTest::newRow("four pictures of 250 MB")
            << filesOf({{"a.png", "image/png"}, {"b.png", "image/png"}, {"c.png", "image/png"}, {"d.png", "image/png"}},
                       250 * mb)
            << QStringList{"OEBPS/a.png", "OEBPS/b.png", "OEBPS/c.png", "OEBPS/d.png"}
            << QStringList{"status OEBPS/a.png 413", "status OEBPS/b.png 413", "status OEBPS/c.png 413",
                           "status OEBPS/d.png 413"}
            << "Picture is too large to show: OEBPS/a.png (250.0 MB";
        QTest::newRow("sound of 250 MB") << filesOf({{"s.mp3", "audio/mpeg"}}, 250 * mb) << QStringList{"OEBPS/s.mp3"}
                                         << QStringList{"status OEBPS/s.mp3 413"}
                                         << "Sound is too large to play: OEBPS/s.mp3 (250.0 MB";
        QTest::newRow("style sheet of 250 MB") << filesOf({{"s.css", "text/css"}}, 250 * mb)
                                               << QStringList{"OEBPS/s.css"} << QStringList{"status OEBPS/s.css 413"}
                                               << "File is too large to serve: OEBPS/s.css (250.0 MB";
        // Its page is made (without the picture's size); the picture itself
        // is refused when the page asks for it.
        QTest::newRow("picture in the spine of 250 MB")
            << filesOf({{"p.png", "image/png"}}, 250 * mb, true) << QStringList{"OEBPS/p.png", "OEBPS/p.png?picture"}
            << QStringList{"status OEBPS/p.png 200", "status OEBPS/p.png?picture 413"}
            << "Picture is too large to show: OEBPS/p.png (250.0 MB";
    }

    void peakMemoryOfAPart()
    {
        QFETCH(BookMaker, make);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, expected);
        QFETCH(QString, warning);
        QTemporaryDir dir;
        const QString book = dir.filePath(QStringLiteral("book.epub"));
        {
            // The inner block closes the file before its size is checked and before the child
            // opens it; otherwise the end of the book could still sit in the write buffer.
            QFile file(book);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(make()) > 0);
        }
        // Keeps the rows honest: with a packed book under 2 MiB, a high peak can only come from
        // what is inflated or built from it.
        QVERIFY(QFileInfo(book).size() < (qint64(2) << 20));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // This variable is also the switch that makes the child slot run instead of skipping
        // itself.
        env.insert(QStringLiteral("PAPERLOOM_MEMORY_BOOK"), book);
        // One request a line; without requests the value is empty and the child stops after
        // opening the book.
        env.insert(QStringLiteral("PAPERLOOM_MEMORY_REQUESTS"), requests.join(QLatin1Char('\n')));
        child.setProcessEnvironment(env);
        // Qt Test takes a slot's name as an argument and runs that slot alone, so this string must
        // match the slot below.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("openBookAndTellPeak")});
        QVERIFY(child.waitForFinished(300000));
        const QByteArray out = child.readAllStandardOutput();
        const QByteArray err = child.readAllStandardError();
        // Checked before the exit code, which means nothing when the process has crashed or been
        // killed.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QList<QByteArray> lines = out.split('\n');
        // Stays at -1 when the child printed no peak, which the check for a positive value further
        // down turns into a failure.
        qint64 peakKb = -1;
        for (const QByteArray &line : lines) {
            if (line.startsWith("peak-kb "))
                peakKb = line.mid(8).toLongLong();
        }
        qInfo().noquote() << "peak resident memory:" << peakKb / 1024 << "MB";
        // The warning is searched as a part of the output, but these lines must match entirely:
        // "toc 0" is not satisfied by "toc 01" or by a longer line that contains it.
        for (const QString &line : expected)
            QVERIFY2(lines.contains(line.toUtf8()), qPrintable(line + QStringLiteral(" not in:\n") + out));
        // The child's warnings reach its test log, on its output.
        QVERIFY2(out.contains(warning.toUtf8()) || err.contains(warning.toUtf8()),
                 qPrintable(warning + QStringLiteral(" not warned:\n") + out.left(4000)));
        // Without this a missing peak of -1 would slip under the limit in the next check.
        QVERIFY(peakKb > 0);
        // The kernel reports kilobytes, so 300 * 1024 is 300 MB. That bound is for the whole
        // process, Qt and the test itself included.
        QVERIFY2(peakKb < 300 * 1024, qPrintable(QStringLiteral("peak %1 MB").arg(peakKb / 1024)));
    }

    // The child's part of the case above; skipped in an ordinary run.
    void openBookAndTellPeak()
    {
        const QString book = qEnvironmentVariable("PAPERLOOM_MEMORY_BOOK");
        if (book.isEmpty())
            QSKIP("run by peakMemoryOfAPart in a process of its own");
        const QUrl url = QUrl::fromLocalFile(book);
        {
            // The block releases the parsed book before the model below opens it again. The peak
            // still includes this first reading, since a high-water mark does not go down.
            const EpubUtils::OpfMetadata opened = EpubUtils::parseEpubArchive(url);
            if (!opened.error.isEmpty())
                std::printf("error %s\n", qPrintable(opened.error));
            else
                std::printf("chapters %lld\n", static_cast<long long>(opened.chapterPaths.size()));
            // Adds up the children of each node, so the root itself is not counted and a missing
            // table of contents gives 0, just like an empty one. The explicit stack keeps a deeply
            // nested one from using up the call stack.
            qint64 entries = 0;
            std::vector<const PdfBookmarkNode *> pending;
            if (opened.toc)
                pending.push_back(opened.toc.data());
            while (!pending.empty()) {
                const PdfBookmarkNode *node = pending.back();
                pending.pop_back();
                entries += node->children.size();
                for (const auto &child : node->children)
                    pending.push_back(child.data());
            }
            std::printf("toc %lld\nfonts %lld\n", static_cast<long long>(entries),
                        static_cast<long long>(opened.obfuscatedFonts.size()));
            // Standard output is fully buffered when it goes to a pipe, so without the flush these
            // lines would be lost if the part below were killed for its memory.
            std::fflush(stdout);
        }
        const QStringList requests =
            qEnvironmentVariable("PAPERLOOM_MEMORY_REQUESTS").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!requests.isEmpty()) {
            EpubDataModel model;
            bool ready = false;
            // Connected before the source is set, so that the signal cannot be missed however soon
            // the model is ready.
            connect(&model, &EpubDataModel::dataReady, this, [&] { ready = true; });
            model.setSource(url);
            QVERIFY(QTest::qWaitFor([&] { return ready; }, 60000));
            // Every answer is kept, as the web engine keeps what it serves
            // until it has read it.
            QHash<QString, EpubChapterParseNode> answers;
            // The lambda refers to the local hash. The model is declared earlier and so is
            // destroyed after it, but nothing runs the event loop between the two, and the waiting
            // below is where the answers arrive.
            connect(&model, &EpubDataModel::chapterReady, this,
                    [&](const QString &path, const EpubChapterParseNode &node) { answers.insert(path, node); });
            QStringList asked;
            for (const QString &request : requests) {
                // The suffix is this test's own notation and has 8 characters, hence the chop:
                // "OEBPS/p.png?picture" asks for the path "OEBPS/p.png" with the picture flag set.
                const bool picture = request.endsWith(QLatin1String("?picture"));
                const QString path = picture ? request.chopped(8) : request;
                model.requestData(path, picture);
                // Keeps the key each answer will arrive under. A picture's own answer carries the
                // picture query behind its path, so it does not replace the answer for its page in
                // the hash.
                asked << (picture ? path + QLatin1Char('?') + EpubUtils::pictureQuery() : path);
            }
            // Compares the number of different keys with the number of requests, so a row must not
            // ask for the same thing twice: the second answer would overwrite the first and the
            // wait would run out.
            QVERIFY(QTest::qWaitFor([&] { return answers.size() == asked.size(); }, 120000));
            for (qsizetype i = 0; i < requests.size(); ++i) {
                // The list of keys runs parallel to the requests, so the line is printed with the
                // row's own spelling while the answer is looked up under the real key.
                const EpubChapterParseNode node = answers.value(asked.at(i));
                std::printf("status %s %d\nclips %s %lld\n", qPrintable(requests.at(i)), node.statusCode,
                            qPrintable(requests.at(i)), static_cast<long long>(node.smilEntries.size()));
            }
        }
        // Read last, after all the work, so that the mark covers it. The file exists on Linux
        // only; elsewhere this check fails and the parent sees a non-zero exit code.
        QFile status(QStringLiteral("/proc/self/status"));
        QVERIFY(status.open(QIODevice::ReadOnly));
        for (const QByteArray &line : status.readAll().split('\n')) {
            // The line looks like "VmHWM:   123456 kB": past the 6 characters of the label,
            // trimmed and split at the space, the first field is the number.
            if (line.startsWith("VmHWM:"))
                std::printf("peak-kb %lld\n", line.mid(6).trimmed().split(' ').value(0).toLongLong());
        }
        std::fflush(stdout);
    }

    // What a read to serve an entry asks of whoever serves it, before the
    // entry is inflated: its declared size, and for a picture the pixels its
    // header declares, whatever it is packed to. The pictures marked broken
    // hold data that fails to inflate past their header: a read that
    // inflated them whole would warn of it.
    void admittedBeforeReading_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("asResource");
        QTest::addColumn<bool>("admit");        // what the admission answers
        QTest::addColumn<QList<qint64>>("asked"); // bytes, pixels, style sheet; empty: not asked
        QTest::addColumn<int>("status");
        // 54 + 65,011,712 = 65,011,766 bytes, and 16,252,928 pixels on the next line; both restate
        // what makeAdmissionBook writes.
        const qint64 bitmap = 54 + 62 * (qint64(1) << 20);
        const qint64 bitmapPixels = 4096 * 3968;
        QTest::newRow("PNG of one bit declaring 20,000 by 20,000")
            << "OEBPS/huge.png" << true << false << QList<qint64>{entrySize("OEBPS/huge.png"), 400'000'000, 0} << 413;
        // The refusal has to come before any inflating. If the data were read first, the cut
        // stream would raise a warning and fail the row even though the status were right.
        QTest::newRow("bitmap of 62 MiB, refused by what it declares")
            << "OEBPS/broken.bmp" << true << false << QList<qint64>{bitmap, bitmapPixels, 0} << 413;
        QTest::newRow("bitmap of 62 MiB, admitted")
            << "OEBPS/big.bmp" << true << true << QList<qint64>{bitmap, bitmapPixels, 0} << 200;
        // The third value is 1 for a style sheet alone, and its pixels are 0 because it is no
        // picture.
        QTest::newRow("style sheet") << "OEBPS/s.css" << true << true
                                     << QList<qint64>{entrySize("OEBPS/s.css"), 0, 1} << 200;
        QTest::newRow("chapter refused") << "OEBPS/c1.xhtml" << false << false
                                         << QList<qint64>{entrySize("OEBPS/c1.xhtml"), 0, 0} << 413;
        // A JPEG may keep its size behind other segments, but not past its
        // first megabyte: one that does is not read at all.
        QTest::newRow("JPEG whose size lies past its first megabyte")
            << "OEBPS/deep.jpg" << true << true << QList<qint64>() << 413;
        // The page of a picture in the spine needs its size alone: its
        // header is read, nothing is asked (the page asks for the picture).
        QTest::newRow("picture of the spine, its page") << "OEBPS/spine.png" << false << true << QList<qint64>() << 200;
    }

    void admittedBeforeReading()
    {
        QFETCH(QString, path);
        QFETCH(bool, asResource);
        QFETCH(bool, admit);
        QFETCH(QList<qint64>, asked);
        QFETCH(int, status);
        QTemporaryDir dir;
        const QString book = dir.filePath(QStringLiteral("book.epub"));
        {
            QFile file(book);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(RawZip::zipOf(admissionBook())) > 0);
        }
        const QUrl url = QUrl::fromLocalFile(book);
        const EpubUtils::OpfMetadata opf = EpubUtils::parseEpubArchive(url);
        QVERIFY(opf.error.isEmpty());
        EpubUtils::ReadEpubArchiveOptions options;
        options.bookUrl = url;
        options.chapterPath = path;
        options.manifest = opf.manifest;
        options.manifestContents = opf.manifest.value(opf.manifestIdsByHref.value(path));
        // Tells the two ways of asking apart: spine.png asked for as a chapter gives the page
        // around the picture, asked for as a resource it would give the picture itself.
        options.isSpineItem = !asResource && opf.chapterPaths.contains(path);
        QList<qint64> costs;
        // Every call adds three values, so the comparison with the row checks the number of calls
        // as well: being asked twice would leave six values, and not being asked leaves none.
        options.admission.admit = [&](const EpubUtils::ReadCost &cost) {
            costs << cost.bytes << cost.pixels << qint64(cost.styleSheet);
            return admit;
        };
        // Has to be set before the read it watches. Only warnings that begin with "QZip: " fail
        // the test, so the reader may still warn about files it refuses.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^QZip: ")));
        const EpubChapterParseNode node = EpubUtils::readEpubArchive(options);
        QCOMPARE(costs, asked);
        QCOMPARE(node.statusCode, status);
        // Both directions are checked: a refusal must not carry content, and a served entry must
        // not be empty.
        QCOMPARE(node.content.isEmpty(), status != 200);
        // What was declared to the admission must be what is delivered. Only resources are held to
        // this, since a chapter's page is not the raw entry.
        if (status == 200 && asResource)
            QCOMPARE(node.content.size(), asked.value(0));
        if (path == QLatin1String("OEBPS/spine.png"))
            QVERIFY2(node.content.contains("spine.png?" + EpubUtils::pictureQuery().toUtf8()), node.content.constData());
    }

    void peakMemoryOfABook_data()
    {
        QTest::addColumn<QList<qint64>>("chapterSizes"); // 0: a small chapter
        QTest::addColumn<int>("readers");
        QTest::addColumn<QList<int>>("statuses");
        // The refusal must stay with the one chapter: its small neighbours on both sides are still
        // served.
        QTest::newRow("one chapter inflating to 200 MB")
            << QList<qint64>{0, qint64(200) << 20, 0} << 4 << QList<int>{200, 413, 200};
        // Each within the bound, but two together past the budget: they are
        // prepared one after the other although four readers ask at once.
        QTest::newRow("four large chapters read at once")
            << QList<qint64>{qint64(20) << 20, qint64(20) << 20, qint64(20) << 20, qint64(20) << 20} << 4
            << QList<int>{200, 200, 200, 200};
    }

    void peakMemoryOfABook()
    {
        QFETCH(QList<qint64>, chapterSizes);
        QFETCH(int, readers);
        QFETCH(QList<int>, statuses);
        QTemporaryDir dir;
        const QString book = writeBook(dir, chapterSizes);
        // The looser limit of 4 MiB, against 2 MiB above, leaves room for several large chapters
        // in one book.
        QVERIFY(QFileInfo(book).size() < (qint64(4) << 20));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PAPERLOOM_MEMORY_BOOK"), book);
        env.insert(QStringLiteral("PAPERLOOM_MEMORY_CHAPTERS"), QString::number(chapterSizes.size()));
        env.insert(QStringLiteral("PAPERLOOM_MEMORY_READERS"), QString::number(readers));
        child.setProcessEnvironment(env);
        // The child's standard error goes straight to this process's own, so the output read below
        // is standard output alone, and the refusal looked for there has to be printed by the
        // child.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("readBookAndTellPeak")});
        QVERIFY(child.waitForFinished(300000));
        const QByteArray out = child.readAllStandardOutput();
        QCOMPARE(child.exitCode(), 0);

        QList<int> got;
        qint64 peakKb = -1;
        for (const QByteArray &line : out.split('\n')) {
            // The status line may end in an error text with spaces of its own; only the second
            // field is used. "status 413 Chapter is too large" gives 413, and lines from the test
            // log match neither word.
            const QList<QByteArray> fields = line.split(' ');
            if (fields.value(0) == "status")
                got << fields.value(1).toInt();
            else if (fields.value(0) == "peak-kb")
                peakKb = fields.value(1).toLongLong();
        }
        qInfo().noquote() << "peak resident memory:" << peakKb / 1024 << "MB";
        // Compared by position: the child prints the chapters in book order, whatever order its
        // threads finished them in.
        QCOMPARE(got, statuses);
        if (statuses.contains(413))
            QVERIFY2(out.contains("Chapter is too large to show: OEBPS/c1.xhtml (200.0 MB of text"), out.constData());
        QVERIFY(peakKb > 0);
        QVERIFY2(peakKb < 500 * 1024, qPrintable(QStringLiteral("peak %1 MB").arg(peakKb / 1024)));
    }

    // The child's part of the case above; skipped in an ordinary run.
    void readBookAndTellPeak()
    {
        const QString book = qEnvironmentVariable("PAPERLOOM_MEMORY_BOOK");
        if (book.isEmpty())
            QSKIP("run by peakMemoryOfABook in a process of its own");
        const int count = qEnvironmentVariableIntValue("PAPERLOOM_MEMORY_CHAPTERS");
        const int readers = qEnvironmentVariableIntValue("PAPERLOOM_MEMORY_READERS");
        const QUrl url = QUrl::fromLocalFile(book);
        const auto archive = std::make_shared<EpubUtils::EpubArchive>(url);
        // Built by hand with the ids and paths of writeBook instead of being parsed from the
        // package, so the peak measures the chapters and not the opening. The hrefs are full
        // archive paths here.
        QMap<QString, EpubUtils::ManifestContents> manifest;
        QList<QString> paths;
        for (int i = 0; i < count; ++i) {
            EpubUtils::ManifestContents item;
            item.href = chapterPath(i);
            item.mediaType = QStringLiteral("application/xhtml+xml");
            manifest.insert(QStringLiteral("c%1").arg(i), item);
            paths << item.href;
        }
        // Sized once and never resized while the threads run. Each thread writes only the elements
        // whose index it drew, so the vector needs no lock.
        std::vector<EpubChapterParseNode> nodes(count);
        std::vector<std::thread> threads;
        // The post-increment hands each index to exactly one thread. With 3 chapters and 4
        // readers, whoever draws 3 finds it is not below the count and ends at once.
        std::atomic<int> next{0};
        for (int r = 0; r < readers; ++r) {
            // Everything is captured by reference, so the threads must be joined before these
            // locals go away or are read.
            threads.emplace_back([&] {
                for (int i = next++; i < count; i = next++) {
                    EpubUtils::ReadEpubArchiveOptions options;
                    options.bookUrl = url;
                    options.chapterPath = paths.at(i);
                    options.manifestContents = manifest.value(QStringLiteral("c%1").arg(i));
                    options.isSpineItem = true;
                    options.languageCode = QStringLiteral("en");
                    options.scriptNonce = QStringLiteral("n");
                    options.archive = archive;
                    // All readers share the one archive object, as they do the manifest and the
                    // paths, which are only read from here on.
                    nodes[i] = EpubUtils::readEpubArchive(options);
                    // The reader hands the chapter on and forgets it.
                    nodes[i].content.clear();
                    // Dropping the content and the paragraphs at once keeps finished chapters out
                    // of the peak, so it shows what is in work at the same time. The status and
                    // the error stay for the lines printed below.
                    nodes[i].paragraphData = {};
                }
            });
        }
        for (std::thread &t : threads)
            t.join();
        for (const EpubChapterParseNode &node : nodes)
            std::printf("status %d %s\n", node.statusCode, qPrintable(node.error));
        // Runs after the readers are done but in the same process, so the one peak covers both
        // passes over the book.
        const EpubUtils::BookStatisticsData statistics = EpubUtils::getBookStatistics(url, manifest, paths, {});
        std::printf("characters %llu\n", static_cast<unsigned long long>(statistics.totalCharacters));
        // The high-water mark of this program's own memory: getrusage() would
        // also count what the parent held when it started this process.
        QFile status(QStringLiteral("/proc/self/status"));
        QVERIFY(status.open(QIODevice::ReadOnly));
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                std::printf("peak-kb %lld\n", line.mid(6).trimmed().split(' ').value(0).toLongLong());
        }
        std::fflush(stdout);
    }
};

// Runs without a display, and its handling of arguments is what lets the parents pick a single
// slot in the child.
QTEST_GUILESS_MAIN(TestEpubMemory)
#include "tst_epubmemory.moc"
