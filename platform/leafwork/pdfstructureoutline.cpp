// The outline: its entries breadth first over their sibling chains, an
// entry met again ending its chain, each entry's page (through named
// destinations) and place.
// Takes: qpdf's reading and the pages as the walk numbered them. Gives:
// readOutline().

#include "pdfstructure_p.h"

#include <qpdf/QPDFNameTreeObjectHelper.hh>

#include <set>

namespace Leafwork::StructureCheck {

namespace {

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

} // namespace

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

} // namespace Leafwork::StructureCheck
