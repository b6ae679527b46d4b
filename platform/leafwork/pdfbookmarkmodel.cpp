#include "pdfbookmarkmodel.h"

#include "pdfdocument.h"

#include <QtPdf/QPdfBookmarkModel>

// QPdfBookmarkModel already numbers its roles as ours (title 256, level 257,
// page 258, location 259, zoom 260); this model only swaps the document type.
static_assert(int(PdfBookmarkModel::Role::Title) == int(QPdfBookmarkModel::Role::Title));
static_assert(int(PdfBookmarkModel::Role::Zoom) == int(QPdfBookmarkModel::Role::Zoom));

PdfBookmarkModel::PdfBookmarkModel(QObject *parent)
    : QIdentityProxyModel(parent)
    , m_outline(new QPdfBookmarkModel(this))
{
    setSourceModel(m_outline);
}

PdfBookmarkModel::~PdfBookmarkModel() = default;

void PdfBookmarkModel::setDocument(PdfDocument *document)
{
    if (m_document == document)
        return;
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    m_outline->setDocument(document ? document->m_doc : nullptr);
    if (document) {
        // The outline follows the document as it is closed or loaded again.
        connect(document, &QObject::destroyed, this, [this] { setDocument(nullptr); });
    }
    Q_EMIT documentChanged(document);
}
