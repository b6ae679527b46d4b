#pragma once

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

// The query language for QML: whether a query reads, the filter list a query
// reads as and back, the properties that can be filters and the fields by
// which books can be grouped.
class SmartQueries : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit SmartQueries(QObject *parent = nullptr);

    Q_INVOKABLE QJsonArray errors(const QString &query) const;
    Q_INVOKABLE QJsonObject parseFilters(const QString &query) const;
    Q_INVOKABLE QJsonObject printFilters(const QJsonArray &filters) const;
    Q_INVOKABLE QJsonArray filterProperties() const;
    Q_INVOKABLE QStringList groupBys() const;
};
