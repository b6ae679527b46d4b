/*
 * Turns a yes/no JavaScript expression into a three-way comparison by asking it a second time with
 * the rows swapped. Each evaluation gets its own context, and a separate watcher, rebuilt with
 * every new script, reports outside changes through invalidated() while the sorter is enabled.
 */
#include "expressionsorter.h"

#include "sortfilterproxymodel.h"

#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExpression>
#include <QtQml/QQmlInfo>

ExpressionSorter::ExpressionSorter(QObject *parent)
    : Sorter(parent)
{
}

ExpressionSorter::~ExpressionSorter() = default;

void ExpressionSorter::setExpression(const QQmlScriptString &script)
{
    m_script = script;
    rebuildWatcher();
    Q_EMIT expressionChanged();
    if (enabled())
        Q_EMIT invalidated();
}

void ExpressionSorter::rebuildWatcher()
{
    // The expression uses the context, so it is deleted first.
    delete m_watcher;
    m_watcher = nullptr;
    delete m_watchContext;
    m_watchContext = nullptr;
    QQmlContext *outer = qmlContext(this);
    if (!outer || m_script.isEmpty())
        return;
    m_watchContext = new QQmlContext(outer, this);
    // With empty maps a role reads as undefined, so no role names are needed in advance.
    m_watchContext->setContextProperty(u"modelLeft"_qs, QVariantMap());
    m_watchContext->setContextProperty(u"modelRight"_qs, QVariantMap());
    m_watcher = new QQmlExpression(m_script, m_watchContext, nullptr, this);
    m_watcher->setNotifyOnValueChanged(true);
    connect(m_watcher, &QQmlExpression::valueChanged, this, [this] {
        if (enabled())
            Q_EMIT invalidated();
    });
    m_watcher->evaluate();
    m_watcher->clearError();
}

// Needs a QML context and a script; compare() checks both before calling.
bool ExpressionSorter::before(const QVariantMap &left, const QVariantMap &right) const
{
    QQmlContext context(qmlContext(this));
    context.setContextProperty(u"modelLeft"_qs, left);
    context.setContextProperty(u"modelRight"_qs, right);
    QQmlExpression expression(m_script, &context);
    const QVariant result = expression.evaluate();
    if (expression.hasError()) {
        qmlWarning(this) << expression.error().toString();
        return false;  // a broken expression leaves the order alone
    }
    return result.toBool();
}

int ExpressionSorter::compare(const SortFilterProxyModel &proxy, const QModelIndex &left,
                              const QModelIndex &right) const
{
    if (!qmlContext(this) || m_script.isEmpty())
        return 0;
    const QVariantMap l = proxy.sourceRowData(left.row(), left.parent());
    const QVariantMap r = proxy.sourceRowData(right.row(), right.parent());
    // For `modelLeft.age < modelRight.age` with ages 30 and 25, the first call is false and the
    // swapped one true, giving 1. The expression has to be strict: with `<=`, equal rows would
    // give -1 whichever is on the left.
    if (before(l, r))
        return -1;
    if (before(r, l))
        return 1;
    return 0;
}
