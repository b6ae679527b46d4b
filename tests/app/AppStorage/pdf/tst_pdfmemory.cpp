// What one hostile PDF can make the program hold, and for how long. Each row
// writes a small PDF whose cross-reference has to be rebuilt (its startxref
// points to the wrong place, so the structure check reads the file as
// written, object streams included), or is one the PDF fuzz target found,
// and a process of its own imports it as the program imports a file added
// from this computer and opens it as the reader does, through the PDF
// service. The child's peak resident
// memory and the way it ended (exit status or signal) are read by this
// process, so a child that aborts or is killed is seen as such. The
// structure check runs in a process of its own, bounded by the system: the
// program's own growth stays small whatever the file, and what each check
// took of the processor (as the system counts it of the check's process)
// stays within the check's bound.

#include "AppStorage/library/bookfile.h"
#include "AppStorage/library/bookimport.h"
#include "AppStorage/pdf/pdfstore.h"
#include "leafworktesting.h"
#include "pdfstructureprocess.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QElapsedTimer>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtTest/QtTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <functional>

extern char **environ;

namespace {

constexpr long PeakMemoryBoundKb = 300 * 1024;
// What importing and opening one file may add to the program's own
// memory, past what it held before (the PDF service started, a cover drawn
// for the files that open): tens of megabytes, whatever the file.
constexpr long OwnGrowthBoundKb = 40 * 1024;
// And of its own processor time (all its threads, the checks' processes
// apart): a second or two, whatever the file.
constexpr long OwnProcessorBoundMs = 2000;
// A check's processor time as the system counts it: its own bound, and the
// tick of the system's clock on which the bound is noticed.
constexpr int CheckProcessorBoundMs = Leafwork::kStructureCheckProcessorMs + 100;
// A child that runs longer than this has been caught in work that grows
// faster than the file.
constexpr int ChildTimeoutMs = 60000;
// The child's address space is capped, so that a regression ends it with an
// allocation failure instead of taking the machine's memory.
constexpr rlim_t ChildAddressSpace = rlim_t(3) << 30;

// Hands out the bytes of a generated stream chunk by chunk; empty at its end.
using Chunks = std::function<QByteArray()>;

// The zlib stream (as /FlateDecode reads it) of the chunks, made chunk by
// chunk, so that the inflated data never exists whole in this process.
QByteArray deflated(const Chunks &next, int level)
{
    z_stream stream{};
    deflateInit(&stream, level);
    QByteArray out;
    char buffer[1 << 16];
    for (;;) {
        const QByteArray chunk = next();
        const bool last = chunk.isEmpty();
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(chunk.constData()));
        stream.avail_in = uInt(chunk.size());
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
        if (last)
            break;
    }
    deflateEnd(&stream);
    return out;
}

// `count` header entries ("<number> <offset> ", from `entry`), then `body`
// bytes of `filler`; what an object stream holds once inflated.
struct ObjectStream
{
    qint64 count = 0;
    std::function<QByteArray(qint64)> entry;
    qint64 body = 0;
    QByteArray filler = " ";
    // The smallest files at 9; 1 packs hundreds of megabytes in a blink.
    int level = 9;
};

Chunks header(const ObjectStream &s)
{
    return [s, i = qint64(0)]() mutable {
        QByteArray chunk;
        for (; i < s.count && chunk.size() < (1 << 16); ++i)
            chunk += s.entry(i);
        return chunk;
    };
}

QByteArray objectStreamObject(const ObjectStream &s)
{
    qint64 first = 0;
    for (const Chunks next = header(s);;) {
        const QByteArray chunk = next();
        if (chunk.isEmpty())
            break;
        first += chunk.size();
    }
    const Chunks head = header(s);
    bool inBody = false;
    qint64 left = s.body;
    const QByteArray block = s.filler.repeated(std::max<qsizetype>(1, (1 << 16) / s.filler.size()));
    const QByteArray data = deflated([&]() -> QByteArray {
        if (!inBody) {
            const QByteArray chunk = head();
            if (!chunk.isEmpty())
                return chunk;
            inBody = true;
        }
        const QByteArray chunk = block.left(qsizetype(std::min<qint64>(left, block.size())));
        left -= chunk.size();
        return chunk;
    }, s.level);
    return "<< /Type /ObjStm /N " + QByteArray::number(s.count) + " /First " + QByteArray::number(first)
           + " /Length " + QByteArray::number(data.size()) + " /Filter /FlateDecode >>\nstream\n" + data
           + "\nendstream";
}

