#include "bookrequestguard.h"

#include "bookaddress.h"

#include "AppStorage/epub/epubutils.h"

#include <QtCore/QLoggingCategory>

BookRequestGuard::BookRequestGuard(const QByteArray &bookScheme, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_bookScheme(QString::fromLatin1(bookScheme))
{
}

bool BookRequestGuard::allows(const QUrl &firstParty, const QUrl &url) const
{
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
        QUrl target = BookAddress::inBook(info.requestUrl(), info.firstPartyUrl(), m_bookScheme);
        // A picture a page shows is served as the picture, also when the
        // book reads that picture as a page of its own in the spine.
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage
            && target.scheme() == m_bookScheme && !target.hasQuery())
            target.setQuery(EpubUtils::pictureQuery());
        // What the engine asks for as a style sheet is served as one, read
        // as the engine reads a sheet and guarded so, whatever the manifest,
        // the file's name or a query of the book's says it is: a document
        // of quirks mode takes a sheet of any type.
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeStylesheet
            && target.scheme() == m_bookScheme)
            target.setQuery(EpubUtils::styleSheetQuery());
        if (target != info.requestUrl())
            info.redirect(target);
        return;
    }
    qWarning() << "A page of the book asked for something outside it; refused:"
               << info.requestUrl().scheme() << info.requestUrl().host();
    info.block(true);
}
