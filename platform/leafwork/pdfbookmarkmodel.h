#pragma once

#include "leafwork_global.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QPointer>

#include <memory>

#include "pdfdocument.h"

namespace Leafwork {
struct DocumentStructure;
}

// The outline of a document as a tree model: one row per entry, children
// nested as in the file, with the roles below. The entries are the ones the
// document read, with its references checked, when it loaded.
class LEAFWORK_EXPORT PdfBookmarkModel : public QAbstractItemModel
{
    Q_OBJECT
    Q_PROPERTY(PdfDocument *document READ document WRITE setDocument NOTIFY documentChanged)

public:
    enum class Role : int {
        Title = Qt::UserRole,    // QString
        Level,                   // int, 0 for the top level
        Page,                    // int, 0-based; -1 when the entry names no page
        Location,                // QPointF on that page, points from its top-left corner
        Zoom,                    // qreal, 0 when the entry keeps the zoom
        NRoles
    };
    Q_ENUM(Role)

    explicit PdfBookmarkModel(QObject *parent = nullptr);
    ~PdfBookmarkModel() override;

    PdfDocument *document() const { return m_document; }
    void setDocument(PdfDocument *document);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void documentChanged(PdfDocument *document);

private:
    void rebuild();
    const QList<int> &childrenOf(const QModelIndex &parent) const;

    QPointer<PdfDocument> m_document;
    std::shared_ptr<const Leafwork::DocumentStructure> m_structure;
};
