#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

// Work put off to a turn of the event loop, done once however often it was
// asked for meanwhile. What is pending goes with the object: the call is
// posted to it, never to the item it works on, so an item destroyed (with
// its own such objects) before the loop comes round is never reached.
// Qt.callLater does not hold for that: asked for an item on its way out (a
// row of a list dropped as its model changes, whose context is cleared
// before it is deleted), its call still came, with no object under it.
class LaterCall : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool pending READ pending NOTIFY pendingChanged FINAL)

public:
    using QObject::QObject;

    bool pending() const { return m_pending; }

    // `due` comes once, a turn of the event loop from the first asking.
    Q_INVOKABLE void ask();
    // What was asked is not done.
    Q_INVOKABLE void cancel();

signals:
    void due();
    void pendingChanged();

private:
    void fire();

    bool m_pending = false;
    // Which posting is the current one: a call cancelled and asked again
    // within one turn comes once, from the newer posting.
    quint64 m_posting = 0;
};
