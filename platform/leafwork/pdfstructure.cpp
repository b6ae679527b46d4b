// qpdf: use its modern smart-pointer interface only.
#define POINTERHOLDER_TRANSITION 4

#include "pdfstructure.h"

#include <QtCore/QFile>
#include <QtCore/QHash>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFSystemError.hh>

#include <exception>
#include <set>
#include <vector>

namespace Leafwork {
namespace {

using PageIndex = QHash<QPair<int, int>, int>;

QPair<int, int> key(const QPDFObjGen &og)
{
    return {og.getObj(), og.getGen()};
}

// Walks the page tree as PDFium does (a node with /Kids is an inner node,
// any other dictionary a page) and numbers the pages. A node that is its own
// ancestor, or a tree with more leaves or visits than PDFium would ever take,
// makes the document damaged.
bool walkPages(QPDFObjectHandle pages, PageIndex &index, int &pageCount, QString &problem)
{
    struct Level
    {
        QPDFObjectHandle node;
        int nextKid = 0;
    };
    if (!pages.isDictionary())
        return true;  // no pages: PDFium opens it with none
    std::vector<Level> path{{pages, 0}};
    std::set<QPDFObjGen> onPath;
    if (pages.isIndirect())
        onPath.insert(pages.getObjGen());
    qint64 visits = 0;
    while (!path.empty()) {
        Level &level = path.back();
        QPDFObjectHandle kids = level.node.getKey("/Kids");
        if (!kids.isArray() || level.nextKid >= kids.getArrayNItems()) {
            if (level.node.isIndirect())
                onPath.erase(level.node.getObjGen());
            path.pop_back();
            continue;
        }
        QPDFObjectHandle kid = kids.getArrayItem(level.nextKid++);
        if (++visits > kMaxPages) {
            problem = QStringLiteral("the page tree has more nodes than any document could");
            return false;
        }
        if (!kid.isDictionary())
            continue;
        if (kid.hasKey("/Kids")) {
            if (kid.isIndirect() && onPath.count(kid.getObjGen())) {
                problem = QStringLiteral("the page tree holds itself");
                return false;
            }
            if (int(path.size()) >= kMaxPageTreeDepth)
                continue;
            if (kid.isIndirect())
                onPath.insert(kid.getObjGen());
            path.push_back({kid, 0});
            continue;
        }
        if (kid.isIndirect() && !index.contains(key(kid.getObjGen())))
            index.insert(key(kid.getObjGen()), pageCount);
        ++pageCount;
    }
    return true;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// Reads "<number> <number> <word>" backwards from just before `end` (the
// position of the word). Answers the first number, or -1.
qint64 objectNumberBefore(const QByteArray &bytes, qsizetype end)
{
    qsizetype i = end - 1;
    auto skipSpaces = [&] { while (i >= 0 && isSpace(bytes[i])) --i; };
    auto readNumber = [&]() -> qint64 {
        const qsizetype last = i;
        while (i >= 0 && isDigit(bytes[i]))
            --i;
        if (i == last || last - i > 10)
            return -1;
        return bytes.mid(i + 1, last - i).toLongLong();
    };
    skipSpaces();
    if (readNumber() < 0)
        return -1;
    skipSpaces();
    return readNumber();
}

// A damaged file, one whose cross-reference table had to be rebuilt, can
// define an object more than once, and which definition wins is up to each
// reader's repair: qpdf may keep a sound one where PDFium keeps one whose
// /Kids lead back to itself. For such files every /Kids array written
// anywhere in the file counts, and a loop through any of them refuses it.
bool writtenPageTreeLoops(const QByteArray &bytes)
{
    // Object number -> numbers its /Kids arrays name, over every definition.
    QHash<qint64, QList<qint64>> kids;
    QList<qsizetype> headers;   // positions of each "obj" keyword
    QList<qint64> numbers;
    for (qsizetype at = bytes.indexOf("obj"); at >= 0; at = bytes.indexOf("obj", at + 3)) {
        if (at + 3 < bytes.size() && !isSpace(bytes[at + 3]) && bytes[at + 3] != '<' && bytes[at + 3] != '[')
            continue;
        if (at > 0 && !isSpace(bytes[at - 1]))
            continue;  // "endobj"
        const qint64 number = objectNumberBefore(bytes, at);
        if (number < 0)
            continue;
        headers.append(at);
        numbers.append(number);
    }
    for (qsizetype h = 0; h < headers.size(); ++h) {
        const qsizetype end = h + 1 < headers.size() ? headers[h + 1] : bytes.size();
        for (qsizetype at = bytes.indexOf("/Kids", headers[h]); at >= 0 && at < end;
             at = bytes.indexOf("/Kids", at + 5)) {
            qsizetype i = at + 5;
            while (i < end && isSpace(bytes[i]))
                ++i;
            if (i >= end || bytes[i] != '[')
                continue;
            const qsizetype close = bytes.indexOf(']', i);
            const qsizetype stop = close < 0 || close > end ? end : close;
            for (qsizetype r = bytes.indexOf('R', i); r >= 0 && r < stop; r = bytes.indexOf('R', r + 1)) {
                const qint64 target = objectNumberBefore(bytes, r);
                if (target >= 0)
                    kids[numbers[h]].append(target);
            }
        }
    }
    // Depth-first search for a node met again while it is still on the path.
    enum class Mark { OnPath, Done };
    QHash<qint64, Mark> marks;
    for (auto start = kids.cbegin(); start != kids.cend(); ++start) {
        if (marks.contains(start.key()))
            continue;
        struct Frame { qint64 node; qsizetype next; };
        std::vector<Frame> path{{start.key(), 0}};
        marks.insert(start.key(), Mark::OnPath);
        while (!path.empty()) {
            Frame &frame = path.back();
            const QList<qint64> &children = kids[frame.node];
            if (frame.next >= children.size()) {
                marks.insert(frame.node, Mark::Done);
                path.pop_back();
                continue;
            }
            const qint64 child = children[frame.next++];
            const auto mark = marks.constFind(child);
            if (mark != marks.cend()) {
                if (*mark == Mark::OnPath)
                    return true;
                continue;
            }
            marks.insert(child, Mark::OnPath);
            path.push_back({child, 0});
        }
    }
    return false;
}

// A named destination: /Dests of the catalogue for a name, its /Names tree
// for a string. A dictionary found there holds the destination under /D.
QPDFObjectHandle resolveNamed(QPDF &pdf, QPDFObjectHandle dest)
{
    QPDFObjectHandle found;
    if (dest.isName()) {
        QPDFObjectHandle dests = pdf.getRoot().getKey("/Dests");
        if (dests.isDictionary())
            found = dests.getKey(dest.getName());
    } else if (dest.isString()) {
        QPDFObjectHandle names = pdf.getRoot().getKey("/Names");
        if (names.isDictionary()) {
            QPDFObjectHandle tree = names.getKey("/Dests");
            if (tree.isDictionary()) {
                QPDFNameTreeObjectHelper helper(tree, pdf, false);
                helper.findObject(dest.getUTF8Value(), found);
            }
        }
    } else {
        return dest;
    }
    if (found.isDictionary())
        found = found.getKey("/D");
    return found;
}

std::optional<double> numberAt(QPDFObjectHandle array, int i)
{
    if (i >= array.getArrayNItems())
        return std::nullopt;
    QPDFObjectHandle item = array.getArrayItem(i);
    if (!item.isNumber())
        return std::nullopt;
    return item.getNumericValue();
}

void readDestination(QPDF &pdf, QPDFObjectHandle item, const PageIndex &pages, int pageCount, OutlineEntry &entry)
{
    QPDFObjectHandle dest = item.getKey("/Dest");
    if (dest.isNull()) {
        QPDFObjectHandle action = item.getKey("/A");
        if (action.isDictionary()) {
            QPDFObjectHandle kind = action.getKey("/S");
            if (kind.isName() && kind.getName() == "/GoTo")
                dest = action.getKey("/D");
        }
    }
    dest = resolveNamed(pdf, dest);
    if (!dest.isArray() || dest.getArrayNItems() < 1)
        return;
    QPDFObjectHandle target = dest.getArrayItem(0);
    int page = -1;
    if (target.isIndirect())
        page = pages.value(key(target.getObjGen()), -1);
    else if (target.isInteger())
        page = target.getIntValueAsInt();
    entry.page = page >= 0 && page < pageCount ? page : -1;
    if (dest.getArrayNItems() >= 2) {
        QPDFObjectHandle mode = dest.getArrayItem(1);
        if (mode.isName() && mode.getName() == "/XYZ") {
            entry.left = numberAt(dest, 2);
            entry.top = numberAt(dest, 3);
            entry.zoom = numberAt(dest, 4);
        }
    }
}

// The outline, breadth first over sibling chains. An entry met a second time
// (a /Next or /First leading back) ends the chain it was met in.
void readOutline(QPDF &pdf, const PageIndex &pages, int pageCount, DocumentStructure &out)
{
    QPDFObjectHandle outlines = pdf.getRoot().getKey("/Outlines");
    if (!outlines.isDictionary())
        return;
    struct Chain
    {
        QPDFObjectHandle first;
        int parent;
        int level;
    };
    std::vector<Chain> chains{{outlines.getKey("/First"), -1, 0}};
    std::set<QPDFObjGen> seen;
    if (outlines.isIndirect())
        seen.insert(outlines.getObjGen());
    for (size_t c = 0; c < chains.size(); ++c) {
        const Chain chain = chains[c];
        for (QPDFObjectHandle item = chain.first; item.isDictionary(); item = item.getKey("/Next")) {
            if (out.outline.size() >= kMaxOutlineEntries)
                return;
            if (item.isIndirect() && !seen.insert(item.getObjGen()).second)
                break;
            OutlineEntry entry;
            entry.parent = chain.parent;
            entry.level = chain.level;
            QPDFObjectHandle title = item.getKey("/Title");
            if (title.isString())
                entry.title = QString::fromStdString(title.getUTF8Value());
            readDestination(pdf, item, pages, pageCount, entry);
            const int at = int(out.outline.size());
            out.outline.append(entry);
            if (chain.parent < 0)
                out.topLevel.append(at);
            else
                out.outline[chain.parent].children.append(at);
            if (chain.level + 1 < kMaxOutlineDepth)
                chains.push_back({item.getKey("/First"), at, chain.level + 1});
        }
    }
}

} // namespace

DocumentStructure readDocumentStructure(const QString &fileName)
{
    DocumentStructure out;
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    try {
        pdf.processFile(QFile::encodeName(fileName).constData());
    } catch (const QPDFSystemError &e) {
        out.verdict = DocumentStructure::Verdict::Unopened;
        out.problem = QString::fromStdString(e.what());
        return out;
    } catch (const QPDFExc &e) {
        // A file that cannot be opened or is locked is PDFium's to report.
        const qpdf_error_code_e code = e.getErrorCode();
        out.verdict = code == qpdf_e_password || code == qpdf_e_system ? DocumentStructure::Verdict::Unopened
                                                                        : DocumentStructure::Verdict::Damaged;
        out.problem = QString::fromStdString(e.what());
        return out;
    } catch (const std::exception &e) {
        out.verdict = DocumentStructure::Verdict::Damaged;
        out.problem = QString::fromStdString(e.what());
        return out;
    }

    PageIndex pages;
    try {
        QPDFObjectHandle root = pdf.getRoot();
        if (!walkPages(root.getKey("/Pages"), pages, out.pageCount, out.problem)) {
            out.verdict = DocumentStructure::Verdict::Damaged;
            return out;
        }
    } catch (const std::exception &e) {
        out.verdict = DocumentStructure::Verdict::Damaged;
        out.problem = QString::fromStdString(e.what());
        return out;
    }
    if (pdf.anyWarnings()) {
        QFile file(fileName);
        if (file.open(QIODevice::ReadOnly) && writtenPageTreeLoops(file.readAll())) {
            out.verdict = DocumentStructure::Verdict::Damaged;
            out.problem = QStringLiteral("the repaired file has a definition of its page tree that holds itself");
            return out;
        }
    }

    // An outline that cannot be read leaves the document without one.
    try {
        readOutline(pdf, pages, out.pageCount, out);
    } catch (const std::exception &) {
        out.outline.clear();
        out.topLevel.clear();
    }
    return out;
}

} // namespace Leafwork
