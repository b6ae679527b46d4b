#pragma once

#include <QtCore/QIdentityProxyModel>
#include <QtTest/QAbstractItemModelTester>

// QAbstractItemModelTester calls fetchMore() on every check, whatever
// canFetchMore() answers; a view asks only when canFetchMore() says so. For
// models whose fetchMore() asks their owner for a page, the tester watches
// through an identity proxy (which passes on every row signal and all data)
// and leaves fetching to the test.
class FetchlessProxy : public QIdentityProxyModel
{
public:
    bool canFetchMore(const QModelIndex &) const override { return false; }
    void fetchMore(const QModelIndex &) override {}
};

class FetchlessModelTester
{
public:
    explicit FetchlessModelTester(QAbstractItemModel *model)
        : m_tester((m_proxy.setSourceModel(model), &m_proxy), QAbstractItemModelTester::FailureReportingMode::QtTest)
    {
    }

private:
    FetchlessProxy m_proxy;
    QAbstractItemModelTester m_tester;
};
