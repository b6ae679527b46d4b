#pragma once

#include "sorter.h"

#include <QtQml/QQmlScriptString>

class QQmlContext;
class QQmlExpression;

// Orders rows by a JavaScript expression that tells whether one row goes
// before another: it sees `modelLeft` and `modelRight`, each an object with
// a row's roles, and answers true when the left row sorts first. Two rows
// for which it is false both ways are equal (the next sorter, or the
// source's order, decides). It is applied again when anything it reads
// outside the rows changes.
class SFPM_EXPORT ExpressionSorter : public Sorter
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQmlScriptString expression READ expression WRITE setExpression NOTIFY expressionChanged)

public:
    explicit ExpressionSorter(QObject *parent = nullptr);
    ~ExpressionSorter() override;

    QQmlScriptString expression() const { return m_script; }
    void setExpression(const QQmlScriptString &script);

Q_SIGNALS:
    void expressionChanged();

protected:
    int compare(const SortFilterProxyModel &proxy, const QModelIndex &left,
                const QModelIndex &right) const override;

private:
    bool before(const QVariantMap &left, const QVariantMap &right) const;
    void rebuildWatcher();

    QQmlScriptString m_script;
    // Evaluated once over two empty rows, only to learn and watch what the
    // expression reads outside the rows.
    QQmlContext *m_watchContext = nullptr;
    QQmlExpression *m_watcher = nullptr;
};