// One page of 200 x 300 points under a page tree, then `extra` objects (from
// object 4 on), with a correct cross-reference table that startxref misses:
// qpdf warns and rebuilds it.
QByteArray onePageWith(const QList<QByteArray> &extra)
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"};
    objects += extra;
    QByteArray pdf = "%PDF-1.5\n";
    QList<qsizetype> offsets;
    for (const QByteArray &body : std::as_const(objects)) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : std::as_const(offsets))
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref + 5) + "\n%%EOF\n";
    return pdf;
}

// Header entries of objects numbered from 10, at the offsets `offset` gives.
std::function<QByteArray(qint64)> entries(const std::function<qint64(qint64)> &offset)
{
    return [offset](qint64 i) { return QByteArray::number(10 + i) + ' ' + QByteArray::number(offset(i)) + ' '; };
}

// An object stream of `count` entries whose every other entry points at
// the start of `body` bytes and the others near its end: read naively, every
// other object is nearly the whole stream.
QByteArray everyOtherAtTheStart(qint64 count, qint64 body)
{
    ObjectStream s;
    s.count = count;
    s.entry = entries([body](qint64 i) { return i % 2 ? body - 8 : 0; });
    s.body = body;
    return onePageWith({objectStreamObject(s)});
}

// `streams` object streams of one object each, `size` bytes of `filler`.
QByteArray largeObjectStreams(int streams, qint64 size, const QByteArray &filler = " ")
{
    ObjectStream s;
    s.count = 1;
    s.entry = entries([](qint64) { return 0; });
    s.body = size;
    s.filler = filler;
    s.level = 1;
    QList<QByteArray> objects;
    for (int i = 0; i < streams; ++i)
        objects.append(objectStreamObject(s));
    return onePageWith(objects);
}

// Hands out `head`, then `padding` bytes of `fill`.
Chunks bytesThen(const QByteArray &head, qint64 padding, char fill)
{
    return [head, padding, fill, sent = false, left = padding]() mutable -> QByteArray {
        if (!sent) {
            sent = true;
            return head;
        }
        const QByteArray chunk(qsizetype(std::min<qint64>(left, 1 << 16)), fill);
        left -= chunk.size();
        return chunk;
    };
}

// The chunks deflated `layers` times over, with the /Filter entry naming
// each layer (nothing for none).
std::pair<QByteArray, QByteArray> layered(const Chunks &chunks, int layers)
{
    QByteArray data;
    for (bool more = true; more && layers == 0;) {
        const QByteArray chunk = chunks();
        data += chunk;
        more = !chunk.isEmpty();
    }
    if (layers > 0)
        data = deflated(chunks, 1);
    for (int i = 1; i < layers; ++i)
        data = deflated(bytesThen(data, 0, 0), 9);
    QByteArray filter;
    if (layers > 0)
        filter = " /Filter [" + QByteArray(" /FlateDecode").repeated(layers) + " ]";
    return {data, filter};
}

QByteArray rc4(const QByteArray &key, const QByteArray &data)
{
    unsigned char state[256];
    for (int i = 0; i < 256; ++i)
        state[i] = uchar(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + state[i] + uchar(key[i % key.size()])) & 0xff;
        std::swap(state[i], state[j]);
    }
    QByteArray out = data;
    for (qsizetype n = 0, i = 0, j = 0; n < out.size(); ++n) {
        i = (i + 1) & 0xff;
        j = (j + state[i]) & 0xff;
        std::swap(state[i], state[j]);
        out[n] = char(out[n] ^ state[(state[i] + state[j]) & 0xff]);
    }
    return out;
}

