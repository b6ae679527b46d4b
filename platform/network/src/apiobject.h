#pragma once

#include "apirequest.h"
#include "network_global.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/QJSValue>
#include <QtQml/qqmlregistration.h>

#include "restservice.h"

// The base of every API object: it finds the RestService it is declared in
// and sends its requests there. The API types of the module are written in
// QML over it (qml/*.qml); each of their calls ends in exactly one of its
// answer signals.
class NETWORK_EXPORT ApiObject : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RestService *service READ service WRITE setService NOTIFY serviceChanged)
    Q_PROPERTY(int userId READ userId WRITE setUserId NOTIFY userIdChanged)

public:
    explicit ApiObject(QObject *parent = nullptr);
    ~ApiObject() override;

    // The holder set explicitly, else the nearest RestService among the parents.
    RestService *service() const;
    void setService(RestService *service);
    int userId() const { return m_userId; }
    void setUserId(int userId);

    // Sends a JSON request. `path` is a list of segments, `query` an object
    // whose members become URL query items (lists repeat the key), `body` any
    // JSON value or undefined. `done` receives one object: { ok, status, body,
    // offline, timedOut, code, message, errors }. Returns a handle for abort().
    Q_INVOKABLE double call(const QString &verb, const QVariantList &path, const QVariant &query,
                            const QVariant &body, const QJSValue &done);

    // Fetches a file into `folder` under a name made from `baseName` and the
    // answer's type; the file appears under its final name only once it has
    // arrived whole. `done` receives { ok, status, offline, code, message, path }.
    Q_INVOKABLE double download(const QVariantList &path, const QString &folder,
                                const QString &baseName, const QJSValue &progress,
                                const QJSValue &done);

    // Sends the bytes of a local regular file as the body of the request.
    Q_INVOKABLE double uploadFile(const QString &verb, const QVariantList &path,
                                  const QString &filePath, const QJSValue &progress,
                                  const QJSValue &done);

    // Stops a request; its `done` is not called.
    Q_INVOKABLE void abort(double handle);
    Q_INVOKABLE bool isRunning(double handle) const;

    // A record as it goes to the service, naming no file of this computer:
    // the cover or highlight picture it keeps here goes as the picture
    // itself (OutgoingRecord). Every body sent also loses its members that
    // name a local file.
    Q_INVOKABLE QVariant forService(const QVariant &record) const;

    // The highlight changes value that the data store takes as is.
    Q_INVOKABLE QVariant highlightChanges(const QVariant &changes) const;
    // The entries of a native map or hash as [{ key, value }], for JS.
    Q_INVOKABLE QVariantList entries(const QVariant &map) const;
    // The current time as ISO 8601 in UTC, with milliseconds.
    Q_INVOKABLE QString now() const;
    // A folder under the program's data folder.
    Q_INVOKABLE QString dataFolder(const QString &name) const;

    // For native subclasses.
    quint64 send(const ApiRequest &request, std::function<void(const ApiReply &)> done);
    void cancel(quint64 handle);

signals:
    void serviceChanged();
    void userIdChanged();

protected:
    static QStringList segments(const QVariantList &path);
    static QUrlQuery toQuery(const QVariant &query);
    QJSValue toScript(const ApiReply &reply) const;
    void callBack(const QJSValue &function, const QJSValueList &args) const;
    static ApiReply failed(const QString &message);

private:
    QPointer<RestService> m_service;
    int m_userId = 0;
    QHash<quint64, QPointer<QObject>> m_files;
};
