#include "pdfview.h"

#include <QtCore/QMetaObject>
#include <QtGui/QWheelEvent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/private/qquicktableview_p_p.h>

#include <cmath>
#include <utility>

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
            q_func()->announceLayout();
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

void PdfView::setClosing(bool closing)
{
    if (m_closing == closing)
        return;
    m_closing = closing;
    if (m_closing)
        m_later.clear();
    Q_EMIT closingChanged();
}

bool PdfView::isGoing() const
{
    if (m_closing)
        return true;
    const QQmlContext *context = qmlContext(this);
    return !context || !context->isValid();
}

void PdfView::forceLayout()
{
    Q_D(PdfView);
    QQuickTableView::forceLayout();
    // Inside a polish the base only schedules the layout; the private polish
    // announces it once it ran.
    if (!d->layoutPending())
        announceLayout();
}

void PdfView::announceLayout()
{
    // The handlers waiting for a layout are the table's own functions.
    if (isGoing())
        return;
    Q_EMIT layoutChanged();
}

void PdfView::later(const QJSValue &function)
{
    if (isGoing() || !function.isCallable())
        return;
    for (auto it = m_later.begin(); it != m_later.end(); ++it) {
        if (it->strictlyEquals(function)) {
            m_later.erase(it);
            break;
        }
    }
    m_later.append(function);
    // A queued call to a deleted table is dropped with it.
    if (!std::exchange(m_laterPosted, true))
        QMetaObject::invokeMethod(this, &PdfView::runLater, Qt::QueuedConnection);
}

void PdfView::runLater()
{
    m_laterPosted = false;
    const QList<QJSValue> due = std::exchange(m_later, {});
    for (const QJSValue &function : due) {
        // One of them may have closed the table, or its page gone meanwhile.
        if (isGoing())
            return;
        const QJSValue result = function.call();
        if (result.isError()) {
            qCWarning(lcPdfView).noquote() << "a later call failed:" << result.toString()
                                           << result.property(QStringLiteral("stack")).toString();
        }
    }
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