QByteArray md5(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

// The standard security handler of PDF 1.1 (40-bit RC4) with an empty user
// password, as a reader opens without asking: the /Encrypt dictionary and
// the key of one object's strings and streams.
struct Rc4Encryption
{
    const QByteArray padding = QByteArray::fromHex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A");
    const QByteArray id = QByteArray::fromHex("0123456789abcdef0123456789abcdef");
    const qint32 permissions = -4;
    QByteArray owner = rc4(md5(QByteArray("owner") + padding.left(27)).left(5), padding);
    QByteArray key = md5(padding + owner
                         + QByteArray(reinterpret_cast<const char *>(&permissions), 4)  // little-endian here
                         + id)
                         .left(5);

    QByteArray dictionary() const
    {
        return "<< /Filter /Standard /V 1 /R 2 /Length 40 /P " + QByteArray::number(permissions) + " /O <"
               + owner.toHex() + "> /U <" + rc4(key, padding).toHex() + "> >>";
    }
    QByteArray objectKey(int number) const
    {
        const char tail[5] = {char(number & 0xff), char((number >> 8) & 0xff), char((number >> 16) & 0xff), 0, 0};
        return md5(key + QByteArray(tail, 5)).left(10);
    }
};

// A one-page PDF as writers of PDF 1.5 make them, read by qpdf and PDFium
// without a repair: its objects in an object stream (object 4), found
// through a cross-reference stream (object 5) of `entries` entries (the
// ones past the file's own name object 4's first object again). Either
// stream is padded with `padding` bytes and deflated `layers` times over.
// Encrypted, the object stream is too, and object 6 says how. The streams'
// /Type may be written otherwise: readers go by where they are named.
struct StructureStreamsPdf
{
    int objectLayers = 1;
    qint64 objectPadding = 0;
    int crossReferenceLayers = 1;
    qint64 crossReferencePadding = 0;
    qint64 entries = 7;
    bool encrypted = false;
    QByteArray objectType = "/ObjStm";
    QByteArray crossReferenceType = "/XRef";
    // Written between the cross-reference stream's filters and the rest of
    // its dictionary.
    QByteArray crossReferenceNote;
};

QByteArray structureStreamsPdf(const StructureStreamsPdf &how)
{
    const QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"};
    QByteArray header;
    QByteArray body;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        header += QByteArray::number(i + 1) + ' ' + QByteArray::number(body.size()) + ' ';
        body += objects[i] + '\n';
    }
    auto [objectData, objectFilter] = layered(bytesThen(header + body, how.objectPadding, ' '), how.objectLayers);
    const Rc4Encryption encryption;
    if (how.encrypted)
        objectData = rc4(encryption.objectKey(4), objectData);
    QByteArray pdf = "%PDF-1.5\n";
    const qsizetype objectStreamAt = pdf.size();
    pdf += "4 0 obj\n<< /Type " + how.objectType + " /N 3 /First " + QByteArray::number(header.size()) + " /Length "
           + QByteArray::number(objectData.size()) + objectFilter + " >>\nstream\n" + objectData
           + "\nendstream\nendobj\n";
    const qsizetype encryptionAt = pdf.size();
    pdf += "6 0 obj\n" + encryption.dictionary() + "\nendobj\n";
    const qsizetype crossReferenceAt = pdf.size();
    const auto entry = [](int type, qint64 field, int index) {
        QByteArray e(7, '\0');
        e[0] = char(type);
        for (int b = 0; b < 4; ++b)
            e[1 + b] = char((field >> (8 * (3 - b))) & 0xff);
        e[5] = char((index >> 8) & 0xff);
        e[6] = char(index & 0xff);
        return e;
    };
    QByteArray table = entry(0, 0, 0xffff) + entry(2, 4, 0) + entry(2, 4, 1) + entry(2, 4, 2)
                       + entry(1, objectStreamAt, 0) + entry(1, crossReferenceAt, 0) + entry(1, encryptionAt, 0);
    const QByteArray more = entry(2, 4, 0);
    qint64 left = how.entries - 7;
    const Chunks entries = [&, sent = false]() mutable -> QByteArray {
        if (!sent) {
            sent = true;
            return table;
        }
        QByteArray chunk;
        for (; left > 0 && chunk.size() < (1 << 16); --left)
            chunk += more;
        return chunk;
    };
    const Chunks padded = [&, padding = how.crossReferencePadding]() mutable -> QByteArray {
        QByteArray chunk = entries();
        if (chunk.isEmpty() && padding > 0) {
            chunk = QByteArray(qsizetype(std::min<qint64>(padding, 1 << 16)), '\0');
            padding -= chunk.size();
        }
        return chunk;
    };
    const auto [tableData, tableFilter] = layered(padded, how.crossReferenceLayers);
    const QByteArray encrypt = how.encrypted ? " /Encrypt 6 0 R /ID [<" + encryption.id.toHex() + "> <"
                                                   + encryption.id.toHex() + ">]"
                                             : QByteArray();
    pdf += "5 0 obj\n<< /Length " + QByteArray::number(tableData.size()) + tableFilter + how.crossReferenceNote
           + " /Type " + how.crossReferenceType + " /Size " + QByteArray::number(how.entries)
           + " /W [1 4 2] /Root 1 0 R" + encrypt + " >>\nstream\n" + tableData
           + "\nendstream\nendobj\nstartxref\n" + QByteArray::number(crossReferenceAt) + "\n%%EOF\n";
    return pdf;
}

