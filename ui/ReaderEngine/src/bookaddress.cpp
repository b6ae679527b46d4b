/*
 * Prefixes a request's path with the asking page's numeric first segment, unless scheme, host or
 * that segment rules it out.
 */
#include "bookaddress.h"

namespace BookAddress {

QUrl inBook(const QUrl &url, const QUrl &firstParty, const QString &bookScheme)
{
    if (url.scheme() != bookScheme || firstParty.scheme() != bookScheme || url.host() != firstParty.host())
        return url;
    // The book of the page: the first segment of the reader page's path.
    const QString pagePath = firstParty.path(QUrl::FullyEncoded);
    const qsizetype slash = pagePath.indexOf(QLatin1Char('/'), 1);
    bool ok = false;
    // Without a second slash the id stays empty and toInt fails.
    const QString id = slash > 1 ? pagePath.mid(1, slash - 1) : QString();
    id.toInt(&ok, 10);
    if (!ok)
        return url;
    // The closing slash keeps book 1 from matching "/12/".
    const QString bookRoot = QLatin1Char('/') + id + QLatin1Char('/');
    const QString path = url.path(QUrl::FullyEncoded);
    if (path.startsWith(bookRoot))
        return url;
    QUrl inBook = url;
    // For book 12, "/7/a.png" becomes "/12/7/a.png"; the query is kept.
    inBook.setPath(bookRoot + (path.startsWith(QLatin1Char('/')) ? path.mid(1) : path));
    return inBook;
}

} // namespace BookAddress
