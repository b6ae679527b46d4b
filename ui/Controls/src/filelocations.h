#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

// What the file pickers need to know of this computer's files and of the
// platform: whether the platform shows a file dialog of its own (else the
// program shows its own picker), and the paths a person types or picks.
class FileLocations : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool nativeFileDialog READ nativeFileDialog CONSTANT FINAL)
    Q_PROPERTY(QUrl homeFolder READ homeFolder CONSTANT FINAL)

public:
    using QObject::QObject;

    // True when Qt Quick's FileDialog would open the platform's dialog (a
    // desktop portal, the GTK theme's dialog): the same question Qt asks
    // before it falls back to a dialog drawn in the window.
    static bool nativeFileDialog();
    static QUrl homeFolder();

    // Where a typed location leads, read against `folder` when it is not
    // absolute ("~" is the home folder): { kind: "file", "folder" or "" when
    // nothing is there, url, path }.
    Q_INVOKABLE static QVariantMap locate(const QUrl &folder, const QString &typed);
    // The folder above `folder`; `folder` itself at the root.
    Q_INVOKABLE static QUrl parentFolder(const QUrl &folder);
    // The local path of a file URL, without a trailing separator.
    Q_INVOKABLE static QString path(const QUrl &url);
    // The patterns of a name filter as file dialogs write them
    // ("Books (*.epub *.pdf)" gives "*.epub" and "*.pdf").
    Q_INVOKABLE static QStringList patterns(const QString &nameFilter);
};
