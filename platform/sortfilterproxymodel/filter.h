#pragma once

#include "sfpm_global.h"

#include <QtCore/QModelIndex>
#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

class SortFilterProxyModel;

// A test that a source row must pass to be shown. Disabled filters pass
// every row. Any change that can alter the outcome emits invalidated().
class SFPM_EXPORT Filter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Filter is the base of the concrete filters")
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool inverted READ inverted WRITE setInverted NOTIFY invertedChanged)

public:
    explicit Filter(QObject *parent = nullptr);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool inverted() const { return m_inverted; }
    void setInverted(bool inverted);

    bool acceptsRow(const SortFilterProxyModel &proxy, int sourceRow,
                    const QModelIndex &sourceParent) const;
    // Called when the filter joins a proxy or the proxy's source changes.
    virtual void attach(SortFilterProxyModel *proxy) { Q_UNUSED(proxy) }
    // Whether the outcome depends on where a row stands in the source, so
    // that inserting or removing other rows can change it.
    virtual bool dependsOnPosition() const { return false; }

Q_SIGNALS:
    void enabledChanged();
    void invertedChanged();
    void invalidated();

protected:
    virtual bool filterRow(const SortFilterProxyModel &proxy, int sourceRow,
                           const QModelIndex &sourceParent) const = 0;

private:
    bool m_enabled = true;
    bool m_inverted = false;
};
