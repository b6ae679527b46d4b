#include "pdfview.h"

#include <QtGui/QWheelEvent>
#include <QtQuick/private/qquicktableview_p_p.h>

#include <cmath>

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

    // The base rebuilds the table, unloading every row, when the viewport
    // moved so far that the old and the new one do not overlap; so does a
    // move of exactly one screen (Page Down, Space), after which the rows
    // across the old edge are still on screen. Their pages would be asked
    // for again and their tiles drawn again. Only a move of more than a
    // screen rebuilds here: a move of one screen loads the rows beyond the
    // loaded ones, edge by edge, as a shorter move does.
    void scheduleRebuildIfFarMove()
    {
        Q_Q(PdfView);
        if (!viewportRect.isValid()) {
            scheduleRebuildIfFastFlick();
            return;
        }
        if (std::abs(q->contentY() - viewportRect.y()) > viewportRect.height()) {
            scheduledRebuildOptions |= RebuildOption::CalculateNewTopLeftRow;
            scheduledRebuildOptions |= RebuildOption::ViewportOnly;
        }
        if (std::abs(q->contentX() - viewportRect.x()) > viewportRect.width()) {
            scheduledRebuildOptions |= RebuildOption::CalculateNewTopLeftColumn;
            scheduledRebuildOptions |= RebuildOption::ViewportOnly;
        }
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
        d->scheduleRebuildIfFarMove();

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
