#pragma once

#include <QtCore/QObject>

class QTcpServer;

// A server on the loopback interface for QML tests (PaperloomTest's
// LoopbackServer): it listens on a free port from its creation and counts
// the connections that reach it, answering each with 404. A test puts
// "http://127.0.0.1:<port>/..." where nothing should be fetched and checks
// that the count stays where it was.
class LoopbackServer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int port READ port CONSTANT)
    Q_PROPERTY(int requestCount READ requestCount NOTIFY requestCountChanged)
public:
    explicit LoopbackServer(QObject *parent = nullptr);

    int port() const;
    int requestCount() const { return m_requestCount; }

    static void registerType();

signals:
    void requestCountChanged();

private:
    QTcpServer *m_server;
    int m_requestCount = 0;
};
