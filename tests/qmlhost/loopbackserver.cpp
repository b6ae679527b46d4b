/*
 * Accepts connections on a port the system picks, counts them and answers with an empty 404.
 */
#include "loopbackserver.h"

#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtQml/qqml.h>

LoopbackServer::LoopbackServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qWarning("LoopbackServer: cannot listen: %s", qPrintable(m_server->errorString()));
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is drained.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            // Counted on acceptance, so a connection that never sends a request counts too.
            ++m_requestCount;
            emit requestCountChanged();
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
            // The sockets are children of the server and would otherwise pile up until it is
            // destroyed.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

int LoopbackServer::port() const
{
    return m_server->serverPort();
}

void LoopbackServer::registerType()
{
    qmlRegisterType<LoopbackServer>("PaperloomTest", 1, 0, "LoopbackServer");
}
