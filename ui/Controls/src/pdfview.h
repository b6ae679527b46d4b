#pragma once

#include <QtCore/QList>
#include <QtCore/QLoggingCategory>
#include <QtQml/QJSValue>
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
//
// What the table and its parts leave for a later turn of the event loop goes
// through later(), not Qt.callLater: a reader page that goes drops the QML
// context of everything in it at once, but its items are deleted only on a
// later turn, and a function of the table run in between finds none of the
// parts it names (with the QML compiled ahead of time, the program crashes
// there). Once the table is going (`closing` set by the reader view as it
// closes, or its context gone) what was left for later is dropped, nothing
// new is taken, and no layout is announced to the handlers waiting for one.
class PdfView : public QQuickTableView
{
    Q_OBJECT
    Q_PROPERTY(bool zoomingCompleted READ zoomingCompleted WRITE setZoomingCompleted NOTIFY
                   zoomingCompletedChanged FINAL)
    Q_PROPERTY(bool closing READ closing WRITE setClosing NOTIFY closingChanged FINAL)
    QML_NAMED_ELEMENT(PdfTableViewCpp)

public:
    explicit PdfView(QQuickItem *parent = nullptr);
    ~PdfView() override;

    bool zoomingCompleted() const { return m_zoomingCompleted; }
    void setZoomingCompleted(bool completed);

    bool closing() const { return m_closing; }
    void setClosing(bool closing);

    // Whether the table is on its way out: closed by its view, or its QML
    // context gone with the page that held it.
    bool isGoing() const;

    // Lays the table out now (the base's), then announces the layout.
    Q_INVOKABLE void forceLayout();

    // Calls `function` on a later turn of the event loop unless the table is
    // going by then. As with Qt.callLater, a function asked for again before
    // it ran runs once, at the place of its last asking.
    Q_INVOKABLE void later(const QJSValue &function);

Q_SIGNALS:
    void zoomingCompletedChanged();
    void closingChanged();
    void layoutChanged();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void viewportMoved(Qt::Orientations orientation) override;

private:
    friend class PdfViewPrivate;
    Q_DECLARE_PRIVATE(PdfView)

    void runLater();
    void announceLayout();

    bool m_zoomingCompleted = true;
    bool m_closing = false;
    QList<QJSValue> m_later;
    bool m_laterPosted = false;
};
