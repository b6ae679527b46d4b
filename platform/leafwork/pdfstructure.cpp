// The structure check's entry point: the file opened (mapped for the
// checks that read it as text, and through a source of our own for qpdf),
// the streams it is read from bounded, qpdf's reading, the page tree
// walked (laid out anew where it leads back into itself), a repaired file's
// written page tree checked, and the outline read. The parts it puts
// together are listed in pdfstructure_p.h.
// Takes: a file name. Gives: readDocumentStructure().

// qpdf: use its modern smart-pointer interface only.
#define POINTERHOLDER_TRANSITION 4

#include "pdfstructure.h"
#include "pdfstructure_p.h"

#include <QtCore/QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/InputSource.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFSystemError.hh>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <string>

namespace Leafwork {

using namespace StructureCheck;

namespace {

// The file as qpdf reads it. qpdf's own file source goes through stdio and
// seeks before nearly every read, which empties stdio's buffer: reading the
// cross-reference table of a paper of a thousand objects took some six
// thousand system calls, nine tenths of the time of the whole check, for
// every PDF opened or imported. This one keeps the last few blocks it read
// and reads a large span (a stream's data) straight into the caller's
// buffer; otherwise it behaves as qpdf's file source does.
class CachedFileSource final : public InputSource
{
public:
    explicit CachedFileSource(const QString &fileName)
        : m_name(QFile::encodeName(fileName).toStdString())
        , m_file(fileName)
    {
    }

    bool open()
    {
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return false;
        m_size = m_file.size();
        return true;
    }
    QString errorString() const { return m_file.errorString(); }

    qpdf_offset_t findAndSkipNextEOL() override
    {
        for (;;) {
            const qpdf_offset_t start = m_position;
            std::array<char, 4096> chunk;
            const size_t got = read(chunk.data(), chunk.size());
            if (got == 0)
                return m_position;
            const auto end = chunk.begin() + qsizetype(got);
            const auto eol = std::find_if(chunk.begin(), end, [](char c) { return c == '\r' || c == '\n'; });
            if (eol == end)
                continue;
            const qpdf_offset_t found = start + (eol - chunk.begin());
            m_position = found + 1;
            char c = 0;
            while (read(&c, 1) == 1) {
                if (c != '\r' && c != '\n') {
                    unreadCh(c);
                    break;
                }
            }
            return found;
        }
    }

    std::string const &getName() const override { return m_name; }

    qpdf_offset_t tell() override { return m_position; }

    void seek(qpdf_offset_t offset, int whence) override
    {
        const qpdf_offset_t base = whence == SEEK_CUR ? m_position : whence == SEEK_END ? m_size : 0;
        if ((offset > 0 && base > std::numeric_limits<qpdf_offset_t>::max() - offset) || base + offset < 0)
            throw QPDFSystemError(m_name + ": seek", EINVAL);
        m_position = base + offset;
    }

    void rewind() override { m_position = 0; }

    size_t read(char *buffer, size_t length) override
    {
        last_offset = m_position;
        size_t done = 0;
        while (done < length && m_position < m_size) {
            const qint64 wanted = qint64(std::min<quint64>(length - done, quint64(m_size - m_position)));
            qint64 got = 0;
            if (wanted >= blockSize) {
                got = readAt(m_position, buffer + done, wanted);
            } else {
                const Block &block = blockAt(m_position);
                const qint64 from = m_position - block.start;
                got = std::min<qint64>(wanted, block.length - from);
                if (got > 0)
                    std::copy_n(block.bytes.data() + from, got, buffer + done);
            }
            if (got <= 0)
                break; // the file is shorter than it was when opened
            done += size_t(got);
            m_position += got;
        }
        return done;
    }

    void unreadCh(char) override
    {
        if (m_position > 0)
            --m_position;
    }

private:
    static constexpr qint64 blockSize = 16 * 1024;
    struct Block
    {
        qint64 start = -1;
        qint64 length = 0;
        quint64 used = 0;
        std::array<char, blockSize> bytes;
    };

    qint64 readAt(qint64 position, char *into, qint64 length)
    {
        const qint64 got = m_file.seek(position) ? m_file.read(into, length) : -1;
        if (got < 0)
            throw QPDFExc(qpdf_e_system, m_name, "", position, "read failed: " + m_file.errorString().toStdString());
        return got;
    }

    const Block &blockAt(qint64 position)
    {
        const qint64 start = position - position % blockSize;
        Block *oldest = &m_blocks.front();
        for (Block &block : m_blocks) {
            if (block.start == start) {
                block.used = ++m_uses;
                return block;
            }
            if (block.used < oldest->used)
                oldest = &block;
        }
        oldest->start = -1;
        oldest->length = readAt(start, oldest->bytes.data(), blockSize);
        oldest->start = start;
        oldest->used = ++m_uses;
        return *oldest;
    }

    std::string m_name;
    QFile m_file;
    qint64 m_size = 0;
    qpdf_offset_t m_position = 0;
    quint64 m_uses = 0;
    std::array<Block, 4> m_blocks;
};

// The bytes of an open file: mapped where it can be, so that a large file is
// not copied into memory, read whole otherwise. Valid while `file` is open.
QByteArray bytesOf(QFile &file)
{
    const qint64 size = file.size();
    uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    return mapped ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), size) : file.readAll();
}

