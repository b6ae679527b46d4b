/*
 * Presents the outline that a document read while loading as a Qt item tree. The model shares
 * ownership of the document's read-only structure and swaps it inside a model reset when a status
 * change calls for another one. The entries lie in one flat list, whose child lists and parent
 * numbers let the tree be walked both ways. Those positions mean something only within one
 * structure, so an index must not be used after a reset.
 */
#include "pdfbookmarkmodel.h"

#include "pdfdocument.h"
#include "pdfstructure.h"

#include <QtCore/QPointF>

// An index's internal id is its entry's position in the document's list.

PdfBookmarkModel::PdfBookmarkModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

PdfBookmarkModel::~PdfBookmarkModel() = default;

void PdfBookmarkModel::setDocument(PdfDocument *document)
{
    if (m_document == document)
        return;
    // Without this the previous document's status changes would go on triggering rebuilds here.
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    if (document) {
        // The outline follows the document as it is closed or loaded again.
        connect(document, &PdfDocument::statusChanged, this, &PdfBookmarkModel::rebuild);
        connect(document, &QObject::destroyed, this, [this] { setDocument(nullptr); });
    }
    rebuild();
    Q_EMIT documentChanged(document);
}

void PdfBookmarkModel::rebuild()
{
    std::shared_ptr<const Leafwork::DocumentStructure> next;
    // Any other status gives a null structure. PdfDocument::close() signals Unloading before it
    // drops its own reference, so the model has emptied itself by then.
    if (m_document && m_document->status() == PdfDocument::Status::Ready)
        next = m_document->m_structure;
    // Loading followed by Error yields null twice; a second reset would only make views discard
    // their state again.
    if (next == m_structure)
        return;
    beginResetModel();
    m_structure = std::move(next);
    endResetModel();
}

const QList<int> &PdfBookmarkModel::childrenOf(const QModelIndex &parent) const
{
    static const QList<int> none;
    if (!m_structure)
        return none;
    if (!parent.isValid())
        return m_structure->topLevel;
    // The id is used unchecked, so the parent must be an index this model made since its last
    // reset.
    return m_structure->outline.at(int(parent.internalId())).children;
}

QModelIndex PdfBookmarkModel::index(int row, int column, const QModelIndex &parent) const
{
    // Another model's index is refused because its internal id would pick an unrelated entry here.
    if (column != 0 || row < 0 || (parent.isValid() && parent.model() != this))
        return {};
    const QList<int> &children = childrenOf(parent);
    if (row >= children.size())
        return {};
    return createIndex(row, 0, quintptr(children.at(row)));
}

QModelIndex PdfBookmarkModel::parent(const QModelIndex &child) const
{
    if (!m_structure || !child.isValid())
        return {};
    const int parent = m_structure->outline.at(int(child.internalId())).parent;
    if (parent < 0)
        return {};
    const int grandParent = m_structure->outline.at(parent).parent;
    const QList<int> &siblings =
        grandParent < 0 ? m_structure->topLevel : m_structure->outline.at(grandParent).children;
    // The parent's row is its place among its own siblings, not its list position. With topLevel
    // {0, 3} and entry 4 under entry 3, the parent of 4 gets row 1 and id 3.
    return createIndex(int(siblings.indexOf(parent)), 0, quintptr(parent));
}

int PdfBookmarkModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(childrenOf(parent).size());
}

int PdfBookmarkModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant PdfBookmarkModel::data(const QModelIndex &index, int role) const
{
    // checkIndex() turns away foreign and out-of-range indexes before their id is used for the
    // lookup.
    if (!m_structure || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Leafwork::OutlineEntry &entry = m_structure->outline.at(int(index.internalId()));
    // A page the document does not have becomes -1, which also leaves Location empty.
    const int page = m_document && entry.page < m_document->pageCount() ? entry.page : -1;
    switch (Role(role)) {
    case Role::Title:
        return entry.title;
    case Role::Level:
        return entry.level;
    case Role::Page:
        return page;
    // On a page 800 points high, a top of 750 becomes y = 50.
    case Role::Location:
        // Only a destination with both coordinates places the view; PDF's y
        // grows upward from the page's foot.
        if (page >= 0 && entry.left && entry.top)
            return QPointF(*entry.left, m_document->pagePointSize(page).height() - *entry.top);
        return QPointF();
    case Role::Zoom:
        return entry.zoom ? qreal(*entry.zoom) : qreal(0);
    case Role::NRoles:
        break;
    }
    // Roles outside the enum pass through the switch to here, so ordinary item views show the
    // title too.
    if (role == Qt::DisplayRole)
        return entry.title;
    return {};
}

QHash<int, QByteArray> PdfBookmarkModel::roleNames() const
{
    return {{int(Role::Title), "title"},
            {int(Role::Level), "level"},
            {int(Role::Page), "page"},
            {int(Role::Location), "location"},
            {int(Role::Zoom), "zoom"}};
}
