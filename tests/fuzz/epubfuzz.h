#pragma once

// Checks shared by the EPUB targets.

#include "fuzzcommon.h"

#include "epubutils.h"

#include <vector>

namespace Fuzz {

// Walks a table of contents without recursion: no entry deeper than the
// deepest level, every child knows its parent, levels grow by one.
inline void checkToc(const QSharedPointer<PdfBookmarkNode> &root)
{
    if (!root)
        return;
    std::vector<std::pair<PdfBookmarkNode *, int>> pending{{root.data(), 0}};
    qint64 nodes = 0;
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        ++nodes;
        FUZZ_CHECK(depth <= EpubUtils::MaxTocDepth + 1, "no entry below the deepest level");
        for (const QSharedPointer<PdfBookmarkNode> &child : node->children) {
            FUZZ_CHECK(child, "no null child");
            FUZZ_CHECK(child->parent.toStrongRef().data() == node, "a child knows its parent");
            pending.push_back({child.data(), depth + 1});
        }
    }
    FUZZ_CHECK(nodes < (qint64(1) << 24), "the tree is bounded");
}

} // namespace Fuzz
