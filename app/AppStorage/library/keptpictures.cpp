/*
 * Turns pictures into files of the library's own and answers with their local file URLs. Both
 * entry points encode the picture in memory first and then hand the bytes to one shared writer, so
 * a failure gives an empty answer and leaves no partial file at the final path. A highlight gets a
 * random name, so keeping the same area twice makes two files, while a cover is named by its
 * content, so equal bytes share one file.
 */
#include "keptpictures.h"

#include "bookfile.h"
#include "bookimport.h"

#include <QtCore/QBuffer>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

Q_LOGGING_CATEGORY(lcKeptPictures, "paperloom.keptpictures")

namespace KeptPictures {

namespace {

// Hex digits taken from the SHA-1 of the JPEG: 16 of its 40, which is the first 8 bytes of the
// digest.
constexpr int coverNameChars = 16;

// The result of mkpath is not looked at: a folder that could not be made shows up as a failed open
// in writeWhole.
QDir keptFolder(const QString &name)
{
    const QString path = QStringLiteral("%1/books/%2")
                             .arg(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation), name);
    QDir().mkpath(path);
    return QDir(path);
}

// A quality of -1 leaves the choice to Qt's default for the format.
QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        return QByteArray();
    return bytes;
}

// Written whole or not at all: a reader never sees half a picture at the
// final path.
bool writeWhole(const QString &path, const QByteArray &bytes, const char *warning)
{
    QSaveFile file(path);
    // The order matters: bytes go to a temporary file that commit renames onto the path. After a
    // short write commit is not reached, and QSaveFile drops the temporary file when it is
    // destroyed.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    const QString error = file.errorString();
    qCWarning(lcKeptPictures).noquote() << warning << path << (error.isEmpty() ? QStringLiteral("short write") : error);
    return false;
}

} // namespace

QString keepHighlightImage(const QImage &image)
{
    const QByteArray png = image.isNull() ? QByteArray() : encoded(image, "png");
    if (png.isEmpty()) {
        qCWarning(lcKeptPictures) << "Can't make a picture of the area highlighted";
        return QString();
    }
    const QString path = keptFolder(QStringLiteral("highlights"))
                             .absoluteFilePath(QUuid::createUuid().toString(QUuid::WithoutBraces)
                                               + QLatin1String(".png"));
    if (!writeWhole(path, png, "Can't keep the area highlighted:"))
        return QString();
    return QUrl::fromLocalFile(path).toString();
}

QJsonObject keptCover(const QString &path)
{
    // Decoded scaled and within the picture allowance, so a huge or hostile
    // file costs no more than a cover does.
    const QImage cover = BookImport::onWhite(BookImport::boundedCover(BookFile::decodeBoundedPicture(path)));
    if (cover.isNull()) {
        qCWarning(lcKeptPictures).noquote() << "Can't read the cover chosen:" << path;
        return QJsonObject();
    }
    const QByteArray jpeg = encoded(cover, "jpg", BookFile::coverJpegQuality);
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(jpeg, QCryptographicHash::Sha1).toHex().left(coverNameChars))
        + QLatin1String(".jpg");
    const QString keptPath = keptFolder(QStringLiteral("covers")).absoluteFilePath(name);
    if (!writeWhole(keptPath, jpeg, "Can't keep the cover chosen:"))
        return QJsonObject();
    // The size is that of the bounded picture, not of the source: one of 1080 x 1552 is recorded
    // as 540 x 776.
    return QJsonObject{{QLatin1String("url"), QUrl::fromLocalFile(keptPath).toString()},
                       {QLatin1String("width"), cover.width()},
                       {QLatin1String("height"), cover.height()}};
}

} // namespace KeptPictures