// A file qpdf could not make out: its cross-reference table or stream is
// damaged past qpdf's repair. PDFium repairs more (it finds the objects of
// a cross-reference stream whose offsets went wrong, as mutool does), so
// such a file goes to PDFium unless it is no PDF at all or its page tree,
// as written, holds itself. It has no outline: only qpdf's reading gives
// one that is safe to follow.
DocumentStructure repairableStructure(QByteArrayView bytes, const QString &qpdfProblem)
{
    DocumentStructure out;
    // PDFium looks for the header in the first kilobyte, and so do we.
    const qsizetype header = bytes.indexOf("%PDF-");
    if (header < 0 || header > 1024 - 5) {
        out.verdict = DocumentStructure::Verdict::Damaged;
        out.problem = QStringLiteral("not a PDF file (%1)").arg(qpdfProblem);
        return out;
    }
    QString problem;
    if (!writtenStructureSafe(bytes, problem)) {
        out.verdict = DocumentStructure::Verdict::Damaged;
        out.problem = problem;
        return out;
    }
    out.problem = QStringLiteral("left to the PDF library's repair: %1").arg(qpdfProblem);
    return out;
}

} // namespace

DocumentStructure readDocumentStructure(const QString &fileName)
{
    DocumentStructure out;
    // The file as written, for the checks that read it as text: mapped, so
    // that a large file is not copied.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        out.verdict = DocumentStructure::Verdict::Unopened;
        out.problem = file.errorString();
        return out;
    }
    const QByteArray bytes = bytesOf(file);
    auto source = std::make_shared<CachedFileSource>(fileName);
    if (!source->open()) {
        out.verdict = DocumentStructure::Verdict::Unopened;
        out.problem = source->errorString();
        return out;
    }
    StructureStreams streams;
    if (!crossReferenceChainBounded(bytes, source, streams, out.problem)
        || !structureStreamsBounded(bytes, streams, out.problem)) {
        out.verdict = DocumentStructure::Verdict::Damaged;
        return out;
    }

    QPDF pdf;
    pdf.setSuppressWarnings(true);
    try {
        pdf.processInputSource(source);
    } catch (const QPDFSystemError &e) {
        out.verdict = DocumentStructure::Verdict::Unopened;
        out.problem = QString::fromStdString(e.what());
        return out;
    } catch (const QPDFExc &e) {
        // A file that cannot be opened or is locked is PDFium's to report.
        const qpdf_error_code_e code = e.getErrorCode();
        if (code == qpdf_e_password || code == qpdf_e_system) {
            out.verdict = DocumentStructure::Verdict::Unopened;
            out.problem = QString::fromStdString(e.what());
            return out;
        }
        return repairableStructure(bytes, QString::fromStdString(e.what()));
    } catch (const std::bad_alloc &) {
        throw;  // no verdict on the file: the check ends
    } catch (const std::exception &e) {
        return repairableStructure(bytes, QString::fromStdString(e.what()));
    }

    PageIndex pages;
    try {
        if (!objectStreamsBounded(pdf, out.problem)) {
            out.verdict = DocumentStructure::Verdict::Damaged;
            return out;
        }
        QPDFObjectHandle root = pdf.getRoot();
        // A page tree named by an object the cross-reference table does not
        // give as written (another generation, another place) is found by
        // PDFium all the same, where this reading finds nothing to check: it
        // could then walk a tree that leads back into itself without end.
        QPDFObjectHandle named = root.getKey("/Pages");
        if (named.isIndirect() && !named.isDictionary() && QByteArrayView(bytes).indexOf("/Kids") >= 0) {
            out.problem = QStringLiteral("the page tree is not where the cross-reference table says");
            out.verdict = DocumentStructure::Verdict::Damaged;
            return out;
        }
        PageTreeWalk walk;
        if (!walkPages(root.getKey("/Pages"), pages, out.pageCount, out.problem, walk)) {
            out.verdict = DocumentStructure::Verdict::Damaged;
            return out;
        }
        if (walk.loops) {
            out.problem = QStringLiteral("the page tree leads back into itself beside pages it reaches");
            // The outline is read from the tree as the walk numbered it; the
            // copy holds the same pages in the same order.
            walk = PageTreeWalk();
            walk.gatherInherited = true;
            PageIndex again;
            int count = 0;
            walkPages(root.getKey("/Pages"), again, count, out.problem, walk);
            out.reachablePagesOnly = withReachablePagesOnly(pdf, walk, file.size());
            if (out.reachablePagesOnly.isEmpty()) {
                out.problem = QStringLiteral("the page tree holds itself, and the pages it reaches could not be laid out anew");
                out.verdict = DocumentStructure::Verdict::Damaged;
                return out;
            }
        }
    } catch (const std::bad_alloc &) {
        throw;  // no verdict on the file: the check ends
    } catch (const std::exception &e) {
        return repairableStructure(bytes, QString::fromStdString(e.what()));
    }
    if (pdf.anyWarnings()) {
        QString problem;
        if (!writtenStructureSafe(bytes, problem)) {
            out.verdict = DocumentStructure::Verdict::Damaged;
            out.problem = problem;
            return out;
        }
    }

    // An outline that cannot be read leaves the document without one.
    try {
        readOutline(pdf, pages, out.pageCount, out);
    } catch (const std::bad_alloc &) {
        throw;  // no verdict on the file: the check ends
    } catch (const std::exception &) {
        out.outline.clear();
        out.topLevel.clear();
    }
    return out;
}

} // namespace Leafwork
