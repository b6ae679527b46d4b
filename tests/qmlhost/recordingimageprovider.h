#pragma once

#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtCore/QVariantList>
#include <QtQuick/QQuickImageProvider>

class QQmlEngine;

// An image provider for tests, installed in every test engine as
// "image://recording/<id>": it answers each request with a plain image and
// records what was asked (the id and the requested size), so a test can check
// which pictures a component asks for and at what size. A side of 0 in the
// requested size means unconstrained (the whole answer is 32 px on that side).
// The first path segment of the id, when it names a colour, is the fill.
class RecordingImageProvider : public QQuickImageProvider
{
public:
    RecordingImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    struct Request
    {
        QString id;
        QSize requestedSize;
    };
    QList<Request> requests() const;
    void clear();

private:
    mutable QMutex m_mutex;
    QList<Request> m_requests;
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
    // Each request as {id, width, height}, oldest first.
    Q_INVOKABLE QVariantList requests() const;
    Q_INVOKABLE void clear();

    static void registerType();
    static void install(QQmlEngine *engine);

private:
    RecordingImageProvider *m_provider;
};
