#include "urlpolicy.h"

#include <QtNetwork/QHostAddress>

namespace UrlPolicy {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    if (!address.setAddress(host))
        return false;
    return address.isLoopback();
}

bool isAllowedUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

bool isSafeRelativePath(const QString &path)
{
    if (path.isEmpty() || path.contains(QLatin1Char('\\')) || path.contains(QChar(0)))
        return false;
    if (path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('~')))
        return false;
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':'))
        return false; // a drive letter
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    return true;
}

QString safeFileName(const QString &text, const QString &fallback)
{
    QString out;
    out.reserve(qMin<qsizetype>(text.size(), 80));
    for (const QChar c : text) {
        if (out.size() >= 80)
            break;
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            out.append(c);
        else if (c.isSpace() || c == QLatin1Char('.') || c == QLatin1Char(','))
            out.append(QLatin1Char(' '));
    }
    out = out.simplified().replace(QLatin1Char(' '), QLatin1Char('_'));
    return out.isEmpty() ? fallback : out;
}

} // namespace UrlPolicy