// Peak resident memory of this process as the kernel keeps it for its own
// memory (getrusage() of a child also counts what its parent held when it
// started).
qint64 ownPeakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Processor time of this process so far, all its threads.
qint64 ownProcessorMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// Resident memory of this process now.
qint64 ownRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// What the structure checks since the last look took, as a line for the
// parent: how many ran, and the last one's processor time, whether it gave
// an answer and its peak.
void printChecks(const char *step)
{
    const Leafwork::Testing::StructureCheckRun run = Leafwork::Testing::lastStructureCheck();
    std::printf("checks %s %llu %d %d %lld\n", step, (unsigned long long)Leafwork::Testing::structureChecks(),
                run.processorMs, run.answered ? 1 : 0, (long long)run.peakKb);
    Leafwork::Testing::resetStructureChecks();
}

struct ChildRun
{
    QByteArray out;
    int status = 0;      // as waitpid() gives it
    long maxRssKb = 0;   // the child's, including its parent's share at its start
    qint64 ms = 0;
    bool timedOut = false;
};

// Runs this test program on `function` with `env` added, its output into
// `outFile`, and waits for it (killing it past the time-out).
ChildRun runChild(const char *function, const QByteArray &env, const QString &outFile)
{
    ChildRun run;
    QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray out = QFile::encodeName(outFile);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char *> envp;
    for (char **e = environ; *e; ++e)
        envp.push_back(*e);
    QByteArray own = env;
    envp.push_back(own.data());
    envp.push_back(nullptr);
    QByteArray name(function);
    char *argv[] = {program.data(), name.data(), nullptr};
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        run.status = -1;
        return run;
    }
    posix_spawn_file_actions_destroy(&actions);
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &run.status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (timer.elapsed() > ChildTimeoutMs && !run.timedOut) {
            run.timedOut = true;
            kill(pid, SIGKILL);
        }
        QThread::msleep(20);
    }
    run.ms = timer.elapsed();
    run.maxRssKb = usage.ru_maxrss;
    QFile file(outFile);
    if (file.open(QIODevice::ReadOnly))
        run.out = file.readAll();
    return run;
}

} // namespace

