/*
 * Declares a one-column tree model that QML can fill, browse and query, and the value type that
 * carries its chapter labels. The model shares ownership of the bookmark tree, while its indexes
 * and chapter caches only point into it.
 */
#pragma once

#include "AppStorage/pdf/pdfbookmarknode.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QHash>
#include <QtCore/QPointF>
#include <QtQml/qqmlregistration.h>

// Pairs the anchor an entry points to with the title shown for it.
class ChapterLabelFragment
{
    Q_GADGET
    QML_VALUE_TYPE(chapterLabelFragment)
    Q_PROPERTY(QString fragment MEMBER fragment CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)

public:
    // The part of the entry's href after "#"; empty when the href has none.
    QString fragment;
    QString label;
};

// A table of contents (PDF outline, EPUB navigation, comic bookmarks) as a
// tree model, with lookups by place on a page and by EPUB chapter.
class TableOfContentsModel : public QAbstractItemModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    // Starts at Qt::UserRole to stay clear of Qt's own roles. NRoles marks the end, so new roles
    // go before it; renaming a key also renames the role in QML.
    enum Role { Title = Qt::UserRole, Level, PageIndex, Location, HRef, Zoom, NRoles };
    Q_ENUM(Role)

    explicit TableOfContentsModel(QObject *parent = nullptr);

    // Replaces the whole tree. This overload would hide the base class's setData for single items,
    // hence the using declaration.
    Q_INVOKABLE void setData(QSharedPointer<PdfBookmarkNode> toc);
    using QAbstractItemModel::setData;

    Q_INVOKABLE QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    Q_INVOKABLE QModelIndex parent(const QModelIndex &index) const override;
    Q_INVOKABLE int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    Q_INVOKABLE int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    Q_INVOKABLE QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Q_INVOKABLE Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override { return m_roleNames; }

    Q_INVOKABLE QStringList chapterPath(int pageIndex, QPointF locationOnPage) const;
    // Not const, because it fills the caches that the next three methods read.
    Q_INVOKABLE QList<ChapterLabelFragment> calculateNavigationLabelsForChapterPath(int chapterIndex,
                                                                                    const QString &chapterPath);
    Q_INVOKABLE QList<ChapterLabelFragment> navigationLabelsForChapterIndex(int chapterIndex) const;
    Q_INVOKABLE QString pageLabelForFragmentId(int chapterIndex, const QString &fragmentId) const;
    Q_INVOKABLE QModelIndex indexForChapterFragment(int chapterIndex, const QString &fragmentId) const;
    // Gives x, y and page index in that order, or an empty list on failure.
    Q_INVOKABLE QList<qreal> getLocationOfChapterPath(const QStringList &chapterPath) const;

private:
    int rowInParent(const PdfBookmarkNode *node) const;
    QModelIndex indexForNode(PdfBookmarkNode *node) const;

    // Null, or a root with at least one child.
    QSharedPointer<PdfBookmarkNode> m_root;
    QHash<int, QByteArray> m_roleNames;
    QHash<int, QList<ChapterLabelFragment>> m_labelsByChapter;
    // Borrowed pointers in book order, valid only until setData replaces the tree.
    QHash<int, QList<PdfBookmarkNode *>> m_nodesByChapter;
};

Q_DECLARE_METATYPE(ChapterLabelFragment)
