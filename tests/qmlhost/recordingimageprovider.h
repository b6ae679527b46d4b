#pragma once

#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtCore/QVariantList>
#include <QtQuick/QQuickImageProvider>

#include <memory>

class QQmlEngine;

// An image provider for tests, installed in every test engine as
// "image://recording/<id>", and in the place of the program's own providers
// "blurhash" and "cached": it answers each request with a plain image and
// records what was asked (the provider, the id and the requested size), so a
// test can check which pictures a component asks for and at what size. A side
// of 0 in the requested size means unconstrained (the whole answer is 32 px on
// that side). The first path segment of the id, when it names a colour, is the
// fill; a segment "slow" holds the answer back 500 ms, so that a test can see
// what shows while a picture loads. All providers of one engine share one
// record.
class RecordingImageProvider : public QQuickImageProvider
{
public:
    struct Request
    {
        QString provider;
        QString id;
        QSize requestedSize;
    };
    struct Log
    {
        QMutex mutex;
        QList<Request> requests;
    };

    explicit RecordingImageProvider(const QString &name = QStringLiteral("recording"),
                                    std::shared_ptr<Log> log = std::make_shared<Log>());

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    QList<Request> requests() const;
    void clear();
    std::shared_ptr<Log> log() const { return m_log; }

private:
    QString m_name;
    std::shared_ptr<Log> m_log;
};

// What QML tests see of the provider of their engine: the QML singleton
// ImageRequests of the module PaperloomTest.
class ImageRequests : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count)
public:
    explicit ImageRequests(RecordingImageProvider *provider, QObject *parent = nullptr);

    int count() const;
    // Each request as {provider, id, width, height}, oldest first.
    Q_INVOKABLE QVariantList requests() const;
    Q_INVOKABLE void clear();

    static void registerType();
    static void install(QQmlEngine *engine);

private:
    RecordingImageProvider *m_provider;
};
