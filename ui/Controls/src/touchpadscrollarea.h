#pragma once

#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

// Hands the phased wheel events of a precision touchpad to QML, one at a
// time, and lets the handler say whether the event stops here. A mouse's
// wheel (no scroll phase) is never reported and always goes on to the items
// underneath, as does every event while the item is disabled.
//
// The answer is given through `taken` during the emission of `scrolled`:
// it is reset to false just before, so a handler that says nothing lets the
// event through.
class TouchpadScrollArea : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(bool taken READ taken WRITE setTaken FINAL)
    QML_ELEMENT

public:
    explicit TouchpadScrollArea(QQuickItem *parent = nullptr);

    bool taken() const { return m_taken; }
    void setTaken(bool taken) { m_taken = taken; }

Q_SIGNALS:
    // dx and dy: how far the touchpad moved the content, in logical pixels
    // (positive to the right and down); phase: Qt::ScrollPhase as an int.
    void scrolled(double dx, double dy, int phase);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    bool m_taken = false;
};
