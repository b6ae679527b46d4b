#pragma once

#include <QtCore/QLoggingCategory>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/private/qquicktableview_p.h>

Q_DECLARE_LOGGING_CATEGORY(lcPdfView)

class PdfViewPrivate;

// The table under the PDF pages: a stock table view with three changes.
// While a zoom is being re-anchored (zoomingCompleted false) a content move
// schedules no fast-flick rebuild, so the rows loaded for the zoom stay; the
// view refuses to take part in a chain of synchronised views; and the wheel
// only scrolls it sideways here (vertical scrolling and Ctrl+wheel zoom are
// the QML side's).
//
// Qt 6.4's table view has no layoutChanged(): this item declares it and emits
// it after every layout it runs (forceLayout() and the polish that finishes a
// rebuild or relayout).
class PdfView : public QQuickTableView
{
    Q_OBJECT
    Q_PROPERTY(bool zoomingCompleted READ zoomingCompleted WRITE setZoomingCompleted NOTIFY
                   zoomingCompletedChanged FINAL)
    QML_NAMED_ELEMENT(PdfTableViewCpp)

public:
    explicit PdfView(QQuickItem *parent = nullptr);
    ~PdfView() override;

    bool zoomingCompleted() const { return m_zoomingCompleted; }
    void setZoomingCompleted(bool completed);

    // Lays the table out now (the base's), then announces the layout.
    Q_INVOKABLE void forceLayout();

Q_SIGNALS:
    void zoomingCompletedChanged();
    void layoutChanged();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void viewportMoved(Qt::Orientations orientation) override;

private:
    friend class PdfViewPrivate;
    Q_DECLARE_PRIVATE(PdfView)

    bool m_zoomingCompleted = true;
};
