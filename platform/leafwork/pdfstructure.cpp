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
