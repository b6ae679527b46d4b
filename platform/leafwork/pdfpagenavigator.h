#pragma once

#include "leafwork_global.h"
#include "pdflink.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

// The reading place with a history for Back and Forward. jump() records a
// move; update() moves the current entry without recording one.
class LEAFWORK_EXPORT PdfPageNavigator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(QPointF currentLocation READ currentLocation NOTIFY currentLocationChanged)
    Q_PROPERTY(qreal currentZoom READ currentZoom NOTIFY currentZoomChanged)
    Q_PROPERTY(bool backAvailable READ backAvailable NOTIFY backAvailableChanged)
    Q_PROPERTY(bool forwardAvailable READ forwardAvailable NOTIFY forwardAvailableChanged)

public:
    // Entries kept behind the current one; the oldest go first.
    static constexpr int kMaxHistory = 100;

    explicit PdfPageNavigator(QObject *parent = nullptr);

    int currentPage() const { return current().page(); }
    QPointF currentLocation() const { return current().location(); }
    qreal currentZoom() const { return current().zoom(); }
    bool backAvailable() const { return m_index > 0; }
    bool forwardAvailable() const { return m_index < m_history.size() - 1; }
    PdfLink currentLink() const { return current(); }

    Q_INVOKABLE void jump(int page, const QPointF &location, qreal zoom = 0);
    Q_INVOKABLE void jump(const PdfLink &destination);
    Q_INVOKABLE void update(int page, const QPointF &location, qreal zoom = 0);
    Q_INVOKABLE void back();
    Q_INVOKABLE void forward();
    // Forgets the history: one entry, page 0, no particular place.
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void currentPageChanged(int page);
    void currentLocationChanged(QPointF location);
    void currentZoomChanged(qreal zoom);
    void backAvailableChanged(bool available);
    void forwardAvailableChanged(bool available);
    void jumped(PdfLink current);

private:
    const PdfLink &current() const { return m_history.at(m_index); }
    // Runs a change of history and index, then signals what changed.
    template <typename Change>
    void change(Change &&change);

    QList<PdfLink> m_history{PdfLink()};
    qsizetype m_index = 0;
};
