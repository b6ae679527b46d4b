/*
 * Checks the requests of the web engine: what a book page may not load is blocked, and what it may
 * load is redirected when BookAddress gives another address for it.
 */
#include "bookrequestguard.h"

#include "bookaddress.h"

#include <QtCore/QLoggingCategory>

BookRequestGuard::BookRequestGuard(const QByteArray &bookScheme, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_bookScheme(QString::fromLatin1(bookScheme))
{
}

bool BookRequestGuard::allows(const QUrl &firstParty, const QUrl &url) const
{
    // Only requests made on behalf of a book page are restricted; a first party of another scheme
    // passes whatever it asks for.
    if (firstParty.scheme() != m_bookScheme)
        return true;
    const QString scheme = url.scheme();
    // The book, the reader's own scripts, style sheets and fonts, and what a
    // page makes of its own data.
    return scheme == m_bookScheme || scheme == QLatin1String("qrc") || scheme == QLatin1String("data")
           || scheme == QLatin1String("blob") || scheme == QLatin1String("about");
}

void BookRequestGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (allows(info.firstPartyUrl(), info.requestUrl())) {
        const QUrl inBook = BookAddress::inBook(info.requestUrl(), info.firstPartyUrl(), m_bookScheme);
        // Redirects only when the address differs, since a redirect to the same address would just
        // repeat the request.
        if (inBook != info.requestUrl())
            info.redirect(inBook);
        return;
    }
    qWarning() << "A page of the book asked for something outside it; refused:"
               << info.requestUrl().scheme() << info.requestUrl().host();
    info.block(true);
}
