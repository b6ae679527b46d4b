#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

// Takes the wheel events of one item (the source) and hands them to another
// (the target); every other event of the source reaches it as usual. A
// destroyed item reads as unset.
class EventInterceptor : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *sourceItem READ sourceItem WRITE setSourceItem NOTIFY sourceItemChanged FINAL)
    Q_PROPERTY(QQuickItem *targetItem READ targetItem WRITE setTargetItem NOTIFY targetItemChanged FINAL)

public:
    explicit EventInterceptor(QObject *parent = nullptr);
    ~EventInterceptor() override;

    QQuickItem *sourceItem() const { return m_sourceItem.data(); }
    void setSourceItem(QQuickItem *item);
    QQuickItem *targetItem() const { return m_targetItem.data(); }
    void setTargetItem(QQuickItem *item);

signals:
    void sourceItemChanged();
    void targetItemChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickItem> m_sourceItem;
    QPointer<QQuickItem> m_targetItem;
};
