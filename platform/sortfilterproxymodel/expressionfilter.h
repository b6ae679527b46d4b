#pragma once

#include "filter.h"

#include <QtQml/QQmlScriptString>

class QQmlContext;
class QQmlExpression;

// Passes the rows for which a JavaScript expression is true. The expression
// sees `index` (the source row), `model` (an object with the row's roles)
// and each role by its name; it is tested again when anything else it reads
// changes.
class SFPM_EXPORT ExpressionFilter : public Filter
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQmlScriptString expression READ expression WRITE setExpression NOTIFY expressionChanged)

public:
    explicit ExpressionFilter(QObject *parent = nullptr);
    ~ExpressionFilter() override;

    QQmlScriptString expression() const { return m_script; }
    void setExpression(const QQmlScriptString &script);
    void attach(SortFilterProxyModel *proxy) override;

Q_SIGNALS:
    void expressionChanged();

public:
    bool dependsOnPosition() const override { return true; }

protected:
    bool filterRow(const SortFilterProxyModel &proxy, int sourceRow,
                   const QModelIndex &sourceParent) const override;

private:
    void rebuildWatcher();

    QQmlScriptString m_script;
    SortFilterProxyModel *m_proxy = nullptr;
    // Evaluated once over empty roles, only to learn and watch what the
    // expression reads outside the row.
    QQmlContext *m_watchContext = nullptr;
    QQmlExpression *m_watcher = nullptr;
};
