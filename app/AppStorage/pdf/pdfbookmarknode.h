#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QPointF>
#include <QtCore/QSharedPointer>
#include <QtCore/QString>
#include <QtCore/QWeakPointer>

// One entry of a table of contents (PDF outline, EPUB navigation, comic
// bookmarks). Always held by QSharedPointer: a node owns its children and
// knows its parent weakly, so a tree has no ownership cycle.
class PdfBookmarkNode
{
public:
    explicit PdfBookmarkNode(QWeakPointer<PdfBookmarkNode> parent)
        : parent(std::move(parent))
    {
    }
    ~PdfBookmarkNode() { children.clear(); }

    PdfBookmarkNode(const PdfBookmarkNode &) = delete;
    PdfBookmarkNode &operator=(const PdfBookmarkNode &) = delete;

    QList<QSharedPointer<PdfBookmarkNode>> children;
    QWeakPointer<PdfBookmarkNode> parent;
    QString title;
    int level = 0;
    int pageIndex = 0;
    QPointF location;
    QString href;
    qreal zoom = 0;
};

Q_DECLARE_METATYPE(QSharedPointer<PdfBookmarkNode>)
