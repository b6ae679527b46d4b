// The page tree as PDFium walks it: its pages numbered, a kid that leads
// back to its own ancestor left out, a tree too deep or too large refused;
// and, for a tree that leads back into itself beside the pages it reaches,
// the document written anew over those pages only.
// Takes: qpdf's reading of the file. Gives: walkPages(),
// withReachablePagesOnly().

#include "pdfstructure_p.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFWriter.hh>

#include <array>
#include <set>

namespace Leafwork::StructureCheck {

namespace {

// The keys a page takes from the nearest node above it that has them.
const char *const inheritableKeys[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};

} // namespace

// Walks the page tree as PDFium does (a node with /Kids is an inner node,
// any other dictionary a page) and numbers the pages. A kid that is its own
// ancestor is left out with what lies below it, as other readers leave it,
// so the pages that can be reached are read; a tree that reaches none of
// them that way, one deeper than PDFium walks (it would walk on without
// end), or one with more leaves or visits than PDFium would ever take makes
// the document damaged.
bool walkPages(QPDFObjectHandle pages, PageIndex &index, int &pageCount, QString &problem, PageTreeWalk &walk)
{
    struct Level
    {
        QPDFObjectHandle node;
        int nextKid = 0;
        // What a page below inherits, by inheritableKeys: the nearest
        // node's value, null where none above has it (gathered only when
        // the walk is asked to).
        std::array<QPDFObjectHandle, std::size(inheritableKeys)> inherits{};
    };
    if (!pages.isDictionary())
        return true;  // no pages: PDFium opens it with none
    const auto levelOf = [&walk](QPDFObjectHandle node, const Level *parent) {
        Level level{node, 0, {}};
        if (walk.gatherInherited) {
            for (size_t k = 0; k < std::size(inheritableKeys); ++k)
                level.inherits[k] = node.hasKey(inheritableKeys[k]) ? node.getKey(inheritableKeys[k])
                                    : parent ? parent->inherits[k] : QPDFObjectHandle();
        }
        return level;
    };
    std::vector<Level> path{levelOf(pages, nullptr)};
    std::set<QPDFObjGen> onPath;
    if (pages.isIndirect())
        onPath.insert(pages.getObjGen());
    qint64 visits = 0;
    // What a page lacks and inherits, from the nearest node above it.
    const auto inheritedBy = [](QPDFObjectHandle page, const Level &parent) {
        QPDFObjectHandle inherited = QPDFObjectHandle::newDictionary();
        for (size_t k = 0; k < std::size(inheritableKeys); ++k) {
            if (!page.hasKey(inheritableKeys[k]) && parent.inherits[k].isInitialized())
                inherited.replaceKey(inheritableKeys[k], parent.inherits[k]);
        }
        return inherited;
    };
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
                walk.loops = true;
                continue;
            }
            if (int(path.size()) >= kMaxPageTreeDepth) {
                problem = QStringLiteral("the page tree is deeper than any document's");
                return false;
            }
            if (kid.isIndirect())
                onPath.insert(kid.getObjGen());
            path.push_back(levelOf(kid, &path.back()));
            continue;
        }
        if (kid.isIndirect() && !index.contains(key(kid.getObjGen())))
            index.insert(key(kid.getObjGen()), pageCount);
        if (walk.gatherInherited)
            walk.pages.push_back({kid, inheritedBy(kid, path.back())});
        ++pageCount;
    }
    if (walk.loops && pageCount == 0) {
        problem = QStringLiteral("the page tree holds itself");
        return false;
    }
    return true;
}

// The document with its page tree laid out anew as one node over the pages
// the walk reached, each carrying what it inherited: what PDFium is given in
// place of a tree that leads back into itself, on which it would count pages
// that cannot be reached, or walk without end. Empty when it cannot be
// written, or would be larger than the file may be held in memory.
QByteArray withReachablePagesOnly(QPDF &pdf, PageTreeWalk &walk, qint64 fileSize)
{
    if (fileSize > kMaxRepairedCopy)
        return {};
    for (PageTreeWalk::Reached &reached : walk.pages) {
        if (reached.inherited.isDictionary()) {
            for (const std::string &key : reached.inherited.getKeys()) {
                if (!reached.page.hasKey(key))
                    reached.page.replaceKey(key, reached.inherited.getKey(key));
            }
        }
    }
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    QPDFObjectHandle root = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    for (PageTreeWalk::Reached &reached : walk.pages) {
        kids.appendItem(reached.page);
        reached.page.replaceKey("/Parent", root);
    }
    root.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
    root.replaceKey("/Kids", kids);
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(qint64(walk.pages.size())));
    pdf.getRoot().replaceKey("/Pages", root);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // The streams as they are: nothing is decoded or compressed again.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(false);
    writer.setStreamDataMode(qpdf_s_preserve);
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    if (!buffer || qint64(buffer->getSize()) > 2 * kMaxRepairedCopy)
        return {};
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

} // namespace Leafwork::StructureCheck
