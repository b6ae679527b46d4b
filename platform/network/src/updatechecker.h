#pragma once

#include "apiobject.h"

#include <QtCore/QJsonObject>

// Asks the service which versions of the program it still supports.
class NETWORK_EXPORT UpdateChecker : public ApiObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit UpdateChecker(QObject *parent = nullptr);

    // Ends in metadataReceived; a failed request answers an empty object,
    // which requires nothing, so the program stays usable.
    Q_INVOKABLE void requestUpdateMetadata();
    // Whether `version` comes before `other`, comparing the dotted numbers one
    // by one ("1.5.9" before "1.5.10"); false when `other` is empty.
    Q_INVOKABLE static bool isVersionBelow(const QString &version, const QString &other);

signals:
    void metadataReceived(const QJsonObject &metadata);
};
