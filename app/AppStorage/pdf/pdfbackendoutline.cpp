// A document's table of contents on the PDF worker, as a tree of
// PdfBookmarkNode under a root without content of its own.
// Takes: the queue (pdfbackend.cpp) and the worker's state. Gives:
// requestTableOfContents() and its job.

#include "pdfbackend_p.h"

#include <pdfbookmarkmodel.h>

using namespace PdfJobs;

namespace {

// Outlines nest a handful of levels; a file that claims more gets its deeper
// entries dropped rather than a walk as deep as the file wants.
constexpr int maxOutlineDepth = 256;

void addOutlineEntries(const PdfBookmarkModel &model, const QModelIndex &index,
                       const QSharedPointer<PdfBookmarkNode> &node, int depth)
{
    if (depth >= maxOutlineDepth)
        return;
    const int rows = model.rowCount(index);
    for (int i = 0; i < rows; ++i) {
        const QModelIndex child = model.index(i, 0, index);
        auto entry = QSharedPointer<PdfBookmarkNode>::create(node.toWeakRef());
        entry->title = child.data(int(PdfBookmarkModel::Role::Title)).toString();
        entry->level = child.data(int(PdfBookmarkModel::Role::Level)).toInt();
        entry->pageIndex = child.data(int(PdfBookmarkModel::Role::Page)).toInt();
        entry->location = child.data(int(PdfBookmarkModel::Role::Location)).toPointF();
        entry->zoom = child.data(int(PdfBookmarkModel::Role::Zoom)).toReal();
        node->children.append(entry);
        addOutlineEntries(model, child, entry, depth + 1);
    }
}

// The outline as a tree under a root without content of its own.
QSharedPointer<PdfBookmarkNode> getTableOfContents(QSharedPointer<PdfDocument> document)
{
    auto root = QSharedPointer<PdfBookmarkNode>::create(QWeakPointer<PdfBookmarkNode>());
    PdfBookmarkModel model;
    model.setDocument(document.data());
    addOutlineEntries(model, QModelIndex(), root, 0);
    return root;
}

} // namespace

void PdfBackend::requestTableOfContents(const QUrl &url)
{
    pushJob(std::make_shared<JobRequestTableOfContents>(url));
}

void PdfBackend::tableOfContents(WorkerState &state, const JobRequestTableOfContents &job)
{
    const QSharedPointer<PdfDocument> document = readyOrReport(state, job.url, "No document available for table of contents");
    if (!document)
        return;
    Q_EMIT tableOfContentsReady(job.url, getTableOfContents(document));
}
