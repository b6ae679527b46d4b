/*
 * Serves a tree of PdfBookmarkNode to Qt's item views and translates between places in a book and
 * entries of that tree. Every valid index carries a raw node pointer, so it holds only while
 * m_root keeps the tree alive, and setData resets the model when it swaps the tree. The chapter
 * lookups work in two steps: calculateNavigationLabelsForChapterPath walks the tree and fills two
 * caches, and the other chapter methods just read them, so a chapter counts as having no entries
 * until it has been calculated.
 */
#include "tableofcontentsmodel.h"

#include <QtCore/QMetaEnum>
#include <QtCore/QUrl>

TableOfContentsModel::TableOfContentsModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_roleNames(QAbstractItemModel::roleNames())
{
    qRegisterMetaType<QSharedPointer<PdfBookmarkNode>>("QSharedPointer<PdfBookmarkNode>");
    const QMetaEnum roles = QMetaEnum::fromType<Role>();
    // The names are the enum keys in lower case, so PageIndex becomes "pageindex". They join the
    // inherited names, which keeps "display" available.
    for (int value = Title; value < NRoles; ++value)
        m_roleNames.insert(value, QByteArray(roles.valueToKey(value)).toLower());
}

void TableOfContentsModel::setData(QSharedPointer<PdfBookmarkNode> toc)
{
    // Compares pointers, not content: handing in the same tree after editing it in place causes no
    // reset and keeps the cached labels.
    if (toc == m_root)
        return;
    // The cached node pointers lead into the old tree, which the assignment below may free, so
    // they have to go first.
    m_labelsByChapter.clear();
    m_nodesByChapter.clear();
    beginResetModel();
    // A root without children is stored as null, so the other methods have one empty state to
    // test.
    m_root = (toc && !toc->children.isEmpty()) ? toc : QSharedPointer<PdfBookmarkNode>();
    endResetModel();
}

QModelIndex TableOfContentsModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    const PdfBookmarkNode *node = parent.isValid() ? static_cast<PdfBookmarkNode *>(parent.internalPointer())
                                                   : m_root.data();
    if (!node)
        return {};
    // A null entry still counts in rowCount but gets an invalid index.
    PdfBookmarkNode *child = node->children.value(row).data();
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex TableOfContentsModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    const auto *node = static_cast<PdfBookmarkNode *>(index.internalPointer());
    const QSharedPointer<PdfBookmarkNode> parentNode = node->parent.toStrongRef();
    // The root is never shown, so top-level entries must report no parent; otherwise views would
    // see a level that index() does not hand out.
    if (!parentNode || parentNode == m_root)
        return {};
    // The row is the parent's place among its own siblings, not the row of the index passed in.
    return createIndex(rowInParent(parentNode.data()), 0, parentNode.data());
}

int TableOfContentsModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_root ? int(m_root->children.size()) : 0;
    return int(static_cast<PdfBookmarkNode *>(parent.internalPointer())->children.size());
}

int TableOfContentsModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TableOfContentsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const auto *node = static_cast<PdfBookmarkNode *>(index.internalPointer());
    switch (role) {
    case Qt::DisplayRole:
    case Title:
        return node->title;
    case Level:
        return node->level;
    case PageIndex:
        return node->pageIndex;
    case Location:
        return node->location;
    case HRef:
        return node->href;
    case Zoom:
        return node->zoom;
    case NRoles:
        qWarning() << "Unexpected role";
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags TableOfContentsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

int TableOfContentsModel::rowInParent(const PdfBookmarkNode *node) const
{
    const QSharedPointer<PdfBookmarkNode> parentNode = node->parent.toStrongRef();
    if (!parentNode)
        return 0;
    // Searched by identity, so siblings with equal titles keep distinct rows. The cost grows with
    // the number of siblings.
    for (int i = 0; i < parentNode->children.size(); ++i) {
        if (parentNode->children.at(i).data() == node)
            return i;
    }
    return 0;
}

QModelIndex TableOfContentsModel::indexForNode(PdfBookmarkNode *node) const
{
    return createIndex(rowInParent(node), 0, node);
}

QStringList TableOfContentsModel::chapterPath(int pageIndex, QPointF locationOnPage) const
{
    QStringList titles;
    if (!m_root)
        return titles;
    const PdfBookmarkNode *current = m_root.data();
    // Going from last to first, the first entry that starts at or before the place is the nearest
    // one, provided siblings are in reading order. With siblings on pages 1, 4 and 9 and pageIndex
    // 5, 9 is passed over, 4 is taken, and the search goes on among its children.
    qsizetype i = current->children.size() - 1;
    while (i >= 0) {
        const PdfBookmarkNode *child = current->children.at(i).data();
        if (!child) {
            qWarning() << "Null child node";
            --i;
            continue;
        }
        // On the same page only the vertical position decides, with y growing down the page.
        const bool startsBefore = child->pageIndex < pageIndex
                                  || (child->pageIndex == pageIndex && locationOnPage.y() >= child->location.y());
        if (!startsBefore) {
            --i;
            continue;
        }
        titles.append(child->title);
        if (child->children.isEmpty())
            break;
        // If no child starts early enough, the path ends with the title just added.
        current = child;
        i = current->children.size() - 1;
    }
    return titles;
}

QList<qreal> TableOfContentsModel::getLocationOfChapterPath(const QStringList &chapterPath) const
{
    if (!m_root) {
        qWarning() << "Missing TOC data";
        return {};
    }
    const PdfBookmarkNode *current = m_root.data();
    QList<qreal> answer;
    for (const QString &title : chapterPath) {
        const PdfBookmarkNode *found = nullptr;
        // Only children of the previous hit are searched, and the first of equal titles wins.
        for (const auto &child : current->children) {
            if (child && child->title == title) {
                found = child.data();
                break;
            }
        }
        if (!found) {
            qWarning() << "Chapter not found in: " << title;
            return {};
        }
        // Overwritten at each level, so the deepest title decides the result.
        answer = {found->location.x(), found->location.y(), qreal(found->pageIndex)};
        current = found;
    }
    // Reached without an answer only when the path is empty.
    if (answer.size() != 3) {
        qWarning() << "Location on page is null for chapter path: " << chapterPath;
        return {};
    }
    return answer;
}

QList<ChapterLabelFragment> TableOfContentsModel::calculateNavigationLabelsForChapterPath(int chapterIndex,
                                                                                          const QString &chapterPath)
{
    // The key is the index alone: chapterPath matters only the first time a chapter is asked for
    // after the tree changes. Empty results are cached too.
    const auto cached = m_labelsByChapter.constFind(chapterIndex);
    if (cached != m_labelsByChapter.constEnd())
        return *cached;
    // Both sides are compared as decoded paths without fragment or letter case, so the href
    // "Text/ch%201.xhtml#s2" belongs to the chapter "text/ch 1.xhtml" and yields the fragment
    // "s2".
    const QString chapterFile = QUrl(chapterPath, QUrl::TolerantMode).path(QUrl::FullyDecoded);
    QList<ChapterLabelFragment> labels;
    QList<PdfBookmarkNode *> nodes;
    if (m_root) {
        // Depth first in book order, without recursion.
        QList<PdfBookmarkNode *> stack;
        // Pushed in reverse because takeLast pops from the end, so the first entry comes out
        // first.
        for (qsizetype i = m_root->children.size(); i > 0; --i)
            stack.append(m_root->children.at(i - 1).data());
        while (!stack.isEmpty()) {
            PdfBookmarkNode *node = stack.takeLast();
            if (!node)
                continue;
            if (!node->href.isEmpty()) {
                const QUrl target(node->href, QUrl::TolerantMode);
                if (target.path(QUrl::FullyDecoded).compare(chapterFile, Qt::CaseInsensitive) == 0) {
                    labels.append({target.fragment(), node->title});
                    nodes.append(node);
                }
            }
            // Children land above the waiting siblings, so a whole subtree is finished before the
            // next sibling.
            for (qsizetype i = node->children.size(); i > 0; --i)
                stack.append(node->children.at(i - 1).data());
        }
    }
    m_labelsByChapter.insert(chapterIndex, labels);
    m_nodesByChapter.insert(chapterIndex, nodes);
    return labels;
}

QList<ChapterLabelFragment> TableOfContentsModel::navigationLabelsForChapterIndex(int chapterIndex) const
{
    return m_labelsByChapter.value(chapterIndex);
}

QString TableOfContentsModel::pageLabelForFragmentId(int chapterIndex, const QString &fragmentId) const
{
    const QString wanted = fragmentId.trimmed();
    for (const ChapterLabelFragment &label : m_labelsByChapter.value(chapterIndex)) {
        if (label.fragment.trimmed() == wanted)
            return label.label;
    }
    return {};
}

QModelIndex TableOfContentsModel::indexForChapterFragment(int chapterIndex, const QString &fragmentId) const
{
    const QList<PdfBookmarkNode *> nodes = m_nodesByChapter.value(chapterIndex);
    const QString wanted = fragmentId.trimmed();
    for (PdfBookmarkNode *node : nodes) {
        if (QUrl(node->href).fragment().trimmed() == wanted)
            return indexForNode(node);
    }
    // Without an exact match, the chapter's first entry stands in for it.
    if (!nodes.isEmpty())
        return indexForNode(nodes.first());
    // A chapter without entries belongs to whatever entry came before it: if 5 and 4 have none and
    // 3 has two, the second of those is returned.
    for (int chapter = chapterIndex - 1; chapter >= 0; --chapter) {
        const QList<PdfBookmarkNode *> earlier = m_nodesByChapter.value(chapter);
        if (!earlier.isEmpty())
            return indexForNode(earlier.last());
    }
    return {};
}
