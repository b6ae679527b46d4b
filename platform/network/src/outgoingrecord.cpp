#include "outgoingrecord.h"

#include "networklog.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>

namespace {

// Covers and highlight pictures are small; a larger file is not one of them.
constexpr qint64 MaxPictureBytes = 16 * 1024 * 1024;

const QString CoverKey = QStringLiteral("cover");
const QString UrlKey = QStringLiteral("url");
const QString QuoteImageUrlKey = QStringLiteral("quote_image_url");
const QString QuoteImageKey = QStringLiteral("quote_image");

bool isLocalFileUrl(const QJsonValue &value)
{
    if (!value.isString())
        return false;
    const QString text = value.toString().trimmed();
    return text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

bool isUrlMember(const QString &name)
{
    return name == UrlKey || name.endsWith(QLatin1String("_url"));
}

QByteArray pictureType(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return "image/jpeg";
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return "image/png";
    return {};
}

} // namespace

namespace OutgoingRecord {

QString picturesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/books");
}

QJsonObject picture(const QString &fileUrl, const QString &folder)
{
    const QUrl url(fileUrl.trimmed());
    if (!url.isLocalFile())
        return {};
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QFileInfo info(url.toLocalFile());
    const QString path = info.canonicalFilePath();
    if (root.isEmpty() || path.isEmpty() || !path.startsWith(root + QLatin1Char('/')) || !QFileInfo(path).isFile()) {
        qCDebug(lcNetwork) << "a picture outside the program's folder is not sent";
        return {};
    }
    QFile file(path);
    if (file.size() > MaxPictureBytes || !file.open(QIODevice::ReadOnly)) {
        qCDebug(lcNetwork) << "a picture that can't be read is not sent";
        return {};
    }
    const QByteArray bytes = file.readAll();
    const QByteArray type = pictureType(bytes);
    if (type.isEmpty()) {
        qCDebug(lcNetwork) << "a file that is not a JPEG or PNG picture is not sent";
        return {};
    }
    return {{QStringLiteral("data"), QString::fromLatin1(bytes.toBase64())},
            {QStringLiteral("content_type"), QString::fromLatin1(type)}};
}

QJsonObject forService(const QJsonObject &record, const QString &folder)
{
    QJsonObject out = record;
    const QJsonValue cover = out.value(CoverKey);
    if (cover.isObject() && isLocalFileUrl(cover.toObject().value(UrlKey))) {
        const QJsonObject kept = cover.toObject();
        QJsonObject sent = picture(kept.value(UrlKey).toString(), folder);
        if (sent.isEmpty()) {
            out.remove(CoverKey);
        } else {
            for (const QString &side : {QStringLiteral("width"), QStringLiteral("height")}) {
                if (kept.contains(side))
                    sent.insert(side, kept.value(side));
            }
            out.insert(CoverKey, sent);
        }
    }
    if (isLocalFileUrl(out.value(QuoteImageUrlKey))) {
        const QJsonObject sent = picture(out.value(QuoteImageUrlKey).toString(), folder);
        out.remove(QuoteImageUrlKey);
        if (!sent.isEmpty())
            out.insert(QuoteImageKey, sent);
    }
    return withoutLocalFiles(out).toObject();
}

QJsonValue withoutLocalFiles(const QJsonValue &body)
{
    if (body.isArray()) {
        QJsonArray out;
        for (const QJsonValue &item : body.toArray())
            out.append(withoutLocalFiles(item));
        return out;
    }
    if (!body.isObject())
        return body;
    QJsonObject out;
    const QJsonObject object = body.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (isUrlMember(it.key()) && isLocalFileUrl(it.value())) {
            qCDebug(lcNetwork).noquote() << "a member naming a file of this computer is not sent:" << it.key();
            continue;
        }
        out.insert(it.key(), withoutLocalFiles(it.value()));
    }
    return out;
}

} // namespace OutgoingRecord
