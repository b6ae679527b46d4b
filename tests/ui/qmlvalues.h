#pragma once

// Values handed over from QML: objects and arrays arrive as QJSValue inside
// the QVariant; C++ wants plain variants and JSON.

#include <QtCore/QJsonValue>
#include <QtCore/QVariant>
#include <QtQml/QJSValue>

namespace QmlValues {

inline QVariant plain(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}

inline QJsonValue json(const QVariant &value)
{
    return QJsonValue::fromVariant(plain(value));
}

} // namespace QmlValues
