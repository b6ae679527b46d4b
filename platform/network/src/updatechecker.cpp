#include "updatechecker.h"

#include "networklog.h"

#include <QtCore/QRegularExpression>

UpdateChecker::UpdateChecker(QObject *parent)
    : ApiObject(parent)
{
}

void UpdateChecker::requestUpdateMetadata()
{
    ApiRequest request = ApiRequest::json("GET", { QStringLiteral("app"), QStringLiteral("versions") });
    send(request, [this](const ApiReply &reply) {
        if (!reply.ok)
            qCDebug(lcNetwork) << "version check failed:" << reply.status << reply.message;
        emit metadataReceived(reply.ok ? reply.body.toObject() : QJsonObject());
    });
}

static QList<qint64> versionNumbers(const QString &version)
{
    QList<qint64> out;
    const QStringList parts = version.trimmed().split(QLatin1Char('.'));
    static const QRegularExpression leadingDigits(QStringLiteral("^\\d+"));
    for (const QString &part : parts) {
        const QRegularExpressionMatch match = leadingDigits.match(part);
        out.append(match.hasMatch() ? match.captured().left(15).toLongLong() : 0);
    }
    return out;
}

bool UpdateChecker::isVersionBelow(const QString &version, const QString &other)
{
    if (other.trimmed().isEmpty())
        return false;
    const QList<qint64> a = versionNumbers(version);
    const QList<qint64> b = versionNumbers(other);
    const qsizetype n = qMax(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 x = a.value(i, 0);
        const qint64 y = b.value(i, 0);
        if (x != y)
            return x < y;
    }
    return false;
}
