#pragma once

#include "leafwork_global.h"

#include <QtCore/QIdentityProxyModel>
#include <QtCore/QPointer>

#include "pdfdocument.h"
class QPdfBookmarkModel;

// The outline of a document as a tree model: one row per entry, children
// nested as in the file, with the roles below.
class LEAFWORK_EXPORT PdfBookmarkModel : public QIdentityProxyModel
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

Q_SIGNALS:
    void documentChanged(PdfDocument *document);

private:
    QPdfBookmarkModel *m_outline;
    QPointer<PdfDocument> m_document;
};
