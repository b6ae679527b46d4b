#include "pdfview.h"

#include <QtGui/QWheelEvent>
#include <QtQuick/private/qquicktableview_p_p.h>

Q_LOGGING_CATEGORY(lcPdfView, "paperloom.pdf.pdfview")

class PdfViewPrivate : public QQuickTableViewPrivate
{
    Q_DECLARE_PUBLIC(PdfView)

public:
    // A rebuild or relayout is waiting for the table's next update.
    bool layoutPending() const
    {
        return scheduledRebuildOptions != RebuildOptions(RebuildOption::None)
               || rebuildState != RebuildState::Done;
    }

    // Runs one of the table's own updates and announces the layout when it
    // finished a rebuild that was waiting.
    template <typename Update>
    void runAndAnnounceLayout(Update &&update)
    {
        const bool pendingBefore = layoutPending();
        update();
        if (pendingBefore && !layoutPending())
            Q_EMIT q_func()->layoutChanged();
    }

    void updatePolish() override
    {
        runAndAnnounceLayout([this] { QQuickTableViewPrivate::updatePolish(); });
    }
};

PdfView::PdfView(QQuickItem *parent)
    : QQuickTableView(*new PdfViewPrivate, parent)
{
}

PdfView::~PdfView() = default;

void PdfView::setZoomingCompleted(bool completed)
{
    if (m_zoomingCompleted == completed)
        return;
    m_zoomingCompleted = completed;
    Q_EMIT zoomingCompletedChanged();
}

void PdfView::forceLayout()
{
    Q_D(PdfView);
    QQuickTableView::forceLayout();
    // Inside a polish the base only schedules the layout; the private polish
    // announces it once it ran.
    if (!d->layoutPending())
        Q_EMIT layoutChanged();
}

void PdfView::viewportMoved(Qt::Orientations orientation)
{
    Q_D(PdfView);
    QQuickFlickable::viewportMoved(orientation);
    if (d->inSetLocalViewportPos)
        return;

    d->syncViewportPosRecursive();

    auto *rootView = d->rootSyncView();
    if (rootView != this) {
        qCWarning(lcPdfView) << "SyncView set on another TableView. Not allowed for PdfTableView";
        QQuickTableView::viewportMoved(orientation);
        return;
    }

    if (m_zoomingCompleted)
        d->scheduleRebuildIfFastFlick();

    if (!d->polishScheduled) {
        if (d->scheduledRebuildOptions != QQuickTableViewPrivate::RebuildOptions(
                    QQuickTableViewPrivate::RebuildOption::None)) {
            polish();
        } else {
            bool updated = false;
            d->runAndAnnounceLayout([&] { updated = d->updateTableRecursive(); });
            if (!updated)
                polish();
        }
    }
}

void PdfView::wheelEvent(QWheelEvent *event)
{
    qCDebug(lcPdfView) << "PdfView::wheelEvent";
    QWheelEvent sideways(event->position(), event->globalPosition(), QPoint(event->pixelDelta().x(), 0),
                         QPoint(event->angleDelta().x(), 0), event->buttons(), event->modifiers(),
                         event->phase(), event->inverted(), event->source(), event->pointingDevice());
    // The flickable works out its speed from the events' times.
    sideways.setTimestamp(event->timestamp());
    event->setAccepted(true);
    QQuickFlickable::wheelEvent(&sideways);
}
