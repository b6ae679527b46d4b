#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

// Checks on paths that reach QML from outside (the service's downloads, a
// book record) before the program records or opens them as its own files.
class LocalFiles : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit LocalFiles(QObject *parent = nullptr);

    // True when `path` names a regular file that lies inside `folder`, also
    // once links are resolved on both sides; false for a folder, a missing
    // file, an empty argument or anything outside.
    Q_INVOKABLE bool isRegularFileInside(const QString &path, const QString &folder) const;
};
