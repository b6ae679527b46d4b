#pragma once

#include "fakeservice.h"
#include "restservice.h"

#include <QtCore/QHash>
#include <QtCore/QJsonValue>
#include <QtCore/QVariant>
#include <QtQml/QJSValue>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>

#include <memory>

// A QML engine with the Network module, a fake service on loopback, and a
// RestService declared in QML as the program declares its holders.
class NetworkFixture
{
public:
    NetworkFixture();
    // Shares an engine, a fake service (reset here) and a network access
    // manager with other fixtures of the same test, as the program shares one.
    NetworkFixture(QQmlEngine *engine, FakeService *fake, QNetworkAccessManager *manager);
    ~NetworkFixture();

    // Makes `RestService { <type> { ... } }` and returns the inner object.
    QObject *create(const QString &type, const QString &body = {});
    RestService *service() const { return m_service; }
    FakeService &fake() { return *m_fake; }
    QQmlEngine &engine() { return *m_engine; }

    // Signs a fresh user in on the fake and gives the holder its token.
    int signIn();

    // Calls a method of an object as QML would, with JSON arguments.
    QJSValue invoke(QObject *object, const QString &method, const QJsonArray &args);

    QString lastError() const { return m_error; }

private:
    std::unique_ptr<QQmlEngine> m_ownEngine;
    std::unique_ptr<FakeService> m_ownFake;
    QQmlEngine *m_engine = nullptr;
    FakeService *m_fake = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
    std::unique_ptr<QObject> m_root;
    RestService *m_service = nullptr;
    QString m_error;
};

// An argument of a signal as JSON, whatever form it took in QML or C++.
QJsonValue toJson(const QVariant &value);

// `value` with each text that names one of `vars` ("$user") replaced by its
// value, at any depth.
QJsonValue substituted(const QJsonValue &value, const QHash<QString, QJsonValue> &vars);

// Whether `actual` has what `expected` asks: "*" matches anything, objects
// match on the members `expected` names, numbers by value.
bool jsonMatches(const QJsonValue &expected, const QJsonValue &actual);

// Records every signal of an object with its arguments as JSON (by signal;
// order across signals is checked with typed connections where it matters).
class SignalLog : public QObject
{
public:
    struct Entry
    {
        QString name;
        QJsonArray args;
    };

    explicit SignalLog(QObject *target, const QStringList &ignored = {});
    QList<Entry> entries() const;
    QList<Entry> entries(const QString &name) const;
    int count(const QString &name) const { return int(entries(name).size()); }
    bool waitFor(const QString &name, int timeout = 5000) const;
    bool waitForAny(const QStringList &names, int timeout = 5000) const;

private:
    QList<std::pair<QString, std::shared_ptr<QSignalSpy>>> m_spies;
};
