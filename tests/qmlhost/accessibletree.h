#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariantMap>

// What a screen reader is told, for QML tests: the singleton AccessibleTree
// of the module PaperloomTest. It reads items through Qt's accessibility
// interfaces (the ones the platform bridge hands to screen readers), not
// through the QML attached properties, so a name set where no interface
// reads it shows as missing.
class AccessibleTree : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // { role, name, description } of an item, or of a popup's own item (the
    // one that stands for the popup in the tree); { role: -1 } when there is
    // no interface. Turns accessibility on, as a screen reader does.
    Q_INVOKABLE QVariantMap describe(QObject *target) const;

    static void registerType();
};
