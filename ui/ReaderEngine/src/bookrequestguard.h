#pragma once

#include "readerengine_global.h"

#include <QtWebEngineCore/QWebEngineUrlRequestInterceptor>

// Refuses every request of a page of the book scheme that goes beyond the
// book and the program's own resources: the web, files, other schemes. A
// page whose top is not of the book scheme is left alone. What it lets
// through stays inside the page's own book (BookAddress).
class READER_ENGINE_EXPORT BookRequestGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    explicit BookRequestGuard(const QByteArray &bookScheme, QObject *parent = nullptr);

    // Whether a page whose top is at `firstParty` may ask for `url`.
    bool allows(const QUrl &firstParty, const QUrl &url) const;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    const QString m_bookScheme;
};
