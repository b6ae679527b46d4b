#include "filelocations.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformdialoghelper.h>
#include <QtGui/qpa/qplatformtheme.h>

#include <memory>

bool FileLocations::nativeFileDialog()
{
    if (QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs))
        return false;
    const QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme();
    if (!theme || !theme->usePlatformNativeDialog(QPlatformTheme::FileDialog))
        return false;
    // A theme may say yes and still have no helper to give (the GTK theme
    // without a usable GTK): Qt Quick then draws its own, and so do we.
    const std::unique_ptr<QPlatformDialogHelper> helper(
        theme->createPlatformDialogHelper(QPlatformTheme::FileDialog));
    return helper != nullptr;
}

QUrl FileLocations::homeFolder()
{
    return QUrl::fromLocalFile(QDir::homePath());
}

QVariantMap FileLocations::locate(const QUrl &folder, const QString &typed)
{
    QString text = typed.trimmed();
    if (text.startsWith(QLatin1String("file:")))
        text = QUrl(text).toLocalFile();
    if (text == QLatin1String("~"))
        text = QDir::homePath();
    else if (text.startsWith(QLatin1String("~/")))
        text = QDir::homePath() + text.mid(1);
    QString kind;
    QString where;
    if (!text.isEmpty()) {
        const QFileInfo info(QDir(folder.toLocalFile()), text);
        where = QDir::cleanPath(info.absoluteFilePath());
        if (info.isDir())
            kind = QStringLiteral("folder");
        else if (info.isFile())
            kind = QStringLiteral("file");
    }
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("url"), kind.isEmpty() ? QUrl() : QUrl::fromLocalFile(where)},
            {QStringLiteral("path"), where}};
}

QUrl FileLocations::parentFolder(const QUrl &folder)
{
    QDir dir(folder.toLocalFile());
    if (!dir.cdUp())
        return folder;
    return QUrl::fromLocalFile(dir.absolutePath());
}

QString FileLocations::path(const QUrl &url)
{
    const QString local = url.toLocalFile();
    return local.isEmpty() ? QString() : QDir::cleanPath(local);
}

QStringList FileLocations::patterns(const QString &nameFilter)
{
    return QPlatformFileDialogHelper::cleanFilterList(nameFilter);
}