class TestPdfMemory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hostileFile_data();
    void hostileFile();
    void importAndOpen();
};

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestPdfMemory::hostileFile_data()
{
    QTest::addColumn<std::function<QByteArray()>>("make");
    // "refused": the import gets no details and the reader an error (the
    // file is damaged); "past bounds": the same, the check having run past
    // the bounds it is held to (too large or too complex to open here);
    // "ready <pages>": the document reads.
    QTest::addColumn<QString>("outcome");
    // Why the PDF layer refused it, as it logs it: the bound the row is for.
    QTest::addColumn<QString>("reason");

    using Make = std::function<QByteArray()>;
    const QString overlap = QStringLiteral("the objects of an object stream overlap");
    QTest::newRow("every other entry at the start, 200 entries")
        << Make([] { return everyOtherAtTheStart(200, 1200000); }) << "refused" << overlap;
    QTest::newRow("every other entry at the start, 4,000 entries")
        << Make([] { return everyOtherAtTheStart(4000, 1000000); }) << "refused" << overlap;
    QTest::newRow("every other entry at the start, 12,000 entries")
        << Make([] { return everyOtherAtTheStart(12000, 1000000); }) << "refused" << overlap;
    QTest::newRow("an entry past the end of the stream") << Make([] {
        ObjectStream s;
        s.count = 3;
        s.entry = entries([](qint64 i) { return i < 2 ? i * 100 : 1000000; });
        s.body = 1000;
        return onePageWith({objectStreamObject(s)});
    }) << "refused" << "an object stream does not say where its objects are";
    // Each object's bytes, laid end to end, are the whole stream once; a
    // /Kids array that never closes must not be read again for each /Kids
    // in it.
    QTest::newRow("kids arrays that never close")
        << Make([] { return largeObjectStreams(1, 6000000, "/Kids ["); }) << "ready 1" << "";
    // Past what one object stream may inflate to, or the page tree's
    // references gathered from them may take.
    const QString inflatesTooFar =
        QStringLiteral("a stream the document's structure is read from inflates to more than any document's");
    QTest::newRow("an object stream inflating to 150 MB")
        << Make([] { return largeObjectStreams(1, 150000000); }) << "refused" << inflatesTooFar;
    QTest::newRow("7 million page tree references")
        << Make([] { return largeObjectStreams(1, 54000000, "/Kids [3 0 R 3 0 R 3 0 R 3 0 R "); })
        << "refused" << "the page tree is written with more references than any document could";
    // Past what they may inflate to in all, each within bounds.
    QTest::newRow("five object streams of 60 MB")
        << Make([] { return largeObjectStreams(5, 60000000); }) << "refused" << inflatesTooFar;
    // Past the number of objects a file may define.
    QTest::newRow("2.2 million objects") << Make([] {
        ObjectStream s;
        s.count = 2200000;
        // Each number the same as its offset: the header packs small.
        s.entry = [](qint64 i) { return QByteArray::number(2 * i) + ' ' + QByteArray::number(2 * i) + ' '; };
        s.body = 2 * s.count;
        s.filler = "0 ";
        s.level = 6;
        return onePageWith({objectStreamObject(s)});
    }) << "refused" << "the file defines more objects than any document could";
    // Streams that qpdf and PDFium decode whole to read the structure of a
    // file they need not repair: past what one may decode to, or listing
    // more objects than any document has.
    QTest::newRow("an object stream deflated twice over, inflating to 256 MB")
        << Make([] { return structureStreamsPdf({2, 256000000}); }) << "refused" << inflatesTooFar;
    QTest::newRow("a cross-reference stream deflated twice over, inflating to 256 MB")
        << Make([] { return structureStreamsPdf({1, 0, 2, 256000000}); }) << "refused" << inflatesTooFar;
    QTest::newRow("an object stream of the document's objects inflating to 100 MB")
        << Make([] { return structureStreamsPdf({1, 100000000}); }) << "refused" << inflatesTooFar;
    // Only once qpdf has decrypted it can the object stream be measured.
    QTest::newRow("an encrypted object stream deflated twice over, inflating to 256 MB")
        << Make([] { return structureStreamsPdf({2, 256000000, 1, 0, 7, true}); }) << "refused" << inflatesTooFar;
    QTest::newRow("an object stream deflated twice over, its /Type another")
        << Make([] { return structureStreamsPdf({2, 256000000, 1, 0, 7, false, "/Other"}); }) << "refused"
        << inflatesTooFar;
    QTest::newRow("a cross-reference stream deflated twice over, its /Type another")
        << Make([] { return structureStreamsPdf({1, 0, 2, 256000000, 7, false, "/ObjStm", "/Other"}); })
        << "refused" << inflatesTooFar;
    // Read as text, the dictionary would seem to start in the string.
    QTest::newRow("a cross-reference stream deflated twice over, a string in it saying obj")
        << Make([] {
               return structureStreamsPdf({1, 0, 2, 256000000, 7, false, "/ObjStm", "/Other", " /Note (an obj)"});
           })
        << "refused" << inflatesTooFar;
    QTest::newRow("a cross-reference stream of 3 million entries")
        << Make([] { return structureStreamsPdf({1, 0, 1, 0, 3000000}); }) << "refused"
        << "the cross-reference streams list more objects than any document could";
    // The same streams within bounds, the object stream deflated twice.
    QTest::newRow("sound structure streams") << Make([] { return structureStreamsPdf({2, 1000}); }) << "ready 1" << "";
    QTest::newRow("sound structure streams, encrypted")
        << Make([] { return structureStreamsPdf({2, 1000, 1, 0, 7, true}); }) << "ready 1" << "";
    // Files the PDF fuzz target found, kept as they were found: 967 bytes
    // whose object stream, its /Type misspelt, qpdf reads all the same and
    // builds millions of objects from (an array that never closes, of names
    // one byte long), and every other form the findings hold. Whatever
    // their answer, it costs the program nothing much. The first takes the
    // check past its memory.
    QTest::newRow("967 bytes, an object stream deflated twice over, its /Type misspelt")
        << Make([] { return fileBytes(QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/hostile/objstm-deflated-twice-typo.pdf")); })
        << "past bounds" << "the structure check ran out of its memory";
    const QFileInfoList findings =
        QDir(QStringLiteral(PAPERLOOM_PDF_FINDINGS_DIR)).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &finding : findings) {
        const QString path = finding.absoluteFilePath();
        QTest::addRow("finding: %s", qPrintable(finding.fileName()))
            << Make([path] { return fileBytes(path); }) << "either" << "";
    }
    // A sound object stream in a file whose cross-reference was rebuilt.
    QTest::newRow("sound object stream") << Make([] {
        ObjectStream s;
        s.count = 3;
        s.entry = entries([](qint64 i) { return i * 40; });
        s.body = 120;
        s.filler = "<< /Kids [3 0 R] >>                     ";
        return onePageWith({objectStreamObject(s)});
    }) << "ready 1" << "";
}

void TestPdfMemory::hostileFile()
{
    QFETCH(std::function<QByteArray()>, make);
    QFETCH(QString, outcome);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hostile.pdf"));
    {
        const QByteArray bytes = make();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    const qint64 fileSize = QFileInfo(path).size();

    const ChildRun run = runChild("importAndOpen", "PAPERLOOM_MEMORY_PDF=" + QFile::encodeName(path),
                                  dir.filePath(QStringLiteral("out.txt")));
    qint64 childPeakKb = -1;
    qint64 childStartKb = -1;
    qint64 childStartMs = -1;
    qint64 childEndMs = -1;
    QStringList answers;
    QList<QByteArrayList> checks;
    bool detected = false;
    for (const QByteArray &line : run.out.split('\n')) {
        if (line.startsWith("peak-kb "))
            childPeakKb = line.mid(8).toLongLong();
        else if (line.startsWith("start-kb "))
            childStartKb = line.mid(9).toLongLong();
        else if (line.startsWith("start-ms "))
            childStartMs = line.mid(9).toLongLong();
        else if (line.startsWith("end-ms "))
            childEndMs = line.mid(7).toLongLong();
        else if (line.startsWith("imported ") || line.startsWith("opened "))
            answers << QString::fromUtf8(line);
        else if (line.startsWith("checks "))
            checks.append(line.split(' '));
        else if (line == "format pdf")
            detected = true;
    }
    const QString ending = run.timedOut               ? QStringLiteral("killed after %1 ms").arg(run.ms)
                           : WIFSIGNALED(run.status) ? QStringLiteral("signal %1").arg(WTERMSIG(run.status))
                                                     : QStringLiteral("exit %1").arg(WEXITSTATUS(run.status));
    QStringList checkTexts;
    for (const QByteArrayList &c : std::as_const(checks))
        checkTexts << QStringLiteral("%1: %2 ms%3").arg(QString::fromUtf8(c.value(1)), QString::fromUtf8(c.value(3)),
                                                        c.value(4) == "1" ? QString() : QStringLiteral(", ended"));
    qInfo().noquote() << QStringLiteral("%1 bytes: %2, %3 ms (its own processor %9 ms), peak %4 MB with its checks (its own %5 MB, grown by %6 MB), %7; checks %8")
                             .arg(fileSize)
                             .arg(ending)
                             .arg(run.ms)
                             .arg(run.maxRssKb / 1024)
                             .arg(childPeakKb / 1024)
                             .arg((childPeakKb - childStartKb) / 1024)
                             .arg(answers.join(QLatin1String("; ")), checkTexts.join(QLatin1String("; ")))
                             .arg(childEndMs - childStartMs);
    QVERIFY2(!run.timedOut && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0, qPrintable(ending));
    QVERIFY(childStartKb > 0 && childPeakKb > 0);
    QVERIFY2(childPeakKb < PeakMemoryBoundKb, qPrintable(QStringLiteral("peak %1 MB").arg(childPeakKb / 1024)));
    // The system counts the checks' processes with the child: each is held
    // to its address space, the file it maps with it.
    QVERIFY2(run.maxRssKb < (Leafwork::kStructureCheckMemory + Leafwork::kStructureCheckServedFile + fileSize) / 1024,
             qPrintable(QStringLiteral("peak %1 MB").arg(run.maxRssKb / 1024)));
    QVERIFY2(childPeakKb - childStartKb < OwnGrowthBoundKb,
             qPrintable(QStringLiteral("grown by %1 MB").arg((childPeakKb - childStartKb) / 1024)));
    QVERIFY(childStartMs >= 0 && childEndMs >= childStartMs);
    QVERIFY2(childEndMs - childStartMs < OwnProcessorBoundMs,
             qPrintable(QStringLiteral("%1 ms of its own processor time").arg(childEndMs - childStartMs)));
    // One check as the import reads the file (none for a file it does not
    // take for a PDF), one as the reader opens it; a check that ended past
    // its bound is not run again.
    QCOMPARE(checks.size(), 2);
    QCOMPARE(checks.at(0).value(2), QByteArray(detected ? "1" : "0"));
    QCOMPARE(checks.at(1).value(2), QByteArray("1"));
    for (const QByteArrayList &c : std::as_const(checks)) {
        if (c.value(2) != "0")
            QVERIFY2(c.value(3).toInt() <= CheckProcessorBoundMs, c.join(' ').constData());
    }
    const QStringList refusedAnswers{"imported damaged", "opened error 4"};
    const QStringList pastBoundsAnswers{"imported too complex", "opened error 4"};
    if (outcome != QLatin1String("either"))
        QVERIFY(detected);
    if (outcome == QLatin1String("either")) {
        if (!detected)
            QCOMPARE(answers, (QStringList{"imported unsupported", "opened error 4"}));
        else if (answers != refusedAnswers && answers != pastBoundsAnswers) {
            QCOMPARE(answers.value(0), QStringLiteral("imported with a cover"));
            QVERIFY2(answers.value(1).startsWith(QLatin1String("opened ready ")), qPrintable(answers.join(';')));
        }
        return;
    }
    const QStringList expected = outcome == QLatin1String("refused")       ? refusedAnswers
                                 : outcome == QLatin1String("past bounds") ? pastBoundsAnswers
                                                                           : QStringList{"imported with a cover", "opened " + outcome};
    QCOMPARE(answers, expected);
    if (!reason.isEmpty())
        QVERIFY2(run.out.contains(reason.toUtf8()), run.out.constData());
}

// The child's part of the case above; skipped in an ordinary run.
void TestPdfMemory::importAndOpen()
{
    const QString path = qEnvironmentVariable("PAPERLOOM_MEMORY_PDF");
    if (path.isEmpty())
        QSKIP("run by hostileFile in a process of its own");
    const rlimit cap{ChildAddressSpace, ChildAddressSpace};
    setrlimit(RLIMIT_AS, &cap);
    // The copy the import makes goes beside the file, in the parent's
    // folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(QFileInfo(path).absolutePath() + QStringLiteral("/data")));
    QStandardPaths::setTestModeEnabled(true);
    // The PDF layer says why it refuses a file.
    QLoggingCategory::setFilterRules(QStringLiteral("paperloom.leafwork.debug=true"));
    PdfStore *pdf = PdfStore::instance();
    pdf->init();
    std::printf("start-kb %lld\n", ownRssKb());
    std::printf("start-ms %lld\n", ownProcessorMs());
    Leafwork::Testing::resetStructureChecks();

    // As the program imports a file added from this computer.
    std::printf("format %s\n", BookFile::detectFormat(path) == BookFile::Pdf ? "pdf" : "other");
    const BookImport::ImportedBook imported = BookImport::importBook(1, QUrl::fromLocalFile(path));
    std::printf("imported %s\n", !imported.reason.isEmpty()            ? qPrintable(imported.reason)
                                  : imported.book.contains("cover") ? "with a cover"
                                                                    : "without a cover");
    printChecks("import");

    // As the reader opens it.
    const QUrl url = QUrl::fromLocalFile(path);
    QString opened;
    connect(pdf, &PdfStore::documentReady, this, [&](const QUrl &u, const QVariantMap &data, PdfStore::Status status) {
        if (u == url)
            opened = status == PdfStore::Status::Ready ? QStringLiteral("ready %1").arg(data.value("pageCount").toInt())
                                                       : QStringLiteral("error %1").arg(int(status));
    });
    pdf->requestDocument(0, 0, url);
    QVERIFY(QTest::qWaitFor([&] { return !opened.isEmpty(); }, ChildTimeoutMs));
    std::printf("opened %s\n", qPrintable(opened));
    printChecks("open");
    pdf->closeDocument(url);
    std::printf("end-ms %lld\n", ownProcessorMs());
    std::printf("peak-kb %lld\n", ownPeakKb());
    std::fflush(stdout);
    pdf->shutdown();
}

QTEST_MAIN(TestPdfMemory)
#include "tst_pdfmemory.moc"
