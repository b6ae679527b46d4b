/*
 * Decides per row by running a JavaScript expression in a throwaway context, while one
 * longer-lived watcher expression listens for changes outside the row. Setting the script or
 * attaching to a proxy rebuilds the watcher, and its valueChanged() is forwarded as invalidated(),
 * on which the proxy tests its rows again.
 */
#include "expressionfilter.h"

#include "sortfilterproxymodel.h"

#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExpression>
#include <QtQml/QQmlInfo>

ExpressionFilter::ExpressionFilter(QObject *parent)
    : Filter(parent)
{
}

ExpressionFilter::~ExpressionFilter() = default;

void ExpressionFilter::setExpression(const QQmlScriptString &script)
{
    // Stored before the signals go out, because a proxy that is not delayed re-filters inside the
    // invalidated() call.
    m_script = script;
    rebuildWatcher();
    Q_EMIT expressionChanged();
    Q_EMIT invalidated();
}

void ExpressionFilter::attach(SortFilterProxyModel *proxy)
{
    m_proxy = proxy;
    rebuildWatcher();
}

void ExpressionFilter::rebuildWatcher()
{
    delete m_watcher;
    m_watcher = nullptr;
    delete m_watchContext;
    m_watchContext = nullptr;
    QQmlContext *outer = qmlContext(this);
    if (!outer || m_script.isEmpty())
        return;
    m_watchContext = new QQmlContext(outer, this);
    QVariantMap empty;
    if (m_proxy) {
        // Defining the roles as undefined lets a bare role name resolve instead of throwing before
        // the outer reads are reached.
        for (const QByteArray &name : m_proxy->roleNames()) {
            empty.insert(QString::fromUtf8(name), QVariant());
            m_watchContext->setContextProperty(QString::fromUtf8(name), QVariant());
        }
    }
    m_watchContext->setContextProperty(u"index"_qs, -1);
    m_watchContext->setContextProperty(u"model"_qs, empty);
    m_watcher = new QQmlExpression(m_script, m_watchContext, nullptr, this);
    // Set before evaluate(), which is what records the properties to listen to.
    m_watcher->setNotifyOnValueChanged(true);
    connect(m_watcher, &QQmlExpression::valueChanged, this, &Filter::invalidated);
    m_watcher->evaluate();
    m_watcher->clearError();
}

bool ExpressionFilter::filterRow(const SortFilterProxyModel &proxy, int sourceRow,
                                 const QModelIndex &sourceParent) const
{
    QQmlContext *outer = qmlContext(this);
    if (!outer || m_script.isEmpty())
        return true;
    QQmlContext context(outer);
    const QVariantMap roles = proxy.sourceRowData(sourceRow, sourceParent);
    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        context.setContextProperty(it.key(), it.value());
    // Set after the roles, so a role called index or model cannot replace these two.
    context.setContextProperty(u"index"_qs, sourceRow);
    context.setContextProperty(u"model"_qs, roles);
    QQmlExpression expression(m_script, &context);
    const QVariant result = expression.evaluate();
    if (expression.hasError()) {
        qmlWarning(this) << expression.error().toString();
        return true;  // a broken expression hides nothing
    }
    return result.toBool();
}
